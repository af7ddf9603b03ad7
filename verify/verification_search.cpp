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

// A successful extraction (107 still delivers a complete template).
bool extracted(int code) { return code == 0 || code == 107; }

int extract_marked(const SearchTools& tools, const std::uint8_t* image,
                   std::vector<std::uint8_t>& work, TemplateBuffer& out) {
    std::copy_n(image, images::kImageBytes, work.begin());
    apply_corner_mark(work.data(), images::kImageWidth, images::kImageHeight);
    out.fill(0);  // a failed extraction must leave nothing of an earlier template behind
    return tools.extract(work.data(), out);
}

}  // namespace

SearchResult search_stored_images(const std::uint8_t* capture,
                                  const std::array<const std::uint8_t*, images::kFingerCount>& stored,
                                  int matcherLevel, const SearchTools& tools) {
    std::vector<std::uint8_t> work(images::kWorkImageBytes, images::kWhite);
    TemplateBuffer probe{}, candidate{};
    const bool probe_ok = extracted(extract_marked(tools, capture, work, probe));

    for (int slot = 0; slot < images::kFingerCount; ++slot) {
        if (tools.cancelled && tools.cancelled()) break;
        if (tools.comparing) tools.comparing(slot, stored[static_cast<std::size_t>(slot)]);
        if (!probe_ok) continue;  // an empty probe matches nothing
        const bool candidate_ok =
            extracted(extract_marked(tools, stored[static_cast<std::size_t>(slot)], work, candidate));
        if (!candidate_ok) continue;
        if (tools.verify(probe.data(), candidate.data(), matcherLevel) == 0) {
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
    return tools;
}

}  // namespace verify
