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

namespace app {

namespace {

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
    ok = save(window, folder + "/scan-captured.png") && ok;

    const char* names[] = {"scan", "flat-view", "roll-view", "verify"};
    for (int i = 1; i < window.tabs()->count(); ++i) {
        window.tabs()->SelectTab(i);
        settle(200);
        ok = save(window, folder + "/" + names[i] + ".png") && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace app
