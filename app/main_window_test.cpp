/*
 * Drives the whole station window with simulated clicks and keys over a scripted sensor, then
 * checks the controls, the log, the image store and the calls the sensor received. Each Station
 * test builds its own sensor, dialogs and window, and follows the operator's order: find,
 * initialise, select a finger, preview. A capture ends only while events are processed, so tests
 * that read its outcome wait on the page's idle state first. The save flow is tested without a
 * window, and the last test runs the station on the virtual scanner library.
 */
#include "app/main_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QLabel>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/tab_page_control.h"
#include "capture/finger_bitmaps.h"
#include "capture/scan_page.h"
#include "capture/testing_fakes.h"
#include "controls/bitmap_button.h"
#include "controls/colour_label.h"
#include "controls/gradient_progress_bar.h"
#include "controls/save_image_as.h"
#include "controls/station_dialogs.h"

namespace app {
namespace {

using capture::testing::ScriptedFrame;
using capture::testing::ScriptedProvider;
using capture::testing::ScriptedSensor;

// Answers the message boxes and the save dialog, and remembers what was asked.
class ScriptedDialogs final : public controls::StationDialogs {
public:
    // All three kinds of message go into one list, so a test can check their order and that
    // nothing else was shown.
    void inform(QWidget*, const QString& text) override { shown << text; }
    bool askYesNo(QWidget*, const QString& q) override {
        shown << q;
        return yes;
    }
    void warn(QWidget*, const QString& text) override { shown << text; }
    // Empty unless a test sets a path, so the default answer is a cancelled save dialog.
    std::optional<QString> chooseSavePath(QWidget*) override { return savePath; }
    QStringList shown;
    bool yes = false;
    std::optional<QString> savePath;
};

// The window is declared last and so destroyed first: its destructor ends a running capture, which
// still needs the sensor and the dialogs.
class Station : public ::testing::Test {
protected:
    // The window is shown because isVisible() on a page is false while its window is hidden.
    void SetUp() override {
        sensor.openable = {0};
        window = std::make_unique<MainWindow>(dialogs, std::make_unique<ScriptedProvider>(&sensor));
        window->show();
    }
    capture::ScanPage& scan() { return *window->scanPage(); }
    QStringList logLines() {
        QStringList lines;
        for (int i = 0; i < scan().logList()->count(); ++i) lines << scan().logList()->item(i)->text();
        return lines;
    }
    // Processes events until the page's capture has ended.
    void waitForCapture() {
        // The ten-second limit turns a capture that never ends into failed expectations instead of
        // a hung test run.
        QElapsedTimer timer;
        timer.start();
        while (!scan().logic().captureIdle() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // One more pass handles events still queued when the capture became idle.
        QCoreApplication::processEvents();
    }

    ScriptedSensor sensor;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

TEST_F(Station, TitleTabsAndTheirLabelsExactly) {
    EXPECT_EQ(window->windowTitle(), "TavolaF Test");
    // Sizes and labels are written out here instead of taken from the header's constants, so a
    // changed constant fails the test.
    EXPECT_EQ(window->size(), QSize(1000, 760));
    TabPageControl* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), " Tavola-F Scan ");
    EXPECT_EQ(tabs->tabText(1), "  Flat view  ");
    EXPECT_EQ(tabs->tabText(2), "  Roll view  ");
    EXPECT_EQ(tabs->tabText(3), "   Verify   ");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(window->page(0)->isVisible());
    EXPECT_FALSE(window->page(1)->isVisible());

    tabs->SelectTab(2);
    EXPECT_FALSE(window->page(0)->isVisible());
    EXPECT_TRUE(window->page(2)->isVisible());
    // The blue is the selected colour the window's constructor gives the label bar.
    EXPECT_EQ(tabs->labelBar()->labelColour(2), QColor(0, 0, 255));
}

TEST_F(Station, ScanPageControlsStartAsInitialised) {
    EXPECT_FALSE(scan().grabButton()->isEnabled());
    EXPECT_TRUE(scan().allClearButton()->isEnabled());
    EXPECT_TRUE(scan().modeButton(capture::FlatOne)->isChecked());
    EXPECT_FALSE(scan().modeButton(capture::FlatTwo)->isEnabled());
    EXPECT_EQ(scan().qualitySlider()->value(), 30);
    // For example, x = 369 is 246 units across at 1.5 px each.
    EXPECT_EQ(scan().qualityValue()->text(), "30");
    // Controls sit at their dialog units: 1.5 px across, 1.75 down.
    EXPECT_EQ(scan().previewButton()->geometry(), QRect(369, 576, 152, 33));
    EXPECT_EQ(scan().fingerButton(images::RightThumb)->geometry(), QRect(153, 192, 20, 20));

    // The slider signals its change inside setValue, so the label and the logic can be checked
    // without processing events.
    scan().qualitySlider()->setValue(55);
    EXPECT_EQ(scan().qualityValue()->text(), "55");
    EXPECT_EQ(scan().logic().qualityThreshold(), 55);
}

TEST_F(Station, FingerClicksSwapBitmapsAndAskThroughTheSeam) {
    controls::BitmapButton* thumb = scan().fingerButton(images::RightThumb);
    QTest::mouseClick(thumb, Qt::LeftButton);
    EXPECT_EQ(thumb->bitmapId(), capture::finger_bitmap(images::RightThumb, capture::ButtonImage::Flat));
    // The start mode takes one finger and the thumb fills it, so a second finger is refused with a
    // message.
    QTest::mouseClick(scan().fingerButton(images::LeftThumb), Qt::LeftButton);
    EXPECT_EQ(dialogs.shown, QStringList{"Full selected one finger"});
    // A double click is two clicks: select, then deselect.
    controls::BitmapButton* index = scan().fingerButton(images::LeftIndex);
    // Clicking the selected thumb again releases it and makes room for the index finger.
    QTest::mouseClick(thumb, Qt::LeftButton);
    QTest::mouseDClick(index, Qt::LeftButton);
    EXPECT_EQ(index->bitmapId(), capture::finger_bitmap(images::LeftIndex, capture::ButtonImage::Plain));
    EXPECT_EQ(scan().logic().selection().pendingCount(), 0);
    // A single click after the double click must select again, which shows that bitmap and
    // selection did not drift apart.
    QTest::mouseClick(index, Qt::LeftButton);
    EXPECT_EQ(index->bitmapId(), capture::finger_bitmap(images::LeftIndex, capture::ButtonImage::Flat));
}

TEST_F(Station, CaptureWithLogStatusAndStoredImage) {
    // The scripted quality of 60 lies above the slider's starting threshold of 30, and is the
    // value the quality bar must show at the end.
    sensor.frames = {{60}, {60}, {60}, {60}};
    QTest::mouseClick(scan().findButton(), Qt::LeftButton);
    EXPECT_EQ(scan().scannerList()->currentText(), "OMRA07 (ID:00)");
    QTest::mouseClick(scan().initButton(), Qt::LeftButton);
    EXPECT_EQ(window->deviceReady(), 1);
    EXPECT_EQ(window->sensorObject(), &sensor);
    QTest::mouseClick(scan().fingerButton(images::RightIndex), Qt::LeftButton);
    QTest::mouseClick(scan().previewButton(), Qt::LeftButton);
    waitForCapture();
    const QStringList lines = logLines();
    // The whole list is compared, so a missing, repeated or reordered log line fails as well.
    EXPECT_EQ(lines, (QStringList{"Success Enumerate", "Init Success...", "Preview capturing...",
                                  "Success"}));
    EXPECT_EQ(scan().statusLine()->text(), "Success");
    EXPECT_EQ(scan().qualityBar()->pos(), 60);
    EXPECT_EQ(window->store().flatImages(images::RightIndex)[0], 4);
    EXPECT_FALSE(scan().grabButton()->isEnabled());
    EXPECT_TRUE(scan().allClearButton()->isEnabled());

    QTest::mouseClick(scan().allClearButton(), Qt::LeftButton);
    // A cleared image is white, 255 in the first pixel, against the 4 the capture left there.
    // Clearing also empties the status line but keeps the log.
    EXPECT_EQ(window->store().flatImages(images::RightIndex)[0], 255);
    EXPECT_EQ(scan().statusLine()->text(), "");
    EXPECT_EQ(logLines().size(), lines.size());
}

// Return in an edit field only ends the edit, and Esc does not close the station: no button of
// any page is pressed by either key.
TEST_F(Station, ReturnAndEscapePressNoButtonAndCloseNothing) {
    QTest::mouseClick(scan().findButton(), Qt::LeftButton);
    QTest::mouseClick(scan().initButton(), Qt::LeftButton);
    ASSERT_EQ(window->deviceReady(), 1);
    // Taken after the setup clicks: a button pressed by one of the keys below would show up as a
    // new log line or sensor call.
    const QStringList before = logLines();
    const std::vector<std::string> calls = sensor.calls;
    QLineEdit* timeout = nullptr;
    // The time-out box is recognised by its starting text, so a different default time-out must be
    // changed here too.
    for (QLineEdit* e : scan().findChildren<QLineEdit*>())
        if (e->text() == "10000") timeout = e;
    ASSERT_NE(timeout, nullptr);
    // A combo box has a line edit only when it is editable.
    QLineEdit* listEdit = scan().scannerList()->lineEdit();
    ASSERT_NE(listEdit, nullptr);
    // Text that is not in the list: an editable combo box by default adds such an entry on Return,
    // which the count of 1 below rules out.
    listEdit->setText("abc (ID:7)");
    for (QWidget* field : {static_cast<QWidget*>(timeout), static_cast<QWidget*>(listEdit)}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // The keypad's Enter has a key code of its own, so it is tested apart from Return.
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(field, Qt::Key_Escape);
    }
    // Sent straight to the window, so no field can take the key before the dialog's own handler.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    // A rejected dialog also has result 0, so the visibility check is the one that notices Esc
    // closing the window; this one notices an accept.
    EXPECT_EQ(window->result(), 0);
    EXPECT_EQ(window->deviceReady(), 1);
    EXPECT_EQ(logLines(), before);
    EXPECT_EQ(sensor.calls, calls);
    // The edit keeps the typed entry without adding it to the list.
    EXPECT_EQ(scan().scannerList()->currentText(), "abc (ID:7)");
    EXPECT_EQ(scan().scannerList()->count(), 1);
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
    }
}

// A new search invalidates the earlier initialisation: readiness falls from 1 to 0 until the
// device is initialised again.
TEST_F(Station, FindDeviceAgainDropsTheScannerValues) {
    QTest::mouseClick(scan().findButton(), Qt::LeftButton);
    QTest::mouseClick(scan().initButton(), Qt::LeftButton);
    ASSERT_EQ(window->deviceReady(), 1);
    QTest::mouseClick(scan().findButton(), Qt::LeftButton);
    EXPECT_EQ(window->deviceReady(), 0);
    EXPECT_FALSE(window->virtualScannerButton()->isVisible());  // a vendor-like library
}

TEST_F(Station, ClosingDuringACaptureEndsItFirst) {
    // A long run of frames at quality 10, below the threshold of 30, keeps the capture busy until
    // the window is destroyed.
    sensor.frames.assign(100000, ScriptedFrame{10});
    QTest::mouseClick(scan().findButton(), Qt::LeftButton);
    QTest::mouseClick(scan().initButton(), Qt::LeftButton);
    QTest::mouseClick(scan().fingerButton(images::RightThumb), Qt::LeftButton);
    QTest::mouseClick(scan().previewButton(), Qt::LeftButton);
    ASSERT_FALSE(scan().logic().captureIdle());
    window.reset();  // abandons, waits for the worker, then unloads
    // The sensor belongs to the fixture and outlives the window, so its state can still be read
    // here.
    EXPECT_FALSE(sensor.inCapture);
    EXPECT_EQ(sensor.unloadsDuringCapture, 0);
}

TEST(SaveFlow, CancelWriteAndFailureAreTold) {
    ScriptedDialogs dialogs;
    std::vector<std::uint8_t> image(images::kImageBytes, 77);
    // No save path is set yet, so the dialog counts as cancelled: the result is empty and the user
    // is told.
    EXPECT_TRUE(controls::SaveImageAs(nullptr, image.data(), 600, 600, dialogs).isEmpty());
    EXPECT_EQ(dialogs.shown, QStringList{"Cancel."});

    QTemporaryDir dir;
    dialogs.shown.clear();
    // The .txt ending is replaced, and the returned path names the file really written, print.bmp.
    dialogs.savePath = dir.filePath("print.txt");
    EXPECT_EQ(controls::SaveImageAs(nullptr, image.data(), 600, 600, dialogs),
              dir.filePath("print.bmp"));
    // A BMP has 54 bytes of headers, then 600 rows of 600 pixels at 3 bytes. A row of 1800 bytes
    // divides by 4 and needs no padding, so the file has 1,080,054 bytes.
    EXPECT_EQ(QFileInfo(dir.filePath("print.bmp")).size(), 54 + 600 * 1800);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The folder does not exist and is not created; the one message must hold both the path and
    // the system's reason.
    dialogs.savePath = dir.filePath("missing/print.raw");
    EXPECT_TRUE(controls::SaveImageAs(nullptr, image.data(), 600, 600, dialogs).isEmpty());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains(dir.filePath("missing/print.raw")));
    EXPECT_TRUE(dialogs.shown[0].contains("No such file or directory"));
}

// The station as it starts: on the virtual scanner library built beside the tests.
TEST(StationOnVirtualScanner, CaptureShowsStatusLogAndThePanel) {
    // Set before the window exists, so the library finds it whenever it is loaded, and removed at
    // the end so that later tests do not inherit it.
    qputenv("TVSENS_VIRTUAL_FRAME_MS", "2");
    ScriptedDialogs dialogs;
    // Without a provider argument the window creates its own library provider.
    MainWindow window(dialogs);
    window.show();
    capture::ScanPage& scan = *window.scanPage();
    QTest::mouseClick(scan.findButton(), Qt::LeftButton);
    ASSERT_EQ(scan.scannerList()->currentText(), "OMRA07 (ID:00)");
    EXPECT_TRUE(window.virtualScannerButton()->isVisible());
    QTest::mouseClick(scan.initButton(), Qt::LeftButton);
    QTest::mouseClick(scan.fingerButton(images::LeftMiddle), Qt::LeftButton);
    QTest::mouseClick(scan.previewButton(), Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    while (!scan.logic().captureIdle() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    // An empty list would make the index below -1 and the item null, so the test stops here
    // instead.
    ASSERT_GT(scan.logList()->count(), 0);
    EXPECT_EQ(scan.logList()->item(scan.logList()->count() - 1)->text(), "Success");
    EXPECT_EQ(scan.statusLine()->text(), "Success");
    const std::uint8_t* stored = window.store().flatImages(images::LeftMiddle);
    // A blank image is 255 throughout, so a pixel darker than 128 shows that a print was stored.
    EXPECT_LT(*std::min_element(stored, stored + images::kImageBytes), 128);
    qunsetenv("TVSENS_VIRTUAL_FRAME_MS");
}

}  // namespace
}  // namespace app
