// The verify page's widgets, bound to VerifyPageLogic: the ten thumbnails of the chosen kind,
// the capture with its live preview, the compared image, the security-level slider and the
// result label.
#pragma once

#include <QByteArray>
#include <QWidget>
#include <array>
#include <memory>

#include "controls/grey_image_view.h"
#include "verify/verify_page_logic.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace controls {
class ColourLabel;
class StationDialogs;
}  // namespace controls

namespace verify {

class VerifyPage : public QWidget, private VerifyPageView {
    Q_OBJECT
public:
    VerifyPage(images::FingerImageStore& store, const capture::SharedScanner& scanner,
               capture::CaptureGuard& guard, controls::StationDialogs& dialogs,
               QWidget* parent = nullptr, SearchTools tools = station_search_tools());
    ~VerifyPage() override;

    VerifyPageLogic& logic() { return *logic_; }
    controls::ColourLabel* resultLabel() const { return result_; }
    QPushButton* previewButton() const { return preview_; }
    QPushButton* grabButton() const { return grab_; }
    QPushButton* verifyButton() const { return verify_; }
    QRadioButton* sourceButton(SourceKind kind) const { return sources_[kind]; }
    QRadioButton* captureButton(CaptureKind kind) const { return captures_[kind]; }
    QSlider* levelSlider() const { return slider_; }
    QLabel* levelName() const { return levelName_; }
    QRect captureRect() const { return capture_; }
    QRect captureCopyRect() const { return captureCopy_; }

    // From the scan page, through the main window.
    void setRollEnabled(bool enabled);
    void clearResult();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // VerifyPageView.
    void setResult(const std::string& text) override;
    void showLiveFrame(const std::uint8_t* frame) override;
    void setGrabText(const std::string& text) override;
    void setCaptureControlsEnabled(bool enabled) override;
    void drawCaptureImage() override;
    void showComparison(const std::uint8_t* image) override;
    void showSource(SourceKind kind) override;


    controls::StationDialogs& dialogs_;
    std::unique_ptr<VerifyPageLogic> logic_;
    controls::GreyImageView view_;
    QByteArray liveFrame_;  // the newest frame while a capture runs
    std::array<QRect, images::kFingerCount> thumbnails_{};  // by slot
    QRect capture_, captureCopy_, comparison_;
    controls::ColourLabel* result_ = nullptr;
    QPushButton *preview_ = nullptr, *grab_ = nullptr, *verify_ = nullptr;
    std::array<QRadioButton*, 2> sources_{}, captures_{};
    QSlider* slider_ = nullptr;
    QLabel* levelName_ = nullptr;
};

}  // namespace verify
