/*
 * Makes the test media on demand in one temporary folder kept for the whole process.
 * SetUpTestSuite looks for the ffmpeg program once, SetUp fails each test when it is missing, and
 * media() returns a fixture's path, building it first if the file is not there yet. A fixture is
 * built from an ffmpeg recipe, from generated bytes, or from other fixtures, which media() builds
 * first by calling itself. write() and contents() use the same folder, so tests can make damaged
 * or renamed copies next to the fixtures.
 */
#include "tests/platform/media/MediaFixtures.h"

#include "tests/support/FfmpegTool.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

// Process-wide: every suite that uses MediaFixture shares one folder and one ffmpeg lookup.
struct State {
    bool checked = false;
    QString ffmpeg;
    std::unique_ptr<QTemporaryDir> dir;
};

// A function-local static, built on first call.
State& state() {
    static State s;
    return s;
}

// A 160x120 test pattern; the rate may be a fraction, such as "30000/1001" for 29.97 fps.
QStringList testsrc(const char* rate) {
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=%1").arg(QLatin1String(rate))};
}

// ffmpeg arguments (between the input options and the output name) per fixture.
std::map<QString, QStringList> recipes() {
    // A second input for clips with sound; with -shortest the output ends with the shorter stream.
    const QStringList sine48k = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
    // Keys are file names, so the output name's extension picks the container.
    std::map<QString, QStringList> r;
    r[MediaFixture::Clip2997WithSound] =
        testsrc("30000/1001") + sine48k + QStringList{"-t", "1", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"};
    r[MediaFixture::Clip23976Silent] = testsrc("24000/1001") + QStringList{"-t", "1", "-c:v", "mpeg4"};
    r[MediaFixture::Clip5994Ts] = testsrc("60000/1001") + sine48k +
                                  QStringList{"-t", "1", "-c:v", "mpeg2video", "-c:a", "mp2", "-shortest"};
    r[MediaFixture::ClipWideSar] =
        testsrc("25") + QStringList{"-t", "0.2", "-vf", "setsar=2", "-c:v", "mpeg4"};
    r[MediaFixture::ClipRed] = {"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=25", "-t", "0.2", "-c:v", "mpeg4"};
    r[MediaFixture::ClipBlue] = {"-f", "lavfi", "-i", "color=c=blue:size=64x48:rate=25", "-t", "0.2", "-c:v", "mpeg4"};
    r[MediaFixture::ClipFastStart] = testsrc("25") + sine48k +
                                     QStringList{"-t", "1", "-c:v", "mpeg4", "-c:a", "aac", "-shortest",
                                                 "-movflags", "+faststart"};
    // Mono at 22050 Hz, so reading it needs both resampling and a second channel.
    r[MediaFixture::SongWav] = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "1",
                                "-c:a", "pcm_s16le"};
    // "|0" makes the second channel a constant zero, so the tone is in the left channel only.
    r[MediaFixture::SongLeftOnly] = {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0:s=48000", "-t", "1",
                                     "-c:a", "aac"};
    r[MediaFixture::SongMp3] = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1",
                                "-ac", "2", "-c:a", "libmp3lame"};
    // Ten seconds at 44.1 kHz are 441000 sample frames.
    r[MediaFixture::SongMp3Ten] = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "10",
                                   "-ac", "2", "-c:a", "libmp3lame", "-b:a", "160k"};
    r[MediaFixture::SongAdts] = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "2",
                                 "-ac", "2", "-c:a", "aac"};
    r[MediaFixture::SongAdts32k] = {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=32000", "-t", "2",
                                    "-ac", "2", "-c:a", "aac"};
    r[MediaFixture::SongVorbis] = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "2",
                                   "-ac", "2", "-c:a", "libvorbis"};
    r[MediaFixture::SongOpusMka] = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2",
                                    "-ac", "2", "-c:a", "libopus"};
    return r;
}

// False when the file cannot be opened or fewer bytes than given were written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

void MediaFixture::SetUpTestSuite() {
    State& s = state();
    // Each suite calls this; making a new folder on the second call would destroy the first one
    // with every fixture already in it.
    if (s.checked) return;
    s.checked = true;
    // Empty when the program is not found; SetUp turns that into a failure for each test.
    s.ffmpeg = testing_support::ffmpegProgram();
    s.dir = std::make_unique<QTemporaryDir>();
}

void MediaFixture::SetUp() {
    ASSERT_FALSE(state().ffmpeg.isEmpty())
        << "the ffmpeg program is not installed (scripts/install-deps installs it); media fixtures cannot be made";
    ASSERT_TRUE(state().dir && state().dir->isValid());
}

QString MediaFixture::missing() { return state().dir->filePath(QStringLiteral("no such file.mp4")); }

// A name used twice overwrites the earlier file.
QString MediaFixture::write(const QString& name, const QByteArray& bytes) {
    const QString path = state().dir->filePath(name);
    EXPECT_TRUE(writeFile(path, bytes)) << name.toStdString();
    return path;
}

// On failure the test is marked failed and the bytes come back empty.
QByteArray MediaFixture::contents(const char* name) {
    QFile f(media(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QString MediaFixture::media(const char* name) {
    const QString fileName = QString::fromUtf8(name);
    const QString path = state().dir->filePath(fileName);
    // A file made once is reused for the rest of the run.
    if (QFile::exists(path)) return path;

    bool made = false;
    QString log;
    // The recipe table is built anew on each call.
    const auto all = recipes();
    if (auto it = all.find(fileName); it != all.end()) {
        made = testing_support::runFfmpeg(it->second, path, &log);
    } else if (fileName == QLatin1String(Garbage)) {
        // Looks like nothing: no known signature, no structure.
        QByteArray bytes;
        // Fixed seed, so the 8192 bytes are the same on every run.
        quint32 seed = 12345;
        for (int i = 0; i < 8192; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes.append(static_cast<char>(seed >> 24));
        }
        made = writeFile(path, bytes);
    } else if (fileName == QLatin1String(Empty)) {
        made = writeFile(path, QByteArray());
    } else if (fileName == QLatin1String(Truncated)) {
        // media() makes the source first; the copy keeps size / 2 bytes, rounded down.
        QFile whole(media(ClipFastStart));
        made = whole.open(QIODevice::ReadOnly) && writeFile(path, whole.read(whole.size() / 2));
    } else if (fileName == QLatin1String(SongMp3CutShort)) {
        QFile whole(media(SongMp3Ten));
        // The first 100000 bytes, while the header still gives the length of all ten seconds.
        made = whole.open(QIODevice::ReadOnly) && writeFile(path, whole.read(100000));
    } else if (fileName == QLatin1String(SongAdtsRateChange)) {
        // As `cat a.aac b.aac` joins them: the sample rate changes at the seam.
        made = writeFile(path, contents(SongAdts) + contents(SongAdts32k));
    } else if (fileName == QString::fromUtf8(NonAscii)) {
        // The path was just found absent, so QFile::copy has nothing in its way.
        made = QFile::copy(media(Clip2997WithSound), path);
    }
    // A name matching none of the branches leaves made false, so asking for it fails the test.
    EXPECT_TRUE(made) << "could not make " << name << ": " << log.toStdString();
    return path;
}
