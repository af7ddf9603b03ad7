#include "template/template_assembly.h"

#include <algorithm>

#include "template/feature_vector.h"
#include "template/finger_template.h"
#include "template/minutiae_scan.h"

namespace tmpl {

namespace {

Layout layout_of(std::span<const std::uint8_t> record) {
    return record.size() == static_cast<std::size_t>(kCompactSize) ? Layout::Compact
                                                                   : Layout::Standard;
}

bool fits(std::span<const std::uint8_t> record) {
    return record.size() >= static_cast<std::size_t>(record_size(layout_of(record)));
}

// Entries a layout holds with the feature vector behind them and every byte belonging to one
// field only.
int entry_room(Layout layout) {
    return layout == Layout::Compact ? kCompactEntryRoom : kStandardCapacity;
}

}  // namespace

void TemplateAssembly::AddMinutiae(LabelledSkeleton skeleton, ClassedBlockMap blocks,
                                   ImagePlacement placement, std::span<std::uint8_t> record,
                                   int max_minutiae) {
    if (!fits(record)) return;
    const Layout layout = layout_of(record);
    TemplateWriter writer(record, layout);

    FoundMinutiae found;
    if (skeleton.pixels != nullptr && blocks.classes != nullptr)
        find_minutiae(skeleton, blocks, placement, found);
    const int kept = select_minutiae(found, std::min(max_minutiae, entry_room(layout)));

    std::fill_n(record.begin(), 4, std::uint8_t{0});  // reserved
    record[kOffsetQuality] = 0;                       // the frame stores the quality later
    writer.write_header(kept, placement.image_width / 2, placement.image_height / 2);
    for (int i = 0; i < kept; ++i) {
        const FoundMinutia& m = found.items[i];
        writer.write_minutia(i, Minutia{m.x, m.y, m.direction, m.type == 1});
    }
}

void TemplateAssembly::AddCoreBlock(std::span<std::uint8_t> record,
                                    std::span<const std::uint8_t, kSnapshotSize> snapshot,
                                    int core_block_x, int core_block_y, int core_direction) {
    if (!fits(record)) return;
    const int rotation = core_rotation(core_direction);
    const CoreGrid samples = sample_core_grid(snapshot, core_block_x, core_block_y, rotation);
    CoreField c{}, s{};
    orientation_vectors(samples, c, s);
    weight_field(c);
    weight_field(s);
    const auto elements = project_core_fields(c, s);
    TemplateWriter writer(record, layout_of(record));
    writer.write_core_block(elements);
    writer.set_flags(kFlagCoreBlock);
}

void TemplateAssembly::AddFeatureVector(std::span<std::uint8_t> record) {
    if (!fits(record)) return;
    const Layout layout = layout_of(record);
    // Read back what AddMinutiae wrote, by the reader's rules, at most the layout's room.
    const int n = std::min(minutiae_count(record.data()), entry_room(layout));
    std::array<Minutia, kStandardCapacity> minutiae{};
    for (int i = 0; i < n; ++i) minutiae[i] = unpack_entry(record.data() + entry_offset(layout, i));

    PairHistogram bins = pair_histogram(std::span<const Minutia>(minutiae.data(), n));
    normalise_histogram(bins);
    const auto vector = project_histogram(bins);
    TemplateWriter writer(record, layout);
    // A record whose count claims more entries than leave room for the vector (not one that
    // AddMinutiae wrote) gets no vector, and its flag bit stays clear.
    if (writer.write_feature_vector(vector)) writer.set_flags(kFlagFeatureVector);
}

}  // namespace tmpl
