/*
 * Turns a transaction into bytes, record by record. Tagged records are assembled in a separate
 * body first, because LEN stands in front of the text whose size it states; binary records are
 * copied and their first four bytes rewritten. Helpers return short messages that gain the record
 * and field name on the way up, and the first failure ends the writing.
 */
#include "interchange/an2k_writer.h"

#include <cstdio>
#include <string>

#include "interchange/byte_order.h"

namespace interchange {

namespace {

int digits(long v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Numbers records from 1 for the reader of the message; a field of 0 leaves the field part out, as
// record-level failures do.
std::string where(std::size_t record_index, const An2kRecord& record, int field) {
    std::string s = "record " + std::to_string(record_index + 1) + " (Type-" +
                    std::to_string(record.type) + ")";
    if (field > 0) {
        char tag[32];
        std::snprintf(tag, sizeof tag, " field %d.%03d", record.type, field);
        s += tag;
    }
    return s;
}

std::string canonical_tag(int type, int field) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "%d.%03d:", type, field);
    return tag;
}

bool is_separator(unsigned char c) {
    return c >= kFS && c <= kUS;
}

// Appends the text of one field (without tag) and checks its bytes.
Result append_text(const An2kField& field, bool type1, std::string& out) {
    for (std::size_t s = 0; s < field.subfields.size(); ++s) {
        if (s > 0) out.push_back(static_cast<char>(kRS));
        const auto& items = field.subfields[s];
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out.push_back(static_cast<char>(kUS));
            for (unsigned char c : items[i]) {
                // Text is written without any escaping, so a separator inside an item would read
                // back as a split into two items, subfields or fields.
                if (is_separator(c))
                    return failure(kBadArgument, "holds a separator byte in its text");
                if (type1 && c > 0x7F)
                    return failure(kBadArgument, "holds a byte that is not 7-bit ASCII");
            }
            out += items[i];
        }
    }
    return {};
}

Result append_tagged(std::size_t index, const An2kRecord& record, std::vector<std::uint8_t>& out) {
    // Everything after the LEN value, so that LEN can be computed from its size.
    std::string body;
    // Until the body is complete nothing goes to out, so a tagged record that fails leaves out as
    // it was.
    for (std::size_t k = 0; k < record.fields.size(); ++k) {
        const An2kField& field = record.fields[k];
        if (field.number < 2 || field.number > kDataField)
            return failure(kBadArgument,
                           where(index, record, field.number) + ": field number outside 2..999");
        // Data bytes may equal a separator, so a field placed after them could not be found by
        // looking for its GS.
        if (field.is_data && (k + 1 != record.fields.size() || record.type == 1))
            return failure(kBadArgument,
                           where(index, record, field.number) + ": data field not last");
        // GS goes before the field rather than after it: the first one divides LEN from field 2,
        // and the last field is followed by FS alone.
        body.push_back(static_cast<char>(kGS));
        body += field.tag.empty() ? canonical_tag(record.type, field.number) : field.tag;
        if (field.is_data) {
            body.append(field.data.begin(), field.data.end());
        } else if (Result r = append_text(field, record.type == 1, body); !r.ok()) {
            return failure(r.code, where(index, record, field.number) + " " + r.message);
        }
    }
    body.push_back(static_cast<char>(kFS));
    const std::string len_tag =
        record.len_tag.empty() ? canonical_tag(record.type, 1) : record.len_tag;
    // The LEN tag counts too. A Type-2 record holding just a two-digit IDC has 6 bytes of
    // "2.001:", 9 of GS and "2.002:00" and 1 of FS, so rest is 16 and LEN is 18.
    const long rest = static_cast<long>(len_tag.size() + body.size());
    const std::string len = std::to_string(tagged_record_length(rest));
    out.insert(out.end(), len_tag.begin(), len_tag.end());
    out.insert(out.end(), len.begin(), len.end());
    out.insert(out.end(), body.begin(), body.end());
    return {};
}

}  // namespace

long tagged_record_length(long rest) {
    long len = rest + digits(rest);
    // For 98 the first sum is 100, which has three digits, so LEN becomes 98 + 3 = 101. One
    // correction is enough, since the extra digit cannot carry the sum to the next power of ten.
    if (digits(len) != digits(rest)) len = rest + digits(len);
    return len;
}

An2kField content_field(const An2kTransaction& transaction) {
    An2kField cnt;
    cnt.number = 3;
    // The test for an empty list keeps the unsigned subtraction from wrapping around.
    const std::size_t following = transaction.records.empty() ? 0 : transaction.records.size() - 1;
    cnt.subfields.push_back({"1", std::to_string(following)});
    for (std::size_t i = 1; i < transaction.records.size(); ++i) {
        const An2kRecord& r = transaction.records[i];
        cnt.subfields.push_back({std::to_string(r.type), record_idc_text(r)});
    }
    return cnt;
}

Result append_record(std::size_t index, const An2kRecord& record, std::vector<std::uint8_t>& out) {
    if (record.type < 1 || record.type > 99)
        return failure(kBadArgument, where(index, record, 0) + ": record type outside 1..99");
    if (!is_binary_record_type(record.type)) return append_tagged(index, record, out);
    if (record.binary.size() < 5)
        return failure(kBadArgument, where(index, record, 0) + ": shorter than LEN and IDC");
    if (record.binary.size() > 0xFFFFFFFFu)
        return failure(kBadArgument, where(index, record, 0) + ": longer than LEN can say");
    // The record may land behind others, so its LEN is written at this offset and not at 0.
    const std::size_t at = out.size();
    out.insert(out.end(), record.binary.begin(), record.binary.end());
    set_be(out, at, record.binary.size(), 4);
    return {};
}

Result write_transaction(const An2kTransaction& transaction, std::vector<std::uint8_t>& out) {
    out.clear();
    if (transaction.records.empty() || transaction.records[0].type != 1)
        return failure(kBadArgument, "the first record is not a Type-1 record");
    // The input is const, so the fresh CNT goes into a copy of the Type-1 record, and that copy is
    // what gets encoded.
    An2kRecord type1 = transaction.records[0];
    An2kField cnt = content_field(transaction);
    // Must come before set_field, which replaces the old field together with its tag; without it
    // an unusual CNT tag would not be written back as read.
    if (const An2kField* existing = find_field(type1, 3)) cnt.tag = existing->tag;
    set_field(type1, std::move(cnt));
    Result r = append_record(0, type1, out);
    for (std::size_t i = 1; r.ok() && i < transaction.records.size(); ++i) {
        if (transaction.records[i].type == 1)
            r = failure(kBadArgument, where(i, transaction.records[i], 0) + ": a second Type-1");
        else
            r = append_record(i, transaction.records[i], out);
    }
    // Records before the failing one are already in out and are dropped here.
    if (!r.ok()) out.clear();
    return r;
}

}  // namespace interchange
