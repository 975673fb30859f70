#pragma once
#include <cstddef>
#include <cstdint>

namespace effects {

// A view over 32-bit pixels (bytes blue, green, red, 0xFF), rows top-down.
// It owns nothing: it lies over a QImage of format RGB32, an AVFrame or a plain
// buffer, so the effects draw straight into the caller's memory.
struct Frame32 {
    uint8_t* Bits = nullptr;
    ptrdiff_t Stride = 0;  // bytes from one row to the next
    int32_t Width = 0;
    int32_t Height = 0;

    uint32_t* row(int32_t y) const { return reinterpret_cast<uint32_t*>(Bits + y * Stride); }
    bool empty() const { return Bits == nullptr || Width <= 0 || Height <= 0; }
};

// The same view, read only: the incoming picture is never written.
struct ConstFrame32 {
    const uint8_t* Bits = nullptr;
    ptrdiff_t Stride = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    ConstFrame32() = default;
    ConstFrame32(const uint8_t* bits, ptrdiff_t stride, int32_t width, int32_t height)
        : Bits(bits), Stride(stride), Width(width), Height(height) {}
    ConstFrame32(const Frame32& f) : Bits(f.Bits), Stride(f.Stride), Width(f.Width), Height(f.Height) {}

    const uint32_t* row(int32_t y) const { return reinterpret_cast<const uint32_t*>(Bits + y * Stride); }
    bool empty() const { return Bits == nullptr || Width <= 0 || Height <= 0; }
};

}  // namespace effects
