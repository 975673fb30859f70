// Writes recovery copies or documents round after round until it is killed;
// the recovery tests kill it with SIGKILL at the moments they choose.
//   recovery_child <root> copies|document|export
// <root>/done holds the number of the last round whose write completed. Each
// round prints "writing N" before its write and "done N" once it is marked.
#include "platform/base/AppPaths.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Profile.h"
#include "slideshow/project/Recovery.h"
#include "tests/slideshow/project/helpers/RecoveryLists.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

// The flush after each line lets the test reading this process's output see the line at once, even
// if SIGKILL follows straight after.
void say(const char* what, int round) {
    std::fprintf(stdout, "%s %d\n", what, round);
    std::fflush(stdout);
}

// QSaveFile writes to a temporary file and replaces "done" only on commit. A kill during the write
// leaves the previous round's number in place, and "done N" is printed only after the commit
// succeeded.
void markDone(const QString& root, int round) {
    QSaveFile f(QDir(root).filePath(QStringLiteral("done")));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(round));
        if (f.commit()) say("done", round);
    }
}

// Export profile text used for both fields of the one row in the export table in export mode.
const QString kRawProfile =
    QStringLiteral("Raw AVI||avi&avi@64*48&rawvideo -pix_fmt bgra&25&pcm_s16le+64*48&rawvideo&25&pcm_s16le");

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Too few arguments end the process with 2, the same code as an unknown mode.
    if (argc < 3) return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    AppPaths::setRoot(root);
    const Recovery::Files files = Recovery::defaultFiles();
    // Packs the folder into the document through DocumentPackage, passing null as the third
    // argument and handing any failure back through the caller's pointer.
    const Recovery::Packer pack = [](const QString& folder, const QString& document, SafeWrite::Failure* failure) {
        return DocumentPackage::PackFolder(folder, document, nullptr, failure);
    };
    MyRecList pictures, songs;
    ItemIdCounters ids;
    // Removes a "done" left by an earlier run, so the test never reads an old round number as this
    // run's.
    QFile::remove(QDir(root).filePath(QStringLiteral("done")));
    std::fprintf(stdout, "started\n");
    std::fflush(stdout);
    // Runs until the process is killed; the only other exit is an unknown mode. The "writing" line
    // comes before the mode check, so an unknown mode prints "writing 0" and then returns 2.
    for (int round = 0;; ++round) {
        recovery_lists::fill(round, root, pictures, songs, ids);
        say("writing", round);
        if (mode == QLatin1String("copies")) {
            if (Recovery::WriteRecoveryCopy(Recovery::takeSnapshot(pictures, songs, nullptr), files, pack))
                markDone(root, round);
        } else if (mode == QLatin1String("document")) {
            DocumentPackage::SaveOptions options;
            options.workFolder = QDir(root).filePath(QStringLiteral("save"));
            if (DocumentPackage::SaveDocument(pictures, songs, nullptr, QDir(root).filePath(QStringLiteral("album.padx")),
                                              true, options)
                    .ok)
                markDone(root, round);
        } else if (mode == QLatin1String("export")) {
            // As the export start does: the copy is written beside the export.
            TAutoSaveList* worker = Recovery::StartRecoveryCopy(pictures, songs, nullptr, files, pack);
            // Set by the worker's saved signal. DirectConnection runs the lambda at the emit
            // instead of queueing it on this thread's event loop, which this loop does not spin.
            bool copied = false;
            QObject::connect(worker, &TAutoSaveList::saved, &app, [&](bool ok) { copied = ok; },
                             Qt::DirectConnection);
            PicPram table;
            table.setProfiles({ProfileRow{kRawProfile, kRawProfile}});
            ExportRunner runner;
            ExportOrder order;
            order.pictures = &pictures;
            order.songs = &songs;
            order.table = &table;
            order.OutputMode = 1;
            order.OutputPath = QDir(root).filePath(QStringLiteral("out")) + QLatin1Char('/');
            order.OutputFileName = QStringLiteral("show.avi");
            // Creates out/ before the export runs.
            QDir().mkpath(order.OutputPath);
            RunExportToEnd(runner, order);
            // Waits for the copy started beside the export, so that copied holds its outcome
            // before the round is marked.
            Recovery::WaitForRunningCopies();
            if (copied) markDone(root, round);
        } else {
            return 2;
        }
    }
}
