#include "app/main_window.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "app/station_resources.h"
#include "app/tab_page_control.h"
#include "app/virtual_scanner_panel.h"
#include "capture/scan_page.h"
#include "controls/bitmap_button.h"
#include "controls/colour_label.h"
#include "review/review_page.h"
#include "verify/verify_page.h"

namespace app {

namespace {
constexpr int kIconBitmap = 128;
constexpr int kBannerBitmap = 156;
constexpr QRect kBannerRect(0, 0, 999, 60);
constexpr QRect kTabsRect(10, 65, 975, 655);
}  // namespace

MainWindow::MainWindow(controls::StationDialogs& dialogs,
                       std::unique_ptr<capture::SensorProvider> library, QWidget* parent)
    : QDialog(parent) {
    init_station_resources();
    const QIcon icon(QPixmap::fromImage(controls::load_bitmap_resource(kIconBitmap)));
    setWindowIcon(icon);
    setWindowTitle(QString::fromUtf8(kWindowTitle));

    banner_ = new QLabel(this);
    banner_->setPixmap(QPixmap::fromImage(controls::load_bitmap_resource(kBannerBitmap)));

    store_ = std::make_unique<images::FingerImageStore>();

    setFixedSize(kWindowWidth, kWindowHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    banner_->setGeometry(kBannerRect);
    tabs_ = new TabPageControl(this);
    tabs_->setGeometry(kTabsRect);

    if (!library) library = std::make_unique<capture::LibrarySensorProvider>();
    scanPage_ = new capture::ScanPage(*store_, *this, guard_, dialogs, tabs_, std::move(library));
    flatPage_ = new review::FlatViewPage(*store_, dialogs, tabs_);
    rollPage_ = new review::RollViewPage(*store_, dialogs, tabs_);
    verifyPage_ = new verify::VerifyPage(*store_, *this, guard_, dialogs, tabs_);
    pages_ = {scanPage_, flatPage_, rollPage_, verifyPage_};
    for (int i = 0; i < 4; ++i)
        tabs_->AddTab(pages_[static_cast<std::size_t>(i)],
                      QString::fromUtf8(kTabLabels[static_cast<std::size_t>(i)]), i);
    tabs_->labelBar()->setSelectedColour(QColor(0, 0, 255));
    tabs_->labelBar()->setHoverColour(QColor(125, 125, 255));
    tabs_->SelectTab(0);

    // A dialog presses its default button on Return, and a page's push button would become the
    // default: Return in the time-out box would press "Find device". No page button takes
    // that role, so Return in an edit field only ends the edit.
    for (QPushButton* b : tabs_->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // The virtual scanner's panel is offered only when the loaded library is ours; the button
    // sits in the banner's corner, outside every page.
    virtualButton_ = new QToolButton(this);
    virtualButton_->setText(QStringLiteral("Virtual scanner..."));
    virtualButton_->setAutoRaise(true);
    // Legible on the banner's dark blue.
    virtualButton_->setStyleSheet(QStringLiteral(
        "QToolButton { color: #ffffff; border: 1px solid #a8dadc; border-radius: 3px; padding: 1px 6px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 40); }"));
    virtualButton_->adjustSize();
    virtualButton_->move(kBannerRect.right() - virtualButton_->width() - 8,
                         kBannerRect.bottom() - virtualButton_->height() - 2);
    virtualButton_->hide();
    connect(virtualButton_, &QToolButton::clicked, this, &MainWindow::openVirtualScannerPanel);
    connect(scanPage_, &capture::ScanPage::scannerChanged, this, [this] {
        virtualButton_->setVisible(scanPage_->hasVirtualScanner());
        if (!scanPage_->hasVirtualScanner() && panel_ != nullptr) panel_->hide();
    });
}

MainWindow::~MainWindow() {
    // The pages go first, the verify page before the scan page: each ends its own capture, and
    // the scan page then unloads the library, while the store they write to still exists.
    delete verifyPage_;
    verifyPage_ = nullptr;
    delete tabs_;
    tabs_ = nullptr;
    store_.reset();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Esc would reject the dialog and close the station with every capture in it, and Return
    // and Enter reach the dialog from the pages' edit fields: all three do nothing here. The
    // window's close button still closes it.
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void MainWindow::openVirtualScannerPanel() {
    if (panel_ == nullptr) {
        panel_ = new VirtualScannerPanel(
            [this](int slot, int condition) {
                return scanPage_->placeVirtualFinger(slot, condition);
            },
            this);
    }
    panel_->show();
    panel_->raise();
}

void MainWindow::setScanner(scanner::ISensor* sensorObject, int deviceReady) {
    sensorObject_ = sensorObject;
    deviceReady_ = deviceReady;
    emit scannerValuesChanged();
}

void MainWindow::setVerifyRollEnabled(bool enabled) {
    verifyRollEnabled_ = enabled;
    if (verifyPage_ != nullptr) verifyPage_->setRollEnabled(enabled);
}

void MainWindow::clearVerifyResult() {
    if (verifyPage_ != nullptr) verifyPage_->clearResult();
}

void MainWindow::hideReviewGrades() {
    if (flatPage_ != nullptr) flatPage_->hideGrade();
    if (rollPage_ != nullptr) rollPage_->hideGrade();
}

}  // namespace app
