#pragma once
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "slideshow/lyrics/LyricDrawing.h"
#include "slideshow/lyrics/LyricTables.h"

class QPainter;

// The lyrics of the output frames drawn from pictures made once per line:
// laying out a line and stroking its outline passes costs many milliseconds,
// while a line stays on screen for dozens of frames. Each layer is the line
// exactly as the drawing routines draw it, drawn once onto a transparent
// picture and cut to what it covers; a frame then only blends it in. Blending
// a layer gives the colours of drawing straight onto the frame up to rounding
// (at most a few levels where outline passes overlap).
//
// Called by the export's output hook on one thread; the layers of the lines
// to come are drawn on helper threads meanwhile.
class LyricLayers {
public:
    LyricLayers();
    ~LyricLayers();
    LyricLayers(const LyricLayers&) = delete;
    LyricLayers& operator=(const LyricLayers&) = delete;

    // The LRC line as DrawLrcText draws it on a Width x Height frame. Next,
    // the line that follows, is drawn meanwhile on another thread.
    void drawLrc(QPainter& Canvas, const QString& Text, const LrcStyle& Style, int Width, int Height,
                 const QString& Next = QString());

    // As DrawKaraokeLyrics: looks up the karaoke texts of lyric time T (moving
    // the tables' positions and the wipe as it does), blends the countdown and
    // both lines, then the sung layer clipped to the wipe rectangle. Canvas is
    // asked for only when something is drawn. The sung layers of the next
    // units are drawn meanwhile on other threads.
    void drawKaraoke(const std::function<QPainter&()>& Canvas, KaraokeTables& Tables, KaraokeWipeState& Wipe, const KscStyle& Style,
                     int Width, int Height, int64_t T);

    // Starts drawing the layers the song shows first (the first karaoke lines
    // and sung units, the first LRC line), so that the first frame with lyrics
    // does not wait for them. Looks at copies of the tables: their positions
    // stay where they are.
    void prepareFirst(const KaraokeTables& Karaoke, const KscStyle& Ksc, const LrcLineTable& Lines,
                      const LrcStyle& Lrc, int Width, int Height);

    // Layers kept, for the tests and the benchmark.
    int layerCount() const { return int(lrc_.size() + lines_.size() + sung_.size()); }

    // The rows [top, bottom) the draw calls since forgetDrawnRows touched
    // (top == bottom: none); false when one of them drew without layers,
    // which may touch any row.
    void forgetDrawnRows() {
        drawnTop_ = drawnBottom_ = 0;
        drawnAnywhere_ = false;
    }
    bool drawnRows(int& top, int& bottom) const {
        top = drawnTop_;
        bottom = drawnBottom_;
        return !drawnAnywhere_;
    }

private:
    void noteDrawn(const QRect& area) {
        if (area.isEmpty()) return;
        if (drawnTop_ == drawnBottom_) {
            drawnTop_ = area.top();
            drawnBottom_ = area.bottom() + 1;
        } else {
            drawnTop_ = std::min(drawnTop_, area.top());
            drawnBottom_ = std::max(drawnBottom_, area.bottom() + 1);
        }
    }
    int drawnTop_ = 0, drawnBottom_ = 0;
    bool drawnAnywhere_ = false;

    // The helper threads, a few for the whole export. A thread of its own per
    // layer would draw into a new allocator arena each time, and the freed
    // full-frame canvases kept in those arenas made the memory grow with the
    // song's length. Tasks run in the order given: a sung layer waits for its
    // line's outline, which was given before it.
    class Workers {
    public:
        explicit Workers(int count);
        ~Workers();
        template <class Draw>
        auto run(Draw draw) -> std::shared_future<decltype(draw())> {
            auto task = std::make_shared<std::packaged_task<decltype(draw())()>>(std::move(draw));
            auto result = task->get_future().share();
            post([task] { (*task)(); });
            return result;
        }

    private:
        void post(std::function<void()> task);
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<std::function<void()>> tasks_;
        bool stop_ = false;
        const int count_;
        int running_ = 0;  // helpers not yet returned to the pool
    };

    struct Layer {
        QImage image;  // premultiplied ARGB; null when nothing is drawn
        QPoint at;     // where its corner lies on the frame (or on the wipe rectangle)
    };
    struct LrcEntry {
        QString text;
        LrcStyle style;
        int width = 0, height = 0;
        std::shared_future<Layer> layer;
    };
    // One karaoke line as the frame routine draws it (the upper line with the
    // countdown above it): a new line on one track leaves the other's layer
    // as it is. The two lines lie apart, so blending their layers one after
    // the other gives the frame of drawing both at once, up to rounding.
    struct Line {
        Layer layer;
        QPointF textAt;    // where the line's text starts
        int lowerTop = 0;  // the lower line's top, which the wipe needs
    };
    struct LineEntry {
        bool lower = false;
        QString countdown, text;
        KscStyle style;
        int width = 0, height = 0;
        std::shared_future<Line> line;
    };
    struct SungEntry {
        QString sungText;  // with its track digit
        KscStyle style;
        std::shared_future<Layer> layer;  // drawn with its origin at the wipe rectangle's corner
        QPointF boundsAt;                 // where `bounds` was measured
        QRect bounds;                     // of the sung part at boundsAt
        bool measured = false;
    };

    // The sung colours' outline of a whole line, which its sung parts share.
    struct SungLineEntry {
        QString lineText;  // with its track digit
        KscStyle style;
        std::shared_future<KaraokeSungOutline> outline;
    };

    std::shared_future<Line> line(bool lower, const QString& countdown, const QString& text, const KscStyle& style,
                                  int width, int height);
    // The style at the size the line is drawn at; measured once per line, not per frame.
    KscStyle fitted(const KscStyle& style, const QString& lineText, int width);
    // Entry index of the sung list; its layer is drawn from its line's outline.
    SungEntry& sung(const QStringList& sungList, int index, const KscStyle& style);
    std::shared_future<KaraokeSungOutline> sungLine(const QString& lineText, const KscStyle& style);
    LrcEntry& lrc(const QString& text, const LrcStyle& style, int width, int height);

    // A few of each: the line shown, the one before it and those drawn ahead.
    static constexpr size_t kKept = 3;
    static constexpr size_t kLinesKept = 6;  // of both tracks: those shown, those before and those ahead
    static constexpr int kSungAhead = 6;  // units of the song drawn ahead
    static constexpr size_t kSungKept = kSungAhead + 3;
    std::deque<LrcEntry> lrc_;
    std::deque<LineEntry> lines_;
    std::deque<SungEntry> sung_;
    // The lines shown, those drawn ahead on both tracks and those the units
    // ahead belong to (the end of a line counts as one).
    static constexpr size_t kSungLinesKept = 6;
    std::deque<SungLineEntry> sungLines_;
    struct FitEntry {
        QString lineText;
        KscStyle style;
        int width = 0;
        int size = 0;
    };
    static constexpr size_t kFitsKept = 8;
    std::deque<FitEntry> fits_;
    Workers workers_;  // last: its threads finish before the entries go
};
