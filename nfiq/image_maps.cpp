/*
 * Runs the block-map stages in dependency order. Low contrast feeds the initial directions, which
 * yield both the low-flow input and the raw directions; high curvature needs the cleaned
 * directions, and quality needs all four earlier maps.
 */
#include "nfiq/image_maps.h"

#include <utility>

#include "nfiq/dft_directions.h"
#include "nfiq/direction_cleanup.h"
#include "nfiq/high_curvature_map.h"
#include "nfiq/low_contrast_map.h"
#include "nfiq/low_flow_map.h"
#include "nfiq/quality_map.h"

namespace nfiq {

int compute_block_maps(const PaddedImage& image, BlockMaps& maps) {
    if (image.width < kMinImageSide || image.height < kMinImageSide) return kMapsImageTooSmall;
    const BlockGeometry geometry = block_geometry(image.width, image.height);
    BlockMaps out;
    out.low_contrast = low_contrast_map(image, geometry);
    InitialDirections initial = initial_directions(image, geometry, out.low_contrast);
    out.low_flow = low_flow_map(initial.low_flow);
    out.direction = clean_directions(initial.direction, out.low_contrast);
    out.high_curve = high_curvature_map(out.direction);
    out.quality = quality_map(out.direction, out.low_contrast, out.low_flow, out.high_curve);
    // Assigned last, so an exception in a stage also leaves the caller's maps unchanged.
    maps = std::move(out);
    return kMapsOk;
}

}  // namespace nfiq
