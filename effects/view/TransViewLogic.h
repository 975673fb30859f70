#pragma once
#include <cstdint>

#include "effects/TransitionTable.h"

// The display-free rules of the picture show control: how far one step moves
// the progress, when a run is over, and where the picture sits in the client
// area.
namespace effects {

// Step 0 would never move; more than 100 is kept just below a whole run.
uint16_t ClampedStep(uint16_t step);

// The progress added by one step. With exact timing it follows the time that
// really passed since the last step (step per delay), so a late step catches
// up; otherwise it is the step itself.
int32_t ProgressIncrement(uint16_t step, uint16_t delay, bool exactTiming, uint32_t elapsedMs);

// The progress after one step of increment d, forward towards 100 or backward
// towards 0, never beyond either end.
TPercent NextProgress(TPercent progress, int32_t d, bool reverse);

// Whether a run at this progress goes on in this direction.
inline bool RunGoesOn(TPercent progress, bool reverse) { return reverse ? progress != 0 : progress != 100; }

struct ViewRect {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const ViewRect&) const = default;
};

struct DisplayLayout {
    int32_t ClientWidth = 0, ClientHeight = 0;
    int32_t FrameWidth = 0;
    int32_t PictureWidth = 0, PictureHeight = 0;
    bool Center = false, Stretch = false, Proportional = false;
};

// Where the shown frame goes in the client area. Without Stretch a picture
// keeps its own size, even when larger than the client area, unless
// Proportional fits a larger one in keeping its aspect.
ViewRect ComputeDisplayRect(const DisplayLayout& layout);

}  // namespace effects
