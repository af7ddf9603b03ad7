// A review page without its widgets: the ten thumbnails of one kind in review order, the hit
// test of a right click, and "View ..." (copy, grade, present) on the selected finger.
#pragma once

#include <array>
#include <cstdint>

#include "images/finger_image_store.h"
#include "review/grade_presentation.h"

namespace review {

struct HitRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The first rectangle, in finger-slot order 0..9, that holds (x, y) strictly inside; -1 when
// none does (a click on a border line opens no menu).
int hit_test(const std::array<HitRect, images::kFingerCount>& bySlot, int x, int y);

inline constexpr int kReviewResolution = 500;

class ReviewPageLogic {
public:
    ReviewPageLogic(images::FingerImageStore& store, images::ImageKind kind);

    images::ImageKind kind() const { return kind_; }
    // Thumbnail k of the page (0..4 top row, 5..9 bottom row) shows this slot's image.
    static int thumbnailSlot(int k) { return images::kReviewOrder[static_cast<std::size_t>(k)]; }
    const std::uint8_t* image(int slot) const { return store_.image(kind_, slot); }

    // A right click: selects the finger under the point; false (and no change) when none.
    bool rightClick(const std::array<HitRect, images::kFingerCount>& bySlot, int x, int y);
    int selectedFinger() const { return selected_; }

    // "View ...": copies the selected finger's image into the work copy, grades it and says how
    // to show the grade (a failure also whitens the quality picture).
    GradePresentation view();

    const std::uint8_t* workCopy() const;
    const images::QualityMapImage& qualityPicture() const;

private:
    images::FingerImageStore& store_;
    images::ImageKind kind_;
    int selected_ = -1;
};

}  // namespace review
