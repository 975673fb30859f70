#pragma once
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

// One entry of a preview list: from this time on the text shows.
struct TimedText {
    int64_t time = 0;
    QString text;
};

// The karaoke preview's timeline, built from the finished script. Unit texts
// start with the track digit ("0" upper line, "1" lower line) followed by the
// sung part of the line; the digit alone ends the line.
struct PreviewTimeline {
    std::vector<TimedText> countdown;
    std::vector<TimedText> trackA;
    std::vector<TimedText> trackB;
    std::vector<TimedText> units;
};

// Karaoke script lines to the timeline: countdown dots before the first line
// and after silences over 10 s, two alternating tracks, one entry per unit.
PreviewTimeline LoadKsc(const QStringList& memoKSC);
// Line-mode tag lines to the line list, with the [offset:] applied and a
// closing empty entry.
std::vector<TimedText> SetLRC(const QStringList& memoKSC, int64_t songLength);

struct PreviewEntries {
    QString countdown, trackA, trackB, unit;
    int64_t unitDuration = 0;
};
PreviewEntries FindPreviewEntries(const PreviewTimeline& timeline, int64_t t);
// Nothing before the first entry; an end mark gives an empty text.
std::optional<QString> FindLrcPreviewLine(const std::vector<TimedText>& lines, int64_t t);

// The path with every x beyond x (keepLeft) or before it (!keepLeft) moved to x.
QPainterPath ClipPathAtX(const QPainterPath& path, double x, bool keepLeft);

// Page 4's preview: draws the frame for CurPTS into a 666 x 128 picture.
class KaraokePreview {
public:
    static constexpr int Width = 666;
    static constexpr int Height = 128;

    struct Style {
        QString fontName;
        std::uint8_t fontStyle = 1;  // 0 regular, 1 bold, 2 italic, 3 bold italic
        int size = 36;
        QColor sungColor = QColor(128, 255, 0);
    };
    // Where the last karaoke frame put things, for the window and tests.
    struct Geometry {
        QRectF trackA, trackB, countdown;
        int sungTrack = -1;  // 0 upper, 1 lower, -1 none
        double wipeEdge = 0;  // x of the edge between sung and unsung
    };

    KaraokePreview();

    // Builds the preview anew from the script (each start from the stopped state).
    void build(bool karaoke, const QStringList& memoKSC, int64_t songLength);
    void DrawPreviewFrame();
    const QImage& image() const { return image_; }
    const Geometry& geometry() const { return geometry_; }

    Style style;
    int64_t CurPTS = 0;
    bool CanModified = false;
    bool IntiBarShow = false;
    bool busy = false;

private:
    void DrawLrcPreviewLine(const QString& text);
    void DrawKaraokePreview(const PreviewEntries& e);

    bool karaoke_ = true;
    PreviewTimeline timeline_;
    std::vector<TimedText> lines_;
    QImage image_;
    Geometry geometry_;
    // The wipe: the width of the previous and current sung prefix and the
    // width added since the current one began.
    double previousWidth_ = 0, currentWidth_ = 0, addedWidth_ = 0;
};

// The preview box on page 4.
class KaraokePreviewView : public QWidget {
public:
    explicit KaraokePreviewView(KaraokePreview& preview, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {KaraokePreview::Width, KaraokePreview::Height}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KaraokePreview& preview_;
};
