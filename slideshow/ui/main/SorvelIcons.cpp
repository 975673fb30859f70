/*
 * Draws the window's icons with QPainter instead of loading image files. draw renders one kind on
 * a 32-unit grid, using shared colours and small shape helpers. pixmap scales that grid to the
 * requested size and can dim the result, and icon gathers several sizes in normal and disabled
 * form. formatIcon paints a coloured text badge, and formatIconOfRow picks the badge for a profile
 * row.
 */
#include "slideshow/ui/main/SorvelIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace SorvelIcons {
namespace {

// Shared palette: Ink for outlines, Accent for highlights, Green for the add badge, Red for the
// bin's stripes and Amber for the picture's sun.
const QColor Ink(0x3A, 0x44, 0x54);
const QColor Accent(0x2F, 0x6F, 0xDB);
const QColor Green(0x2E, 0x9E, 0x6A);
const QColor Red(0xD0, 0x4A, 0x4A);
const QColor Amber(0xE3, 0x9B, 0x28);

// Draws on a 32 x 32 grid; the painter is scaled to the pixmap size.
void draw(QPainter& p, Kind kind) {
    // Each helper below resets the pen to this one and the brush to none when it finishes, so a
    // shape drawn after a helper starts from the same outline style.
    QPen pen(Ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A filled circle of radius 6.5 with a white cross whose arms reach 3 units. Placed at
    // (24,24), it covers the bottom-right corner of the base symbol.
    auto plus = [&](QPointF c, const QColor& colour) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(c, 6.5, 6.5);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
        p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    // Draws a frame, a line of hills from the bottom left to the bottom right, and an amber sun.
    // With r = (3,5,22,18) the sun sits at about (19.5, 10.0).
    auto picture = [&](QRectF r) {
        p.drawRoundedRect(r, 3, 3);
        QPainterPath hills;
        hills.moveTo(r.left() + 2, r.bottom() - 2);
        hills.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45);
        hills.lineTo(r.left() + r.width() * 0.6, r.top() + r.height() * 0.7);
        hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.55);
        hills.lineTo(r.right() - 2, r.bottom() - 2);
        p.drawPath(hills);
        p.setBrush(Amber);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.28), 2.4, 2.4);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    auto film = [&](QRectF r) {
        p.drawRoundedRect(r, 3, 3);
        // Splits the width into four slots, each with one hole at the top and one at the bottom.
        // With a width of 22 a slot is 5.5 wide, and each hole is 2.2 wide, starting 1.65 into its
        // slot.
        const qreal step = r.width() / 4;
        p.setPen(QPen(Ink, 1.6));
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(r.left() + i * step + step * 0.3, r.top() + 1.8, step * 0.4, 2.2));
            p.drawRect(QRectF(r.left() + i * step + step * 0.3, r.bottom() - 4, step * 0.4, 2.2));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        QPainterPath play;
        const QPointF c = r.center();
        play.moveTo(c + QPointF(-3, -4.5));
        play.lineTo(c + QPointF(5, 0));
        play.lineTo(c + QPointF(-3, 4.5));
        play.closeSubpath();
        p.drawPath(play);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    // save and restore keep the translate, the scale and the brush from leaking into later
    // drawing. The note's own coordinates are relative to at.
    auto note = [&](QPointF at, qreal scale) {
        p.save();
        p.translate(at);
        p.scale(scale, scale);
        p.setBrush(Ink);
        p.drawEllipse(QPointF(4, 20), 4, 3.2);
        p.drawEllipse(QPointF(16, 17), 4, 3.2);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(8, 20), QPointF(8, 4));
        p.drawLine(QPointF(20, 17), QPointF(20, 1));
        p.drawLine(QPointF(8, 4), QPointF(20, 1));
        p.restore();
    };

    switch (kind) {
    case Kind::AddImage:
        picture(QRectF(3, 5, 22, 18));
        plus(QPointF(24, 24), Green);
        break;
    case Kind::AddVideo:
        film(QRectF(3, 5, 22, 18));
        plus(QPointF(24, 24), Green);
        break;
    case Kind::AddAudio:
        note(QPointF(3, 3), 1.0);
        plus(QPointF(24, 24), Green);
        break;
    case Kind::Remove:
        p.drawLine(QPointF(7, 9), QPointF(25, 9));
        p.drawLine(QPointF(13, 9), QPointF(13, 6));
        p.drawLine(QPointF(13, 6), QPointF(19, 6));
        p.drawLine(QPointF(19, 6), QPointF(19, 9));
        p.drawRoundedRect(QRectF(9, 11, 14, 16), 2, 2);
        p.setPen(QPen(Red, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13.5, 15), QPointF(13.5, 23));
        p.drawLine(QPointF(18.5, 15), QPointF(18.5, 23));
        break;
    case Kind::Lyrics:
        p.drawRoundedRect(QRectF(4, 5, 24, 18), 4, 4);
        p.drawLine(QPointF(10, 23), QPointF(8, 28));
        p.drawLine(QPointF(8, 28), QPointF(15, 23));
        p.setPen(QPen(Accent, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 11), QPointF(23, 11));
        p.drawLine(QPointF(9, 16), QPointF(19, 16));
        break;
    case Kind::Template:
        p.setBrush(QColor(0xDC, 0xE7, 0xF8));
        p.drawRoundedRect(QRectF(4, 4, 11, 11), 2, 2);
        p.setBrush(QColor(0xFC, 0xE9, 0xC8));
        p.drawRoundedRect(QRectF(17, 4, 11, 11), 2, 2);
        p.setBrush(QColor(0xD6, 0xF0, 0xE2));
        p.drawRoundedRect(QRectF(4, 17, 11, 11), 2, 2);
        p.setBrush(QColor(0xF5, 0xD9, 0xD9));
        p.drawRoundedRect(QRectF(17, 17, 11, 11), 2, 2);
        break;
    case Kind::Options: {
        const QPointF c(16, 16);
        // Eight teeth, 45 degrees apart, each running from radius 9 to 12.5 around the centre.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(c);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -9), QPointF(0, -12.5));
            p.restore();
        }
        p.drawEllipse(c, 8.5, 8.5);
        p.setPen(QPen(Accent, 2.2));
        p.drawEllipse(c, 3.5, 3.5);
        break;
    }
    case Kind::Share:
        p.drawLine(QPointF(9, 16), QPointF(22, 8));
        p.drawLine(QPointF(9, 16), QPointF(22, 24));
        p.setBrush(Accent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(9, 16), 4.2, 4.2);
        p.drawEllipse(QPointF(23, 8), 4.2, 4.2);
        p.drawEllipse(QPointF(23, 24), 4.2, 4.2);
        break;
    case Kind::Tools:
        p.drawRoundedRect(QRectF(4, 10, 24, 16), 3, 3);
        p.drawLine(QPointF(12, 10), QPointF(12, 6));
        p.drawLine(QPointF(12, 6), QPointF(20, 6));
        p.drawLine(QPointF(20, 6), QPointF(20, 10));
        p.setPen(QPen(Accent, 2.2));
        p.drawLine(QPointF(4, 17), QPointF(28, 17));
        break;
    case Kind::Folder: {
        QPainterPath path;
        path.moveTo(4, 9);
        path.lineTo(12, 9);
        path.lineTo(14, 12);
        path.lineTo(28, 12);
        path.lineTo(28, 25);
        path.lineTo(4, 25);
        path.closeSubpath();
        p.setBrush(QColor(0xFC, 0xE9, 0xC8));
        p.drawPath(path);
        break;
    }
    case Kind::Preview:
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        {
            QPainterPath play;
            play.moveTo(13, 10);
            play.lineTo(22, 16);
            play.lineTo(13, 22);
            play.closeSubpath();
            p.drawPath(play);
        }
        break;
    case Kind::Start:
        // This kind is drawn entirely in white, both strokes and fill, unlike the others.
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRoundedRect(QRectF(5, 8, 16, 16), 3, 3);
        p.setBrush(Qt::white);
        {
            QPainterPath cam;
            cam.moveTo(21, 14);
            cam.lineTo(28, 10);
            cam.lineTo(28, 22);
            cam.lineTo(21, 18);
            cam.closeSubpath();
            p.drawPath(cam);
        }
        break;
    case Kind::Picture:
        picture(QRectF(4, 6, 24, 20));
        break;
    case Kind::Film:
        film(QRectF(4, 6, 24, 20));
        break;
    case Kind::Music:
        note(QPointF(4, 4), 1.0);
        break;
    case Kind::Logo: {
        // The gradient runs diagonally from the top-left corner of the 32-unit grid to the
        // bottom-right.
        QLinearGradient g(0, 0, 32, 32);
        g.setColorAt(0, QColor(0x4A, 0x88, 0xEE));
        g.setColorAt(1, QColor(0x2A, 0x5C, 0xC0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
        p.setBrush(Qt::white);
        QPainterPath play;
        play.moveTo(12, 9);
        play.lineTo(23, 16);
        play.lineTo(12, 23);
        play.closeSubpath();
        p.drawPath(play);
        break;
    }
    case Kind::Help: {
        // A question mark in a ring, drawn as strokes so it needs no font.
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setPen(QPen(Accent, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath hook;
        hook.moveTo(12, 12.5);
        hook.cubicTo(12, 8.5, 20, 8.5, 20, 12.5);
        hook.cubicTo(20, 15.5, 16, 15.5, 16, 19);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawEllipse(QPointF(16, 23.2), 1.6, 1.6);
        break;
    }
    }
}

}  // namespace

// Scales the 32-unit grid to size: 16 gives a factor of 0.5 and 48 gives 1.5. A disabled pixmap is
// drawn at 35% opacity. The fill starts transparent, so only the drawn shapes show.
QPixmap pixmap(Kind kind, int size, bool disabled) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    if (disabled) p.setOpacity(0.35);
    draw(p, kind);
    return pm;
}

// Four sizes in normal and disabled mode. Qt picks the closest size, and a disabled button or
// action shows the dimmed drawing.
QIcon icon(Kind kind) {
    QIcon result;
    for (int size : {16, 24, 32, 48}) {
        result.addPixmap(pixmap(kind, size), QIcon::Normal);
        result.addPixmap(pixmap(kind, size, true), QIcon::Disabled);
    }
    return result;
}

// Each badge is twice as wide as it is high. An index outside 0–9 falls back to the first badge.
QIcon formatIcon(int index) {
    struct Badge {
        const char* label;
        QColor colour;
    };
    static const Badge badges[] = {
        {"MP4", QColor(0x2F, 0x6F, 0xDB)}, {"DVD", QColor(0x6A, 0x4C, 0xC8)}, {"MPG", QColor(0x8A, 0x5A, 0xB8)},
        {"FLV", QColor(0xD0, 0x4A, 0x4A)}, {"SWF", QColor(0xC0, 0x39, 0x2B)}, {"AVI", QColor(0x2E, 0x9E, 0x6A)},
        {"WMV", QColor(0x1F, 0x8A, 0xA8)}, {"AVI", QColor(0x3E, 0x8E, 0x4A)}, {"iPad", QColor(0x55, 0x5F, 0x6E)},
        {"iPhone", QColor(0x3A, 0x44, 0x54)},
    };
    const Badge& b = badges[(index >= 0 && index < 10) ? index : 0];
    QIcon result;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size * 2, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(b.colour);
        // The corner radius is a fifth of the height. The half-pixel inset keeps the antialiased
        // edge inside the pixmap.
        p.drawRoundedRect(QRectF(0.5, 0.5, pm.width() - 1, size - 1), size / 5.0, size / 5.0);
        QFont font = p.font();
        font.setBold(true);
        // Labels longer than 4 characters use 9/20 of the height instead of 11/20, with a minimum
        // of 7 pixels. At size 16, "MP4" gets 176/20 = 8 and "iPhone" gets 144/20 = 7; at size 32,
        // "MP4" gets 17.
        font.setPixelSize(qMax(7, size * (qstrlen(b.label) > 4 ? 9 : 11) / 20));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, pm.width(), size), Qt::AlignCenter, QString::fromLatin1(b.label));
        result.addPixmap(pm);
    }
    return result;
}

// A row outside 0–14 gives 0. For example, row 12 gives 7, the second "AVI" badge, and row 2 gives
// 8, the "iPad" badge.
int formatIconOfRow(int row) {
    // Both DVD rows (PAL and NTSC) write .vob and wear the DVD badge; VCD is the .mpg one.
    static const int icons[] = {0, 0, 8, 8, 9, 9, 9, 1, 1, 2, 3, 4, 7, 5, 6};
    return (row >= 0 && row < 15) ? icons[row] : 0;
}

}  // namespace SorvelIcons
