// Whole timing runs through the window: keys while the song plays, a finish
// that fails, timing again, one line re-timed from the preview, and the saves.
// The files are read back by our readers and by FFmpeg's demuxers.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/MyloadFile.h"
#include "lyrics-timer/core/AksFile.h"
#include "lyrics-timer/core/KaraokeScript.h"
#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/core/TimeText.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "lyrics-timer/ui/TimingEditor.h"
#include "platform/base/BoxText.h"
#include "platform/base/DelphiFormat.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "tests/lyrics-timer/ui/RealBoxes.h"
#include "tests/support/ManualAudioOutput.h"
#include "tests/support/WavFile.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int64_t Ms = 1000;

QByteArray silentWav(int seconds) { return testing_support::silentWav(seconds * 44100); }

// ffprobe's packets of a subtitle file as {start, duration} in ms; nullopt
// without ffprobe, which fails the test.
std::optional<std::vector<std::pair<int64_t, int64_t>>> probe(const QString& file, const char* format) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (program.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(program, {"-v", "error", "-f", format, "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0",
                      file});
    p.waitForFinished(120000);
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const double start = line.section(',', 0, 0).toDouble();
        const QString d = line.section(',', 1, 1);
        out.push_back({std::llround(start * 1000), d == "N/A" ? -1 : std::llround(d.toDouble() * 1000)});
    }
    return out;
}

// One key at a playback position; key 0 only lets the song play there.
struct Step {
    int atMs;
    int key;
};

struct TimingRun : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    testing_support::ManualAudioOutput* output = nullptr;
    std::unique_ptr<TfrmMain> window;
    int deviceLatency = 0;
    Prompts* realPrompts = nullptr;  // real message boxes in place of the fake
    bool shown = false;              // the window on the screen, its boxes over it

    void open(std::uint8_t mode, const QString& lyrics) {
        auto out = std::make_unique<testing_support::ManualAudioOutput>();
        out->latency = deviceLatency;
        output = out.get();
        auto player = std::make_unique<AudioPlayer>(std::move(out));
        player->setPumpInterval(0);
        Services services = fakes.services();
        if (realPrompts) services.prompts = realPrompts;
        LyricsSettings settings;
        settings.StartedByHost = shown;  // shown without asking the web for anything
        window = std::make_unique<TfrmMain>(services, settings, dir.file("Options.rxs"), std::move(player));
        if (shown) window->show();
        window->chooseMode(mode);
        window->wizard().AudioFilename = dir.write("song.wav", silentWav(20));
        ASSERT_TRUE(window->wizard().next());
        window->lyricMemo()->setPlainText(lyrics);
        window->nextButton()->click();
        ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
        key(Qt::Key_Space);
    }

    // Lets the song play up to ms (never backwards: seeks do that).
    void playTo(int ms) {
        AudioPlayer& player = window->player();
        for (int guard = 0; guard < 10000 && player.positionUs() < ms * Ms; ++guard) {
            const int64_t want = (ms * Ms - player.positionUs()) * 44100 / 1000000;
            output->pull(int(std::max<int64_t>(1, want)));
            player.pump();
        }
        player.pump();
    }

    // The device plays on in real time for us while nothing else happens (a
    // box waits for the user): the song, or silence while it is held.
    void deviceRunsFor(int64_t us) {
        for (int64_t done = 0; done < us; done += 100'000) {
            output->clockUs += 100'000;
            output->pull(4410);
            window->player().pump();
        }
    }

    // Lets the song play to its end.
    void playToEnd() {
        AudioPlayer& player = window->player();
        for (int guard = 0; guard < 10000 && player.isOpen() && player.state() != AudioPlayer::State::End; ++guard) {
            output->pull(4410);
            player.pump();
        }
    }

    void key(int k, uint64_t timestampMs = 0) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        press.setTimestamp(timestampMs);
        QApplication::sendEvent(window->pauseButton(), &press);
    }

    // A device with a buffer of deviceLatency frames, pulled whenever the
    // one before has had its time, while the clock runs on by us.
    int64_t devicePulls = 0;
    int64_t deviceStartUs = 0;
    void playFor(int64_t us) {
        const int64_t until = output->clockUs + us;
        for (;;) {
            const int64_t due = deviceStartUs + devicePulls * deviceLatency * 1000000 / 44100;
            if (due > until) break;
            output->clockUs = due;
            output->pull(deviceLatency);
            ++devicePulls;
            window->player().pump();  // the decoder keeps up
        }
        output->clockUs = until;
        window->player().pump();
    }

    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            playTo(s.atMs);
            if (s.key) key(s.key);
        }
    }

    // Times "one", "two" (with an end mark) and "three", then goes back from
    // the preview at 5.5 s to time "two" again, on a device holding latency
    // frames.
    void timeThreeLinesThenModifyTheSecond(int latency = 0) {
        const int R = Qt::Key_Right, D = Qt::Key_Down;
        open(LineMode, "one\ntwo\nthree");
        run({{4000, R}, {5000, R}, {6000, D}, {7000, R}, {8000, R}});
        ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
        window->previewButton()->click();
        playTo(5500);
        output->latency = deviceLatency = latency;
        window->modifyButton()->click();
        ASSERT_TRUE(window->wizard().Modifing);
    }

    // Saves through the save button with a filter; the written file.
    QString save(const QString& filter, const QString& name) {
        fakes.prompts.shown.clear();
        fakes.fileDialogs.saveFileResults.push_back(dir.file(name));
        fakes.fileDialogs.selectedFilterResults.push_back(filter);
        window->saveButton()->click();
        const QString written = dir.file(name) + filter.mid(filter.indexOf("*.") + 1, 4);
        EXPECT_EQ(fakes.prompts.texts(), QStringList{LangDialogSaveSucceed + '\n' + BreakableForBox(written)})
            << name.toStdString();
        return dir.file(name);
    }
};

using real_boxes::answer;
using real_boxes::boxText;
using real_boxes::OnEachBox;

QStringList fileLines(const QString& path) {
    const auto lines = LoadLyricsSourceLines(path);
    return lines ? *lines : QStringList();
}

// Times of an LRC file's tags in the order written; texts alongside.
std::vector<LrcEntry> lrcInFileOrder(const QString& path) {
    std::vector<LrcEntry> entries;
    for (const QString& line : fileLines(path)) ExpandLrcTagLine(line, entries);
    return entries;
}

TEST_F(TimingRun, FailedFinishRetimeAndSavesKeepEveryEndMarkInItsLine) {
    const int R = Qt::Key_Right, L = Qt::Key_Left, D = Qt::Key_Down;
    struct Case {
        const char* name;
        std::uint8_t mode;
        QString lyrics;
        std::vector<Step> failing;  // ends in the finish question, answered Yes: the finish fails
        std::vector<Step> timing;   // from 0 again, to the preview page
        int retimeAtMs;             // the preview position of Modify
        std::vector<Step> retime;   // the song starts 5 s before the line's stamp
        QStringList script;         // the finished script after the re-time
        QStringList saves;          // filter, name
    };
    const std::vector<Case> cases = {
        {"line mode: a start before the line above, an end mark of the failed run",
         LineMode,
         "one\ntwo\nthree",
         {{1000, R}, {2000, D}, {3000, R}, {6000, R}, {6000, L}, {1500, R}, {2000, R}},
         {{4000, R}, {5000, R}, {6000, D}, {7000, R}, {8000, R}},
         5500,
         {{5200, R}, {6800, R}},
         {"[00:04.000]one", "[00:05.200]two", "[00:06.000]", "[00:06.800]three", "[00:08.000]"},
         {"LRC File (*.lrc)", "line", "SRT File (*.srt)", "line", "TXT File (*.txt)", "line"}},
        {"karaoke: a unit stamped before the one before it",
         KaraokeMode,
         QStringLiteral("あい\nうえ"),
         {{1000, R}, {1500, R}, {2000, R}, {3000, R}, {3500, R}, {3500, L}, {500, R}, {1000, R}},
         {{4000, R}, {4500, R}, {5000, R}, {6000, R}, {6500, R}, {7000, R}},
         6300,
         {{6100, R}, {6600, R}, {7200, R}},
         {QStringLiteral("karaoke.add('00:04.000', '00:05.000', 'あい', '500,500');"),
          QStringLiteral("karaoke.add('00:06.100', '00:07.200', 'うえ', '500,600');")},
         {"AKS File (*.aks)", "kara", "LRC File (*.lrc)", "kara", "SRT File (*.srt)", "kara", "TXT File (*.txt)",
          "kara"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.prompts.shown.clear();
        open(c.mode, c.lyrics);
        TimingEditor& editor = window->timingEditor();

        run(c.failing);
        EXPECT_TRUE(fakes.prompts.texts().contains(LangDialogTimeError));
        ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage) << "the failed finish stays";
        EXPECT_FALSE(window->nextButton()->isEnabled());
        EXPECT_EQ(window->player().positionUs(), 0);

        run(c.timing);
        ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);

        // Modify from the preview: the line sounding there is timed again.
        window->previewButton()->click();
        playTo(c.retimeAtMs);
        window->modifyButton()->click();
        ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
        EXPECT_FALSE(window->nextButton()->isEnabled()) << "no Next half way through the line";
        EXPECT_FALSE(window->backButton()->isEnabled());
        run(c.retime);
        ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
        EXPECT_EQ(editor.MemoKSC, c.script);

        for (int i = 0; i + 1 < c.saves.size(); i += 2) {
            const QString filter = c.saves[i];
            const QString ext = filter.mid(filter.indexOf("*.") + 1, 4);
            SCOPED_TRACE(filter.toStdString());
            const QString file = save(filter, c.saves[i + 1]) + ext;
            ASSERT_TRUE(QFile::exists(file));
            if (ext == ".aks") {
                EXPECT_EQ(LoadAksFile(file), std::optional<QStringList>(c.script));
            } else if (ext == ".lrc") {
                const auto entries = lrcInFileOrder(file);
                ASSERT_FALSE(entries.empty());
                std::vector<int64_t> ours;
                for (size_t e = 0; e < entries.size(); ++e) {
                    if (e > 0) {
                        EXPECT_GE(entries[e].time, entries[e - 1].time) << "written in time order";
                    }
                    ours.push_back(entries[e].time / Ms);
                }
                // An end mark ends the line before it: the entry before is a text line.
                for (size_t e = 1; e < entries.size(); ++e)
                    if (entries[e].text.isEmpty()) {
                        EXPECT_FALSE(entries[e - 1].text.isEmpty()) << e;
                    }
                if (c.mode == LineMode) {
                    EXPECT_EQ(ours, (std::vector<int64_t>{4000, 5200, 6000, 6800, 8000}));
                }
                // The file as written: LRC readers take UTF-8 without a mark.
                QFile written(file);
                ASSERT_TRUE(written.open(QIODevice::ReadOnly));
                EXPECT_TRUE(written.readAll().startsWith("[")) << "UTF-8 without a mark";
                const auto packets = probe(file, "lrc");
                ASSERT_TRUE(packets) << "ffprobe is not installed (scripts/install-deps installs it)";
                std::vector<int64_t> theirs;
                for (const auto& p : *packets) theirs.push_back(p.first);
                EXPECT_EQ(theirs, ours);
            } else if (ext == ".srt") {
                const SrtReadResult srt = ReadSrtLines(fileLines(file));
                ASSERT_FALSE(srt.lines.empty());
                std::vector<std::pair<int64_t, int64_t>> ours;
                for (size_t e = 0; e < srt.lines.size(); ++e) {
                    EXPECT_LE(srt.lines[e].start, srt.lines[e].end);
                    if (e > 0) {
                        EXPECT_GE(srt.lines[e].start, srt.lines[e - 1].end) << "entries do not overlap";
                    }
                    ours.push_back({srt.lines[e].start / Ms, (srt.lines[e].end - srt.lines[e].start) / Ms});
                }
                const auto packets = probe(file, "srt");
                ASSERT_TRUE(packets) << "ffprobe is not installed (scripts/install-deps installs it)";
                EXPECT_EQ(*packets, ours);
            } else {
                EXPECT_FALSE(fileLines(file).isEmpty());
            }
        }
        window.reset();
    }
}

// The window system stamps a key when it goes down; the window may get it
// much later. The stamp is the sample heard at the press.
TEST_F(TimingRun, KeysStampTheSampleHeardWhenPressedNotWhenTheWindowGotThem) {
    const int R = Qt::Key_Right;
    struct Case {
        const char* name;
        std::uint8_t mode;
        QString lyrics;
        std::vector<std::pair<int, int>> cells;  // the grid cells the three presses stamp
    };
    const Case cases[] = {
        {"line mode", LineMode, "one\ntwo\nthree", {{1, 0}, {1, 1}, {1, 2}}},
        {"karaoke", KaraokeMode, QStringLiteral("あい\nうえ"), {{1, 0}, {2, 0}, {3, 0}}},
    };
    // Press, how long the window took to get it, and the song's time at the press.
    const struct {
        int64_t afterUs;
        int64_t lateUs;
        int64_t songUs;
    } presses[] = {{1'000'000, 0, 1'000'000}, {500'000, 60'000, 1'500'000}, {700'000, 120'000, 2'200'000}};
    const uint64_t windowSystemMs = 3'600'000;  // its clock runs an hour ahead of ours
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deviceLatency = 1024;
        open(c.mode, c.lyrics);
        deviceStartUs = output->clockUs;
        devicePulls = 0;
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            playFor(presses[i].afterUs - (i > 0 ? presses[i - 1].lateUs : 0));
            const uint64_t stampMs = uint64_t(output->clockUs / 1000) + windowSystemMs;
            playFor(presses[i].lateUs);
            key(R, stampMs);
            const auto [col, row] = c.cells[i];
            EXPECT_EQ(window->wizard().Grids.LyricsTimeStr.cell(col, row),
                      FormatTimeText(TimeTextMilliseconds, presses[i].songUs));
        }
        window.reset();
    }
}

// Keys that wait for the window while the sound device runs dry again and
// again: the window gets the first press at once and the next ones late and
// bunched, after twenty stalls of the device. Each press still gets the sample
// heard when it went down, so no press is stamped before the one before it.
TEST_F(TimingRun, KeysDeliveredLateAndBunchedAcrossDeviceStallsKeepTheirOrder) {
    const int R = Qt::Key_Right;
    deviceLatency = 1024;
    open(LineMode, "one\ntwo\nthree\nfour\nfive\nsix");
    deviceStartUs = output->clockUs;
    devicePulls = 0;
    playFor(1'000'000);
    std::vector<uint64_t> stamps;  // the window system's stamps, on our clock
    std::vector<int64_t> songUs;   // the song's time at each press
    for (int i = 0; i < 5; ++i) {
        if (i > 0) playFor(50'000 - (i == 1 ? 10'000 : 0));
        stamps.push_back(uint64_t(output->clockUs / 1000));
        songUs.push_back(output->clockUs - deviceStartUs);
        if (i == 0) {
            playFor(10'000);
            key(R, stamps[0]);
        }
    }
    // The device runs dry for 30 ms twenty times: the song goes on later each time.
    for (int stall = 0; stall < 20; ++stall) {
        deviceStartUs += 30'000;
        playFor(100'000);
    }
    for (size_t i = 1; i < stamps.size(); ++i) key(R, stamps[i]);
    int64_t previous = -1;
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const QString cell = window->wizard().Grids.LyricsTimeStr.cell(1, row);
        EXPECT_EQ(cell, FormatTimeText(TimeTextMilliseconds, songUs[size_t(row)]));
        const auto stamp = TryParseTimeText(cell);
        ASSERT_TRUE(stamp);
        EXPECT_GE(*stamp, previous) << "never before the press before it";
        previous = *stamp;
    }
}

// A device that pulls late moves the clock's idea of the song later, under a
// press already stamped too. A press a moment after that one, which the window
// gets only after the late pull, still gets no earlier stamp than it.
TEST_F(TimingRun, APressHandledAfterTheClockFellBackIsNotStampedBeforeThePressBeforeIt) {
    const int R = Qt::Key_Right;
    const int64_t blockUs = 1024 * 1'000'000 / 44100;
    deviceLatency = 1024;
    open(LineMode, "one\ntwo\nthree");
    deviceStartUs = output->clockUs;
    devicePulls = 0;
    playFor(1'000'000);
    const int64_t lastPullUs = deviceStartUs + (devicePulls - 1) * 1024 * 1'000'000 / 44100;
    // Stamped on our own clock, in whole milliseconds, 6 ms after that pull.
    const uint64_t firstMs = uint64_t(lastPullUs / 1000 + 6);
    output->clockUs = int64_t(firstMs) * 1000 + 600;
    key(R, firstMs);
    // The next pull comes 10 ms late; the press 1 ms after the first reaches the window after it.
    output->clockUs = lastPullUs + blockUs + 10'000;
    output->pull(1024);
    window->player().pump();
    deviceStartUs += 10'000;  // the device's later pulls keep that delay
    ++devicePulls;
    output->clockUs += 1000;
    const QString first = window->wizard().Grids.LyricsTimeStr.cell(1, 0);
    const auto firstUs = TryParseTimeText(first);
    ASSERT_TRUE(firstUs);
    ASSERT_LE(window->player().positionAtUs(int64_t(firstMs + 1) * 1000 + 500), *firstUs - 1000)
        << "the late pull puts the second press more than a millisecond before the first";
    key(R, firstMs + 1);
    EXPECT_EQ(window->wizard().Grids.LyricsTimeStr.cell(1, 1).toStdString(), first.toStdString());
    // A press later on is stamped with the sample the device played then: the
    // song runs 10 ms behind the clock since the late pull.
    playFor(500'000);
    const uint64_t thirdMs = uint64_t(output->clockUs / 1000) - 1;
    const int64_t thirdPressUs = int64_t(thirdMs) * 1000 + 500;  // the middle of its millisecond
    key(R, thirdMs);
    EXPECT_EQ(window->wizard().Grids.LyricsTimeStr.cell(1, 2),
              FormatTimeText(TimeTextMilliseconds, thirdPressUs - deviceStartUs));
}

// Re-timing a line from the preview stamps the press moments too.
TEST_F(TimingRun, ReTimedKeysStampTheSampleHeardWhenPressed) {
    const int R = Qt::Key_Right;
    // The device that plays the re-timing holds a buffer.
    ASSERT_NO_FATAL_FAILURE(timeThreeLinesThenModifyTheSecond(1024));
    fakes.prompts.shown.clear();
    const int64_t from = window->player().positionUs();
    ASSERT_EQ(from, 0) << "five seconds before the line's stamp";
    deviceStartUs = output->clockUs;
    devicePulls = 0;
    // Stamped on our own clock, as X servers on Linux do: even the first key,
    // handled late, keeps its moment.
    const uint64_t windowSystemMs = 0;
    const struct {
        int64_t songUs;
        int64_t lateUs;
    } presses[] = {{5'200'000, 80'000}, {6'800'000, 150'000}};
    for (const auto& p : presses) {
        playFor(deviceStartUs + p.songUs - output->clockUs);
        const uint64_t stampMs = uint64_t(output->clockUs / 1000) + windowSystemMs;
        playFor(p.lateUs);
        key(R, stampMs);
    }
    EXPECT_EQ(fakes.prompts.texts(), QStringList()) << "no time error";
    ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
    EXPECT_EQ(window->timingEditor().MemoKSC,
              (QStringList{"[00:04.000]one", "[00:05.200]two", "[00:06.000]", "[00:06.800]three", "[00:08.000]"}));
}

// A re-time whose new stamps are out of order with the lines around it is
// refused: the line gets its earlier stamps back, the user is told why, and
// the same line is timed again; every other line keeps its stamps.
TEST_F(TimingRun, RefusedRetimeKeepsTheOtherLinesAndTimesThatLineAgain) {
    const int R = Qt::Key_Right, D = Qt::Key_Down;
    struct Case {
        const char* name;
        std::uint8_t mode;
        QString lyrics;
        std::vector<Step> timing;
        int retimeAtMs;            // the preview position of Modify
        int64_t retimeFromUs;      // five seconds before the line's stamp
        QString line;              // the line re-timed
        std::vector<Step> refused;
        std::vector<Step> retime;  // the song starts again at retimeFromUs
        QStringList script;
        QString filter;
    };
    const std::vector<Case> cases = {
        {"line mode: the second line stamped before the first line's end mark",
         LineMode,
         "one\ntwo\nthree",
         {{4000, R}, {4500, D}, {5000, R}, {7000, R}, {8000, R}},
         5500,
         0,
         "two",
         {{4200, R}, {6800, R}},
         {{5200, R}, {6800, R}},
         {"[00:04.000]one", "[00:04.500]", "[00:05.200]two", "[00:06.800]three", "[00:08.000]"},
         "LRC File (*.lrc)"},
        {"karaoke: the second line's first unit stamped before the first line's end",
         KaraokeMode,
         QStringLiteral("あい\nうえ"),
         {{4000, R}, {4500, R}, {5000, R}, {6000, R}, {6500, R}, {7000, R}},
         6300,
         1'000'000,
         QStringLiteral("うえ"),
         {{4800, R}, {5500, R}, {7200, R}},
         {{6100, R}, {6600, R}, {7200, R}},
         {QStringLiteral("karaoke.add('00:04.000', '00:05.000', 'あい', '500,500');"),
          QStringLiteral("karaoke.add('00:06.100', '00:07.200', 'うえ', '500,600');")},
         "AKS File (*.aks)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.mode, c.lyrics);
        run(c.timing);
        ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
        window->previewButton()->click();
        playTo(c.retimeAtMs);
        const StringGrid before = window->wizard().Grids.LyricsTimeStr;
        window->modifyButton()->click();
        ASSERT_TRUE(window->wizard().Modifing);
        ASSERT_EQ(window->player().positionUs(), c.retimeFromUs);

        fakes.prompts.shown.clear();
        run(c.refused);
        EXPECT_EQ(fakes.prompts.texts(), QStringList{DelphiFormat::format(LangDialogModifyTimeError, {c.line})});
        ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
        EXPECT_TRUE(window->wizard().Modifing) << "still re-timing the same line";
        EXPECT_FALSE(window->backButton()->isEnabled());
        EXPECT_FALSE(window->nextButton()->isEnabled());
        EXPECT_EQ(window->player().positionUs(), c.retimeFromUs);
        const StringGrid& after = window->wizard().Grids.LyricsTimeStr;
        ASSERT_EQ(after.rowCount(), before.rowCount());
        for (int row = 0; row < before.rowCount(); ++row)
            for (int col = 0; col < before.colCount(); ++col) {
                // The first stamp of the first karaoke line is where its re-time seeks to.
                if (c.mode == KaraokeMode && col == 1 && row == 0) continue;
                EXPECT_EQ(after.cell(col, row), before.cell(col, row)) << col << "," << row;
            }

        fakes.prompts.shown.clear();
        run(c.retime);
        EXPECT_EQ(fakes.prompts.texts(), QStringList());
        ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
        EXPECT_FALSE(window->wizard().Modifing);
        EXPECT_EQ(window->timingEditor().MemoKSC, c.script);

        // The file as saved: the re-timed line's new stamps, every other one as before.
        const QString ext = c.filter.mid(c.filter.indexOf("*.") + 1, 4);
        const QString file = save(c.filter, "retimed") + ext;
        if (c.mode == KaraokeMode) {
            EXPECT_EQ(LoadAksFile(file), std::optional<QStringList>(c.script));
        } else {
            std::vector<int64_t> times;
            for (const LrcEntry& e : lrcInFileOrder(file)) times.push_back(e.time / Ms);
            EXPECT_EQ(times, (std::vector<int64_t>{4000, 4500, 5200, 6800, 8000}));
        }
        window.reset();
    }
}

// Every box the timing page shows while the song plays holds the song until
// it is answered: the user reads it while the song would run on past what the
// keys still need. Answered, the song goes on from where it was held, unless
// the answer left the page. Real boxes, left open while the device plays on.
TEST_F(TimingRun, BoxesOfTheTimingPageHoldTheSongUntilAnswered) {
    const int R = Qt::Key_Right;
    enum Trigger { Home, Close, LastKey, About, Options };
    struct Case {
        const char* name;
        std::uint8_t mode;
        QString lyrics;
        std::vector<Step> steps;      // before the box
        Trigger trigger;
        QMessageBox::StandardButton answer;
        QStringList boxes;            // the texts of the boxes, in order (empty for a dialog)
        std::vector<int64_t> heldUs;  // where the song is held while each is up
        int pageAfter;
        QStringList script;           // kept timing: the song's end then finishes it (empty: not played on)
    };
    const QStringList lineScript = {"[00:04.000]one", "[00:05.000]two", "[00:07.000]three", "[00:20.000]"};
    const QStringList karaokeScript = {QStringLiteral("karaoke.add('00:04.000', '00:05.000', 'あい', '500,500');"),
                                       QStringLiteral("karaoke.add('00:06.000', '00:11.500', 'うえ', '500,5000');")};
    const std::vector<Step> lineSteps = {{4000, R}, {5000, R}, {7000, R}};
    const std::vector<Step> karaokeSteps = {{4000, R}, {4500, R}, {5000, R}, {6000, R}, {6500, R}};
    const auto No = QMessageBox::No, Yes = QMessageBox::Yes, Ok = QMessageBox::Ok;
    const std::vector<Case> cases = {
        {"home, no", LineMode, "one\ntwo\nthree", lineSteps, Home, No, {LangDialogReturnHome}, {7'000'000},
         LyricsWizard::TimingPage, lineScript},
        {"home, yes", KaraokeMode, QStringLiteral("あい\nうえ"), karaokeSteps, Home, Yes, {LangDialogReturnHome},
         {6'500'000}, LyricsWizard::StartPage, {}},
        {"closing, no", KaraokeMode, QStringLiteral("あい\nうえ"), karaokeSteps, Close, No,
         {LangDialogLyricsNotFinished}, {6'500'000}, LyricsWizard::TimingPage, karaokeScript},
        {"the finished timing's question, no", LineMode, "one\ntwo\nthree",
         {{4000, R}, {5000, R}, {7000, R}, {8000, 0}}, LastKey, No, {LangDialogAllFinished}, {8'000'000},
         LyricsWizard::TimingPage, {}},
        // Yes finishes a timing whose second line starts before the first: the
        // song goes back to 0 before the message about it, and is held there.
        {"a time error after the finished timing's question", LineMode, "one\ntwo\nthree",
         {{4000, R}, {3000, 0}, {5000, R}, {3000, 0}, {3000, R}, {6000, 0}}, LastKey, Yes,
         {LangDialogAllFinished, LangDialogTimeError}, {6'000'000, 0}, LyricsWizard::TimingPage, {}},
        {"about", LineMode, "one\ntwo\nthree", lineSteps, About, Ok, {TfrmMain::aboutText()}, {7'000'000},
         LyricsWizard::TimingPage, {}},
        {"options", LineMode, "one\ntwo\nthree", lineSteps, Options, Ok, {QString()}, {7'000'000},
         LyricsWizard::TimingPage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxPrompts boxes;
        realPrompts = &boxes;
        open(c.mode, c.lyrics);
        for (const Step& step : c.steps) {
            // Steps back in time are seeks, as Left and Up make them.
            if (step.atMs * Ms < window->player().positionUs()) window->player().seek(step.atMs * Ms);
            run({step});
        }
        ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
        ASSERT_TRUE(window->player().isPlaying());

        QStringList asked;
        std::vector<int64_t> atShow, afterTenSeconds;
        std::vector<bool> playing;
        OnEachBox onBox([&](QDialog& box) {
            asked << boxText(box);
            atShow.push_back(window->player().positionUs());
            deviceRunsFor(10'000'000);
            afterTenSeconds.push_back(window->player().positionUs());
            playing.push_back(window->player().isPlaying());
            answer(box, c.answer);
        });
        switch (c.trigger) {
        case Home: window->homeButton()->click(); break;
        case Close: EXPECT_EQ(window->close(), c.pageAfter == LyricsWizard::StartPage); break;
        case LastKey: key(R); break;
        case About: window->aboutItem()->trigger(); break;
        case Options: window->optionsItem()->trigger(); break;
        }
        EXPECT_EQ(asked.join(" | ").toStdString(), c.boxes.join(" | ").toStdString());
        EXPECT_EQ(atShow, c.heldUs);
        EXPECT_EQ(afterTenSeconds, atShow) << "the song ran on under the box";
        EXPECT_EQ(playing, std::vector<bool>(c.boxes.size(), false));
        ASSERT_EQ(window->wizard().page(), c.pageAfter);
        if (c.pageAfter == LyricsWizard::StartPage) {
            EXPECT_FALSE(window->player().isOpen());
        } else {
            // Goes on from there once the answer has been acted on.
            EXPECT_TRUE(testing_support::runUntil([&] { return window->player().isPlaying(); }));
            EXPECT_EQ(window->player().state(), AudioPlayer::State::Resume);
            EXPECT_EQ(window->player().positionUs(), c.heldUs.back());
        }
        if (!c.script.isEmpty()) {
            // The timing kept goes on: the song's end finishes the last line.
            playToEnd();
            ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
            EXPECT_EQ(window->timingEditor().MemoKSC, c.script);
            EXPECT_TRUE(window->wizard().NoSave);
        }
        window.reset();
        realPrompts = nullptr;
    }
}

// A line re-timed with keys pressed late is refused, and the user reads the
// refusal for ten seconds. The song waits at the place the refusal rewound it
// to, five seconds before the line, so the next presses re-time the line; Left
// steps back over a unit pressed too early, within the line. The refusal
// stands in the middle of the window like every other box.
TEST_F(TimingRun, ARefusalReadForTenSecondsLeavesTheRewindForTheNextPresses) {
    const int R = Qt::Key_Right, L = Qt::Key_Left;
    MessageBoxPrompts boxes;
    realPrompts = &boxes;
    shown = true;
    ASSERT_NO_FATAL_FAILURE(open(KaraokeMode, QStringLiteral("あい\nうえ\nおか")));
    boxes.setParent(window.get());
    QStringList asked;
    int64_t heldUs = -1, afterUs = -1;
    QPoint boxCentre;
    OnEachBox onBox([&](QDialog& box) {
        asked << boxText(box);
        if (boxText(box) == LangDialogAllFinished) {
            answer(box, QMessageBox::Yes);
            return;
        }
        boxCentre = box.frameGeometry().center();
        heldUs = window->player().positionUs();
        deviceRunsFor(10'000'000);
        afterUs = window->player().positionUs();
        answer(box, QMessageBox::Ok);
    });
    run({{2050, R}, {2500, R}, {3000, R}, {5000, R}, {5500, R}, {6000, R}, {8000, R}, {8500, R}, {9000, R}});
    ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
    window->previewButton()->click();
    playTo(5700);
    window->modifyButton()->click();
    ASSERT_TRUE(window->wizard().Modifing);
    ASSERT_EQ(window->player().positionUs(), 0) << "five seconds before the line";

    // Pressed after the next line has begun: refused, and read for ten seconds.
    asked.clear();
    run({{8600, R}, {9000, R}, {9400, R}});
    const QString refusal = DelphiFormat::format(LangDialogModifyTimeError, {QStringLiteral("うえ")});
    ASSERT_EQ(asked.join(" | ").toStdString(), refusal.toStdString());
    EXPECT_EQ(heldUs, 0);
    EXPECT_EQ(afterUs, 0) << "the song ran on under the refusal";
    EXPECT_LE((boxCentre - window->frameGeometry().center()).manhattanLength(), 2)
        << boxCentre.x() << "," << boxCentre.y() << " over a window centred at " << window->frameGeometry().center().x()
        << "," << window->frameGeometry().center().y();
    ASSERT_TRUE(testing_support::runUntil([&] { return window->player().isPlaying(); }));

    // Timed again in time, with one unit pressed too early and taken back.
    asked.clear();
    run({{5100, R}, {5300, R}, {5300, L}});
    EXPECT_EQ(window->timingEditor().CurCol, 1);
    EXPECT_EQ(window->player().positionUs(), 100 * Ms) << "five seconds before the first unit's new stamp";
    run({{5600, R}, {6100, R}});
    EXPECT_EQ(asked.join(" | ").toStdString(), "") << "refused again";
    ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
    EXPECT_EQ(window->timingEditor().MemoKSC,
              (QStringList{QStringLiteral("karaoke.add('00:02.050', '00:03.000', 'あい', '450,500');"),
                           QStringLiteral("karaoke.add('00:05.100', '00:06.100', 'うえ', '500,500');"),
                           QStringLiteral("karaoke.add('00:08.000', '00:09.000', 'おか', '500,500');")}));
    window.reset();
}

// Home from the timing page, answered Yes, leaves the timing but keeps the song
// and the lyrics: the next timing starts from them without choosing again.
TEST_F(TimingRun, HomeFromTheTimingPageKeepsTheSongAndTheLyricsForTheNextTiming) {
    const int R = Qt::Key_Right;
    const QString song = dir.write("song.wav", silentWav(20));
    const QString lyrics = QStringLiteral("あい\nうえ");
    auto out = std::make_unique<testing_support::ManualAudioOutput>();
    output = out.get();
    auto player = std::make_unique<AudioPlayer>(std::move(out));
    player->setPumpInterval(0);
    window = std::make_unique<TfrmMain>(fakes.services(), LyricsSettings(), dir.file("Options.rxs"), std::move(player));
    auto modeButton = [&] {
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("AKS")) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    auto songButton = [&] {
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == LangMainImportMusic) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_TRUE(modeButton() && songButton());
    modeButton()->click();
    fakes.fileDialogs.openFileResults.push_back(song);
    songButton()->click();
    window->nextButton()->click();
    window->lyricMemo()->setPlainText(lyrics);
    window->nextButton()->click();
    ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
    key(Qt::Key_Space);
    run({{4000, R}, {4500, R}});

    fakes.prompts.queue(Prompts::Answer::Yes);
    window->homeButton()->click();
    EXPECT_EQ(fakes.prompts.texts(), QStringList{LangDialogReturnHome});
    ASSERT_EQ(window->wizard().page(), LyricsWizard::StartPage);
    EXPECT_FALSE(window->player().isOpen());

    // The next timing: the same song and lyrics, the cursor and stamps fresh.
    modeButton()->click();
    EXPECT_EQ(window->songEdit()->text(), song);
    EXPECT_EQ(window->songLabel()->text(), LangMainMusicFile + QStringLiteral("song.wav"));
    ASSERT_TRUE(window->nextButton()->isEnabled());
    window->nextButton()->click();
    EXPECT_EQ(window->lyricMemo()->toPlainText(), lyrics);
    ASSERT_TRUE(window->nextButton()->isEnabled());
    window->nextButton()->click();
    ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
    EXPECT_EQ(window->wizard().Grids.LyricsTimeStr.cell(1, 0), QString());
    EXPECT_EQ(window->timingEditor().view.Cur, QStringLiteral("あい"));
    key(Qt::Key_Space);
    fakes.prompts.defaultAnswer = Prompts::Answer::Yes;  // the finished timing goes on
    run({{1000, R}, {1500, R}, {2000, R}, {3000, R}, {3500, R}, {4000, R}});
    ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
    EXPECT_EQ(window->timingEditor().MemoKSC,
              (QStringList{QStringLiteral("karaoke.add('00:01.000', '00:02.000', 'あい', '500,500');"),
                           QStringLiteral("karaoke.add('00:03.000', '00:04.000', 'うえ', '500,500');")}));
}

// A full disk on the save page: every format fails with the file's name and the
// reason, and the lyrics saved before stay as they were. The chosen folder
// cannot be remembered either, and that is told too.
TEST_F(TimingRun, SavesOnAFullDiskSayWhyAndKeepTheOldFile) {
    const int R = Qt::Key_Right, D = Qt::Key_Down;
    open(LineMode, "one\ntwo\nthree");
    run({{4000, R}, {5000, R}, {6000, D}, {7000, R}, {8000, R}});
    ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
    const QByteArray old = "[00:01.00]line one\r\n[00:02]xy";
    for (const char* filter : {"LRC File (*.lrc)", "SRT File (*.srt)", "TXT File (*.txt)"}) {
        SCOPED_TRACE(filter);
        const QString ext = QString::fromLatin1(filter).section("*", 1).chopped(1);
        const QString path = dir.write("line" + ext, old);
        fakes.prompts.shown.clear();
        fakes.fileDialogs.saveFileResults.push_back(path);
        fakes.fileDialogs.selectedFilterResults.push_back(filter);
        fakes.prompts.queue(Prompts::Answer::Yes);  // replace the old file
        {
            testing_support::FileSizeLimit limit(old.size());
            window->saveButton()->click();
        }
        EXPECT_EQ(fakes.prompts.texts(),
                  (QStringList{SafeWrite::userMessage(LyricsLanguage::writeFailureTexts(), dir.file("Options.rxs"),
                                                      SafeWrite::Failure::TooLarge),
                               LangDialogSaveConfirm + '\n' + BreakableForBox(path),
                               LangDialogSaveFailed + '\n' +
                                   SafeWrite::userMessage(LyricsLanguage::writeFailureTexts(), path,
                                                          SafeWrite::Failure::TooLarge)}));
        EXPECT_EQ(dir.read(path), old);
        EXPECT_TRUE(fakes.prompts.texts().last().contains(LangDialogWriteTooLarge));
    }
}

}  // namespace
