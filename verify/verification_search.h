// The verification search: the probe's template against the templates of the ten stored images
// of one kind, in finger-slot order, at one matcher level; the first slot that matches wins.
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

struct SearchTools {
    // Extracts a 600 x 600 image (a marked copy) into a zeroed buffer; returns the result code.
    std::function<int(const std::uint8_t* image, TemplateBuffer& out)> extract;
    // ZIZ_VerifyOne2One(probe, candidate, level): 0 = match.
    std::function<int(const std::uint8_t* probe, const std::uint8_t* candidate, int level)> verify;
    // Called with each stored image before it is compared (the page shows it).
    std::function<void(int slot, const std::uint8_t* image)> comparing;
    // Asked before each stored image; true ends the search as "Verify Fail" (the page closes).
    std::function<bool()> cancelled;
};

struct SearchResult {
    int matchedSlot = -1;  // FingerPosition, or -1
    std::string text;      // "Verify Success --- <finger>" or "Verify Fail"
};

// stored[i] is the image of FingerPosition i. Every image is copied and corner-marked before it
// is extracted; the originals are never written. A stored image whose extraction fails is not
// compared at all, so it can never match under the template of the finger before it.
SearchResult search_stored_images(const std::uint8_t* capture,
                                  const std::array<const std::uint8_t*, images::kFingerCount>& stored,
                                  int matcherLevel, const SearchTools& tools);

// The station's tools: TemplateExtractor (600 x 600, resolution 500, 400-byte templates) and
// ZIZ_VerifyOne2One.
SearchTools station_search_tools();

}  // namespace verify
