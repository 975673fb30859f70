// A song is planned at the length that decodes. One cut short (a download
// that stopped) keeps the length its header claims: the export plans it at the
// length it holds, and where it learns that only while reading it, the sound
// goes on silent as long as the pictures. An MP3's encoder padding, which its
// container counts, is no sound.
#include "slideshow/project/MediaAdding.h"
#include "tests/slideshow/export/ExportEndToEndFixture.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace export_end_to_end;

namespace {

// The lengths ffprobe reads of a file: the whole and each stream's.
struct Lengths {
    double format = 0, video = 0, audio = 0;
};

Lengths probeLengths(const QString& file) {
    Lengths l;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration:stream=codec_type,duration",
                                              "-of", "json", file});
    ffprobe.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    l.format = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue& v : root["streams"].toArray()) {
        const QJsonObject st = v.toObject();
        (st["codec_type"].toString() == QLatin1String("video") ? l.video : l.audio) =
            st["duration"].toString().toDouble();
    }
    return l;
}

// Waits in an event loop for the end of the whole job.
class EndOfJob : public encoder::EncoderEvents {
public:
    void onTerminate(const encoder::TerminateInfo& i) override {
        if (i.task >= 0) {
            if (i.exception) failure = i.message;
            return;
        }
        info = i;
        ended = true;
        loop.quit();
    }
    void wait() {
        if (!ended) loop.exec();
    }
    encoder::TerminateInfo info;
    std::string failure;

private:
    QEventLoop loop;
    bool ended = false;
};

// A song put into the list as the song command puts it there (its lyrics not
// looked for); false when it was not added.
bool AddSongAsTheCommandDoes(const QString& song, MyRecList& songs, Prompts& prompts) {
    ItemIdCounters ids;
    AddingTarget target;
    target.songs = &songs;
    target.ids = &ids;
    SongAddingOptions options;
    options.AutoAddLRC = false;
    return AddSongsToList({song}, target, options, prompts, {}) == 1;
}

class CutShortSong : public ExportEndToEnd {
protected:
    void SetUp() override {
        ExportEndToEnd::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            << "ffprobe is needed to read the files back (scripts/install-deps installs it)";
        whole = dir.file(QStringLiteral("whole.mp3"));
        ASSERT_TRUE(makeClip(whole, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "10", "-ac",
                                     "2", "-c:a", "libmp3lame", "-b:a", "160k"}));
        addPicture(writeSolidPicture(dir, QStringLiteral("grey.png"), qRgb(90, 90, 90)), 2 * kSecond, 0, 119);
    }

    // The first 100 kB of the song, about 5 s, under name.
    QString cutShort(const QString& name) {
        QFile in(whole);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return dir.write(name, in.read(100000));
    }

    // A song as adding it to the list records it: at its header's length.
    PMyRec addListedSong(const QString& path) {
        int64_t duration = 0;
        GetMediaInfo(path, duration);
        return addSong(path, duration);
    }

    QString whole;
};

}  // namespace

TEST_F(CutShortSong, IsPlannedAtTheLengthItHolds) {
    const QString cut = cutShort(QStringLiteral("cut.mp3"));
    const double holds = readBack(cut).audio.seconds;
    ASSERT_NEAR(holds, 4.96, 0.1);
    struct Case {
        uint8_t mode;
        const char* name;
    };
    for (const Case& c : {Case{6, "pictures repeated to the music"}, Case{2, "the video as long as the music"}}) {
        SCOPED_TRACE(c.name);
        songs.clear();
        const PMyRec song = addListedSong(cut);
        ASSERT_GT(song->MusicDuration, 9 * kSecond) << "the header's length is what the list holds";
        const encoder::TerminateInfo end =
            exportWith(shippedMp4Profile(), c.mode, QStringLiteral("mode%1.mp4").arg(c.mode));
        ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
        EXPECT_NEAR(double(plan.AudioDuration) / kSecond, holds, 0.1);
        EXPECT_NEAR(double(plan.TimeLength) / kSecond, holds, 0.1);
        EXPECT_GT(song->MusicDuration, 9 * kSecond) << "the list keeps what it holds";

        const Lengths l = probeLengths(output);
        EXPECT_NEAR(l.format, holds, 0.15);
        EXPECT_NEAR(l.video, holds, 0.15);
        EXPECT_NEAR(l.audio, l.video, 0.1) << "the sound lasts as long as the pictures";
    }
}

// The song reads whole when the export is planned and is cut short before it
// is read: the sound goes on, silent, to the end of the pictures.
TEST_F(CutShortSong, FoundOnlyWhileReadingIsFilledWithSilence) {
    const QString song = dir.file(QStringLiteral("song.mp3"));
    ASSERT_TRUE(QFile::copy(whole, song));
    addListedSong(song);
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(shippedMp4Profile(), 6, QStringLiteral("late.mp4"));
    ASSERT_EQ(runner.prepare(order), ExportRunner::Outcome::Ready);
    {
        // The open song file loses its end, as a download being replaced would.
        QFile file(song);
        ASSERT_TRUE(file.resize(100000));
    }
    EndOfJob waiter;
    runner.setEvents(&waiter);
    ASSERT_TRUE(runner.start());
    waiter.wait();
    runner.setEvents(nullptr);
    ASSERT_TRUE(waiter.info.finished && waiter.failure.empty()) << waiter.failure << "\n" << log.join('\n').toStdString();
    EXPECT_NEAR(double(runner.plan().TimeLength) / kSecond, 10.0, 0.1);

    const Lengths l = probeLengths(output);
    EXPECT_NEAR(l.video, 10.0, 0.15);
    EXPECT_NEAR(l.audio, l.video, 0.1) << "the sound lasts as long as the pictures";
    const ReadBack r = readBack(output);
    EXPECT_GT(rms(r.samples, 44100, 22050), 0.05) << "the song at 1 s";
    EXPECT_LT(rms(r.samples, 6 * 44100, 3 * 44100), 0.001) << "silence where the song is cut";
}

namespace {

// Frames of a file as ffprobe counts them by decoding.
int64_t countedFrames(const QString& file) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                              "stream=nb_read_frames", "-of", "csv=p=0", file});
    ffprobe.waitForFinished(60000);
    return ffprobe.readAllStandardOutput().trimmed().toLongLong();
}

class PaddedMp3 : public ExportEndToEnd {
protected:
    void SetUp() override {
        ExportEndToEnd::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            << "ffprobe is needed to read the files back (scripts/install-deps installs it)";
        // The LAME encoder writes its delay and padding into the MP3's header.
        song = dir.file(QStringLiteral("ten.mp3"));
        ASSERT_TRUE(makeClip(song, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "10", "-ac", "2",
                                    "-c:a", "libmp3lame"}));
        lyrics = dir.write(QStringLiteral("ten.lrc"), QByteArray("[00:09.00]LAST LINE\r\n"));
        addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 12 * kSecond, 0, 119);
    }

    QString song, lyrics;
};

}  // namespace

// A LAME MP3 that decodes to 10.00 s, whose container says 10.03 s: the video
// that lasts as long as the music has the 250 frames of 10.00 s at 25 a
// second, and the last lyric line stands to the last of them, not after the
// sound. Whether the list measured the song when it was added or holds the
// header's length (a list saved before), the export plans what decodes.
TEST_F(PaddedMp3, TheVideoAsLongAsTheMusicEndsWithTheSound) {
    ASSERT_NEAR(probeLengths(song).format, 10.03, 0.01) << "the container counts the padding";
    const QString smallRawAvi =
        QStringLiteral("Raw AVI||avi&avi@160*120&rawvideo -pix_fmt bgra&25&pcm_s16le+160*120&rawvideo&25&pcm_s16le");
    struct Case {
        const char* name;
        bool added;  // through the adding command, else at the header's length
    };
    for (const Case& c : {Case{"added to the list", true}, Case{"listed at its header's length", false}}) {
        SCOPED_TRACE(c.name);
        songs.clear();
        if (c.added) {
            ASSERT_TRUE(AddSongAsTheCommandDoes(song, songs, prompts));
            EXPECT_EQ(songs.at(0)->MusicDuration, 10 * kSecond) << "listed at what decodes";
        } else {
            int64_t header = 0;
            GetMediaInfo(song, header);
            addSong(song, header);
        }
        songs.at(0)->LrcFileName = lyrics;
        songs.at(0)->LrcTextProperty = QStringLiteral("0-Noto Sans CJK JP|30|1|0|3|16777215|16777215|0|100");

        // Mode 2: the pictures last longer; the video stops when the music ends.
        const QString name = QLatin1String(c.added ? "added.avi" : "header.avi");
        const encoder::TerminateInfo end = exportWith(smallRawAvi, 2, name);
        ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
        EXPECT_EQ(plan.AudioDuration, 10 * kSecond);
        EXPECT_EQ(countedFrames(output), 250);

        // The line shows from the first frame after 9 s (frame 226, 9.04 s)
        // to the last one (frame 249, 9.96 s).
        int64_t firstLit = -1, lastLit = -1;
        const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
            int lit = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) lit += (img.pixel(x, y) & 0xFFFFFF) != 0;
            if (lit > 50) {
                if (firstLit < 0) firstLit = index;
                lastLit = index;
            }
        });
        EXPECT_EQ(r.video.frames, 250);
        EXPECT_EQ(firstLit, 226);
        EXPECT_EQ(lastLit, 249);
        EXPECT_NEAR(r.audio.seconds, 10.0, 0.03);
    }
}

namespace {

// Seconds of sound the ffmpeg program decodes from a file, at 44100 Hz.
double decodedSeconds(const QString& file) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "s16le", "-ac", "2", "-ar", "44100", "-"});
    ffmpeg.waitForFinished(60000);
    return double(ffmpeg.readAllStandardOutput().size()) / (4 * 44100);
}

}  // namespace

// Two raw AAC songs joined end to end, 44.1 kHz then 32 kHz: the stream has
// no length of its own, and FFmpeg counts its packets at the first rate
// (3.53 s). The list and the export take what decodes (4.09 s).
TEST_F(ExportEndToEnd, AnAacSongWhoseRateChangesIsListedAndExportedAtWhatDecodes) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        << "ffprobe is needed to read the files back (scripts/install-deps installs it)";
    QByteArray joined;
    for (const char* rate : {"44100", "32000"}) {
        const QString part = dir.file(QStringLiteral("part%1.aac").arg(QLatin1String(rate)));
        ASSERT_TRUE(makeClip(part, {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=%1").arg(QLatin1String(rate)),
                                    "-t", "2", "-ac", "2", "-c:a", "aac"}));
        QFile f(part);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        joined += f.readAll();
    }
    const QString song = dir.write(QStringLiteral("joined.aac"), joined);
    const double decodes = decodedSeconds(song);
    ASSERT_NEAR(decodes, 4.09, 0.02);

    ASSERT_TRUE(AddSongAsTheCommandDoes(song, songs, prompts));
    EXPECT_NEAR(double(songs.at(0)->MusicDuration) / kSecond, decodes, 0.005) << "listed at what decodes";

    // Mode 2: the pictures last longer; the video stops when the music ends.
    addPicture(writeSolidPicture(dir, QStringLiteral("grey.png"), qRgb(90, 90, 90)), 6 * kSecond, 0, 119);
    const encoder::TerminateInfo end = exportWith(shippedMp4Profile(), 2, QStringLiteral("joined.mp4"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    EXPECT_NEAR(double(plan.AudioDuration) / kSecond, decodes, 0.005);
    const Lengths l = probeLengths(output);
    EXPECT_NEAR(l.video, decodes, 0.1);
    EXPECT_NEAR(l.audio, decodes, 0.1) << "the whole song is in the video";
}
