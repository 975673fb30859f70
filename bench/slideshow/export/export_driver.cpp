// Runs one whole export headless, as bench/export_vs_peers times it: the
// records are built from picture and song files, then the real export pipeline
// writes the video with a row of the profile table. Prints the wall time.
//
//   export_driver --output show.mp4 [--profile "HD H.264"] [--mode 1]
//                 [--display 3] [--transition 1] [--transition-id 119]
//                 [--motion push:4] [--song song.wav]... [--lyrics song.lrc]
//                 picture...
#include "platform/base/AppPaths.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaLayer.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Profile.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextStream>

#include <chrono>
#include <cstdio>

namespace {

// Microseconds in a second: the display and transition times are multiplied by it for the records,
// so --display 2.5 gives a PictureDelay of 2500000, and the output length is divided by it for the
// printed seconds.
constexpr int64_t kSecond = 1000000;

const char* const kUsage =
    "usage: export_driver --output FILE [options] picture...\n"
    "  --profile TITLE|ROW   row of KVTP.kvp by title or number (default \"HD H.264\")\n"
    "  --profile-string S    a profile string instead of a row\n"
    "  --mode N              output mode 1..7 (default 1)\n"
    "  --display S           display time of every picture in seconds (default 3)\n"
    "  --transition S        transition time in seconds (default 1)\n"
    "  --transition-id N     transition entry 1..176 (default 119)\n"
    "  --motion KIND:DIR     none, push:D, pull:D or pan:D (default none)\n"
    "  --song FILE           a song; may be repeated\n"
    "  --lyrics FILE         LRC, KSC or AKS lyrics of the first song\n";

// Each default stays in force when its option is not given; motion is the index that parseMotion
// finds, and direction is 0..8.
struct Options {
    QString output;
    QString profile = QStringLiteral("HD H.264");
    QString profileString;
    int mode = 1;
    double display = 3, transition = 1;
    int transitionId = 119;
    int motion = 0, direction = 0;
    QStringList songs, pictures;
    QString lyrics;
};

// The kind is the position of the text before the colon in none, pull, push, pan, so "push:4"
// gives motion 2 and direction 4. A missing direction counts as 0, and an unknown kind gives -1
// and fails.
bool parseMotion(const QString& text, Options& o) {
    const QStringList parts = text.split(QLatin1Char(':'));
    static const QStringList kinds = {QStringLiteral("none"), QStringLiteral("pull"), QStringLiteral("push"),
                                      QStringLiteral("pan")};
    o.motion = int(kinds.indexOf(parts.value(0)));
    bool ok = true;
    o.direction = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
    return o.motion >= 0 && ok && o.direction >= 0 && o.direction <= 8;
}

// Starts at 1 to pass over the program's name. Anything not beginning with "--" is a picture, so
// pictures and options may be mixed in any order.
bool parse(const QStringList& args, Options& o, QString& error) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Steps i past the value, so the loop goes on after it; with no value left it sets the
        // error and returns an empty text.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size()) {
                error = a + QStringLiteral(" needs a value");
                return {};
            }
            return args[++i];
        };
        bool ok = true;
        if (a == QLatin1String("--output")) o.output = value();
        else if (a == QLatin1String("--profile")) o.profile = value();
        else if (a == QLatin1String("--profile-string")) o.profileString = value();
        else if (a == QLatin1String("--mode")) o.mode = value().toInt(&ok);
        else if (a == QLatin1String("--display")) o.display = value().toDouble(&ok);
        else if (a == QLatin1String("--transition")) o.transition = value().toDouble(&ok);
        else if (a == QLatin1String("--transition-id")) o.transitionId = value().toInt(&ok);
        else if (a == QLatin1String("--motion")) ok = parseMotion(value(), o);
        else if (a == QLatin1String("--song")) o.songs << value();
        else if (a == QLatin1String("--lyrics")) o.lyrics = value();
        else if (a.startsWith(QLatin1String("--"))) error = QStringLiteral("unknown option ") + a;
        else o.pictures << a;
        // ok turns false on a failed number conversion or a rejected --motion, and the first error
        // ends the parse.
        if (!ok) error = QStringLiteral("bad value for ") + a;
        if (!error.isEmpty()) return false;
    }
    // These checks run once every argument is read, and only the first that fails is reported.
    if (o.output.isEmpty()) error = QStringLiteral("--output is missing");
    else if (o.pictures.isEmpty()) error = QStringLiteral("no pictures");
    else if (o.mode < 1 || o.mode > 7) error = QStringLiteral("--mode must be 1..7");
    else if (!o.lyrics.isEmpty() && o.songs.isEmpty()) error = QStringLiteral("--lyrics needs a --song");
    else if (o.transitionId < 1 || o.transitionId > 176) error = QStringLiteral("--transition-id must be 1..176");
    return error.isEmpty();
}

// A --profile-string wins outright. Otherwise a number is a row counted from 0, so "--profile 0"
// takes the first row; a number past the last row, or any other text, is matched against each
// row's title.
QString findProfile(const Options& o, QString& error) {
    if (!o.profileString.isEmpty()) return o.profileString;
    const QList<ProfileRow> rows = ReadShippedProfiles(AppPaths::programFile(QStringLiteral("KVTP.kvp")));
    bool isRow = false;
    const int row = o.profile.toInt(&isRow);
    if (isRow && row >= 0 && row < rows.size()) return rows[row].shipped;
    for (const ProfileRow& r : rows)
        if (ProfileString::parse(r.shipped).title == o.profile) return r.shipped;
    error = QStringLiteral("no profile \"%1\" in %2").arg(o.profile, AppPaths::programFile(QStringLiteral("KVTP.kvp")));
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform, unless one is already chosen, lets the export run with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    // With no arguments the usage is printed and the program exits with 0.
    if (argc < 2) {
        out << kUsage;  // nothing to export
        return 0;
    }
    Options o;
    QString error;
    // Bad arguments and an unknown profile exit with 2; a media layer that fails to start or a
    // failed export exits with 1.
    if (!parse(app.arguments(), o, error)) {
        err << error << "\n" << kUsage;
        return 2;
    }

    // The program's data (KVTP.kvp) from the source tree; the per-user folders,
    // which an export writes its recovery keys into, in a temporary folder.
    QTemporaryDir user;
    // findProfile reads KVTP.kvp through AppPaths::programFile, so the root is set before it.
    AppPaths::setRoot(user.path(), QStringLiteral(ZR_SOURCE_DIR "/resources"));
    const QString profile = findProfile(o, error);
    if (profile.isEmpty()) {
        err << error << "\n";
        return 2;
    }
    if (!MediaLayer::ensureInitialised(&error)) {
        err << error << "\n";
        return 1;
    }

    // The wall time takes in building the records, which reads each picture's size and each song's
    // length, as well as the export.
    const auto started = std::chrono::steady_clock::now();
    MyRecList pictures, songs;
    // Files that cannot be read stay in the lists: the export leaves them out
    // as the program does, and they are named below.
    for (const QString& path : o.pictures) {
        // A picture whose size cannot be read gets 0x0 and stays in the list.
        QSize size = QImageReader(path).size();
        if (!size.isValid()) size = QSize(0, 0);
        PMyRec rec = pictures.append();
        rec->ImageIndex = 4;
        rec->Text = QFileInfo(path).fileName();
        rec->ImageFileName = rec->OriginalImageFileName = QFileInfo(path).absoluteFilePath();
        // Truncated to whole microseconds: 1.0000005 seconds gives 1000000.
        rec->PictureDelay = int64_t(o.display * kSecond);
        rec->TransitionDelay = int64_t(o.transition * kSecond);
        rec->TransitionID = o.transitionId;
        // parseMotion has already held the kind to 0..3 and the direction to 0..8, so both fit in
        // a byte.
        rec->PushPullLen = uint8_t(o.motion);
        rec->LenDirection = uint8_t(o.direction);
        rec->ImageSizeW = size.width();
        rec->ImageSizeH = size.height();
    }
    for (const QString& path : o.songs) {
        AudioDecoder probe;
        probe.open(path);
        PMyRec rec = songs.append();
        rec->ValueType = vtButton;
        rec->ImageIndex = 1;
        rec->Text = QFileInfo(path).fileName();
        rec->ImageFileName = rec->OriginalImageFileName = QFileInfo(path).absoluteFilePath();
        // The song's length comes from the probe; a file that fails to open still gets a record.
        rec->MusicDuration = probe.durationUs();
        // songs.count() is 1 only right after the first append, so the lyrics go to the first song
        // alone.
        if (songs.count() == 1 && !o.lyrics.isEmpty()) rec->LrcFileName = QFileInfo(o.lyrics).absoluteFilePath();
    }

    PicPram table;
    // The table holds this one profile, as both fields of its only row, so ProfileIndex 0 selects
    // it.
    table.setProfiles({ProfileRow{profile, profile}});
    ExportRunnerServices services;
    // Each line is flushed at once, so the export's log keeps its place among the other messages
    // on stderr.
    services.log = [&err](const QString& line) { err << line << "\n"; err.flush(); };
    ExportRunner runner(services);
    ExportOrder order;
    order.pictures = &pictures;
    order.songs = &songs;
    order.table = &table;
    order.ProfileIndex = 0;
    order.OutputMode = uint8_t(o.mode);
    const QFileInfo target(o.output);
    // The folder ends in a slash because the folder and the file name are handed over separately;
    // a relative --output is resolved against the working folder.
    order.OutputPath = target.absolutePath() + QLatin1Char('/');
    order.OutputFileName = target.fileName();

    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    // Measured as soon as the export returns, before the left-out files are listed.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Files the export left out are named whether or not it finished.
    for (const QString& file : runner.leftOut()) err << "left out: " << file << "\n";
    if (!end.finished) {
        err << "export failed: " << QString::fromStdString(end.message) << " " << QString::fromStdString(end.detail)
            << "\n";
        return 1;
    }
    // An export that reports it finished still fails here if the file is missing or empty.
    if (QFileInfo(o.output).size() <= 0) {
        err << "export failed: no file was written at " << o.output << "\n";
        return 1;
    }
    const ExportPlan& plan = runner.plan();
    // The size, frame rate and length come from the runner's plan, so they are what the export
    // produced, not what was asked for.
    out << QStringLiteral("output %1: %2x%3 at %4 fps, %5 s; wall time %6 s\n")
               .arg(o.output)
               .arg(plan.FFrameWidth)
               .arg(plan.FFrameHeight)
               .arg(plan.OutFrameRate)
               .arg(double(runner.outputLength()) / kSecond, 0, 'f', 3)
               .arg(seconds, 0, 'f', 3);
    return 0;
}
