/*
 * Builds one transition frame. ComposeTransitionFrame checks the style and sizes, copies the
 * outgoing picture into display, then hands off to DrawTransition. DrawTransition settles the two
 * ends of progress itself and calls the table's routine only in between, with a span from
 * SpanForProgress.
 */
#include "effects/Compose.h"

#include "effects/BlockTransfer.h"
#include "effects/MulDiv.h"

namespace effects {
namespace {

bool sameSize(const ConstFrame32& a, const ConstFrame32& b) { return a.Width == b.Width && a.Height == b.Height; }

}  // namespace

bool DrawTransition(const Frame32& display, const ConstFrame32& incoming, TEffectProc proc, int32_t progress,
                    const EffectContext& context) {
    if (display.empty() || incoming.empty() || !sameSize(display, incoming)) return false;
    // Display already holds the outgoing picture, so there is nothing to draw.
    if (progress <= 0) return true;
    if (progress >= 100) {
        CopyFrame(display, incoming);
        return true;
    }
    if (!proc) return true;
    const int32_t W = display.Width, H = display.Height;
    // For example, W=200, H=100 and progress 30 give X = MulDiv(200,30,100) = 60 and Y =
    // MulDiv(60,100,200) = 30.
    const TransitionSpan span = SpanForProgress(W, H, progress);
    // Our stretches always drop or repeat whole rows and columns, which is the
    // colour-on-colour mode the routines are made for; nothing to set here.
    proc(display, incoming, W, H, span.X, span.Y, progress, context);
    return true;
}

bool ComposeTransitionFrame(const Frame32& display, const ConstFrame32& outgoing, const ConstFrame32& incoming,
                            TShowStyle style, int32_t progress, const EffectContext& context) {
    if (style < 0 || style > TransitionCount) return false;
    if (display.empty() || outgoing.empty() || incoming.empty()) return false;
    if (!sameSize(display, outgoing) || !sameSize(display, incoming)) return false;
    // DrawTransition expects display to hold the outgoing picture on entry, so this copy must come
    // first.
    CopyFrame(display, outgoing);
    return DrawTransition(display, incoming, TransitionEffects[size_t(style)].Proc, progress, context);
}

}  // namespace effects
