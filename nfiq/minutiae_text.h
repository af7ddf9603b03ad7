// The minutiae as text in the layouts other NFIQ 1.0 tools write, so that a dump can be diffed
// against theirs: the detailed list (a header, then "index : x, y : direction : reliability :
// type : appearing : feature id") and the x y theta quality list. Neighbour ridge counts are not
// computed here (they do not enter the grade), so the detailed lines end after the feature id.
#pragma once

#include <string>

#include "nfiq/minutia.h"

namespace nfiq {

std::string format_minutiae_list(const MinutiaList& minutiae, int width, int height);

// y from the bottom, theta in degrees counter-clockwise from east pointing away from the
// feature, quality = reliability in percent.
std::string format_xyt_list(const MinutiaList& minutiae, int height);

}  // namespace nfiq
