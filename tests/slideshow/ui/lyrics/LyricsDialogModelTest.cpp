/*
 * Tests the lyrics dialog's model functions without any widget: detecting the lyrics file kind,
 * scaling font sizes to the output width, colour presets and style resets, writing and reading
 * style strings, checking a lyrics file, storing the dialog result into a song, formatting play
 * times, moving the offset, and building the file filter. Most tests walk a table of cases under
 * SCOPED_TRACE, so a failure names its case. TempDir supplies the real files that KindOfFile and
 * CheckLyricsFile look at on disk.
 */
#include "slideshow/ui/lyrics/LyricsDialogModel.h"

#include <gtest/gtest.h>

#include "slideshow/lyrics/LrcLyrics.h"
#include "slideshow/lyrics/LyricTables.h"
#include "tests/support/TempDir.h"

using namespace lyrics_dialog;
using testing_support::TempDir;

// The extension is matched in any case: .lrc gives LineMode, .ksc and .aks give KaraokeMode, and
// other extensions give UnknownMode with OK off. A missing file keeps the last mode it was given
// (1 stays 1) but leaves OK off.
TEST(LyricsDialogModel, FileKindFollowsExtensionOfExistingFile) {
    TempDir dir;
    struct Case {
        const char* name;
        bool create;
        uint8_t lastMode;
        uint8_t mode;
        bool ok;
    };
    const Case cases[] = {
        {"a.lrc", true, 1, LineMode, true},          {"b.LRC", true, 1, LineMode, true},
        {"c.ksc", true, 0, KaraokeMode, true},       {"d.AKS", true, 0, KaraokeMode, true},
        {"e.txt", true, 0, UnknownMode, false},      {"missing.lrc", false, 1, 1, false},
        {"missing.ksc", false, UnknownMode, UnknownMode, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only files marked create are written, each holding "x"; the others are paths inside the
        // folder that do not exist.
        const QString path = c.create ? dir.write(QString::fromUtf8(c.name), "x") : dir.file(QString::fromUtf8(c.name));
        const FileKind kind = KindOfFile(path, c.lastMode);
        EXPECT_EQ(kind.mode, c.mode);
        EXPECT_EQ(kind.okEnabled, c.ok);
    }
    // An empty path and the folder itself both leave OK off.
    EXPECT_FALSE(KindOfFile(QString(), 0).okEnabled);
    EXPECT_FALSE(KindOfFile(dir.path(), 0).okEnabled);  // a folder is no file
}

TEST(LyricsDialogModel, SizesScaleWithOutputWidthAndSurviveUneditedRoundTrip) {
    // WidthRate is the width divided by 632, so 1280 gives about 2.0253.
    const double rate = WidthRate(QStringLiteral("1280"));
    EXPECT_NEAR(rate, 1280.0 / 632.0, 1e-12);
    // A typed size is truncated after scaling: 20 × 2.0253 = 40.51.
    EXPECT_EQ(StoredSize(20, rate), 40);
    // An unedited field keeps the stored size exactly, for every size.
    for (const char* width : {"1280", "1920", "720", "632", "854"}) {
        SCOPED_TRACE(width);
        const double r = WidthRate(QString::fromLatin1(width));
        // ASSERT ends the test at the first size that fails, instead of reporting up to 995
        // failures for one width.
        for (int stored = 5; stored <= 999; ++stored) ASSERT_EQ(StoredSize(ShownSize(stored, r), r), stored);
    }
    // A width text that is no positive number does not divide by zero.
    for (const char* bad : {"", "abc", "0", "-5"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(WidthRate(QString::fromLatin1(bad)), 1.0);
    }
}

// For KSC, ShadowColor is the unsung outline and AfterShadowColor the sung one. Presets 3 to 6 and
// 8 share one pair, 9 swaps black and white, and 7 gives its own sung colour. Name, size and
// transparency are set beforehand so the test can see that a preset leaves them alone.
TEST(LyricsDialogModel, PresetsSetOnlyTheirColours) {
    struct Case {
        int preset;
        int unsungOutline;
        int sungOutline;
    };
    const Case cases[] = {{9, 0xFFFFFF, 0x000000}, {3, 0, 0xFFFFFF}, {4, 0, 0xFFFFFF}, {5, 0, 0xFFFFFF},
                          {6, 0, 0xFFFFFF},        {8, 0, 0xFFFFFF}, {7, 0, 0x000080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        KscStyle ksc;
        ksc.Name = QStringLiteral("Keep");
        ksc.Size = 77;
        ksc.AlphaValue = 42;
        ApplyPreset(ksc, c.preset);
        EXPECT_EQ(ksc.ShadowColor, c.unsungOutline);
        EXPECT_EQ(ksc.AfterShadowColor, c.sungOutline);
        EXPECT_EQ(ksc.Name, QStringLiteral("Keep"));
        EXPECT_EQ(ksc.Size, 77);
        EXPECT_EQ(ksc.AlphaValue, 42);
    }
    // An LRC preset sets its two text colours and its shadow, but not the position.
    LrcStyle lrc;
    lrc.Position = 5;
    ApplyPreset(lrc, 7);
    EXPECT_EQ(lrc.fColor, 0x00F0FF);
    EXPECT_EQ(lrc.tColor, 0x0099FF);
    EXPECT_EQ(lrc.ShadowColor, 0x000080);
    EXPECT_EQ(lrc.Position, 5);
    // The whole style is compared with operator==, so presets 10 and -1 must change no field.
    const LrcStyle before = lrc;
    ApplyPreset(lrc, 10);  // out of range changes nothing
    ApplyPreset(lrc, -1);
    EXPECT_EQ(lrc, before);
}

TEST(LyricsDialogModel, ResetKeepsTransparencyAndPicksInstalledFont) {
    LrcStyle lrc;
    lrc.AlphaValue = 30;
    lrc.Size = 12;
    lrc.Direction = 3;
    // The installed fonts are passed as one newline-separated text.
    ResetStyle(lrc, QStringLiteral("Arial\nDejaVu Sans"));
    // Tahoma is expected even though it is not in the list given here.
    EXPECT_EQ(lrc.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(lrc.Size, 40);
    EXPECT_EQ(lrc.Style, 1);
    EXPECT_EQ(lrc.Direction, 0);
    EXPECT_EQ(lrc.AlphaValue, 30);

    KscStyle ksc;
    ksc.AlphaValue = 55;
    ksc.ShadowColor = 0x123456;
    // The trailing newline leaves an empty last entry in the list, and the CJK font name has to
    // come through intact.
    ResetStyle(ksc, QStringLiteral("Arial\nMS 明朝\n"));
    EXPECT_EQ(ksc.Name, QStringLiteral("MS 明朝"));
    EXPECT_EQ(ksc.ShadowColor, 0);
    EXPECT_EQ(ksc.AfterShadowColor, 0xFFFFFF);
    EXPECT_EQ(ksc.AlphaValue, 55);
}

// A style string starts with '0' for LineMode or '1' for KaraokeMode. SetLrcProperty must parse it
// back into the matching half of LyricStyleSettings, equal field for field to the style that was
// written.
TEST(LyricsDialogModel, StyleStringOfModeReadsBack) {
    LrcStyle lrc;
    lrc.Name = QStringLiteral("Tahoma");
    lrc.Size = 52;
    lrc.Position = 7;
    lrc.fColor = 0x112233;
    lrc.AlphaValue = 60;
    KscStyle ksc;
    ksc.Name = QStringLiteral("DejaVu Sans");
    ksc.Size = 44;
    ksc.AfterShadowColor = 0x445566;
    ksc.Direction = 2;

    struct Case {
        uint8_t mode;
        QChar lead;
    };
    for (const Case& c : {Case{LineMode, QLatin1Char('0')}, Case{KaraokeMode, QLatin1Char('1')}}) {
        SCOPED_TRACE(int(c.mode));
        const QString text = StyleString(c.mode, lrc, ksc);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(text.front(), c.lead);
        LyricStyleSettings read;
        ASSERT_TRUE(SetLrcProperty(read, text));
        if (c.mode == LineMode)
            EXPECT_EQ(read.Lrc, lrc);
        else
            EXPECT_EQ(read.Ksc, ksc);
    }
}

TEST(LyricsDialogModel, CheckLoadsFileAsOkDoes) {
    TempDir dir;
    // Times are in microseconds: 240,000,000 is 240 s.
    const int64_t fourMinutes = 240'000'000;
    struct Case {
        const char* name;
        QByteArray bytes;
        uint8_t mode;
        bool ok;
        int64_t firstTime;
    };
    // [00:10.00] is 10,000,000 µs, and offset 500 moves it to 9,500,000. In KSC, TimeOffset 500
    // moves 3,197,000 later, to 3,697,000. wrongext.ksc holds LRC text but is checked as LineMode
    // and fails. An UnknownMode file passes whatever its content, and its firstTime is not
    // checked.
    const Case cases[] = {
        // A positive offset shows the lines sooner.
        {"timed.lrc", "[offset:500]\n[00:10.00]hello\n[00:20.00]world\n", LineMode, true, 9'500'000},
        {"untimed.lrc", "just text\nno tags\n", LineMode, false, 0},
        {"wrongext.ksc", "[00:10.00]hello\n", LineMode, false, 0},
        {"empty.lrc", "", LineMode, false, 0},
        {"song.ksc", "karaoke.add('00:02.000', '00:04.000', 'la la', '500,500');\n", KaraokeMode, true, 2'000'000},
        // The tracks show 3 s and 5 s early; the limit is the line's own start.
        {"lead3.ksc", "karaoke.add('00:03.197', '00:05.000', 'la la', '500,500');\n", KaraokeMode, true, 3'197'000},
        {"lead5.ksc", "karaoke.add('00:10.000', '00:12.000', 'la', '500');\n", KaraokeMode, true, 10'000'000},
        {"offset.ksc", "karaoke.TimeOffset := 500;\nkaraoke.add('00:03.197', '00:05.000', 'la', '500');\n",
         KaraokeMode, true, 3'697'000},
        {"nolines.ksc", "karaoke.rubyadd('x','y');\n", KaraokeMode, false, 0},
        {"other.txt", "anything", UnknownMode, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QString::fromUtf8(c.name), c.bytes);
        const CheckResult r = CheckLyricsFile(path, c.mode, fourMinutes);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok && c.mode != UnknownMode) {
            EXPECT_EQ(r.firstTime, c.firstTime);
        }
    }
    // A missing file fails in both modes.
    EXPECT_FALSE(CheckLyricsFile(dir.file(QStringLiteral("missing.lrc")), LineMode, fourMinutes).ok);
    EXPECT_FALSE(CheckLyricsFile(dir.file(QStringLiteral("missing.aks")), KaraokeMode, fourMinutes).ok);
}

// LrcDelayTime stores the negated delay: 1,500,000 becomes -1,500,000. The style string and frame
// width are written only for a known mode. An UnknownMode result leaves the old LrcTextProperty in
// place.
TEST(LyricsDialogModel, StoreResultFillsTheSong) {
    struct Case {
        uint8_t mode;
        const char* file;
        int64_t delay;
        bool styleStored;
    };
    const Case cases[] = {
        {LineMode, "/x/a.lrc", 1'500'000, true},
        {KaraokeMode, "/x/b.ksc", -250'000, true},
        {LineMode, "", 0, true},  // removed file: empty name, style kept
        {UnknownMode, "/x/c.txt", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TMyRec song;
        song.LrcTextProperty = QStringLiteral("old");
        DialogResult r;
        r.fileName = QString::fromUtf8(c.file);
        r.mode = c.mode;
        r.audioDelayTime = c.delay;
        // The two halves get different sizes, so the read-back shows which one was stored.
        r.lrc.Size = 61;
        r.ksc.Size = 62;
        // The last argument is given as nullptr.
        StoreResult(r, QStringLiteral("1280"), song, nullptr);
        EXPECT_EQ(song.LrcFileName, r.fileName);
        EXPECT_EQ(song.LrcDelayTime, -c.delay);
        if (!c.styleStored) {
            EXPECT_EQ(song.LrcTextProperty, QStringLiteral("old"));
            continue;
        }
        EXPECT_EQ(song.LrcFrameWidth, QStringLiteral("1280"));
        LyricStyleSettings read;
        ASSERT_TRUE(SetLrcProperty(read, song.LrcTextProperty));
        // Size 61 read back through Lrc, or 62 through Ksc, shows that the style of the chosen
        // mode was stored.
        EXPECT_EQ(c.mode == LineMode ? read.Lrc.Size : read.Ksc.Size, c.mode == LineMode ? 61 : 62);
    }
}

TEST(LyricsDialogModel, PlayTimeTextAndOffsetSteps) {
    const struct {
        int64_t time;
        const char* text;
    } times[] = {{0, "00:00"}, {245'000'000, "04:05"}, {3'725'999'999, "01:02:05"}, {-5, "00:00"}};
    for (const auto& c : times) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatPlayTime(c.time), QString::fromLatin1(c.text));
    }
    // ">>" three times with the first line at 2 s: 1 s, 2 s, then it stays.
    int64_t delay = 0;
    const int64_t expected[] = {1'000'000, 2'000'000, 2'000'000};
    for (int64_t want : expected) {
        // From these results, OffsetSteps[3] moves the offset 1 s sooner and is capped at the
        // first line's time of 2,000,000.
        delay = MovedOffset(delay, OffsetSteps[3], 2'000'000);
        EXPECT_EQ(delay, want);
    }
    // Later has no bound but does not wrap.
    EXPECT_EQ(MovedOffset(-3'000'000, OffsetSteps[0], 2'000'000), -4'000'000);
    // At INT64_MIN the result saturates instead of wrapping to a positive value. At INT64_MAX,
    // moving sooner is clamped to the first line's time of 500.
    EXPECT_LT(MovedOffset(INT64_MIN, OffsetSteps[0], 0), 0);
    EXPECT_EQ(MovedOffset(INT64_MAX, OffsetSteps[3], 500), 500);
}

TEST(LyricsDialogModel, FileFilter) {
    // The two labels are placed into the first entry (all kinds: aks, ksc, lrc) and the last one
    // (LRC only). The entries are joined with ";;".
    const QString filter = LyricsFileFilter(QStringLiteral("All"), QStringLiteral("Lyrics"));
    const QStringList parts = filter.split(QStringLiteral(";;"));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_TRUE(parts[0].startsWith(QStringLiteral("All(*.aks *.ksc *.lrc")));
    EXPECT_TRUE(parts[3].startsWith(QStringLiteral("LRC Lyrics(*.lrc")));
}
