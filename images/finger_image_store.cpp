/*
 * Allocates every image buffer once, in the constructor, and afterwards only overwrites bytes, so
 * an address handed out stays valid as long as the store lives. Slot numbers pass through one
 * check that ends the process on a bad value. Storing and clearing both finish their work before
 * calling the observer, which may therefore read the new state at once.
 */
#include "images/finger_image_store.h"

#include <algorithm>
#include <cstdlib>

namespace images {

namespace {

std::unique_ptr<std::uint8_t[]> white_buffer(std::size_t bytes) {
    auto buffer = std::make_unique<std::uint8_t[]>(bytes);
    std::fill_n(buffer.get(), bytes, kWhite);
    return buffer;
}

}  // namespace

FingerImageStore::FingerImageStore() {
    for (auto& b : flat_) b = white_buffer(kImageBytes);
    for (auto& b : roll_) b = white_buffer(kImageBytes);
    flatView_ = white_buffer(kWorkImageBytes);
    rollView_ = white_buffer(kWorkImageBytes);
    verifyCapture_ = white_buffer(kWorkImageBytes);
    verifyProbe_ = white_buffer(kWorkImageBytes);
    flatQualityPixels_ = white_buffer(kQualityMapBytes);
    rollQualityPixels_ = white_buffer(kQualityMapBytes);
    // Plain aliases: the unique_ptr members keep ownership.
    flatQualityMap_.pixels = flatQualityPixels_.get();
    rollQualityMap_.pixels = rollQualityPixels_.get();
}

int FingerImageStore::checked(int slot) {
    // A slot outside 0..9 is a programming error; never index past the arrays.
    if (!is_finger_position(slot)) std::abort();
    return slot;
}

void FingerImageStore::storeCapture(ImageKind kind, int slot, const std::uint8_t* image) {
    std::uint8_t* target = kind == ImageKind::Flat ? flat_[checked(slot)].get()
                                                   : roll_[checked(slot)].get();
    // Reads exactly 360000 bytes, so the caller's image must hold at least that many.
    std::copy_n(image, kImageBytes, target);
    if (observer_ != nullptr) observer_->imageStored(kind, slot);
}

void FingerImageStore::clearAll() {
    for (auto& b : flat_) std::fill_n(b.get(), kImageBytes, kWhite);
    for (auto& b : roll_) std::fill_n(b.get(), kImageBytes, kWhite);
    // One length fits all six, as each is longer than kImageBytes; the last 24400 bytes of a
    // quality map keep their values.
    for (std::uint8_t* b : {flatView_.get(), rollView_.get(), verifyCapture_.get(),
                            verifyProbe_.get(), flatQualityPixels_.get(), rollQualityPixels_.get()})
        std::fill_n(b, kImageBytes, kWhite);
    if (observer_ != nullptr) observer_->allCleared();
}

}  // namespace images
