// An ANSI/NIST-ITL transaction in the traditional encoding, held as plain data: a list of
// logical records, Type-1 first. Tagged records keep every field in file order (unknown ones
// included, empty items included), so a transaction that was read writes back byte for byte;
// binary records (Types 3..8) keep their bytes as read.
//
// LEN is never stored: the writer computes it for every record (an2k_writer.h). CNT (1.003)
// is stored when read, but the writer recomputes it from the record list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

inline constexpr std::uint8_t kFS = 0x1C;  // ends a logical record
inline constexpr std::uint8_t kGS = 0x1D;  // separates fields
inline constexpr std::uint8_t kRS = 0x1E;  // separates subfields
inline constexpr std::uint8_t kUS = 0x1F;  // separates information items

inline constexpr int kDataField = 999;  // image or data field: binary bytes, always last

// Record type numbers 3..8 are binary (no tags, no separators); all others are tagged.
constexpr bool is_binary_record_type(int type) {
    return type >= 3 && type <= 8;
}

struct An2kField {
    int number = 0;
    // Text value: subfields (RS) of information items (US). A plain value is one subfield of
    // one item; an empty value is one subfield of one empty item.
    std::vector<std::vector<std::string>> subfields;
    // Field 999 of a tagged record other than Type-1: the bytes between the tag and the FS.
    bool is_data = false;
    std::vector<std::uint8_t> data;
    // The tag as read when it was not written the usual way ("1.1:" for "1.001:"); empty
    // otherwise. Kept so that a rewrite is byte-identical.
    std::string tag;
};

struct An2kRecord {
    int type = 0;
    // Tagged records: every field but LEN, in file order (IDC, or VER in Type-1, first).
    std::vector<An2kField> fields;
    // Binary records: the whole record, its 4-byte LEN included (rewritten on writing).
    std::vector<std::uint8_t> binary;
    std::string len_tag;  // the LEN tag as read when unusual, as An2kField::tag
};

struct An2kTransaction {
    std::vector<An2kRecord> records;  // records[0] is the Type-1 record
};

// A text field of one item.
An2kField text_field(int number, std::string value);
// A text field of one subfield of several items.
An2kField items_field(int number, std::vector<std::string> items);
// A binary data field (999).
An2kField data_field(std::vector<std::uint8_t> data);

// The field with this number, or nullptr.
const An2kField* find_field(const An2kRecord& record, int number);
An2kField* find_field(An2kRecord& record, int number);
// Item `item` of subfield `subfield` of a field; empty when any of them is missing.
std::string_view field_item(const An2kRecord& record, int number, std::size_t subfield = 0,
                            std::size_t item = 0);
// Replaces the field with the same number, or inserts it before the first field with a higher
// number (so that records built by the station stay in ascending order).
void set_field(An2kRecord& record, An2kField field);

// The IDC of a record as text: field 2 of a tagged record, byte 4 of a binary one (two digits).
std::string record_idc_text(const An2kRecord& record);

// Parses a whole ASCII decimal number (no sign, no spaces, at most 9 digits); -1 otherwise.
long parse_decimal(std::string_view text);

}  // namespace interchange
