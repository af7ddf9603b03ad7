/*
 * Converts block maps to text and back; a non-empty map that was formatted parses to the same size
 * and values. The reader takes the width from the first line that holds values, holds later lines
 * to it, and gives up on the whole text at the first error instead of returning part of a map.
 */
#include "nfiq/block_map_text.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace nfiq {

std::string format_block_map(const BlockMap& map) {
    std::string out;
    // Three characters per value plus the newline. Wider values such as 100 only make the string
    // grow.
    out.reserve(static_cast<std::size_t>(map.height) * (3 * map.width + 1));
    char cell[16];
    for (int by = 0; by < map.height; ++by) {
        for (int bx = 0; bx < map.width; ++bx) {
            const int n = std::snprintf(cell, sizeof cell, "%2d ", map.at(bx, by));
            out.append(cell, static_cast<std::size_t>(n));
        }
        out.push_back('\n');
    }
    return out;
}

std::optional<BlockMap> parse_block_map(std::string_view text) {
    BlockMap map;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        int count = 0;
        std::size_t i = 0;
        while (true) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            if (i == line.size()) break;
            int value = 0;
            const auto [ptr, ec] =
                std::from_chars(line.data() + i, line.data() + line.size(), value);
            // from_chars stops at the first character it can't use, reading "2z" as 2, so what
            // follows must be a blank or the line's end. Values too large for int fail through
            // `ec`.
            if (ec != std::errc() ||
                (ptr != line.data() + line.size() && *ptr != ' ' && *ptr != '\t' && *ptr != '\r'))
                return std::nullopt;
            map.values.push_back(value);
            i = static_cast<std::size_t>(ptr - line.data());
            ++count;
        }
        if (count == 0) continue;  // blank line, e.g. after the last row
        if (map.height == 0) map.width = count;
        if (count != map.width) return std::nullopt;
        ++map.height;
    }
    if (map.height == 0) return std::nullopt;
    return map;
}

}  // namespace nfiq
