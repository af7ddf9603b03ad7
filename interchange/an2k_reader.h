// Reads a transaction in the traditional encoding. Records are framed by their LEN alone:
// a tagged record's image field (999) is everything from its tag to the byte before the
// record's final FS, never found by looking for separators, and a binary record is its 4-byte
// LEN long. The checks, in reading order:
//   framing   the file starts with "1.001:"; each LEN is a plain number that fits the bytes
//             left, and the record's last byte is FS with no FS earlier outside field 999;
//             every tag is "T.N:" with T the record's type, LEN first, then IDC (VER in Type-1)
//   content   CNT's count equals its list; each record has the type and IDC CNT lists for its
//             place; exactly the listed records and not one byte more; no (type, IDC) twice
//   fields    no field number twice in a record; Type-1 text 7-bit ASCII; mandatory fields
//             present and of the right form (digits, 8-digit dates, NN.NN resolutions);
//             image data consistent with its size (NONE) or starting FF A0 (WSQ); Type-4
//             codes in their ranges
// A compression code this station does not know is a warning, not an error.
// Errors refuse the transaction (code and message name the first one, every issue is listed);
// warnings are listed and the transaction is still read: a version outside 0300..0502, fields
// not in ascending order (kept as found, so that a rewrite is byte-identical), LEN written
// with leading zeros.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "interchange/an2k_transaction.h"
#include "interchange/result.h"

namespace interchange {

struct An2kIssue {
    bool error = false;
    int record = 0;  // 1-based place in the file; 0 for the file as a whole
    std::string message;
};

struct An2kReadResult {
    int code = kOk;       // kOk, kMalformed (cannot be framed) or kInvalidValue
    std::string message;  // the first error, empty when code is kOk
    std::vector<An2kIssue> issues;

    bool ok() const { return code == kOk; }
};

// Parses bytes into out (replaced; left empty unless the result is kOk).
An2kReadResult read_transaction(std::span<const std::uint8_t> bytes, An2kTransaction& out);

}  // namespace interchange
