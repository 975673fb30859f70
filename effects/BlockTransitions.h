#pragma once
#include <cstdint>

#include "effects/Frame32.h"

namespace effects {

// The stretch, slide, reveal and push transitions: each is one to four block
// transfers between rectangles worked out from W, H, X and Y.

// True for the table entries drawn here.
bool IsBlockTransition(int n);

// Draws entry n onto target, reading the outgoing picture from outgoing. The
// table's routines pass target itself as outgoing; a caller with the outgoing
// picture in a buffer of its own gets the same frame. Returns false, drawing
// nothing, when n is not one of these entries.
bool DrawBlockTransition(int n, const Frame32& target, const ConstFrame32& outgoing, const ConstFrame32& image,
                         int32_t W, int32_t H, int32_t X, int32_t Y);

}  // namespace effects
