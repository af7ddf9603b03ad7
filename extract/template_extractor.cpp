/*
 * Forwards each call to one shared ExtractorSession, after turning Extract's raw pointers into
 * spans sized from that session's settings.
 */
#include "extract/template_extractor.h"

#include <cstddef>
#include <span>

namespace extract {

ExtractorSession& TemplateExtractor::Session() {
    // Built on the first call and kept until the program ends.
    static ExtractorSession session;
    return session;
}

std::int32_t TemplateExtractor::Init(std::int32_t width, std::int32_t height,
                                     std::int32_t resolution, std::int32_t template_size) {
    return Session().Init(width, height, resolution, template_size);
}

std::int32_t TemplateExtractor::Extract(const std::uint8_t* image, std::uint8_t* template_out,
                                        std::int32_t* length_out, std::int32_t reserved) {
    ExtractorSession& s = Session();
    // The state is checked before the pointers, so null arguments before the first Init give 102,
    // not -2.
    if (!s.ever_initialised()) return kExtractNeverInitialised;
    if (!s.initialised()) return kExtractNotInitialised;
    if (!image || !template_out || !length_out) return kExtractBadArgument;
    const ExtractorGeometry& g = s.geometry();
    const std::size_t image_size =
        static_cast<std::size_t>(g.image_width) * static_cast<std::size_t>(g.image_height);
    // The pointers carry no length, so the caller must supply buffers of at least these sizes.
    return s.Extract(std::span(image, image_size),
                     std::span(template_out, static_cast<std::size_t>(s.template_size())),
                     *length_out, reserved);
}

std::int32_t TemplateExtractor::Shutdown() { return Session().Shutdown(); }

}  // namespace extract
