/*
 * Works out where each subband lies in the transformed image by splitting the full rectangle into
 * quadrants again and again. split needs the parent's rectangle and flags, so make_geometry fills
 * a node before it splits it. Quadrants that are split no further become subbands, and the 64 of
 * them tile the image without gaps or overlap.
 */
#include "wsq/geometry.h"

namespace wsq {
namespace {

// The four quadrants of a node, in the order TL, TR, BL, BR; each child's flags follow its
// position (right-hand children are inverted in x, bottom ones in y).
std::array<Node, 4> split(const Node& n) {
    const Rect& r = n.rect;
    // A width of 5 splits into 3 and 2, or into 2 and 3 when inverted. The other half takes the
    // remainder, so odd sizes lose nothing.
    const int wl = n.inv_x ? r.w / 2 : (r.w + 1) / 2;
    const int ht = n.inv_y ? r.h / 2 : (r.h + 1) / 2;
    const int wr = r.w - wl;
    const int hb = r.h - ht;
    return {Node{{r.x, r.y, wl, ht}, false, false}, Node{{r.x + wl, r.y, wr, ht}, true, false},
            Node{{r.x, r.y + ht, wl, hb}, false, true}, Node{{r.x + wl, r.y + ht, wr, hb}, true, true}};
}

void set_subbands(Geometry& g, int first, const Node& parent) {
    const std::array<Node, 4> q = split(parent);
    for (int i = 0; i < 4; ++i) g.subbands[first + i] = q[i].rect;
}

}  // namespace

Geometry make_geometry(int width, int height) {
    Geometry g;
    auto& n = g.nodes;
    n[0] = Node{{0, 0, width, height}, false, false};
    const auto q0 = split(n[0]);
    n[1] = q0[0];
    n[2] = q0[1];
    n[3] = q0[2];
    const auto q1 = split(n[1]);
    // Numbered out of tree order, but children still have higher numbers than their parent: a pass
    // over 0..19 meets parents first, and the reverse pass meets children first.
    n[14] = q1[0];
    n[4] = q1[1];
    n[5] = q1[2];
    g.subbands[51] = q1[3].rect;
    const auto q4 = split(n[4]);
    for (int i = 0; i < 4; ++i) n[6 + i] = q4[i];
    const auto q5 = split(n[5]);
    for (int i = 0; i < 4; ++i) n[10 + i] = q5[i];
    const auto q14 = split(n[14]);
    for (int i = 0; i < 4; ++i) n[15 + i] = q14[i];
    const auto q15 = split(n[15]);
    n[19] = q15[0];
    g.subbands[4] = q15[1].rect;
    g.subbands[5] = q15[2].rect;
    g.subbands[6] = q15[3].rect;

    set_subbands(g, 0, n[19]);
    set_subbands(g, 7, n[16]);
    set_subbands(g, 11, n[17]);
    set_subbands(g, 15, n[18]);
    for (int i = 0; i < 4; ++i) set_subbands(g, 19 + 4 * i, n[6 + i]);
    for (int i = 0; i < 4; ++i) set_subbands(g, 35 + 4 * i, n[10 + i]);
    set_subbands(g, 52, n[2]);
    set_subbands(g, 56, n[3]);
    set_subbands(g, 60, q0[3]);
    return g;
}

int block_of_subband(int k) { return k < kBlockFirstSubband[1] ? 0 : (k < kBlockFirstSubband[2] ? 1 : 2); }

}  // namespace wsq
