/*
 * Clicks through the station as an operator would and saves a picture after each stage. The order
 * matters: the thumb captured on the scan page is what the flat page grades and the verify page
 * later searches for. Failures do not stop the tour; they only change the exit code.
 */
#include "app/screenshot_tour.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QTextStream>

#include "app/main_window.h"
#include "app/tab_page_control.h"
#include "capture/scan_page.h"
#include "controls/bitmap_button.h"
#include "review/review_page.h"
#include "verify/verify_page.h"

namespace app {

namespace {

// Keeps events running while it waits, so captures progress and pages repaint; a plain sleep would
// freeze both.
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool save(QWidget& window, const QString& path) {
    const bool ok = window.grab().save(path);
    QTextStream(stderr) << (ok ? "wrote " : "could not write ") << path << "\n";
    return ok;
}

}  // namespace

int run_screenshot_tour(MainWindow& window, const QString& folder) {
    QDir().mkpath(folder);
    capture::ScanPage& scan = *window.scanPage();
    settle(300);
    bool ok = save(window, folder + "/scan-start.png");

    scan.findButton()->click();
    scan.initButton()->click();
    scan.fingerButton(images::RightThumb)->click();
    scan.previewButton()->click();
    QElapsedTimer timer;
    timer.start();
    while (!scan.logic().captureIdle() && timer.elapsed() < 20000) settle(50);
    settle(300);
    // The save stands before "&& ok", so this picture is still written after an earlier one
    // failed.
    ok = save(window, folder + "/scan-captured.png") && ok;

    // The flat review page with the thumb graded.
    window.tabs()->SelectTab(1);
    review::ReviewPage& flat = *window.flatViewPage();
    if (flat.selectAt(flat.thumbnailRect(images::RightThumb).center())) flat.viewSelected();
    settle(200);
    ok = save(window, folder + "/flat-view.png") && ok;
    window.tabs()->SelectTab(2);
    settle(200);
    ok = save(window, folder + "/roll-view.png") && ok;

    // The verify page: the thumb captured again and found.
    window.tabs()->SelectTab(3);
    verify::VerifyPage& check = *window.verifyPage();
    scan.placeVirtualFinger(images::RightThumb, 0);
    check.previewButton()->click();
    // Gives the preview time to run before Grab is pressed.
    settle(600);
    check.grabButton()->click();
    // The timer is reused, so it must restart for this capture to get its full 20 seconds.
    timer.restart();
    while (!check.logic().captureIdle() && timer.elapsed() < 20000) settle(50);
    check.verifyButton()->click();  // the search runs inside the click
    settle(200);
    ok = save(window, folder + "/verify.png") && ok;
    return ok ? 0 : 1;
}

}  // namespace app
