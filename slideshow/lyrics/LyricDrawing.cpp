#include "slideshow/lyrics/LyricDrawing.h"

#include "slideshow/lyrics/OutlineStrokes.h"
#include "slideshow/project/Colours.h"

#include <QBrush>
#include <QColor>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Sizes and outline widths come from style strings that may be damaged; a
// bound keeps one bad value from stalling the export.
constexpr int kMaxLyricSize = 1000;
constexpr int kMaxOutline = 100;

int percent(uint8_t alphaValue) { return std::min<int>(alphaValue, 100); }
int alphaA(uint8_t alphaValue) { return percent(alphaValue) * 255 / 100; }
int alphaA62(uint8_t alphaValue) { return percent(alphaValue) * 62 / 100; }

bool usableSize(int size) { return size >= 1 && size <= kMaxLyricSize; }
int outlinePasses(int n) { return std::clamp(n, 0, kMaxOutline); }

// Which way the fill runs over the bounds R; `slant` is the vertical offset of
// the diagonal directions. No value: the text gets no fill.
std::optional<QBrush> gradient(const QRect& R, uint8_t direction, int slant, int from, int to, int alpha) {
    const double left = R.left(), top = R.top();
    QPointF p1, p2;
    switch (direction) {
    case 0: p1 = {left, top}; p2 = {left, top + R.height()}; break;
    case 1: p1 = {left, top}; p2 = {left + R.width(), top}; break;
    case 2: p1 = {left, top - slant}; p2 = {left + R.width(), top + slant}; break;
    case 3: p1 = {left, top + slant}; p2 = {left + R.width(), top - slant}; break;
    default: return std::nullopt;
    }
    const QColor c1 = Colours::fromBBGGRR(from, alpha);
    const QColor c2 = Colours::fromBBGGRR(to, alpha);
    if (p1 == p2) return QBrush(c1);  // an empty text: a gradient needs a length
    QLinearGradient g(p1, p2);
    g.setColorAt(0, c1);
    g.setColorAt(1, c2);
    return QBrush(g);
}

// Slant of the LRC line and the sung text: half the amount by which the box is
// wider than high (rounded toward zero).
int lineSlant(const QRect& R) { return (R.width() - R.height()) / 2; }

QPen outlinePen(const QColor& colour, int width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Passes 1..n (n already bounded): solid mode draws each at width n, soft
// mode at the pass number, so the soft outline fades toward its edge.
std::vector<OutlinePass> passList(const QPainterPath& path, int n, int mode, const QColor& colour) {
    std::vector<OutlinePass> passes;
    for (int i = 1; i <= n; ++i) passes.push_back({&path, outlinePen(colour, mode != 0 ? n : i)});
    return passes;
}

void outlinePasses(QPainter& p, const QPainterPath& path, int n, int mode, const QColor& colour) {
    StrokeOutlines(p, passList(path, outlinePasses(n), mode, colour));
}

void prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// Room left free at each side of a frame by a line drawn smaller to fit.
int sideMargin(int width) { return std::max(4, width / 40); }

// The largest size from 1 to size for which fits holds; size itself when it
// holds there (a line that fits is measured once), 1 when it holds nowhere.
template <class Fits>
int largestFitting(int size, Fits fits) {
    if (!usableSize(size) || fits(size)) return size;
    int lo = 1, hi = size - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

int textWidth(const QString& text, const QString& fontName, int size, int style) {
    return LyricBounds(LyricPath(text, LyricFont(fontName, size, style), QPointF(0, 0))).width();
}

// The karaoke lines' distance from the side of the frame: narrow pictures get a smaller one.
int karaokeSideRoom(int size, int width) {
    if (30 * size < width) return 5 * size;
    if (20 * size < width) return 3 * size;
    return int(std::trunc(1.5 * size));
}

// The width an LRC line may take: the outline passes reach half the widest
// pen beyond the text at each side.
int lrcRoom(int width, int shadow) { return width - 2 * sideMargin(width) - outlinePasses(shadow); }

}  // namespace

int FitLrcSize(const QString& Text, const QString& FontName, int Size, int Style, int Shadow, int Width) {
    if (Text.isEmpty()) return Size;
    const int room = lrcRoom(Width, Shadow);
    return largestFitting(Size, [&](int s) { return textWidth(Text, FontName, s, Style) <= room; });
}

int FitKaraokeSize(const QString& LineText, const QString& FontName, int Size, int Style, int n, int Width) {
    if (LineText.isEmpty()) return Size;
    // The wipe reaches the outline width past the text's end.
    const int room = Width - sideMargin(Width) - outlinePasses(n);
    return largestFitting(Size, [&](int s) {
        return karaokeSideRoom(s, Width) + textWidth(LineText, FontName, s, Style) <= room;
    });
}

bool LooksSerif(const QString& family) {
    static const char* const marks[] = {"serif", "mincho", "明朝", "times", "georgia", "song", "宋", "ming", "roman"};
    const QString name = family.toLower();
    if (name.contains(QLatin1String("sans"))) return false;
    for (const char* mark : marks)
        if (name.contains(QString::fromUtf8(mark))) return true;
    return false;
}

QFont LyricFont(const QString& FontName, int Size, int Style) {
    QFont font(FontName);
    // A family that is not installed (the usual default, Tahoma, on Linux)
    // would fall back to whatever the system picks, often a serif CJK face:
    // the fallbacks keep the kind of face asked for and cover Japanese first.
    const bool serif = LooksSerif(FontName);
    QStringList families{FontName};
    if (serif)
        families << QStringLiteral("Noto Serif CJK JP") << QStringLiteral("Noto Serif JP") << QStringLiteral("DejaVu Serif");
    else
        families << QStringLiteral("Noto Sans CJK JP") << QStringLiteral("Noto Sans JP") << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    font.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    font.setPixelSize(std::clamp(Size, 1, kMaxLyricSize));
    font.setBold(Style & 1);
    font.setItalic(Style & 2);
    // Outlines are placed by their measured bounds; hinting would move them by size.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPainterPath LyricPath(const QString& Text, const QFont& Font, QPointF Origin) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    if (Text.isEmpty()) return path;
    path.addText(Origin.x(), Origin.y() + QFontMetricsF(Font).ascent(), Font, Text);
    return path;
}

QRect LyricBounds(const QPainterPath& Path) {
    if (Path.isEmpty()) return QRect(0, 0, 0, 0);
    const QRectF b = Path.boundingRect();
    return QRect(int(std::trunc(b.x())), int(std::trunc(b.y())), int(std::trunc(b.width())),
                 int(std::trunc(b.height())));
}

void DrawLrcLine(QPainter& Canvas, const QString& Text, const QString& FontName, int Width, int Height, int Size,
                 int Style, int ShadowMode, int Shadow, int Position, int fColor, int tColor, int ShadowColor,
                 uint8_t Direction, uint8_t AlphaValue) {
    if (Text.isEmpty() || !usableSize(Size)) return;
    QFont font = LyricFont(FontName, Size, Style);
    QPainterPath probe = LyricPath(Text, font, QPointF(0, 0));
    if (probe.isEmpty()) return;  // nothing measurable (blanks only)
    QRect b = LyricBounds(probe);
    if (b.width() > lrcRoom(Width, Shadow)) {
        Size = FitLrcSize(Text, FontName, Size, Style, Shadow, Width);
        font = LyricFont(FontName, Size, Style);
        probe = LyricPath(Text, font, QPointF(0, 0));
        b = LyricBounds(probe);
    }
    const int W = Width, H = Height;

    const int centreX = (W - b.width()) / 2 - b.left();
    const int leftX = 0;
    const int rightX = W - b.width() - 2 * b.left();
    const int bottomY = H - b.height() - Size;
    const int middleY = (H - b.height()) / 2 - b.top();
    const int topY = Size;
    int x = 0, y = 0;
    switch (Position) {
    case 0: x = centreX; y = bottomY; break;
    case 1: x = leftX; y = bottomY; break;
    case 2: x = rightX; y = bottomY; break;
    case 3:
    case 9: x = centreX; y = middleY; break;
    case 4: x = leftX; y = middleY; break;
    case 5: x = rightX; y = middleY; break;
    case 6: x = centreX; y = topY; break;
    case 7: x = leftX; y = topY; break;
    case 8: x = rightX; y = topY; break;
    default: break;
    }

    const QPainterPath path = LyricPath(Text, font, QPointF(x, y));
    const QRect R = LyricBounds(path);
    const std::optional<QBrush> fill = gradient(R, Direction, lineSlant(R), fColor, tColor, alphaA(AlphaValue));

    Canvas.save();
    prepare(Canvas);
    outlinePasses(Canvas, path, Shadow, ShadowMode, Colours::fromBBGGRR(ShadowColor, alphaA62(AlphaValue)));
    if (fill) Canvas.fillPath(path, *fill);
    Canvas.restore();
}

namespace {

// Entry i of a text list and its times; a list shorter than its times (or the
// other way round) counts only the entries both have.
int entries(const QStringList& texts, const std::vector<int64_t>& times) {
    return int(std::min<size_t>(size_t(texts.size()), times.size()));
}

// The line lookup of both tracks: the entry whose span holds T (a line shows
// on frames strictly after its time). The position moves on to the line that
// holds T in the same call, so a line change leaves no frame without a line.
QString findLine(const QStringList& texts, const std::vector<int64_t>& times, int& index, int64_t T) {
    const int count = entries(texts, times);
    if (count == 0 || index < 0 || index >= count) return {};
    int k = index;
    while (k + 1 < count && times[size_t(k) + 1] < T) ++k;
    index = k;
    if (!(times[size_t(k)] < T)) return {};
    return texts[k];
}

}  // namespace

KaraokeTexts FindKaraokeTexts(KaraokeTables& Tables, int64_t T) {
    KaraokeTexts out;
    if (T < 0) T = 0;
    if (Tables.SungTextList.isEmpty()) return out;

    // Countdown: the last mark goes away one second after its time.
    if (const int count = entries(Tables.CountdownList, Tables.CountdownTimes);
        count > 0 && Tables.CountdownIndex >= 0 && Tables.CountdownIndex < count) {
        const int k = Tables.CountdownIndex;
        const int64_t t = Tables.CountdownTimes[size_t(k)];
        if (t < T) {
            if (k == count - 1) {
                if (!(t + 1000000 < T)) out.Countdown = Tables.CountdownList[k];
            } else if (T < Tables.CountdownTimes[size_t(k) + 1]) {
                out.Countdown = Tables.CountdownList[k];
            } else {
                Tables.CountdownIndex = k + 1;
                out.Countdown = Tables.CountdownList[k + 1];
            }
        }
    }

    out.UpperLine = findLine(Tables.UpperLineList, Tables.UpperLineTimes, Tables.UpperLineIndex, T);
    out.LowerLine = findLine(Tables.LowerLineList, Tables.LowerLineTimes, Tables.LowerLineIndex, T);

    const int count = entries(Tables.SungTextList, Tables.SungTextTimes);
    if (count > 0 && Tables.SungTextIndex >= 0 && Tables.SungTextIndex < count) {
        const int k = Tables.SungTextIndex;
        const std::vector<int64_t>& times = Tables.SungTextTimes;
        if (T >= times[size_t(k)]) {
            int current = k;
            if (k == count - 1) {
                out.Duration = 5000000;
                out.SungText = Tables.SungTextList[k];
                out.NextSungText = QStringLiteral("0");
            } else {
                out.Duration = times[size_t(k) + 1] - times[size_t(k)];
                if (T >= times[size_t(k) + 1]) {
                    Tables.SungTextIndex = current = k + 1;
                }
                out.SungText = Tables.SungTextList[current];
                if (current + 1 < count) out.NextSungText = Tables.SungTextList[current + 1];
            }
            out.Elapsed = T - times[size_t(current)];
        }
    }
    return out;
}

KaraokePlaces PlaceKaraokeLines(const QString& UpperLine, const QString& LowerLine, const QFont& Font, int Width,
                                int Height, int Size) {
    const int S = Size, W = Width, H = Height;
    const int m = karaokeSideRoom(S, W);
    KaraokePlaces places;
    const QRect u0 = LyricBounds(LyricPath(UpperLine, Font, QPointF(0, 0)));
    places.Upper = QPointF(m - u0.left(), H - 2 * u0.height() - S - 10);
    const QRect l0 = LyricBounds(LyricPath(LowerLine, Font, QPointF(0, 0)));
    places.Lower = QPointF(W - l0.width() - m, H - l0.height() - S);
    places.LowerTop = l0.top();
    return places;
}

void AdvanceKaraokeWipe(KaraokeWipeState& Wipe, QPointF Active, const QRect& SungBounds, int LowerTop, int n,
                        bool LastUnit, int64_t Duration, int64_t Elapsed) {
    // The wipe runs from the width sung before this unit to the width sung with it.
    const QRect& c = SungBounds;
    const double Wc = c.width();
    if (Wc != Wipe.LastSungWidth) {
        Wipe.PrevSungWidth = Wipe.LastSungWidth;
        Wipe.LastSungWidth = Wc;
        Wipe.WipeAdvance = 0;
    }
    const double D = std::max(0.0, Wipe.LastSungWidth - Wipe.PrevSungWidth);
    // A unit without length (two entries at one time) counts as sung at once.
    const double fraction = Duration > 0 ? double(Elapsed) / double(Duration) : 1.0;
    int w;
    if (LastUnit) {
        // The line's last unit also wipes over the outline at its end.
        Wipe.WipeAdvance = fraction * (n + D);
        w = int(std::min(std::trunc(Wipe.PrevSungWidth + Wipe.WipeAdvance), std::trunc(n + Wipe.LastSungWidth)));
    } else {
        Wipe.WipeAdvance = fraction * D;
        w = int(std::min(std::trunc(Wipe.PrevSungWidth + Wipe.WipeAdvance), std::trunc(Wipe.LastSungWidth)));
    }
    // The rectangle reaches down past the sung text's own offset from its
    // origin: measured by the lower line alone, it cut the bottom of the sung
    // glyphs off whenever that line was empty or sat higher in its box.
    const int sungTop = c.isEmpty() ? 0 : c.top() - int(Active.y());
    Wipe.WipeRect = {int(Active.x()) - n, int(Active.y()) - n, w + 2 * n, c.height() + std::max(LowerTop, sungTop) + 2 * n + 5};
}

void DrawKaraokeFrame(QPainter& Canvas, KaraokeWipeState& Wipe, const QString& Countdown, const QString& UpperLine,
                      const QString& LowerLine, const QString& SungText, const QString& NextSungText,
                      const QString& FontName, int Width, int Height, int Size, int Style, int ShadowMode, int n,
                      int ShadowColor, int fColor, int tColor, int AfterfColor, int AftertColor, uint8_t Direction,
                      uint8_t AlphaValue, int64_t Duration, int64_t Elapsed, const KaraokeSungOutline* LineOutline) {
    (void)AfterfColor;  // the sung colours are drawn by DrawKaraokeSungText
    (void)AftertColor;
    if (!usableSize(Size)) {
        Wipe.WipeRect = {};  // no sung layer over lines that were not drawn
        return;
    }
    n = outlinePasses(n);
    const int W = Width, H = Height;
    const int A = alphaA(AlphaValue);
    // Each line at the size at which it fits; both at Size when they do.
    const int S = FitKaraokeSize(UpperLine, FontName, Size, Style, n, W);
    const int SL = FitKaraokeSize(LowerLine, FontName, Size, Style, n, W);
    const QFont font = LyricFont(FontName, S, Style);
    const QFont lowerFont = SL == S ? font : LyricFont(FontName, SL, Style);

    // The first character names the line being sung: 0 upper, 1 lower.
    const QChar track = SungText.isEmpty() ? QChar() : SungText.at(0);
    const QString sung = SungText.mid(1);

    KaraokePlaces places = PlaceKaraokeLines(UpperLine, LowerLine, font, W, H, S);
    if (SL != S) {
        const KaraokePlaces lowerPlaces = PlaceKaraokeLines(QString(), LowerLine, lowerFont, W, H, SL);
        places.Lower = lowerPlaces.Lower;
        places.LowerTop = lowerPlaces.LowerTop;
    }
    QPointF active(0, 0);
    const QFont* activeFont = &font;
    const QPainterPath upper = LyricPath(UpperLine, font, places.Upper);
    const QRect U = LyricBounds(upper);
    if (track == QLatin1Char('0')) active = places.Upper;
    const int xu = int(places.Upper.x()), yu = int(places.Upper.y());

    Canvas.save();
    prepare(Canvas);

    if (!Countdown.isEmpty()) {
        const int small = int(std::trunc(0.75 * S));
        if (small >= 1) {
            const QPainterPath marks =
                LyricPath(Countdown, LyricFont(FontName, small, Style), QPointF(xu, yu - small - 10));
            const QColor rim(0, 2, 2, alphaA62(AlphaValue));
            StrokeOutlines(Canvas, passList(marks, 4, 0, rim));  // soft passes of width 1 to 4
            Canvas.fillPath(marks, QColor(255, 255, 0, A));
        }
    }

    const int eU = U.width() / 2;
    const std::optional<QBrush> upperFill = gradient(U, Direction, eU, fColor, tColor, A);

    const QPainterPath lower = LyricPath(LowerLine, lowerFont, places.Lower);
    const QRect L = LyricBounds(lower);
    if (track == QLatin1Char('1')) {
        active = places.Lower;
        activeFont = &lowerFont;
    }
    const std::optional<QBrush> lowerFill = gradient(L, Direction, L.width() / 2, fColor, tColor, A);

    AdvanceKaraokeWipe(Wipe, active, LyricBounds(LyricPath(sung, *activeFont, active)), places.LowerTop, n,
                       NextSungText.size() == 1, Duration, Elapsed);

    if (!UpperLine.isEmpty() || !LowerLine.isEmpty()) {
        const QColor rim = Colours::fromBBGGRR(ShadowColor, alphaA62(AlphaValue));
        std::vector<OutlinePass> passes;
        for (int i = 1; i <= n; ++i) {
            const QPen pen = outlinePen(rim, ShadowMode != 0 ? n : i);
            passes.push_back({&upper, pen});
            passes.push_back({&lower, pen});
        }
        // One line alone: its passes are those of the measured outline.
        const bool alone = UpperLine.isEmpty() != LowerLine.isEmpty();
        if (!alone || !LineOutline ||
            !StrokeOutlinesFrom(Canvas, passList(UpperLine.isEmpty() ? lower : upper, n, ShadowMode, rim),
                                LineOutline->coverage))
            StrokeOutlines(Canvas, passes);
        if (upperFill) Canvas.fillPath(upper, *upperFill);
        if (lowerFill) Canvas.fillPath(lower, *lowerFill);
    }
    Canvas.restore();
}

namespace {

// The sung outline's colour.
QColor sungRim(int AfterShadowColor, uint8_t AlphaValue) {
    return Colours::fromBBGGRR(AfterShadowColor, std::min(255, percent(AlphaValue) * 200 / 100));
}

// The number of elements of part when it is the start of whole, element for
// element; -1 when it is not.
int leadingElements(const QPainterPath& part, const QPainterPath& whole) {
    const int count = part.elementCount();
    if (count > whole.elementCount()) return -1;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element a = part.elementAt(i), b = whole.elementAt(i);
        if (a.type != b.type || a.x != b.x || a.y != b.y) return -1;
    }
    if (count < whole.elementCount() && whole.elementAt(count).type != QPainterPath::MoveToElement) return -1;
    return count;
}

}  // namespace

QRect DrawKaraokeSungText(QPainter& Canvas, const QString& SungText, const QString& FontName, int Size, int Style,
                          int ShadowMode, int n, int AfterShadowColor, int AfterfColor, int AftertColor,
                          uint8_t Direction, uint8_t AlphaValue) {
    if (!usableSize(Size)) return QRect(0, 0, 0, 0);
    n = outlinePasses(n);
    const QString text = SungText.mid(1);
    const QPainterPath path = LyricPath(text, LyricFont(FontName, Size, Style), QPointF(n, n));
    const QRect R = LyricBounds(path);
    if (text.isEmpty() || path.isEmpty()) return R;
    const std::optional<QBrush> fill =
        gradient(R, Direction, lineSlant(R), AfterfColor, AftertColor, alphaA(AlphaValue));

    Canvas.save();
    prepare(Canvas);
    outlinePasses(Canvas, path, n, ShadowMode, sungRim(AfterShadowColor, AlphaValue));
    if (fill) Canvas.fillPath(path, *fill);
    Canvas.restore();
    return R;
}

KaraokeSungOutline DrawKaraokeSungOutline(const QString& LineText, const QString& FontName, int Size, int Style,
                                          int ShadowMode, int n, int AfterShadowColor, uint8_t AlphaValue) {
    KaraokeSungOutline out;
    if (!usableSize(Size)) return out;
    n = outlinePasses(n);
    out.path = LyricPath(LineText.mid(1), LyricFont(FontName, Size, Style), QPointF(n, n));
    const QRect R = LyricBounds(out.path);
    // The canvas DrawKaraokeSungText's layers are drawn on: the text's bounds
    // and a margin for the outline and its antialiased edge.
    const int margin = n + 8;
    const QSize size(std::max(R.right(), 0) + margin, std::max(R.bottom(), 0) + margin);
    if (out.path.isEmpty() || n == 0) return out;
    out.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    out.image.fill(Qt::transparent);
    QPainter p(&out.image);
    prepare(p);
    const std::vector<OutlinePass> passes = passList(out.path, n, ShadowMode, sungRim(AfterShadowColor, AlphaValue));
    out.coverage = MeasureOutlines(passes);
    if (!StrokeOutlinesFrom(p, passes, out.coverage)) StrokeOutlines(p, passes);
    return out;
}

QRect DrawKaraokeSungTextFrom(QPainter& Canvas, const KaraokeSungOutline& Outline, const QString& SungText,
                              const QString& FontName, int Size, int Style, int ShadowMode, int n,
                              int AfterShadowColor, int AfterfColor, int AftertColor, uint8_t Direction,
                              uint8_t AlphaValue) {
    auto direct = [&] {
        return DrawKaraokeSungText(Canvas, SungText, FontName, Size, Style, ShadowMode, n, AfterShadowColor,
                                   AfterfColor, AftertColor, Direction, AlphaValue);
    };
    if (!usableSize(Size) || Outline.image.isNull()) return direct();
    n = outlinePasses(n);
    const QString text = SungText.mid(1);
    const QPainterPath path = LyricPath(text, LyricFont(FontName, Size, Style), QPointF(n, n));
    const QRect R = LyricBounds(path);
    if (text.isEmpty() || path.isEmpty()) return R;
    // The part's glyphs must be the line's first glyphs as they stand (a
    // ligature or shaping across the units' border changes them).
    const int own = leadingElements(path, Outline.path);
    if (own < 0) return direct();

    const QColor rim = sungRim(AfterShadowColor, AlphaValue);
    const std::vector<OutlinePass> passes = passList(path, n, ShadowMode, rim);
    const double reach = OutlineReach(passes.back().pen);
    // Left of where the later units' outline begins, the line's outline is the part's.
    double later = 1e300;
    for (int i = own; i < Outline.path.elementCount(); ++i) later = std::min(later, Outline.path.elementAt(i).x);
    const int copied = later == 1e300 ? INT_MAX : int(std::floor(later - reach)) - 1;

    Canvas.save();
    prepare(Canvas);
    if (copied > 0) {
        const QRect columns(0, 0, std::min(copied, Outline.image.width()), Outline.image.height());
        Canvas.setCompositionMode(QPainter::CompositionMode_Source);
        Canvas.drawImage(columns.topLeft(), Outline.image, columns);
        Canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    StrokeOutlines(Canvas, passes, std::max(copied, 0));
    const std::optional<QBrush> fill =
        gradient(R, Direction, lineSlant(R), AfterfColor, AftertColor, alphaA(AlphaValue));
    if (fill) Canvas.fillPath(path, *fill);
    Canvas.restore();
    return R;
}
