// The one place where captured fingerprint images live: a flat and a rolled 600 x 600 grey
// image per finger, plus the work images of the review and verify pages. Every buffer is
// allocated once, white, and never moves, so pages may keep plain addresses into it.
//
// The store has no lock: it is touched only on the user-interface thread, and a capture hands
// its finished image over as a value (a queued call) instead of writing here from its thread.
// Finger images change only through storeCapture and clearAll, and one observer hears of each
// change (the verify page keeps a template of every stored image).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "images/finger_position.h"
#include "images/grey_levels.h"

namespace images {

inline constexpr int kImageWidth = 600;
inline constexpr int kImageHeight = 600;
inline constexpr std::size_t kImageBytes = 360000;
// Work images carry spare bytes beyond the image; only the first kImageBytes are used.
inline constexpr std::size_t kWorkImageBytes = kImageBytes + 1024;
// Room for a 620 x 620 picture; the pages draw the first kImageBytes as 600 x 600.
inline constexpr std::size_t kQualityMapBytes = 384400;

enum class ImageKind { Flat, Roll };

// What the grading fills for display.
struct QualityMapImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t* pixels = nullptr;  // kQualityMapBytes
};

// Told of each change of the finger images, after it is made, on the thread that made it.
class StoreObserver {
public:
    virtual void imageStored(ImageKind kind, int slot) = 0;
    virtual void allCleared() = 0;

protected:
    ~StoreObserver() = default;
};

class FingerImageStore {
public:
    FingerImageStore();
    FingerImageStore(const FingerImageStore&) = delete;
    FingerImageStore& operator=(const FingerImageStore&) = delete;

    // Read-only: a finger image is written by storeCapture alone, so its observer misses none.
    const std::uint8_t* flatImages(int slot) const { return flat_[checked(slot)].get(); }
    const std::uint8_t* rollImages(int slot) const { return roll_[checked(slot)].get(); }
    const std::uint8_t* image(ImageKind kind, int slot) const {
        return kind == ImageKind::Flat ? flatImages(slot) : rollImages(slot);
    }

    std::uint8_t* flatViewImage() { return flatView_.get(); }
    std::uint8_t* rollViewImage() { return rollView_.get(); }
    QualityMapImage& flatQualityMap() { return flatQualityMap_; }
    QualityMapImage& rollQualityMap() { return rollQualityMap_; }
    std::uint8_t* verifyCaptureImage() { return verifyCapture_.get(); }
    std::uint8_t* verifyProbeImage() { return verifyProbe_.get(); }

    // Copies a 600 x 600 capture into a finger's slot.
    void storeCapture(ImageKind kind, int slot, const std::uint8_t* image);

    // Whitens the first kImageBytes of all 26 buffers; the quality maps keep their sizes.
    void clearAll();

    // One observer at a time; null detaches. It must detach before it is destroyed.
    void setObserver(StoreObserver* observer) { observer_ = observer; }
    StoreObserver* observer() const { return observer_; }

private:
    static int checked(int slot);

    using Buffer = std::unique_ptr<std::uint8_t[]>;
    std::array<Buffer, kFingerCount> flat_;
    std::array<Buffer, kFingerCount> roll_;
    Buffer flatView_, rollView_, verifyCapture_, verifyProbe_;
    Buffer flatQualityPixels_, rollQualityPixels_;
    QualityMapImage flatQualityMap_, rollQualityMap_;
    StoreObserver* observer_ = nullptr;
};

}  // namespace images
