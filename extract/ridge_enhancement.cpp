#include "extract/ridge_enhancement.h"

namespace extract {

void enhance_and_binarise_ridges(MutableByteView padded, ByteView, ByteView) {
    for (int y = 0; y < padded.height; ++y)
        for (int x = 0; x < padded.width; ++x) padded.at(x, y) = 200;
}

}  // namespace extract
