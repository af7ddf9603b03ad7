/*
 * Lays out the verify page, turns clicks and slider moves into calls on VerifyPageLogic, and shows
 * what the logic reports back through the VerifyPageView methods. Images have no widgets of their
 * own: paintEvent draws them into stored rectangles, reading the pixels from the logic each time,
 * so showing a change means repainting. Result texts and live frames are passed to the UI thread,
 * while the other view methods touch the widgets directly and must be called on that thread. The
 * logic is created before the widgets and destroyed before them.
 */
#include "verify/verify_page.h"

#include <QButtonGroup>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QThread>

#include "controls/colour_label.h"
#include "controls/dialog_group_box.h"
#include "controls/dialog_units.h"
#include "controls/save_image_as.h"
#include "controls/station_dialogs.h"
#include "controls/ui_thread.h"

namespace verify {

namespace {

using controls::dialog_rect;

// Thumbnails left to right: left little .. left thumb, right thumb .. right little.
constexpr std::array<int, images::kFingerCount> kThumbnailSlots = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
// In dialog units, left to right. The step is 61, but 63 between the fifth and sixth (261 to 324),
// which sets the two hands apart.
constexpr std::array<int, images::kFingerCount> kThumbnailX = {17, 78, 139, 200, 261,
                                                               324, 385, 446, 507, 568};
// How far above the pointer the context menu opens, in pixels.
constexpr int kMenuRaise = 20;


}  // namespace

VerifyPage::VerifyPage(images::FingerImageStore& store, const capture::SharedScanner& scanner,
                       capture::CaptureGuard& guard, controls::StationDialogs& dialogs,
                       QWidget* parent, SearchTools tools)
    : QWidget(parent), dialogs_(dialogs) {
    // Always queued, so the function runs later from the event loop even when posted on the UI
    // thread. Qt discards it if the page is destroyed first.
    capture::UiPoster post = [this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    };
    // VerifyPageView is a private base, so the conversion has to happen inside this class;
    // make_unique could not do it from a plain *this.
    VerifyPageView& view = *this;
    logic_ = std::make_unique<VerifyPageLogic>(store, view, scanner, guard, std::move(post),
                                               std::move(tools));
    setFont(controls::page_font());
    view_.SetSize(images::kImageWidth, images::kImageHeight);

    auto group = [this](const char* title, QRect r) {
        auto* g = new controls::DialogGroupBox(QString::fromUtf8(title), this);
        g->setGeometry(r);
        // Puts the frame beneath its sibling widgets, so that it neither covers them nor takes
        // their clicks.
        g->lower();
    };
    group("Images", dialog_rect(7, 3, 629, 83));
    for (int k = 0; k < images::kFingerCount; ++k) {
        // Position and slot run in opposite directions: k = 0 is the leftmost place and holds slot
        // 9. The rectangle is filed by slot, as paintEvent looks it up that way.
        const int slot = kThumbnailSlots[static_cast<std::size_t>(k)];
        const int x = kThumbnailX[static_cast<std::size_t>(k)];
        thumbnails_[static_cast<std::size_t>(slot)] = dialog_rect(x, 16, 57, 49);
        auto* caption = new QLabel(QString::fromUtf8(images::kFingerLabels[static_cast<std::size_t>(slot)]), this);
        // Two units wider than the thumbnail on each side (61 against 57), which keeps the text
        // centred under it.
        caption->setGeometry(dialog_rect(x - 2, 71, 61, 9));
        caption->setAlignment(Qt::AlignCenter);
    }
    group("Capture", dialog_rect(7, 88, 340, 264));
    capture_ = dialog_rect(36, 100, 280, 244);
    logic_->setPreviewWindow(this);

    group("Source image", dialog_rect(354, 88, 139, 29));
    group("Verify image", dialog_rect(498, 88, 139, 29));
    // All four radio buttons share one parent, and without separate groups Qt would let only one
    // of them be checked.
    auto* sourceGroup = new QButtonGroup(this);
    auto* captureGroup = new QButtonGroup(this);
    const char* sourceTexts[] = {"Flat image", "Roll image"};
    const int sourceX[] = {373, 431};
    const char* captureTexts[] = {"Flat", "Roll"};
    const int captureX[] = {517, 575};
    // The index is cast to SourceKind and CaptureKind, so the order of the texts must follow the
    // enumerators, flat first.
    for (int i = 0; i < 2; ++i) {
        auto* s = new QRadioButton(QString::fromUtf8(sourceTexts[i]), this);
        s->setGeometry(dialog_rect(sourceX[i], 100, 56, 10));
        sourceGroup->addButton(s, i);
        sources_[static_cast<std::size_t>(i)] = s;
        connect(s, &QRadioButton::clicked, this,
                [this, i] { logic_->setSourceKind(static_cast<SourceKind>(i)); });
        auto* c = new QRadioButton(QString::fromUtf8(captureTexts[i]), this);
        c->setGeometry(dialog_rect(captureX[i], 100, 50, 10));
        captureGroup->addButton(c, i);
        captures_[static_cast<std::size_t>(i)] = c;
        connect(c, &QRadioButton::clicked, this,
                [this, i] { logic_->setCaptureKind(static_cast<CaptureKind>(i)); });
    }
    // setChecked does not emit clicked, so the logic is not told; it has to start with the flat
    // kinds by itself.
    sources_[FlatSource]->setChecked(true);
    captures_[FlatCapture]->setChecked(true);

    group("Verify", dialog_rect(354, 120, 282, 184));
    captureCopy_ = dialog_rect(361, 133, 131, 114);
    comparison_ = dialog_rect(497, 133, 131, 114);
    auto* levelText = new QLabel(QStringLiteral("Security Level"), this);
    levelText->setGeometry(dialog_rect(362, 254, 52, 10));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setGeometry(dialog_rect(414, 254, 157, 12));
    slider_->setRange(0, kSliderPositions - 1);
    // Set before the signal is connected, so neither the logic nor the name label hears of it, and
    // the label gets its first text separately. The range keeps every position a valid index into
    // kLevelNames.
    slider_->setValue(kDefaultSliderPosition);
    levelName_ = new QLabel(QString::fromUtf8(kLevelNames[kDefaultSliderPosition]), this);
    levelName_->setGeometry(dialog_rect(572, 255, 58, 8));
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        logic_->setSliderPosition(position);
        levelName_->setText(QString::fromUtf8(kLevelNames[static_cast<std::size_t>(position)]));
    });

    auto button = [this](const char* text, int x) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(dialog_rect(x, 273, 77, 23));
        return b;
    };
    preview_ = button("Preview", 373);
    grab_ = button("Grab", 458);
    verify_ = button("Verify", 541);
    connect(preview_, &QPushButton::clicked, this, [this] { logic_->preview(); });
    connect(grab_, &QPushButton::clicked, this, [this] { logic_->grab(); });
    connect(verify_, &QPushButton::clicked, this, [this] { logic_->verify(); });

    result_ = new controls::ColourLabel(this);
    result_->setGeometry(dialog_rect(354, 310, 282, 41));
    result_->setAlignment(Qt::AlignCenter);
    result_->setWordWrap(true);
    result_->setFont(controls::label_font());
}

// Without the explicit reset, liveFrame_ and the image view, declared after logic_, would be
// destroyed before it.
VerifyPage::~VerifyPage() {
    // End a running capture while the widgets it reports to still exist.
    logic_.reset();
}

// Concerns the kind of capture only; stored rolled images can still be chosen as the source.
void VerifyPage::setRollEnabled(bool enabled) { captures_[RollCapture]->setEnabled(enabled); }

void VerifyPage::clearResult() { result_->setText(QString()); }

void VerifyPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    auto draw = [&](const QRect& r, const std::uint8_t* image) {
        view_.DrawFramed(painter, r, image, palette());
    };
    for (int slot = 0; slot < images::kFingerCount; ++slot)
        draw(thumbnails_[static_cast<std::size_t>(slot)], logic_->storedImage(slot));
    // The newest frame while a capture runs; until its first frame arrives (and afterwards),
    // the capture image. Only a whole frame is ever drawn.
    const bool live = !logic_->captureIdle() &&
                      liveFrame_.size() == static_cast<qsizetype>(images::kImageBytes);
    const std::uint8_t* shown = live ? reinterpret_cast<const std::uint8_t*>(liveFrame_.constData())
                                     : logic_->captureImage();
    // Both rectangles get the same image, but painting is clipped to the area being updated, so a
    // live frame normally refreshes the large one alone.
    draw(capture_, shown);
    draw(captureCopy_, shown);
    draw(comparison_, logic_->comparisonImage());
}

void VerifyPage::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const QRect& r = capture_;
    // The border on the left and top does not count as inside. QRect::right() is left + width - 1,
    // so with left 10 and width 20 the accepted x runs from 11 to 29.
    const bool inside = r.left() < p.x() && p.x() < r.right() + 1 && r.top() < p.y() &&
                        p.y() < r.bottom() + 1;
    if (event->button() == Qt::RightButton && inside) {
        QMenu menu(this);
        QAction* save = menu.addAction(QStringLiteral("Save ..."));
        // exec blocks until the menu closes and returns null when it is dismissed, which never
        // equals save. What is saved is the logic's capture image, not the live frame.
        if (menu.exec(event->globalPosition().toPoint() - QPoint(0, kMenuRaise)) == save)
            controls::SaveImageAs(this, logic_->captureImage(), images::kImageWidth,
                                  images::kImageHeight, dialogs_);
    }
    QWidget::mousePressEvent(event);
}

void VerifyPage::setResult(const std::string& text) {
    // The text is converted and captured by value, as the caller's string may be gone when the
    // function runs.
    controls::on_ui_thread(this, [this, t = QString::fromStdString(text)] { result_->setText(t); });
}

void VerifyPage::showLiveFrame(const std::uint8_t* frame) {
    // A deep copy of kImageBytes bytes, made before leaving the caller's thread, because the frame
    // buffer may be reused. The lambda then shares this copy cheaply.
    QByteArray copy(reinterpret_cast<const char*>(frame), static_cast<qsizetype>(images::kImageBytes));
    controls::on_ui_thread(this, [this, copy] {
        liveFrame_ = copy;
        update(capture_);
    });
}

void VerifyPage::setGrabText(const std::string& text) { grab_->setText(QString::fromStdString(text)); }

// Grab stays out of this, since it is needed to end a running capture.
void VerifyPage::setCaptureControlsEnabled(bool enabled) {
    captures_[FlatCapture]->setEnabled(enabled);
    captures_[RollCapture]->setEnabled(enabled);
    verify_->setEnabled(enabled);
}

void VerifyPage::drawCaptureImage() {
    // An empty frame fails the size test in paintEvent, so the stored capture image is drawn from
    // now on. The full update also refreshes the smaller copy.
    liveFrame_.clear();
    update();
}

// Paints at once. The search runs inside the button's click handler, and update() would wait for
// its end and show only the last comparison.
void VerifyPage::showComparison(const std::uint8_t*) { repaint(comparison_); }

// The whole page is repainted because all ten thumbnails change with the kind.
void VerifyPage::showSource(SourceKind) { repaint(); }

}  // namespace verify
