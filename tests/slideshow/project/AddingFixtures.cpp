/*
 * Builds test media on demand: ffmpeg commands per named clip or song, one temporary folder shared
 * by the whole process, numbered subfolders per test, and a C and Qt number-locale switch.
 * SetUpTestSuite must run before media, folder or writeFile, because those use the folder it
 * creates. media makes a file only when it is missing, so a clip is produced once and reused.
 */
#include "tests/slideshow/project/AddingFixtures.h"

#include "tests/support/FfmpegTool.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <map>
#include <memory>

namespace {

// Process-wide state: the checked flag lets the setup work run only once even though each suite
// calls SetUpTestSuite, and the unique_ptr keeps the temporary folder alive for the whole run.
struct State {
    bool checked = false;
    QString ffmpeg;
    std::unique_ptr<QTemporaryDir> dir;
    // Counter behind the numbered t1, t2, … folders given to tests.
    int folders = 0;
};

State& state() {
    static State s;
    return s;
}

QStringList testsrc(const char* rate) {
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=%1").arg(QLatin1String(rate))};
}

// Each recipe gives the ffmpeg inputs and options for one fixture file name; the output path is
// passed separately to runFfmpeg. The sine source never ends, so -t 1 and -shortest bound the
// length.
std::map<QString, QStringList> recipes() {
    const QStringList sine = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"};
    std::map<QString, QStringList> r;
    r[AddingMedia::Clip2997] =
        testsrc("30000/1001") + sine + QStringList{"-t", "1", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"};
    r[AddingMedia::Clip23976] = testsrc("24000/1001") + QStringList{"-t", "1", "-c:v", "mpeg4"};
    r[AddingMedia::Clip5994] =
        testsrc("60000/1001") + sine + QStringList{"-t", "1", "-c:v", "mpeg4", "-c:a", "mp2", "-shortest"};
    // -f m4v writes a raw stream with no container, which is what the header means by no length in
    // any header.
    r[AddingMedia::ClipRaw] = testsrc("25") + QStringList{"-t", "1", "-c:v", "mpeg4", "-f", "m4v"};
    r[AddingMedia::SongWav] = sine + QStringList{"-t", "1", "-c:a", "pcm_s16le"};
    return r;
}

}  // namespace

void AddingMedia::SetUpTestSuite() {
    State& s = state();
    if (s.checked) return;
    s.checked = true;
    s.ffmpeg = testing_support::ffmpegProgram();
    s.dir = std::make_unique<QTemporaryDir>();
}

void AddingMedia::requireFfmpeg() {
    ASSERT_FALSE(state().ffmpeg.isEmpty())
        << "the ffmpeg program is not installed (scripts/install-deps installs it); clips and songs cannot be made";
}

QString AddingMedia::media(const char* name) {
    const QString path = state().dir->filePath(QString::fromUtf8(name));
    // An existing file is returned without running ffmpeg again.
    if (QFile::exists(path)) return path;
    const auto all = recipes();
    const auto it = all.find(QString::fromUtf8(name));
    EXPECT_TRUE(it != all.end()) << name;
    // An unknown name has already failed the test above; its path is still returned, though
    // nothing was written there.
    if (it == all.end()) return path;
    QString log;
    EXPECT_TRUE(testing_support::runFfmpeg(it->second, path, &log)) << "could not make " << name << ": "
                                                                    << log.toStdString();
    return path;
}

QString AddingMedia::folder() {
    if (testFolder_.isEmpty()) {
        // Each fixture instance gets its own folder the first time it asks, so files from
        // different tests never collide.
        testFolder_ = state().dir->filePath(QStringLiteral("t%1").arg(++state().folders));
        QDir().mkpath(testFolder_);
    }
    return testFolder_;
}

QString AddingMedia::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder()).filePath(name);
    QFile f(path);
    // EXPECT rather than ASSERT: a failed write marks the test failed but the path is still
    // returned.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << name.toStdString();
    return path;
}

CommaLocale::CommaLocale() {
    // setlocale with a null locale only queries the current one; savedQt_ was already
    // default-constructed from Qt's default before the change below.
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR", "ru_RU.UTF-8",
                                  "it_IT.UTF-8", "es_ES.UTF-8", "nl_NL.UTF-8", "pt_BR.UTF-8"}) {
        if (!std::setlocale(LC_NUMERIC, candidate)) continue;
        // A locale is accepted only when its decimal point really is a comma, since some systems
        // install a name with other number rules.
        if (std::localeconv()->decimal_point[0] == ',') {
            name_ = QString::fromLatin1(candidate);
            return;
        }
    }
    // No candidate matched: the C locale goes back to what it was, while Qt's default stays
    // German.
    std::setlocale(LC_NUMERIC, saved_.constData());
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.constData());
    QLocale::setDefault(savedQt_);
}
