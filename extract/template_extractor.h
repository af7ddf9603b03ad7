// The template extractor: one 8-bit grey fingerprint image in, one FingerTemplate record out.
// One process-wide state, fixed by Init and cleared by Shutdown; not re-entrant, so callers
// serialise their calls. The pipeline itself lives in ExtractorSession and the stage headers.
#pragma once

#include <cstdint>

#include "extract/extractor_session.h"

namespace extract {

class TemplateExtractor {
public:
    // Returns 0, -1 when already initialised (nothing changes), -2 for a width or height outside
    // 1..16384. The resolution is accepted and not used.
    static std::int32_t Init(std::int32_t width, std::int32_t height, std::int32_t resolution,
                             std::int32_t template_size);
    // image: width * height bytes; template_out: template-size bytes; length_out: used length.
    // Returns 0, 102 (never initialised), 106 (not initialised), 107 (ridge period out of
    // range, the template is complete), -2 for a null pointer, -3 when memory runs out.
    static std::int32_t Extract(const std::uint8_t* image, std::uint8_t* template_out,
                                std::int32_t* length_out, std::int32_t reserved);
    static std::int32_t Shutdown();

    // The process-wide state, for callers that want the core or the geometry after Extract.
    static ExtractorSession& Session();
};

}  // namespace extract
