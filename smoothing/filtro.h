// The smoothing filter. Each smoothing program links exactly one version of
// it; the versions differ only in where the parallel loop sits.
#pragma once

#include "raster.h"

// Runs `passes` smoothing passes of window radius `radius` from `src` into
// `dst`, two distinct rasters of rows x cols pixels; between passes `dst` is
// copied back over `src`. Returns 0, or -3 (no pass run, both rasters
// unchanged) when the weights can't be allocated or the radius lies outside
// 0..max_radius.
int Filtro(int passes, int radius, RowTable src, RowTable dst, int rows, int cols);
