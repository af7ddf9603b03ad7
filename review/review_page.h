// The flat and roll review pages, one design: ten thumbnails in review order, a right-click
// menu with "View ..." (enlarge, grade, show the grade and the quality-map picture) and
// "Save ...", all bound to ReviewPageLogic.
#pragma once

#include <QWidget>
#include <array>

#include "controls/grey_image_view.h"
#include "review/review_page_logic.h"

class QMenu;

namespace controls {
class ColourLabel;
class StationDialogs;
}  // namespace controls

namespace review {

// What tells the two pages apart.
struct ReviewPageLayout {
    images::ImageKind kind;
    int sideBannerBitmap;
    int lastThumbnailX;       // dialog units: 525 on the flat page, 526 on the roll page
    int bottomThumbnailY;     // 116 / 117
    int topCaptionY, bottomCaptionY;  // 94 and 203 / 93 and 201
    int progressX, progressY;         // the hidden progress bar
    int sideBannerWidth;              // 28 / 27
};

inline constexpr ReviewPageLayout kFlatViewLayout{images::ImageKind::Flat, 153, 525, 116, 94, 203,
                                              475, 320, 28};
inline constexpr ReviewPageLayout kRollViewLayout{images::ImageKind::Roll, 152, 526, 117, 93, 201,
                                              465, 314, 27};

class ReviewPage : public QWidget {
    Q_OBJECT
public:
    ReviewPage(const ReviewPageLayout& layout, images::FingerImageStore& store,
               controls::StationDialogs& dialogs, QWidget* parent = nullptr);

    ReviewPageLogic& logic() { return logic_; }
    controls::ColourLabel* gradeLabel() const { return grade_; }
    // The thumbnail rectangle of a finger slot, in page pixels.
    QRect thumbnailRect(int slot) const { return thumbnails_[static_cast<std::size_t>(slot)]; }
    QRect enlargedRect() const { return enlarged_; }
    QRect qualityRect() const { return quality_; }

    // Selects the finger whose thumbnail holds the point strictly inside (as a right click).
    bool selectAt(QPoint point) { return logic_.rightClick(hits_, point.x(), point.y()); }
    // The menu's two commands on the selected finger.
    void viewSelected();
    void saveSelected();
    // All Clear: the last grade disappears without its text being cleared.
    void hideGrade();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ReviewPageLogic logic_;
    controls::StationDialogs& dialogs_;
    controls::GreyImageView view_;
    std::array<QRect, images::kFingerCount> thumbnails_{};  // by slot
    std::array<HitRect, images::kFingerCount> hits_{};
    QRect enlarged_, quality_;
    controls::ColourLabel* grade_ = nullptr;
};

class FlatViewPage : public ReviewPage {
    Q_OBJECT
public:
    FlatViewPage(images::FingerImageStore& store, controls::StationDialogs& dialogs,
                 QWidget* parent = nullptr)
        : ReviewPage(kFlatViewLayout, store, dialogs, parent) {}
};

class RollViewPage : public ReviewPage {
    Q_OBJECT
public:
    RollViewPage(images::FingerImageStore& store, controls::StationDialogs& dialogs,
                 QWidget* parent = nullptr)
        : ReviewPage(kRollViewLayout, store, dialogs, parent) {}
};

}  // namespace review
