// The templates of one ten-print session: a flat and a rolled print per finger slot, any of them
// missing. Each print carries the extractor's result code with its record, so that a print whose
// extraction failed is told apart from one that was never captured.
#pragma once

#include <array>
#include <cstdint>

#include "images/finger_image_store.h"
#include "images/finger_position.h"

namespace sequence {

inline constexpr int kRecordBytes = 400;
using TemplateRecord = std::array<std::uint8_t, kRecordBytes>;

struct PrintTemplate {
    bool present = false;    // an image is stored in this slot
    int extract_result = 0;  // the extractor's code; 0 and 107 leave a complete record
    TemplateRecord record{};
};

// Fewer minutiae than this and the matcher refuses the record (its codes 5 and 6).
inline constexpr int kMinimumMinutiae = 8;

// A print the matcher can compare: present, extracted, enough minutiae.
bool is_comparable(const PrintTemplate& print);

struct SessionTemplates {
    std::array<PrintTemplate, images::kFingerCount> flat{};
    std::array<PrintTemplate, images::kFingerCount> roll{};

    PrintTemplate& print(images::ImageKind kind, int slot) {
        return kind == images::ImageKind::Flat ? flat.at(static_cast<std::size_t>(slot))
                                               : roll.at(static_cast<std::size_t>(slot));
    }
    const PrintTemplate& print(images::ImageKind kind, int slot) const {
        return kind == images::ImageKind::Flat ? flat.at(static_cast<std::size_t>(slot))
                                               : roll.at(static_cast<std::size_t>(slot));
    }
};

// Extracts one grey image of any size with its own extractor session (resolution 500, 400-byte
// records), so callers on several threads need no lock. The image is used as given.
PrintTemplate extract_print(const std::uint8_t* pixels, int width, int height);

}  // namespace sequence
