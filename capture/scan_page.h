// The scan page's widgets, bound to ScanPageLogic: every control at its dialog-unit place
// (1.5 px across, 1.75 px down), the finger buttons over the hands, the live image area, and
// the ScanPageView calls turned into widget changes on the user-interface thread.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "capture/scan_page_logic.h"
#include "controls/grey_image_view.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;

namespace controls {
class BitmapButton;
class ColourLabel;
class GradientProgressBar;
class StationDialogs;
}  // namespace controls

namespace capture {

// The sunken grey frame in which the capture and the live frames are shown.
class ImageArea : public QWidget {
    Q_OBJECT
public:
    explicit ImageArea(QWidget* parent = nullptr);
    void showImage(const std::uint8_t* image);  // 600 x 600

signals:
    void contextMenuAt(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<std::uint8_t> image_;  // what the area shows now
    controls::GreyImageView view_;
};

class ScanPage : public QWidget, private ScanPageView {
    Q_OBJECT
public:
    static constexpr int kStatusNotifyMessage = 1034;

    ScanPage(images::FingerImageStore& store, StationLinks& links, CaptureGuard& guard,
             controls::StationDialogs& dialogs, QWidget* parent = nullptr,
             std::unique_ptr<SensorProvider> library = std::make_unique<LibrarySensorProvider>());
    ~ScanPage() override;

    ScanPageLogic& logic() { return *logic_; }

    // Widgets, for the main window's wiring and the tests.
    QPushButton* findButton() const { return findButton_; }
    QPushButton* initButton() const { return initButton_; }
    QPushButton* previewButton() const { return previewButton_; }
    QPushButton* grabButton() const { return grabButton_; }
    QPushButton* allClearButton() const { return allClearButton_; }
    QComboBox* scannerList() const { return scannerList_; }
    QListWidget* logList() const { return logList_; }
    controls::ColourLabel* statusLine() const { return status_; }
    controls::GradientProgressBar* qualityBar() const { return qualityBar_; }
    controls::BitmapButton* fingerButton(int slot) const { return fingers_[static_cast<std::size_t>(slot)]; }
    QRadioButton* modeButton(CaptureMode mode) const { return modes_[mode]; }
    QSlider* qualitySlider() const { return slider_; }
    QLabel* qualityValue() const { return sliderValue_; }
    ImageArea* imageArea() const { return imageArea_; }

    // The virtual scanner's platen, for the main window's panel.
    bool hasVirtualScanner() const { return logic_->hasVirtualFinger(); }
    bool placeVirtualFinger(int slot, int condition);

signals:
    // The sensor library was loaded or unloaded (Find device).
    void scannerChanged();

private:
    // ScanPageView.
    void log(const std::string& line) override;
    void setStatus(const std::string& text) override;
    void setProgress(int quality) override;
    void showLiveFrame(const std::uint8_t* frame) override;
    void setGrabEnabled(bool enabled) override;
    void setAllClearEnabled(bool enabled) override;
    void setRollCaptureEnabled(bool enabled) override;
    void checkMode(CaptureMode mode) override;
    void refreshFingerButtons() override;
    void setScannerList(const std::vector<std::string>& entries) override;
    std::string scannerListText() override;
    void drawCaptureImage() override;
    bool askYesNo(const char* question) override;
    void inform(const char* message) override;

    void buildControls();
    void onPreview();
    void showImageMenu(QPoint globalPosition);

    controls::StationDialogs& dialogs_;
    std::unique_ptr<ScanPageLogic> logic_;

    QPushButton *findButton_ = nullptr, *initButton_ = nullptr, *previewButton_ = nullptr;
    QPushButton *grabButton_ = nullptr, *allClearButton_ = nullptr, *saveButton_ = nullptr;
    QComboBox* scannerList_ = nullptr;
    QListWidget* logList_ = nullptr;
    controls::ColourLabel* status_ = nullptr;
    controls::GradientProgressBar* qualityBar_ = nullptr;
    std::array<controls::BitmapButton*, images::kFingerCount> fingers_{};
    std::array<QRadioButton*, 3> modes_{};
    QRadioButton *autoButton_ = nullptr, *manualButton_ = nullptr;
    QLineEdit* timeout_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* sliderValue_ = nullptr;
    ImageArea* imageArea_ = nullptr;
};

}  // namespace capture
