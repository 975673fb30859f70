#pragma once
#include "slideshow/project/MyRec.h"
#include "slideshow/project/Settings.h"

#include <QSize>
#include <QString>
#include <array>
#include <cstdint>

// Display-free rules of the lyrics appearance dialog.
namespace lyrics_dialog {

constexpr uint8_t LineMode = 0;
constexpr uint8_t KaraokeMode = 1;
constexpr uint8_t UnknownMode = 255;
constexpr int SampleWidth = 632;

// The kind of an existing lyrics file by its extension (any case); nullopt-like
// behaviour: a missing file keeps lastMode and gives ok=false.
struct FileKind {
    uint8_t mode = LineMode;
    bool okEnabled = false;
};
FileKind KindOfFile(const QString& path, uint8_t lastMode);

// Output frame width divided by the sample width; 0 width text gives 1 so
// that sizes stay usable instead of dividing by zero.
double WidthRate(const QString& outputWidthText);
double ShownSize(int storedSize, double rate);
// Truncates shown × rate; a hair below a whole number (an unedited field that
// held storedSize ÷ rate) counts as that whole number, so OK keeps the size.
int StoredSize(double shownSize, double rate);

struct LinePreset {
    int fColor, tColor, ShadowColor;
};
struct KaraokePreset {
    int AfterfColor, AftertColor, fColor, tColor, ShadowColor, AfterShadowColor;
};
extern const std::array<LinePreset, 10> LinePresets;
extern const std::array<KaraokePreset, 10> KaraokePresets;
void ApplyPreset(LrcStyle& style, int preset);
void ApplyPreset(KscStyle& style, int preset);

// The font Reset uses: "MS 明朝" when it occurs in the installed names
// (one per line), else "Tahoma".
QString ResetFontName(const QString& installedFontLines);
// Reset values; AlphaValue stays.
void ResetStyle(LrcStyle& style, const QString& installedFontLines);
void ResetStyle(KscStyle& style, const QString& installedFontLines);

// Loads the file as OK's check: true when the reader gives at least one line.
// Mode 255 loads nothing and passes. Offsets come from the file only.
struct CheckResult {
    bool ok = false;
    int64_t firstTime = 0;
};
CheckResult CheckLyricsFile(const QString& path, uint8_t mode, int64_t audioDuration);

// The style string of the mode that OK stores in the song.
QString StyleString(uint8_t mode, const LrcStyle& lrc, const KscStyle& ksc);

// What a successful OK stores: the file, the style string of the mode and
// the offset (minus the dialog's delay) in the song, the frame width the
// style was made for, and the style as the new default in the settings.
// Mode 255 leaves the style string and the settings as they were.
struct DialogResult {
    QString fileName;
    uint8_t mode = LineMode;
    int64_t audioDelayTime = 0;
    LrcStyle lrc;
    KscStyle ksc;
};
void StoreResult(const DialogResult& result, const QString& outputWidthText, TMyRec& song,
                 SlideshowSettings* settings);

// The player's time text: "mm:ss", or "hh:mm:ss" from one hour on.
QString FormatPlayTime(int64_t time);

// The offset after one of the timing buttons: delay + delta, at most firstTime
// so that the first line's shifted time stays at or after the song's start.
int64_t MovedOffset(int64_t delay, int64_t delta, int64_t firstTime);
// The four timing buttons' steps: 1 s and 0.1 s later, 0.1 s and 1 s earlier.
constexpr int64_t OffsetSteps[4] = {-1000000, -100000, 100000, 1000000};

// The file dialog's filter for lyrics files, from the two language texts.
QString LyricsFileFilter(const QString& allFormats, const QString& lyricsFormats);

}  // namespace lyrics_dialog
