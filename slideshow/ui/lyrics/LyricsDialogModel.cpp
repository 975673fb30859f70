/*
 * Holds the display-free rules behind the lyrics appearance dialog: telling a lyrics file's kind
 * by its extension, converting font sizes between the stored frame width and the sample width, the
 * colour presets and reset values, the OK check that loads the file, and writing the result into
 * the song and settings. The functions keep no state of their own; the only shared data are the
 * two constant preset tables. The dialog calls them in turn; for example, KindOfFile chooses the
 * mode that CheckLyricsFile then uses, and StoreResult runs only after that check passes.
 */
#include "slideshow/ui/lyrics/LyricsDialogModel.h"

#include "slideshow/lyrics/KaraokeScripts.h"
#include "slideshow/lyrics/LrcLyrics.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace lyrics_dialog {

// An empty or missing path, or a directory, keeps lastMode with OK disabled. An existing file with
// another extension gives UnknownMode, also disabled. The suffix is the text after the last dot,
// lowercased, so "song.LRC" gives LineMode with OK enabled.
FileKind KindOfFile(const QString& path, uint8_t lastMode) {
    FileKind kind{lastMode, false};
    QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) return kind;
    const QString ext = info.suffix().toLower();
    if (ext == QLatin1String("lrc")) {
        kind = {LineMode, true};
    } else if (ext == QLatin1String("aks") || ext == QLatin1String("ksc")) {
        kind = {KaraokeMode, true};
    } else {
        kind = {UnknownMode, false};
    }
    return kind;
}

// Surrounding spaces are trimmed, so " 1264 " gives 1264 / 632 = 2.0. Text that is not a number,
// or a width of zero or less, gives 1.0.
double WidthRate(const QString& outputWidthText) {
    bool ok = false;
    const int width = outputWidthText.trimmed().toInt(&ok);
    if (!ok || width <= 0) return 1.0;
    return static_cast<double>(width) / SampleWidth;
}

// For example, a stored size of 40 at rate 2.0 shows as 20.
double ShownSize(int storedSize, double rate) { return storedSize / rate; }

// At rate 1280 / 632, a stored 40 shows as 19.75. Multiplying back can land just under 40 in
// floating point, and plain truncation would then give 39. The 1e-6 tolerance returns 40 instead.
// A real edit such as 20.6 at rate 2.0 gives 41.2, which truncates to 41.
int StoredSize(double shownSize, double rate) {
    const double product = shownSize * rate;
    const double nearest = std::round(product);
    if (std::fabs(product - nearest) < 1e-6) return static_cast<int>(nearest);
    return static_cast<int>(std::trunc(product));
}

const std::array<LinePreset, 10> LinePresets = {{
    {0xFFFFFF, 0x00FFFF, 0x000000},
    {0x00FF00, 0x00FFFF, 0x000000},
    {0xFFFF00, 0xFFFFFF, 0x000000},
    {0x0000FF, 0x000080, 0xFFFFFF},
    {0x0099FF, 0x0000FF, 0xFFFFFF},
    {0x800080, 0xFF00FF, 0xFFFFFF},
    {0x00FF00, 0x008000, 0xFFFFFF},
    {0x00F0FF, 0x0099FF, 0x000080},
    {0xFF6633, 0x800000, 0xFFFFFF},
    {0xFFFFFF, 0x999999, 0x000000},
}};

const std::array<KaraokePreset, 10> KaraokePresets = {{
    {0xFFFFFF, 0x00FFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x0000FF},
    {0x00FF00, 0x00FFFF, 0x999999, 0x333333, 0xFFFFFF, 0x000000},
    {0xFFFF00, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x333333, 0x800000},
    {0x0000FF, 0x000080, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {0x0099FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {0x800080, 0xFF00FF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {0x00FF00, 0x008000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {0x00F0FF, 0x0099FF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000080},
    {0xFF6633, 0x800000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {0xFFFFFF, 0x999999, 0x999999, 0x333333, 0xFFFFFF, 0x000000},
}};

// An index outside the table is ignored. Only the three colours change; font, size and offsets
// stay.
void ApplyPreset(LrcStyle& style, int preset) {
    if (preset < 0 || preset >= static_cast<int>(LinePresets.size())) return;
    const LinePreset& p = LinePresets[preset];
    style.fColor = p.fColor;
    style.tColor = p.tColor;
    style.ShadowColor = p.ShadowColor;
}

// This is the karaoke counterpart: the same bounds rule, and only the six colours change.
void ApplyPreset(KscStyle& style, int preset) {
    if (preset < 0 || preset >= static_cast<int>(KaraokePresets.size())) return;
    const KaraokePreset& p = KaraokePresets[preset];
    style.AfterfColor = p.AfterfColor;
    style.AftertColor = p.AftertColor;
    style.fColor = p.fColor;
    style.tColor = p.tColor;
    style.ShadowColor = p.ShadowColor;
    style.AfterShadowColor = p.AfterShadowColor;
}

QString ResetFontName(const QString& installedFontLines) {
    const QString mincho = QStringLiteral("MS 明朝");
    return installedFontLines.contains(mincho) ? mincho : QStringLiteral("Tahoma");
}

void ResetStyle(LrcStyle& style, const QString& installedFontLines) {
    style.Name = ResetFontName(installedFontLines);
    style.Size = 40;
    style.Style = 1;
    style.Position = 0;
    style.Shadow = 3;
    style.ShadowMode = 0;
    style.fColor = 0x0000FF;
    style.tColor = 0x000080;
    style.ShadowColor = 0xFFFFFF;
    style.Direction = 0;
}

void ResetStyle(KscStyle& style, const QString& installedFontLines) {
    style.Name = ResetFontName(installedFontLines);
    style.Size = 40;
    style.Style = 1;
    style.Shadow = 3;
    style.ShadowMode = 0;
    style.AfterfColor = 0x0000FF;
    style.AftertColor = 0x000080;
    style.fColor = 0xFFFFFF;
    style.tColor = 0xFFFFFF;
    style.ShadowColor = 0x000000;
    style.AfterShadowColor = 0xFFFFFF;
    style.Direction = 0;
}

// The readers' results, not the extension alone, decide ok. firstTime stays 0 unless the file
// yields at least one line.
CheckResult CheckLyricsFile(const QString& path, uint8_t mode, int64_t audioDuration) {
    CheckResult result;
    if (mode == UnknownMode) {
        result.ok = true;
        return result;
    }
    const QString ext = QFileInfo(path).suffix().toLower();
    try {
        if (mode == LineMode) {
            // A line-mode check on a file without the lrc extension fails with ok false.
            if (ext != QLatin1String("lrc")) return result;
            const LrcLineTable table = BuildLrcTable(ReadLyricsFileLines(path, true), 0, audioDuration);
            result.ok = table.LrcCount > 0;
            if (result.ok) result.firstTime = table.LrcTimes.front();
        } else {
            if (ext != QLatin1String("aks") && ext != QLatin1String("ksc")) return result;
            QStringList lines;
            if (ext == QLatin1String("aks")) lines = LoadAksFile(path);
            // When the file is a ksc, or the aks loader gives no lines, the file is read as plain
            // text lines instead.
            if (lines.isEmpty()) lines = ReadLyricsFileLines(path, true);
            const KaraokeTables tables = BuildKaraokeTables(lines, 0);
            result.ok = !tables.UpperLineList.isEmpty() || !tables.LowerLineList.isEmpty();
            // The first line's start as the export reads it, not the earlier
            // time its track shows from during the lead-in.
            if (result.ok) result.firstTime = tables.FirstLineTime;
        }
    } catch (...) {
        // Any exception from the readers or table builders counts as a failed check rather than
        // leaving the dialog.
        result.ok = false;
    }
    return result;
}

QString StyleString(uint8_t mode, const LrcStyle& lrc, const KscStyle& ksc) {
    return mode == KaraokeMode ? KaraokeLyricsStyle(ksc) : LineLyricsStyle(lrc);
}

void StoreResult(const DialogResult& result, const QString& outputWidthText, TMyRec& song,
                 SlideshowSettings* settings) {
    // The delay is negated because a positive dialog delay, which shows lyrics earlier, is stored
    // as a negative song offset. For example, 500000 is stored as -500000. The file name and
    // offset are stored even for UnknownMode.
    song.LrcFileName = result.fileName.trimmed();
    // Saturating: minus the smallest value does not exist.
    song.LrcDelayTime = result.audioDelayTime == INT64_MIN ? INT64_MAX : -result.audioDelayTime;
    if (result.mode == UnknownMode) return;
    song.LrcTextProperty = StyleString(result.mode, result.lrc, result.ksc);
    song.LrcFrameWidth = outputWidthText;
    if (!settings) return;
    if (result.mode == LineMode)
        settings->setLrcStyle(result.lrc);
    else
        settings->setKscStyle(result.ksc);
}

QString FormatPlayTime(int64_t time) {
    if (time < 0) time = 0;
    // Times are in microseconds. For example, 3725000000 gives h=1, m=2, sec=5, shown as
    // "01:02:05", while 65000000 gives "01:05". Minutes are taken modulo 60 only so that the hour
    // part carries them.
    const int64_t h = time / 3600000000LL;
    const int64_t m = (time / 60000000) % 60;
    const int64_t sec = (time / 1000000) % 60;
    auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0) return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
    return two(m) + QLatin1Char(':') + two(sec);
}

int64_t MovedOffset(int64_t delay, int64_t delta, int64_t firstTime) {
    // Offsets stay far from the ends of the range; a runaway one stops there.
    constexpr int64_t kLimit = INT64_C(1) << 60;
    const int64_t moved = std::clamp(delay, -kLimit, kLimit) + delta;
    // For example, delay 0 with a step of 1000000 and firstTime 400000 gives 400000, so the first
    // line cannot be shifted before the song's start.
    return std::min(moved, firstTime);
}

QString LyricsFileFilter(const QString& allFormats, const QString& lyricsFormats) {
    // The second text fills all three %2 places. Both letter cases are listed so that
    // case-sensitive file systems match either.
    return QStringLiteral("%1(*.aks *.ksc *.lrc *.AKS *.KSC *.LRC);;AKS %2(*.aks *.AKS);;KSC %2(*.ksc *.KSC);;"
                          "LRC %2(*.lrc *.LRC)")
        .arg(allFormats, lyricsFormats);
}
}  // namespace lyrics_dialog
