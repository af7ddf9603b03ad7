#include "wsq/wavelet.h"

#include <bit>
#include <cstdint>

// Exactness: every product and sum below is one binary32 operation, in the order written; the
// library is compiled with -ffp-contract=off so that no multiply-add is fused. Column passes run
// across many columns at once (independent outputs), which changes no result.

namespace wsq {
namespace {

float f(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Index j of a line of n samples reflected without repeating the end samples.
int reflect_whole(int j, int n) {
    while (j < 0 || j > n - 1) {
        if (j < 0) j = -j;
        if (j > n - 1) j = 2 * (n - 1) - j;
    }
    return j;
}

// Synthesis extensions of the two half-bands of a line of length n (see the table in the design
// of the format): the low band is whole-sample symmetric at the left, the high band half-sample
// symmetric; at the right the kind depends on whether n is odd.
int extend_low(int j, int n_low, bool odd) {
    for (int guard = 0; guard < 16 && (j < 0 || j > n_low - 1); ++guard) {
        if (j < 0) j = -j;
        else j = odd ? 2 * (n_low - 1) - j : 2 * n_low - 1 - j;
    }
    return j < 0 ? 0 : (j > n_low - 1 ? n_low - 1 : j);
}

int extend_high(int j, int n_high, bool odd) {
    for (int guard = 0; guard < 16 && (j < 0 || j > n_high - 1); ++guard) {
        if (j < 0) j = -j - 1;
        else j = odd ? 2 * n_high - 1 - j : 2 * (n_high - 1) - j;
    }
    return j < 0 ? 0 : (j > n_high - 1 ? n_high - 1 : j);
}

constexpr int kAnalysisPad = 4;

// One line of n samples (stride 1) into y: low band first unless inverted.
void analyse_row(const float* x, int n, bool inverted, float* y, float* ext) {
    for (int j = 0; j < n; ++j) ext[j + kAnalysisPad] = x[j];
    for (int j = 1; j <= kAnalysisPad; ++j) {
        ext[kAnalysisPad - j] = x[reflect_whole(-j, n)];
        ext[kAnalysisPad + n - 1 + j] = x[reflect_whole(n - 1 + j, n)];
    }
    const int n_low = (n + 1) / 2;
    const int n_high = n / 2;
    float* low = inverted ? y + n_high : y;
    float* high = inverted ? y : y + n_low;
    const auto& h0 = kAnalysisLowPass;
    const auto& h1 = kAnalysisHighPass;
    for (int i = 0; i < n_low; ++i) {
        const float* e = ext + 2 * i;  // e[t] = x~[2i - 4 + t]
        float s = h0[0] * e[0];
        for (int t = 1; t < 9; ++t) s = s + h0[t] * e[t];
        low[i] = s;
    }
    for (int i = 0; i < n_high; ++i) {
        const float* e = ext + 2 * i + 2;  // e[t] = x~[2i - 2 + t]
        float s = h1[0] * e[0];
        for (int t = 1; t < 7; ++t) s = s + h1[t] * e[t];
        high[i] = s;
    }
}

// Columns of a block of `lanes` columns: src rows (stride src_stride) to dst rows
// (stride dst_stride), n rows, all columns at once.
void analyse_columns(const float* src, int src_stride, int n, int lanes, bool inverted, float* dst,
                     int dst_stride) {
    const int n_low = (n + 1) / 2;
    const int n_high = n / 2;
    const int low_first = inverted ? n_high : 0;
    const int high_first = inverted ? 0 : n_low;
    const float* rows[9];
    for (int i = 0; i < n_low; ++i) {
        for (int t = 0; t < 9; ++t) rows[t] = src + reflect_whole(2 * i - 4 + t, n) * src_stride;
        float* out = dst + (low_first + i) * dst_stride;
        const auto& h0 = kAnalysisLowPass;
        for (int c = 0; c < lanes; ++c) {
            float s = h0[0] * rows[0][c];
            s = s + h0[1] * rows[1][c];
            s = s + h0[2] * rows[2][c];
            s = s + h0[3] * rows[3][c];
            s = s + h0[4] * rows[4][c];
            s = s + h0[5] * rows[5][c];
            s = s + h0[6] * rows[6][c];
            s = s + h0[7] * rows[7][c];
            s = s + h0[8] * rows[8][c];
            out[c] = s;
        }
    }
    for (int i = 0; i < n_high; ++i) {
        for (int t = 0; t < 7; ++t) rows[t] = src + reflect_whole(2 * i - 2 + t, n) * src_stride;
        float* out = dst + (high_first + i) * dst_stride;
        const auto& h1 = kAnalysisHighPass;
        for (int c = 0; c < lanes; ++c) {
            float s = h1[0] * rows[0][c];
            s = s + h1[1] * rows[1][c];
            s = s + h1[2] * rows[2][c];
            s = s + h1[3] * rows[3][c];
            s = s + h1[4] * rows[4][c];
            s = s + h1[5] * rows[5][c];
            s = s + h1[6] * rows[6][c];
            out[c] = s;
        }
    }
}

// Extended indices needed by the synthesis: low band p-1 .. p+2, high band p-2 .. p+2.
constexpr int kLowPadLeft = 1;
constexpr int kHighPadLeft = 2;
constexpr int kPadRight = 3;

// One line of n samples (stride 1), bands placed as the analysis left them, into y.
void synthesise_row(const float* x, int n, bool inverted, const SynthesisFilters& f, float* y,
                    float* ext_low, float* ext_high, float* tmp) {
    const int n_low = (n + 1) / 2;
    const int n_high = n / 2;
    const bool odd = (n & 1) != 0;
    const float* low = inverted ? x + n_high : x;
    const float* high = inverted ? x : x + n_low;
    for (int j = 0; j < n_low; ++j) ext_low[j + kLowPadLeft] = low[j];
    for (int j = 0; j < n_high; ++j) ext_high[j + kHighPadLeft] = high[j];
    for (int j = -kLowPadLeft; j < 0; ++j) ext_low[j + kLowPadLeft] = low[extend_low(j, n_low, odd)];
    for (int j = n_low; j < n_low + kPadRight; ++j)
        ext_low[j + kLowPadLeft] = low[extend_low(j, n_low, odd)];
    for (int j = -kHighPadLeft; j < 0; ++j) ext_high[j + kHighPadLeft] = high[extend_high(j, n_high, odd)];
    for (int j = n_high; j < n_high + kPadRight; ++j)
        ext_high[j + kHighPadLeft] = high[extend_high(j, n_high, odd)];
    // Even and odd outputs in separate loops (each runs across consecutive band samples, so
    // the compiler can vectorise it), then interleaved.
    const auto& g0 = f.g0;
    const auto& g1 = f.g1;
    const int n_even = (n + 1) / 2;
    const int n_odd = n / 2;
    float* even = tmp;
    float* odd_out = tmp + n_even;
    for (int p = 0; p < n_even; ++p) {
        const float* l = ext_low + p;   // l[k] = L~[p - 1 + k]
        const float* h = ext_high + p;  // h[k] = H~[p - 2 + k]
        even[p] = g0[1] * l[0] + g0[3] * l[1] + g0[5] * l[2] + g1[1] * h[0] + g1[3] * h[1] +
                  g1[5] * h[2] + g1[7] * h[3];
    }
    for (int p = 0; p < n_odd; ++p) {
        const float* l = ext_low + p;
        const float* h = ext_high + p;
        odd_out[p] = g0[0] * l[0] + g0[2] * l[1] + g0[4] * l[2] + g0[6] * l[3] + g1[0] * h[0] +
                     g1[2] * h[1] + g1[4] * h[2] + g1[6] * h[3] + g1[8] * h[4];
    }
    for (int p = 0; p < n_odd; ++p) {
        y[2 * p] = even[p];
        y[2 * p + 1] = odd_out[p];
    }
    if (n_even > n_odd) y[n - 1] = even[n_even - 1];
}

void synthesise_columns(const float* src, int src_stride, int n, int lanes, bool inverted,
                        const SynthesisFilters& f, float* dst, int dst_stride) {
    const int n_low = (n + 1) / 2;
    const int n_high = n / 2;
    const bool odd = (n & 1) != 0;
    const int low_first = inverted ? n_high : 0;
    const int high_first = inverted ? 0 : n_low;
    const auto& g0 = f.g0;
    const auto& g1 = f.g1;
    for (int p = 0; 2 * p < n; ++p) {
        const float* l[4];
        const float* h[5];
        for (int k = 0; k < 4; ++k) l[k] = src + (low_first + extend_low(p - 1 + k, n_low, odd)) * src_stride;
        for (int k = 0; k < 5; ++k) h[k] = src + (high_first + extend_high(p - 2 + k, n_high, odd)) * src_stride;
        float* even = dst + 2 * p * dst_stride;
        for (int c = 0; c < lanes; ++c) {
            even[c] = g0[1] * l[0][c] + g0[3] * l[1][c] + g0[5] * l[2][c] + g1[1] * h[0][c] +
                      g1[3] * h[1][c] + g1[5] * h[2][c] + g1[7] * h[3][c];
        }
        if (2 * p + 1 < n) {
            float* out = dst + (2 * p + 1) * dst_stride;
            for (int c = 0; c < lanes; ++c) {
                out[c] = g0[0] * l[0][c] + g0[2] * l[1][c] + g0[4] * l[2][c] + g0[6] * l[3][c] +
                         g1[0] * h[0][c] + g1[2] * h[1][c] + g1[4] * h[2][c] + g1[6] * h[3][c] +
                         g1[8] * h[4][c];
            }
        }
    }
}

}  // namespace

const std::array<float, 9> kAnalysisLowPass = {
    f(0x3D1AF203), f(0xBCC35FF4), f(0xBDE28F0C), f(0x3EC13AF2), f(0x3F5A4A76),
    f(0x3EC13AF2), f(0xBDE28F0C), f(0xBCC35FF4), f(0x3D1AF203)};
const std::array<float, 7> kAnalysisHighPass = {f(0x3D842CF6), f(0xBD26A9F2), f(0xBED61031),
                                                f(0x3F49DA31), f(0xBED61031), f(0xBD26A9F2),
                                                f(0x3D842CF6)};

SynthesisFilters make_synthesis_filters(const std::array<float, 5>& a0,
                                        const std::array<float, 4>& a1) {
    SynthesisFilters s;
    for (int k = 0; k < 5; ++k) {
        const float v = (k % 2 == 0) ? a0[k] : -a0[k];
        s.g1[4 + k] = v;
        s.g1[4 - k] = v;
    }
    for (int k = 0; k < 4; ++k) {
        const float v = (k % 2 == 0) ? a1[k] : -a1[k];
        s.g0[3 + k] = v;
        s.g0[3 - k] = v;
    }
    return s;
}

// Encoder: per node, rows of the node into scratch (node-sized, stride w), then the columns of
// scratch back into the node's rectangle.
void analyse(std::vector<float>& image, int width, const Geometry& g, std::vector<float>& scratch) {
    const Rect& whole = g.nodes[0].rect;
    const std::size_t line = static_cast<std::size_t>(whole.w > whole.h ? whole.w : whole.h);
    scratch.resize(static_cast<std::size_t>(whole.w) * whole.h + line + 2 * kAnalysisPad);
    float* ext = scratch.data() + static_cast<std::size_t>(whole.w) * whole.h;
    for (const Node& node : g.nodes) {
        const Rect& r = node.rect;
        float* base = image.data() + static_cast<std::size_t>(r.y) * width + r.x;
        for (int row = 0; row < r.h; ++row)
            analyse_row(base + static_cast<std::size_t>(row) * width, r.w, node.inv_x,
                        scratch.data() + static_cast<std::size_t>(row) * r.w, ext);
        analyse_columns(scratch.data(), r.w, r.h, r.w, node.inv_y, base, width);
    }
}

// Decoder: per node in reverse, the columns of the node into scratch, then its rows back.
void synthesise(std::vector<float>& image, int width, const Geometry& g, const SynthesisFilters& f,
                std::vector<float>& scratch) {
    const Rect& whole = g.nodes[0].rect;
    const std::size_t line = static_cast<std::size_t>(whole.w > whole.h ? whole.w : whole.h);
    const std::size_t area = static_cast<std::size_t>(whole.w) * whole.h;
    const std::size_t ext = line + kPadRight + kHighPadLeft + 1;
    scratch.resize(area + 2 * ext + line);
    float* ext_low = scratch.data() + area;
    float* ext_high = ext_low + ext;
    float* tmp = ext_high + ext;
    for (int i = kNodeCount - 1; i >= 0; --i) {
        const Node& node = g.nodes[i];
        const Rect& r = node.rect;
        float* base = image.data() + static_cast<std::size_t>(r.y) * width + r.x;
        synthesise_columns(base, width, r.h, r.w, node.inv_y, f, scratch.data(), r.w);
        for (int row = 0; row < r.h; ++row)
            synthesise_row(scratch.data() + static_cast<std::size_t>(row) * r.w, r.w, node.inv_x, f,
                           base + static_cast<std::size_t>(row) * width, ext_low, ext_high, tmp);
    }
}

}  // namespace wsq
