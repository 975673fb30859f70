#include "slideshow/export/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

QImage pattern(int w, int h, QImage::Format format) {
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgba(x * 7 + y * 3, (x ^ y) * 5, x * y / 40, 120 + (x + y) % 100);
    }
    return picture.convertToFormat(format);
}

// A large image's copy keeps its pixels, layout and format, starts on a large
// page and stays usable after the image it was copied from is gone; a small
// image is kept as it is.
TEST(LargePages, ImagesAreCopiedWithTheirPixels) {
    struct Case {
        const char* name;
        int width, height;
        QImage::Format format;
        bool copied;
    };
    const Case cases[] = {
        {"full HD, opaque", 1920, 1080, QImage::Format_RGB32, true},
        {"odd sides, premultiplied", 1001, 777, QImage::Format_ARGB32_Premultiplied, true},
        {"under 2 MB", 500, 300, QImage::Format_RGB32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage copy, reference;
        {
            const QImage original = pattern(c.width, c.height, c.format);
            reference = original.copy();
            copy = OnLargePages(original);
            EXPECT_EQ(copy.constBits() != original.constBits(), c.copied);
        }
        EXPECT_EQ(copy.format(), c.format);
        EXPECT_EQ(copy.bytesPerLine(), reference.bytesPerLine());
        EXPECT_EQ(copy, reference);
        if (c.copied) EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.constBits()) % kLargePage, 0u);
    }
}

// Frame buffers in containers: a frame's worth starts on a large page, grows
// and shrinks keeping its bytes, and small buffers work as well.
TEST(LargePages, ContainersHoldFramesOnLargePages) {
    std::vector<uint8_t, LargePageAllocator<uint8_t>> frame(size_t(1920) * 1080 * 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.data()) % kLargePage, 0u);
    for (size_t i = 0; i < frame.size(); i += 4093) frame[i] = uint8_t(i);
    auto moved = std::move(frame);
    moved.resize(moved.size() * 2);
    for (size_t i = 0; i < moved.size() / 2; i += 4093) ASSERT_EQ(moved[i], uint8_t(i)) << i;
    std::vector<uint32_t, LargePageAllocator<uint32_t>> small(10, 7u);
    EXPECT_EQ(small[9], 7u);
}

}  // namespace
