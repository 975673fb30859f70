#pragma once
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "lyrics-timer/ui/LyricsSettings.h"
#include "lyrics-timer/ui/LyricsWizard.h"
#include "platform/base/Services.h"

// The song as the timing keys see it. The window adapts the one player; tests
// pass a fake.
class TimingPlayer {
public:
    virtual ~TimingPlayer() = default;
    // Playing after a start or a resume: only then do the stamping keys act.
    virtual bool resumed() = 0;
    virtual void seek(int64_t positionUs) = 0;
    virtual void togglePause() = 0;
};

// The four texts of the timing view.
struct TimingViewTexts {
    QString Prev, Cur, Next, Sung;
    bool nextIsHint = false;  // Next holds the "press right to finish" hint
};

// The timing editor of wizard page 3 without widgets: the keys stamp the
// player's position into the wizard's grids, the view texts follow the
// cursor, and checkFinished composes the script.
class TimingEditor {
public:
    // Key codes as Qt names them.
    enum Key { Space = 0x20, Left = 0x01000012, Up = 0x01000013, Right = 0x01000014, Down = 0x01000015 };

    TimingEditor(LyricsWizard& wizard, TimingPlayer& player, Prompts& prompts, const LyricsSettings& settings);

    // Fills the grids from the lyric text and computes the view.
    void StartProcess();
    // One key while the timing page shows; false when the key does nothing.
    bool FormKeyDown(int key);
    // The player reported the end of the song during timing.
    void songEnded();
    // Seeks to a cell's stamp less 5 seconds.
    void ResetPos(int col, int row);
    // Moves the cursor to the line that sounds at curPTS.
    void GetColAndRow(int64_t curPTS);
    // Composes MemoKSC; false on a bad time. A first timing then starts over;
    // a re-timed line gets its earlier stamps back and is timed again, so
    // the other lines keep theirs.
    bool CheckFinished();
    // Re-timing the line that sounds at curPTS (the preview's Modify).
    void beginModify(int64_t curPTS);

    // Cursor and state.
    int CurLine = 0;
    int CurCol = 0;
    int64_t CurrentTime = 0;
    int64_t AutoEndTime = 0;
    int64_t ModifyPointTime = 0;
    int LRCModifyTime = 0;
    QStringList MemoKSC;
    TimingViewTexts view;
    bool imageLeftVisible = true;

    int TotalLine() const { return wizard_.Grids.TotalLine; }
    bool karaoke() const { return wizard_.LRCMode == KaraokeMode; }

    // The window redraws the view, enables Next, starts the preview after a
    // re-timing, and switches key preview off around the question.
    std::function<void()> viewChanged;
    std::function<void()> startPreview;
    std::function<void(bool)> setKeyPreview;
    bool nextEnabled() const;

private:
    bool isLine(int row) const;
    QString full(int row) const;
    bool hasEndMark(int row) const;
    QString timeText() const;
    // The view texts for the cursor; true when they reached the end.
    bool computeView(bool afterKey, bool endHint);
    void afterKey(bool endHint, bool showImageForEmptySung);
    bool goNext();
    // Puts the re-timed line back as it was before its first key, with the
    // song five seconds before it.
    void restartModify();

    LyricsWizard& wizard_;
    TimingPlayer& player_;
    Prompts& prompts_;
    const LyricsSettings& settings_;
    // The stamps before the re-time began and the row it re-times.
    StringGrid modifyTimes_;
    int modifyLine_ = 0;
    int modifyCol_ = 1;
};

// The drawing of the timing view: outlined texts over the background.
struct TimingViewStyle {
    QString fontName;
    int textSize = 30;
    std::uint8_t fontStyle = 1;  // 0 regular, 1 bold, 2 italic, 3 bold italic
    QColor sungColor;
};
void DrawTimingView(QImage& view, const QImage& background, const TimingViewTexts& texts, const TimingViewStyle& style);

// Where DrawTimingView puts each text: the path bounds after placing.
struct TimingViewLayout {
    QRectF prev, cur, next, sung;
};
TimingViewLayout LayoutTimingView(const TimingViewTexts& texts, const TimingViewStyle& style, QSize size);

// The key picture of page 3 for a mode: which key does what while timing.
QImage DrawKeyPicture(bool karaoke, QSize size);

class QLabel;

// The widget of page 3 that shows the editor's view, with the marker at the
// left of the current line (ImageLeft).
class TimingView : public QWidget {
public:
    explicit TimingView(QWidget* parent = nullptr);
    void setTexts(const TimingViewTexts& texts, const TimingViewStyle& style);
    // The picture shown, drawn when first needed after a change.
    const QImage& image() const;
    const TimingViewStyle& style() const { return style_; }
    void setMarkerVisible(bool visible);
    QLabel* marker() const { return ImageLeft_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw() const;
    QLabel* ImageLeft_ = nullptr;
    TimingViewTexts texts_;
    TimingViewStyle style_;
    // Drawn at most once per shown change: pages passed through quickly, and
    // a text set and a resize in one go, cost no drawing of their own.
    mutable bool stale_ = true;
    mutable QImage background_;
    mutable QImage view_;
};
