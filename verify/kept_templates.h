// The template of every stored finger image, kept from the moment the image is stored, so that
// a verification extracts only its new capture. Each kept template is exactly what extracting
// the stored image with its corner mark gives: it is made when the store takes a capture and
// dropped when All Clear whitens the store; a white image's template, made once when first
// asked for, stands for every slot that holds no capture.
//
// Everything here runs on the user-interface thread, where the store is changed.
#pragma once

#include <array>
#include <optional>

#include "images/finger_image_store.h"
#include "verify/verification_search.h"

namespace verify {

class KeptTemplates final : public images::StoreObserver {
public:
    // Takes the templates of what the store holds now and follows every later change.
    KeptTemplates(images::FingerImageStore& store, ExtractFunction extract);
    ~KeptTemplates();
    KeptTemplates(const KeptTemplates&) = delete;
    KeptTemplates& operator=(const KeptTemplates&) = delete;

    // The template of the image now in that slot.
    const KeptTemplate& of(images::ImageKind kind, int slot);

    // StoreObserver.
    void imageStored(images::ImageKind kind, int slot) override;
    void allCleared() override;

private:
    using Slots = std::array<std::optional<KeptTemplate>, images::kFingerCount>;  // empty: white
    Slots& ofKind(images::ImageKind kind) { return kind == images::ImageKind::Flat ? flat_ : roll_; }

    images::FingerImageStore& store_;
    ExtractFunction extract_;
    Slots flat_, roll_;
    std::optional<KeptTemplate> white_;
};

}  // namespace verify
