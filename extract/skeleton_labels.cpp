#include "extract/skeleton_labels.h"

namespace extract {

void repair_and_label_skeleton(MutableByteView skeleton, ByteView) {
    for (int y = 0; y < skeleton.height; ++y)
        for (int x = 0; x < skeleton.width; ++x) skeleton.at(x, y) = 0;
}

}  // namespace extract
