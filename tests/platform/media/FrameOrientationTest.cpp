#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <vector>

#include "platform/media/FrameOrientation.h"

extern "C" {
#include <libavutil/display.h>
}

namespace {

// Every pixel a number of its own.
QImage numbered(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | uint32_t(y) << 12 | uint32_t(x));
    return image;
}

// The shown picture straight from the matrix's formula: each stored point
// (p, q) goes to (a p + c q, b p + d q), then the whole is moved to start at 0.
QImage byTheFormula(const QImage& stored, const int32_t* m) {
    const int a = m[0] / 65536, b = m[1] / 65536, c = m[3] / 65536, d = m[4] / 65536;
    const int w = stored.width(), h = stored.height();
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& [p, q] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}}) {
        minX = std::min(minX, a * p + c * q);
        maxX = std::max(maxX, a * p + c * q);
        minY = std::min(minY, b * p + d * q);
        maxY = std::max(maxY, b * p + d * q);
    }
    QImage shown(maxX - minX + 1, maxY - minY + 1, QImage::Format_RGB32);
    for (int q = 0; q < h; ++q)
        for (int p = 0; p < w; ++p) shown.setPixel(a * p + c * q - minX, b * p + d * q - minY, stored.pixel(p, q));
    return shown;
}

}  // namespace

// Every quarter turn with and without a mirror, at sizes around the tiles'
// (lines of 1, 31, 32, 33 and 70 pixels), into lines padded past the picture.
TEST(FrameOrientation, TurnsAsTheDisplayMatrixSays) {
    const struct {
        double angle;
        bool hflip, vflip;
    } matrices[] = {{0, false, false}, {90, false, false}, {180, false, false}, {-90, false, false},
                    {0, true, false},  {0, false, true},   {90, true, false},   {-90, true, false}};
    const QSize sizes[] = {{1, 1}, {1, 33}, {33, 1}, {31, 32}, {70, 33}, {33, 70}, {64, 64}};
    for (const auto& mc : matrices) {
        int32_t m[9];
        av_display_rotation_set(m, mc.angle);
        av_display_matrix_flip(m, mc.hflip, mc.vflip);
        const FrameOrientation o = FrameOrientation::fromDisplayMatrix(m);
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << "angle " << mc.angle << " hflip " << mc.hflip << " vflip " << mc.vflip
                                            << " " << size.width() << "x" << size.height());
            const QImage stored = numbered(size.width(), size.height());
            const QImage expected = byTheFormula(stored, m);
            ASSERT_EQ(o.shown(size), expected.size());
            const QSize shown = o.shown(size);
            const ptrdiff_t stride = (shown.width() + 5) * 4;
            std::vector<uint8_t> out(size_t(stride) * shown.height(), 0xAB);
            orientPixels(stored.constBits(), stored.bytesPerLine(), size.width(), size.height(), out.data(), stride, o);
            QImage got(out.data(), shown.width(), shown.height(), stride, QImage::Format_RGB32);
            EXPECT_EQ(got, expected);
            // The padding after each line is left as it was.
            for (int y = 0; y < shown.height(); ++y)
                for (ptrdiff_t i = ptrdiff_t(shown.width()) * 4; i < stride; ++i)
                    ASSERT_EQ(out[size_t(y * stride + i)], 0xAB);
        }
    }
}

TEST(FrameOrientation, AnglesBetweenQuartersAndNoMatrixShowTheFrameAsStored) {
    int32_t m[9];
    av_display_rotation_set(m, 45);
    EXPECT_TRUE(FrameOrientation::fromDisplayMatrix(m).isIdentity());
    EXPECT_TRUE(FrameOrientation::fromDisplayMatrix(nullptr).isIdentity());
    const int32_t zero[9] = {};
    EXPECT_TRUE(FrameOrientation::fromDisplayMatrix(zero).isIdentity());
}
