/*
 * Checks saving timed lyrics and converting between lyrics formats. The commands are first driven
 * directly on SaveConvert with fake prompts and file dialogs, then through the main window's save
 * button, its conversion menu and the conversion dialog. Each test queues dialog results and
 * prompt answers before the call that takes them. fakes.prompts records every text shown, and
 * written files are read back with readLines or LoadAksFile. SaveConvert holds a pointer to the
 * fixture's settings and updates their save and convert folders as files are chosen.
 */
#include "lyrics-timer/ui/SaveConvert.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "common/MyloadFile.h"
#include "lyrics-timer/core/AksFile.h"
#include "lyrics-timer/core/TimingGrids.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "lyrics-timer/ui/TimingEditor.h"
#include "platform/base/BoxText.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/LegacyCodePage.h"
#include "tests/lyrics-timer/ui/UnreadableFiles.h"
#include "tests/support/FakeServices.h"
#include "tests/support/SilentAudioOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

using testing_support::FakeServiceSet;
using Answer = Prompts::Answer;

namespace {

// KaraokeScript holds two karaoke.add lines, and LineScript three timed lines whose last has no
// text; the expected LRC and SRT lists below are what the files must hold for them.
const QStringList KaraokeScript = {
    QStringLiteral("karaoke.add('00:10.000', '00:13.000', 'あいう', '1000,1000,1000');"),
    QStringLiteral("karaoke.add('00:14.000', '00:16.000', 'えお', '1000,1000');")};
const QStringList LineScript = {QStringLiteral("[00:10.000]あいう"), QStringLiteral("[00:11.000]えお"),
                                QStringLiteral("[00:12.000]")};
const QStringList InfoTags = {QStringLiteral("[ti:Song]")};

// An empty array when the file cannot be opened, so a missing file just fails the comparison.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The lines of a file written as UTF-16LE with mark and CR LF.
QStringList readLines(const QString& path) {
    // LRC files are written in UTF-8 without a mark (what LRC readers take), the others in UTF-16LE with one.
    const QByteArray b = readBytes(path);
    // An LRC file must start with "[" and is decoded as UTF-8. Any other file must start with the
    // FF FE mark and is decoded from byte 2 as (size - 2) / 2 UTF-16 units, so a 10-byte file
    // gives 4. A file in the wrong form yields an empty list.
    const bool lrc = path.endsWith(QStringLiteral(".lrc"), Qt::CaseInsensitive);
    QString text;
    if (lrc && b.startsWith("["))
        text = QString::fromUtf8(b);
    else if (!lrc && b.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 2), (b.size() - 2) / 2);
    else
        return {};
    // Every line ends in CR LF, so splitting leaves one empty item after the last, and only that
    // item is removed. A file ending "a\r\n\r\n" gives "a" and one empty line, as the line-mode
    // TXT case expects.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A box's text followed by the file it names, as the boxes show it.
QString naming(const QString& text, const QString& file) { return text + '\n' + BreakableForBox(file); }

// Each test starts with the Japanese legacy code page and a separate save folder per mode, so a
// suggested folder shows which setting was used.
struct SaveFixture : ::testing::Test {
    testing_support::TempDir dir;
    FakeServiceSet fakes;
    LyricsSettings settings;
    std::unique_ptr<SaveConvert> commands;

    void SetUp() override {
        LegacyCodePage::setSystem(LegacyCodePage::Japanese);
        settings.SaveDir0 = QStringLiteral("/lines/");
        settings.SaveDir1 = QStringLiteral("/karaoke/");
        settings.SaveDir2 = QStringLiteral("/converted/");
        // settings is passed by address, so the command's folder updates are checked on the
        // fixture's own settings.
        commands = std::make_unique<SaveConvert>(
            SaveConvert::Deps{&fakes.prompts, &fakes.fileDialogs, &settings, dir.file("Options.rxs")});
    }
};

// The filter chosen in the dialog decides the format; the typed name gets the
// filter's extension (added, or put in place of another lyrics extension).
TEST_F(SaveFixture, SaveWritesTheFormatOfTheChosenFilterWhateverTheTypedName) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        QString filter;
        QString typed;
        QString written;
        QStringList lines;  // empty: an AKS file
    };
    const QStringList karaokeLrc = {"[ti:Song]", "[00:09.50]あいう", "[00:13.50]", "[00:13.50]えお", "[00:19.00]"};
    const QStringList karaokeSrt = {"1", "00:00:09,500 --> 00:00:13,500", "あいう", "",
                                    "2", "00:00:13,500 --> 00:00:19,000", "えお", ""};
    const QStringList lineLrc = {"[ti:Song]", "[00:10.00]あいう", "[00:11.00]えお", "[00:12.00]"};
    const QStringList lineSrt = {"1", "00:00:10,000 --> 00:00:11,000", "あいう", "",
                                 "2", "00:00:11,000 --> 00:00:12,000", "えお", ""};
    // The filter picked decides the extension: "mysub.lrc" under AKS becomes "mysub.aks", while
    // "notes.v2" under TXT keeps ".v2" and gains ".txt".
    const std::vector<Case> cases = {
        {"karaoke AKS, bare name", KaraokeMode, "AKS File (*.aks)", "mysub", "mysub.aks", {}},
        {"karaoke AKS over an LRC name", KaraokeMode, "AKS File (*.aks)", "mysub.lrc", "mysub.aks", {}},
        {"karaoke LRC", KaraokeMode, "LRC File (*.lrc)", "song.lrc", "song.lrc", karaokeLrc},
        {"karaoke LRC over an AKS name", KaraokeMode, "LRC File (*.lrc)", "song.aks", "song.lrc", karaokeLrc},
        {"karaoke TXT keeps the letter case", KaraokeMode, "TXT File (*.txt)", "song.TXT", "song.TXT",
         {"あいう", "えお"}},
        {"karaoke SRT, bare name", KaraokeMode, "SRT File (*.srt)", "mysub", "mysub.srt", karaokeSrt},
        {"karaoke SRT over a TXT name", KaraokeMode, "SRT File (*.srt)", "song.txt", "song.srt", karaokeSrt},
        {"line LRC, bare name", LineMode, "LRC File (*.lrc)", "song", "song.lrc", lineLrc},
        {"line TXT after a dot that is no extension", LineMode, "TXT File (*.txt)", "notes.v2", "notes.v2.txt",
         {"あいう", "えお", ""}},
        {"line SRT, bare name", LineMode, "SRT File (*.srt)", "mysub", "mysub.srt", lineSrt},
        {"line SRT over an LRC name", LineMode, "SRT File (*.srt)", "mysub.lrc", "mysub.srt", lineSrt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again per case to reset the settings and the commands. Each case writes into
        // a folder named by its index (&c - cases.data()), so the folder check sees only that
        // case's file.
        SetUp();
        const QString folder = dir.file(QString::number(int(&c - cases.data())));
        QDir().mkpath(folder);
        // Cleared so that calls[0] and the message list refer to this case alone.
        fakes.fileDialogs.calls.clear();
        fakes.prompts.shown.clear();
        fakes.fileDialogs.saveFileResults.push_back(folder + "/" + c.typed);
        fakes.fileDialogs.selectedFilterResults.push_back(c.filter);
        const QStringList& script = c.mode == KaraokeMode ? KaraokeScript : LineScript;
        EXPECT_TRUE(commands->btnExportClick(c.mode, script, "/music/song.mp3", InfoTags));
        ASSERT_EQ(fakes.fileDialogs.calls.size(), 1u);
        EXPECT_EQ(fakes.fileDialogs.calls[0].selectedFilter,
                  c.mode == KaraokeMode ? "AKS File (*.aks)" : "LRC File (*.lrc)")
            << "the first format is shown first";
        const QString written = folder + "/" + c.written;
        // An empty expected list means an AKS file: it must start with "AKS10" and load back to
        // the same script.
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(readBytes(written).startsWith("AKS10"));
            EXPECT_EQ(LoadAksFile(written), std::optional<QStringList>(KaraokeScript));
        } else {
            EXPECT_EQ(readLines(written), c.lines);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{c.written}) << "one file, under that name";
        EXPECT_EQ(fakes.prompts.texts(), QStringList{naming(LangDialogSaveSucceed, written)});
        // The saved file's folder, with a trailing slash, becomes the mode's save folder: SaveDir1
        // for karaoke, SaveDir0 for line mode.
        EXPECT_EQ(c.mode == KaraokeMode ? settings.SaveDir1 : settings.SaveDir0, folder + "/");
    }
}

TEST_F(SaveFixture, SaveDialogOffersTheModesFormats) {
    struct Case {
        std::uint8_t mode;
        QString suggested;
        QString filter;
    };
    // The suggestion is the mode's save folder, the song's base name and the first extension, e.g.
    // "/karaoke/" + "song" + ".aks".
    const std::vector<Case> cases = {
        {KaraokeMode, "/karaoke/song.aks",
         "AKS File (*.aks);;LRC File (*.lrc);;TXT File (*.txt);;SRT File (*.srt)"},
        {LineMode, "/lines/song.lrc", "LRC File (*.lrc);;TXT File (*.txt);;SRT File (*.srt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        fakes.fileDialogs.calls.clear();
        // With no save result queued the dialog returns no name, so the command returns false and
        // shows no message.
        EXPECT_FALSE(commands->btnExportClick(c.mode, LineScript, "/music/song.mp3", {}));  // cancelled
        ASSERT_EQ(fakes.fileDialogs.calls.size(), 1u);
        EXPECT_EQ(fakes.fileDialogs.calls[0].title, LangDialogSaveFile);
        EXPECT_EQ(fakes.fileDialogs.calls[0].folder, c.suggested);
        EXPECT_EQ(fakes.fileDialogs.calls[0].filter, c.filter);
    }
    EXPECT_TRUE(fakes.prompts.shown.empty());
    // Nothing to save: no dialog.
    EXPECT_FALSE(commands->btnExportClick(KaraokeMode, {}, "/music/song.mp3", {}));
    EXPECT_EQ(fakes.fileDialogs.calls.size(), 1u);
}

TEST_F(SaveFixture, OverwriteIsAskedAndFailuresAreReported) {
    const QString existing = dir.file("old.lrc");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // No filter is queued, so line mode's first filter, LRC, keeps the name old.lrc; No leaves its
    // bytes as they were.
    fakes.fileDialogs.saveFileResults.push_back(existing);
    fakes.prompts.queue(Answer::No);
    EXPECT_FALSE(commands->btnExportClick(LineMode, LineScript, "song.mp3", {}));
    EXPECT_EQ(readBytes(existing), QByteArray("old"));
    EXPECT_EQ(fakes.prompts.texts(), QStringList{naming(LangDialogSaveConfirm, existing)});

    fakes.fileDialogs.saveFileResults.push_back(existing);
    fakes.prompts.queue(Answer::Yes);
    // Yes replaces it with LineScript as LRC, whose first line is [00:10.00]あいう.
    EXPECT_TRUE(commands->btnExportClick(LineMode, LineScript, "song.mp3", {}));
    EXPECT_EQ(readLines(existing).first(), "[00:10.00]あいう");

    // The name typed without extension is asked about as it is written.
    fakes.prompts.shown.clear();
    // "old" typed under the LRC filter becomes old.lrc, so the question names that existing file
    // and no file "old" is made.
    fakes.fileDialogs.saveFileResults.push_back(dir.file("old"));
    fakes.prompts.queue(Answer::No);
    EXPECT_FALSE(commands->btnExportClick(LineMode, LineScript, "song.mp3", {}));
    EXPECT_EQ(fakes.prompts.texts(), QStringList{naming(LangDialogSaveConfirm, existing)});
    EXPECT_FALSE(QFile::exists(dir.file("old")));

    // A folder that does not exist: failure in both modes, never success.
    for (std::uint8_t mode : {LineMode, KaraokeMode}) {
        SCOPED_TRACE(int(mode));
        fakes.prompts.shown.clear();
        // Karaoke mode's first filter is AKS, which turns song.lrc into song.aks, so only the stem
        // is checked.
        fakes.fileDialogs.saveFileResults.push_back(dir.file("missing/song.lrc"));
        EXPECT_FALSE(commands->btnExportClick(mode, mode == KaraokeMode ? KaraokeScript : LineScript, "song.mp3", {}));
        // The failure, then the file's name (as written in this mode's format) and why.
        ASSERT_EQ(fakes.prompts.texts().size(), 1);
        const QString text = fakes.prompts.texts().first();
        EXPECT_TRUE(text.startsWith(LangDialogSaveFailed + '\n')) << text.toStdString();
        EXPECT_TRUE(text.contains(dir.file("missing/song."))) << text.toStdString();
        EXPECT_TRUE(text.contains(LangDialogWriteOther)) << text.toStdString();
    }
    // A script whose time cannot be read.
    fakes.prompts.shown.clear();
    fakes.fileDialogs.saveFileResults.push_back(dir.file("bad.lrc"));
    // An unreadable time stops the save before the file exists, with the failure text alone.
    EXPECT_FALSE(commands->btnExportClick(LineMode, {"[xx:yy.zzz]bad"}, "song.mp3", {}));
    EXPECT_EQ(fakes.prompts.texts(), QStringList{LangDialogSaveFailed});
    EXPECT_FALSE(QFile::exists(dir.file("bad.lrc")));
}

TEST_F(SaveFixture, ConversionDialogFillsNamesAndAsksBeforeOverwriting) {
    EXPECT_EQ(SaveConvert::menuCaption(ConversionKind::AksToLrc), "AKS --> LRC");
    EXPECT_EQ(SaveConvert::dialogCaption(ConversionKind::SrtToTxt), LangMainConvert + " - ( SRT --> TXT ) ");
    EXPECT_EQ(SaveConvert::inputFilter(ConversionKind::LrcToSrt), "LRC File (*.lrc);;All File (*)");

    const QString input = dir.file("SONG.AKS");
    // The output suggested for SONG.AKS keeps the stem's case and takes the lower-case target
    // extension: SONG.lrc.
    ASSERT_TRUE(SaveToFileAKS(input, {KaraokeScript.first()}).ok());
    ConvertForm form(*commands, ConversionKind::AksToLrc);
    EXPECT_FALSE(form.outputBrowseEnabled());
    fakes.fileDialogs.openFileResults.push_back(input);
    form.browseInput();
    EXPECT_EQ(form.input, input);
    EXPECT_EQ(form.output, dir.file("SONG.lrc"));
    // The input's folder, with a trailing slash, becomes ConvertDir.
    EXPECT_EQ(settings.ConvertDir, dir.path() + "/");
    ASSERT_TRUE(form.outputBrowseEnabled());

    const QString output = dir.file("out.lrc");
    fakes.fileDialogs.saveFileResults.push_back(output);
    form.browseOutput();
    // The output dialog opens on SaveDir2 plus the derived name, and the chosen output's folder
    // then becomes SaveDir2.
    EXPECT_EQ(fakes.fileDialogs.calls.back().folder, "/converted/SONG.lrc");
    EXPECT_EQ(form.output, output);
    EXPECT_EQ(settings.SaveDir2, dir.path() + "/");

    // confirm asks only when the output file already exists.
    EXPECT_TRUE(form.confirm());  // nothing to overwrite yet
    ASSERT_TRUE(commands->runConversion(form.kind(), form.input, form.output));
    EXPECT_EQ(readLines(output), (QStringList{"[00:09.50]あいう", "[00:16.00]"}));
    EXPECT_EQ(fakes.prompts.texts(), QStringList{naming(LangDialogConvertSucceed, output)});

    // confirmed is reset by hand; No to the overwrite question returns false and leaves it false.
    form.confirmed = false;
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::No);
    EXPECT_FALSE(form.confirm());
    EXPECT_FALSE(form.confirmed);
    EXPECT_EQ(fakes.prompts.texts(), QStringList{naming(LangDialogSaveConfirm, output)});

    // A missing input is named and dropped from the dialog; one that is no AKS fails.
    fakes.prompts.shown.clear();
    fakes.fileDialogs.openFileResults.push_back(dir.file("gone.aks"));
    // A missing input is named with its path and reason through the read-failure format, and the
    // form keeps no input.
    form.browseInput();
    EXPECT_TRUE(form.input.isEmpty());
    EXPECT_EQ(fakes.prompts.texts(),
              QStringList{DelphiFormat::format(LangDialogReadFailed, {dir.file("gone.aks"), LangDialogReadMissing})});
    fakes.prompts.shown.clear();
    const QString junk = dir.file("junk.aks");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a script");
    }
    // A file not in AKS form yields only the conversion failure text.
    EXPECT_FALSE(commands->runConversion(ConversionKind::AksToTxt, junk, dir.file("junk.txt")));
    EXPECT_EQ(fakes.prompts.texts(), QStringList{LangDialogConvertFailed});
}

TEST_F(SaveFixture, ConversionDialogWidgetFollowsTheForm) {
    const QString input = dir.file("a.srt");
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\r\n00:00:01,000 --> 00:00:02,000\r\nhello\r\n");
    }
    // The widget runs on the same SaveConvert; its two line edits and two Browse buttons are found
    // by type and text.
    TfrmConvert dialog(*commands, ConversionKind::SrtToLrc);
    EXPECT_EQ(dialog.windowTitle(), SaveConvert::dialogCaption(ConversionKind::SrtToLrc));
    auto edits = dialog.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    QList<QPushButton*> browse;
    QPushButton* ok = nullptr;
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == LangConvertBrowse) browse << b;
        if (b->text() == LangLyricsInfoOK) ok = b;
    }
    ASSERT_EQ(browse.size(), 2);
    ASSERT_TRUE(ok);
    // Output Browse stays disabled until the first Browse fills the input, which also fills the
    // output name a.lrc.
    EXPECT_FALSE(browse[1]->isEnabled());
    fakes.fileDialogs.openFileResults.push_back(input);
    browse[0]->click();
    EXPECT_EQ(edits[0]->text(), input);
    EXPECT_EQ(edits[1]->text(), dir.file("a.lrc"));
    EXPECT_TRUE(browse[1]->isEnabled());
    // OK accepts the dialog and marks the form confirmed; the conversion is then run separately.
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.form().confirmed);
    EXPECT_TRUE(commands->runConversion(ConversionKind::SrtToLrc, dialog.form().input, dialog.form().output));
    // The one cue from 1 s to 2 s becomes a text line at its start and an empty line at its end.
    EXPECT_EQ(readLines(dir.file("a.lrc")), (QStringList{"[00:01.00]hello", "[00:02.00]"}));
}

// Picks input and output in the conversion dialog the menu command opens, and
// presses OK (after beforeOk); false when no such dialog came up.
bool convertThroughWindow(TfrmMain& window, ConversionKind kind, const std::function<void()>& beforeOk = {}) {
    QAction* command = nullptr;
    // The action is found by its caption; without it the helper returns false before anything
    // opens.
    for (QAction* a : window.conversionMenu()->actions())
        if (a->text() == SaveConvert::menuCaption(kind)) command = a;
    if (!command) return false;
    bool operated = false;
    // The zero timer fires once events are processed again, which the modal dialog opened by
    // trigger() does; with no conversion dialog active then, nothing is done.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmConvert*>(QApplication::activeModalWidget());
        if (!dialog) return;
        QList<QPushButton*> browse;
        QPushButton* ok = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == LangConvertBrowse) browse << b;
            if (b->text() == LangLyricsInfoOK) ok = b;
        }
        // Without both Browse buttons and OK the dialog is rejected, and operated stays false.
        if (browse.size() != 2 || !ok) return dialog->reject();
        // The first Browse takes the queued open-file result, the second the queued save result.
        browse[0]->click();
        browse[1]->click();
        operated = true;
        // beforeOk runs after both names are chosen, so a test can change the input between
        // choosing it and OK.
        if (beforeOk) beforeOk();
        ok->click();
        // OK without an input keeps the dialog: Cancel closes it.
        if (dialog->isVisible()) dialog->reject();
    });
    command->trigger();
    // True once the dialog was operated, whatever the conversion's outcome.
    return operated;
}

// An AKS file cut short (its first 100 bytes: one whole line and part of the
// next), converted through the window's menu and the conversion dialog: the
// user is told how many lines were read and that the file ends early before
// anything is written; No writes nothing, Yes writes those lines.
TEST(CutShortConversion, TheUserHearsOfTheCutBeforeAnythingIsWritten) {
    testing_support::TempDir dir;
    FakeServiceSet fakes;
    // One window serves every case, each run through its conversion menu.
    TfrmMain window(fakes.services(), LyricsSettings(), dir.file("Options.rxs"),
                    std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>()));
    const QStringList script = {"karaoke.add('00:01.000', '00:02.000', 'a', '1000');",
                                "karaoke.add('00:03.000', '00:05.000', '[Hello ][world]', '1000,1000');",
                                "karaoke.add('00:06.000', '00:07.000', 'end', '1000');"};
    const QString whole = dir.write("whole.aks", BuildAksFile(script));
    const QString cut = dir.write("cut.aks", BuildAksFile(script).left(100));
    // The question names the cut file and one line read.
    const QString endsEarly = DelphiFormat::format(LangDialogConvertEndsEarly, {cut, 1});
    const QString succeeded = naming(LangDialogConvertSucceed, dir.file("out.lrc"));

    struct Case {
        const char* name;
        QString input;
        std::optional<Answer> answer;  // to the question about the cut
        QStringList messages;
        QStringList written;  // empty: no file
    };
    // The cut file's only whole line comes out with times 00:00.50 and 00:05.00; the whole file's
    // '[Hello ][world]' is written as "Hello world".
    const Case cases[] = {
        {"cut, No: nothing written", cut, Answer::No, {endsEarly}, {}},
        {"cut, Yes: the whole line", cut, Answer::Yes, {endsEarly, succeeded},
         {"[00:00.50]a", "[00:05.00]"}},
        {"whole: no question", whole, std::nullopt, {succeeded},
         {"[00:00.50]a", "[00:02.50]", "[00:02.50]Hello world", "[00:05.50]", "[00:05.50]end", "[00:10.00]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir.file("out.lrc");
        // The output is removed first, and the queued results are replaced by single entries, so
        // nothing left from an earlier case can answer.
        QFile::remove(output);
        fakes.prompts.shown.clear();
        fakes.fileDialogs.openFileResults = {c.input};
        fakes.fileDialogs.saveFileResults = {output};
        // An answer is queued only where the cut question is expected; the whole file asks
        // nothing.
        if (c.answer) fakes.prompts.queue(*c.answer);
        ASSERT_TRUE(convertThroughWindow(window, ConversionKind::AksToLrc));
        EXPECT_EQ(fakes.prompts.texts(), c.messages);
        // An empty expected list means no file may exist.
        EXPECT_EQ(QFileInfo::exists(output), !c.written.isEmpty());
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readLines(output), c.written);
        }
    }
}

// An input that cannot be read is named with the reason: when it is chosen
// (the dialog keeps no input, and OK then says it is missing), and when it is gone by the
// time OK is pressed. Nothing is written.
TEST(ConversionInput, AnInputThatCannotBeReadIsNamed) {
    testing_support::TempDir dir;
    FakeServiceSet fakes;
    TfrmMain window(fakes.services(), LyricsSettings(), dir.file("Options.rxs"),
                    std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>()));
    const QString output = dir.file("out.srt");
    const QString lrc = dir.file("removed.lrc");
    struct Case {
        std::string name;
        QString input;
        QStringList messages;
        std::function<void()> beforeOk;
    };
    std::vector<Case> cases;
    // Each unreadable-file case gives a path and the message shown when it is chosen; OK then
    // finds no input and says so.
    for (const unreadable_files::Case& c : unreadable_files::cases(dir, ".lrc"))
        cases.push_back({std::string("chosen: ") + c.name, c.path, {c.message, LangDialogConvertNoInput}, {}});
    // beforeOk deletes the file after both Browse clicks, so OK meets a missing input and reports
    // the failure with the read reason.
    cases.push_back({"removed after it was chosen", lrc,
                     {LangDialogConvertFailed + "\n" +
                      DelphiFormat::format(LangDialogReadFailed, {lrc, LangDialogReadMissing})},
                     [&] { ASSERT_TRUE(QFile::remove(lrc)); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again at the start of every case, since the last case deletes it.
        dir.write("removed.lrc", "[00:01.00]one\r\n[00:02.00]two\r\n");
        fakes.prompts.shown.clear();
        fakes.fileDialogs.openFileResults = {c.input};
        fakes.fileDialogs.saveFileResults = {output};
        ASSERT_TRUE(convertThroughWindow(window, ConversionKind::LrcToSrt, c.beforeOk));
        EXPECT_EQ(fakes.prompts.texts(), c.messages);
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

// Conversions that would leave something out say what before writing: SRT
// entries whose time cannot be read (how many, which lines), an AKS file cut
// before its first whole line. Nothing that is lost is reported as a success.
TEST(ConversionLosses, TheUserHearsWhatIsLeftOut) {
    testing_support::TempDir dir;
    FakeServiceSet fakes;
    TfrmMain window(fakes.services(), LyricsSettings(), dir.file("Options.rxs"),
                    std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>()));
    const QString damaged = dir.write(
        "damaged.srt", "1\r\n00:00:01,000 --> 00:00:02,500\r\nFirst\r\n\r\n2\r\n00:00:0x,000 --> 00:00:04,000\r\n"
                       "Second\r\n\r\n3\r\n00:00:05,000 --> 00:00:06,000\r\nThird\r\n");
    const QString lost = dir.write("lost.srt", "1\r\n00:00:01,000 --> 00:00:0y,000\r\nOnly\r\n");
    const QStringList script = {"karaoke.add('00:01.000', '00:02.000', 'a', '1000');"};
    // The first 20 bytes of an AKS file, too few for one whole line.
    const QString stub = dir.write("stub.aks", BuildAksFile(script).left(20));
    const QString skipped = DelphiFormat::format(LangDialogConvertSkipped, {damaged, 1, "6"});
    const QString question = skipped + "\n" + LangDialogConvertSkippedGoOn;

    struct Case {
        const char* name;
        ConversionKind kind;
        QString input;
        QString output;
        std::optional<Answer> answer;
        QStringList messages;
        QStringList written;  // empty: no file
    };
    // SRT to TXT keeps every text, whether its time is readable or not, and asks nothing. A
    // conversion with nothing left fails with the skip text instead of asking.
    const Case cases[] = {
        {"SRT to LRC, No: nothing written", ConversionKind::SrtToLrc, damaged, dir.file("out.lrc"), Answer::No,
         {question}, {}},
        {"SRT to LRC, Yes: the readable entries", ConversionKind::SrtToLrc, damaged, dir.file("out.lrc"), Answer::Yes,
         {question, naming(LangDialogConvertSucceed, dir.file("out.lrc"))}, {"[00:01.00]First", "[00:02.50]", "[00:05.00]Third", "[00:06.00]"}},
        {"SRT to TXT loses nothing", ConversionKind::SrtToTxt, damaged, dir.file("out.txt"), std::nullopt,
         {naming(LangDialogConvertSucceed, dir.file("out.txt"))}, {"First", "Second", "Third"}},
        {"SRT to LRC with no entry left", ConversionKind::SrtToLrc, lost, dir.file("out.lrc"), std::nullopt,
         {LangDialogConvertFailed + "\n" + DelphiFormat::format(LangDialogConvertSkipped, {lost, 1, "2"})}, {}},
        {"AKS cut before its first whole line", ConversionKind::AksToLrc, stub, dir.file("out.lrc"), std::nullopt,
         {LangDialogConvertFailed + "\n" + DelphiFormat::format(LangDialogConvertNoWholeLine, {stub})}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(c.output);
        fakes.prompts.shown.clear();
        fakes.fileDialogs.openFileResults = {c.input};
        fakes.fileDialogs.saveFileResults = {c.output};
        if (c.answer) fakes.prompts.queue(*c.answer);
        ASSERT_TRUE(convertThroughWindow(window, c.kind));
        EXPECT_EQ(fakes.prompts.texts(), c.messages);
        EXPECT_EQ(QFileInfo::exists(c.output), !c.written.isEmpty());
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readLines(c.output), c.written);
        }
    }
}

// An SRT cue whose time line cannot be read, whatever its shape, and an LRC
// line whose time tag cannot be read are counted and named by their line
// before anything is written, through the menu and the conversion dialog; the
// text never lands under another cue's time, and no time line becomes lyrics.
TEST(ConversionLosses, EveryUnreadableTimeIsCountedAndNamed) {
    testing_support::TempDir dir;
    FakeServiceSet fakes;
    TfrmMain window(fakes.services(), LyricsSettings(), dir.file("Options.rxs"),
                    std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>()));
    // Cue 4 (lines 13 to 15) is the damaged one; line 14 holds its time, or its text when the time line is missing.
    const auto srt = [&](const QString& name, const QByteArray& cue4) {
        return dir.write(name, "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst\r\n\r\n"
                               "2\r\n00:00:03,000 --> 00:00:04,000\r\nSecond\r\n\r\n"
                               "3\r\n00:00:05,000 --> 00:00:06,000\r\nThird\r\n\r\n"
                               "4\r\n" + cue4 + "\r\n\r\n"
                               "5\r\n00:00:09,000 --> 00:00:10,000\r\nFifth\r\n");
    };
    // Cue 4 is missing from the LRC output, while the TXT output keeps its text and never a time
    // line.
    const QStringList srtAsLrc = {"[00:01.00]First",  "[00:02.00]", "[00:03.00]Second", "[00:04.00]",
                                  "[00:05.00]Third",  "[00:06.00]", "[00:09.00]Fifth",  "[00:10.00]"};
    const QStringList srtAsTxt = {"First", "Second", "Third", "Fourth damaged arrow", "Fifth"};
    const QString lrc = dir.write("tag.lrc", "[ti:Song]\r\n[ar:Someone]\r\n[al:Album]\r\n[by:me]\r\n[offset:+0]\r\n"
                                             "[00:01.00]One\r\n[00:0x.00]Bad tag\r\n[00:03.00]Three\r\n[00:05.00]\r\n");
    // The question for one skipped line at the given line number, followed by the go-on question.
    const auto question = [](const QString& input, const char* lines) {
        return DelphiFormat::format(LangDialogConvertSkipped, {input, 1, lines}) + "\n" + LangDialogConvertSkippedGoOn;
    };
    const auto succeeded = [&](ConversionKind kind) {
        return naming(LangDialogConvertSucceed, dir.file("out" + TargetExtension(kind)));
    };

    struct Case {
        std::string name;
        ConversionKind kind;
        QString input;
        std::optional<Answer> answer;
        QStringList messages;
        QStringList written;  // empty: no file
    };
    std::vector<Case> cases;
    const std::pair<const char*, QByteArray> shapes[] = {
        {"one dash", "00:00:07,000 -> 00:00:08,000\r\nFourth damaged arrow"},
        {"no arrow", "00:00:07,000 00:00:08,000\r\nFourth damaged arrow"},
        {"letters in the digits", "00:00:0x,000 --> 00:00:08,000\r\nFourth damaged arrow"},
        {"time line missing", "Fourth damaged arrow"},
    };
    // Each shape gives an SRT file named after it with dashes for spaces (e.g. no-arrow.srt), used
    // in an LRC case and a TXT case.
    for (const auto& [shape, cue4] : shapes) {
        const QString input = srt(QString::fromLatin1(shape).replace(' ', '-') + ".srt", cue4);
        cases.push_back({std::string("SRT to LRC, ") + shape, ConversionKind::SrtToLrc, input, Answer::Yes,
                         {question(input, "14"), succeeded(ConversionKind::SrtToLrc)}, srtAsLrc});
        cases.push_back({std::string("SRT to TXT, ") + shape, ConversionKind::SrtToTxt, input, std::nullopt,
                         {succeeded(ConversionKind::SrtToTxt)}, srtAsTxt});
    }
    cases.push_back({"LRC to SRT, No", ConversionKind::LrcToSrt, lrc, Answer::No, {question(lrc, "7")}, {}});
    cases.push_back({"LRC to SRT, Yes", ConversionKind::LrcToSrt, lrc, Answer::Yes,
                     {question(lrc, "7"), succeeded(ConversionKind::LrcToSrt)},
                     {"1", "00:00:01,000 --> 00:00:03,000", "One", "", "2", "00:00:03,000 --> 00:00:05,000", "Three", ""}});
    cases.push_back({"LRC to TXT, No", ConversionKind::LrcToTxt, lrc, Answer::No, {question(lrc, "7")}, {}});
    // TXT takes the texts of readable timed lines only, so neither tags nor the bad line appear.
    cases.push_back({"LRC to TXT, Yes", ConversionKind::LrcToTxt, lrc, Answer::Yes,
                     {question(lrc, "7"), succeeded(ConversionKind::LrcToTxt)}, {"One", "Three"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dir.file("out" + TargetExtension(c.kind));
        QFile::remove(output);
        fakes.prompts.shown.clear();
        fakes.fileDialogs.openFileResults = {c.input};
        fakes.fileDialogs.saveFileResults = {output};
        if (c.answer) fakes.prompts.queue(*c.answer);
        ASSERT_TRUE(convertThroughWindow(window, c.kind));
        EXPECT_EQ(fakes.prompts.texts(), c.messages);
        EXPECT_EQ(QFileInfo::exists(output), !c.written.isEmpty());
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readLines(output), c.written);
        }
    }
}

// Many damaged entries: the count is whole, the line list stops after ten.
TEST_F(SaveFixture, ALongListOfLeftOutLinesIsCut) {
    QByteArray srt = "1\r\n00:00:01,000 --> 00:00:02,000\r\nKept\r\n";
    QStringList shown;
    for (int i = 0; i < 12; ++i) {
        srt += "\r\n" + QByteArray::number(i + 2) + "\r\nbroken --> 00:00:09,000\r\nLost\r\n";
        if (i < 10) shown << QString::number(6 + 4 * i);
    }
    const QString input = dir.write("many.srt", srt);
    // Yes gives two prompts: the question with all 12 counted but ten lines listed before an
    // ellipsis, then the success text.
    fakes.prompts.queue(Answer::Yes);
    ASSERT_TRUE(commands->runConversion(ConversionKind::SrtToLrc, input, dir.file("many.lrc")));
    ASSERT_EQ(fakes.prompts.texts().size(), 2);
    EXPECT_EQ(fakes.prompts.texts().first(),
              DelphiFormat::format(LangDialogConvertSkipped, {input, 12, shown.join(", ") + ", …"}) + "\n" +
                  LangDialogConvertSkippedGoOn);
    EXPECT_EQ(readLines(dir.file("many.lrc")), (QStringList{"[00:01.00]Kept", "[00:02.00]"}));
}

}  // namespace

TEST_F(SaveFixture, OversizedInputIsRefusedWithItsNameAndTheLimit) {
    const QString big = dir.file("big.srt");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MaxTextFileSize + 1));  // sparse: costs no disk
    }
    fakes.prompts.shown.clear();
    // The refusal names the file and the limit in MiB, and no output appears.
    EXPECT_FALSE(commands->runConversion(ConversionKind::SrtToLrc, big, dir.file("big.lrc")));
    EXPECT_EQ(fakes.prompts.texts(),
              QStringList{DelphiFormat::format(LangDialogFileTooLarge, {big, MaxTextFileSizeMiB})});
    EXPECT_FALSE(QFileInfo::exists(dir.file("big.lrc")));
}

// The name asked about is the name written: a karaoke SRT typed in capitals
// replaces that file, not its lower-case twin. A name too long for the box
// wraps in it and stays whole.
TEST_F(SaveFixture, TheFileAskedAboutIsTheFileWritten) {
    const QString upper = dir.write("song.SRT", "old upper");
    dir.write("song.srt", "old lower");
    fakes.fileDialogs.saveFileResults.push_back(upper);
    // Under the SRT filter a name already ending in .SRT keeps that case, so the upper-case file
    // is the one asked about and written.
    fakes.fileDialogs.selectedFilterResults.push_back("SRT File (*.srt)");
    fakes.prompts.queue(Answer::Yes);
    EXPECT_TRUE(commands->btnExportClick(KaraokeMode, KaraokeScript, "song.mp3", {}));
    EXPECT_EQ(fakes.prompts.texts(),
              (QStringList{naming(LangDialogSaveConfirm, upper), naming(LangDialogSaveSucceed, upper)}));
    EXPECT_EQ(readLines(upper).mid(0, 3), (QStringList{"1", "00:00:09,500 --> 00:00:13,500", "あいう"}));
    // The lower-case file keeps its old text.
    EXPECT_EQ(dir.read("song.srt"), "old lower");

    // A 200-letter name, long enough to need wrapping in the box.
    const QString longName = dir.write(QString(200, QLatin1Char('a')) + ".lrc", "old");
    fakes.prompts.shown.clear();
    fakes.fileDialogs.saveFileResults.push_back(longName);
    fakes.prompts.queue(Answer::No);
    EXPECT_FALSE(commands->btnExportClick(LineMode, LineScript, "song.mp3", {}));
    ASSERT_EQ(fakes.prompts.texts().size(), 1);
    const QString asked = fakes.prompts.texts().first();
    EXPECT_NE(asked, LangDialogSaveConfirm + '\n' + longName) << "a place to wrap the name";
    // BreakableForBox adds U+200B break points; removing them gives back the confirmation text and
    // the whole name.
    EXPECT_EQ(QString(asked).remove(QChar(0x200B)), LangDialogSaveConfirm + '\n' + longName);
    EXPECT_EQ(dir.read(QFileInfo(longName).fileName()), "old");
}

// Through the window's save button, as a user saves twice: line1.lrc, then
// line1.srt typed while the LRC filter is still chosen. The filter keeps the
// format, so line1.lrc is the file asked about, replaced and named after;
// no .srt appears until the SRT filter is chosen.
TEST(SaveThroughTheWindow, TheQuestionAndTheMessageNameTheFileWritten) {
    testing_support::TempDir dir;
    FakeServiceSet fakes;
    auto player = std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>());
    player->setPumpInterval(0);
    TfrmMain window(fakes.services(), LyricsSettings(), dir.file("Options.rxs"), std::move(player));
    window.chooseMode(LineMode);
    // A song of 88200 silent frames.
    window.wizard().AudioFilename = dir.write("song.wav", testing_support::silentWav(44100 * 2));
    ASSERT_TRUE(window.wizard().next());
    window.lyricMemo()->setPlainText(QStringLiteral("one\ntwo"));
    window.nextButton()->click();
    ASSERT_EQ(window.wizard().page(), LyricsWizard::TimingPage);
    // Space and three Right keys sent to the pause button take both lines through timing to the
    // save page, as the assertion requires.
    for (int key : {int(Qt::Key_Space), int(Qt::Key_Right), int(Qt::Key_Right), int(Qt::Key_Right)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window.pauseButton(), &press);
    }
    ASSERT_EQ(window.wizard().page(), LyricsWizard::SavePage);
    // The timed script, used to build the expected LRC and SRT.
    const QStringList script = window.timingEditor().MemoKSC;

    QDir().mkpath(dir.file("out"));
    const QString lrc = dir.file("out/line1.lrc");
    const QString srt = dir.file("out/line1.srt");
    const QString lrcFilter = "LRC File (*.lrc)", srtFilter = "SRT File (*.srt)";
    struct Case {
        const char* name;
        QString filter;
        QString typed;
        std::optional<Answer> answer;  // to the overwrite question
        QStringList messages;
        QString replaced;  // the file written now; empty: none
        QStringList folder;
    };
    // The cases run in order on one folder. The first leaves line1.lrc for the next two, and only
    // the last, under the SRT filter, creates line1.srt.
    const Case cases[] = {
        {"line1.lrc", lrcFilter, lrc, std::nullopt, {naming(LangDialogSaveSucceed, lrc)}, lrc, {"line1.lrc"}},
        {"line1.srt under LRC, No", lrcFilter, srt, Answer::No, {naming(LangDialogSaveConfirm, lrc)}, {},
         {"line1.lrc"}},
        {"line1.srt under LRC, Yes", lrcFilter, srt, Answer::Yes,
         {naming(LangDialogSaveConfirm, lrc), naming(LangDialogSaveSucceed, lrc)}, lrc, {"line1.lrc"}},
        {"line1.srt under SRT", srtFilter, srt, std::nullopt, {naming(LangDialogSaveSucceed, srt)}, srt,
         {"line1.lrc", "line1.srt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What is already there is "old" until it is replaced.
        for (const QString& name : QDir(dir.file("out")).entryList(QDir::Files)) dir.write("out/" + name, "old");
        fakes.prompts.shown.clear();
        fakes.fileDialogs.saveFileResults = {c.typed};
        fakes.fileDialogs.selectedFilterResults = {c.filter};
        if (c.answer) fakes.prompts.queue(*c.answer);
        // NoSave is set before each click and expected false afterwards exactly when a file was
        // written.
        window.wizard().NoSave = true;
        window.saveButton()->click();
        EXPECT_EQ(fakes.prompts.texts(), c.messages);
        EXPECT_EQ(QDir(dir.file("out")).entryList(QDir::Files), c.folder);
        for (const QString& name : c.folder) {
            const QString path = dir.file("out/" + name);
            if (path != c.replaced) {
                EXPECT_EQ(dir.read("out/" + name), "old") << name.toStdString();
            } else if (path == lrc) {
                // The replaced file must hold what the builders make of the script: LRC without
                // info tags, or SRT.
                EXPECT_EQ(readLines(path), BuildLineModeLrc(script, {}));
            } else {
                EXPECT_EQ(readLines(path), BuildLineModeSrt(script));
            }
        }
        EXPECT_EQ(window.wizard().NoSave, c.replaced.isEmpty());
    }
}
