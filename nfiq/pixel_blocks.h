// Which block a pixel belongs to. Two rules coexist when the image size is not a multiple of 8
// (the last block column and row then start at W - 8 and overlap their neighbours):
// - painted: every block paints its value over its 8 x 8 area in raster order, so overlap
//   pixels take the last column's (row's) value; detection and reliability use this;
// - divided: plain x / 8; binarisation and most removal steps use this.
#pragma once

#include "nfiq/block_geometry.h"
#include "nfiq/block_maps.h"

namespace nfiq {

inline int painted_block(int pixel, int image_size, int map_size) {
    return pixel >= image_size - kBlockSize ? map_size - 1 : pixel / kBlockSize;
}

inline int painted_value(const BlockMap& map, int x, int y, int image_w, int image_h) {
    return map.at(painted_block(x, image_w, map.width), painted_block(y, image_h, map.height));
}

inline int divided_value(const BlockMap& map, int x, int y) {
    return map.at(x / kBlockSize, y / kBlockSize);
}

}  // namespace nfiq
