// Small binary images for the minutia tests, drawn as text: '#' ridge, '.' valley.
#pragma once

#include <string>
#include <vector>

#include "nfiq/binary_image.h"

namespace nfiq::test {

// rows[0] sets the width, so there must be at least one row, and no row may be shorter than the
// first. Any character but '#' reads as valley.
inline BinaryImage binary_from_rows(const std::vector<std::string>& rows) {
    BinaryImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.at(x, y) = rows[y][x] == '#' ? kRidge : kValley;
    }
    return image;
}

inline std::vector<std::string> rows_from_binary(const BinaryImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        // Any value other than kRidge prints as '.', so a stray pixel value looks like a valley
        // here.
        for (int x = 0; x < image.width; ++x) row += image.at(x, y) == kRidge ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace nfiq::test
