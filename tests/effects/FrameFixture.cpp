/*
 * Provides an owned test frame whose pixels sit inside a guard ring of kGuard cells, plus coded
 * pictures and rearranged copies that tests use to build expected results. The vector holds one
 * guard row, then height rows of width pixels each followed by kPad guard cells, then another
 * guard row. view() hands effects a frame that starts one stride in, so any write past a row end
 * or above or below the picture changes a guard cell that guardIntact() finds. codedPixel packs
 * picture, row and column into each pixel so that originOf recovers where a drawn pixel came from.
 */
#include "tests/effects/FrameFixture.h"

#include <sstream>

namespace effects_test {

// The whole allocation starts as kGuard; for a 4 x 3 frame the stride is 7 and the vector holds 7
// * 5 = 35 cells.
TestFrame::TestFrame(int32_t width, int32_t height)
    : width_(width), height_(height), stridePixels_(width + kPad),
      buffer_(size_t(stridePixels_) * size_t(height + 2), kGuard) {
    // Only the interior is painted opaque black, so every cell still equal to kGuard afterwards is
    // a guard cell.
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) set(x, y, 0xFF000000u);
}

TestFrame::TestFrame(const TestFrame& other) = default;
TestFrame& TestFrame::operator=(const TestFrame& other) = default;

// The view skips the top guard row; the byte stride is stridePixels_ * 4 because each pixel is one
// uint32_t, so the pad cells lie between consecutive rows.
effects::Frame32 TestFrame::view() {
    return {reinterpret_cast<uint8_t*>(buffer_.data() + stridePixels_), ptrdiff_t(stridePixels_) * 4, width_,
            height_};
}

effects::ConstFrame32 TestFrame::view() const {
    return {reinterpret_cast<const uint8_t*>(buffer_.data() + stridePixels_), ptrdiff_t(stridePixels_) * 4, width_,
            height_};
}

// Row y is stored at y + 1 to step over the top guard row; callers keep x in [0, width) and y in
// [0, height).
uint32_t TestFrame::at(int32_t x, int32_t y) const { return buffer_[size_t(y + 1) * size_t(stridePixels_) + size_t(x)]; }
void TestFrame::set(int32_t x, int32_t y, uint32_t v) { buffer_[size_t(y + 1) * size_t(stridePixels_) + size_t(x)] = v; }

// Checks all three parts of the ring: the first and last stride-long rows of the vector and the
// kPad cells after each row's width pixels.
bool TestFrame::guardIntact() const {
    const size_t stride = size_t(stridePixels_);
    auto untouched = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i)
            if (buffer_[i] != kGuard) return false;
        return true;
    };
    if (!untouched(0, stride) || !untouched(size_t(height_ + 1) * stride, stride)) return false;
    for (int32_t y = 0; y < height_; ++y)
        if (!untouched(size_t(y + 1) * stride + size_t(width_), size_t(kPad))) return false;
    return true;
}

// A limit of 1 stops the scan at the first mismatch.
bool TestFrame::samePixels(const TestFrame& other) const { return differences(other, 1).empty(); }

std::string TestFrame::differences(const TestFrame& other, int limit) const {
    // A size mismatch returns non-empty text, so samePixels reports false without comparing
    // pixels.
    if (width_ != other.width_ || height_ != other.height_) return "sizes differ";
    std::ostringstream out;
    int found = 0;
    for (int32_t y = 0; y < height_ && found < limit; ++y)
        for (int32_t x = 0; x < width_ && found < limit; ++x)
            if (at(x, y) != other.at(x, y)) {
                // Pixel values are printed in hex, then std::dec is restored so the next
                // coordinates print in decimal.
                out << "(" << x << ", " << y << "): got " << std::hex << at(x, y) << " expected " << other.at(x, y)
                    << std::dec << "; ";
                ++found;
            }
    return out.str();
}

// Bit 23 holds the picture, bits 12 to 22 the row and bits 0 to 11 the column; Incoming at (3, 5)
// gives 0xFF805003. Coordinates repeat beyond 4095 columns or 2047 rows.
uint32_t codedPixel(Picture picture, int32_t x, int32_t y) {
    return 0xFF000000u | (uint32_t(picture) << 23) | (uint32_t(y & 0x7FF) << 12) | uint32_t(x & 0xFFF);
}

// Inverse of codedPixel within its coordinate ranges; the alpha byte is ignored.
Origin originOf(uint32_t pixel) {
    return {Picture((pixel >> 23) & 1), int32_t(pixel & 0xFFF), int32_t((pixel >> 12) & 0x7FF)};
}

TestFrame codedFrame(int32_t width, int32_t height, Picture picture) {
    TestFrame f(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) f.set(x, y, codedPixel(picture, x, y));
    return f;
}

// Column x of the result takes column width - 1 - x of f, so a 5-wide frame maps column 0 to
// column 4.
TestFrame mirroredLeftRight(const TestFrame& f) {
    TestFrame m(f.width(), f.height());
    for (int32_t y = 0; y < f.height(); ++y)
        for (int32_t x = 0; x < f.width(); ++x) m.set(x, y, f.at(f.width() - 1 - x, y));
    return m;
}

TestFrame mirroredUpDown(const TestFrame& f) {
    TestFrame m(f.width(), f.height());
    for (int32_t y = 0; y < f.height(); ++y)
        for (int32_t x = 0; x < f.width(); ++x) m.set(x, y, f.at(x, f.height() - 1 - y));
    return m;
}

// The result is built height x width and pixel (x, y) of f lands at (y, x).
TestFrame transposed(const TestFrame& f) {
    TestFrame t(f.height(), f.width());
    for (int32_t y = 0; y < f.height(); ++y)
        for (int32_t x = 0; x < f.width(); ++x) t.set(y, x, f.at(x, y));
    return t;
}

}  // namespace effects_test
