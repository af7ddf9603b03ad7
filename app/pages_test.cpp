// The review and verify pages in the station's window, offscreen: their wiring to the logic and
// to the scan page through the main window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <thread>

#include "app/main_window.h"
#include "app/tab_page_control.h"
#include "capture/scan_page.h"
#include "capture/testing_fakes.h"
#include "controls/colour_label.h"
#include "controls/station_dialogs.h"
#include "review/review_page.h"
#include "verify/verify_page.h"

namespace app {
namespace {

class SilentDialogs final : public controls::StationDialogs {
public:
    void inform(QWidget*, const QString& t) override { shown << t; }
    bool askYesNo(QWidget*, const QString& q) override {
        shown << q;
        return false;
    }
    void warn(QWidget*, const QString& t) override { shown << t; }
    std::optional<QString> chooseSavePath(QWidget*) override { return std::nullopt; }
    QStringList shown;
};

class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(
            dialogs, std::make_unique<capture::testing::ScriptedProvider>(&sensor));
        window->show();
    }
    capture::testing::ScriptedSensor sensor;
    SilentDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

TEST_F(Pages, ReviewPageGradesAWhiteFingerPoorAndAllClearHidesTheGrade) {
    review::ReviewPage& flat = *window->flatViewPage();
    EXPECT_TRUE(flat.gradeLabel()->text().isEmpty());
    // A point on the thumbnail's border selects nothing.
    EXPECT_FALSE(flat.selectAt(flat.thumbnailRect(images::RightThumb).topLeft()));
    ASSERT_TRUE(flat.selectAt(flat.thumbnailRect(images::RightThumb).center()));
    flat.viewSelected();
    EXPECT_EQ(flat.gradeLabel()->text(), "Poor");
    EXPECT_EQ(flat.gradeLabel()->currentBackgroundColour(), QColor(120, 120, 120));
    EXPECT_EQ(flat.gradeLabel()->currentTextColour(), QColor(255, 255, 255));
    // The roll page keeps its own state.
    EXPECT_TRUE(window->rollViewPage()->gradeLabel()->text().isEmpty());

    window->scanPage()->allClearButton()->click();
    EXPECT_EQ(flat.gradeLabel()->text(), "Poor");  // kept, but drawn in the face colour
    const QColor face = flat.palette().color(QPalette::Button);
    EXPECT_EQ(flat.gradeLabel()->currentBackgroundColour(), face);
    EXPECT_EQ(flat.gradeLabel()->currentTextColour(), face);
}

// The "Image information" box frames the enlarged image and the quality-map picture: its frame
// line runs through the middle of its title, as the dialog draws it, above both pictures.
TEST_F(Pages, ReviewPagesPicturesLieInsideTheImageInformationFrame) {
    for (int tab : {1, 2}) {
        window->tabs()->SelectTab(tab);
        auto* page = static_cast<review::ReviewPage*>(window->page(tab));
        QGroupBox* box = nullptr;
        for (QGroupBox* g : page->findChildren<QGroupBox*>())
            if (g->title() == "Image information") box = g;
        ASSERT_NE(box, nullptr);
        const QImage shot = page->grab().toImage();
        // A column right of both pictures and clear of the title.
        const int x = box->geometry().right() - 40;
        const QRgb background = shot.pixel(x, box->geometry().top() - 2);
        int line = -1;
        for (int y = box->geometry().top(); y < box->geometry().bottom() && line < 0; ++y)
            if (shot.pixel(x, y) != background) line = y;
        ASSERT_GE(line, 0) << shot.width() << "x" << shot.height();
        EXPECT_LT(line, page->qualityRect().top());
        EXPECT_LT(line, page->enlargedRect().top());
        EXPECT_LE(line, box->geometry().top() + box->fontMetrics().height() / 2 + 1);
    }
}

TEST_F(Pages, VerifyPageLevelsSourceAndResult) {
    verify::VerifyPage& page = *window->verifyPage();
    EXPECT_EQ(page.levelSlider()->value(), 4);
    EXPECT_EQ(page.levelName()->text(), "Normal");
    page.levelSlider()->setValue(0);
    EXPECT_EQ(page.levelName()->text(), "Lowest");
    page.levelSlider()->setValue(8);
    EXPECT_EQ(page.levelName()->text(), "Highest");
    EXPECT_EQ(page.logic().sliderPosition(), 8);

    page.previewButton()->click();
    EXPECT_EQ(page.resultLabel()->text(), "Device not initialized.");

    page.sourceButton(verify::RollSource)->click();
    EXPECT_EQ(page.logic().sourceKind(), verify::RollSource);
    EXPECT_EQ(page.logic().comparisonImage()[0], 255);

    // Verify before any capture: a white probe matches nothing. The search runs inside the
    // click and leaves every control as it was.
    page.verifyButton()->click();
    EXPECT_EQ(page.resultLabel()->text(), "Verify Fail");
    for (QWidget* w : page.findChildren<QPushButton*>()) EXPECT_TRUE(w->isEnabled());
    for (QWidget* w : page.findChildren<QRadioButton*>()) EXPECT_TRUE(w->isEnabled());

    window->scanPage()->allClearButton()->click();
    EXPECT_TRUE(page.resultLabel()->text().isEmpty());
}

// While a capture waits for its first frame, both capture views show the capture image.
TEST_F(Pages, VerifyPagePaintsTheCaptureImageBeforeTheFirstFrame) {
    std::atomic<bool> firstFrame{false};
    sensor.openable = {0};
    sensor.beforeFrames = [&] {
        while (!firstFrame) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    window->scanPage()->findButton()->click();
    window->scanPage()->initButton()->click();
    std::fill_n(window->store().verifyCaptureImage(), images::kImageBytes, 77);
    window->tabs()->SelectTab(3);
    verify::VerifyPage& page = *window->verifyPage();
    page.previewButton()->click();
    ASSERT_FALSE(page.logic().captureIdle());
    const QImage shot = page.grab().toImage();
    firstFrame = true;
    QElapsedTimer timer;
    timer.start();
    while (!page.logic().captureIdle() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (const QRect& r : {page.captureRect(), page.captureCopyRect()}) {
        const QRect inside = r.adjusted(3, 3, -3, -3);
        int wrong = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (std::abs(qGray(shot.pixel(x, y)) - 77) > 2) ++wrong;  // smoothing rounds
        EXPECT_EQ(wrong, 0) << r.x() << "," << r.y();
    }
}

// Only the scan page's device kind and the end of a verify capture set the "Roll" radio; a
// verification leaves it alone.
TEST_F(Pages, FlatOnlyScannerDisablesTheVerifyPagesRollAndVerifyLeavesItSo) {
    sensor.openable = {0};
    sensor.deviceKind = 1;
    window->scanPage()->findButton()->click();
    window->scanPage()->initButton()->click();
    verify::VerifyPage& page = *window->verifyPage();
    EXPECT_FALSE(page.captureButton(verify::RollCapture)->isEnabled());
    EXPECT_EQ(window->deviceReady(), 1);

    page.verifyButton()->click();
    QElapsedTimer timer;
    timer.start();
    while (page.resultLabel()->text() != "Verify Fail" && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(page.resultLabel()->text(), "Verify Fail");
    EXPECT_FALSE(page.captureButton(verify::RollCapture)->isEnabled());
    EXPECT_TRUE(page.captureButton(verify::FlatCapture)->isEnabled());
}

}  // namespace
}  // namespace app
