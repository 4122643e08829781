// The plain path's count: two scalar multiplies per term and sample, which
// the compiler turns into vector ones of its choosing, so no probes and no
// bound.
#include "window_path_costs.h"

extern const WindowPathDescriptor plain_window_path;

extern const WindowPathCosts plain_path_costs;
const WindowPathCosts plain_path_costs{.path = &plain_window_path,
                                       .multiplies_per_term_sample = 2};
