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
    for (images::ImageKind kind : {images::ImageKind::Flat, images::ImageKind::Roll})
        for (int slot = 0; slot < images::kFingerCount; ++slot)
            if (!all_white(store_.image(kind, slot))) imageStored(kind, slot);
    store_.setObserver(this);
}

KeptTemplates::~KeptTemplates() {
    if (store_.observer() == this) store_.setObserver(nullptr);
}

const KeptTemplate& KeptTemplates::of(images::ImageKind kind, int slot) {
    const std::optional<KeptTemplate>& kept = ofKind(kind)[static_cast<std::size_t>(slot)];
    if (kept) return *kept;
    if (!white_) {
        const std::vector<std::uint8_t> white(images::kImageBytes, images::kWhite);
        white_ = make_kept_template(extract_, white.data());
    }
    return *white_;
}

const KeptTemplate* KeptTemplates::stored(images::ImageKind kind, int slot) const {
    const Slots& slots = kind == images::ImageKind::Flat ? flat_ : roll_;
    const std::optional<KeptTemplate>& kept = slots.at(static_cast<std::size_t>(slot));
    return kept ? &*kept : nullptr;
}

void KeptTemplates::imageStored(images::ImageKind kind, int slot) {
    ofKind(kind)[static_cast<std::size_t>(slot)] = make_kept_template(extract_, store_.image(kind, slot));
}

void KeptTemplates::allCleared() {
    flat_.fill(std::nullopt);
    roll_.fill(std::nullopt);
}

sequence::SessionTemplates session_templates(const KeptTemplates& kept) {
    static_assert(sequence::kRecordBytes <= kTemplateBufferBytes);
    sequence::SessionTemplates session;
    for (images::ImageKind kind : {images::ImageKind::Flat, images::ImageKind::Roll}) {
        for (int slot = 0; slot < images::kFingerCount; ++slot) {
            const KeptTemplate* stored = kept.stored(kind, slot);
            if (stored == nullptr) continue;
            sequence::PrintTemplate& print = session.print(kind, slot);
            print.present = true;
            print.extract_result = stored->code;
            std::copy_n(stored->record.begin(), sequence::kRecordBytes, print.record.begin());
        }
    }
    return session;
}

}  // namespace verify
