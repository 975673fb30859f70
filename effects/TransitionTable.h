#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "effects/Frame32.h"
#include "effects/Random.h"

namespace effects {

// A transition number: 1..176 are table entries, 0 means the caller draws the
// frame itself.
using TShowStyle = int32_t;
using TPercent = int32_t;  // 0..100

constexpr TShowStyle TransitionCount = 176;

// What a routine may need besides the two pictures.
struct EffectContext {
    // Stands for the incoming bitmap's handle: the same for every frame of one
    // transition and normally different between transitions (an identifier of
    // the incoming picture object, say). It seeds the entries whose pattern must
    // stay put while the progress grows, and picks the turning direction of
    // the rotating ones.
    uint32_t PatternKey = 0;
    // The program's generator; the seeded entries put its seed back afterwards,
    // the ragged-edge entries advance it.
    EffectRandom& Random;
};

// A transition routine. Display holds the outgoing picture on entry and the
// frame of this progress on return; Image is the incoming picture, the same
// size. X and Y are the progress as distances along the width and the height
// (SpanForProgress), Progress is 1..99.
using TEffectProc = void (*)(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X,
                             int32_t Y, int32_t Progress, const EffectContext& Context);

struct TEffect {
    std::string_view Name;
    TEffectProc Proc;
};

// Indexed by transition number. Element 0 is no entry: it carries the name
// "Custom" that number 0 goes by, and no routine.
extern const std::array<TEffect, TransitionCount + 1> TransitionEffects;

// The name that number 0 is shown and looked up as.
constexpr std::string_view CustomStyleName = "Custom";

// Looks a name up without regard to case, first as "Custom" (0) and then
// through the table in order, so the first of two equal names wins. On a match
// sets style and returns true; otherwise leaves style as it was.
bool LookupTransitionName(std::string_view name, TShowStyle& style);

// Appends the 176 names in table order, keeping what the list already holds.
void AppendTransitionNames(std::vector<std::string>& list);

}  // namespace effects
