/*
 * Keeps process-wide folder settings in one State, created on first use and guarded by its mutex,
 * and resolves the program, user and cache folders from it. Each getter reads the settings under
 * the lock. The user and cache folders fall back to the generic config or cache location joined
 * with the application name, and are created after the lock is released. setRoot, setProgramDir
 * and reset change or clear the overrides, and the file helpers join a relative path below a
 * folder.
 */
#include "platform/base/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace AppPaths {
namespace {

struct State {
    QMutex mutex;
    QString application = QStringLiteral("zandrel");
    QString programDir;
    QString userDir;
    QString cacheDir;
};

State& state() {
    // A function-local static is initialised on the first call, and C++ makes that initialisation
    // thread-safe, so the mutex exists before any lock is taken.
    static State s;
    return s;
}

QString ensure(const QString& dir) {
    QDir().mkpath(dir);
    return dir;
}

QString below(const QString& dir, const QString& relative) {
    const QString full = QDir(dir).filePath(relative);
    return full;
}

}  // namespace

void setApplication(const QString& name) {
    QMutexLocker lock(&state().mutex);
    state().application = name;
}

QString application() {
    QMutexLocker lock(&state().mutex);
    return state().application;
}

QString programDir() {
    QMutexLocker lock(&state().mutex);
    if (!state().programDir.isEmpty()) return state().programDir;
    // With no override, the executable's folder is used, which needs a QCoreApplication instance;
    // before one exists, the working directory is returned.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString userDir() {
    QString dir;
    {
        QMutexLocker lock(&state().mutex);
        dir = state().userDir;
        if (dir.isEmpty())
            dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
                  state().application;
    }
    // The folder is created on every call, outside the lock, so a folder given by setRoot or by
    // the default is created when it is first asked for.
    return ensure(dir);
}

QString cacheDir() {
    QString dir;
    {
        QMutexLocker lock(&state().mutex);
        dir = state().cacheDir;
        if (dir.isEmpty())
            dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') +
                  state().application;
    }
    return ensure(dir);
}

QString programFile(const QString& relative) { return below(programDir(), relative); }
QString userFile(const QString& relative) { return below(userDir(), relative); }
QString cacheFile(const QString& relative) { return below(cacheDir(), relative); }

void setRoot(const QString& root, const QString& dataDir) {
    QMutexLocker lock(&state().mutex);
    // User and cache folders become config and cache below root; an empty dataDir leaves the
    // program folder setting as it was.
    state().userDir = QDir(root).filePath(QStringLiteral("config"));
    state().cacheDir = QDir(root).filePath(QStringLiteral("cache"));
    if (!dataDir.isEmpty()) state().programDir = dataDir;
}

void setProgramDir(const QString& dir) {
    QMutexLocker lock(&state().mutex);
    state().programDir = dir;
}

void reset() {
    QMutexLocker lock(&state().mutex);
    state().programDir.clear();
    state().userDir.clear();
    state().cacheDir.clear();
}

}  // namespace AppPaths
