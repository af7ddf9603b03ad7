/*
 * Builds the scan page's widgets and ties them to ScanPageLogic. Clicks and edits go down into the
 * logic, which answers through the ScanPageView functions that this class implements privately.
 * Those the logic calls while a capture is running hand their work to the user-interface thread,
 * carrying their own copy of the data; the others touch widgets directly and belong on that thread
 * already. The logic has to exist before the controls are wired to it, and it has to be gone
 * before the widgets are destroyed.
 */
#include "capture/scan_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QThread>

#include "capture/finger_bitmaps.h"
#include "controls/bitmap_button.h"
#include "controls/colour_label.h"
#include "controls/dialog_group_box.h"
#include "controls/dialog_units.h"
#include "controls/gradient_progress_bar.h"
#include "controls/save_image_as.h"
#include "controls/station_dialogs.h"
#include "controls/ui_thread.h"

namespace capture {

namespace {
using controls::dialog_rect;
// Passed as the transparent colour with every finger bitmap, both when the buttons are built and
// when their pictures change.
const QColor kTransparent(255, 0, 255);
// Pixels by which the image menu opens above the point that was clicked.
constexpr int kMenuRaise = 20;
}  // namespace

// The buffer starts at full size and white, so a paint that comes before the first image already
// has valid pixels to draw.
ImageArea::ImageArea(QWidget* parent)
    : QWidget(parent), image_(images::kImageBytes, images::kWhite) {
    view_.SetSize(images::kImageWidth, images::kImageHeight);
    // Qt then skips erasing the background before each paint, which spares live frames the
    // flicker; in return paintEvent has to cover the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Reads exactly kImageBytes from the pointer, so the caller must supply at least that many and may
// reuse its buffer once this returns. The repaint is only scheduled here; several frames arriving
// close together can end in a single paint.
void ImageArea::showImage(const std::uint8_t* image) {
    std::copy_n(image, images::kImageBytes, image_.begin());
    update();
}

void ImageArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    view_.DrawFramed(painter, rect(), image_.data(), palette());
}

void ImageArea::mousePressEvent(QMouseEvent* event) {
    // Strictly inside: a press on the frame's edge is not one on the image.
    const QPoint p = event->position().toPoint();
    // In an area 100 pixels wide, x from 1 to 98 counts as the image, while 0 and 99 are the
    // frame.
    if (event->button() == Qt::RightButton && p.x() > 0 && p.y() > 0 && p.x() < width() - 1 &&
        p.y() < height() - 1) {
        emit contextMenuAt(event->globalPosition().toPoint());
        return;
    }
    // Other buttons, and right presses on the frame, get the default handling of QWidget.
    QWidget::mousePressEvent(event);
}

ScanPage::ScanPage(images::FingerImageStore& store, StationLinks& links, CaptureGuard& guard,
                   controls::StationDialogs& dialogs, QWidget* parent,
                   std::unique_ptr<SensorProvider> library)
    : QWidget(parent), dialogs_(dialogs) {
    // Calls posted from other threads are dropped once the page is gone, since the page is
    // their context object.
    UiPoster post = [this](std::function<void()> f) {
        // Queued even when the caller is already on the page's thread, so the function runs in a
        // later turn of the event loop and never inside the call that posted it.
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    };
    // ScanPageView is a private base, so the conversion is only allowed inside this class. Passing
    // *this straight to make_unique would attempt it elsewhere and not compile.
    ScanPageView& view = *this;
    // The logic receives the view while no widget exists yet. That works because its constructor
    // only stores the reference; a view call made from there would meet null widget pointers.
    logic_ = std::make_unique<ScanPageLogic>(store, view, links, guard, std::move(post),
                                             std::move(library));
    buildControls();
    // Has to follow buildControls, since imageArea_ is null until then.
    logic_->setPreviewWindow(imageArea_);
}

// Resetting the logic runs its destructor, so closing the page can block this thread until the
// capture returns. The end-of-capture function posted in the meantime is never delivered, and the
// logic's destructor gives back the guard in its place.
ScanPage::~ScanPage() {
    // First end a running capture and unload the library, while every widget still exists.
    logic_.reset();
}

// Everything is a child of the page at a fixed position, without layouts. The page owns the
// widgets through Qt's parent relation, so the member pointers must not be deleted by hand.
void ScanPage::buildControls() {
    setFont(controls::page_font());
    auto group = [this](const char* title, QRect r) {
        auto* g = new controls::DialogGroupBox(QString::fromUtf8(title), this);
        g->setGeometry(r);
        // A group box is a sibling of the controls it frames, not their parent. At the bottom of
        // the stack it can neither cover them nor take their clicks.
        g->lower();
        return g;
    };
    auto label = [this](const char* text, QRect r, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setGeometry(r);
        l->setAlignment(a);
        return l;
    };
    auto button = [this](const char* text, QRect r) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(r);
        return b;
    };

    group("Select Device", dialog_rect(7, 3, 185, 51));
    findButton_ = button("Find device", dialog_rect(20, 15, 73, 14));
    scannerList_ = new QComboBox(this);
    scannerList_->setEditable(true);
    // Return in the list's edit field only ends the edit: a typed entry is read by Initialize
    // device, never added to the list (Find device fills it, sorted).
    scannerList_->setInsertPolicy(QComboBox::NoInsert);
    scannerList_->setGeometry(dialog_rect(100, 15, 77, 14));
    initButton_ = button("Initialize device", dialog_rect(20, 33, 156, 14));

    group("Select finger", dialog_rect(7, 57, 185, 109));
    auto* hands = new QLabel(this);
    hands->setGeometry(dialog_rect(12, 68, 176, 94));
    hands->setPixmap(QPixmap::fromImage(controls::load_bitmap_resource(kHandsBitmap)));
    hands->setScaledContents(true);
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        auto* b = new controls::BitmapButton(this);
        const FingerButtonPlace& place = kFingerButtonPlaces[static_cast<std::size_t>(slot)];
        b->SetBitmap(place.plain, kTransparent);
        b->SetPressedOffset(2);
        b->SizeToBitmap();
        b->SetBorder(false);
        // The place table is used as it stands, in pixels, without going through dialog_rect. The
        // fixed size replaces the one SizeToBitmap has just set.
        b->setGeometry(place.x, place.y, kFingerButtonSize, kFingerButtonSize);
        b->setToolTip(QString::fromUtf8(images::kFingerLabels[static_cast<std::size_t>(slot)]));
        // The hands picture is a sibling filling the same area, so the button has to be stacked
        // above it to be seen and clicked.
        b->raise();
        connect(b, &QAbstractButton::clicked, this, [this, slot] { logic_->clickFinger(slot); });
        fingers_[static_cast<std::size_t>(slot)] = b;
    }

    group("Select functions", dialog_rect(7, 168, 185, 46));
    const char* modeTexts[] = {"Flat capture - 1 finger", "Flat capture - 2 fingers", "Roll capture"};
    auto* modeGroup = new QButtonGroup(this);
    // The index m serves as the button's id, its place in modes_ and, by the cast below, its
    // CaptureMode, so the texts must stay in the order of that enumeration.
    for (int m = 0; m < 3; ++m) {
        auto* r = new QRadioButton(QString::fromUtf8(modeTexts[m]), this);
        // The rows come out at 179, 189 and 200 dialog units.
        r->setGeometry(dialog_rect(34, 179 + (m == 1 ? 10 : m == 2 ? 21 : 0), 88, 10));
        modeGroup->addButton(r, m);
        modes_[static_cast<std::size_t>(m)] = r;
        // Also the button already checked: the switch refreshes the finger buttons.
        connect(r, &QRadioButton::clicked, this,
                [this, m] { logic_->switchMode(static_cast<CaptureMode>(m)); });
    }
    // setChecked does not emit clicked, so this marks the button without calling switchMode.
    modes_[FlatOne]->setChecked(true);
    modes_[FlatTwo]->setEnabled(false);

    group("Options", dialog_rect(7, 217, 185, 67));
    label("Scan :", dialog_rect(14, 228, 34, 8));
    // The scan method needs its own group. Radio buttons under one parent exclude each other by
    // default, and choosing Auto or Manual must not clear the capture mode.
    auto* methodGroup = new QButtonGroup(this);
    autoButton_ = new QRadioButton(QStringLiteral("Auto"), this);
    autoButton_->setGeometry(dialog_rect(49, 228, 31, 8));
    manualButton_ = new QRadioButton(QStringLiteral("Manual"), this);
    manualButton_->setGeometry(dialog_rect(49, 239, 39, 8));
    methodGroup->addButton(autoButton_);
    methodGroup->addButton(manualButton_);
    autoButton_->setChecked(true);
    connect(autoButton_, &QRadioButton::clicked, this, [this] { logic_->setManualScan(false); });
    connect(manualButton_, &QRadioButton::clicked, this, [this] { logic_->setManualScan(true); });
    label("Time out :", dialog_rect(14, 251, 34, 8));
    timeout_ = new QLineEdit(QString::number(kDefaultTimeoutMs), this);
    timeout_->setGeometry(dialog_rect(50, 250, 40, 12));
    // Without bounds the validator takes the whole int range. An empty field can still occur as
    // unfinished input, which is why onPreview checks the conversion.
    timeout_->setValidator(new QIntValidator(timeout_));
    label("ms", dialog_rect(93, 251, 14, 8));
    label("Image Quality :", dialog_rect(12, 267, 49, 12));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setGeometry(dialog_rect(61, 267, 100, 12));
    slider_->setRange(0, 100);
    slider_->setTickPosition(QSlider::NoTicks);
    slider_->setValue(kDefaultQualityThreshold);
    // Written out because the slider got its value before the connection below existed, so no
    // signal fills this label at the start. The text has to agree with kDefaultQualityThreshold.
    sliderValue_ = label("30", dialog_rect(162, 267, 20, 8));
    // The threshold always follows the slider.
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        logic_->setQualityThreshold(v);
        sliderValue_->setText(QString::number(v));
    });

    logList_ = new QListWidget(this);
    logList_->setGeometry(dialog_rect(7, 291, 185, 61));

    group("Image", dialog_rect(202, 3, 434, 313));
    status_ = new controls::ColourLabel(this);
    status_->setGeometry(dialog_rect(246, 14, 344, 21));
    status_->setAlignment(Qt::AlignCenter);
    status_->setControlId(1024);
    const QColor face = palette().color(QPalette::Button);
    status_->SetBackgroundPair(face, QColor(0, 0, 200));
    status_->SetBackgroundBlink(false, 0);
    status_->SetTextPair(QColor(51, 51, 51), Qt::white);
    status_->SetTextBlink(false, 0);
    status_->setFont(controls::label_font());
    status_->SetNotify(this, kStatusNotifyMessage);
    imageArea_ = new ImageArea(this);
    imageArea_->setGeometry(dialog_rect(246, 37, 344, 263));
    connect(imageArea_, &ImageArea::contextMenuAt, this, &ScanPage::showImageMenu);
    qualityBar_ = new controls::GradientProgressBar(this);
    qualityBar_->setGeometry(dialog_rect(246, 303, 344, 9));
    qualityBar_->SetRange(0, 100);
    qualityBar_->SetPos(0);

    group("Functions", dialog_rect(202, 319, 434, 34));
    previewButton_ = button("Preview", dialog_rect(246, 329, 101, 19));
    grabButton_ = button("Grab", dialog_rect(358, 329, 101, 19));
    allClearButton_ = button("All Clear", dialog_rect(487, 329, 101, 19));
    saveButton_ = button("Save ...", dialog_rect(542, 328, 101, 19));
    saveButton_->hide();
    // Grab stays off until preview has started a capture, and goes off again when that capture
    // finishes.
    grabButton_->setEnabled(false);

    // The signal follows every press, also when the search was refused or the load failed, so
    // receivers should ask for the current state rather than assume a scanner.
    connect(findButton_, &QPushButton::clicked, this, [this] {
        logic_->findDevice();
        emit scannerChanged();
    });
    connect(initButton_, &QPushButton::clicked, this, [this] { logic_->initializeDevice(); });
    // Goes through onPreview instead of straight to the logic, so that the time-out field is read
    // first.
    connect(previewButton_, &QPushButton::clicked, this, &ScanPage::onPreview);
    connect(grabButton_, &QPushButton::clicked, this, [this] { logic_->grab(); });
    connect(allClearButton_, &QPushButton::clicked, this, [this] { logic_->allClear(); });
}

// The time-out takes effect only here, not while it is being typed. Text that is no int, such as
// an empty field, leaves the previous value in force.
void ScanPage::onPreview() {
    bool ok = false;
    const int ms = timeout_->text().toInt(&ok);
    if (ok) logic_->setTimeoutMs(ms);
    logic_->preview();
}

void ScanPage::showImageMenu(QPoint globalPosition) {
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Save ..."));
    // exec runs its own event loop and returns null when the menu is dismissed, which never equals
    // save. The image is fetched after the choice, so what gets saved is the buffer's content at
    // that moment, not at the click.
    if (menu.exec(globalPosition - QPoint(0, kMenuRaise)) == save)
        controls::SaveImageAs(this, logic_->captureImage(), images::kImageWidth,
                              images::kImageHeight, dialogs_);
}

// The condition is handed over first, whether or not the finger can be placed. The result is false
// when the library lacks the export or answers with anything but zero.
bool ScanPage::placeVirtualFinger(int slot, int condition) {
    logic_->setVirtualCondition(condition);
    return logic_->setVirtualFinger(slot, condition);
}

// The text is converted before the hand-over, so the caller's string need not outlive this call.
void ScanPage::log(const std::string& line) {
    controls::on_ui_thread(this, [this, text = QString::fromStdString(line)] {
        logList_->addItem(text);
        logList_->scrollToBottom();
    });
}

// Also reached from the frame callback during a capture, hence the hop to the user-interface
// thread.
void ScanPage::setStatus(const std::string& text) {
    controls::on_ui_thread(this, [this, t = QString::fromStdString(text)] { status_->setText(t); });
}

void ScanPage::setProgress(int quality) {
    controls::on_ui_thread(this, [this, quality] { qualityBar_->SetPos(quality); });
}

void ScanPage::showLiveFrame(const std::uint8_t* frame) {
    // Copied now: the library writes the next frame into the same buffer.
    QByteArray copy(reinterpret_cast<const char*>(frame), static_cast<qsizetype>(images::kImageBytes));
    // QByteArray shares its data, so capturing it in the lambda copies a reference and not the
    // pixels a second time.
    controls::on_ui_thread(this, [this, copy] {
        imageArea_->showImage(reinterpret_cast<const std::uint8_t*>(copy.constData()));
    });
}

// No thread hop: the logic calls this from preview and from finishCapture, which is posted to this
// thread.
void ScanPage::setGrabEnabled(bool enabled) { grabButton_->setEnabled(enabled); }
void ScanPage::setAllClearEnabled(bool enabled) { allClearButton_->setEnabled(enabled); }

// For a device without roll, applyDeviceKind goes on to call checkMode(FlatOne); in an exclusive
// group it is checking another button that moves the mark.
void ScanPage::setRollCaptureEnabled(bool enabled) {
    modes_[Roll]->setEnabled(enabled);
    if (!enabled) modes_[Roll]->setChecked(false);
}

// Only the mark moves, because no clicked signal results; the caller has to switch the logic's
// mode itself.
void ScanPage::checkMode(CaptureMode mode) { modes_[mode]->setChecked(true); }

void ScanPage::refreshFingerButtons() {
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        const int id = finger_bitmap(slot, logic_->selection().shownImage(slot));
        controls::BitmapButton* b = fingers_[static_cast<std::size_t>(slot)];
        // Most refreshes change few slots, so bitmaps that are already showing are not loaded
        // again.
        if (b->bitmapId() != id) b->SetBitmap(id, kTransparent);
    }
}

// Replaces the whole list; an empty vector just empties it. Sorting goes by text, not by device
// number.
void ScanPage::setScannerList(const std::vector<std::string>& entries) {
    scannerList_->clear();
    QStringList items;
    for (const std::string& e : entries) items << QString::fromStdString(e);
    items.sort();  // the list is sorted
    scannerList_->addItems(items);
    // Makes the first entry the current text, which is what Initialize device will parse.
    if (!items.isEmpty()) scannerList_->setCurrentIndex(0);
}

std::string ScanPage::scannerListText() { return scannerList_->currentText().toStdString(); }

// Reads the logic's buffer directly and at once, unlike showLiveFrame, so it is meant for moments
// when no capture is writing there.
void ScanPage::drawCaptureImage() { imageArea_->showImage(logic_->captureImage()); }

bool ScanPage::askYesNo(const char* question) {
    return dialogs_.askYesNo(this, QString::fromUtf8(question));
}

void ScanPage::inform(const char* message) { dialogs_.inform(this, QString::fromUtf8(message)); }

}  // namespace capture
