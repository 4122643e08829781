// The weights of the smoothing window.
#pragma once

#include <cstdint>

// Above this radius a channel sum of a full window could exceed 32 bits.
inline constexpr int max_radius = 42;

// The (2R + 1) x (2R + 1) weights (R - |dy|)^2 + (R - |dx|)^2 + 1 as a table of
// kernel rows over one block: entry [R + dy][R + dx].
using WeightKernel = std::int32_t**;

// Builds the kernel of radius R (0 <= R <= max_radius); nullptr when either
// allocation fails.
WeightKernel make_kernel(int radius);

// Releases the kernel block, then its row table.
void free_kernel(WeightKernel kernel);
