/*
 * Holds the fixed weights and thresholds, derives the remaining direction classes from them and
 * picks the indices of a kernel. The first call to ridge_kernel fills one shared table under a
 * once flag; later calls just index it, so callers receive references to shared objects, not
 * copies. The order inside the build matters, because some classes are images of classes stored a
 * moment before. The two selectors are plain arithmetic and touch none of that state: one turns a
 * ridge period into a bank, the other an orientation code into a direction class.
 */
#include "extract/ridge_kernels.h"

#include <mutex>

namespace extract {
namespace {

// The fixed weights, rows of dy from -radius down, each row dx from -radius to the right.
// short bank, class 0
constexpr std::int16_t kShortClass0[] = {
     -60, -104, -120, -104,  -60,
      35,   61,   70,   61,   35,
      49,   86,  100,   86,   49,
      35,   61,   70,   61,   35,
     -60, -104, -120, -104,  -60,
};
// short bank, class 1
constexpr std::int16_t kShortClass1[] = {
      10,  -15, -111, -123,  -53,
      36,   63,   69,   11,  -57,
      43,   77,  100,   77,   43,
     -57,   11,   69,   63,   36,
     -53, -123, -111,  -15,   10,
};
// short bank, class 2
constexpr std::int16_t kShortClass2[] = {
       8,   34,   -9, -141,  -30,
      34,   71,   71,  -12, -141,
      -9,   71,  100,   71,   -9,
    -141,  -12,   71,   71,   34,
     -30, -141,   -9,   34,    8,
};
// medium bank, class 0
constexpr std::int16_t kMediumClass0[] = {
     -60,  -92, -113, -120, -113,  -92,  -60,
       0,    0,    0,    0,    0,    0,    0,
      35,   54,   66,   70,   66,   54,   35,
      49,   76,   93,  100,   93,   76,   49,
      35,   54,   66,   70,   66,   54,   35,
       0,    0,    0,    0,    0,    0,    0,
     -60,  -92, -113, -120, -113,  -92,  -60,
};
// medium bank, class 1
constexpr std::int16_t kMediumClass1[] = {
       1,    0,  -47, -115, -136,  -72,  -10,
      18,   39,   31,   10,  -37,  -93, -124,
      39,   67,   74,   71,   47,   18,   -7,
      33,   61,   83,  100,   83,   61,   33,
      -7,   18,   47,   71,   74,   67,   39,
    -124,  -93,  -37,   10,   31,   39,   18,
     -10,  -72, -136, -115,  -47,    0,    1,
};
// medium bank, class 2
constexpr std::int16_t kMediumClass2[] = {
       0,   18,   22,  -16, -132,  -81,    0,
      18,   54,   58,   35,  -21, -152,  -81,
      22,   58,   86,   75,   41,  -21, -132,
     -16,   35,   75,  100,   75,   35,  -16,
    -132,  -21,   41,   75,   86,   58,   22,
     -81, -152,  -21,   35,   58,   54,   18,
       0,  -81, -132,  -16,   22,   18,    0,
};
// long bank, class 0
constexpr std::int16_t kLongClass0[] = {
    -106, -150, -184, -205, -213, -205, -184, -150, -106,
       0,    0,    0,    0,    0,    0,    0,    0,    0,
      35,   49,   61,   68,   70,   68,   61,   50,   35,
      46,   65,   80,   89,   92,   89,   80,   65,   46,
      49,   70,   86,   96,  100,   96,   86,   70,   49,
      46,   65,   80,   89,   92,   89,   80,   65,   46,
      35,   50,   61,   68,   70,   68,   61,   49,   35,
       0,    0,    0,    0,    0,    0,    0,    0,    0,
    -106, -150, -184, -205, -213, -205, -184, -150, -106,
};
// long bank, class 1
constexpr std::int16_t kLongClass1[] = {
       0,   11,    3,  -77, -197, -280, -165,  -45,    0,
       6,   40,   49,   36,   15,  -47, -162, -258, -168,
      26,   56,   69,   73,   72,   54,   26,    0,  -84,
      43,   66,   81,   89,   91,   84,   71,   52,   24,
      45,   66,   82,   94,  100,   94,   82,   66,   45,
      24,   52,   71,   84,   91,   89,   81,   66,   43,
     -84,    0,   26,   54,   72,   73,   69,   56,   26,
    -168, -258, -162,  -47,   15,   36,   49,   40,    6,
       0,  -45, -165, -280, -197,  -77,    3,   11,    0,
};
// long bank, class 2
constexpr std::int16_t kLongClass2[] = {
       0,    2,   31,   37,    8, -160, -248,  -17,    0,
       2,   37,   56,   61,   52,   11, -185, -268,  -17,
      31,   56,   73,   80,   77,   60,   12, -185, -248,
      37,   61,   80,   92,   92,   83,   60,   11, -160,
       8,   52,   77,   92,  100,   92,   77,   52,    8,
    -160,   11,   60,   83,   92,   92,   80,   61,   37,
    -248, -185,   12,   60,   77,   80,   73,   56,   31,
     -17, -268, -185,   11,   52,   61,   56,   37,    2,
       0,  -17, -248, -160,    8,   37,   31,    2,    0,
};
// long bank, class 4
constexpr std::int16_t kLongClass4[] = {
    -106,    0,   35,   46,   50,   46,   35,    0, -106,
    -150,    0,   49,   65,   70,   65,   49,    0, -150,
    -184,    0,   61,   80,   86,   80,   61,    0, -184,
    -205,    0,   68,   89,   96,   89,   68,    0, -205,
    -213,    0,   70,   92,  100,   92,   70,    0, -213,
    -205,    0,   68,   89,   96,   89,   68,    0, -205,
    -184,    0,   61,   80,   86,   80,   61,    0, -184,
    -150,    0,   50,   65,   70,   65,   50,    0, -150,
    -106,    0,   35,   46,   50,   46,   35,    0, -106,
};

// Indexed by bank, then class. Classes 1, 3, 5 and 7 share a value within a bank, as do 2 and 6,
// but 0 and 4 differ in the short and long banks (-49 against -24, -485 against -323), so a
// threshold cannot simply be inherited from the source class.
constexpr int kThresholds[kRidgeBanks][kDirectionClasses] = {
    {-49, 1, -149, 1, -24, 1, -149, 1},
    {-195, 99, -489, 99, -195, 99, -489, 99},
    {-485, -1457, -1133, -1457, -323, -1457, -1133, -1457},
};

// Must agree with the table sizes: radius 2, 3 and 4 read 25, 49 and 81 weights, and 4 is also the
// largest radius that RidgeKernel has room for.
constexpr int kRadius[kRidgeBanks] = {2, 3, 4};

// Written only by build_kernels and handed out by const reference afterwards.
RidgeKernel g_kernels[kRidgeBanks][kDirectionClasses];
std::once_flag g_kernels_built;

// The pointer carries no length, so the table behind it must hold at least (2 radius + 1) squared
// values. Weights are packed by the kernel's own side, as at() expects; a short kernel fills the
// first 25 entries and leaves the other 56 at zero.
RidgeKernel from_rows(int radius, const std::int16_t* rows) {
    RidgeKernel k;
    // Has to precede the loop: side() is computed from radius, and with the default 0 only one
    // weight would be copied.
    k.radius = radius;
    for (int i = 0; i < k.side() * k.side(); ++i) k.weights[i] = rows[i];
    return k;
}

// Exchanges dx and dy: a ridge at angle a becomes one at 90 - a degrees.
RidgeKernel transposed(const RidgeKernel& in) {
    // Copying first brings over the radius that at() and side() depend on. For example, short
    // class 1 has -111 at dy -2, dx 0, which lands at dy 0, dx -2 of class 3.
    RidgeKernel out = in;
    for (int dy = -in.radius; dy <= in.radius; ++dy)
        for (int dx = -in.radius; dx <= in.radius; ++dx)
            out.weights[(dy + in.radius) * in.side() + dx + in.radius] =
                static_cast<std::int16_t>(in.at(dx, dy));
    return out;
}

// Negates dx: a ridge at angle a becomes one at 180 - a degrees.
RidgeKernel mirrored(const RidgeKernel& in) {
    // Each row is reversed in place of its own: the -53 at dy -2, dx 2 of short class 1 moves to
    // dy -2, dx -2 of class 7.
    RidgeKernel out = in;
    for (int dy = -in.radius; dy <= in.radius; ++dy)
        for (int dx = -in.radius; dx <= in.radius; ++dx)
            out.weights[(dy + in.radius) * in.side() + dx + in.radius] =
                static_cast<std::int16_t>(in.at(dy, -dx));
    return out;
}

// Runs once, through ridge_kernel. Classes 0, 1 and 2 are loaded first because the others are made
// from them.
void build_kernels() {
    const std::int16_t* given[kRidgeBanks][3] = {
        {kShortClass0, kShortClass1, kShortClass2},
        {kMediumClass0, kMediumClass1, kMediumClass2},
        {kLongClass0, kLongClass1, kLongClass2},
    };
    for (int b = 0; b < kRidgeBanks; ++b) {
        RidgeKernel* k = g_kernels[b];
        for (int c = 0; c < 3; ++c) k[c] = from_rows(kRadius[b], given[b][c]);
        // The long bank's class 4 is its own table, not quite the transposed class 0.
        k[4] = b == kLongBank ? from_rows(kRadius[b], kLongClass4) : transposed(k[0]);
        // Class 1 lies at 22.5 degrees, so its transpose lies at 67.5, which is class 3.
        k[3] = transposed(k[1]);
        k[7] = mirrored(k[1]);
        // Needs the class 3 stored above: 180 - 67.5 = 112.5 degrees, class 5. Moved ahead of that
        // line it would mirror an empty kernel.
        k[5] = mirrored(k[3]);
        k[6] = mirrored(k[2]);
        // Comes last, since the assignments above replace whole kernels, threshold included.
        for (int c = 0; c < kDirectionClasses; ++c) k[c].threshold = kThresholds[b][c];
    }
}

}  // namespace

// Neither index is checked, so both must be in range. The reference stays valid for as long as the
// static table exists.
const RidgeKernel& ridge_kernel(int bank, int direction_class) {
    std::call_once(g_kernels_built, build_kernels);
    return g_kernels[bank][direction_class];
}

// Medium is the fallback as well as the middle band: it takes 66 to 104 and also everything below
// 36, including 0. A byte of 255, which the period map gives an unfilled block, selects the long
// bank.
int ridge_bank_for_period(int period_tenths) {
    if (period_tenths >= 105) return kLongBank;
    if (period_tenths >= 36 && period_tenths <= 65) return kShortBank;
    return kMediumBank;
}

int direction_class_of_orientation(int orientation_code) {
    // Classes of 15 codes (22.5 degrees) centred on 0, 15, 30, ...; 113..120 wrap to class 0.
    if (orientation_code < 8 || orientation_code >= 113) return 0;
    // Code 8 gives 0 / 15 + 1 = 1 and 112 gives 104 / 15 + 1 = 7. Code 113 would give 8, one past
    // the last class, and code 7 would truncate to class 1, hence the test above.
    return (orientation_code - 8) / 15 + 1;
}

}  // namespace extract
