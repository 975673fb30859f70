#include "slideshow/project/Colours.h"

#include <QtGlobal>
#include <array>

namespace Colours {
namespace {

// The classic desktop defaults for the system colour indices 0..30 (as 0xRRGGBB);
// stored files name them and expect these shades.
constexpr std::array<quint32, 31> kSystemColours = {
    0xC8C8C8,  // scroll bar
    0x000000,  // desktop
    0x99B4D1,  // active caption
    0xBFCDDB,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xF4F7FC,  // inactive border
    0xABABAB,  // application workspace
    0x3399FF,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x434E54,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // info text
    0xFFFFE1,  // info background
    0x000000,  // (unused index)
    0x0066CC,  // hot light
    0xB9D1EA,  // gradient active caption
    0xD7E4F2,  // gradient inactive caption
    0x3399FF,  // menu highlight
    0xF0F0F0,  // menu bar
};

}  // namespace

QColor fromBBGGRR(qint32 value, int alpha) {
    alpha = qBound(0, alpha, 255);
    if (value < 0) {
        const quint32 index = quint32(value) & 0xFFu;
        const quint32 rgb = index < kSystemColours.size() ? kSystemColours[index] : 0u;
        return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), alpha);
    }
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), alpha);
}

int alphaFromPercent(int percent) { return qBound(0, percent, 100) * 255 / 100; }

qint32 toBBGGRR(const QColor& colour) {
    const QColor c = colour.toRgb();
    return qint32(c.red()) | (qint32(c.green()) << 8) | (qint32(c.blue()) << 16);
}

}  // namespace Colours
