#include "slideshow/lyrics/LyricLayers.h"

#include "slideshow/lyrics/LyricDrawing.h"
#include "slideshow/lyrics/LyricsAtTime.h"

#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>

namespace {

// The bounds the drawing routines put on sizes and outline widths; a style
// beyond them is drawn directly, as they treat it.
constexpr int kMaxLyricSize = 1000;
constexpr int kMaxOutline = 100;

// Karaoke in a style within those bounds is drawn from layers.
bool layeredKaraoke(const KscStyle& k) {
    const int n = 2 * k.Shadow;
    return k.Size >= 1 && k.Size <= kMaxLyricSize && n >= 0 && n <= kMaxOutline;
}

// Runs draw on a transparent picture of width x height, then cuts the picture
// to the pixels it touched. A null image: nothing was drawn.
template <class Draw>
std::pair<QImage, QPoint> drawnImage(int width, int height, Draw draw) {
    if (width < 1 || height < 1) return {};
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        draw(p);
    }
    int top = height, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(canvas.constScanLine(y));
        int x0 = 0;
        while (x0 < width && row[x0] == 0) ++x0;
        if (x0 == width) continue;
        int x1 = width - 1;
        while (row[x1] == 0) --x1;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (bottom < 0) return {};
    const QRect used(QPoint(left, top), QPoint(right, bottom));
    return {canvas.copy(used), used.topLeft()};
}

// The style with the size at which the line fits the frame (see FitKaraokeSize).
KscStyle fittedTo(const KscStyle& k, const QString& lineText, int width) {
    KscStyle fitted = k;
    fitted.Size = FitKaraokeSize(lineText, k.Name, k.Size, k.Style, 2 * k.Shadow, width);
    return fitted;
}

template <class Entry, class Match>
Entry* findEntry(std::deque<Entry>& entries, Match match) {
    for (Entry& e : entries)
        if (match(e)) return &e;
    return nullptr;
}

template <class Entry>
Entry& keep(std::deque<Entry>& entries, Entry entry, size_t kept) {
    entries.push_front(std::move(entry));
    while (entries.size() > kept) entries.pop_back();
    return entries.front();
}

}  // namespace

// The helpers run on threads of Qt's global pool: the raster engine hands the
// spans of a large fill out to that pool, and waits for them, unless it is
// called on one of the pool's own threads. The layers are drawn side by side
// already, and handing out every fill of every outline pass cost more
// processor time in wake-ups than it saved. The pool grows by the helpers, so
// that they take none of the threads others wait on.
LyricLayers::Workers::Workers(int count) : count_(count) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() + count);
    running_ = count;
    for (int i = 0; i < count; ++i)
        pool->start([this] {
            for (;;) {
                std::function<void()> task;
                {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
                    if (stop_) break;
                    task = std::move(tasks_.front());
                    tasks_.pop_front();
                }
                task();
            }
            std::lock_guard lock(mutex_);
            --running_;
            wake_.notify_all();
        });
}

LyricLayers::Workers::~Workers() {
    {
        std::unique_lock lock(mutex_);
        stop_ = true;
        wake_.notify_all();
        wake_.wait(lock, [this] { return running_ == 0; });
    }
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() - count_);
    // Tasks never started leave their futures broken; nobody reads them any more.
}

void LyricLayers::Workers::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

// As many helpers as layers drawn side by side ahead of the song: the two
// lines and the next sung units.
LyricLayers::LyricLayers() : workers_(int(std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u))) {}

LyricLayers::~LyricLayers() = default;

LyricLayers::LrcEntry& LyricLayers::lrc(const QString& text, const LrcStyle& style, int width, int height) {
    if (LrcEntry* e = findEntry(lrc_, [&](const LrcEntry& x) {
            return x.width == width && x.height == height && x.text == text && x.style == style;
        }))
        return *e;
    LrcEntry made{text, style, width, height, {}};
    made.layer = workers_.run([text, style, width, height] {
                     auto [image, at] = drawnImage(width, height, [&](QPainter& p) {
                         DrawLrcText(p, text, style, width, height);
                     });
                     return Layer{std::move(image), at};
                 });
    return keep(lrc_, std::move(made), kKept);
}

void LyricLayers::drawLrc(QPainter& Canvas, const QString& Text, const LrcStyle& Style, int Width, int Height,
                          const QString& Next) {
    if (Text.isEmpty()) return;
    const std::shared_future<Layer> layer = lrc(Text, Style, Width, Height).layer;
    if (!Next.isEmpty()) lrc(Next, Style, Width, Height);
    const Layer& l = layer.get();
    if (!l.image.isNull()) {
        Canvas.drawImage(l.at, l.image);
        noteDrawn(QRect(l.at, l.image.size()));
    }
}

std::shared_future<LyricLayers::Line> LyricLayers::line(bool lower, const QString& countdown, const QString& text,
                                                        const KscStyle& k, int width, int height) {
    const QString shownCountdown = lower ? QString() : countdown;
    if (LineEntry* e = findEntry(lines_, [&](const LineEntry& x) {
            return x.lower == lower && x.width == width && x.height == height && x.text == text &&
                   x.countdown == shownCountdown && x.style == k;
        }))
        return e->line;
    LineEntry made{lower, shownCountdown, text, k, width, height, {}};
    // The line's outline is measured once, for its sung colours; the line in
    // its unsung colours is laid down from that measure. Given first, as the
    // helpers take their tasks in order.
    std::shared_future<KaraokeSungOutline> outline;
    if (!text.isEmpty()) outline = sungLine(QChar(lower ? u'1' : u'0') + text, fitted(k, text, width));
    made.line = workers_.run([lower, countdown = shownCountdown, text, k, width, height, outline] {
                    Line l;
                    const QString upper = lower ? QString() : text, lowerText = lower ? text : QString();
                    const KscStyle f = fittedTo(k, text, width);
                    const KaraokePlaces places =
                        PlaceKaraokeLines(upper, lowerText, LyricFont(f.Name, f.Size, f.Style), width, height, f.Size);
                    l.textAt = lower ? places.Lower : places.Upper;
                    l.lowerTop = places.LowerTop;
                    // The line without a sung part: the wipe the routine moves is a scratch one.
                    auto [image, at] = drawnImage(width, height, [&](QPainter& p) {
                        KaraokeWipeState scratch;
                        DrawKaraokeFrame(p, scratch, countdown, upper, lowerText, QString(), QString(), k.Name, width,
                                         height, k.Size, k.Style, k.ShadowMode, 2 * k.Shadow, k.ShadowColor, k.fColor,
                                         k.tColor, k.AfterfColor, k.AftertColor, k.Direction, k.AlphaValue, 0, 0,
                                         outline.valid() ? &outline.get() : nullptr);
                    });
                    l.layer = {std::move(image), at};
                    return l;
                });
    return keep(lines_, std::move(made), kLinesKept).line;
}

KscStyle LyricLayers::fitted(const KscStyle& k, const QString& lineText, int width) {
    KscStyle f = k;
    if (const FitEntry* e = findEntry(fits_, [&](const FitEntry& x) {
            return x.width == width && x.lineText == lineText && x.style == k;
        })) {
        f.Size = e->size;
        return f;
    }
    f = fittedTo(k, lineText, width);
    keep(fits_, FitEntry{lineText, k, width, f.Size}, kFitsKept);
    return f;
}

// The whole line entry index belongs to: a line's entries grow unit by unit.
static QString wholeLineOf(const QStringList& list, int index) {
    while (index + 1 < list.size() && list[index + 1].size() > list[index].size() &&
           list[index + 1].startsWith(list[index]))
        ++index;
    return list[index];
}

std::shared_future<KaraokeSungOutline> LyricLayers::sungLine(const QString& lineText, const KscStyle& k) {
    if (SungLineEntry* e = findEntry(sungLines_, [&](const SungLineEntry& x) {
            return x.lineText == lineText && x.style == k;
        }))
        return e->outline;
    SungLineEntry made{lineText, k, {}};
    made.outline = workers_.run([lineText, k] {
                       return DrawKaraokeSungOutline(lineText, k.Name, k.Size, k.Style, k.ShadowMode, 2 * k.Shadow,
                                                     k.AfterShadowColor, k.AlphaValue);
                   });
    return keep(sungLines_, std::move(made), kSungLinesKept).outline;
}

LyricLayers::SungEntry& LyricLayers::sung(const QStringList& sungList, int index, const KscStyle& k) {
    const QString& sungText = sungList[index];
    if (SungEntry* e = findEntry(sung_, [&](const SungEntry& x) { return x.sungText == sungText && x.style == k; }))
        return *e;
    SungEntry made;
    made.sungText = sungText;
    made.style = k;
    const std::shared_future<KaraokeSungOutline> outline = sungLine(wholeLineOf(sungList, index), k);
    // Drawn with its origin at the wipe rectangle's corner; what lies left of
    // or above that corner is clipped away on every frame.
    made.layer = workers_.run([sungText, k, outline] {
                     const int n = 2 * k.Shadow;
                     const QString text = sungText.mid(1);
                     if (text.isEmpty()) return Layer{};
                     const QRect R = LyricBounds(LyricPath(text, LyricFont(k.Name, k.Size, k.Style), QPointF(n, n)));
                     const int margin = n + 8;  // the outline's half width and the antialiased edge
                     const KaraokeSungOutline& line = outline.get();
                     auto [image, at] = drawnImage(std::max(R.right(), 0) + margin, std::max(R.bottom(), 0) + margin,
                                                   [&](QPainter& c) {
                                                       DrawKaraokeSungTextFrom(c, line, sungText, k.Name, k.Size,
                                                                               k.Style, k.ShadowMode, n,
                                                                               k.AfterShadowColor, k.AfterfColor,
                                                                               k.AftertColor, k.Direction,
                                                                               k.AlphaValue);
                                                   });
                     return Layer{std::move(image), at};
                 });
    return keep(sung_, std::move(made), kSungKept);
}

void LyricLayers::prepareFirst(const KaraokeTables& Karaoke, const KscStyle& Ksc, const LrcLineTable& Lines,
                               const LrcStyle& Lrc, int Width, int Height) {
    if (!Lines.LrcTexts.isEmpty() && !Lines.LrcTexts.first().isEmpty())
        lrc(Lines.LrcTexts.first(), Lrc, Width, Height);
    if (Karaoke.SungTextList.isEmpty() || !layeredKaraoke(Ksc)) return;
    // The first moment anything of the karaoke shows.
    int64_t first = INT64_MAX;
    for (const std::vector<int64_t>* times : {&Karaoke.CountdownTimes, &Karaoke.UpperLineTimes, &Karaoke.LowerLineTimes})
        if (!times->empty()) first = std::min(first, times->front());
    if (first == INT64_MAX) return;
    KaraokeTables copy = Karaoke;
    copy.resetPositions();
    const KaraokeTexts texts = FindKaraokeTexts(copy, first + 1);
    if (texts.UpperLine.isEmpty() && texts.LowerLine.isEmpty()) return;
    line(false, texts.Countdown, texts.UpperLine, Ksc, Width, Height);
    line(true, QString(), texts.LowerLine, Ksc, Width, Height);
    for (int i = 0; i < std::min<int>(kSungAhead, Karaoke.SungTextList.size()); ++i)
        sung(Karaoke.SungTextList, i, fitted(Ksc, wholeLineOf(Karaoke.SungTextList, i).mid(1), Width));
}

void LyricLayers::drawKaraoke(const std::function<QPainter&()>& Canvas, KaraokeTables& Tables,
                              KaraokeWipeState& Wipe, const KscStyle& Style, int Width, int Height, int64_t T) {
    const KscStyle& k = Style;
    const int n = 2 * k.Shadow;
    if (!layeredKaraoke(k)) {
        drawnAnywhere_ = true;
        DrawKaraokeLyrics(Canvas, Tables, Wipe, Style, Width, Height, T);
        return;
    }
    if (Tables.SungTextList.isEmpty()) return;
    const KaraokeTexts texts = FindKaraokeTexts(Tables, T);
    const bool shown = !texts.UpperLine.isEmpty() || !texts.LowerLine.isEmpty();
    if (!shown) return;

    const std::shared_future<Line> shownUpper = line(false, texts.Countdown, texts.UpperLine, k, Width, Height);
    const std::shared_future<Line> shownLower = line(true, QString(), texts.LowerLine, k, Width, Height);
    // What comes next, drawn meanwhile: whichever of the two tracks and the
    // countdown moves on first (all that move at that time), so that no
    // layer is drawn for a state the song never shows.
    struct Track {
        const QStringList& list;
        const std::vector<int64_t>& times;
        int index;
        QString next;
    };
    Track tracks[] = {{Tables.CountdownList, Tables.CountdownTimes, Tables.CountdownIndex, texts.Countdown},
                      {Tables.UpperLineList, Tables.UpperLineTimes, Tables.UpperLineIndex, texts.UpperLine},
                      {Tables.LowerLineList, Tables.LowerLineTimes, Tables.LowerLineIndex, texts.LowerLine}};
    auto nextTime = [](const Track& t) {
        const size_t i = size_t(t.index) + 1;
        return t.index >= 0 && i < t.times.size() && int(i) < t.list.size() ? t.times[i] : INT64_MAX;
    };
    int64_t soonest = INT64_MAX;
    for (const Track& t : tracks) soonest = std::min(soonest, nextTime(t));
    if (soonest != INT64_MAX) {
        for (Track& t : tracks)
            if (nextTime(t) == soonest) t.next = t.list[t.index + 1];
        if (tracks[0].next != texts.Countdown || tracks[1].next != texts.UpperLine)
            line(false, tracks[0].next, tracks[1].next, k, Width, Height);
        if (tracks[2].next != texts.LowerLine) line(true, QString(), tracks[2].next, k, Width, Height);
    }
    const Line& upper = shownUpper.get();
    const Line& lower = shownLower.get();
    // The first character names the line being sung: 0 upper, 1 lower.
    const QChar track = texts.SungText.isEmpty() ? QChar() : texts.SungText.at(0);
    QPointF active(0, 0);
    if (track == QLatin1Char('0')) active = upper.textAt;
    if (track == QLatin1Char('1')) active = lower.textAt;
    // The sung part at the size its line is drawn at.
    const KscStyle activeStyle = fitted(k, track == QLatin1Char('1') ? texts.LowerLine : texts.UpperLine, Width);
    // The next units' layers, drawn meanwhile on other threads; then this
    // one's (the entries' places stay put until the next call).
    for (int i = Tables.SungTextIndex + 1, end = std::min<int>(Tables.SungTextIndex + 1 + kSungAhead,
                                                                Tables.SungTextList.size());
         i < end; ++i)
        sung(Tables.SungTextList, i, fitted(k, wholeLineOf(Tables.SungTextList, i).mid(1), Width));
    // The entry shown is the tables' current one.
    const int shownIndex = Tables.SungTextIndex >= 0 && Tables.SungTextIndex < Tables.SungTextList.size() &&
                                   Tables.SungTextList[Tables.SungTextIndex] == texts.SungText
                               ? Tables.SungTextIndex
                               : -1;
    SungEntry& s = shownIndex >= 0 ? sung(Tables.SungTextList, shownIndex, activeStyle)
                                   : sung(QStringList{texts.SungText}, 0, activeStyle);
    if (!s.measured || s.boundsAt != active) {
        const KscStyle& f = activeStyle;
        s.bounds = LyricBounds(LyricPath(texts.SungText.mid(1), LyricFont(f.Name, f.Size, f.Style), active));
        s.boundsAt = active;
        s.measured = true;
    }
    AdvanceKaraokeWipe(Wipe, active, s.bounds, lower.lowerTop, n, texts.NextSungText.size() == 1, texts.Duration,
                       texts.Elapsed);
    QPainter& p = Canvas();
    for (const Line* l : {&upper, &lower})
        if (!l->layer.image.isNull()) {
            p.drawImage(l->layer.at, l->layer.image);
            noteDrawn(QRect(l->layer.at, l->layer.image.size()));
        }

    const WipeRectangle& r = Wipe.WipeRect;
    if (texts.SungText.isEmpty() || r.width <= 0 || r.height <= 0) return;
    const Layer& layer = s.layer.get();
    if (layer.image.isNull()) return;
    // The sung colours show only inside the wipe rectangle.
    const QRect shownPart = QRect(0, 0, r.width, r.height) & QRect(layer.at, layer.image.size());
    if (shownPart.isEmpty()) return;
    const QPoint at(r.left + shownPart.x(), r.top + shownPart.y());
    p.drawImage(at, layer.image, shownPart.translated(-layer.at));
    noteDrawn(QRect(at, shownPart.size()));
}
