// The station's bitmaps live in a static library; a static library's resources register only
// when something refers to them, so whoever draws them calls this once first.
#pragma once

void init_station_resources();
