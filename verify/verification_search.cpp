/*
 * Compares a new capture with the kept templates slot by slot and turns the first match into a
 * slot number and a text. Probe and stored images both go through make_kept_template, so they are
 * marked and extracted alike. The extractor and matcher come in as functions, which
 * station_search_tools binds to the real ones.
 */
#include "verify/verification_search.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "extract/template_extractor.h"
#include "images/finger_image_store.h"
#include "match/ziz.h"
#include "verify/corner_mark.h"
#include "verify/verify_texts.h"

namespace verify {

namespace {

constexpr int kResolution = 500;
constexpr int kTemplateSize = 400;

}  // namespace

KeptTemplate make_kept_template(const ExtractFunction& extract, const std::uint8_t* image) {
    // Bytes beyond the copied image stay white; the work buffer must be at least as large as the
    // image.
    std::vector<std::uint8_t> work(images::kWorkImageBytes, images::kWhite);
    std::copy_n(image, images::kImageBytes, work.begin());
    apply_corner_mark(work.data(), images::kImageWidth, images::kImageHeight);
    KeptTemplate kept;  // zeroed: a failed extraction leaves nothing of another template behind
    kept.code = extract(work.data(), kept.record);
    return kept;
}

SearchResult search_stored_fingers(const std::uint8_t* capture,
                                   const std::array<StoredFinger, images::kFingerCount>& stored,
                                   int matcherLevel, const SearchTools& tools) {
    const KeptTemplate probe = make_kept_template(tools.extract, capture);
    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        const StoredFinger& finger = stored[static_cast<std::size_t>(slot)];
        // Comes before the usability check, so a slot that is then skipped is still shown.
        if (tools.comparing) tools.comparing(slot, finger.image);
        // With a usable probe, every slot reached needs a non-null kept template, even when it
        // holds no capture.
        if (!probe.usable() || !finger.kept->usable()) continue;
        if (tools.verify(probe.record.data(), finger.kept->record.data(), matcherLevel) == 0) {
            char text[64];
            std::snprintf(text, sizeof text, kTextVerifySuccessFormat,
                          images::kFingerLabels[static_cast<std::size_t>(slot)]);
            return {slot, text};
        }
    }
    return {-1, kTextVerifyFail};
}

SearchTools station_search_tools() {
    SearchTools tools;
    tools.extract = [](const std::uint8_t* image, TemplateBuffer& out) {
        // Init and Shutdown enclose each extraction, so callers have no set-up or order of calls
        // to keep.
        extract::TemplateExtractor::Init(images::kImageWidth, images::kImageHeight, kResolution,
                                         kTemplateSize);
        std::int32_t length = 0;
        const int code = extract::TemplateExtractor::Extract(image, out.data(), &length, 0);
        extract::TemplateExtractor::Shutdown();
        return code;
    };
    tools.verify = [](const std::uint8_t* probe, const std::uint8_t* candidate, int level) {
        return static_cast<int>(ZIZ_VerifyOne2One(probe, candidate, level));
    };
    // The comparing callback is left empty, which the search accepts; a caller that shows images
    // sets it.
    return tools;
}

}  // namespace verify
