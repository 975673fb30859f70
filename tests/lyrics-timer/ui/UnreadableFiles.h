#pragma once
// Files a file dialog can hand over that cannot be read, and the box that
// names each one.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/stat.h>
#include <vector>

#include "lyrics-timer/ui/LyricsLanguage.h"
#include "platform/base/DelphiFormat.h"
#include "tests/support/TempDir.h"

namespace unreadable_files {

struct Case {
    const char* name;
    QString path;
    QString message;
};

// Each named with ext: one removed since it was written, a folder, a pipe
// nothing writes to (a reader that opens it waits for ever) and a link to this
// process's memory, which opens but fails at the first read (address 0 is
// never mapped), even for root.
inline std::vector<Case> cases(const testing_support::TempDir& dir, const QString& ext) {
    const auto told = [](const QString& path, const QString& why) {
        return DelphiFormat::format(LangDialogReadFailed, {path, why});
    };
    const QString gone = dir.write("gone" + ext, "words\n");
    QFile::remove(gone);
    const QString folder = dir.file("folder" + ext);
    QDir().mkpath(folder);
    const QString pipe = dir.file("pipe" + ext);
    if (!QFileInfo::exists(pipe)) ::mkfifo(QFile::encodeName(pipe).constData(), 0644);
    const QString memory = dir.file("memory" + ext);
    if (!QFileInfo::exists(memory)) QFile::link(QStringLiteral("/proc/self/mem"), memory);
    return {
        {"removed", gone, told(gone, LangDialogReadMissing)},
        {"a folder", folder, told(folder, LangDialogReadNotFile)},
        {"a pipe", pipe, told(pipe, LangDialogReadNotFile)},
        {"a read error", memory, told(memory, LangDialogReadOther)},
    };
}

}  // namespace unreadable_files
