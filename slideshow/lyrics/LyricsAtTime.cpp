#include "slideshow/lyrics/LyricsAtTime.h"

#include "slideshow/lyrics/LyricDrawing.h"

#include <QPainter>

#include <algorithm>
#include <array>

void DrawKaraokeLyrics(const std::function<QPainter&()>& Canvas, KaraokeTables& Tables, KaraokeWipeState& Wipe,
                       const KscStyle& Style, int Width, int Height, int64_t T) {
    if (Tables.SungTextList.isEmpty()) return;
    const KscStyle& k = Style;
    const KaraokeTexts texts = FindKaraokeTexts(Tables, T);
    const bool shown = !texts.UpperLine.isEmpty() || !texts.LowerLine.isEmpty();
    const int n = 2 * k.Shadow;
    if (shown) {
        DrawKaraokeFrame(Canvas(), Wipe, texts.Countdown, texts.UpperLine, texts.LowerLine, texts.SungText,
                         texts.NextSungText, k.Name, Width, Height, k.Size, k.Style, k.ShadowMode, n, k.ShadowColor,
                         k.fColor, k.tColor, k.AfterfColor, k.AftertColor, k.Direction, k.AlphaValue,
                         texts.Duration, texts.Elapsed);
    }
    const WipeRectangle& r = Wipe.WipeRect;
    if (!texts.SungText.isEmpty() && shown && r.width > 0 && r.height > 0) {
        // The sung colours show only inside the wipe rectangle; a clip does
        // what a copy of that part of the frame drawn back would do.
        // At the size its line is drawn at.
        const QString& line = texts.SungText.startsWith(QLatin1Char('1')) ? texts.LowerLine : texts.UpperLine;
        const int size = FitKaraokeSize(line, k.Name, k.Size, k.Style, n, Width);
        QPainter& p = Canvas();
        p.save();
        p.setClipRect(QRect(r.left, r.top, r.width, r.height));
        p.translate(r.left, r.top);
        DrawKaraokeSungText(p, texts.SungText, k.Name, size, k.Style, k.ShadowMode, n, k.AfterShadowColor,
                            k.AfterfColor, k.AftertColor, k.Direction, k.AlphaValue);
        p.restore();
    }
}

QString FindLrcText(LrcLineTable& Lines, int64_t T) {
    const int count = std::min({Lines.LrcCount, int(Lines.LrcTimes.size()), int(Lines.LrcTexts.size())});
    if (count <= 0 || Lines.LrcIndex < 0 || Lines.LrcIndex >= count) return {};
    // Moves on to the line that holds T in the same frame: a frame without a
    // line at each change made the lyrics blink.
    int k = Lines.LrcIndex;
    while (k + 1 < count && Lines.LrcTimes[size_t(k) + 1] < T) ++k;
    Lines.LrcIndex = k;
    if (!(Lines.LrcTimes[size_t(k)] < T)) return {};
    return Lines.LrcTexts[k];
}

void DrawLrcText(QPainter& Canvas, const QString& Text, const LrcStyle& Style, int Width, int Height) {
    const LrcStyle& s = Style;
    DrawLrcLine(Canvas, Text, s.Name, Width, Height, s.Size, s.Style, s.ShadowMode, s.Shadow, s.Position, s.fColor,
                s.tColor, s.ShadowColor, s.Direction, s.AlphaValue);
}

void SeekLyrics(LyricState& State, int64_t T, bool Rewind, int Width) {
    KaraokeTables& k = State.karaoke;
    if (Rewind) {
        k.resetPositions();
        State.lines.LrcIndex = 0;
    }
    const int before = k.SungTextIndex;
    // Each lookup moves a position by at most one entry, as one frame of a
    // playing song does; looking up until nothing moves lands where playing
    // up to T would have left them.
    auto positions = [&] {
        return std::array<int, 5>{k.CountdownIndex, k.UpperLineIndex, k.LowerLineIndex, k.SungTextIndex,
                                  State.lines.LrcIndex};
    };
    KaraokeTexts texts;
    for (std::array<int, 5> last = positions();;) {
        texts = FindKaraokeTexts(k, T);
        FindLrcText(State.lines, T);
        const std::array<int, 5> now = positions();
        if (now == last) break;
        last = now;
    }
    // The wipe of a song played up to T runs from the unit before to the
    // current one; a jump over units sets both widths that way. One step is
    // what a frame of the export takes too, and the drawing keeps up with it.
    const int i = k.SungTextIndex;
    if ((!Rewind && i - before < 2) || i < 0 || i >= k.SungTextList.size()) return;
    const KscStyle& s = State.style.Ksc;
    // At the size the line being sung is drawn at.
    const QString& line = k.SungTextList[i].startsWith(QLatin1Char('1')) ? texts.LowerLine : texts.UpperLine;
    const QFont font = LyricFont(s.Name, FitKaraokeSize(line, s.Name, s.Size, s.Style, 2 * s.Shadow, Width), s.Style);
    auto width = [&](int entry) {
        if (entry < 0) return 1.0;
        return double(LyricBounds(LyricPath(k.SungTextList[entry].mid(1), font, QPointF(0, 0))).width());
    };
    State.wipe.PrevSungWidth = width(i - 1);
    State.wipe.LastSungWidth = width(i);
    State.wipe.WipeAdvance = 0;
}
