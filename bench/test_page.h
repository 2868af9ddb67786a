// The benchmark's test page: a 24-bit preview of a printed page, with gradients, a grey ramp,
// colour patches, rings, ruled lines and a grid, so that no stretch of it is one flat colour.
#pragma once

#include "kelvo_host.h"

// The page at width x height pixels, row 0 on top.
ImageHandle *MakeTestPage(int width, int height);
