// The verification search: the probe's template against the kept templates of the ten stored
// images of one kind, in finger-slot order, at one matcher level; the first slot that matches
// wins. Only the probe is extracted here: each stored image's template was made when the image
// was stored (kept_templates.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "images/finger_position.h"
#include "template/finger_template.h"

namespace verify {

// The record buffers are 800 bytes, as the extractor's callers have always passed them.
inline constexpr int kTemplateBufferBytes = 800;
using TemplateBuffer = std::array<std::uint8_t, kTemplateBufferBytes>;

// Extracts a 600 x 600 image (a marked copy) into a zeroed buffer; returns the result code.
using ExtractFunction = std::function<int(const std::uint8_t* image, TemplateBuffer& out)>;

struct SearchTools {
    ExtractFunction extract;
    // ZIZ_VerifyOne2One(probe, candidate, level): 0 = match.
    std::function<int(const std::uint8_t* probe, const std::uint8_t* candidate, int level)> verify;
    // Called with each stored image before it is compared (the page shows it).
    std::function<void(int slot, const std::uint8_t* image)> comparing;
};

// One image's template as a verification compares it: the extractor's result code and the
// record it wrote into a zeroed buffer.
struct KeptTemplate {
    int code = 0;
    TemplateBuffer record{};
    // 107 still delivers a complete template.
    bool usable() const { return code == 0 || code == 107; }
};

// Copies the image, writes the corner mark into the copy (never into the image) and extracts
// the copy into a zeroed record.
KeptTemplate make_kept_template(const ExtractFunction& extract, const std::uint8_t* image);

// A stored finger as the search sees it: its image, shown while it is compared, and the
// template kept for that image.
struct StoredFinger {
    const std::uint8_t* image = nullptr;
    const KeptTemplate* kept = nullptr;
};

struct SearchResult {
    int matchedSlot = -1;  // FingerPosition, or -1
    std::string text;      // "Verify Success --- <finger>" or "Verify Fail"
};

// stored[i] is FingerPosition i. The capture is extracted (a marked copy) as the probe. A stored
// image whose extraction failed is not compared at all, so it can never match under the
// template of the finger before it; a probe that fails matches nothing.
SearchResult search_stored_fingers(const std::uint8_t* capture,
                                   const std::array<StoredFinger, images::kFingerCount>& stored,
                                   int matcherLevel, const SearchTools& tools);

// The station's tools: TemplateExtractor (600 x 600, resolution 500, 400-byte templates) and
// ZIZ_VerifyOne2One.
SearchTools station_search_tools();

}  // namespace verify
