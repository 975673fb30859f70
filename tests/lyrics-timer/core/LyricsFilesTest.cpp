/*
 * Exercises the lyrics writers, readers and converters end to end in a temporary folder. It covers
 * karaoke scripts saved as AKS, LRC, SRT and TXT, line-mode LRC scripts saved as LRC, SRT and TXT,
 * and conversions from AKS, LRC and SRT inputs. The LyricsFiles fixture fixes the legacy code page
 * and holds a two-line karaoke script whose second line crosses the hour. Its readBack checks each
 * written file's encoding and line ends before splitting it into lines. Other tests pin how LRC
 * tags and SRT cues are read, which lines a conversion leaves out and how it asks first, what a
 * full disk or a bad target does, and that ffprobe reads the written SRT and LRC at the expected
 * times.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <optional>
#include <utility>

#include "common/MyloadFile.h"
#include "lyrics-timer/core/AksFile.h"
#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/core/TimeText.h"
#include "platform/base/LegacyCodePage.h"
#include "tests/lyrics-timer/core/LyricsFixtures.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

namespace {

using lyrics_fixtures::scriptLine;
using lyrics_fixtures::utf16Lines;
using testing_support::hexBytes;

// gtest builds this fixture anew for each test, so every test gets its own TempDir. info holds
// [ti:Song], [ar:Artist] and [by:Me]: the title is trimmed and the empty third value gives no tag,
// as the golden LRC shows.
struct LyricsFiles : testing::Test {
    testing_support::TempDir dir;
    QStringList script;  // two karaoke lines, the second crossing the hour
    QStringList info = MakeLyricsInfoTags(" Song ", "Artist", "", "Me");

    void SetUp() override
    {
        // Pins the system legacy code page before the script is built, so the double-byte units
        // are composed under a known code page.
        LegacyCodePage::setSystem(LegacyCodePage::Japanese);
        // The second line spans 3599.9 s to 3601 s, so LRC writes it in minutes past 60 and SRT
        // with an hour field.
        script = {scriptLine({"Hello ", "world"}, {10000, 11000, 12000}),
                  scriptLine({QStringLiteral("あ"), QStringLiteral("い")}, {3599900, 3600000, 3601000})};
    }
    // LRC must be UTF-8 with no byte-order mark, and every other output UTF-16LE with the FF FE
    // mark. All of them end in CRLF, and both checks run before the text is split into lines.
    QStringList readBack(const QString& name) const
    {
        const QByteArray bytes = dir.read(name);
        if (name.endsWith(QStringLiteral(".lrc"))) {
            // LRC in UTF-8 without a mark, as LRC readers take it.
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << name.toStdString();
            EXPECT_TRUE(bytes.endsWith("\r\n")) << name.toStdString();
            return SplitTextLines(QString::fromUtf8(bytes));
        }
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << name.toStdString();
        EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4))) << name.toStdString();
        return SplitTextLines(DecodeTextStream(bytes));
    }
};

TEST_F(LyricsFiles, KaraokeLrcSrtTxtGoldenBytes)
{
    ASSERT_TRUE(SaveToFileLRC(dir.file("k.lrc"), script, info).ok());
    // Moved times: the first line, 10–12 s, becomes 9.5–12.5 s. The second, 3599.9–3601 s, becomes
    // 3599.4–3604 s, its end three seconds later. LRC writes centiseconds, an empty tag for each
    // line's end, and minutes past 60 instead of an hour field.
    const QStringList lrc = {"[ti:Song]", "[ar:Artist]", "[by:Me]", "[00:09.50]Hello world", "[00:12.50]",
                             QStringLiteral("[59:59.40]あい"), "[60:04.00]"};
    EXPECT_EQ(dir.read("k.lrc"), (lrc.join("\r\n") + "\r\n").toUtf8());
    // Pins the first raw bytes as hex, so any prefix before the first tag fails even apart from
    // the QString comparison.
    EXPECT_EQ(dir.read("k.lrc").left(6), hexBytes("5B 74 69 3A 53 6F"));

    // Saved as SRT under a .txt name: the file gets the .srt extension.
    const SaveResult srt = SaveToFileSRT(dir.file("k.txt"), script);
    ASSERT_TRUE(srt.ok());
    // fileName reports the path actually written, which differs from the one asked for.
    EXPECT_EQ(srt.fileName, dir.file("k.srt"));
    EXPECT_EQ(dir.read("k.srt"),
              utf16Lines({"1", "00:00:09,500 --> 00:00:12,500", "Hello world", "", "2",
                          "00:59:59,400 --> 01:00:04,000", QStringLiteral("あい"), ""}));
    EXPECT_FALSE(QFile::exists(dir.file("k.txt")));

    // TXT keeps only the texts with brackets removed; the offset statement, not being a
    // karaoke.add call, is left out.
    ASSERT_TRUE(SaveToFileTXT(dir.file("k.txt"), script + QStringList{"karaoke.TimeOffset := 5;"}).ok());
    EXPECT_EQ(readBack("k.txt"), QStringList({"Hello world", QStringLiteral("あい")}));
}

TEST_F(LyricsFiles, AksGoldenAndRoundTrip)
{
    ASSERT_TRUE(SaveToFileAKS(dir.file("song.aks"), script).ok());
    const QByteArray bytes = dir.read("song.aks");
    // An AKS file is the scrambled UTF-16 form of each line's four quoted fields, without the
    // karaoke.add( ) call around them.
    EXPECT_EQ(bytes, ScrambleAksFile(utf16Lines({"'00:10.000', '00:12.000', '[Hello ][world]', '1000,1000'",
                                                 QStringLiteral("'59:59.900', '01:00:01.000', 'あい', '100,1000'")})));
    // Loading unscrambles the file and rebuilds exactly the karaoke.add lines that were saved.
    EXPECT_EQ(LoadAksFile(dir.file("song.aks")), script);
    // Only the target is in the folder, so any temporary used while writing has been removed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList({"song.aks"}));  // no temporary left

    ASSERT_TRUE(ConvertLyricsFile(ConversionKind::AksToLrc, dir.file("song.aks"), dir.file("song.lrc")).ok());
    // Converting leaves out the information lines.
    EXPECT_EQ(readBack("song.lrc"), QStringList({"[00:09.50]Hello world", "[00:12.50]", QStringLiteral("[59:59.40]あい"),
                                                 "[60:04.00]"}));
}

TEST_F(LyricsFiles, OneLineAksToLrcSrtTxt)
{
    // One unit from 200 to 1500 ms. The moved start would be -300 ms and stops at 0; the end moves
    // three seconds later, to 4.5 s.
    dir.write("one.aks", BuildAksFile({scriptLine({"Only"}, {200, 1500})}));
    struct Case {
        ConversionKind kind;
        QStringList lines;
    } cases[] = {
        {ConversionKind::AksToLrc, {"[00:00.00]Only", "[00:04.50]"}},
        {ConversionKind::AksToSrt, {"1", "00:00:00,000 --> 00:00:04,500", "Only", ""}},
        {ConversionKind::AksToTxt, {"Only"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TargetExtension(c.kind).toStdString());
        // TargetExtension supplies the dotted extension, so out is one.lrc, one.srt or one.txt.
        const QString out = "one" + TargetExtension(c.kind);
        ASSERT_TRUE(ConvertLyricsFile(c.kind, dir.file("one.aks"), dir.file(out)).ok());
        EXPECT_EQ(readBack(out), c.lines);
    }
}

TEST_F(LyricsFiles, LineModeWriters)
{
    // Line-mode tags carry milliseconds and may use an hour field; a tag without text closes the
    // line before it.
    const QStringList lineScript = {"[00:01.000]one", "[00:02.500]", "[59:59.999]two", "[01:00:05.000]"};
    ASSERT_TRUE(LineModeSaveToFileLRC(dir.file("l.lrc"), lineScript, info).ok());
    // Centiseconds are rounded, so 59:59.999 carries up to 60:00.00, and 01:00:05.000 becomes
    // 60:05.00.
    EXPECT_EQ(readBack("l.lrc"), QStringList({"[ti:Song]", "[ar:Artist]", "[by:Me]", "[00:01.00]one", "[00:02.50]",
                                              "[60:00.00]two", "[60:05.00]"}));
    ASSERT_TRUE(LRCSaveToFileSRT(dir.file("l.srt"), lineScript).ok());
    // Each tag runs to the next one. The empty tag at 2.5 s therefore still forms cue 2 with no
    // text, and the final tag only ends cue 3.
    EXPECT_EQ(readBack("l.srt"), QStringList({"1", "00:00:01,000 --> 00:00:02,500", "one", "", "2",
                                              "00:00:02,500 --> 00:59:59,999", "", "", "3",
                                              "00:59:59,999 --> 01:00:05,000", "two", ""}));
    ASSERT_TRUE(LRCSaveToFileTXT(dir.file("l.txt"), lineScript).ok());
    EXPECT_EQ(readBack("l.txt"), QStringList({"one", "", "two", ""}));
}

// On a disk that takes nothing more, every format and conversion fails with its
// reason; the old 29-byte file stays byte for byte and no temporary is left.
TEST_F(LyricsFiles, EveryWriterOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    // The limit is the old file's 29 bytes, and every case expects TooLarge: no output fits, so
    // none may replace the old file.
    const QByteArray old = "[00:01.00]line one\r\n[00:02]xy";
    ASSERT_EQ(old.size(), 29);
    const QStringList lineScript = {"[00:01.000]first line", "[00:02.500]second line", "[00:04.000]"};
    // The conversion inputs sit at the top of the temp folder, outside the per-case folders, so
    // they never show in a case's listing.
    dir.write("in.aks", BuildAksFile(script));
    dir.write("in.lrc", "[00:01.00]first\r\n[00:02.00]second\r\n[00:03.00]\r\n");
    dir.write("in.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nfirst\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nsecond\r\n");
    struct Case {
        const char* target;
        // Each case saves to the given target and returns status and failure reason as a pair, so
        // writers and conversions share one loop.
        std::function<std::pair<SaveStatus, SafeWrite::Failure>(const QString&)> save;
    };
    const auto saved = [](const SaveResult& r) { return std::pair{r.status, r.failure}; };
    // Builds a saver that converts the named input from the temp folder into whatever target the
    // loop passes.
    const auto converted = [this](ConversionKind kind, const char* input) {
        return [this, kind, input](const QString& target) {
            const ConversionResult r = ConvertLyricsFile(kind, dir.file(input), target);
            return std::pair{r.status, r.failure};
        };
    };
    const Case cases[] = {
        {"karaoke.aks", [&](const QString& t) { return saved(SaveToFileAKS(t, script)); }},
        {"karaoke.lrc", [&](const QString& t) { return saved(SaveToFileLRC(t, script, info)); }},
        {"karaoke.srt", [&](const QString& t) { return saved(SaveToFileSRT(t, script)); }},
        {"karaoke.txt", [&](const QString& t) { return saved(SaveToFileTXT(t, script)); }},
        {"line.lrc", [&](const QString& t) { return saved(LineModeSaveToFileLRC(t, lineScript, info)); }},
        {"line.srt", [&](const QString& t) { return saved(LRCSaveToFileSRT(t, lineScript)); }},
        {"line.txt", [&](const QString& t) { return saved(LRCSaveToFileTXT(t, lineScript)); }},
        {"aks-to.lrc", converted(ConversionKind::AksToLrc, "in.aks")},
        {"aks-to.srt", converted(ConversionKind::AksToSrt, "in.aks")},
        {"aks-to.txt", converted(ConversionKind::AksToTxt, "in.aks")},
        {"lrc-to.srt", converted(ConversionKind::LrcToSrt, "in.lrc")},
        {"lrc-to.txt", converted(ConversionKind::LrcToTxt, "in.lrc")},
        {"srt-to.lrc", converted(ConversionKind::SrtToLrc, "in.srt")},
        {"srt-to.txt", converted(ConversionKind::SrtToTxt, "in.srt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Each target gets its own folder, named after it with dots turned into dashes, so a
        // temporary left by that case would show in its listing.
        const QString folder = QString::fromLatin1(c.target).replace('.', '-');
        const QString target = dir.write(folder + "/" + c.target, old);
        std::pair<SaveStatus, SafeWrite::Failure> result;
        {
            // The size limit holds only inside this block and ends before the retry below.
            testing_support::FileSizeLimit limit(old.size());
            result = c.save(target);
        }
        EXPECT_EQ(result.first, SaveStatus::WriteFailed);
        EXPECT_EQ(result.second, SafeWrite::Failure::TooLarge);
        EXPECT_EQ(dir.read(target), old);
        // QDir::Hidden makes dot-named temporaries count too.
        EXPECT_EQ(QDir(dir.file(folder)).entryList(QDir::Files | QDir::Hidden), QStringList{c.target});
        // Once there is room the same save succeeds: the case is no broken input.
        EXPECT_EQ(c.save(target).first, SaveStatus::Written);
    }
}

TEST_F(LyricsFiles, FailuresAreReportedAndNothingIsWrittenForEmptyResults)
{
    // Empty results write nothing and leave an old file alone.
    dir.write("old.lrc", "old");
    // An empty script has nothing to write, so the status is Empty and the old file is untouched.
    EXPECT_EQ(SaveToFileLRC(dir.file("old.lrc"), {}, info).status, SaveStatus::Empty);
    EXPECT_EQ(SaveToFileAKS(dir.file("old.lrc"), {}).status, SaveStatus::Empty);
    // A single tag gives no span to turn into a cue, so the SRT result is empty as well.
    EXPECT_EQ(LRCSaveToFileSRT(dir.file("old.lrc"), {"[00:01.000]only"}).status, SaveStatus::Empty);
    EXPECT_EQ(dir.read("old.lrc"), "old");

    // Unreadable times: nothing written.
    const QStringList bad = {"karaoke.add('00:0x.000', '00:02.000', '[a]', '1');"};
    // A time field holding a letter cannot be converted, so composing fails and the old file keeps
    // its content.
    EXPECT_EQ(SaveToFileLRC(dir.file("old.lrc"), bad, {}).status, SaveStatus::ComposeFailed);
    // A line-mode line with no time tag fails composing in the same way.
    EXPECT_EQ(LineModeSaveToFileLRC(dir.file("old.lrc"), {"no tag"}, {}).status, SaveStatus::ComposeFailed);
    EXPECT_EQ(dir.read("old.lrc"), "old");

    // A target that cannot be written is a failure, not a success.
    QDir(dir.path()).mkdir("folder.lrc");
    // A folder sits at the target path, so the write fails and error carries the reason as text.
    const SaveResult r = SaveToFileLRC(dir.file("folder.lrc"), script, {});
    EXPECT_EQ(r.status, SaveStatus::WriteFailed);
    EXPECT_FALSE(r.error.isEmpty());
    // A target whose parent folders do not exist gives WriteFailed too.
    EXPECT_EQ(SaveToFileAKS(dir.file("no/such/folder/x.aks"), script).status, SaveStatus::WriteFailed);

    const auto missing = ConvertLyricsFile(ConversionKind::LrcToSrt, dir.file("missing.lrc"), dir.file("x.srt"));
    // inputUnreadable tells a missing input apart from a failed write, and ok() is false.
    EXPECT_TRUE(missing.inputUnreadable);
    EXPECT_FALSE(missing.ok());
    dir.write("bad.aks", BuildAksFile(bad));
    // The bad time inside an AKS input fails composing, and no SRT is left behind.
    EXPECT_EQ(ConvertLyricsFile(ConversionKind::AksToSrt, dir.file("bad.aks"), dir.file("bad.srt")).status,
              SaveStatus::ComposeFailed);
    EXPECT_FALSE(QFile::exists(dir.file("bad.srt")));
}

TEST(LrcEntries, ExpandsTagLines)
{
    struct Case {
        const char* line;
        QStringList entries;
    } cases[] = {
        {"[00:12.34][00:45.00]Text", {"[00:12.34]Text", "[00:45.00]Text"}},
        {"[ti:Song]", {}},
        {"[offset:-500]", {}},
        {"[00:12.34][xx]Text", {"[00:12.34][xx]Text"}},
        {"[00:01.00]  padded  ", {"[00:01.00]padded"}},
        {"[00:01.00]", {"[00:01.00]"}},
        {"no tag at all", {}},
        {"[-1:00.00][00:02.00]neg", {"[00:02.00]neg"}},
        {"[01:00:00.50]hour", {"[01:00:00.50]hour"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<LrcEntry> entries;
        // Appends one entry per leading time tag, each with the trimmed text; information tags and
        // untagged lines append nothing. A tag that does not read as a time ends the tag run and
        // stays in the text. A negative time is dropped while the later tags still count.
        ExpandLrcTagLine(QString::fromLatin1(c.line), entries);
        QStringList lines;
        for (const auto& e : entries)
            lines << e.line();
        EXPECT_EQ(lines, c.entries);
    }
}

TEST(LrcEntries, SortedByTimeWithHourTagsLast)
{
    // B's two tags become entries at 1 s and 9 s, and the hour-form tag 01:00:00.00 sorts after
    // 59:00.00 by its time.
    const auto entries = ReadLrcEntries({"[00:05.00]A", "[00:01.00][00:09.00]B", "[01:00:00.00]H", "[59:00.00]M",
                                         "[00:05.00]0"});
    QStringList lines;
    for (const auto& e : entries)
        lines << e.line();
    // Equal times do not keep input order: at 5 s, "0", read last, comes before "A".
    EXPECT_EQ(lines, QStringList({"[00:01.00]B", "[00:05.00]0", "[00:05.00]A", "[00:09.00]B", "[59:00.00]M",
                                  "[01:00:00.00]H"}));
}

TEST_F(LyricsFiles, LrcToSrtAndTxt)
{
    // After expanding and sorting, the entries are One at 1 s, Two at 2 s, empty at 3.5 s, Two at
    // 4 s, and the blank text at 6 s trimmed to empty.
    dir.write("a.lrc", utf16Lines({"[ti:Song]", "[00:01.00]One", "[00:03.50]", "[00:02.00][00:04.00]Two",
                                   "[00:06.00]  "}));
    ASSERT_TRUE(ConvertLyricsFile(ConversionKind::LrcToSrt, dir.file("a.lrc"), dir.file("a.srt")).ok());
    // An empty entry gives no cue of its own but ends the one before, so the first Two runs 2–3.5
    // s and the second 4–6 s.
    EXPECT_EQ(readBack("a.srt"), QStringList({"1", "00:00:01,000 --> 00:00:02,000", "One", "", "2",
                                              "00:00:02,000 --> 00:00:03,500", "Two", "", "3",
                                              "00:00:04,000 --> 00:00:06,000", "Two", ""}));
    ASSERT_TRUE(ConvertLyricsFile(ConversionKind::LrcToTxt, dir.file("a.lrc"), dir.file("a.txt")).ok());
    EXPECT_EQ(readBack("a.txt"), QStringList({"One", "Two", "Two"}));

    // The only tag line with text lasts 30 seconds and has no empty line after it.
    dir.write("one.lrc", "[ar:x]\n[00:10.00]Solo\n");
    ASSERT_TRUE(ConvertLyricsFile(ConversionKind::LrcToSrt, dir.file("one.lrc"), dir.file("one.srt")).ok());
    // 10 s plus 30 s gives the 00:00:40,000 end.
    EXPECT_EQ(readBack("one.srt"), QStringList({"1", "00:00:10,000 --> 00:00:40,000", "Solo"}));

    // Import keeps the empty entries as blank lines in time order but drops the information tag.
    EXPECT_EQ(ImportLrcLyrics(dir.file("a.lrc")), QStringList({"One", "Two", "", "Two", ""}));
}

// LRC to SRT and TXT ask before leaving out a line that gives no entry (a time
// tag that does not read, no tag at all), naming it by its line; information
// lines and blank lines lose nothing.
TEST_F(LyricsFiles, LrcConversionsAskBeforeLeavingLinesOut)
{
    dir.write("d.lrc", utf16Lines({"[ti:Song]", "[ar:Someone]", "[al:Album]", "[by:me]", "[offset:+500]",
                                   "[length: 03:25]", "", "[00:01.00]One", "[00:0x.00]Bad tag", "[00:03.00]Three",
                                   "no tag at all", "[0x:04.000]", "[00:05.00]"}));
    dir.write("clean.lrc", utf16Lines({"[ti:Song]", "[offset:-20]", "", "[00:01.00]One", "[00:03.00]"}));
    const struct Case {
        const char* name;
        const char* input;
        ConversionKind kind;
        const char* output;
        std::optional<bool> answer;  // none: no question expected
        QStringList written;         // empty: no file
        // The 1-based numbers of the input lines that give no entry.
        std::vector<int> skipped;
    } cases[] = {
        {"SRT, No", "d.lrc", ConversionKind::LrcToSrt, "d.srt", false, {}, {9, 11, 12}},
        {"SRT, Yes", "d.lrc", ConversionKind::LrcToSrt, "d.srt", true,
         {"1", "00:00:01,000 --> 00:00:03,000", "One", "", "2", "00:00:03,000 --> 00:00:05,000", "Three", ""},
         {9, 11, 12}},
        {"TXT, No", "d.lrc", ConversionKind::LrcToTxt, "d.txt", false, {}, {9, 11, 12}},
        {"TXT, Yes", "d.lrc", ConversionKind::LrcToTxt, "d.txt", true, {"One", "Three"}, {9, 11, 12}},
        {"information lines only", "clean.lrc", ConversionKind::LrcToTxt, "clean.txt", std::nullopt, {"One"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.file(c.output));
        int asked = 0;
        // The callback runs at most once, before any output exists, and its answer decides whether
        // the conversion goes on without those lines. With nothing skipped it is never called.
        const ConversionResult r = ConvertLyricsFile(c.kind, dir.file(c.input), dir.file(c.output), {},
                                                     [&](const ConversionResult&) {
                                                         ++asked;
                                                         EXPECT_FALSE(QFile::exists(dir.file(c.output)));
                                                         // value_or(true) lets an unexpected question
                                                         // proceed, so the asked count is what reports it.
                                                         return c.answer.value_or(true);
                                                     });
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(r.skippedLines, c.skipped);
        EXPECT_EQ(r.skippedItems, int(c.skipped.size()));
        // On No nothing is written; no older file can be there either, because each case removes
        // the output first.
        EXPECT_EQ(QFile::exists(dir.file(c.output)), !c.written.isEmpty());
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readBack(c.output), c.written);
        }
    }
}

// Huge times are bounded and sums on them saturate; no converted file holds a negative time.
TEST_F(LyricsFiles, ConversionsKeepTimesWithinBounds)
{
    // The huge minute count is bounded to 99 hours, and Near ends at that bounded start.
    dir.write("far.lrc", "[00:01.00]Near\n[999999999:00.00]Far\n");
    ASSERT_TRUE(ConvertLyricsFile(ConversionKind::LrcToSrt, dir.file("far.lrc"), dir.file("far.srt")).ok());
    // Adding time to the bound leaves it there, so Far starts and ends at 99:00:00,000.
    EXPECT_EQ(readBack("far.srt"), QStringList({"1", "00:00:01,000 --> 99:00:00,000", "Near", "", "2",
                                                "99:00:00,000 --> 99:00:00,000", "Far"}));

    // Negative seconds clamp to zero, so the first cue becomes a zero-length entry at 00:00.00.
    dir.write("neg.srt", "1\n00:00:-5,000 --> 00:00:-1,000\nBefore\n\n2\n00:00:01,000 --> 00:00:02,000\nAfter\n");
    ASSERT_TRUE(ConvertLyricsFile(ConversionKind::SrtToLrc, dir.file("neg.srt"), dir.file("neg.lrc")).ok());
    EXPECT_EQ(readBack("neg.lrc"),
              QStringList({"[00:00.00]Before", "[00:00.00]", "[00:01.00]After", "[00:02.00]"}));
}

TEST_F(LyricsFiles, SrtReadingSkipsMalformedEntries)
{
    // Cue 1 has two text lines, cue 2's seconds hold letters, and cue 3 starts at one hour with
    // trailing text after its end time.
    dir.write("s.srt", utf16Lines({"1", "00:00:01,500 --> 00:00:03,000", "First", "second line", "", "2",
                                   "00:00:xx,000 --> 00:00:05,000", "Lost", "", "3",
                                   "01:00:00,000 --> 01:00:02,250 X1:10", "Late"}));
    const auto lines = LoadLyricsSourceLines(dir.file("s.srt"));
    ASSERT_TRUE(lines);
    // Only cue 2's time line counts as bad; the trailing X1:10 does not spoil cue 3.
    EXPECT_EQ(ReadSrtLines(*lines).badTimeLines, 1);
    const auto r = ConvertLyricsFile(ConversionKind::SrtToLrc, dir.file("s.srt"), dir.file("s.lrc"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.skippedItems, 1);
    // Each text line of a cue becomes its own tag pair with the cue's times. Lost is left out, and
    // cue 3's hour shows as 60 minutes.
    EXPECT_EQ(readBack("s.lrc"), QStringList({"[00:01.50]First", "[00:03.00]", "[00:01.50]second line", "[00:03.00]",
                                              "[60:00.00]Late", "[60:02.25]"}));
    ASSERT_TRUE(ConvertLyricsFile(ConversionKind::SrtToTxt, dir.file("s.srt"), dir.file("s.txt")).ok());
    // TXT needs no times, so Lost is kept.
    EXPECT_EQ(readBack("s.txt"), QStringList({"First", "second line", "Lost", "Late"}));
}

// A cue whose time line cannot be read, whatever its shape, gives an untimed
// text (never one timed with half a time line or with the cue before), is named
// by that line, and its time line never becomes lyric text.
TEST_F(LyricsFiles, SrtCueWithAnyPartOfItsTimeDamagedIsNotTimed)
{
    const struct Case {
        const char* damage;
        QStringList cue;  // lines 5 on: the number, the time line (where there is one), the text
    } cases[] = {
        {"start", {"2", "00:00:xx,000 --> 00:00:05,000", "Lost"}},
        {"end", {"2", "00:00:04,000 --> 00:00:yy,000", "Lost"}},
        {"start hours", {"2", "zz:00:04,000 --> 00:00:05,000", "Lost"}},
        {"end hours", {"2", "00:00:04,000 --> zz:00:05,000", "Lost"}},
        {"end missing", {"2", "00:00:04,000 --> ", "Lost"}},
        {"one dash", {"2", "00:00:04,000 -> 00:00:05,000", "Lost"}},
        {"no arrow", {"2", "00:00:04,000 00:00:05,000", "Lost"}},
        {"letters in the digits and no arrow", {"2", "00:0O:04,000 00:00:O5,000", "Lost"}},
        {"a long dash", {"2", QStringLiteral("00:00:04,000 \u2014> 00:00:05,000"), "Lost"}},
        {"time line missing", {"2", "Lost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        dir.write("d.srt", utf16Lines(QStringList{"1", "00:00:01,500 --> 00:00:03,000", "First", ""} + c.cue +
                                      QStringList{"", "3", "00:00:06,000 --> 00:00:07,000", "After"}));
        const auto lines = LoadLyricsSourceLines(dir.file("d.srt"));
        ASSERT_TRUE(lines);
        const SrtReadResult read = ReadSrtLines(*lines);
        EXPECT_EQ(read.badTimeLines, 1);
        EXPECT_EQ(read.untimedEntries, std::vector<int>{6});
        const auto r = ConvertLyricsFile(ConversionKind::SrtToLrc, dir.file("d.srt"), dir.file("d.lrc"));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.skippedLines, std::vector<int>{6});
        EXPECT_EQ(readBack("d.lrc"), QStringList({"[00:01.50]First", "[00:03.00]", "[00:06.00]After", "[00:07.00]"}));
        ASSERT_TRUE(ConvertLyricsFile(ConversionKind::SrtToTxt, dir.file("d.srt"), dir.file("d.txt")).ok());
        // Only Lost reaches the text output, never the time line.
        EXPECT_EQ(readBack("d.txt"), QStringList({"First", "Lost", "After"}));
    }
}

// The entries an SRT to LRC conversion leaves out are named by the line the
// user can look at: the damaged time line, or the first text line when no time
// line came before it. An entry without text loses nothing.
TEST(SrtReading, EntriesWithoutATimeAreFoundByTheirLines)
{
    const struct Case {
        const char* name;
        QStringList lines;
        // The 1-based lines that name each entry having text but no readable time.
        std::vector<int> untimed;
    } cases[] = {
        {"second cue damaged",
         {"1", "00:00:01,000 --> 00:00:02,000", "One", "", "2", "00:00:0x,000 --> 00:00:04,000", "Two", "two b", "",
          "3", "00:00:05,000 --> 00:00:06,000", "Three"},
         {6}},
        {"text before the first time line", {"Title", "", "1", "00:00:01,000 --> 00:00:02,000", "One"}, {1}},
        {"damaged cue without text", {"1", "00:00:xx,000 --> 00:00:02,000", "", "2", "00:00:03,000 --> 00:00:04,000", "B"},
         {}},
        {"two damaged cues",
         {"1", "bad --> 00:00:02,000", "A", "", "2", "00:00:03,000 --> 00:00:04,000", "B", "", "3",
          "00:00:05,000 --> worse", "C"},
         {2, 10}},

        {"a damaged time line where a cue begins, without its number",
         {"1", "00:00:01,000 --> 00:00:02,000", "A", "", "00:00:03,000 -> 00:00:04,000", "B"}, {5}},
        {"a number inside a cue's text opens no cue",
         {"1", "00:00:01,000 --> 00:00:02,000", "Count", "2", "and on", "", "2", "00:00:03,000 --> 00:00:04,000",
          "B"},
         {}},
        {"no blank lines between cues",
         {"1", "00:00:01,000 --> 00:00:02,000", "A", "2", "00:00:03,000 -> 00:00:04,000", "B", "3",
          "00:00:05,000 --> 00:00:06,000", "C"},
         {5}},
        {"an arrow without blanks reads", {"1", "00:00:01,000-->00:00:02,000", "A"}, {}},
        {"a time of day in a cue's text", {"1", "00:00:01,000 --> 00:00:02,000", "Meet me", "12:00:00 sharp"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text before any time line is named by its own first line. A damaged cue without text
        // names nothing. A damaged time line is found where a cue would begin, even without its
        // number or a blank line before it. A bare number or a clock time inside text opens no
        // cue, and an arrow without spaces still reads.
        EXPECT_EQ(ReadSrtLines(c.lines).untimedEntries, c.untimed);
    }
}

// SRT to LRC asks before leaving entries out, once the output is known to hold
// something; TXT keeps every text and asks nothing.
TEST_F(LyricsFiles, SrtToLrcAsksBeforeLeavingEntriesOut)
{
    dir.write("s.srt", utf16Lines({"1", "00:00:01,000 --> 00:00:02,000", "One", "", "2",
                                   "00:00:0x,000 --> 00:00:04,000", "Two", "", "3", "00:00:05,000 --> 00:00:06,000",
                                   "Three"}));
    dir.write("lost.srt", utf16Lines({"1", "00:00:0x,000 --> 00:00:02,000", "One"}));
    const struct Case {
        const char* name;
        const char* input;
        ConversionKind kind;
        const char* output;
        std::optional<bool> answer;  // the question's answer; none: no question expected
        QStringList written;         // empty: no file
        std::vector<int> skipped;
    } cases[] = {
        {"LRC, No", "s.srt", ConversionKind::SrtToLrc, "s.lrc", false, {}, {6}},
        {"LRC, Yes", "s.srt", ConversionKind::SrtToLrc, "s.lrc", true,
         {"[00:01.00]One", "[00:02.00]", "[00:05.00]Three", "[00:06.00]"}, {6}},
        {"TXT keeps every text", "s.srt", ConversionKind::SrtToTxt, "s.txt", std::nullopt, {"One", "Two", "Three"},
         {}},
        {"LRC with nothing left", "lost.srt", ConversionKind::SrtToLrc, "lost.lrc", std::nullopt, {}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.file(c.output));
        int asked = 0;
        const ConversionResult r = ConvertLyricsFile(c.kind, dir.file(c.input), dir.file(c.output), {},
                                                     [&](const ConversionResult& skipping) {
                                                         ++asked;
                                                         EXPECT_EQ(skipping.skippedLines, c.skipped);
                                                         EXPECT_FALSE(QFile::exists(dir.file(c.output)));
                                                         return c.answer.value_or(true);
                                                     });
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(r.skippedLines, c.skipped);
        EXPECT_EQ(r.skippedItems, int(c.skipped.size()));
        // declined is set only when the question is answered No.
        EXPECT_EQ(r.declined, c.answer == false);
        // ok() is false when no entry is left as well, so lost.srt is not asked about and writes
        // nothing.
        EXPECT_EQ(r.ok(), !c.written.isEmpty());
        EXPECT_EQ(QFile::exists(dir.file(c.output)), !c.written.isEmpty());
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readBack(c.output), c.written);
        }
    }
}

TEST_F(LyricsFiles, WrittenFilesReadBack)
{
    // Karaoke LRC and SRT give back the moved times; a KSC file gives its texts.
    ASSERT_TRUE(SaveToFileLRC(dir.file("r.lrc"), script, info).ok());
    // Two lines give four entries, each text followed by its end tag. Times read back with one
    // second as 1000000, so 59:59.40 is 3599400000.
    const auto entries = ReadLrcEntries(*LoadLyricsSourceLines(dir.file("r.lrc")));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].time, 3599400000);
    EXPECT_EQ(entries[3].time, 3604000000);

    ASSERT_TRUE(SaveToFileSRT(dir.file("r.srt"), script).ok());
    const auto srt = ReadSrtLines(*LoadLyricsSourceLines(dir.file("r.srt")));
    ASSERT_EQ(srt.lines.size(), 2u);
    // The SRT cue reads back with the same moved times as the LRC.
    EXPECT_EQ(srt.lines[1].start, 3599400000);
    EXPECT_EQ(srt.lines[1].end, 3604000000);
    EXPECT_EQ(srt.lines[1].text, QStringLiteral("あい"));

    // The KSC file is encoded in the Japanese legacy code page. Import keeps only the karaoke.add
    // texts, dropping the offset statement and the noise line.
    dir.write("s.ksc", LegacyCodePage::encode(script.join("\r\n") + "\r\nkaraoke.TimeOffset := 5;\r\nnoise",
                                              LegacyCodePage::Japanese));
    EXPECT_EQ(ImportKscLyrics(dir.file("s.ksc")), QStringList({"Hello world", QStringLiteral("あい")}));
    dir.write("t.txt", utf16Lines({"line one", QStringLiteral("二")}));
    EXPECT_EQ(ImportTxtLyrics(dir.file("t.txt")), QStringList({"line one", QStringLiteral("二")}));
}

TEST(LyricsFileNames, ExtensionsAndInfoTags)
{
    struct Case {
        const char* in;
        const char* ext;
        const char* out;
    } cases[] = {
        {"/a/song.txt", ".srt", "/a/song.srt"},
        {"/a/SONG.AKS", ".lrc", "/a/SONG.lrc"},
        {"/a.b/song", ".lrc", "/a.b/song.lrc"},
        {"song.tar.aks", ".txt", "song.tar.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Only the file name's last extension is replaced, with the stem's case kept. A dot in a
        // folder name is ignored, and a name without an extension gains one.
        EXPECT_EQ(ChangeFileExt(c.in, c.ext), c.out);
    }
    // Values are trimmed, and empty or blank ones give no tag.
    EXPECT_EQ(MakeLyricsInfoTags(" T ", "", " ", "by"), QStringList({"[ti:T]", "[by:by]"}));
}

TEST_F(LyricsFiles, FfmpegReadsOurSrtAndLrc)
{
    // Moved times: One runs 0.5–2.5 s and Two 4.5–9 s.
    const QStringList karaoke = {scriptLine({"One"}, {1000, 2000}), scriptLine({"Two"}, {5000, 6000})};
    ASSERT_TRUE(SaveToFileSRT(dir.file("f.srt"), karaoke).ok());
    bool skipped = false;
    const QStringList srt = lyrics_fixtures::probePackets(dir.file("f.srt"), "srt", &skipped);
    ASSERT_FALSE(skipped) << "ffprobe is not installed (scripts/install-deps installs it)";
    // Each packet's first figure is the moved start, and the second matches the cue's length: 2.5
    // − 0.5 = 2 and 9 − 4.5 = 4.5.
    EXPECT_EQ(srt, QStringList({"0.500000,2.000000", "4.500000,4.500000"}));

    // FFmpeg's LRC reader takes no UTF-16; our lines in UTF-8 check the tags.
    ASSERT_TRUE(SaveToFileLRC(dir.file("f.lrc"), karaoke, {"[ti:Song]"}).ok());
    // The written file is decoded by DecodeTextStream and rewritten as UTF-8 before probing.
    dir.write("f8.lrc", DecodeTextStream(dir.read("f.lrc")).toUtf8());
    const QStringList lrc = lyrics_fixtures::probePackets(dir.file("f8.lrc"), "lrc", &skipped);
    ASSERT_EQ(lrc.size(), 4);
    QStringList starts;
    for (const QString& p : lrc)
        starts << p.section(',', 0, 0);
    // All four tags become packets, the empty end tags included, starting at the moved 0.5, 2.5,
    // 4.5 and 9 s.
    EXPECT_EQ(starts, QStringList({"0.500000", "2.500000", "4.500000", "9.000000"}));
}

// Past one hour the tags count minutes on: FFmpeg's reader (and most players)
// take no hour field. Both programs still read it in older files.
TEST_F(LyricsFiles, LrcPastOneHourIsReadByFfmpegAtItsTime)
{
    ASSERT_TRUE(LineModeSaveToFileLRC(dir.file("late.lrc"), {"[59:58.000]Before", "[01:15:12.340]Late", "[02:00:00.000]"},
                                      {}).ok());
    const QStringList written = readBack("late.lrc");
    // 1:15:12.34 is written as 75 minutes, and two hours as 120 minutes.
    EXPECT_EQ(written, QStringList({"[59:58.00]Before", "[75:12.34]Late", "[120:00.00]"}));
    std::vector<std::int64_t> times;
    for (const LrcEntry& e : ReadLrcEntries(written))
        times.push_back(e.time);
    // Reading the minute form back gives the same times, 4512.34 s as 4512340000.
    EXPECT_EQ(times, (std::vector<std::int64_t>{3598000000, 4512340000, 7200000000}));

    bool skipped = false;
    const QStringList packets = lyrics_fixtures::probePackets(dir.file("late.lrc"), "lrc", &skipped);
    ASSERT_FALSE(skipped) << "ffprobe is not installed (scripts/install-deps installs it)";
    QStringList starts;
    for (const QString& p : packets)
        starts << p.section(',', 0, 0);
    // ffprobe places each tag at the same time in seconds, so the minute form needs no hour field
    // to be read correctly.
    EXPECT_EQ(starts, QStringList({"3598.000000", "4512.340000", "7200.000000"}));
}

}  // namespace
