#include "template/template_assembly.h"

namespace tmpl {

void TemplateAssembly::AddMinutiae(LabelledSkeleton, ClassedBlockMap, ImagePlacement,
                                   std::span<std::uint8_t>, int) {}

void TemplateAssembly::AddCoreBlock(std::span<std::uint8_t>, std::span<const std::uint8_t, kSnapshotSize>,
                                    int, int, int) {}

void TemplateAssembly::AddFeatureVector(std::span<std::uint8_t>) {}

}  // namespace tmpl
