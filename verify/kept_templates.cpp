/*
 * Keeps a template per slot in step with the image store by observing it: a stored image is
 * extracted at once, and a clear empties the slots. Lookups fall back to one shared white
 * template.
 */
#include "verify/kept_templates.h"

#include <algorithm>
#include <vector>

namespace verify {

namespace {

bool all_white(const std::uint8_t* image) {
    return std::all_of(image, image + images::kImageBytes,
                       [](std::uint8_t v) { return v == images::kWhite; });
}

}  // namespace

KeptTemplates::KeptTemplates(images::FingerImageStore& store, ExtractFunction extract)
    : store_(store), extract_(std::move(extract)) {
    // Captures already in the store cause no notification, so they are extracted here.
    for (images::ImageKind kind : {images::ImageKind::Flat, images::ImageKind::Roll})
        for (int slot = 0; slot < images::kFingerCount; ++slot)
            if (!all_white(store_.image(kind, slot))) imageStored(kind, slot);
    store_.setObserver(this);
}

KeptTemplates::~KeptTemplates() {
    // Another observer may have taken the place since; it stays registered.
    if (store_.observer() == this) store_.setObserver(nullptr);
}

const KeptTemplate& KeptTemplates::of(images::ImageKind kind, int slot) {
    const std::optional<KeptTemplate>& kept = ofKind(kind)[static_cast<std::size_t>(slot)];
    if (kept) return *kept;
    // Clearing the store leaves this template in place, since a white image always has the same
    // content.
    if (!white_) {
        const std::vector<std::uint8_t> white(images::kImageBytes, images::kWhite);
        white_ = make_kept_template(extract_, white.data());
    }
    return *white_;
}

void KeptTemplates::imageStored(images::ImageKind kind, int slot) {
    ofKind(kind)[static_cast<std::size_t>(slot)] = make_kept_template(extract_, store_.image(kind, slot));
}

void KeptTemplates::allCleared() {
    flat_.fill(std::nullopt);
    roll_.fill(std::nullopt);
}

}  // namespace verify
