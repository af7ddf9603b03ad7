// The station's one modal dialog: the banner, the tab control with the four pages, the image
// store and the scanner values the pages share. It owns everything and connects what passes
// between the pages, which never know each other.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "capture/capture_guard.h"
#include "capture/scan_page_view.h"
#include "capture/shared_scanner.h"
#include "images/finger_image_store.h"

class QLabel;
class QToolButton;

#include "capture/sensor_provider.h"

namespace capture {
class ScanPage;
}  // namespace capture
namespace review {
class ReviewPage;
}
namespace verify {
class VerifyPage;
}
namespace controls {
class StationDialogs;
}

namespace app {

class TabPageControl;
class VirtualScannerPanel;

inline constexpr const char* kWindowTitle = "TavolaF Test";
inline constexpr int kWindowWidth = 1000;
inline constexpr int kWindowHeight = 760;
// The tab labels keep their leading and trailing spaces.
inline constexpr std::array<const char*, 4> kTabLabels = {" Tavola-F Scan ", "  Flat view  ",
                                                           "  Roll view  ", "   Verify   "};

class MainWindow : public QDialog, public capture::StationLinks, public capture::SharedScanner {
    Q_OBJECT
public:
    explicit MainWindow(controls::StationDialogs& dialogs,
                        std::unique_ptr<capture::SensorProvider> library = nullptr,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    images::FingerImageStore& store() { return *store_; }
    TabPageControl* tabs() const { return tabs_; }
    capture::ScanPage* scanPage() const { return scanPage_; }
    review::ReviewPage* flatViewPage() const { return flatPage_; }
    review::ReviewPage* rollViewPage() const { return rollPage_; }
    verify::VerifyPage* verifyPage() const { return verifyPage_; }
    QWidget* page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    QToolButton* virtualScannerButton() const { return virtualButton_; }
    capture::CaptureGuard& captureGuard() { return guard_; }

    // The shared scanner values: only the scan page writes them.
    scanner::ISensor* sensorObject() const override { return sensorObject_; }
    int deviceReady() const override { return deviceReady_; }
    bool verifyRollEnabled() const { return verifyRollEnabled_; }

    // StationLinks.
    void setScanner(scanner::ISensor* sensorObject, int deviceReady) override;
    void setVerifyRollEnabled(bool enabled) override;
    void clearVerifyResult() override;
    void hideReviewGrades() override;

signals:
    void scannerValuesChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openVirtualScannerPanel();

    std::unique_ptr<images::FingerImageStore> store_;
    capture::CaptureGuard guard_;
    scanner::ISensor* sensorObject_ = nullptr;
    int deviceReady_ = 0;
    bool verifyRollEnabled_ = true;

    QLabel* banner_ = nullptr;
    TabPageControl* tabs_ = nullptr;
    capture::ScanPage* scanPage_ = nullptr;
    review::ReviewPage* flatPage_ = nullptr;
    review::ReviewPage* rollPage_ = nullptr;
    verify::VerifyPage* verifyPage_ = nullptr;
    std::array<QWidget*, 4> pages_{};
    QToolButton* virtualButton_ = nullptr;
    VirtualScannerPanel* panel_ = nullptr;
};

}  // namespace app
