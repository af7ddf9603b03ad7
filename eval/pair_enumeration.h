// Which pairs of images an evaluation compares, by the protocol of the public fingerprint
// verification competitions: genuine pairs are every pair of impressions of one finger,
// impostor pairs the first impression of each finger against the first of every other (or,
// on request, every image against every image of the other fingers). Each unordered pair is
// listed once; it is compared in both directions later.
#pragma once

#include <cstddef>
#include <vector>

#include "eval/image_set.h"

namespace eval {

enum class PairKind { Genuine, Impostor };

struct ImagePair {
    std::size_t a = 0;  // indexes into the image list; a comes before b in it
    std::size_t b = 0;
    PairKind kind = PairKind::Genuine;
};

// images must be grouped by finger with each finger's first impression first, as ImageSet
// delivers them. Genuine pairs come first, then impostor pairs, each in image order.
std::vector<ImagePair> enumerate_pairs(const std::vector<ImageEntry>& images, bool all_impostors);

const char* pair_kind_name(PairKind kind);  // "genuine", "impostor"

}  // namespace eval
