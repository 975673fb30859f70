// Corvisk's window, shown with the program's own message boxes in Japanese,
// as a user meets it when choosing files: a song chosen while another plays,
// a file that is no song, a conversion without its input, a karaoke script
// with lines the import leaves out. Each box is read as the user reads it.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QtEndian>
#include <gtest/gtest.h>

#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "lyrics-timer/ui/SaveConvert.h"
#include "platform/base/BoxText.h"
#include "platform/base/DelphiFormat.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "tests/lyrics-timer/ui/RealBoxes.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FfmpegTool.h"
#include "tests/support/ManualAudioOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

namespace {

using real_boxes::answer;
using real_boxes::boxText;
using real_boxes::OnEachBox;

// A WAV file whose every sample is value: what the device gets tells which song it plays.
QByteArray steadyWav(qint16 value, int frames) {
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames * 2; ++i) qToLittleEndian<qint16>(value, pcm.data() + i * 2);
    return testing_support::wavFile(pcm);
}

// The samples of a block the device pulled, all alike: that value; else -1.
int steadyValue(const QByteArray& block) {
    const qint16 first = qFromLittleEndian<qint16>(block.constData());
    for (int i = 0; i + 1 < block.size(); i += 2)
        if (qFromLittleEndian<qint16>(block.constData() + i) != first) return -1;
    return first;
}

struct ChoiceBoxes : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    MessageBoxPrompts boxes;
    testing_support::ManualAudioOutput* output = nullptr;
    std::unique_ptr<TfrmMain> window;
    QStringList told;  // the texts of the boxes shown, in order

    void SetUp() override {
        LoadLanguage(QStringLiteral(ZR_SOURCE_DIR "/resources/languages/LRC_JPN.lang"));
        auto out = std::make_unique<testing_support::ManualAudioOutput>();
        output = out.get();
        auto player = std::make_unique<AudioPlayer>(std::move(out));
        player->setPumpInterval(0);
        Services services = fakes.services();
        services.prompts = &boxes;
        LyricsSettings settings;
        settings.StartedByHost = true;  // shown without asking the web for anything
        window = std::make_unique<TfrmMain>(services, settings, dir.file("Options.rxs"), std::move(player));
        boxes.setParent(window.get());
        window->show();
    }
    void TearDown() override {
        window.reset();
        LyricsLanguage::resetToDefaults();
    }

    QPushButton* button(QWidget* in, const QString& text) {
        for (QPushButton* b : in->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // The song button with file answered in the song dialog.
    void chooseSong(const QString& file) {
        fakes.fileDialogs.openFileResults.push_back(file);
        QPushButton* b = button(window.get(), LangMainImportMusic);
        ASSERT_NE(b, nullptr);
        b->click();
    }
    // The device plays on: the value of what it gets (0 for silence).
    int heard() {
        window->player().pump();
        output->pull(441);
        window->player().pump();
        return steadyValue(output->pull(441));
    }
};

}  // namespace

// The song played on trial stops as soon as another is chosen, and nothing
// plays on the lyrics page; the play button then plays the song chosen.
TEST_F(ChoiceBoxes, ChoosingAnotherSongStopsTheOneThatPlays) {
    const QString first = dir.write("first.wav", steadyWav(1000, 44100 * 20));
    const QString second = dir.write("second.wav", steadyWav(2000, 44100 * 20));
    window->chooseMode(LineMode);
    chooseSong(first);
    window->trialButton()->click();
    ASSERT_EQ(heard(), 1000);
    ASSERT_EQ(window->trialButton()->text(), LangMainStop);

    chooseSong(second);
    EXPECT_EQ(window->songLabel()->text(), LangMainMusicFile + "second.wav");
    EXPECT_EQ(heard(), 0) << "the first song plays on";
    EXPECT_FALSE(window->player().isOpen());
    EXPECT_EQ(window->trialButton()->text(), QStringLiteral("再生"));
    EXPECT_FALSE(window->trialSlider()->isEnabled());
    EXPECT_EQ(window->trialTimeLabel()->text(), QStringLiteral("00:00 / 00:00"));

    window->nextButton()->click();
    ASSERT_EQ(window->wizard().page(), LyricsWizard::LyricsPage);
    EXPECT_EQ(heard(), 0);
    window->trialButton()->click();
    EXPECT_EQ(heard(), 2000);
    EXPECT_EQ(window->player().fileName(), second);
}

// A file that is no song, chosen as one: the box names it and says why, in the
// words the play commands use, and the song chosen before stays.
TEST_F(ChoiceBoxes, AFileThatIsNoSongIsNamedWithItsReasonWhenChosen) {
    ASSERT_FALSE(testing_support::ffmpegProgram().isEmpty()) << "ffmpeg makes the clip without sound";
    const QString clip = dir.file("silent clip.mp4");
    QString log;
    ASSERT_TRUE(testing_support::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1", "-an"},
                                           clip, &log))
        << log.toStdString();
    const QString song = dir.write("song.wav", testing_support::silentWav(44100));
    const struct Case {
        const char* name;
        QString file;
        QString reason;
    } cases[] = {
        {"a text named .mp3", dir.write("fake.mp3", "これは歌ではありません\n"), QStringLiteral("音楽や動画のファイルではありません。")},
        {"a clip without sound", clip, QStringLiteral("入力ファイルに音声ストリームがありません！")},
        {"an empty file", dir.write("empty.mp3", ""), QStringLiteral("ファイルが空です（0 バイト）。")},
    };
    window->chooseMode(LineMode);
    chooseSong(song);
    ASSERT_EQ(window->wizard().AudioFilename, song);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        OnEachBox onBox([&](QDialog& box) {
            told << boxText(box);
            if (auto* m = qobject_cast<QMessageBox*>(&box)) icon = m->icon();
            answer(box, QMessageBox::Ok);
        });
        chooseSong(c.file);
        const QString gap = QStringLiteral("\n\n");
        EXPECT_EQ(told, QStringList{QStringLiteral("次のファイルを音楽として読み込めません：") + gap +
                                    BreakableForBox(c.file) + gap + c.reason});
        EXPECT_EQ(icon, QMessageBox::Warning);
        EXPECT_EQ(window->wizard().AudioFilename, song);
        EXPECT_EQ(window->songEdit()->text(), song);
        EXPECT_EQ(window->songLabel()->text(), LangMainMusicFile + "song.wav");
    }
}

// OK in a conversion dialog without an input file says what is missing over
// the dialog, which stays for the input to be chosen; the conversion then
// names the file it wrote.
TEST_F(ChoiceBoxes, AConversionWithoutItsInputSaysSoAndItsSuccessNamesTheFile) {
    const QString input = dir.write("song.lrc", "[00:01.00]一行目\r\n[00:02.50]二行目\r\n[00:04.00]\r\n");
    const QString output = dir.file("song.srt");
    QAction* command = nullptr;
    for (QAction* a : window->conversionMenu()->actions())
        if (a->text() == SaveConvert::menuCaption(ConversionKind::LrcToSrt)) command = a;
    ASSERT_NE(command, nullptr);

    QList<bool> overDialog;  // each message box shown over the conversion dialog
    bool stayedOpen = false;
    OnEachBox onBox([&](QDialog& box) {
        if (auto* convert = qobject_cast<TfrmConvert*>(&box)) {
            QPushButton* ok = button(convert, LangLyricsInfoOK);
            QPushButton* browse = button(convert, LangConvertBrowse);
            ASSERT_TRUE(ok && browse);
            ok->click();  // nothing chosen yet
            stayedOpen = convert->isVisible() && convert->result() != QDialog::Accepted;
            fakes.fileDialogs.openFileResults.push_back(input);
            browse->click();
            ok->click();
            return;
        }
        told << boxText(box);
        overDialog << bool(qobject_cast<TfrmConvert*>(box.parentWidget()));
        answer(box, QMessageBox::Ok);
    });
    command->trigger();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0], QStringLiteral("入力ファイルが選ばれていません。変換するファイルを「入力ファイル」の横の「参照 ...」で"
                                      "選んでください。"));
    EXPECT_EQ(overDialog, (QList<bool>{true, false})) << "told over the conversion dialog, then over the window";
    EXPECT_EQ(told[1], QStringLiteral("歌詞・字幕ファイルの形式変換に成功しました！\n") + BreakableForBox(output));
    const std::optional<QStringList> written = LoadLyricsSourceLines(output);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->contains(QStringLiteral("00:00:01,000 --> 00:00:02,500"))) << written->join('|').toStdString();
}

// Each karaoke line the import leaves out is named with its own reason, and
// the lines taken replace the editor's text once the user goes on.
TEST_F(ChoiceBoxes, EachLeftOutKaraokeLineIsToldWithItsReason) {
    window->chooseMode(KaraokeMode);
    window->wizard().AudioFilename = dir.write("song.wav", testing_support::silentWav(44100));
    ASSERT_TRUE(window->wizard().next());
    const QString ksc = dir.write("bad lines.ksc", QStringLiteral(
        "karaoke.TimeOffset := 0;\r\n"
        "karaoke.add('00:01.000', '00:02.000', '[Hello ][world]', '500,500');\r\n"
        "karaoke.add('00:05.000', '00:03.000', 'Ends early', '1000');\r\n"
        "karaoke.add('00:00.500', '00:01.500', 'Before the line above', '1000');\r\n"
        "karaoke.add('00:0x.000', '00:09.000', 'Letter', '1000');\r\n"
        "karaoke.add('00:07.000', '00:08.000', 'Unclosed', '1000'\r\n"
        "karaoke.add('00:08.000', '00:09.000', 'さくら', '1000');\r\n").toUtf8());
    OnEachBox onBox([&](QDialog& box) {
        told << boxText(box);
        answer(box, QMessageBox::Yes);
    });
    fakes.fileDialogs.openFileResults.push_back(ksc);
    QPushButton* import = button(window.get(), LangMainImportLyrics);
    ASSERT_NE(import, nullptr);
    import->click();
    EXPECT_EQ(told, QStringList{ksc + QStringLiteral(" の 4 行はカラオケの行として読めないため、取り込む歌詞に入りません：\n"
                                                     "3 行目：終了が開始より前です\n"
                                                     "4 行目：開始が前の行の開始より前です\n"
                                                     "5 行目：読めない時刻があります\n"
                                                     "6 行目：karaoke.add('開始', '終了', '歌詞', '長さ'); の形ではありません\n"
                                                     "残りの行だけを取り込みますか？")});
    EXPECT_EQ(window->lyricMemo()->toPlainText(), QStringLiteral("Hello world\nさくら"));
}
