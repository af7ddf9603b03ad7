/*
 * Builds fields and finds, reads or replaces them in a record by number. Lookups scan from the
 * front, so the first of several fields with one number wins. The setter and the item reader both
 * rest on that lookup, and the IDC text of a tagged record rests on the item reader.
 */
#include "interchange/an2k_transaction.h"

#include <algorithm>
#include <cstdio>

namespace interchange {

An2kField text_field(int number, std::string value) {
    An2kField f;
    f.number = number;
    f.subfields = {{std::move(value)}};
    return f;
}

An2kField items_field(int number, std::vector<std::string> items) {
    An2kField f;
    f.number = number;
    f.subfields = {std::move(items)};
    return f;
}

An2kField data_field(std::vector<std::uint8_t> data) {
    An2kField f;
    f.number = kDataField;
    f.is_data = true;
    f.data = std::move(data);
    return f;
}

const An2kField* find_field(const An2kRecord& record, int number) {
    for (const An2kField& f : record.fields)
        if (f.number == number) return &f;
    return nullptr;
}

An2kField* find_field(An2kRecord& record, int number) {
    for (An2kField& f : record.fields)
        if (f.number == number) return &f;
    return nullptr;
}

std::string_view field_item(const An2kRecord& record, int number, std::size_t subfield,
                            std::size_t item) {
    const An2kField* f = find_field(record, number);
    // A data field counts as missing here. The returned view points into the record's own string,
    // so it ends with that string.
    if (f == nullptr || f->is_data || subfield >= f->subfields.size() ||
        item >= f->subfields[subfield].size())
        return {};
    return f->subfields[subfield][item];
}

void set_field(An2kRecord& record, An2kField field) {
    // The whole field is replaced, its tag as read included; a caller that needs the tag must copy
    // it first.
    if (An2kField* existing = find_field(record, field.number)) {
        *existing = std::move(field);
        return;
    }
    auto at = std::find_if(record.fields.begin(), record.fields.end(),
                           [&](const An2kField& f) { return f.number > field.number; });
    record.fields.insert(at, std::move(field));
}

std::string record_idc_text(const An2kRecord& record) {
    if (is_binary_record_type(record.type)) {
        // Byte 4 follows the four LEN bytes. 7 gives "07", and "255" still fits the buffer with
        // its null.
        if (record.binary.size() < 5) return {};
        char text[4];
        std::snprintf(text, sizeof text, "%02u", static_cast<unsigned>(record.binary[4]));
        return text;
    }
    return std::string(field_item(record, 2));
}

long parse_decimal(std::string_view text) {
    // Nine digits stop at 999999999, which fits even a 32-bit long.
    if (text.empty() || text.size() > 9) return -1;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace interchange
