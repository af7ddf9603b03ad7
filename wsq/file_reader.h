// Parses a WSQ file: its tables, frame header and comments, and the integers of every block, in
// the segment order the reference decoder accepts (tables and comments in any order before the
// frame header and between blocks; bytes after the end-of-image marker ignored). Every length is
// checked before it is read; the message of a failure names the segment at fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wsq/quantiser.h"
#include "wsq/status.h"
#include "wsq/wavelet.h"

namespace wsq {

struct ParsedFile {
    int width = 0;
    int height = 0;
    float shift = 0.0f;  // M
    float scale = 0.0f;  // R
    SynthesisFilters filters;
    BinWidths widths;    // as decoded from the quantisation table
    float center = 0.0f; // bin centre C
    std::vector<std::int32_t> values;  // quantised integers of the coded subbands, in order
    std::vector<std::string> comments;
};

Status read_file(const std::uint8_t* data, std::size_t size, std::size_t max_pixels, ParsedFile& out);

// The PPI of the first comment that is a NIST comment ("NIST_COM" lines of NAME VALUE), or -1.
int nist_comment_ppi(const std::vector<std::string>& comments);

}  // namespace wsq
