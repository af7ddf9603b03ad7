/*
 * Turns the bytes of a transaction file into An2kTransaction records and reports what is wrong
 * with them. read_transaction runs one TransactionReader, whose read() frames the Type-1 record
 * first, because its CNT field lists the types of the records to expect next. For each entry it
 * calls read_tagged or read_binary, which start at the shared offset_ and move it past the record
 * on success, and then the checks for that type. A record that cannot be framed ends the read at
 * once, since the start of the next one would be unknown, while content errors collect in the
 * result so that one pass can report several.
 */
#include "interchange/an2k_reader.h"

#include <cstdio>
#include <set>
#include <utility>

#include "interchange/byte_order.h"

namespace interchange {

namespace {

// LEN 4, IDC 1, impression 1, positions 6, resolution code 1, width 2, height 2 and compression
// code 1 make 18 bytes.
constexpr std::size_t kType4HeaderSize = 18;
// Nine digits keep a tag number or a LEN within a 32-bit int. A tenth digit is left unread, so the
// separator test that follows fails on it.
constexpr int kMaxTagDigits = 9;

std::string record_name(int index, int type) {
    return "record " + std::to_string(index) + " (Type-" + std::to_string(type) + ")";
}

// The field number is padded to three digits: type 14 and field 3 give "14.003". Besides serving
// messages, this is the spelling read_tagged compares found tags with.
std::string tag_name(int type, int field) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", type, field);
    return text;
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool all_letters(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// YYYYMMDD with a month 01..12 and a day 01..31.
bool is_date(std::string_view s) {
    // The length test comes first because substr throws when its start lies past the end. Days are
    // not matched to months: 20250231 passes, while 20251318 fails on month 13.
    if (s.size() != 8 || !all_digits(s)) return false;
    const long month = parse_decimal(s.substr(4, 2));
    const long day = parse_decimal(s.substr(6, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// NN.NN pixels per millimetre.
bool is_resolution(std::string_view s) {
    return s.size() == 5 && all_digits(s.substr(0, 2)) && s[2] == '.' && all_digits(s.substr(3));
}

// Type-1 text stays 7-bit ASCII whatever DCS says of the other records.
bool is_ascii(const An2kField& f) {
    for (const auto& sub : f.subfields)
        for (const std::string& item : sub)
            for (unsigned char c : item)
                if (c > 0x7F) return false;
    return true;
}

struct Tag {
    int type = 0;
    int field = 0;
    std::size_t size = 0;  // bytes of "T.N:"
};

// Reads "T.N:" at p (both numbers decimal, leading zeros allowed); false when it is not one.
bool parse_tag(std::span<const std::uint8_t> b, std::size_t p, std::size_t end, Tag& tag) {
    // end is exclusive and bounds each read. "14.003:" gives type 14, field 3 and size 7, both
    // separators counted; tag is written only on success.
    std::size_t q = p;
    long numbers[2] = {0, 0};
    for (int part = 0; part < 2; ++part) {
        const std::size_t start = q;
        while (q < end && b[q] >= '0' && b[q] <= '9' && q - start < kMaxTagDigits) {
            numbers[part] = numbers[part] * 10 + (b[q] - '0');
            ++q;
        }
        if (q == start || q >= end || b[q] != (part == 0 ? '.' : ':')) return false;
        ++q;
    }
    tag.type = static_cast<int>(numbers[0]);
    tag.field = static_cast<int>(numbers[1]);
    tag.size = q - p;
    return true;
}

// Returns at least one subfield, and each has at least one item, so a caller may use [0][0] even
// for an empty value. "1 US 3 RS 2 US 00" gives {1, 3} and {2, 00}; a trailing RS adds a subfield
// with one empty item.
std::vector<std::vector<std::string>> split_value(std::span<const std::uint8_t> value) {
    std::vector<std::vector<std::string>> subfields(1, std::vector<std::string>(1));
    for (std::uint8_t c : value) {
        if (c == kRS) {
            subfields.emplace_back(1);
        } else if (c == kUS) {
            subfields.back().emplace_back();
        } else {
            subfields.back().back().push_back(static_cast<char>(c));
        }
    }
    return subfields;
}

// Good for one transaction, as offset_ starts at 0 and is not reset. The bytes and the result
// belong to the caller and must outlive the object. offset_ stays at the start of the current
// record until that record has been framed whole.
class TransactionReader {
  public:
    TransactionReader(std::span<const std::uint8_t> bytes, An2kReadResult& result)
        : bytes_(bytes), result_(result) {}

    bool read(An2kTransaction& out);

  private:
    // The first error sets code and message and later ones only join the issues, so the order of
    // the checks decides what the caller sees as the cause.
    void error(int code, int record, std::string message) {
        if (result_.code == kOk) {
            result_.code = code;
            result_.message = message;
        }
        result_.issues.push_back({true, record, std::move(message)});
    }
    void warn(int record, std::string message) {
        result_.issues.push_back({false, record, std::move(message)});
    }

    // Both framing methods return false after reporting an error, and read() must then stop.
    bool read_tagged(int index, int type, An2kRecord& record);
    bool read_binary(int index, int type, An2kRecord& record);
    void check_fields(int index, const An2kRecord& record);
    void check_type1(const An2kRecord& record);
    void check_type14(int index, const An2kRecord& record);
    void check_type4(int index, const An2kRecord& record);
    void require(int index, const An2kRecord& record, std::initializer_list<int> numbers);
    void check_form(int index, const An2kRecord& record, int field, bool ok, const char* form);

    std::span<const std::uint8_t> bytes_;
    An2kReadResult& result_;
    std::size_t offset_ = 0;
};

// Frames one tagged record at offset_ by its LEN and splits its fields.
bool TransactionReader::read_tagged(int index, int type, An2kRecord& record) {
    const std::string name = record_name(index, type);
    const std::size_t start = offset_;
    const std::size_t size = bytes_.size();
    record.type = type;
    Tag tag;
    if (!parse_tag(bytes_, start, size, tag) || tag.field != 1) {
        error(kMalformed, index, name + ": does not start with its LEN tag " + tag_name(type, 1));
        return false;
    }
    if (tag.type != type) {
        error(kMalformed, index,
              name + ": starts with a Type-" + std::to_string(tag.type) + " tag, CNT lists Type-" +
                  std::to_string(type));
        return false;
    }
    std::size_t p = start + tag.size;
    const std::size_t digits_start = p;
    while (p < size && bytes_[p] >= '0' && bytes_[p] <= '9' && p - digits_start < kMaxTagDigits)
        ++p;
    if (p == digits_start || p >= size || (bytes_[p] != kGS && bytes_[p] != kFS)) {
        error(kMalformed, index, name + ": LEN is not a number ended by GS");
        return false;
    }
    const std::string len_text(bytes_.begin() + static_cast<std::ptrdiff_t>(digits_start),
                               bytes_.begin() + static_cast<std::ptrdiff_t>(p));
    const long len = parse_decimal(len_text);
    if (len_text.size() > 1 && len_text[0] == '0')
        warn(index, name + ": LEN " + len_text + " has leading zeros");
    // The smallest LEN covers the tag, the digits and one separator: for "14.001:303" that is 7 +
    // 3 + 1 = 11. It keeps end - 1 at or after p, which the field loop needs in order to stop.
    const std::size_t minimum = p - start + 1;
    if (len < 0 || static_cast<std::size_t>(len) < minimum) {
        error(kMalformed, index, name + ": LEN " + len_text + " is shorter than its own field");
        return false;
    }
    // Must come before end is used, since it keeps end within bytes_ for all the reads below.
    if (static_cast<std::size_t>(len) > size - start) {
        error(kMalformed, index,
              name + ": LEN " + len_text + " runs past the end of the file (" +
                  std::to_string(size - start) + " bytes left)");
        return false;
    }
    const std::size_t end = start + static_cast<std::size_t>(len);
    // A LEN one too large lands on the first byte of the next record: a 303-byte record with LEN
    // 304 is refused here, before its fields are split.
    if (bytes_[end - 1] != kFS) {
        error(kMalformed, index,
              name + ": byte " + std::to_string(len) + " of the record is not FS (LEN " + len_text +
                  " is wrong)");
        return false;
    }
    std::string canonical_len_tag = tag_name(type, 1) + ":";
    const std::string len_tag(bytes_.begin() + static_cast<std::ptrdiff_t>(start),
                              bytes_.begin() + static_cast<std::ptrdiff_t>(start + tag.size));
    // Only an unusual spelling, such as "14.1:" for "14.001:", is stored.
    if (len_tag != canonical_len_tag) record.len_tag = len_tag;

    // p is at the separator after the LEN digits.
    while (bytes_[p] != kFS || p != end - 1) {
        if (bytes_[p] == kFS) {
            error(kMalformed, index,
                  name + ": FS at byte " + std::to_string(p - start + 1) +
                      " before the end of the record (LEN " + len_text + " is wrong)");
            return false;
        }
        ++p;  // past GS
        Tag field_tag;
        // Bounding the tag by end - 1 keeps its colon ahead of the final FS, so the value scan
        // below has a byte to stop at.
        if (!parse_tag(bytes_, p, end - 1, field_tag)) {
            error(kMalformed, index,
                  name + ": no field tag at byte " + std::to_string(p - start + 1));
            return false;
        }
        if (field_tag.type != type) {
            error(kMalformed, index,
                  name + ": holds a field tagged " + tag_name(field_tag.type, field_tag.field));
            return false;
        }
        if (field_tag.field < 1 || field_tag.field > kDataField) {
            error(kMalformed, index,
                  name + ": field number " + std::to_string(field_tag.field) + " outside 1..999");
            return false;
        }
        An2kField field;
        field.number = field_tag.field;
        const std::string tag_text(
            bytes_.begin() + static_cast<std::ptrdiff_t>(p),
            bytes_.begin() + static_cast<std::ptrdiff_t>(p + field_tag.size));
        // The found spelling is kept only when it differs, as "2.2:" does from "2.002:", so that
        // the record can be written back byte for byte.
        if (tag_text != tag_name(type, field.number) + ":") field.tag = tag_text;
        p += field_tag.size;
        // Pixels may equal GS or FS, so field 999 takes everything up to the final FS and is
        // therefore the last field of its record. In Type-1 the number has no such meaning and its
        // value is split as text.
        if (field.number == kDataField && type != 1) {
            // The data runs to the record's last byte, whatever bytes it holds.
            field.is_data = true;
            field.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(p),
                              bytes_.begin() + static_cast<std::ptrdiff_t>(end - 1));
            p = end - 1;
        } else {
            const std::size_t value_start = p;
            while (bytes_[p] != kGS && bytes_[p] != kFS) ++p;  // bytes_[end - 1] is FS
            field.subfields = split_value(bytes_.subspan(value_start, p - value_start));
        }
        // LEN was consumed before the loop and is not stored, so a field 1 found here can only be
        // a repeat.
        if (field.number == 1) {
            error(kInvalidValue, index, name + ": LEN appears twice");
            return false;
        }
        record.fields.push_back(std::move(field));
    }
    offset_ = end;
    return true;
}

// Copies the record whole, its LEN bytes included, so an index into record.binary equals the
// byte's place in the record. LEN counts its own four bytes too.
bool TransactionReader::read_binary(int index, int type, An2kRecord& record) {
    const std::string name = record_name(index, type);
    record.type = type;
    const std::size_t left = bytes_.size() - offset_;
    if (left < 4) {
        error(kMalformed, index, name + ": cut short before its 4-byte LEN");
        return false;
    }
    const std::uint64_t len = get_be(bytes_, offset_, 4);
    // check_type4 indexes up to byte 17 without a size test, so Type-4 needs its full header.
    // Other binary types need LEN and one byte more, 4 + 1 = 5.
    const std::uint64_t minimum = type == 4 ? kType4HeaderSize : 5;
    if (len < minimum) {
        error(kMalformed, index,
              name + ": LEN " + std::to_string(len) + " is shorter than its " +
                  std::to_string(minimum) + "-byte header");
        return false;
    }
    if (len > left) {
        error(kMalformed, index,
              name + ": LEN " + std::to_string(len) + " runs past the end of the file (" +
                  std::to_string(left) + " bytes left)");
        return false;
    }
    record.binary.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_),
                         bytes_.begin() + static_cast<std::ptrdiff_t>(offset_ + len));
    offset_ += static_cast<std::size_t>(len);
    return true;
}

// Reports each listed field that is absent and carries on, so one record can raise several issues.
void TransactionReader::require(int index, const An2kRecord& record,
                                std::initializer_list<int> numbers) {
    for (int n : numbers)
        if (find_field(record, n) == nullptr)
            error(kInvalidValue, index,
                  record_name(index, record.type) + ": mandatory field " +
                      tag_name(record.type, n) + " is missing");
}

// The caller works out ok beforehand, even for an absent field. Absence is passed over here:
// require reports mandatory fields, so they do not get a second message, and optional ones such as
// 1.006 and 1.014 may be left out.
void TransactionReader::check_form(int index, const An2kRecord& record, int field, bool ok,
                                   const char* form) {
    if (ok || find_field(record, field) == nullptr) return;
    error(kInvalidValue, index,
          record_name(index, record.type) + ": field " + tag_name(record.type, field) + " \"" +
              std::string(field_item(record, field)) + "\" is not " + form);
}

// Order, duplicates and the fixed first field, for every tagged record.
void TransactionReader::check_fields(int index, const An2kRecord& record) {
    const std::string name = record_name(index, record.type);
    // Field 2 is VER in Type-1 and IDC everywhere else; either way it follows LEN.
    if (record.fields.empty() || record.fields[0].number != 2) {
        error(kInvalidValue, index,
              name + ": second field is not " + tag_name(record.type, 2) +
                  (record.type == 1 ? " (VER)" : " (IDC)"));
    }
    std::set<int> seen;
    int previous = 0;
    bool order_reported = false;
    for (const An2kField& f : record.fields) {
        if (!seen.insert(f.number).second)
            error(kInvalidValue, index,
                  name + ": field " + tag_name(record.type, f.number) + " appears twice");
        // previous is the highest number so far. When 14.022 follows 14.030, 22 < 30 gives the one
        // warning for this record; an equal number is left to the duplicate check above.
        if (f.number < previous && !order_reported) {
            warn(index, name + ": field " + tag_name(record.type, f.number) + " comes after " +
                            tag_name(record.type, previous) + " (fields not in ascending order)");
            order_reported = true;
        }
        previous = std::max(previous, f.number);
    }
}

void TransactionReader::check_type1(const An2kRecord& r) {
    require(1, r, {2, 3, 4, 5, 7, 8, 9, 11, 12});
    for (const An2kField& f : r.fields)
        if (!is_ascii(f)) {
            error(kInvalidValue, 1,
                  "record 1 (Type-1): field " + tag_name(1, f.number) +
                      " holds a byte that is not 7-bit ASCII");
            break;
        }
    const std::string_view ver = field_item(r, 2);
    check_form(1, r, 2, ver.size() == 4 && all_digits(ver), "a 4-digit version");
    if (ver.size() == 4 && all_digits(ver)) {
        // 0500 is the 2011 edition, 0501 its 2013 update; that 0502 names the 2015 update is
        // the format notes' best reading, not confirmed, so it is accepted like the others.
        const long v = parse_decimal(ver);
        // ver is four digits here, so the value lies in 0..9999. 0600 gives 600 and a warning, and
        // the file is still read.
        if (v < 300 || v > 502)
            warn(1, "record 1 (Type-1): version " + std::string(ver) +
                        " is not one of 0300..0502; read with the 2011 rules");
    }
    const std::string_view tot = field_item(r, 4);
    check_form(1, r, 4, all_letters(tot) && tot.size() <= 16, "1..16 letters");
    check_form(1, r, 5, is_date(field_item(r, 5)), "a date YYYYMMDD");
    const std::string_view pry = field_item(r, 6);
    check_form(1, r, 6, pry.size() == 1 && pry[0] >= '1' && pry[0] <= '9', "a priority 1..9");
    check_form(1, r, 7, !field_item(r, 7).empty(), "a destination agency");
    check_form(1, r, 8, !field_item(r, 8).empty(), "an originating agency");
    check_form(1, r, 9, !field_item(r, 9).empty(), "a control number");
    check_form(1, r, 11, is_resolution(field_item(r, 11)), "a resolution NN.NN");
    check_form(1, r, 12, is_resolution(field_item(r, 12)), "a resolution NN.NN");
    const std::string_view gmt = field_item(r, 14);
    // Eight date digits, six time digits and Z make 15 characters, as in 20251218093000Z. The size
    // test must stay first, since substr(8, 6) throws on text shorter than 8.
    check_form(1, r, 14,
               gmt.size() == 15 && is_date(gmt.substr(0, 8)) && all_digits(gmt.substr(8, 6)) &&
                   gmt[14] == 'Z',
               "a time YYYYMMDDhhmmssZ");
}

void TransactionReader::check_type14(int index, const An2kRecord& r) {
    // These are needed with or without an image; fields 6 to 12 are demanded further down only
    // when field 999 is present.
    require(index, r, {2, 3, 4, 5, 13});
    const std::string name = record_name(index, r.type);
    // Codes 24..29 have no confirmed meaning yet, and later tables may add more: any
    // two-digit code is kept, none is refused for being unknown.
    const long imp = parse_decimal(field_item(r, 3));
    check_form(index, r, 3, imp >= 0 && imp <= 99, "an impression code");
    check_form(index, r, 4, !field_item(r, 4).empty(), "a source agency");
    check_form(index, r, 5, is_date(field_item(r, 5)), "a date YYYYMMDD");
    if (const An2kField* fgp = find_field(r, 13)) {
        for (const auto& sub : fgp->subfields) {
            // Only the first item of each subfield is tested as a position; items after it are not
            // looked at.
            const long pos = sub.empty() ? -1 : parse_decimal(sub[0]);
            if (pos < 0 || pos > 99) {
                error(kInvalidValue, index,
                      name + ": field 14.013 holds \"" + (sub.empty() ? "" : sub[0]) +
                          "\", not a position code");
                break;
            }
        }
    }
    const An2kField* image = find_field(r, kDataField);
    if (image == nullptr) return;  // allowed since 2013 (image sent elsewhere or none)
    require(index, r, {6, 7, 8, 9, 10, 11, 12});
    const long hll = parse_decimal(field_item(r, 6));
    const long vll = parse_decimal(field_item(r, 7));
    const long slc = parse_decimal(field_item(r, 8));
    const long bpx = parse_decimal(field_item(r, 12));
    check_form(index, r, 6, hll >= 10 && hll <= 99999, "a width 10..99999");
    check_form(index, r, 7, vll >= 10 && vll <= 99999, "a height 10..99999");
    check_form(index, r, 8, slc >= 0 && slc <= 2, "a scale unit 0..2");
    check_form(index, r, 9, parse_decimal(field_item(r, 9)) >= 0, "a pixel scale");
    check_form(index, r, 10, parse_decimal(field_item(r, 10)) >= 0, "a pixel scale");
    check_form(index, r, 12, bpx >= 1 && bpx <= 99, "a bit depth");
    const std::string_view cga = field_item(r, 11);
    static const std::set<std::string_view> known = {"NONE", "WSQ20", "JPEGB", "JPEGL",
                                                     "JP2",  "JP2L",  "PNG"};
    // The code must match exactly, including case. An absent 14.011 is skipped because require has
    // already reported it.
    if (find_field(r, 11) != nullptr && known.count(cga) == 0)
        warn(index, name + ": compression \"" + std::string(cga) + "\" is not a known code");
    const auto& data = image->data;
    // The size can be worked out only for NONE and only when all three numbers parsed; a bad one
    // has been reported above. 12 x 10 x 8 bits is 960 bits, or 120 bytes, with no padding between
    // rows.
    if (cga == "NONE" && hll > 0 && vll > 0 && bpx > 0) {
        const std::uint64_t expected = static_cast<std::uint64_t>(hll) *
                                       static_cast<std::uint64_t>(vll) *
                                       static_cast<std::uint64_t>(bpx) / 8;
        if (data.size() != expected)
            error(kInvalidValue, index,
                  name + ": uncompressed image holds " + std::to_string(data.size()) + " bytes, " +
                      std::to_string(hll) + " x " + std::to_string(vll) + " x " +
                      std::to_string(bpx) + " bits need " + std::to_string(expected));
    }
    // The size test guards the two byte reads, and it also makes an empty image an error.
    if (cga == "WSQ20" && (data.size() < 2 || data[0] != 0xFF || data[1] != 0xA0))
        error(kInvalidValue, index, name + ": WSQ image does not start with FF A0");
}

// Reads fixed offsets with no size test, so it may be called only on a record that read_binary
// accepted as type 4.
void TransactionReader::check_type4(int index, const An2kRecord& r) {
    const std::string name = record_name(index, 4);
    const auto& b = r.binary;
    if (b[5] > 3)
        error(kInvalidValue, index,
              name + ": impression type " + std::to_string(b[5]) + " is not 0..3");
    // The first position must be a real one; 255 marks an unused place and passes only in the five
    // bytes after it. Their message counts from 1, so index 7 is byte 2.
    if (b[6] > 14)
        error(kInvalidValue, index,
              name + ": finger position " + std::to_string(b[6]) + " is not 0..14");
    for (int i = 7; i < 12; ++i)
        if (b[static_cast<std::size_t>(i)] != 255 && b[static_cast<std::size_t>(i)] > 14) {
            error(kInvalidValue, index,
                  name + ": finger position byte " + std::to_string(i - 5) +
                      " is neither a position nor 255");
            break;
        }
    if (b[12] > 1)
        error(kInvalidValue, index,
              name + ": scanning resolution code " + std::to_string(b[12]) + " is not 0 or 1");
    const std::uint64_t hll = get_be(b, 13, 2);
    const std::uint64_t vll = get_be(b, 15, 2);
    if (hll == 0 || vll == 0) error(kInvalidValue, index, name + ": image size is zero");
    // Uncompressed data is taken as one byte per pixel: a 138-byte record leaves 138 - 18 = 120
    // bytes, which fits 12 x 10.
    const std::size_t data = b.size() - kType4HeaderSize;
    if (b[17] == 0 && data != hll * vll)
        error(kInvalidValue, index,
              name + ": uncompressed image holds " + std::to_string(data) + " bytes, " +
                  std::to_string(hll) + " x " + std::to_string(vll) + " needs " +
                  std::to_string(hll * vll));
    // Bytes 18 and 19 exist only when at least two image bytes follow the header, so data is
    // tested first.
    if (b[17] == 1 && (data < 2 || b[18] != 0xFF || b[19] != 0xA0))
        error(kInvalidValue, index, name + ": WSQ image does not start with FF A0");
    if (b[17] > 1)
        warn(index, name + ": compression code " + std::to_string(b[17]) + " is not 0 or 1");
}

// Returns true only when no error was recorded; warnings leave the code at kOk. On false, out may
// already hold some records and the caller has to discard them.
bool TransactionReader::read(An2kTransaction& out) {
    static const char kStart[] = "1.001:";
    // Compared as raw bytes, so the very first tag must have this exact spelling, although
    // parse_tag would also take "1.1:".
    if (bytes_.size() < 6 || !std::equal(kStart, kStart + 6, bytes_.begin())) {
        error(kMalformed, 0, "the file does not start with a Type-1 record (1.001:)");
        return false;
    }
    An2kRecord type1;
    if (!read_tagged(1, 1, type1)) return false;
    // Goes before check_type1, so a record without VER is first named for its wrong second field
    // and only then for the missing 1.002.
    check_fields(1, type1);
    check_type1(type1);

    // CNT: "1 US n", then one "type US IDC" per record.
    const An2kField* cnt = find_field(type1, 3);
    if (cnt == nullptr) return false;  // reported as missing
    const auto& subs = cnt->subfields;
    // subs[0] exists even for an empty CNT, because split_value returns at least one subfield. "1
    // US 3" gives 3; another shape gives -1.
    const long listed_count =
        subs[0].size() == 2 && parse_decimal(subs[0][0]) == 1 ? parse_decimal(subs[0][1]) : -1;
    if (listed_count < 0) {
        error(kMalformed, 1, "record 1 (Type-1): CNT does not start with \"1 US count\"");
        return false;
    }
    // A wrong count is an error but does not stop the read, because the loop below follows the
    // list and not the count. A count of 3 needs four subfields, its own and three entries.
    if (static_cast<std::size_t>(listed_count) != subs.size() - 1)
        error(kInvalidValue, 1,
              "record 1 (Type-1): CNT says " + std::to_string(listed_count) +
                  " records follow but lists " + std::to_string(subs.size() - 1));
    // cnt and subs still refer into the field storage that travels with this record. The loop
    // below relies on a move of An2kRecord handing that storage over, also when records grows, and
    // on nobody editing the first record's fields meanwhile.
    out.records.push_back(std::move(type1));

    std::set<std::pair<long, long>> seen;
    for (std::size_t k = 1; k < subs.size(); ++k) {
        const int index = static_cast<int>(k) + 1;
        const long type = subs[k].size() == 2 ? parse_decimal(subs[k][0]) : -1;
        const long listed_idc = subs[k].size() == 2 ? parse_decimal(subs[k][1]) : -1;
        if (type < 2 || type > 99 || listed_idc < 0 || listed_idc > 99) {
            error(kMalformed, 1,
                  "record 1 (Type-1): CNT entry " + std::to_string(k + 1) +
                      " is not \"type US IDC\" with a type 2..99 and an IDC 0..99");
            return false;
        }
        // At this point k records have been read, Type-1 included, so a file that stops on a
        // record boundary gets a message with both counts.
        if (offset_ == bytes_.size()) {
            error(kMalformed, 0,
                  "the file ends after " + std::to_string(k) + " records; CNT lists " +
                      std::to_string(subs.size()));
            return false;
        }
        An2kRecord record;
        const int t = static_cast<int>(type);
        const std::string name = record_name(index, t);
        if (is_binary_record_type(t)) {
            if (!read_binary(index, t, record)) return false;
            if (t == 4) check_type4(index, record);
        } else {
            if (!read_tagged(index, t, record)) return false;
            check_fields(index, record);
            if (t == 14) check_type14(index, record);
        }
        const std::string idc_text = record_idc_text(record);
        // Binary types other than 4 are carried opaque; their IDC is not compared.
        if (!is_binary_record_type(t) || t == 4) {
            // Numbers are compared, not text, so "1" in CNT matches "01" in the record. Only an
            // IDC that agrees with CNT enters seen, and a record gets at most one of these three
            // messages.
            const long idc = parse_decimal(idc_text);
            if (idc < 0 || idc > 99) {
                error(kInvalidValue, index, name + ": IDC \"" + idc_text + "\" is not 0..99");
            } else if (idc != listed_idc) {
                error(kInvalidValue, index,
                      name + ": IDC " + idc_text + " disagrees with CNT (" + subs[k][1] + ")");
            } else if (!seen.insert({type, idc}).second) {
                error(
                    kInvalidValue, index,
                    name + ": a second Type-" + std::to_string(t) + " record with IDC " + idc_text);
            }
        }
        out.records.push_back(std::move(record));
    }
    // Records of 195, 18, 303 and 303 bytes end at offset 819, and any byte from there on is
    // counted as left over.
    if (offset_ != bytes_.size())
        error(kMalformed, 0,
              std::to_string(bytes_.size() - offset_) +
                  " bytes after the last record CNT lists (offset " + std::to_string(offset_) +
                  ")");
    return result_.code == kOk;
}

}  // namespace

// Records are added to out while reading, so a refused read is emptied again at the end. Clearing
// first lets a caller reuse out, but it also invalidates spans taken from its earlier records.
An2kReadResult read_transaction(std::span<const std::uint8_t> bytes, An2kTransaction& out) {
    out.records.clear();
    An2kReadResult result;
    TransactionReader reader(bytes, result);
    if (!reader.read(out)) out.records.clear();
    return result;
}

}  // namespace interchange
