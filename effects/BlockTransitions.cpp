#include "effects/BlockTransitions.h"

#include <algorithm>

#include "effects/BlockTransfer.h"

namespace effects {
namespace {

// The operations of the family over one frame. Rectangles are (left, top,
// width, height); "own" transfers read the outgoing picture, the others the
// incoming one.
struct Ops {
    const Frame32& t;
    const ConstFrame32& out;
    const ConstFrame32& img;
    int32_t W, H;

    Rect32 all() const { return {0, 0, W, H}; }
    // The incoming rectangle shown in place.
    void copy(int32_t x, int32_t y, int32_t w, int32_t h) const { CopyRect(t, img, {x, y, w, h}); }
    // The whole incoming picture with its top-left corner at (x, y).
    void place(int32_t x, int32_t y) const { PlaceAt(t, img, x, y); }
    void stretch(Rect32 d, Rect32 s) const { StretchRect(t, d, img, s); }
    // The incoming rectangle (sx, sy, w, h) moved to (dx, dy).
    void move(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy) const {
        Blit(t, dx, dy, img, sx, sy, w, h);
    }
    // The outgoing rectangle at (sx, sy) moved to (dx, dy).
    void own(int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) const {
        Blit(t, dx, dy, out, sx, sy, w, h);
    }
    // The whole outgoing picture squeezed into d.
    void ownSqueeze(Rect32 d) const { StretchRect(t, d, out, all()); }

    // Pieces of the incoming picture that lie side by side, drawn a row at a
    // time together: shown in place, stretched, or moved as above.
    StretchJob shown(int32_t x, int32_t y, int32_t w, int32_t h) const { return {{x, y, w, h}, img, {x, y, w, h}}; }
    StretchJob stretched(Rect32 d, Rect32 s) const { return {d, img, s}; }
    StretchJob moved(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy) const {
        return {{dx, dy, w, h}, img, {sx, sy, w, h}};
    }
    void together(std::initializer_list<StretchJob> pieces) const { StretchRects(t, pieces); }
};

}  // namespace

bool IsBlockTransition(int n) {
    return (n >= 1 && n <= 13) || (n >= 16 && n <= 30) || (n >= 33 && n <= 57) || (n >= 129 && n <= 136) ||
           (n >= 173 && n <= 176);
}

bool DrawBlockTransition(int n, const Frame32& target, const ConstFrame32& outgoing, const ConstFrame32& image,
                         int32_t W, int32_t H, int32_t X, int32_t Y) {
    if (!IsBlockTransition(n)) return false;
    const Ops o{target, outgoing, image, W, H};
    const int32_t hx = X / 2, hy = Y / 2, hw = W / 2, hh = H / 2;

    switch (n) {
        // Along the width.
        case 1: o.stretch({W - X, 0, X, H}, o.all()); break;
        case 2: o.stretch({0, 0, X, H}, o.all()); break;
        case 3: o.place(W - X, 0); break;
        case 4: o.place(X - W, 0); break;
        case 5: o.copy(0, 0, X, H); break;
        case 6: o.copy(W - X, 0, X, H); break;
        case 7: o.stretch({0, 0, 2 * W - X, H}, {0, 0, X, H}); break;
        case 8: o.stretch({X - W, 0, 2 * W - X, H}, {W - X, 0, X, H}); break;
        case 9: o.stretch({X - W, 0, 3 * W - 2 * X, H}, {(W - X) / 2, 0, X, H}); break;
        case 10: o.stretch({(W - X) / 2, 0, X, H}, o.all()); break;
        case 11: o.copy((W - X) / 2, 0, X, H); break;
        case 12: o.together({o.shown(0, 0, hx, H), o.shown(W - hx, 0, hx, H)}); break;
        case 13:
            o.together({o.stretched({0, 0, hx, H}, {0, 0, hw, H}), o.stretched({W - hx, 0, hx, H}, {hw, 0, hw, H})});
            break;
        case 16:
            // Revealed in place, the rest filled by a thin strip next to the edge.
            o.together({o.shown(0, 0, X, H), o.stretched({X, 0, W - X, H}, {X, 0, std::min(W - X, W / 10), H})});
            break;
        case 17: {
            const int32_t s = std::max(0, W - X - W / 10);
            o.together({o.shown(W - X, 0, X, H), o.stretched({0, 0, W - X, H}, {s, 0, W - X - s, H})});
            break;
        }

        // Along the height.
        case 18: o.stretch({0, H - Y, W, Y}, o.all()); break;
        case 19: o.stretch({0, 0, W, Y}, o.all()); break;
        case 20: o.place(0, H - Y); break;
        case 21: o.place(0, Y - H); break;
        case 22: o.copy(0, 0, W, Y); break;
        case 23: o.copy(0, H - Y, W, Y); break;
        case 24: o.stretch({0, 0, W, 2 * H - Y}, {0, 0, W, Y}); break;
        case 25: o.stretch({0, Y - H, W, 2 * H - Y}, {0, H - Y, W, Y}); break;
        case 26: o.stretch({0, Y - H, W, 3 * H - 2 * Y}, {0, (H - Y) / 2, W, Y}); break;
        case 27: o.stretch({0, (H - Y) / 2, W, Y}, o.all()); break;
        case 28: o.copy(0, (H - Y) / 2, W, Y); break;
        case 29:
            o.copy(0, 0, W, hy);
            o.copy(0, H - hy, W, hy);
            break;
        case 30:
            o.stretch({0, 0, W, hy}, {0, 0, W, hh});
            o.stretch({0, H - hy, W, hy}, {0, hh, W, hh});
            break;
        case 33:
            o.copy(0, 0, W, Y);
            o.stretch({0, Y, W, H - Y}, {0, Y, W, std::min(H - Y, H / 10)});
            break;
        case 34: {
            const int32_t s = std::max(0, H - Y - H / 10);
            o.copy(0, H - Y, W, Y);
            o.stretch({0, 0, W, H - Y}, {0, s, W, H - Y - s});
            break;
        }

        // From and to the corners and the centre.
        case 35: o.stretch({W - X, H - Y, X, Y}, o.all()); break;
        case 36: o.stretch({W - X, 0, X, Y}, o.all()); break;
        case 37: o.stretch({0, 0, X, Y}, o.all()); break;
        case 38: o.stretch({0, H - Y, X, Y}, o.all()); break;
        case 39: o.place(W - X, H - Y); break;
        case 40: o.place(W - X, Y - H); break;
        case 41: o.place(X - W, Y - H); break;
        case 42: o.place(X - W, H - Y); break;
        case 43: o.copy(0, 0, X, Y); break;
        case 44: o.copy(0, H - Y, X, Y); break;
        case 45: o.copy(W - X, H - Y, X, Y); break;
        case 46: o.copy(W - X, 0, X, Y); break;
        case 47: o.stretch({0, 0, 2 * W - X, 2 * H - Y}, {0, 0, X, Y}); break;
        case 48: o.stretch({0, Y - H, 2 * W - X, 2 * H - Y}, {0, H - Y, X, Y}); break;
        case 49: o.stretch({X - W, Y - H, 2 * W - X, 2 * H - Y}, {W - X, H - Y, X, Y}); break;
        case 50: o.stretch({X - W, 0, 2 * W - X, 2 * H - Y}, {W - X, 0, X, Y}); break;
        case 51:
            o.stretch({X - W, Y - H, 3 * W - 2 * X, 3 * H - 2 * Y}, {(W - X) / 2, (H - Y) / 2, X, Y});
            break;
        case 52: o.stretch({(W - X) / 2, (H - Y) / 2, X, Y}, o.all()); break;
        case 53: o.copy((W - X) / 2, (H - Y) / 2, X, Y); break;
        case 54:
            // Everything but the rectangle from (hx, hy) to (W - hx, H - hy):
            // four bands instead of a clipping region with a hole.
            o.together({o.shown(0, 0, W, hy), o.shown(0, H - hy, W, hy), o.shown(0, hy, hx, H - 2 * hy),
                        o.shown(W - hx, hy, hx, H - 2 * hy)});
            break;
        case 55:
            o.together({o.shown(0, 0, hx, hy), o.shown(0, H - hy, hx, hy), o.shown(W - hx, H - hy, hx, hy),
                        o.shown(W - hx, 0, hx, hy)});
            break;
        case 56:
            o.together({o.stretched({0, 0, hx, hy}, {0, 0, hw, hh}), o.stretched({0, H - hy, hx, hy}, {0, hh, hw, hh}),
                        o.stretched({W - hx, H - hy, hx, hy}, {hw, hh, hw, hh}),
                        o.stretched({W - hx, 0, hx, hy}, {hw, 0, hw, hh})});
            break;
        case 57:
            // Each quarter slides in from its own side.
            o.together({o.moved(0, 0, hw, hh, hx - hw, 0), o.moved(hw, 0, hw, hh, hw, hy - hh),
                        o.moved(hw, hh, hw, hh, W - hx, hh), o.moved(0, hh, hw, hh, 0, H - hy)});
            break;

        // Pushes: the outgoing picture moves (or is squeezed) out as the
        // incoming one enters, far edge first.
        case 129:
            o.own(X, 0, W - X, H, 0, 0);
            o.move(W - X, 0, X, H, 0, 0);
            break;
        case 130:
            o.own(0, 0, W - X, H, X, 0);
            o.move(0, 0, X, H, W - X, 0);
            break;
        case 131:
            o.ownSqueeze({X, 0, W - X, H});
            o.move(W - X, 0, X, H, 0, 0);
            break;
        case 132:
            o.ownSqueeze({0, 0, W - X, H});
            o.move(0, 0, X, H, W - X, 0);
            break;
        case 133:
            o.own(0, Y, W, H - Y, 0, 0);
            o.move(0, H - Y, W, Y, 0, 0);
            break;
        case 134:
            o.own(0, 0, W, H - Y, 0, Y);
            o.move(0, 0, W, Y, 0, H - Y);
            break;
        case 135:
            o.ownSqueeze({0, Y, W, H - Y});
            o.move(0, H - Y, W, Y, 0, 0);
            break;
        case 136:
            o.ownSqueeze({0, 0, W, H - Y});
            o.move(0, 0, W, Y, 0, H - Y);
            break;

        // Slide-outs: only the outgoing picture moves, uncovering the incoming one.
        case 173:
            o.own(X, 0, W - X, H, 0, 0);
            o.copy(0, 0, X, H);
            break;
        case 174:
            o.own(0, 0, W - X, H, X, 0);
            o.copy(W - X, 0, X, H);
            break;
        case 175:
            o.own(0, Y, W, H - Y, 0, 0);
            o.copy(0, 0, W, Y);
            break;
        case 176:
            o.own(0, 0, W, H - Y, 0, Y);
            o.copy(0, H - Y, W, Y);
            break;
    }
    return true;
}

}  // namespace effects
