#pragma once
#include "platform/base/AppPaths.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/lyrics/LRCUnit.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <functional>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QColor>
#include <QImage>

namespace testing_support {

// A program folder with the shipped language texts and output profiles beside
// a user folder, both inside dir, so the window built as main() builds it reads
// what an installed program reads. Returns the program folder.
inline QString prepareProgramFolders(const TempDir& dir) {
    const QString program = dir.file(QStringLiteral("program"));
    QDir().mkpath(program + QStringLiteral("/Languages"));
    const QString shipped = QCoreApplication::applicationDirPath();
    QFile::copy(shipped + QStringLiteral("/KVTP.kvp"), program + QStringLiteral("/KVTP.kvp"));
    QFile::copy(shipped + QStringLiteral("/Languages/Sorvel_JPN.lang"),
                program + QStringLiteral("/Languages/Sorvel_JPN.lang"));
    AppPaths::setRoot(dir.file(QStringLiteral("user")), program);
    return program;
}

// A small plain picture pic<i>.png in dir, a shade of blue that differs by i.
// Written beside and renamed over the old one: a window may be reading the
// same picture (a list restored at its start), and a file rewritten in place
// reads as damaged halfway.
inline QString writePicture(const TempDir& dir, int i) {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(QColor(40 * i, 120, 200));
    const QString file = dir.file(QStringLiteral("pic%1.png").arg(i));
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && img.save(&out, "PNG")) out.commit();
    return file;
}

// One key of the settings file's options, as a user left it before the start.
inline void writeOption(const QString& key, const QString& value) {
    SlideshowSettings settings;
    settings.Init();
    settings.SaveOptionsToINI(key, value);
}

// Runs action and gives the song label of each lyrics dialog it opened (each
// is cancelled at once), in order; empty when none opened.
inline QStringList lyricsDialogsOpenedBy(const std::function<void()>& action) {
    QStringList shown;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (auto* frm = dynamic_cast<TLRCFrm*>(QApplication::activeModalWidget())) {
            shown << frm->lblMusicFile->text();
            frm->reject();
        }
    });
    watch.start();
    action();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return shown;
}

}  // namespace testing_support
