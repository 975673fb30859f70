/*
 * Checks how Init builds LyricsSettings from an options file, the program folder, the installed
 * font names, a system version number and the command-line arguments. With no file, every value
 * comes from defaults: folders from the program folder, fonts from a version table, then checked
 * against the installed list. Stored values are read but replaced by defaults when they are out of
 * range, not numbers or not installed. saveOptions and SaveToIni write back, and the tests read
 * the result through Init or IniFile. Both writers report failure as false, and on a full disk
 * they leave the existing file and no temporary beside it.
 */
#include "lyrics-timer/ui/LyricsSettings.h"

#include <gtest/gtest.h>

#include <QDir>

#include "platform/base/IniFile.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

using namespace LyricsSettingsFile;

namespace {

// Program folder passed to Init; every folder default becomes this path with a trailing '/'.
const QString kProgram = QStringLiteral("/opt/corvisk");
// Installed font names handed to Init; it includes the serif that DefaultFont1 and DefaultFont2
// take when no file exists.
const QStringList kFonts = {QStringLiteral("DejaVu Sans"), QStringLiteral("MS 明朝"),
                            QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Meiryo UI")};

// FF FE mark followed by the raw two-byte code units, the form the options file is read in.
QByteArray utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

}  // namespace

TEST(LyricsSettings, DefaultFontFollowsTheSystemVersion) {
    struct Case {
        int version;
        const char* font;
    };
    // The cases probe the table's edges: 5, 51 and 59 give the first font, exactly 60 the second,
    // and 61 up to 100 the third.
    const Case cases[] = {{5, "MS UI Gothic"},  {51, "MS UI Gothic"}, {59, "MS UI Gothic"}, {60, "Meiryo"},
                          {61, "Meiryo UI"},    {62, "Meiryo UI"},    {63, "Meiryo UI"},    {100, "Meiryo UI"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(defaultFontForVersion(c.version), QString::fromUtf8(c.font));
    }
    // In the test run the system version query reports 5.
    EXPECT_EQ(GetWindowsVersionNumber(), 5);
}

TEST(LyricsSettings, NoFileGivesEveryDefault) {
    testing_support::TempDir dir;
    // The file does not exist, the version is 61 and only the program name is given, so every
    // value is a default and StartedByHost is false.
    const LyricsSettings s = Init(dir.file("Options.rxs"), kProgram, kFonts, 61, {"corvisk"});
    EXPECT_FALSE(s.SplitWithSpace);
    EXPECT_EQ(s.TextSize, 30);
    EXPECT_EQ(s.TSize2, 36);
    EXPECT_EQ(s.DefaultFont, QStringLiteral("Meiryo UI"));
    EXPECT_EQ(s.DefaultFont1, QStringLiteral("MS 明朝"));
    EXPECT_EQ(s.DefaultFont2, QStringLiteral("MS 明朝"));
    EXPECT_EQ(s.DefaultType1, 1);
    EXPECT_EQ(s.DefaultType2, 1);
    // All six folders default to kProgram plus '/'.
    for (const QString& d : {s.LyricsDir, s.SongsDir, s.ConvertDir, s.SaveDir0, s.SaveDir1, s.SaveDir2})
        EXPECT_EQ(d, QStringLiteral("/opt/corvisk/"));
    EXPECT_EQ(s.LyricsDirFIndex, 1);
    EXPECT_EQ(s.SongsDirFIndex, 1);
    EXPECT_FALSE(s.StartedByHost);

    // Without the Japanese serif installed both fonts fall back to the default.
    const LyricsSettings bare = Init(dir.file("Options.rxs"), kProgram, {"DejaVu Sans"}, 5, {"corvisk"});
    EXPECT_EQ(bare.DefaultFont1, QStringLiteral("MS UI Gothic"));
    EXPECT_EQ(bare.DefaultFont2, QStringLiteral("MS UI Gothic"));

    // The table's font missing, an installed Japanese font takes its place.
    const LyricsSettings here = Init(dir.file("Options.rxs"), kProgram, kFonts, 5, {"corvisk"});
    EXPECT_EQ(here.DefaultFont, QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(here.DefaultFont1, QStringLiteral("MS 明朝"));
}

TEST(LyricsSettings, StoredValuesAreReadAndCheckedAgainstTheInstalledFonts) {
    testing_support::TempDir dir;
    // The section name Optionns is used as it stands. TSize2=70 and DefaultType2=300 are out of
    // range, DefaultFont2 is empty, and LyricsDirFIndex is not a number, so each should come back
    // as its default.
    const QString path = dir.write("Options.rxs", utf16File(QStringLiteral(
        "[Optionns]\r\nSplitWithSpace=1\r\nTSize1=22\r\nTSize2=70\r\n"
        "[Main]\r\nDefaultFont=Noto Sans CJK JP\r\nDefaultFont1=Noto Sans\r\nDefaultFont2=\r\n"
        "DefaultType1=3\r\nDefaultType2=300\r\n"
        "[Dir]\r\nSongsDir=/music/\r\nSongsDirFIndex=4\r\nLyricsDirFIndex=x\r\nSaveDir1=/out/\r\n")));
    const LyricsSettings s = Init(path, kProgram, kFonts, 61, {"corvisk"});
    EXPECT_TRUE(s.SplitWithSpace);
    EXPECT_EQ(s.TextSize, 22);
    EXPECT_EQ(s.TSize2, 36);  // beyond what the dialog offers: default
    EXPECT_EQ(s.DefaultFont, QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(s.DefaultFont1, QStringLiteral("Noto Sans"));  // the start of an installed name counts
    EXPECT_EQ(s.DefaultFont2, QStringLiteral("Noto Sans CJK JP"));  // empty: falls back
    EXPECT_EQ(s.DefaultType1, 3);
    // 300 is outside the accepted types, so the default 1 is used.
    EXPECT_EQ(s.DefaultType2, 1);
    EXPECT_EQ(s.SongsDir, QStringLiteral("/music/"));
    EXPECT_EQ(s.SongsDirFIndex, 4);
    // "x" does not parse as a number, so the default 1 is kept.
    EXPECT_EQ(s.LyricsDirFIndex, 1);
    EXPECT_EQ(s.SaveDir1, QStringLiteral("/out/"));
    // Keys missing from [Dir] keep the program-folder default even though other keys in that
    // section are read.
    EXPECT_EQ(s.SaveDir0, QStringLiteral("/opt/corvisk/"));
}

TEST(LyricsSettings, AnyNonEmptyFirstArgumentMeansStartedByTheHost) {
    testing_support::TempDir dir;
    struct Case {
        QStringList args;
        bool host;
    };
    // Only the second argument decides: an empty one is false even with a third argument, and a
    // leading blank still counts as non-empty.
    const Case cases[] = {{{"corvisk"}, false},
                          {{"corvisk", ""}, false},
                          {{"corvisk", " /Sorvel"}, true},
                          {{"corvisk", "song.mp3"}, true},
                          {{"corvisk", "", "x"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join('|').toStdString());
        EXPECT_EQ(Init(dir.file("o.rxs"), kProgram, kFonts, 61, c.args).StartedByHost, c.host);
    }
}

TEST(LyricsSettings, OptionsAndFolderKeysAreWrittenAndReadBack) {
    testing_support::TempDir dir;
    const QString path = dir.file("Options.rxs");
    LyricsSettings s = Init(path, kProgram, kFonts, 61, {"corvisk"});
    s.TextSize = 12;
    s.TSize2 = 60;
    s.SplitWithSpace = true;
    s.DefaultFont1 = QStringLiteral("Noto Sans CJK JP");
    s.DefaultFont2 = QStringLiteral("DejaVu Sans");
    s.DefaultType1 = 0;
    s.DefaultType2 = 2;
    // With false, saveOptions writes the options but not DefaultFont, as the hasKey check below
    // confirms.
    ASSERT_TRUE(saveOptions(path, s, false));
    // folderOf reduces a file path to its folder with a trailing '/', so "/home/u/ly/a.lrc" is
    // stored as "/home/u/ly/".
    ASSERT_TRUE(SaveToIni(path, Dir, QStringLiteral("LyricsDir"), folderOf(QStringLiteral("/home/u/ly/a.lrc"))));
    ASSERT_TRUE(SaveToIni(path, Dir, QStringLiteral("LyricsDirFIndex"), QString::number(3)));

    const IniFile ini(path);
    EXPECT_FALSE(ini.hasKey(Main, QStringLiteral("DefaultFont")));  // only after a missing font
    EXPECT_EQ(ini.readString(Optionns, QStringLiteral("SplitWithSpace")), QStringLiteral("1"));

    const LyricsSettings back = Init(path, kProgram, kFonts, 61, {"corvisk"});
    EXPECT_EQ(back.TextSize, 12);
    EXPECT_EQ(back.TSize2, 60);
    EXPECT_TRUE(back.SplitWithSpace);
    EXPECT_EQ(back.DefaultFont1, QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(back.DefaultFont2, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(back.DefaultType1, 0);
    EXPECT_EQ(back.DefaultType2, 2);
    EXPECT_EQ(back.LyricsDir, QStringLiteral("/home/u/ly/"));
    EXPECT_EQ(back.LyricsDirFIndex, 3);

    // With true, DefaultFont is also written, and Init reads it back.
    ASSERT_TRUE(saveOptions(path, s, true));
    EXPECT_EQ(Init(path, kProgram, kFonts, 61, {"corvisk"}).DefaultFont, QStringLiteral("Noto Sans CJK JP"));
}

TEST(LyricsSettings, AnUnwritableFileIsReportedAsAFailure) {
    testing_support::TempDir dir;
    // The folder in this path does not exist, and both writers return false for it.
    const QString path = dir.file("missing-folder/Options.rxs");
    EXPECT_FALSE(SaveToIni(path, Dir, QStringLiteral("SongsDir"), QStringLiteral("/x/")));
    EXPECT_FALSE(saveOptions(path, LyricsSettings{}, false));
}

// On a full disk the settings file stays as it was, with no temporary beside it.
TEST(LyricsSettings, AFullDiskKeepsTheOldSettingsFile) {
    testing_support::TempDir dir;
    const QByteArray old = "[Options]\r\nTextSize=9\r\n";
    const QString path = dir.write("Options.rxs", old);
    LyricsSettings s;
    s.TextSize = 12;
    bool saved = true, folderSaved = true;
    {
        // FileSizeLimit caps file sizes at the old file's byte count while it is in scope, so both
        // larger rewrites fail partway through.
        testing_support::FileSizeLimit limit(old.size());
        saved = saveOptions(path, s, false);
        folderSaved = SaveToIni(path, Dir, QStringLiteral("SongsDir"), QStringLiteral("/a/much/longer/folder/"));
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(folderSaved);
    // The file still holds the old bytes exactly.
    EXPECT_EQ(dir.read("Options.rxs"), old);
    // Hidden is included so that a dot-named temporary left beside the file would also be listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Options.rxs"});
}
