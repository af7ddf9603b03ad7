/*
 * Renders a transaction as tab-separated text for people to read, with one heading line per record
 * followed by one line per field. Records with tagged fields are walked field by field, while
 * binary records are decoded from fixed byte offsets. Image data is shown as a size, never as
 * content. Each record is also serialised once, to learn its length or the reason it cannot be
 * written, and a record that fails is still dumped.
 */
#include "interchange/an2k_dump.h"

#include <cstdio>
#include <vector>

#include "interchange/an2k_writer.h"
#include "interchange/byte_order.h"

namespace interchange {

namespace {

struct Mnemonic {
    int field;
    const char* name;
};

constexpr Mnemonic kType1[] = {{1, "LEN"},  {2, "VER"},  {3, "CNT"},  {4, "TOT"},  {5, "DAT"},
                               {6, "PRY"},  {7, "DAI"},  {8, "ORI"},  {9, "TCN"},  {10, "TCR"},
                               {11, "NSR"}, {12, "NTR"}, {13, "DOM"}, {14, "GMT"}, {15, "DCS"},
                               {16, "APS"}, {17, "ANM"}, {18, "GNS"}};
constexpr Mnemonic kType14[] = {
    {1, "LEN"},   {2, "IDC"},   {3, "IMP"},   {4, "SRC"},   {5, "FCD"},   {6, "HLL"},  {7, "VLL"},
    {8, "SLC"},   {9, "THPS"},  {10, "TVPS"}, {11, "CGA"},  {12, "BPX"},  {13, "FGP"}, {14, "PPD"},
    {15, "PPC"},  {16, "SHPS"}, {17, "SVPS"}, {18, "AMP"},  {20, "COM"},  {21, "SEG"}, {22, "NQM"},
    {23, "SQM"},  {24, "FQM"},  {25, "ASEG"}, {26, "SCF"},  {27, "SIF"},  {30, "DMM"}, {902, "ANN"},
    {903, "DUI"}, {904, "MMS"}, {993, "SAN"}, {996, "HAS"}, {999, "DATA"}};
constexpr Mnemonic kType4[] = {{1, "LEN"}, {2, "IDC"}, {3, "IMP"}, {4, "FGP"}, {5, "ISR"},
                               {6, "HLL"}, {7, "VLL"}, {8, "GCA"}, {9, "DATA"}};

// Searches instead of indexing because the field numbers have gaps. An unknown field gives an
// empty string, not null, so callers can append the result directly.
template <std::size_t N>
const char* look_up(const Mnemonic (&table)[N], int field) {
    for (const Mnemonic& m : table)
        if (m.field == field) return m.name;
    return "";
}

// Pads the field number to three digits, so field 2 of a Type-1 record reads 1.002.
std::string tag(int type, int field) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", type, field);
    return text;
}

void line(std::string& out, int type, int field, const std::string& value) {
    out += tag(type, field);
    out += '\t';
    out += field_mnemonic(type, field);
    out += '\t';
    out += value;
    out += '\n';
}

// Control bytes and everything from 7F up become hex escapes, a newline turning into \x0A, so a
// value cannot break the tab and line layout. The loop variable is unsigned so that high bytes do
// not turn negative in the comparison or the format.
std::string printable(const std::string& text) {
    std::string s;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            s.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    return s;
}

std::string data_text(std::span<const std::uint8_t> data) {
    const bool wsq = data.size() >= 2 && data[0] == 0xFF && data[1] == 0xA0;
    char text[48];
    std::snprintf(text, sizeof text, "<%zu bytes%s>", data.size(), wsq ? ", WSQ" : "");
    return text;
}

void dump_binary(std::string& out, const An2kRecord& r) {
    const auto& b = r.binary;
    line(out, r.type, 1, std::to_string(b.size()));
    // Decoding below reads up to b[17], so a Type-4 record shorter than 18 bytes takes the generic
    // path along with the other binary types.
    if (r.type != 4 || b.size() < 18) {
        line(out, r.type, 2, b.size() > 4 ? std::to_string(b[4]) : "");
        // Other binary types are carried unread: their bytes after LEN and IDC, by size.
        out += "\t\t";
        // The min keeps the start of the subspan inside the buffer when the record has fewer than
        // five bytes; the data then shows as 0 bytes.
        out +=
            data_text(std::span<const std::uint8_t>(b).subspan(std::min<std::size_t>(5, b.size())));
        out += '\n';
        return;
    }
    line(out, 4, 2, std::to_string(b[4]));
    line(out, 4, 3, std::to_string(b[5]));
    std::string fgp;
    // Lists all six position bytes, unused ones included, for example "2 255 255 255 255 255".
    for (std::size_t i = 6; i < 12; ++i) {
        if (i > 6) fgp.push_back(' ');
        fgp += std::to_string(b[i]);
    }
    line(out, 4, 4, fgp);
    line(out, 4, 5, std::to_string(b[12]));
    // Width and height are big-endian pairs at offsets 13 and 15: 02 58 reads as 600.
    line(out, 4, 6, std::to_string(get_be(b, 13, 2)));
    line(out, 4, 7, std::to_string(get_be(b, 15, 2)));
    line(out, 4, 8, std::to_string(b[17]));
    line(out, 4, 9, data_text(std::span<const std::uint8_t>(b).subspan(18)));
}

}  // namespace

const char* field_mnemonic(int record_type, int field) {
    switch (record_type) {
        case 1:
            return look_up(kType1, field);
        case 4:
            return look_up(kType4, field);
        case 14:
            return look_up(kType14, field);
        default:
            // Types without a table of their own still get names for the length, the IDC and the
            // data field.
            return field == 1 ? "LEN" : field == 2 ? "IDC" : field == kDataField ? "DATA" : "";
    }
}

std::string dump_transaction(const An2kTransaction& transaction) {
    std::string out;
    for (std::size_t i = 0; i < transaction.records.size(); ++i) {
        const An2kRecord& r = transaction.records[i];
        std::vector<std::uint8_t> bytes;
        // The index goes along with the record, and the bytes serve only to be counted.
        const Result written = append_record(i, r, bytes);
        out += "record\t" + std::to_string(i + 1) + "\tType-" + std::to_string(r.type) + "\t" +
               (written.ok() ? std::to_string(bytes.size()) + " bytes" : written.message) + "\n";
        if (is_binary_record_type(r.type)) {
            dump_binary(out, r);
            continue;
        }
        // The length is the serialised size, and it stays blank when the record could not be
        // written.
        line(out, r.type, 1, written.ok() ? std::to_string(bytes.size()) : "");
        for (const An2kField& f : r.fields) {
            if (f.is_data) {
                line(out, r.type, f.number, data_text(f.data));
                continue;
            }
            std::string value;
            // The separators are spelled out as words: a quality field with position 2 and value
            // 254 prints as "2 US 254".
            for (std::size_t s = 0; s < f.subfields.size(); ++s) {
                if (s > 0) value += " RS ";
                for (std::size_t k = 0; k < f.subfields[s].size(); ++k) {
                    if (k > 0) value += " US ";
                    value += printable(f.subfields[s][k]);
                }
            }
            line(out, r.type, f.number, value);
        }
    }
    return out;
}

}  // namespace interchange
