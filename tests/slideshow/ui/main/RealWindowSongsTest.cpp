// Songs added through the main window's own command, from real files: the
// length the list shows and the documents keep, and what the user is told
// about a file that is no song.
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/ui/lyrics/LRCUnit.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/FfmpegTool.h"
#include "tests/support/WavFile.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <sys/stat.h>

using namespace real_window;

namespace {

constexpr int64_t kSecond = 1000000;

class RealWindowSongs : public RealWindowTest {
protected:
    void SetUp() override {
        RealWindowTest::SetUp();
        ASSERT_FALSE(testing_support::ffmpegProgram().isEmpty())
            << "the ffmpeg program makes the songs (scripts/install-deps installs it)";
    }

    // 37.5 s of sine at 128 kbit/s, its length in the header ffmpeg writes.
    QString wholeSong() {
        const QString path = dir.file(QStringLiteral("whole.mp3"));
        QString log;
        EXPECT_TRUE(testing_support::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                                                "37.5", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"},
                                               path, &log))
            << log.toStdString();
        return path;
    }

    // The songs through the add button, as the user picks them in the dialog.
    void addSongs(TfrmSorvel& w, const QStringList& files) {
        fakes.fileDialogs.openFilesResults.push_back(files);
        w.btnAddAudioFile->click();
        settle();
    }

    QStringList shown(Prompts::Icon icon) const {
        QStringList texts;
        for (const auto& box : fakes.prompts.shown)
            if (box.icon == icon) texts << box.text;
        return texts;
    }
    QStringList errorsShown() const { return shown(Prompts::Icon::Error); }

    QString listedLength(TfrmSorvel& w, int row) {
        return w.vsttree1View->itemModel()->index(row, 2).data().toString();
    }
};

}  // namespace

// A download that stopped at a third: the list shows, and the documents keep,
// the length the file holds, not the one its header claims.
TEST_F(RealWindowSongs, ACutShortSongIsListedAndSavedAtTheLengthItHolds) {
    const QString whole = wholeSong();
    const QByteArray bytes = dir.read(whole);
    const QString cut = dir.write(QStringLiteral("cut.mp3"), bytes.left(bytes.size() / 3));
    int64_t header = 0;
    GetMediaInfo(cut, header);
    ASSERT_NEAR(double(header) / kSecond, 37.5, 0.1) << "the header still claims the whole";

    TfrmSorvel& w = open();
    addSongs(w, {cut, whole});
    ASSERT_EQ(w.project().vsttree1.count(), 2);
    const int64_t held = w.project().vsttree1.at(0)->MusicDuration;
    EXPECT_NEAR(double(held) / kSecond, 12.5, 0.15);
    EXPECT_NEAR(double(w.project().vsttree1.at(1)->MusicDuration) / kSecond, 37.5, 0.1);
    EXPECT_EQ(listedLength(w, 0), QStringLiteral("00:00:12"));
    EXPECT_EQ(listedLength(w, 1), QStringLiteral("00:00:37"));

    // Saved: the document's song list holds that length.
    const QString document = dir.file(QStringLiteral("album.pad"));
    fakes.fileDialogs.saveFileResults.push_back(document);
    w.menuSaveDoc->trigger();
    ASSERT_TRUE(QFileInfo::exists(document));
    const QString unpacked = dir.file(QStringLiteral("unpacked"));
    ASSERT_TRUE(DocumentPackage::UnpackDocument(document, unpacked));
    MyRecList stored;
    ItemIdCounters ids;
    ItemListLoadContext context;
    context.ids = &ids;
    context.prompts = &fakes.prompts;
    ASSERT_EQ(AutoLoadLastImage(stored, unpacked + QStringLiteral("/music.lif"), 0, context).added, 2);
    EXPECT_EQ(stored.at(0)->MusicDuration, held);

    // Read back into the window, the list shows it again.
    w.project().vsttree1.clear();
    w.UpdateStatus(0);
    fakes.fileDialogs.openFileResults.push_back(document);
    w.menuOpenDoc->trigger();
    settle();
    ASSERT_EQ(w.project().vsttree1.count(), 2);
    EXPECT_EQ(w.project().vsttree1.at(0)->MusicDuration, held);
    EXPECT_EQ(listedLength(w, 0), QStringLiteral("00:00:12"));
    EXPECT_TRUE(errorsShown().isEmpty()) << errorsShown().join('\n').toStdString();
}

// A file that is no song names itself and says why, in the interface's words;
// FFmpeg's own words go to the log only.
TEST_F(RealWindowSongs, AFileThatIsNoSongIsNamedWithTheReason) {
    const QByteArray mp3 = dir.read(wholeSong());
    QByteArray noise;
    quint32 seed = 3;
    for (int i = 0; i < 40000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise.append(char(seed >> 24));
    }
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString pictureFile = dir.file(QStringLiteral("cover.png"));
    ASSERT_TRUE(picture.save(pictureFile));
    const QString clip = dir.file(QStringLiteral("silent.mp4"));
    ASSERT_TRUE(testing_support::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1", "-an"}, clip));

    // A pipe nothing writes to: a reader that opens it waits for ever.
    const QString pipe = dir.file(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString folder = dir.file(QStringLiteral("folder.mp3"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString notFile = QStringLiteral("ファイルではなく、フォルダー・パイプ・デバイスのいずれかです。");
    const QString notMedia = QStringLiteral("音楽や動画のファイルではありません。");
    const QString noSound = QStringLiteral("入力ファイルに音声ストリームがありません！");
    struct Case {
        const char* name;
        QString file;
        QString reason;
        bool logged;  // FFmpeg had words for it
    };
    const Case cases[] = {
        {"a text file named .mp3", dir.write(QStringLiteral("notes.mp3"), "これは歌ではありません\n"), notMedia, true},
        {"lyrics named .mp3", dir.write(QStringLiteral("lyrics.mp3"), "[00:01.00]歌詞だけのファイル\n"), notMedia, false},
        {"an empty file", dir.write(QStringLiteral("empty.mp3"), QByteArray()),
         QStringLiteral("ファイルが空です（0 バイト）。"), true},
        {"a damaged MP3", dir.write(QStringLiteral("damaged.mp3"), mp3.left(600) + noise),
         QStringLiteral("ファイルが壊れているか、途中までしかありません。"), true},
        {"a picture", pictureFile, noSound, false},
        {"a clip without sound", clip, noSound, false},
        {"a pipe", pipe, notFile, true},
        {"a folder", folder, notFile, true},
    };
    TfrmSorvel& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.prompts.shown.clear();
        w.memoLog->clear();
        addSongs(w, {c.file});
        EXPECT_EQ(errorsShown().join('|').toStdString(),
                  (QStringLiteral("次のファイルを音楽として読み込めません：\n\n") + QDir::toNativeSeparators(c.file) +
                   QStringLiteral("\n\n") + c.reason)
                      .toStdString());
        EXPECT_EQ(w.project().vsttree1.count(), 0);
        const QString log = w.memoLog->toPlainText();
        EXPECT_EQ(log.contains(QDir::toNativeSeparators(c.file) + QStringLiteral(": ")), c.logged)
            << log.toStdString();
    }
}

// Songs chosen together, one of them a text file: the songs before it are
// added, and its box names it and every file chosen after it, which the
// command, ending there, does not add either.
TEST_F(RealWindowSongs, TheBoxOfAFileThatIsNoSongNamesTheChosenFilesNotAdded) {
    const QString mp3 = wholeSong();
    auto songs = [&](const QString& stem, int count) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString file = dir.file(stem + QString::number(i + 1) + QStringLiteral(".wav"));
            EXPECT_TRUE(testing_support::writeSilentWav(file, 2 * kSecond));
            files << file;
        }
        return files;
    };
    const QString text = dir.write(QStringLiteral("メモ.txt"), "これは歌ではありません\n");
    const QString noSong = QStringLiteral("次のファイルを音楽として読み込めません：\n\n") + QDir::toNativeSeparators(text) +
                           QStringLiteral("\n\n音楽や動画のファイルではありません。");
    const QString notAdded = QStringLiteral("\n\n選んだファイルのうち、これより後のファイルも追加していません：\n\n");
    const QStringList eighteen = songs(QStringLiteral("曲"), 18);
    QStringList seventeenNames;
    for (const QString& f : eighteen.mid(1, 15)) seventeenNames << QFileInfo(f).fileName();
    seventeenNames << QStringLiteral("... (17)");
    struct Case {
        const char* name;
        QStringList chosen;
        QStringList added;  // file names
        QString told;
    };
    const Case cases[] = {
        {"the second of four", {mp3, text, songs(QStringLiteral("c"), 1)[0], songs(QStringLiteral("d"), 1)[0]},
         {QStringLiteral("whole.mp3")}, noSong + notAdded + QStringLiteral("c1.wav\nd1.wav")},
        {"the last of three", {mp3, songs(QStringLiteral("e"), 1)[0], text},
         {QStringLiteral("whole.mp3"), QStringLiteral("e1.wav")}, noSong},
        {"the first of eighteen", QStringList{text} + eighteen.mid(1), {}, noSong + notAdded + seventeenNames.join('\n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmSorvel& w = open();
        fakes.prompts.shown.clear();
        addSongs(w, c.chosen);
        EXPECT_EQ(errorsShown().join('|').toStdString(), c.told.toStdString());
        QStringList listed;
        for (int i = 0; i < w.project().vsttree1.count(); ++i) listed << w.project().vsttree1.at(i)->Text;
        EXPECT_EQ(listed, c.added);
        EXPECT_EQ(w.vsttree1View->itemModel()->rowCount(), c.added.size()) << "the list shows them";
        parts = MainWindowParts();
    }
}

// The lyrics dialog's preview of a song that is no song says so the same way.
TEST_F(RealWindowSongs, TheLyricsPreviewOfAFileThatIsNoSongNamesIt) {
    TfrmSorvel& w = open();
    addSong(w);
    const QString file = w.project().vsttree1.at(0)->OriginalImageFileName;
    dir.write(QFileInfo(file).fileName(), "not a song at all\n");
    bool pressed = false;
    ModalDriver driver([&](QWidget* modal) {
        auto* frm = dynamic_cast<TLRCFrm*>(modal);
        if (!frm) return;
        frm->btnPlay->click();
        pressed = true;
        EXPECT_FALSE(frm->isPlaying());
        frm->reject();
    });
    w.btnLRCSet->click();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(shown(Prompts::Icon::Warning),
              QStringList{QStringLiteral("次のファイルを音楽として読み込めません：\n\n") + QDir::toNativeSeparators(file) +
                          QStringLiteral("\n\n音楽や動画のファイルではありません。")});
}

// A pipe chosen as the song's lyrics in the lyrics dialog is named with the
// reason the song box gives, and never read: the dialog keeps the lyrics it had.
TEST_F(RealWindowSongs, APipeChosenAsLyricsIsNamedAndNeverRead) {
    TfrmSorvel& w = open();
    addSong(w);
    const QString pipe = dir.file(QStringLiteral("pipe.lrc"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    fakes.fileDialogs.openFileResults.push_back(pipe);
    bool chosen = false;
    QString shownFile = QStringLiteral("unset");
    ModalDriver driver([&](QWidget* modal) {
        auto* frm = dynamic_cast<TLRCFrm*>(modal);
        if (!frm) return;
        frm->btnAddLRC->click();
        chosen = true;
        shownFile = frm->edtLRCFile->toolTip();
        frm->reject();
    });
    w.btnLRCSet->click();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(shownFile, QString());
    EXPECT_EQ(shown(Prompts::Icon::Warning),
              QStringList{QStringLiteral("次のファイルを歌詞として読み込めません：\n\n") + QDir::toNativeSeparators(pipe) +
                          QStringLiteral("\n\nファイルではなく、フォルダー・パイプ・デバイスのいずれかです。")});
    EXPECT_EQ(w.project().vsttree1.at(0)->LrcFileName, QString());
}
