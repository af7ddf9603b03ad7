// The working form of one template: the decoded minutiae, an x-index that turns an x window
// into a range of minutia indexes, and every minutia's eight nearest neighbours seen in its
// own frame. Built once per comparison for A and for B.
#pragma once

#include <cstdint>

#include "match/matcher_tables.h"
#include "match/template_matcher.h"

namespace match {

inline constexpr int kMinMinutiae = 8;
inline constexpr int kMinDecodedMinutiae = 4;
inline constexpr std::uint8_t kEmptySlot = 255;
// Decoding of a record whose count byte is below the minimum; both callers test the count byte
// first, so this code never leaves the matcher.
inline constexpr std::int32_t kDecodeFewMinutiae = 11;

// Neighbour search limits around a minutia.
inline constexpr int kNeighbourWindowX = 219;
inline constexpr int kNeighbourWindowY = 319;
inline constexpr int kNeighbourIndexReach = 220;
inline constexpr int kNeighbourMaxDistance = 220;

// An x-index of 2 x centre entries would need 2 x 65535 entries for an arbitrary record. Entry
// positions are centre + x, and an entry can hold |x| up to 511, so every occupied position of
// any record lies in a window of 1024 entries starting at max(0, centre - 512). The index keeps
// that window only and answers positions outside it as the full index would (below: the
// window's first entry, above: 0), so every centre is served and centres up to 512 use the
// plain index of 2 x centre entries. A centre of 0 gets one entry: every minutia is visited.
inline constexpr int kXIndexWindow = 1024;

struct IndexRange {
    int first;
    int last;  // inclusive; the range is empty when last < first
};

struct XIndex {
    std::int32_t centre;
    std::int32_t full_size;  // 2 x centre, at least 1
    std::int32_t base;       // first position held
    std::int32_t size;       // positions held
    std::int32_t entry[kXIndexWindow];

    // The entry at absolute position p of the full index.
    std::int32_t at(int p) const;
    // Indexes that may hold minutiae with x_lo <= x <= x_hi (relative x); callers check the
    // exact bounds. Minutiae in descending x are all found.
    IndexRange range(int x_lo, int x_hi) const;
};

// Eight nearest neighbours, nearest first; fields kept as parallel rows so that the scans read
// one row at a time.
struct NeighbourSlots {
    std::uint8_t index[kNeighbourSlots];               // kEmptySlot when unfilled
    std::uint8_t relative_direction[kNeighbourSlots];  // where the neighbour lies, 0..127
    std::int32_t distance[kNeighbourSlots];
    std::int32_t relative_orientation[kNeighbourSlots];  // wrap(neighbour's - own direction)
};

struct DecodedMinutia {
    std::int32_t x;
    std::int32_t y;
    std::int32_t direction;  // 0..127
};

// Every ordered pair (p, q) of one template's minutiae: the vector from q to p seen from p,
// polar(x_p - x_q, y_p - y_q, direction of p). The stages ask for these again and again (every
// candidate pair asks for its partners' vectors), so they are looked up once per template.
// Rows are padded to whole vectors of up to sixteen 32-bit lanes (the widest x86 vectors), so
// that the vector code that fills and scans them never needs a partial store or load.
inline constexpr int kPairLanes = 16;
inline constexpr int kPairStride = (kMaxMinutiae + kPairLanes - 1) / kPairLanes * kPairLanes;
struct PairGeometry {
    std::uint8_t relative_angle[kMaxMinutiae][kPairStride];
    std::uint16_t distance[kMaxMinutiae][kPairStride];  // the scaled lookup's, up to 7 x 211
};

struct DecodedTemplate {
    int count;
    int centre_x;
    int centre_y;
    int capacity;
    DecodedMinutia minutiae[kMaxMinutiae];
    NeighbourSlots slots[kMaxMinutiae];
    XIndex x_index;
    // Minutiae in descending x (ties allowed): a run of indexes then holds an x window.
    bool descending;
    PairGeometry pairs;  // for p, q below count

    // polar(x_p - x_q, y_p - y_q, direction of p).
    Polar polar_between(int p, int q) const {
        return {pairs.relative_angle[p][q], pairs.distance[p][q]};
    }
};

// Reads the header and the entries of a standard record (at most 400 bytes are read); 0 on
// success, kDecodeFewMinutiae, kMatchManyB (more than 92 minutiae) or kMatchCompactB.
std::int32_t decode_template(const std::uint8_t* record, DecodedTemplate& t);

// Builds t.x_index (and t.descending) from the minutiae and the centre x.
void build_x_index(DecodedTemplate& t);

// Fills t.pairs for every ordered pair of minutiae, with the best vector instructions of the
// processor; build_pair_geometry_plain is the plain loop that gives the same bytes.
void build_pair_geometry(const MatcherTables& tables, DecodedTemplate& t);
void build_pair_geometry_plain(const MatcherTables& tables, DecodedTemplate& t);

// Fills the eight nearest-neighbour slots of every minutia (needs the x-index and the pair
// geometry); the same two ways.
void build_neighbour_slots(DecodedTemplate& t);
void build_neighbour_slots_plain(DecodedTemplate& t);

// The instruction set that the vector code runs with on this processor ("AVX2", "EMU128", ...).
const char* vector_target_name();

}  // namespace match
