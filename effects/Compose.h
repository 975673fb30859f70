#pragma once
#include <cstdint>

#include "effects/Frame32.h"
#include "effects/TransitionTable.h"

namespace effects {

// One frame of a transition, as the picture show control and the export both
// make it: the outgoing picture is copied into display, then the incoming one
// is drawn over it for this progress (DrawTransition). Progress 0 (or less)
// leaves the outgoing picture, 100 (or more) gives the incoming one, and the
// table's routine runs only in between. Style 0 draws nothing between 1 and 99:
// the caller draws those frames itself. outgoing may be display itself.
// Returns false, leaving display alone, when the three sizes differ or a
// picture is empty, or style is not 0..176.
bool ComposeTransitionFrame(const Frame32& display, const ConstFrame32& outgoing, const ConstFrame32& incoming,
                            TShowStyle style, int32_t progress, const EffectContext& context);

// The part after the outgoing picture has been copied, for a caller that does
// something in between: display holds the outgoing picture on entry. proc may
// be null (nothing drawn between 1 and 99). Returns false when the sizes
// differ or a picture is empty.
bool DrawTransition(const Frame32& display, const ConstFrame32& incoming, TEffectProc proc, int32_t progress,
                    const EffectContext& context);

}  // namespace effects
