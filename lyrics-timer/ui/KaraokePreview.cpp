/*
 * Builds the preview timeline of a karaoke script or an LRC text and paints the frame for the
 * current playback time into a fixed-size image. Times are int64 microseconds, with Second being
 * 1000000. build picks the mode and fills either LoadKsc's timeline or SetLRC's line list.
 * LoadKsc's timeline holds countdown dots, two alternating line tracks and cumulative sung units.
 * DrawPreviewFrame looks up the entries for CurPTS and draws them. The sung-line wipe carries over
 * between frames in previousWidth_, currentWidth_ and addedWidth_, which build resets, and
 * KaraokePreviewView only copies the image to the screen.
 */
#include "lyrics-timer/ui/KaraokePreview.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "lyrics-timer/core/KaraokeScript.h"
#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/core/TimeText.h"
#include "lyrics-timer/ui/LyricsLanguage.h"

namespace {

constexpr int64_t Second = 1000000;
// Used by the wipe as 160 ms, the step assumed between frames.
constexpr int64_t FrameStep = 160000;  // the player reports about this often

struct KscLine {
    int64_t start = 0;
    int64_t end = 0;
    QString text;  // brackets kept
    QString durations;
    bool moved = false;  // start moved 5 s earlier for a countdown
};

// A unit is one character, or a bracketed group taken whole.
QStringList splitUnits(const QString& text) {
    QStringList units;
    for (int i = 0; i < text.size();) {
        // Example: 'a[bc]d' gives 'a', 'bc', 'd'. A '[' without a later ']' falls through as a
        // one-character unit, while a lone ']' is dropped.
        if (text[i] == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i + 1);
            if (close > i) {
                units << text.mid(i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
        }
        const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (text[i] != QLatin1Char(']')) units << text.mid(i, n);
        i += n;
    }
    return units;
}

void sortByTime(std::vector<TimedText>& list) {
    // Stable, so entries with equal times keep the order they were added in.
    std::stable_sort(list.begin(), list.end(), [](const TimedText& a, const TimedText& b) { return a.time < b.time; });
}

// The last entry before t, or -1.
int lastBefore(const std::vector<TimedText>& list, int64_t t) {
    // lower_bound finds the first entry at or after t, so with times 0, 5, 10 s and t = 5 s the
    // result is 0; it is -1 when t is at or before the first time.
    const auto it = std::lower_bound(list.begin(), list.end(), t,
                                     [](const TimedText& e, int64_t v) { return e.time < v; });
    return int(it - list.begin()) - 1;
}

QFont previewFont(const KaraokePreview::Style& style, int size) {
    QFont font(style.fontName);
    font.setPixelSize(std::max(size, 1));
    // fontStyle 1 is bold, 2 italic, 3 both; the pixel size is at least 1.
    font.setBold(style.fontStyle == 1 || style.fontStyle == 3);
    font.setItalic(style.fontStyle == 2 || style.fontStyle == 3);
    return font;
}

// The text's path with the top left of its bounds at (x, y).
QPainterPath placedPath(const QString& text, const QFont& font, double x, double y) {
    QPainterPath probe;
    // Text is laid out from its baseline, so the bounds are measured at the origin and the path is
    // shifted by their top-left offset.
    probe.addText(0, 0, font, text);
    const QRectF b = probe.boundingRect();
    QPainterPath path;
    path.addText(x - b.left(), y - b.top(), font, text);
    return path;
}

QSizeF textSize(const QString& text, const QFont& font) {
    QPainterPath probe;
    probe.addText(0, 0, font, text);
    return probe.boundingRect().size();
}

void strokeWidths(QPainter& p, const QPainterPath& path, const QColor& colour, int from, int to) {
    // Each width is a separate pass, so with a translucent colour the overlaps build up a darker
    // edge close to the glyphs.
    for (int w = from; w <= to; ++w) {
        p.setPen(QPen(colour, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

void fillGradient(QPainter& p, const QPainterPath& path, const QRectF& over, const QColor& top, const QColor& bottom) {
    QLinearGradient g(over.topLeft(), over.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(path, g);
}

}  // namespace

PreviewTimeline LoadKsc(const QStringList& memoKSC) {
    PreviewTimeline tl;
    std::vector<KscLine> lines;
    for (const QString& raw : memoKSC) {
        const auto f = SplitScriptLine(raw);
        if (!f) continue;
        const auto start = TryParseTimeText(f->start);
        const auto end = TryParseTimeText(f->end);
        if (!start || !end) continue;  // a line whose times cannot be read is left out
        lines.push_back({*start, *end, f->text, f->durations, false});
    }
    if (lines.empty()) return tl;

    // Silences: the next line starts 5 s early behind a countdown, and fillers
    // put it back on the upper track.
    for (size_t j = 0; j + 1 < lines.size(); ++j) {
        const KscLine& line = lines[j];
        // Only a gap of more than 10 s after a line with text qualifies; fillers have empty text,
        // so they never shift a line a second time.
        if (line.text.isEmpty() || lines[j + 1].start - line.end <= 10 * Second) continue;
        const int64_t m = lines[j + 1].start - 5 * Second;
        // The fillers end at m, and the moved line becomes visible when the filler two rows before
        // it ends, 5 s before it is sung.
        lines[j + 1].start = m;
        lines[j + 1].moved = true;
        // Tracks alternate by index: after an even j three fillers put the moved line at j + 4,
        // after an odd j two put it at j + 3, both even, so it lands on trackA.
        const int fillers = j % 2 == 0 ? 3 : 2;
        const KscLine filler{line.end, m, QString(), QString(), false};
        lines.insert(lines.begin() + long(j) + 1, size_t(fillers), filler);
        static const char16_t* dots[] = {u"●●●●●", u"●●●●", u"●●●", u"●●", u"●"};
        // Five dots 0.1 s after m, one fewer each second, cleared at m + 5 s, the original start.
        tl.countdown.push_back({m + 100000, QString::fromUtf16(dots[0])});
        for (int i = 1; i < 5; ++i) tl.countdown.push_back({m + i * Second, QString::fromUtf16(dots[i])});
        tl.countdown.push_back({m + 5 * Second, QString()});
    }

    const int64_t s0 = lines.front().start;
    std::vector<TimedText> opening;
    auto dotsText = [](int n) { return QString(n, QChar(0x25CF)); };
    int64_t firstVisible = s0;
    // Example for s0 = 12 s: five dots at 7.1 s, four at 8 s down to one at 11 s, cleared at 12 s,
    // first lines visible from 7 s. Below 3 s there is no opening countdown.
    if (s0 > 5 * Second) {
        opening.push_back({s0 - 4900000, dotsText(5)});
        for (int n = 4; n >= 1; --n) opening.push_back({s0 - n * Second, dotsText(n)});
        opening.push_back({s0, QString()});
        firstVisible = s0 - 5 * Second;
    } else if (s0 >= 3 * Second) {
        opening.push_back({s0 - 2900000, dotsText(3)});
        for (int n = 2; n >= 1; --n) opening.push_back({s0 - n * Second, dotsText(n)});
        opening.push_back({s0, QString()});
        firstVisible = s0 - 3 * Second;
    }
    tl.countdown.insert(tl.countdown.begin(), opening.begin(), opening.end());

    const int count = int(lines.size());
    for (int j = 0; j < count; ++j) {
        const KscLine& line = lines[j];
        auto& track = j % 2 == 0 ? tl.trackA : tl.trackB;
        // The digit tells the drawing code which track a unit entry belongs to.
        const QString digit = j % 2 == 0 ? QStringLiteral("0") : QStringLiteral("1");
        // A line shows once the previous line on the same track has ended; the first two use the
        // opening time.
        const int64_t visible = j < 2 ? firstVisible : lines[j - 2].end;
        track.push_back({visible, RemoveBrackets(line.text)});
        // Only the last two lines get a clearing entry; earlier ones are replaced by the line two
        // rows on.
        if (j >= count - 2) track.push_back({line.end, QString()});

        const QStringList units = splitUnits(line.text);
        if (units.isEmpty()) continue;
        const QStringList durations = line.durations.split(QLatin1Char(','));
        // Units of a moved line keep their original timing, 5 s after the moved start.
        int64_t t = line.moved ? line.start + 5 * Second : line.start;
        QString prefix;
        for (int i = 0; i < units.size(); ++i) {
            prefix += units[i];
            tl.units.push_back({t, digit + prefix});
            // Durations are milliseconds, and a missing, unreadable or negative one counts as 0.
            // Example: units 'a', 'bc' with '200,300' at 10 s give '0a' at 10 s, '0abc' at 10.2 s
            // and the bare '0' at 10.5 s.
            const int64_t d = i < durations.size() ? durations[i].trimmed().toLongLong() : 0;
            t += std::max<int64_t>(d, 0) * 1000;
        }
        tl.units.push_back({t, digit});
    }
    for (auto* list : {&tl.countdown, &tl.trackA, &tl.trackB, &tl.units}) sortByTime(*list);
    return tl;
}

std::vector<TimedText> SetLRC(const QStringList& memoKSC, int64_t songLength) {
    int64_t offset = 0;
    for (const QString& line : memoKSC) {
        // Matched case-insensitively; the last offset tag wins, and an unreadable value or one
        // outside ±400000000 ms becomes 0.
        const int at = line.indexOf(QStringLiteral("[offset:"), 0, Qt::CaseInsensitive);
        if (at < 0) continue;
        const int close = line.indexOf(QLatin1Char(']'), at);
        bool ok = false;
        const int64_t v = line.mid(at + 8, close < 0 ? -1 : close - at - 8).trimmed().toLongLong(&ok);
        // Milliseconds; anything beyond a few days is no offset anyone meant.
        offset = ok && v > -400'000'000 && v < 400'000'000 ? v * 1000 : 0;
    }
    // A positive offset makes the lines appear sooner, as other players and Zandrel's export read it.
    offset = std::clamp<int64_t>(offset, -100 * 3600 * Second, 100 * 3600 * Second);
    std::vector<TimedText> out;
    // With [offset:500] a line at 10 s shows at 9.5 s.
    for (const LrcEntry& e : ReadLrcEntries(memoKSC)) out.push_back({e.time - offset, e.text});
    if (!out.empty()) {
        const int64_t last = out.back().time;
        out.push_back({songLength <= last + 20 * Second ? songLength - Second : last + 20 * Second, QString()});
    }
    return out;
}

PreviewEntries FindPreviewEntries(const PreviewTimeline& tl, int64_t t) {
    PreviewEntries e;
    auto pick = [t](const std::vector<TimedText>& list, bool takeNext) -> int {
        // At a time exactly equal to the next entry's, the countdown and unit lists take that
        // entry, while the track lists give -1 and show nothing for that moment.
        int i = lastBefore(list, t);
        if (i < 0) return -1;
        if (i + 1 < int(list.size()) && t >= list[size_t(i) + 1].time) return takeNext ? i + 1 : -1;
        return i;
    };
    const int c = pick(tl.countdown, true);
    // The last countdown entry shows for only 1 s after its time.
    if (c >= 0 && (c + 1 < int(tl.countdown.size()) || t < tl.countdown[size_t(c)].time + Second))
        e.countdown = tl.countdown[size_t(c)].text;
    const int a = pick(tl.trackA, false);
    if (a >= 0) e.trackA = tl.trackA[size_t(a)].text;
    const int b = pick(tl.trackB, false);
    if (b >= 0) e.trackB = tl.trackB[size_t(b)].text;
    const int u = pick(tl.units, true);
    if (u >= 0) {
        e.unit = tl.units[size_t(u)].text;
        e.unitDuration = u + 1 < int(tl.units.size()) ? tl.units[size_t(u) + 1].time - tl.units[size_t(u)].time
                                                      : 5 * Second;
    }
    return e;
}

std::optional<QString> FindLrcPreviewLine(const std::vector<TimedText>& lines, int64_t t) {
    const int i = lastBefore(lines, t);
    // Before the first line nothing is found, which DrawPreviewFrame shows as example text.
    if (i < 0) return std::nullopt;
    return lines[size_t(i)].text;
}

QPainterPath ClipPathAtX(const QPainterPath& path, double x, bool keepLeft) {
    QPainterPath out = path;
    for (int i = 0; i < out.elementCount(); ++i) {
        const QPainterPath::Element el = out.elementAt(i);
        // Every element beyond x, control points included, is pulled onto the vertical line at x,
        // flattening the shape there.
        if ((keepLeft && el.x > x) || (!keepLeft && el.x < x)) out.setElementPositionAt(i, x, el.y);
    }
    return out;
}

// ---- KaraokePreview -------------------------------------------------------------

KaraokePreview::KaraokePreview() : image_(Width, Height, QImage::Format_RGB32) { image_.fill(QColor(166, 202, 240)); }

void KaraokePreview::build(bool karaoke, const QStringList& memoKSC, int64_t songLength) {
    karaoke_ = karaoke;
    timeline_ = karaoke ? LoadKsc(memoKSC) : PreviewTimeline{};
    lines_ = karaoke ? std::vector<TimedText>{} : SetLRC(memoKSC, songLength);
    previousWidth_ = currentWidth_ = addedWidth_ = 0;
    busy = false;
}

void KaraokePreview::DrawPreviewFrame() {
    if (busy) return;
    busy = true;
    image_.fill(QColor(166, 202, 240));
    geometry_ = {};
    if (!karaoke_) {
        const auto text = FindLrcPreviewLine(lines_, CurPTS);
        // True only when a real line, not example text, is shown.
        CanModified = text.has_value();
        // No line yet shows example text; an empty line, such as the clearing entry, draws nothing
        // over the background.
        if (!text)
            DrawLrcPreviewLine(LangMainExample1);
        else if (!text->isEmpty())
            DrawLrcPreviewLine(*text);
    } else if (IntiBarShow || !timeline_.units.empty()) {
        const PreviewEntries e = FindPreviewEntries(timeline_, CurPTS);
        // A bare '0' unit (upper line finished) with both tracks empty counts as nothing to show,
        // so the example lines are drawn.
        if (!e.trackA.isEmpty() || !e.trackB.isEmpty() || (!e.unit.isEmpty() && e.unit != QStringLiteral("0"))) {
            CanModified = true;
            DrawKaraokePreview(e);
        } else {
            CanModified = false;
            PreviewEntries example;
            example.trackA = LangMainExample2;
            example.trackB = LangMainExample3;
            DrawKaraokePreview(example);
        }
    }
    busy = false;
}

void KaraokePreview::DrawLrcPreviewLine(const QString& text) {
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = previewFont(style, style.size);
    const QSizeF size = textSize(text, font);
    const QPainterPath path = placedPath(text, font, (Width - size.width()) / 2, (Height - size.height()) / 2);
    strokeWidths(p, path, QColor(0, 2, 2, 62), 1, 4);
    fillGradient(p, path, path.boundingRect(), Qt::white, style.sungColor);
    geometry_.trackA = path.boundingRect();
}

void KaraokePreview::DrawKaraokePreview(const PreviewEntries& e) {
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = previewFont(style, style.size);
    // Margin from the side edges: for size 40 it is 60 pixels.
    const double m = std::round(1.5 * style.size);
    const QSizeF sizeA = textSize(e.trackA, font);
    const QSizeF sizeB = textSize(e.trackB, font);
    // The upper line starts at the left margin and the lower ends at the right margin, each placed
    // up from the bottom of the image.
    const QPointF placeA(m, Height - 2 * sizeA.height() - 30);
    const QPointF placeB(Width - sizeB.width() - m, Height - sizeB.height() - 20);
    const QPainterPath pathA = e.trackA.isEmpty() ? QPainterPath() : placedPath(e.trackA, font, placeA.x(), placeA.y());
    const QPainterPath pathB = e.trackB.isEmpty() ? QPainterPath() : placedPath(e.trackB, font, placeB.x(), placeB.y());
    geometry_.trackA = pathA.boundingRect();
    geometry_.trackB = pathB.boundingRect();
    const QColor outline(0, 2, 2, 200);
    strokeWidths(p, pathA, outline, 4, 4);
    strokeWidths(p, pathB, outline, 4, 4);

    if (!e.countdown.isEmpty()) {
        const QFont small = previewFont(style, 20);
        const QSizeF size = textSize(e.countdown, small);
        // 25 pixels above the upper line, but never above the box: with the
        // usual sizes that place lies outside it.
        const double dotsY = std::clamp(placeA.y() - 25 - size.height(), 0.0, std::max(0.0, Height - size.height()));
        QPainterPath dots = placedPath(e.countdown, small, placeA.x(), dotsY);
        // The glyphs may reach beyond their text box, and the widest outline
        // pass 2 pixels beyond the glyphs: the whole mark stays in the box.
        const QRectF marked = dots.boundingRect().adjusted(-2, -2, 2, 2);
        // Moved back inside by the amount it overflows at the top or bottom.
        if (marked.top() < 0) dots.translate(0, -marked.top());
        else if (marked.bottom() > Height) dots.translate(0, Height - marked.bottom());
        strokeWidths(p, dots, QColor(0, 2, 2, 62), 1, 4);
        p.fillPath(dots, QColor(255, 255, 0));
        geometry_.countdown = dots.boundingRect();
    }

    // The first character of a unit entry is its track digit; the rest is the sung prefix.
    const int sung = e.unit.isEmpty() ? -1 : (e.unit.startsWith(QLatin1Char('1')) ? 1 : 0);
    const QString prefix = e.unit.mid(1);
    if (sung < 0 || prefix.isEmpty()) {
        // Nothing sung: both lines whole.
        fillGradient(p, pathA, pathA.boundingRect(), Qt::white, Qt::white);
        fillGradient(p, pathB, pathB.boundingRect(), Qt::white, Qt::white);
        // A finished line, marked by the bare digit, resets the wipe for the next one.
        if (sung >= 0) previousWidth_ = currentWidth_ = addedWidth_ = 0;
        return;
    }
    const QPainterPath& line = sung == 0 ? pathA : pathB;
    const QPointF place = sung == 0 ? placeA : placeB;
    const QPainterPath sungPath = placedPath(prefix, font, place.x(), place.y());
    const double width = sungPath.boundingRect().width();
    if (width != currentWidth_) {
        // A shorter prefix starts a new line: its first unit is wiped from the left edge.
        previousWidth_ = width < currentWidth_ ? 0 : currentWidth_;
        currentWidth_ = width;
        addedWidth_ = 0;
    }
    const double durationMs = std::max<double>(double(e.unitDuration) / 1000.0, 1.0);
    // Each frame adds the unit's width scaled by 160 ms over its duration: from 100 to 140 pixels
    // over 800 ms adds 8 pixels a frame, reaching 140 after five frames. The 1 ms floor avoids
    // dividing by zero.
    addedWidth_ += (currentWidth_ - previousWidth_) * double(FrameStep / 1000) / durationMs;
    const double edge = std::min(std::round(previousWidth_ + addedWidth_), currentWidth_);
    const double edgeX = sungPath.boundingRect().left() + edge;
    geometry_.sungTrack = sung;
    geometry_.wipeEdge = edgeX;

    // Right of the edge the line stays white, left of it the sung prefix gets the
    // white-to-sungColor gradient, and the other line is white.
    fillGradient(p, ClipPathAtX(line, edgeX, false), line.boundingRect(), Qt::white, Qt::white);
    fillGradient(p, ClipPathAtX(sungPath, edgeX, true), sungPath.boundingRect(), Qt::white, style.sungColor);
    const QPainterPath& other = sung == 0 ? pathB : pathA;
    fillGradient(p, other, other.boundingRect(), Qt::white, Qt::white);
}

KaraokePreviewView::KaraokePreviewView(KaraokePreview& preview, QWidget* parent) : QWidget(parent), preview_(preview) {
    // Exactly the image size, so paintEvent draws it unscaled at the origin.
    setFixedSize(KaraokePreview::Width, KaraokePreview::Height);
    setObjectName(QStringLiteral("previewBox"));
}

void KaraokePreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, preview_.image());
}
