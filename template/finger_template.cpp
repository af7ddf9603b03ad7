/*
 * Turns minutiae into four-byte entries and back, and writes the parts of a record into a buffer
 * that the caller owns and must keep alive while the writer is in use. The writer holds only a
 * view, so the record's own bytes are the shared state. The feature vector is placed by the stored
 * count, so the header has to come first; flag bits add to what is there, so a reused buffer needs
 * clearing before them.
 */
#include "template/finger_template.h"

#include <algorithm>
#include <cstdlib>

namespace tmpl {

namespace {
constexpr std::uint8_t kNegativeX = 0x80;
constexpr std::uint8_t kNegativeY = 0x40;
constexpr std::uint8_t kNinthBitX = 0x20;
constexpr std::uint8_t kNinthBitY = 0x10;
constexpr int kMaxStoredMagnitude = 255;
}  // namespace

std::array<std::uint8_t, kEntrySize> pack_entry(const Minutia& m) {
    std::array<std::uint8_t, kEntrySize> e{};
    e[0] = static_cast<std::uint8_t>(((m.direction & 0x7F) << 1) | (m.ridge_ending ? 1 : 0));
    // Without the limit, 300 would wrap to 44 in the byte. The sign goes into e[3], so an x of
    // -300 reads back as -255.
    e[1] = static_cast<std::uint8_t>(std::min(std::abs(m.x), kMaxStoredMagnitude));
    e[2] = static_cast<std::uint8_t>(std::min(std::abs(m.y), kMaxStoredMagnitude));
    e[3] = static_cast<std::uint8_t>((m.x < 0 ? kNegativeX : 0) | (m.y < 0 ? kNegativeY : 0));
    return e;
}

Minutia unpack_entry(std::span<const std::uint8_t, kEntrySize> e) {
    Minutia m;
    m.direction = e[0] >> 1;
    m.ridge_ending = (e[0] & 1) != 0;
    const int ax = e[1] + ((e[3] & kNinthBitX) ? 256 : 0);
    const int ay = e[2] + ((e[3] & kNinthBitY) ? 256 : 0);
    m.x = (e[3] & kNegativeX) ? -ax : ax;
    m.y = (e[3] & kNegativeY) ? -ay : ay;
    return m;
}

std::uint8_t sign_magnitude(std::int32_t v, int shift) {
    // With this rounding a negative v never gives t = 0: -1 at shift 15 stays -1 and becomes 0x81.
    const std::int32_t t = v >> shift;  // arithmetic: rounds towards minus infinity
    if (t >= 0) return static_cast<std::uint8_t>(t & 0xFF);
    // -t of the most negative t (only reachable with shift 0) wraps harmlessly in unsigned.
    const std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(t);
    return static_cast<std::uint8_t>((magnitude & 0xFF) | 0x80);
}

int from_sign_magnitude(std::uint8_t b) { return (b & 0x80) ? -(b & 0x7F) : b; }

void put_u16(std::uint8_t* at, int value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A longer buffer is cut to the layout's size and a shorter one keeps its own, which is why the
// methods below check the length before they index.
TemplateWriter::TemplateWriter(std::span<std::uint8_t> record, Layout layout)
    : record_(record.first(std::min<std::size_t>(record.size(), record_size(layout)))),
      layout_(layout) {}

void TemplateWriter::clear() { std::fill(record_.begin(), record_.end(), 0); }

void TemplateWriter::write_header(int count, int cx, int cy) {
    if (record_.size() < kHeaderSize) return;
    record_[kOffsetCount] = static_cast<std::uint8_t>(count);
    put_u16(&record_[kOffsetCentreX], cx);
    put_u16(&record_[kOffsetCentreY], cy);
    record_[kOffsetCapacity] = static_cast<std::uint8_t>(capacity(layout_));
}

bool TemplateWriter::write_minutia(int i, const Minutia& m) {
    if (i < 0 || i >= capacity(layout_)) return false;
    // Compact entries from 56 on land in bytes 0..11 and 20..31, shared with core elements and the
    // flags byte, so the order of those writes matters.
    const std::size_t at = static_cast<std::size_t>(entry_offset(layout_, i));
    if (at + kEntrySize > record_.size()) return false;
    const auto e = pack_entry(m);
    std::copy(e.begin(), e.end(), record_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

void TemplateWriter::set_quality(std::uint8_t quality) {
    if (record_.size() > kOffsetQuality) record_[kOffsetQuality] = quality;
}

void TemplateWriter::set_flags(std::uint8_t bits) {
    if (record_.size() > kOffsetFlags) record_[kOffsetFlags] |= bits;
}

void TemplateWriter::write_core_block(std::span<const std::uint8_t, kCoreBlockSize> elements) {
    if (record_.size() < kHeaderSize) return;
    for (int k = 0; k < kCoreBlockSize; ++k) record_[core_element_offset(k)] = elements[k];
}

bool TemplateWriter::write_feature_vector(std::span<const std::uint8_t, kFeatureVectorSize> v) {
    if (record_.size() < kHeaderSize) return false;
    // A standard record with 80 entries starts the vector at 352 and ends exactly at 400; a
    // compact one has room for it up to 44 entries.
    const std::size_t at = kHeaderSize + kEntrySize * static_cast<std::size_t>(record_[kOffsetCount]);
    if (at + kFeatureVectorSize > record_.size()) return false;
    std::copy(v.begin(), v.end(), record_.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

}  // namespace tmpl
