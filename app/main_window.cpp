#include "app/main_window.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include "app/station_resources.h"
#include "app/tab_page_control.h"
#include "app/virtual_scanner_panel.h"
#include "capture/scan_page.h"
#include "controls/bitmap_button.h"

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
    pages_[0] = scanPage_;
    // The review and verify pages.
    for (int i = 1; i < 4; ++i) pages_[static_cast<std::size_t>(i)] = new QWidget(tabs_);
    for (int i = 0; i < 4; ++i)
        tabs_->AddTab(pages_[static_cast<std::size_t>(i)],
                      QString::fromUtf8(kTabLabels[static_cast<std::size_t>(i)]), i);
    tabs_->labelBar()->setSelectedColour(QColor(0, 0, 255));
    tabs_->labelBar()->setHoverColour(QColor(125, 125, 255));
    tabs_->SelectTab(0);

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
    // The pages go first (the scan page ends a running capture and unloads the library while
    // the store it writes to still exists), then the store.
    delete tabs_;
    tabs_ = nullptr;
    store_.reset();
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

void MainWindow::setVerifyRollEnabled(bool enabled) { verifyRollEnabled_ = enabled; }

void MainWindow::clearVerifyResult() {}

void MainWindow::hideReviewGrades() {}

}  // namespace app
