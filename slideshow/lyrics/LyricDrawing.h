#pragma once
#include "slideshow/lyrics/LyricTables.h"
#include "slideshow/lyrics/OutlineStrokes.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;
struct KaraokeSungOutline;

// Drawing of lyrics onto a picture: one LRC line, and the two-line karaoke
// display whose sung part changes colour as the song goes on. Colours are
// 0x00BBGGRR; AlphaValue is the opacity in percent. Every routine builds its
// paths and brushes anew and uses nothing but its arguments (and the wipe
// state it is given), so the export's worker and the dialog's preview can
// both call them.

// The font of a lyric: family by name, style 1 bold, 2 italic, 3 both, em
// size in pixels. A missing family, and characters the family lacks, fall back
// to a face of the same kind: Noto Sans CJK JP, then other sans faces; for a
// serif name (LooksSerif) Noto Serif CJK JP, then other serif faces.
QFont LyricFont(const QString& FontName, int Size, int Style);
// Whether a family name asks for a serif face ("Times New Roman", "MS Mincho").
bool LooksSerif(const QString& family);

// The text's outline with its layout box starting at Origin (the top of the
// line, not the baseline).
QPainterPath LyricPath(const QString& Text, const QFont& Font, QPointF Origin);

// A path's bounds in whole pixels (each of left, top, width, height truncated).
QRect LyricBounds(const QPainterPath& Path);

// Lines wider than the frame are drawn smaller: the size at which a line fits
// the frame's width less a margin at each side, or Size itself when the line
// fits at that (the line is then drawn exactly as it would be otherwise).
// Never larger than Size; at least 1.
// An LRC line with Shadow outline passes.
int FitLrcSize(const QString& Text, const QString& FontName, int Size, int Style, int Shadow, int Width);
// A karaoke line with n outline passes and its wipe, from its place beside
// the frame's edge (see PlaceKaraokeLines).
int FitKaraokeSize(const QString& LineText, const QString& FontName, int Size, int Style, int n, int Width);

// One LRC line at Position (0..9, see the table in the source) on a picture of
// Width x Height: gradient fill from fColor to tColor by Direction (0 top to
// bottom, 1 left to right, 2 upper left to lower right, 3 lower left to upper
// right, other: no fill) over Shadow outline passes in ShadowColor. Drawn at
// FitLrcSize.
void DrawLrcLine(QPainter& Canvas, const QString& Text, const QString& FontName, int Width, int Height, int Size,
                 int Style, int ShadowMode, int Shadow, int Position, int fColor, int tColor, int ShadowColor,
                 uint8_t Direction, uint8_t AlphaValue);

// What the karaoke display shows at one lyric time.
struct KaraokeTexts {
    QString Countdown;
    QString UpperLine;
    QString LowerLine;
    QString SungText;      // track digit + the sung part of the line
    QString NextSungText;  // the entry after SungText; one character at the line's last unit
    int64_t Elapsed = 0;   // since the current unit began
    int64_t Duration = 0;  // of the current unit
};

// Looks up the karaoke texts for lyric time T (microseconds; negative counts as
// 0). The scan positions of the tables only move forward, one entry per call.
KaraokeTexts FindKaraokeTexts(KaraokeTables& Tables, int64_t T);

// Where the two karaoke lines of a Width x Height picture start (the tops of
// their boxes), and the lower line's top within its box, which the wipe reaches
// down past.
struct KaraokePlaces {
    QPointF Upper;
    QPointF Lower;
    int LowerTop = 0;
};
KaraokePlaces PlaceKaraokeLines(const QString& UpperLine, const QString& LowerLine, const QFont& Font, int Width,
                                int Height, int Size);

// Moves the wipe on for one frame: Active is the origin of the line being
// sung, SungBounds the bounds of its sung part drawn there; LastUnit = the
// line's last unit, which also wipes over the outline at its end. Sets
// Wipe.WipeRect.
void AdvanceKaraokeWipe(KaraokeWipeState& Wipe, QPointF Active, const QRect& SungBounds, int LowerTop, int n,
                        bool LastUnit, int64_t Duration, int64_t Elapsed);

// Countdown, both lines in the unsung colours over n outline passes, and the
// wipe: Wipe.WipeRect becomes the part of the active line that shows the sung
// colours. n is the outline width (twice the style's Shadow). Each line is
// drawn at its own FitKaraokeSize (the countdown at the upper line's).
// LineOutline: the sung outline of the one line drawn (see
// DrawKaraokeSungOutline), whose measured coverage then gives that line's
// outline in the unsung colour without stroking it again (the pixels of
// stroking it, up to a level of the stroker's rounding on a few of them).
void DrawKaraokeFrame(QPainter& Canvas, KaraokeWipeState& Wipe, const QString& Countdown, const QString& UpperLine,
                      const QString& LowerLine, const QString& SungText, const QString& NextSungText,
                      const QString& FontName, int Width, int Height, int Size, int Style, int ShadowMode, int n,
                      int ShadowColor, int fColor, int tColor, int AfterfColor, int AftertColor, uint8_t Direction,
                      uint8_t AlphaValue, int64_t Duration, int64_t Elapsed,
                      const KaraokeSungOutline* LineOutline = nullptr);

// The sung text (its track digit removed) in the sung colours, drawn at (n, n)
// of the canvas, whose origin is meant to lie at the wipe rectangle's corner.
// Returns the text's bounds.
QRect DrawKaraokeSungText(QPainter& Canvas, const QString& SungText, const QString& FontName, int Size, int Style,
                          int ShadowMode, int n, int AfterShadowColor, int AfterfColor, int AftertColor,
                          uint8_t Direction, uint8_t AlphaValue);

// The outline passes of a whole karaoke line in the sung colours, without its
// fill, as DrawKaraokeSungText draws them: a line's sung parts grow unit by
// unit, and each takes most of its outline from this picture.
struct KaraokeSungOutline {
    QImage image;              // premultiplied, transparent where nothing is drawn
    QPainterPath path;         // the line's text at (n, n)
    OutlineCoverage coverage;  // of the outline passes, for the line's other colours
};
KaraokeSungOutline DrawKaraokeSungOutline(const QString& LineText, const QString& FontName, int Size, int Style,
                                          int ShadowMode, int n, int AfterShadowColor, uint8_t AlphaValue);

// As DrawKaraokeSungText, onto a transparent canvas, with SungText a leading
// part of Outline's line: the columns that no later unit's outline reaches
// are copied from Outline, the rest is stroked. Gives the same pixels; a text
// the line does not start with is drawn directly.
QRect DrawKaraokeSungTextFrom(QPainter& Canvas, const KaraokeSungOutline& Outline, const QString& SungText,
                              const QString& FontName, int Size, int Style, int ShadowMode, int n,
                              int AfterShadowColor, int AfterfColor, int AftertColor, uint8_t Direction,
                              uint8_t AlphaValue);
