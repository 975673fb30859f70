#pragma once
#include <QColor>

// Colours in settings, style strings and list strings are 0x00BBGGRR (red in
// the low byte); a negative value names a system colour by its index in the low
// byte. Every conversion to a drawing colour goes through here.
namespace Colours {

// The colour value as an opaque-or-given-alpha QColor (alpha 0..255).
QColor fromBBGGRR(qint32 value, int alpha = 255);

// A picked colour back as 0x00BBGGRR (its alpha dropped).
qint32 toBBGGRR(const QColor& colour);

// An opacity in percent (0..100, clamped) as the 0..255 alpha used for drawing:
// percent * 255 div 100.
int alphaFromPercent(int percent);

}  // namespace Colours
