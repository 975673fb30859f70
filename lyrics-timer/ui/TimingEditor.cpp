/*
 * Drives the timing of lyrics against a playing song and paints the view that shows it.
 * TimingEditor keeps a cursor, CurLine and CurCol, over the wizard's two grids: LyricsStr holds
 * the split lyrics and LyricsTimeStr holds the stamps at matching cell positions. Keys move the
 * cursor and write timeText() stamps; afterKey then has computeView rebuild the previous, current
 * and next texts, calls viewChanged, and on reaching the end asks whether to go on to the next
 * page. Karaoke mode stamps each unit of a line, while line mode stamps one start per row plus an
 * optional end mark in column 2. TimingView turns these texts into an image through DrawTimingView
 * and redraws it only when marked stale.
 */
#include "lyrics-timer/ui/TimingEditor.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

#include "lyrics-timer/core/KaraokeScript.h"
#include "lyrics-timer/core/TimeText.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/LegacyCodePage.h"

namespace {

// The rewind before a replayed position and the delay of the automatic end stamp: 5,000,000 in the
// units of CurrentTime and the stamps.
constexpr int64_t FiveSeconds = 5000000;
// Shown as the current line in line mode before any line has started.
const QString LineModeWaiting = QStringLiteral("······");

}  // namespace

TimingEditor::TimingEditor(LyricsWizard& wizard, TimingPlayer& player, Prompts& prompts,
                           const LyricsSettings& settings)
    : wizard_(wizard), player_(player), prompts_(prompts), settings_(settings) {}

// A row counts as a lyric line when it lies inside the grid and its first cell is neither empty
// nor one of the "@", "@@" or "@@@" markers.
bool TimingEditor::isLine(int row) const {
    if (row < 0 || row >= wizard_.Grids.LyricsStr.rowCount()) return false;
    const QString c0 = wizard_.Grids.LyricsStr.cell(0, row);
    return c0 != QStringLiteral("@") && c0 != QStringLiteral("@@") && c0 != QStringLiteral("@@@") && !c0.isEmpty();
}

QString TimingEditor::full(int row) const {
    // The rows after the last line hold markers, never text to show.
    if (!isLine(row)) return QString();
    const StringGrid& g = wizard_.Grids.LyricsStr;
    // The whole line is read from the cell at the column UnitCount gives for that row.
    return g.cell(UnitCount(g, row), row);
}

bool TimingEditor::hasEndMark(int row) const {
    // Column 2 of the time grid holds the line-mode end mark that Down sets.
    return row >= 0 && !wizard_.Grids.LyricsTimeStr.cell(2, row).isEmpty();
}

// The text each key writes as a stamp: the current time in millisecond form.
QString TimingEditor::timeText() const { return FormatTimeText(TimeTextMilliseconds, CurrentTime); }

bool TimingEditor::nextEnabled() const {
    // A re-timed line ends with its own key; Next half way would finish with
    // the line half stamped.
    if (wizard_.Modifing) return false;
    // Karaoke is done when the cursor sits on row TotalLine, just past the last line; line mode
    // needs one more step, TotalLine+1, because row TotalLine also takes the last line's end
    // stamp.
    return karaoke() ? CurLine == TotalLine() : CurLine > TotalLine();
}

void TimingEditor::StartProcess() {
    // Blank lyrics leave the grids and the view as they were.
    if (wizard_.lyricText().trimmed().isEmpty()) return;
    // Fills the grids from the memo lines, using the mode, the SplitWithSpace setting and the
    // system code page.
    SetLyricsToINI(wizard_.Grids, memoLines(wizard_.lyricText()), wizard_.LRCMode, settings_.SplitWithSpace,
                   LegacyCodePage::system());
    // Draws the first view from the cursor as it stands and shows the marker beside the current
    // line.
    computeView(false, false);
    imageLeftVisible = true;
    if (viewChanged) viewChanged();
}

// Rebuilds every text from the cursor and keeps only Sung, which the keys set. Returns true once
// the current row is no longer a lyric line; Cur then shows the end text and Next is empty.
bool TimingEditor::computeView(bool afterKey, bool endHint) {
    TimingViewTexts v;
    v.Sung = view.Sung;
    bool end = false;
    const QString endText = LangMainEnd;
    if (karaoke()) {
        // In karaoke, CurLine is the line being stamped. At 0 there is no previous line; after
        // that, Prev is the line before and Next the line after, or the hint text when endHint is
        // set, or the end text.
        if (CurLine == 0) {
            v.Cur = full(0);
            if (isLine(1)) v.Next = full(1);
        } else {
            v.Prev = full(CurLine - 1);
            if (isLine(CurLine + 1)) {
                v.Next = full(CurLine + 1);
            } else if (endHint) {
                v.Next = LangMainEnd1;
                v.nextIsHint = true;
            } else {
                v.Next = endText;
            }
            if (isLine(CurLine)) {
                v.Cur = full(CurLine);
            } else {
                v.Cur = endText;
                v.Next.clear();
                v.nextIsHint = false;
                end = true;
            }
        }
    } else {
        // Line mode adds an arrow to each line that has an end stamp.
        auto mark = [this](const QString& text, int row) {
            return hasEndMark(row) ? text + QStringLiteral("↓") : text;
        };
        // Line mode lags one row behind: CurLine counts started lines, so Cur is row CurLine-1.
        // For example, CurLine 3 shows rows 1, 2 and 3 as Prev, Cur and Next, and CurLine 0 shows
        // the waiting dots with row 0 as Next.
        if (CurLine == 0) {
            v.Cur = LineModeWaiting;
            v.Next = mark(full(0), 0);
        } else if (CurLine == 1) {
            v.Cur = mark(full(0), 0);
            if (isLine(1)) v.Next = mark(full(1), 1);
        } else {
            v.Prev = mark(full(CurLine - 2), CurLine - 2);
            if (isLine(CurLine)) {
                v.Next = mark(full(CurLine), CurLine);
            } else if (afterKey) {
                v.Next = LangMainEnd1;
                v.nextIsHint = true;
            } else {
                v.Next = endText;
            }
            if (isLine(CurLine - 1)) {
                v.Cur = mark(full(CurLine - 1), CurLine - 1);
            } else {
                v.Cur = endText;
                v.Next.clear();
                v.nextIsHint = false;
                end = true;
            }
        }
    }
    // In both modes, a time in column 1 of row CurLine-2 adds a tick to Prev.
    if (CurLine > 1 && TryParseTimeText(wizard_.Grids.LyricsTimeStr.cell(1, CurLine - 2)))
        v.Prev += QStringLiteral(" √");
    view = v;
    return end;
}

// Seeks five seconds before the stamp at (col,row), or before the current time if that cell has
// none, and never below zero; for example, a stamp of 3,000,000 gives -2,000,000, which becomes 0.
// Karaoke rows below 1 become row 0, and a negative column becomes 0.
void TimingEditor::ResetPos(int col, int row) {
    if (karaoke() && row < 1) row = 0;
    if (col < 0) col = 0;
    StringGrid& times = wizard_.Grids.LyricsTimeStr;
    const auto stamp = TryParseTimeText(times.cell(col, row));
    int64_t target = stamp ? *stamp - FiveSeconds : CurrentTime - FiveSeconds;
    if (target < 0) target = 0;
    if (stamp && karaoke() && col == 1 && row == 0) times.setCell(1, 0, FormatTimeText(TimeTextMilliseconds, target));
    player_.seek(target);
}

bool TimingEditor::goNext() {
    // Only a re-timed line goes straight back to playing the preview.
    const bool retimed = wizard_.Modifing;
    wizard_.next();
    // Returns true only when the wizard has reached the save page.
    if (wizard_.page() == LyricsWizard::SavePage) {
        if (retimed && startPreview) startPreview();
        return true;
    }
    return false;
}

bool TimingEditor::FormKeyDown(int key) {
    StringGrid& text = wizard_.Grids.LyricsStr;
    StringGrid& times = wizard_.Grids.LyricsTimeStr;
    const int T = TotalLine();
    bool endHint = false;
    bool imageForEmptySung = false;

    switch (key) {
    // Space only toggles playback: no stamp, no view update and no afterKey.
    case Space:
        player_.togglePause();
        return true;
    case Left:
        // Stepping back needs playback resumed; while paused the key goes unhandled.
        if (!player_.resumed()) return false;
        if (karaoke()) {
            // Karaoke Left moves one unit back; from the first column it goes to the last unit of
            // the previous line, except while re-timing, when it stays on its line. Row 0, column
            // 0 stays where it is.
            if (CurCol > 0) {
                CurCol -= 1;
            } else if (!wizard_.Modifing) {
                if (CurLine > 0) {
                    CurLine -= 1;
                    CurCol = UnitCount(text, CurLine) - 1;
                } else {
                    CurLine = CurCol = 0;
                }
            }
            // Seeks before the stamp now under the cursor and shows that unit as sung.
            ResetPos(CurCol, CurLine);
            view.Sung = text.cell(std::max(CurCol, 0), std::max(CurLine, 0));
        } else {
            // Line mode goes back one line; afterKey clamps a negative CurLine to 0.
            if (wizard_.Modifing) return false;
            CurLine -= 1;
            CurCol = 1;
            ResetPos(1, CurLine);
            view.Sung = CurLine > 0 ? full(CurLine - 1) : QString();
        }
        break;
    case Up:
        // Up goes back one line and seeks before its first stamp in column 1; it is refused while
        // paused or re-timing.
        if (!player_.resumed() || wizard_.Modifing) return false;
        if (karaoke()) {
            if (CurLine > 0) CurLine -= 1;
            CurCol = 0;
        } else {
            CurLine = std::max(CurLine - 1, 0);
            CurCol = 1;
        }
        ResetPos(1, CurLine);
        if (!karaoke()) view.Sung = CurLine > 0 ? full(CurLine - 1) : QString();
        // Lets afterKey show the marker when nothing is sung.
        imageForEmptySung = true;
        break;
    case Right:
        if (karaoke()) {
            if (!player_.resumed()) return false;
            // Nothing is left to stamp once the cursor passed the last line.
            if (CurLine >= T) return false;
            // While re-timing, the time of the first press on the line is kept in ModifyPointTime.
            if (wizard_.Modifing && CurCol == 0) ModifyPointTime = CurrentTime;
            // On the last line, when the cell two columns ahead is the end marker, this press
            // starts the last unit: the hint is shown, and AutoEndTime, now plus five seconds, is
            // what songEnded writes as the line's end if the song stops before the final press.
            if (CurLine == T - 1 && text.cell(CurCol + 2, CurLine) == LineEndMarker) {
                endHint = true;
                AutoEndTime = CurrentTime + FiveSeconds;
            }
            // A real next unit gets its start stamp in its own column. For example, with units in
            // columns 1 to 3 and the marker in 4, a press at CurCol 3 finds the marker next, so
            // column 4 takes the line's end stamp and the cursor moves to the next line, column 0.
            const QString nextUnit = text.cell(CurCol + 1, CurLine);
            if (!nextUnit.isEmpty() && nextUnit != LineEndMarker) {
                CurCol += 1;
                times.setCell(CurCol, CurLine, timeText());
                view.Sung = text.cell(CurCol, CurLine);
            } else {
                times.setCell(CurCol + 1, CurLine, timeText());
                // A re-timed karaoke line ends with its end stamp and returns straight away.
                if (wizard_.Modifing) {
                    goNext();
                    return true;
                }
                // Capped at T, the row past the last line, which computeView reports as the end.
                CurLine = std::min(CurLine + 1, T);
                CurCol = 0;
            }
        } else {
            if (wizard_.Modifing) LRCModifyTime += 1;
            if (!player_.resumed()) return false;
            if (wizard_.Modifing && CurCol == 0) ModifyPointTime = CurrentTime;
            // Each press moves CurLine up, to at most T+1, and stamps column 1 of row CurLine-1,
            // so the step to T+1 stamps row T, the last line's end.
            if (CurLine <= T) {
                CurLine += 1;
                CurCol = 1;
            }
            times.setCell(1, CurLine - 1, timeText());
            view.Sung = full(CurLine - 1);
            // Re-timing a line takes two stamps, its own start and the next row's start, and then
            // returns.
            if (wizard_.Modifing && LRCModifyTime == 2) {
                goNext();
                return true;
            }
        }
        imageForEmptySung = true;
        break;
    case Down:
        if (karaoke()) return false;
        // Down toggles the end mark of the line being sung, row CurLine-1: an existing time is
        // removed, otherwise the current time is set. Before the first line there is nothing to
        // mark.
        if (CurLine > 0) {
            const int row = CurLine - 1;
            if (TryParseTimeText(times.cell(2, row)))
                times.setCell(2, row, QString());
            else
                times.setCell(2, row, timeText());
            // A line with an end mark shows nothing as sung.
            view.Sung = hasEndMark(row) ? QString() : full(row);
        }
        break;
    default:
        return false;
    }
    afterKey(endHint, imageForEmptySung);
    return true;
}

// The shared tail of every handled key except Space: clamps the cursor, sets the marker, rebuilds
// the view and handles the end.
void TimingEditor::afterKey(bool endHint, bool showImageForEmptySung) {
    CurLine = std::max(CurLine, 0);
    CurCol = std::max(CurCol, 0);
    if (CurCol == 0) view.Sung.clear();
    // Line mode always shows the marker; karaoke shows it only when the key asked for it and
    // nothing is sung.
    if ((showImageForEmptySung && view.Sung.isEmpty()) || !karaoke()) imageLeftVisible = true;
    const bool end = computeView(true, endHint);
    if (viewChanged) viewChanged();
    if (end) {
        // Key capture is switched off around the question and switched back on after either
        // answer.
        if (setKeyPreview) setKeyPreview(false);
        if (prompts_.confirm(LangDialogAllFinished)) {
            // A Yes sets NoSave and moves on through goNext.
            wizard_.NoSave = true;
            goNext();
        }
        if (setKeyPreview) setKeyPreview(true);
    }
    // Set by a failed CheckFinished, so the first key after it runs UpdateStrs on the grids once.
    if (wizard_.NeedToClearTimeAndText) {
        UpdateStrs(wizard_.Grids, 1);
        wizard_.NeedToClearTimeAndText = false;
    }
}

// When the song stops, a timing that lacks only its last end stamp is completed: karaoke writes
// AutoEndTime after the last unit of the last line, and line mode stamps row T with the current
// time. In every case the player seeks back to 0.
void TimingEditor::songEnded() {
    StringGrid& text = wizard_.Grids.LyricsStr;
    StringGrid& times = wizard_.Grids.LyricsTimeStr;
    const int T = TotalLine();
    bool finished = false;
    if (karaoke()) {
        const int k = UnitCount(text, CurLine);
        // Applies only when the cursor is on the last line's last unit (CurCol == k, k > 0) and
        // its end cell, column k+1, is still empty.
        if (CurLine == T - 1 && k > 0 && CurCol == k && times.cell(k + 1, CurLine).isEmpty()) {
            times.setCell(k + 1, CurLine, FormatTimeText(TimeTextMilliseconds, AutoEndTime));
            CurLine += 1;
            CurCol = 0;
            finished = true;
        }
    } else if (CurLine == T) {
        CurLine = T + 1;
        times.setCell(1, T, timeText());
        finished = true;
    }
    player_.seek(0);
    // A completed timing moves to the next page with NoSave set, as an end reached by keys would.
    if (finished) {
        computeView(false, false);
        wizard_.NoSave = true;
        if (viewChanged) viewChanged();
        goNext();
    }
}

// Places the cursor for a given time by walking the stamps in order, as long as the current stamp
// is before curPTS and the next one is not after it.
void TimingEditor::GetColAndRow(int64_t curPTS) {
    const StringGrid& text = wizard_.Grids.LyricsStr;
    const StringGrid& times = wizard_.Grids.LyricsTimeStr;
    const int T = TotalLine();
    CurCol = 1;
    CurLine = 0;
    auto stampAt = [&](int col, int row) { return TryParseTimeText(times.cell(col, row)); };
    if (karaoke()) {
        while (CurLine < T) {
            const auto here = stampAt(CurCol, CurLine);
            if (!here || *here >= curPTS) break;
            const int k = UnitCount(text, CurLine);
            const auto next = CurCol < k ? stampAt(CurCol + 1, CurLine) : stampAt(1, CurLine + 1);
            if (!next || *next > curPTS) {
                CurCol = 1;
                break;
            }
            if (CurCol < k) {
                CurCol += 1;
            } else {
                CurLine += 1;
                CurCol = 1;
            }
        }
        // After a jump, karaoke shows nothing as sung.
        view.Sung.clear();
    } else {
        // Stops on row r, whose start is before curPTS and whose next row starts after it; CurLine
        // r then shows row r as Next and row r-1 as current and sung.
        while (CurLine <= T) {
            const auto here = stampAt(1, CurLine);
            if (!here || *here >= curPTS) break;
            const auto next = stampAt(1, CurLine + 1);
            if (!next || *next > curPTS) break;
            CurLine += 1;
        }
        view.Sung = CurLine > 0 ? full(CurLine - 1) : QString();
    }
    const bool end = computeView(false, false);
    if (viewChanged) viewChanged();
    // A position past the last line goes straight to the next page.
    if (end) goNext();
}

// On success the composed script is kept in MemoKSC and true is returned.
bool TimingEditor::CheckFinished() {
    MemoKSC.clear();
    const auto script = ComposeScript(wizard_.Grids, wizard_.LRCMode, LegacyCodePage::system());
    if (script) {
        MemoKSC = *script;
        return true;
    }
    // The state is settled before the message shows: the song may end while
    // it is open, and its end acts on the cursor.
    if (wizard_.Modifing) {
        restartModify();
        // In line mode the row after the last line holds that line's end.
        const QString line = isLine(modifyLine_) ? full(modifyLine_) : full(modifyLine_ - 1);
        prompts_.error(DelphiFormat::format(LangDialogModifyTimeError, {line}));
        return false;
    }
    // The next key clears the end marks of this run, so that none of them is
    // kept beside the new starts.
    wizard_.NeedToClearTimeAndText = true;
    // A failed full timing starts over: cursor and view are reset, the grids are refilled by
    // StartProcess, and playback returns to 0.
    LRCModifyTime = 0;
    CurCol = CurLine = 0;
    view = {};
    StartProcess();
    wizard_.BeginProcess = true;
    player_.seek(0);
    prompts_.error(LangDialogTimeError);
    return false;
}

// Restores the stamps and the cursor saved when re-timing began. The seek uses the saved column's
// stamp; CurCol then drops to 0, so the next Right stamps the line from its start.
void TimingEditor::restartModify() {
    wizard_.Grids.LyricsTimeStr = modifyTimes_;
    CurLine = modifyLine_;
    CurCol = modifyCol_;
    LRCModifyTime = 0;
    ModifyPointTime = 0;
    view.Sung.clear();
    ResetPos(CurCol, CurLine);
    CurCol = 0;
    imageLeftVisible = true;
    computeView(false, false);
    if (viewChanged) viewChanged();
}

// The snapshot of every stamp is taken after the cursor is located, so restartModify can undo
// anything stamped during re-timing.
void TimingEditor::beginModify(int64_t curPTS) {
    wizard_.NoSave = false;
    wizard_.BeginProcess = true;
    wizard_.Modifing = true;
    GetColAndRow(curPTS);
    modifyTimes_ = wizard_.Grids.LyricsTimeStr;
    modifyLine_ = CurLine;
    modifyCol_ = CurCol;
    MemoKSC.clear();
    ResetPos(CurCol, CurLine);
    CurCol = 0;
    LRCModifyTime = 0;
}

// ---- drawing -----------------------------------------------------------------

namespace {

// The pixel size is kept at least 1, so the size 0 that s-5 gives at the minimum s of 5 can still
// be drawn. Style codes: 1 bold, 2 italic, 3 both.
QFont viewFont(const TimingViewStyle& style, int size) {
    QFont font(style.fontName);
    font.setPixelSize(std::max(size, 1));
    font.setBold(style.fontStyle == 1 || style.fontStyle == 3);
    font.setItalic(style.fontStyle == 2 || style.fontStyle == 3);
    return font;
}

struct PlacedText {
    QPainterPath path;
    QRectF bounds;
};

// y is the top of the text's line box; centre places the bounds in the middle.
enum class Place { Top, Centre, Bottom };

}  // namespace

// Measures the text at the origin to learn its bounds, then lays it again with the top of its
// bounds at the computed y and its left edge at x 26, to the right of the 20-pixel marker placed
// at x 4. An empty text gives an empty path and null bounds.
static PlacedText placeText(const QString& text, const QFont& font, int s, Place place, QSize size) {
    PlacedText out;
    if (text.isEmpty()) return out;
    QPainterPath probe;
    probe.addText(0, 0, font, text);
    const QRectF b = probe.boundingRect();
    // Places put the top of the text's bounds; Qt's origin is the baseline.
    double top = 0;
    switch (place) {
    // Top is 10 for sizes above 30, else 40-s, so s 20 gives 30. Bottom sits 10 above the lower
    // edge and is raised by 30-s for small sizes; for example, height 200, text 20 high and s 20
    // give 200-20-10-10 = 160.
    case Place::Top: top = s > 30 ? 10 : 40 - s; break;
    case Place::Centre: top = (size.height() - b.height()) / 2; break;
    case Place::Bottom:
        top = size.height() - b.height() - 10;
        if (s <= 30) top -= 30 - s;
        break;
    }
    // b.top() is the bounds' offset from the baseline, so subtracting it puts the top of the
    // bounds at top.
    out.path.addText(26, top - b.top(), font, text);
    out.bounds = out.path.boundingRect();
    return out;
}

// Uses the same fonts and places as DrawTimingView but paints nothing, giving the rectangles the
// texts occupy.
TimingViewLayout LayoutTimingView(const TimingViewTexts& texts, const TimingViewStyle& style, QSize size) {
    // Sizes under 5 are raised to 5, so the smaller font size, s-5, is never negative.
    const int s = std::max(style.textSize, 5);
    const QFont small = viewFont(style, s - 5);
    const QFont big = viewFont(style, s);
    const QFont hint = viewFont(style, 16);
    TimingViewLayout l;
    l.prev = placeText(texts.Prev, small, s, Place::Top, size).bounds;
    l.cur = placeText(texts.Cur, big, s, Place::Centre, size).bounds;
    l.sung = placeText(texts.Sung, big, s, Place::Centre, size).bounds;
    l.next = placeText(texts.Next, texts.nextIsHint ? hint : small, s, Place::Bottom, size).bounds;
    return l;
}

void DrawTimingView(QImage& view, const QImage& background, const TimingViewTexts& texts,
                    const TimingViewStyle& style) {
    const QSize size = view.size();
    QPainter p(&view);
    p.drawImage(0, 0, background);
    p.setRenderHint(QPainter::Antialiasing);
    const int s = std::max(style.textSize, 5);
    const PlacedText prev = placeText(texts.Prev, viewFont(style, s - 5), s, Place::Top, size);
    const PlacedText cur = placeText(texts.Cur, viewFont(style, s), s, Place::Centre, size);
    const PlacedText sung = placeText(texts.Sung, viewFont(style, s), s, Place::Centre, size);
    const PlacedText next =
        placeText(texts.Next, viewFont(style, texts.nextIsHint ? 16 : s - 5), s, Place::Bottom, size);
    // A translucent outline drawn once for each pen width from 1 up; the passes overlap, so the
    // edge is darkest near the glyphs.
    const QColor outline(0, 2, 2, 62);
    auto stroke = [&](const PlacedText& t, int widths) {
        for (int w = 1; w <= widths; ++w) {
            p.setPen(QPen(outline, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(t.path);
        }
    };
    auto fill = [&](const PlacedText& t, const QColor& top, const QColor& bottom) {
        QLinearGradient g(t.bounds.topLeft(), t.bounds.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillPath(t.path, g);
    };
    // Outlines come first and fills go on top. Sung is filled last, at the same centred place as
    // the current line and over it, in sungColor and with no outline of its own.
    stroke(prev, 2);
    stroke(next, 2);
    stroke(cur, 5);
    const QColor silver(192, 192, 192);
    fill(prev, silver, silver);
    // The end hint is filled with a gradient from red to dark red, top to bottom of its bounds;
    // ordinary texts are filled in flat silver or white.
    if (texts.nextIsHint)
        fill(next, QColor(255, 0, 0), QColor(128, 0, 0));
    else
        fill(next, silver, silver);
    fill(cur, Qt::white, Qt::white);
    fill(sung, style.sungColor, style.sungColor);
}

// Draws the key legend for the mode: one row per key, with a rounded key cap on the left and the
// key's action beside it.
QImage DrawKeyPicture(bool karaoke, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(236, 242, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    struct Row {
        const char* key;
        QString text;
    };
    const std::vector<Row> rows =
        karaoke ? std::vector<Row>{{"Space", QStringLiteral("再生 / 一時停止")},
                                   {"→", QStringLiteral("次の文字(単語)が歌い始めた時に押す。行の最後は歌い終わった時に押す")},
                                   {"←", QStringLiteral("1文字戻ってやり直す")},
                                   {"↑", QStringLiteral("前の行に戻ってやり直す")}}
                : std::vector<Row>{{"Space", QStringLiteral("再生 / 一時停止")},
                                   {"→", QStringLiteral("次の行が歌い始めた時に押す。最後の行は歌い終わった時に押す")},
                                   {"↓", QStringLiteral("行の終わり(間奏の前など)で押す。もう一度押すと取り消し")},
                                   {"← ↑", QStringLiteral("前の行に戻ってやり直す")}};
    QFont keyFont = p.font();
    keyFont.setPixelSize(13);
    keyFont.setBold(true);
    QFont textFont = p.font();
    textFont.setPixelSize(13);
    // Rows share the height less an 8-pixel margin, with at least 22 each; for example, a height
    // of 120 with four rows gives 28.
    const int rowHeight = std::max(22, (size.height() - 8) / int(rows.size()));
    int y = 4;
    for (const Row& row : rows) {
        // A key cap, then what the key does.
        const QRectF cap(8, y + 1, 56, rowHeight - 4);
        p.setPen(QPen(QColor(90, 100, 120), 1));
        p.setBrush(QColor(252, 252, 252));
        p.drawRoundedRect(cap, 4, 4);
        p.setFont(keyFont);
        p.setPen(QColor(30, 40, 60));
        p.drawText(cap, Qt::AlignCenter, QString::fromUtf8(row.key));
        p.setFont(textFont);
        p.drawText(QRectF(74, y, size.width() - 80, rowHeight - 2), Qt::AlignVCenter | Qt::AlignLeft, row.text);
        y += rowHeight;
    }
    return image;
}

namespace {

// The marker pointing at the line being timed.
QPixmap leftMarkerPixmap() {
    // A 20×24 transparent image holding a filled triangle that points right.
    QImage image(20, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(3, 3);
    arrow.lineTo(17, 12);
    arrow.lineTo(3, 21);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0, 2, 2, 160), 1.5));
    p.setBrush(QColor(255, 200, 0));
    p.drawPath(arrow);
    return QPixmap::fromImage(image);
}

}  // namespace

TimingView::TimingView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(400, 200);
    setObjectName(QStringLiteral("timingView"));
    ImageLeft_ = new QLabel(this);
    ImageLeft_->setObjectName(QStringLiteral("ImageLeft"));
    ImageLeft_->setPixmap(leftMarkerPixmap());
    ImageLeft_->setAttribute(Qt::WA_TranslucentBackground);
    ImageLeft_->resize(20, 24);
    // Hidden until setMarkerVisible shows it.
    ImageLeft_->hide();
}

void TimingView::setMarkerVisible(bool visible) {
    ImageLeft_->setVisible(visible);
    if (visible) {
        // Raised above sibling widgets and repainted whenever it is shown.
        ImageLeft_->raise();
        ImageLeft_->update();
    }
}

void TimingView::setTexts(const TimingViewTexts& texts, const TimingViewStyle& style) {
    texts_ = texts;
    style_ = style;
    // Only marks the image stale; the redraw happens when paintEvent or image() asks for the
    // image.
    stale_ = true;
    update();
}

const QImage& TimingView::image() const {
    // Redraws lazily through the mutable stale flag, so a const caller still gets a current image.
    if (stale_) redraw();
    return view_;
}

void TimingView::redraw() const {
    stale_ = false;
    // Never smaller than 1×1, so neither image is ever null.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    // The gradient background is rebuilt only when the size changes; the view image is drawn fresh
    // over it each time.
    if (background_.size() != size) {
        background_ = QImage(size, QImage::Format_RGB32);
        QPainter p(&background_);
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, QColor(40, 60, 100));
        g.setColorAt(1, QColor(10, 20, 40));
        p.fillRect(background_.rect(), g);
    }
    view_ = QImage(size, QImage::Format_RGB32);
    DrawTimingView(view_, background_, texts_, style_);
}

void TimingView::resizeEvent(QResizeEvent*) {
    // Beside the current line, which stands in the middle.
    ImageLeft_->move(4, (height() - ImageLeft_->height()) / 2);
    // A new size needs a new image before the next paint.
    stale_ = true;
}

void TimingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image());
}
