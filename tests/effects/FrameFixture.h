#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "effects/Frame32.h"

namespace effects_test {

// A frame that owns its pixels, with a guard ring around them: padding at the
// end of every row and a row above and below. A drawing that strays outside the
// frame but stays inside the allocation (which AddressSanitizer cannot see)
// changes the guard.
class TestFrame {
public:
    TestFrame(int32_t width, int32_t height);
    TestFrame(const TestFrame& other);
    TestFrame& operator=(const TestFrame& other);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    effects::Frame32 view();
    effects::ConstFrame32 view() const;
    uint32_t at(int32_t x, int32_t y) const;
    void set(int32_t x, int32_t y, uint32_t value);
    bool guardIntact() const;
    bool samePixels(const TestFrame& other) const;
    // "(x, y): got ... expected ..." for the first few differing pixels; empty when equal.
    std::string differences(const TestFrame& other, int limit = 5) const;

private:
    static constexpr int32_t kPad = 3;
    static constexpr uint32_t kGuard = 0xDEADBEEFu;
    int32_t width_;
    int32_t height_;
    int32_t stridePixels_;
    std::vector<uint32_t> buffer_;
};

// Pictures whose every pixel tells where it came from: its column, its row and
// which of the two pictures it belongs to. Alpha is always 0xFF.
enum class Picture { Outgoing = 0, Incoming = 1 };
uint32_t codedPixel(Picture picture, int32_t x, int32_t y);
struct Origin {
    Picture picture;
    int32_t x;
    int32_t y;
};
Origin originOf(uint32_t pixel);
TestFrame codedFrame(int32_t width, int32_t height, Picture picture);

// Rearranged copies of a frame: turned left to right, upside down, or with
// rows and columns exchanged (the result is height x width).
TestFrame mirroredLeftRight(const TestFrame& f);
TestFrame mirroredUpDown(const TestFrame& f);
TestFrame transposed(const TestFrame& f);

}  // namespace effects_test
