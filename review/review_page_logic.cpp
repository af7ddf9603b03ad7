/*
 * Keeps the selected finger of one review page and directs its work to the flat or the roll
 * buffers of the shared store, as the page's kind decides. A click that hits a thumbnail sets the
 * selection, and view() then overwrites that kind's work copy and quality picture, which the page
 * reads back for painting.
 */
#include "review/review_page_logic.h"

#include <algorithm>

#include "review/image_quality.h"

namespace review {

int hit_test(const std::array<HitRect, images::kFingerCount>& bySlot, int x, int y) {
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        const HitRect& r = bySlot[static_cast<std::size_t>(slot)];
        // A default rectangle of four zeros holds no point, since no x is both above and below 0.
        if (r.left < x && x < r.right && r.top < y && y < r.bottom) return slot;
    }
    return -1;
}

ReviewPageLogic::ReviewPageLogic(images::FingerImageStore& store, images::ImageKind kind)
    : store_(store), kind_(kind) {}

bool ReviewPageLogic::rightClick(const std::array<HitRect, images::kFingerCount>& bySlot, int x,
                                 int y) {
    const int slot = hit_test(bySlot, x, y);
    if (slot < 0) return false;
    selected_ = slot;
    return true;
}

const std::uint8_t* ReviewPageLogic::workCopy() const {
    return kind_ == images::ImageKind::Flat ? store_.flatViewImage() : store_.rollViewImage();
}

const images::QualityMapImage& ReviewPageLogic::qualityPicture() const {
    return kind_ == images::ImageKind::Flat ? store_.flatQualityMap() : store_.rollQualityMap();
}

GradePresentation ReviewPageLogic::view() {
    const bool flat = kind_ == images::ImageKind::Flat;
    std::uint8_t* work = flat ? store_.flatViewImage() : store_.rollViewImage();
    images::QualityMapImage& picture = flat ? store_.flatQualityMap() : store_.rollQualityMap();
    // With nothing selected the copy is skipped, because -1 is no slot, and the work copy is
    // graded with whatever it already holds.
    if (selected_ >= 0) std::copy_n(image(selected_), images::kImageBytes, work);
    int grade = 0;
    float confidence = 0.0f;
    const int code = ImageQuality::Grade(work, images::kImageWidth, images::kImageHeight,
                                         kImageDepth, kReviewResolution, picture, grade, confidence);
    return present_quality_result(code, grade, picture);
}

}  // namespace review
