// The serial reference that every test of the filter compares against: the
// smoothing filter as the straightforward loop nest, written for clarity, with
// sums wide enough never to overflow.
#pragma once

#include "picture.h"

// `passes` passes of the filter over `input`. When `last_input` is given it
// receives the input of the last pass (the source after the call).
Picture reference_smooth(const Picture& input, int passes, int radius,
                         Picture* last_input = nullptr);
