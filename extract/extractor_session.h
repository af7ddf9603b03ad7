// One extractor state and the pipeline that turns a grey image into a template. The process-wide
// TemplateExtractor (template_extractor.h) is one of these; tools and tests may own their own.
// Not re-entrant: calls on one session must be serialised by the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "extract/extractor_geometry.h"
#include "extract/singular_points.h"

namespace extract {

// Result codes of Extract.
inline constexpr int kExtractOk = 0;
inline constexpr int kExtractNeverInitialised = 102;
inline constexpr int kExtractNotInitialised = 106;
inline constexpr int kExtractPeriodOutOfRange = 107;  // the template is still complete
// Result codes of the station's own guards at the public edge; nothing is written with them.
inline constexpr int kExtractBadArgument = -2;  // image or output smaller than the geometry needs
inline constexpr int kExtractOutOfMemory = -3;  // a working buffer could not be allocated

// Result codes of Init.
inline constexpr int kInitOk = 0;
inline constexpr int kInitAlreadyInitialised = -1;  // the first geometry stays in force
inline constexpr int kInitBadGeometry = -2;         // width or height outside 1..kMaxImageSide

inline constexpr int kMaxImageSide = 16384;
inline constexpr int kCompactTemplateSize = 256;
inline constexpr int kStandardTemplateSize = 400;
inline constexpr int kCompactMaxMinutiae = 62;
inline constexpr int kStandardMaxMinutiae = 80;

// Called after each named stage of Extract; diagnostics and stage timing use it.
using StageObserver = std::function<void(std::string_view stage)>;

class ExtractorSession {
public:
    int Init(int width, int height, int resolution, int template_size);
    // image: Wi * Hi grey bytes (not modified); template_out: at least template-size bytes.
    // template_out and length are written only when the result is 0 or 107.
    int Extract(std::span<const std::uint8_t> image, std::span<std::uint8_t> template_out,
                std::int32_t& length, std::int32_t reserved,
                const StageObserver& observer = nullptr);
    int Shutdown();

    const ExtractorGeometry& geometry() const { return geometry_; }
    int template_size() const { return template_size_; }
    int max_minutiae() const { return max_minutiae_; }
    bool initialised() const { return initialised_.load(); }
    bool ever_initialised() const { return ever_initialised_; }
    const CorePoint& core() const { return core_; }
    double period_deviation() const { return period_deviation_; }

private:
    // What one extraction works with, taken once when it starts: a Shutdown and Init during the
    // run (from an observer or another thread) must not change the sizes under its buffers.
    struct RunSettings {
        ExtractorGeometry geometry;
        int template_size;
        int max_minutiae;
        unsigned shutdowns;  // shutdowns_ when the run started
    };

    int run_pipeline(const RunSettings& run, std::span<const std::uint8_t> image,
                     std::span<std::uint8_t> template_out, std::int32_t& length,
                     const StageObserver& observer);

    ExtractorGeometry geometry_{};
    int max_minutiae_ = kStandardMaxMinutiae;
    int template_size_ = kStandardTemplateSize;
    // Atomic so that a Shutdown from another thread during an extraction is seen between the
    // stages, not a data race.
    std::atomic<bool> initialised_{false};
    // Counts the Shutdowns, so that a run also stops when the session was shut down and
    // initialised again while it ran.
    std::atomic<unsigned> shutdowns_{0};
    bool ever_initialised_ = false;
    CorePoint core_{};
    double period_deviation_ = 0.0;
};

}  // namespace extract
