// Zandrel as main() runs it, with the files of <media> chosen in its add
// dialogs (photo*.jpg, then clip*.mp4), busy with one step when the test sends
// its signal:
//   zandrel_signal_child apply-all <media>   the edit dialog of the first photo
//       copies its left-right flip to all others; "ready" once the first other
//       photo is written
// After the program's own end it prints "ended" and how many other photos
// apply-all wrote.
//   zandrel_signal_child first-box   no file may grow (a full disk): prints the
//       title of the first box the program raises, "box <title>", and ends
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/ZandrelProgram.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FullDisk.h"

#include <QMessageBox>

namespace {

void say(const QByteArray& line) {
    std::puts(line.constData());
    std::fflush(stdout);
}

void waitWhile(const std::function<bool()>& condition) {
    while (condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

QStringList filesIn(const QDir& dir, const QString& pattern) {
    QStringList files;
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name)) files << dir.filePath(name);
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && args[1] == QLatin1String("first-box")) {
        const testing_support::FileSizeLimit full(0);
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                say("box " + box->windowTitle().toUtf8());
                std::_Exit(0);
            }
        });
        watch.start();
        runZandrel(app);
        say("no box");
        return 0;
    }
    if (args.size() < 3 || args[1] != QLatin1String("apply-all")) return 2;
    const QDir media(args[2]);

    testing_support::FakeFileDialogs dialogs;
    dialogs.openFilesResults.push_back(filesIn(media, QStringLiteral("photo*.jpg")));
    dialogs.openFilesResults.push_back(filesIn(media, QStringLiteral("clip*.mp4")));
    int written = 0;

    ZandrelStart start;
    start.fileDialogs = &dialogs;
    start.shown = [&](TfrmSorvel& w) {
        // From the event loop, as the clicks of a user would come.
        QTimer::singleShot(0, &w, [&] {
            const auto loading = [&] { return !w.frmImageList || w.frmImageList->isLoading(); };
            waitWhile(loading);
            w.btnAddImageFile->click();
            waitWhile(loading);
            w.btnAddVideoFiles->click();
            waitWhile(loading);
            // The edit dialog is modal: it is driven from a timer while it runs.
            QTimer drive;
            drive.setInterval(5);
            QObject::connect(&drive, &QTimer::timeout, [&] {
                auto* edit = qobject_cast<TfrmEdit*>(QApplication::activeModalWidget());
                if (!edit) return;
                drive.stop();
                edit->chbFlipReverse->click();
                edit->popupHori->trigger();
                QObject::connect(edit->spSkinGauge1, &QProgressBar::valueChanged, [&](int value) {
                    if (written == 0 && value > 0) say("ready");
                    written = value;
                });
                edit->btnApplication->click();
            });
            drive.start();
            emit w.frmImageList->editImage(0);
        });
    };
    const int code = runZandrel(app, start);
    say("ended " + QByteArray::number(written));
    return code;
}
