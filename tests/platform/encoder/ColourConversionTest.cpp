#include "platform/encoder/ColourConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using encoder::bgraToYuv420;
using encoder::Yuv420View;

uint32_t bgra(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// BT.601 limited range, in floating point.
struct Yuv {
    double y, u, v;
};
Yuv reference(double r, double g, double b) {
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    return {16 + y * 219 / 255, 128 + (b - y) / 1.772 * 224 / 255, 128 + (r - y) / 1.402 * 224 / 255};
}

struct Planes {
    int width, height, cw, ch;
    std::vector<uint8_t> y, u, v;
    Planes(int w, int h)
        : width(w), height(h), cw((w + 1) / 2), ch((h + 1) / 2), y(size_t(w) * h), u(size_t(cw) * ch),
          v(size_t(cw) * ch) {}
    Yuv420View view() {
        Yuv420View out;
        out.planes[0] = y.data();
        out.planes[1] = u.data();
        out.planes[2] = v.data();
        out.strides[0] = width;
        out.strides[1] = out.strides[2] = cw;
        return out;
    }
};

void convert(const std::vector<uint32_t>& pixels, int width, int height, int stridePixels, Planes& out) {
    bgraToYuv420(reinterpret_cast<const uint8_t*>(pixels.data()), stridePixels * 4, width, height, out.view());
}

// Flat colours come out as the standard's values, within rounding, in every
// sample, including the odd last row and column (a 7x5 frame in a wider buffer).
TEST(ColourConversion, FlatColoursGiveTheStandardValues) {
    const struct {
        int r, g, b;
    } colours[] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},    {0, 255, 0},
                   {0, 0, 255},   {128, 128, 128}, {200, 120, 40}, {17, 230, 181}};
    for (const auto& c : colours) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        const int width = 7, height = 5, stride = 9;
        std::vector<uint32_t> pixels(size_t(stride) * height, bgra(c.r, c.g, c.b));
        Planes out(width, height);
        convert(pixels, width, height, stride, out);
        const Yuv want = reference(c.r, c.g, c.b);
        for (uint8_t y : out.y) EXPECT_LE(std::abs(y - want.y), 0.51);
        for (uint8_t u : out.u) EXPECT_LE(std::abs(u - want.u), 0.51);
        for (uint8_t v : out.v) EXPECT_LE(std::abs(v - want.v), 0.51);
    }
}

// Each chroma sample is the mean of its own 2x2 pixels: blocks whose two rows
// differ in colour give the mean of both rows, each block its own, and the odd
// column and row take their own colour, not a neighbour's. Wide enough for the
// vector rows' full steps and their tail, in both ways of converting.
TEST(ColourConversion, ChromaComesFromItsOwnTwoByTwoPixels) {
    const int width = 69, height = 5;
    std::vector<uint32_t> pixels(size_t(width) * height);
    // Top and bottom row of a block differ in every channel.
    auto colourOf = [](int x, int y) {
        const int bx = x / 2, by = y / 2, lower = y & 1;
        return bgra((40 + 7 * bx + 120 * lower) & 0xFF, (200 - 60 * by - 90 * lower) & 0xFF, (30 + 5 * bx + 60 * (by + lower)) & 0xFF);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = colourOf(x, y);
    for (const auto way : {encoder::ConversionWay::Best, encoder::ConversionWay::Plain}) {
        SCOPED_TRACE(way == encoder::ConversionWay::Best ? "best" : "plain");
        Planes out(width, height);
        bgraToYuv420(reinterpret_cast<const uint8_t*>(pixels.data()), width * 4, width, height, out.view(), way);
        for (int by = 0; by < out.ch; ++by)
            for (int bx = 0; bx < out.cw; ++bx) {
                double r = 0, g = 0, b = 0;
                for (int y = 2 * by; y < 2 * by + 2; ++y)
                    for (int x = 2 * bx; x < 2 * bx + 2; ++x) {
                        // The odd last row and column stand in for the missing ones.
                        const uint32_t p = colourOf(std::min(x, width - 1), std::min(y, height - 1));
                        r += ((p >> 16) & 0xFF) / 4.0;
                        g += ((p >> 8) & 0xFF) / 4.0;
                        b += (p & 0xFF) / 4.0;
                    }
                const Yuv want = reference(r, g, b);
                EXPECT_LE(std::abs(out.u[size_t(by) * out.cw + bx] - want.u), 0.51) << bx << "," << by;
                EXPECT_LE(std::abs(out.v[size_t(by) * out.cw + bx] - want.v), 0.51) << bx << "," << by;
            }
    }
}

// Against the FFmpeg scaler the encoder used for this conversion before: on a
// smooth picture (where the two chroma filters agree) every sample is within
// one level, so exported colours did not move.
TEST(ColourConversion, AgreesWithTheScalerOnASmoothPicture) {
    const int width = 320, height = 180;
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = bgra(x * 255 / width, y * 255 / height, 255 - (x + y) * 255 / (width + height));
    Planes ours(width, height), theirs(width, height);
    convert(pixels, width, height, width, ours);

    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(pixels.data())};
    const int srcStride[1] = {width * 4};
    uint8_t* dst[3] = {theirs.y.data(), theirs.u.data(), theirs.v.data()};
    const int dstStride[3] = {width, theirs.cw, theirs.cw};
    sws_scale(sws, src, srcStride, 0, height, dst, dstStride);
    sws_freeContext(sws);

    auto maxDifference = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int rowLength, int rows) {
        int most = 0;
        // The scaler's filters reach past the edges differently; compare inside.
        for (int y = 2; y < rows - 2; ++y)
            for (int x = 2; x < rowLength - 2; ++x)
                most = std::max(most, std::abs(a[size_t(y) * rowLength + x] - b[size_t(y) * rowLength + x]));
        return most;
    };
    EXPECT_LE(maxDifference(ours.y, theirs.y, width, height), 1);
    EXPECT_LE(maxDifference(ours.u, theirs.u, ours.cw, ours.ch), 1);
    EXPECT_LE(maxDifference(ours.v, theirs.v, ours.cw, ours.ch), 1);
}

// The vector rows give the plain rows' samples to the bit: every colour once
// (a 4096x4096 frame, so each chroma sample mixes four different colours), and
// noise at sizes and strides that leave every kind of tail, with planes at
// every alignment the rows may start at.
TEST(ColourConversion, VectorRowsGiveThePlainRowsSamples) {
    struct Case {
        const char* name;
        int width, height, stridePixels, planeOffset;
    };
    const Case cases[] = {
        {"every colour", 4096, 4096, 4096, 0},     {"full HD", 1920, 1080, 1920, 0},
        {"odd width and height", 67, 33, 67, 0},   {"wider buffer, one short of a vector", 31, 4, 40, 0},
        {"planes off their alignment", 97, 9, 99, 3}, {"one pixel", 1, 1, 1, 1},
    };
    uint32_t noise = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(size_t(c.stridePixels) * c.height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            pixels[i] = c.width == 4096 ? uint32_t(i) << 8 >> 8 | (noise & 0xFF000000u) : noise;
        }
        const int cw = (c.width + 1) / 2, ch = (c.height + 1) / 2;
        const size_t luma = size_t(c.width) * c.height + c.planeOffset, chroma = size_t(cw) * ch + c.planeOffset;
        struct Out {
            std::vector<uint8_t> bytes;
            Yuv420View view;
            std::vector<uint8_t> planes(size_t size) const { return {view.planes[0], view.planes[0] + size}; }
        };
        auto make = [&](Out& o) {
            o.bytes.assign(luma + 2 * chroma + 128, 0);
            uint8_t* base = o.bytes.data() + (64 - reinterpret_cast<uintptr_t>(o.bytes.data()) % 64) + c.planeOffset;
            o.view.planes[0] = base;
            o.view.planes[1] = base + luma;
            o.view.planes[2] = base + luma + chroma;
            o.view.strides[0] = c.width;
            o.view.strides[1] = o.view.strides[2] = cw;
        };
        Out best, plain;
        make(best);
        make(plain);
        const auto* bgra = reinterpret_cast<const uint8_t*>(pixels.data());
        bgraToYuv420(bgra, c.stridePixels * 4, c.width, c.height, best.view, encoder::ConversionWay::Best);
        bgraToYuv420(bgra, c.stridePixels * 4, c.width, c.height, plain.view, encoder::ConversionWay::Plain);
        EXPECT_TRUE(best.planes(luma + 2 * chroma) == plain.planes(luma + 2 * chroma));
    }
}

}  // namespace
