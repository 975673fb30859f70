#include "fuzz/FuzzSupport.h"

#include "platform/base/AppPaths.h"
#include "platform/base/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzzing {

QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

namespace {
QTemporaryDir* g_dir = nullptr;

// The files a target writes are thrown away: syncing each to disk would cap a
// target at a few dozen inputs a second. Every other check of a write stays.
const bool g_noSync = [] {
    SafeWrite::setSyncEnabled(false);
    return true;
}();
}

QString folder() {
    if (!g_dir) {
        // In memory where there is a memory file system: replacing a file by
        // rename makes ext4 write it out, which would cap a target at a few
        // dozen inputs a second.
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                               : QDir::tempPath();
        g_dir = new QTemporaryDir(base + QStringLiteral("/zr-fuzz-XXXXXX"));
        // Removed at exit, also when libFuzzer ends the process after a finding.
        std::atexit([] {
            delete g_dir;
            g_dir = nullptr;
        });
    }
    return g_dir->path();
}

QString writeFile(const QString& name, const QByteArray& content) {
    const QString path = folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    return path;
}

QString text(const uint8_t* data, size_t size) { return QString::fromUtf8(bytes(data, size)); }

void useTemporaryAppPaths() {
    static const bool done = [] {
        QDir().mkpath(folder() + QStringLiteral("/user"));
        AppPaths::setRoot(folder() + QStringLiteral("/user"), folder() + QStringLiteral("/program"));
        QDir().mkpath(folder() + QStringLiteral("/program"));
        return true;
    }();
    (void)done;
}

}  // namespace fuzzing
