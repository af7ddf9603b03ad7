/*
 * Turns a grey image into a fingerprint template by running a fixed chain of stages over a padded
 * copy. Extract checks the state and the buffers and hands run_pipeline a copy of the settings
 * taken at its start. The stages pass their results through shared buffers that are rewritten in
 * place: `padded` goes from grey to smoothed to binarised ridges to a skeleton, so each stage must
 * run at its place in the chain. Init has to succeed first, and a Shutdown during a run is noticed
 * between the late stages. The caller's record and length are written only at the very end, so a
 * run that stops early leaves them alone.
 */
#include "extract/extractor_session.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "extract/block_classing.h"
#include "extract/block_orientation.h"
#include "extract/byte_image.h"
#include "extract/core_direction.h"
#include "extract/directional_smoothing.h"
#include "extract/foreground_mask.h"
#include "extract/frame_measures.h"
#include "extract/image_preparation.h"
#include "extract/pixel_orientation.h"
#include "extract/ridge_enhancement.h"
#include "extract/ridge_period_map.h"
#include "extract/singular_points.h"
#include "extract/skeleton_labels.h"
#include "extract/thinning.h"
#include "template/finger_template.h"
#include "template/template_assembly.h"

namespace extract {

namespace {
// The frame keeps the core direction turned back by a quarter turn (range -60..179).
constexpr int kCoreDirectionOffset = 60;
// Block position of the core: an arithmetic shift, so a core in the left or top margin lands in
// block -1 rather than 0.
constexpr int kBlockShift = 3;
}  // namespace

int ExtractorSession::Init(int width, int height, int /*resolution*/, int template_size) {
    // Set even if the call is then refused, so a later Extract answers "not initialised" rather
    // than "never initialised".
    ever_initialised_ = true;
    // A second Init without a Shutdown between keeps the settings of the first.
    if (initialised_.load()) return kInitAlreadyInitialised;
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
        return kInitBadGeometry;
    }
    geometry_ = make_geometry(width, height);
    // Any size other than the compact one selects the standard template. Extract checks the
    // caller's buffer against the size chosen here, not the one asked for.
    const bool compact = template_size == kCompactTemplateSize;
    template_size_ = compact ? kCompactTemplateSize : kStandardTemplateSize;
    max_minutiae_ = compact ? kCompactMaxMinutiae : kStandardMaxMinutiae;
    // Set last, so a thread that sees the flag also sees the settings stored above.
    initialised_.store(true);
    return kInitOk;
}

int ExtractorSession::Shutdown() {
    // Counted before the flag is cleared. In the other order another thread could call Init
    // between the two steps, and a running extraction would find the flag set and the count
    // unchanged.
    shutdowns_.fetch_add(1);
    initialised_.store(false);
    return 0;
}

int ExtractorSession::Extract(std::span<const std::uint8_t> image,
                              std::span<std::uint8_t> template_out, std::int32_t& length,
                              std::int32_t /*reserved*/, const StageObserver& observer) {
    if (!ever_initialised_) return kExtractNeverInitialised;
    // Taken before the flag is tested: a shutdown after this line either clears the flag or, if
    // Init follows it, leaves a count that no longer matches.
    const RunSettings run{geometry_, template_size_, max_minutiae_, shutdowns_.load()};
    if (!initialised_.load()) return kExtractNotInitialised;
    const std::size_t image_size = static_cast<std::size_t>(run.geometry.image_width) *
                                   static_cast<std::size_t>(run.geometry.image_height);
    // Larger buffers are accepted; only the first image_size bytes are read and template_size
    // bytes written.
    if (image.size() < image_size ||
        template_out.size() < static_cast<std::size_t>(run.template_size)) {
        return kExtractBadArgument;
    }
    try {
        return run_pipeline(run, image.first(image_size), template_out, length, observer);
    } catch (const std::bad_alloc&) {
        // Every buffer is owned by the pipeline's locals and is gone by now.
        return kExtractOutOfMemory;
    }
}

int ExtractorSession::run_pipeline(const RunSettings& run, std::span<const std::uint8_t> image,
                                   std::span<std::uint8_t> template_out, std::int32_t& length,
                                   const StageObserver& observer) {
    const ExtractorGeometry& g = run.geometry;
    const auto done = [&](std::string_view stage) {
        if (observer) observer(stage);
    };
    // The caller may shut the extractor down while it runs (from an observer or another
    // thread); the frame looks between the late stages and stops without writing any output,
    // also when the session has been initialised again meanwhile.
    const auto still_initialised = [&] {
        // The flag alone would miss a Shutdown followed by a new Init, which sets it again; the
        // higher count still gives that away.
        return initialised_.load() && shutdowns_.load() == run.shutdowns;
    };

    // Preparation works in place, so it gets its own copy and the caller's image stays as it was.
    ByteImage work(g.image_width, g.image_height);
    std::memcpy(work.data(), image.data(), image.size());
    cross_smooth(work.view());
    equalise_half_strength(work.view());
    done("preparation");

    ByteImage padded(g.padded_width, g.padded_height);
    pad_image(work.view(), g.margin_x, g.margin_y, padded.view());
    // Freed before the grids below are allocated, which lowers the peak memory.
    work.release();
    // Cleared so that a run that stops early or finds no core does not leave the values of the run
    // before.
    core_ = CorePoint{};
    period_deviation_ = 0.0;
    done("padding");

    ByteImage blocks(g.blocks_across, g.blocks_down, 0);
    ByteImage periods(g.blocks_across, g.blocks_down, 0);
    ByteImage half(g.half_width(), g.half_height(), 0);
    ByteImage orientation(g.half_width(), g.half_height(), 0);

    decimate(padded.view(), half.view());
    pixel_orientation(half.view(), orientation.view(), kPixelOrientationHalfSize);
    // Uses the half-resolution image from before any smoothing; the second decimate below
    // overwrites it.
    mark_background(half.view(), orientation.view(), kForegroundMaskHalfSize);
    done("orientation_1");
    smooth_along_ridges(padded.view(), orientation.view());
    done("smoothing_1");
    // Orientation is measured again on the smoothed image, where small gaps are closed, and the
    // second smoothing follows these new directions.
    decimate(padded.view(), half.view());
    pixel_orientation(half.view(), orientation.view(), kPixelOrientationHalfSize);
    done("orientation_2");
    smooth_along_ridges(padded.view(), orientation.view());
    done("smoothing_2");
    block_orientation(orientation.view(), blocks.view());
    done("block_orientation");

    std::array<std::uint8_t, kSnapshotSize> snapshot{};
    // Must come before class_blocks, which works on the same grid; the core block of the template
    // needs the orientations as they are here.
    take_block_snapshot(blocks.view(), snapshot);
    done("snapshot");
    core_ = locate_core(orientation.view(), blocks.view());
    if (core_.found()) {
        // The core is in padded pixels and the orientation map has half that resolution, hence the
        // division by two.
        const int direction = core_direction(orientation.view(), core_.x / 2, core_.y / 2);
        // A negative value means that no direction was obtained, and the position is then dropped
        // as well.
        if (direction < 0) {
            core_.x = core_.y = core_.direction = 0;
        } else {
            core_.direction = direction - kCoreDirectionOffset;
        }
    }
    done("core");
    class_blocks(blocks.view());
    done("classing");
    // First look at the shutdown state; everything up to here runs through regardless.
    if (!still_initialised()) return kExtractNotInitialised;

    // The deviation is only stored here; it decides the result code once the template is finished.
    period_deviation_ = compute_ridge_period_map(padded.view(), blocks.view(), periods.view());
    done("ridge_period");
    if (!still_initialised()) return kExtractNotInitialised;
    enhance_and_binarise_ridges(padded.view(), orientation.view(), periods.view());
    done("enhancement");
    if (!still_initialised()) return kExtractNotInitialised;
    // Has to sit between these two stages: it reads the binarised ridges, which thin_ridges then
    // reduces in place.
    const std::uint8_t boundary = boundary_fraction(orientation.view(), padded.view());
    done("boundary_fraction");
    thin_ridges(padded.view());
    done("thinning");
    if (!still_initialised()) return kExtractNotInitialised;
    repair_and_label_skeleton(padded.view(), blocks.view());
    done("skeleton");
    if (!still_initialised()) return kExtractNotInitialised;

    // Built in a private buffer so that the caller's template is never half written; the zero fill
    // covers the bytes no step sets.
    std::vector<std::uint8_t> record(static_cast<std::size_t>(run.template_size), 0);
    tmpl::TemplateAssembly::AddMinutiae({padded.data(), g.padded_width, g.padded_height},
                                        {blocks.data(), g.blocks_across, g.blocks_down},
                                        {g.image_width, g.image_height, g.margin_x, g.margin_y},
                                        record, run.max_minutiae);
    // Combined with OR so that flags already in the byte are kept.
    record[tmpl::kOffsetFlags] |= tmpl::kFlagMinutiae;
    record[tmpl::kOffsetQuality] = boundary;
    if (core_.found()) {
        // From here on core() gives the caller's image coordinates. These can be negative: padded
        // column 5 with a margin of 8 gives -3, and -3 >> 3 is block -1, where -3 / 8 would give
        // 0.
        core_.x -= g.margin_x;
        core_.y -= g.margin_y;
        tmpl::TemplateAssembly::AddCoreBlock(record, snapshot, core_.x >> kBlockShift,
                                             core_.y >> kBlockShift,
                                             core_.direction);
    }
    // Works from the record alone, so the minutiae and the core block must already be in it.
    tmpl::TemplateAssembly::AddFeatureVector(record);
    done("assembly");

    // A ridge period out of range does not withhold the template: the record and length are still
    // delivered, and only the result code tells.
    const int result = period_out_of_range(period_deviation_) ? kExtractPeriodOutOfRange
                                                              : kExtractOk;
    length = tmpl::used_length(record[tmpl::kOffsetCount]);
    std::copy(record.begin(), record.end(), template_out.begin());
    return result;
}

}  // namespace extract
