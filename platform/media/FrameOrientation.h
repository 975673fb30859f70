#pragma once
#include <QSize>

#include <cstddef>
#include <cstdint>

// How a clip's stored frames are turned for display, as its display matrix
// (the track header phones and cameras write) says: a quarter turn swaps the
// sides, and either axis may be mirrored. Only quarter turns and mirrors are
// taken; any other angle shows the frames as stored.
struct FrameOrientation {
    // The shown pixel (x, y) is the stored pixel (p, q): (p, q) = (y, x) when
    // transposed, else (x, y); then p counts from the right when flipP and q
    // from the bottom when flipQ.
    bool transpose = false;
    bool flipP = false;
    bool flipQ = false;

    bool isIdentity() const { return !transpose && !flipP && !flipQ; }
    // The size shown for a stored size.
    QSize shown(QSize stored) const { return transpose ? stored.transposed() : stored; }

    // From FFmpeg's display matrix (nine 32-bit numbers, 16.16 and 2.30 fixed
    // point); none given is the identity.
    static FrameOrientation fromDisplayMatrix(const int32_t* matrix);
};

// Writes the stored 32-bit pixels (width x height) into dst as shown: dst is
// orientation.shown(width x height) and its lines are dstStride bytes apart.
// Turned in tiles, so that reading down a column stays in the cache.
void orientPixels(const uint8_t* src, ptrdiff_t srcStride, int width, int height, uint8_t* dst,
                  ptrdiff_t dstStride, const FrameOrientation& orientation);
