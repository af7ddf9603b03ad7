/*
 * Lays out one fingerprint review page and connects its widgets to ReviewPageLogic, which holds
 * the selection and reaches the shared image store. The constructor fixes the rectangles once;
 * paintEvent then draws the store's current pictures into them, so a change in the store shows at
 * the next paint. A right press on a thumbnail selects its finger and opens a menu, whose commands
 * work on that selection. Viewing changes the work copy and the quality picture first, then the
 * grade label, and repaints last.
 */
#include "review/review_page.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

#include "controls/bitmap_button.h"
#include "controls/colour_label.h"
#include "controls/dialog_group_box.h"
#include "controls/dialog_units.h"
#include "controls/save_image_as.h"
#include "controls/station_dialogs.h"

namespace review {

namespace {

constexpr int kThumbnailX[5] = {46, 166, 286, 406, 0};  // the last one differs between the pages
constexpr int kFrameX[5] = {42, 162, 282, 402, 522};
constexpr int kMenuRaise = 20;

QColor colour(Rgb c) { return QColor(c.r, c.g, c.b); }


}  // namespace

// The layout is read during construction and not kept, while the store and the dialogs are held by
// reference and must outlive the page.
ReviewPage::ReviewPage(const ReviewPageLayout& layout, images::FingerImageStore& store,
                       controls::StationDialogs& dialogs, QWidget* parent)
    : QWidget(parent), logic_(store, layout.kind), dialogs_(dialogs) {
    using controls::dialog_rect;
    setFont(controls::page_font());
    // One view draws the thumbnails, the work copy and the quality picture, so each of those
    // buffers is read at this one size.
    view_.SetSize(images::kImageWidth, images::kImageHeight);

    auto* banner = new QLabel(this);
    banner->setGeometry(dialog_rect(7, 5, layout.sideBannerWidth, 221));
    banner->setPixmap(QPixmap::fromImage(controls::load_bitmap_resource(layout.sideBannerBitmap)));
    banner->setScaledContents(true);

    // k is a place on the page and slot the finger shown there. For k = 7 the column is 2 in the
    // bottom row, so the thumbnail starts at x = 286 and its frame at (282, 109), in dialog units.
    for (int k = 0; k < images::kFingerCount; ++k) {
        const int column = k % 5;
        const bool top = k < 5;
        const int x = column == 4 ? layout.lastThumbnailX : kThumbnailX[column];
        const int y = top ? 8 : layout.bottomThumbnailY;
        const int slot = ReviewPageLogic::thumbnailSlot(k);
        auto* frame = new controls::DialogGroupBox(QString(), this);
        frame->setGeometry(dialog_rect(kFrameX[column], top ? 1 : 109, 103, 90));
        frame->lower();
        const QRect r = dialog_rect(x, y, 95, 80);
        // Stored by finger slot, not by k, because paintEvent and the hit test both look
        // rectangles up by slot. QRect::right() is left + width - 1, so the + 1 below gives the
        // edge just past the last pixel, which the strict comparison in hit_test then leaves out.
        thumbnails_[static_cast<std::size_t>(slot)] = r;
        // Strictly inside the thumbnail's client area.
        hits_[static_cast<std::size_t>(slot)] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        auto* caption = new QLabel(QString::fromUtf8(images::kFingerLabels[static_cast<std::size_t>(slot)]), this);
        // Centres a caption 54 units wide under a thumbnail of 95: (95 - 54) / 2 is 20 in integer
        // division, so the first caption starts at 46 + 20 = 66.
        caption->setGeometry(dialog_rect(x + (95 - 54) / 2, top ? layout.topCaptionY : layout.bottomCaptionY, 54, 11));
        caption->setAlignment(Qt::AlignCenter);
    }

    // Its frame line runs through its title, so both pictures lie inside it.
    auto* info = new controls::DialogGroupBox(QStringLiteral("Image information"), this);
    info->setGeometry(dialog_rect(42, 220, 594, 131));
    info->lower();
    enlarged_ = dialog_rect(147, 229, 145, 117);
    quality_ = dialog_rect(380, 227, 115, 100);

    grade_ = new controls::ColourLabel(this);
    grade_->setGeometry(dialog_rect(380, 329, 115, 17));
    grade_->setAlignment(Qt::AlignCenter);
    // Both colours of a pair are equal, so the label looks the same whichever of the two is in
    // use.
    const QColor face = palette().color(QPalette::Button);
    grade_->SetBackgroundPair(face, face);
    grade_->SetBackgroundBlink(true, 0);
    grade_->SetTextPair(QColor(51, 51, 51), QColor(51, 51, 51));
    grade_->SetTextBlink(true, 0);
    grade_->setFont(controls::label_font());

    auto* progress = new QProgressBar(this);  // present, hidden and never updated
    progress->setGeometry(dialog_rect(layout.progressX, layout.progressY, 161, 17));
    progress->hide();
}

void ReviewPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update();  // the store may have changed while another page was shown
}

void ReviewPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    auto draw = [&](const QRect& r, const std::uint8_t* image) {
        view_.DrawFramed(painter, r, image, palette());
    };
    // The controls give places only: every picture is drawn on the page itself.
    for (int slot = 0; slot < images::kFingerCount; ++slot)
        draw(thumbnails_[static_cast<std::size_t>(slot)], logic_.image(slot));
    draw(quality_, logic_.qualityPicture().pixels);
    draw(enlarged_, logic_.workCopy());
}

// The button is tested before selectAt, so a left press cannot change the selection. The selection
// stays when the menu is closed without a choice; exec then returns null, which matches neither
// action.
void ReviewPage::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton && selectAt(p)) {
        QMenu menu(this);
        QAction* view = menu.addAction(QStringLiteral("View ..."));
        QAction* save = menu.addAction(QStringLiteral("Save ..."));
        QAction* chosen = menu.exec(event->globalPosition().toPoint() - QPoint(0, kMenuRaise));
        if (chosen == view) viewSelected();
        if (chosen == save) saveSelected();
        return;
    }
    QWidget::mousePressEvent(event);
}

// With no finger selected, logic_.view() grades the work copy as it stands. It must run before the
// repaint, because paintEvent reads the buffers it fills.
void ReviewPage::viewSelected() {
    const GradePresentation shown = logic_.view();
    grade_->SetBackgroundPair(colour(shown.background), colour(shown.background));
    grade_->SetTextPair(colour(shown.foreground), colour(shown.foreground));
    grade_->setText(QString::fromUtf8(shown.text.data(), static_cast<qsizetype>(shown.text.size())));
    repaint();  // at once, without waiting for the next paint
}

// Saves the stored image of the selected finger rather than the work copy, so no earlier "View
// ..." is needed.
void ReviewPage::saveSelected() {
    if (logic_.selectedFinger() < 0) return;
    controls::SaveImageAs(this, logic_.image(logic_.selectedFinger()), images::kImageWidth,
                          images::kImageHeight, dialogs_);
}

// Text and background both take the button face colour, which makes the old text invisible until
// viewSelected sets new colours. The selection and the stored pictures are left alone.
void ReviewPage::hideGrade() {
    const QColor face = palette().color(QPalette::Button);
    grade_->SetBackgroundPair(face, face);
    grade_->SetTextPair(face, face);
    update();
}

}  // namespace review
