#pragma once
#include <QString>

// Where the programs find their files.
// - programDir(): read-only data beside the executable (Languages/, KVTP.kvp,
//   pictures/, Template/, skins/); the build copies resources/ there.
// - userDir(): the per-user writable folder (XDG config) for what the programs
//   keep between runs: settings, item lists, the registry stand-in.
// - cacheDir(): the per-user cache (XDG cache) for temporary work folders.
// Tests point all of them at a temporary folder with setRoot().
namespace AppPaths {

// "zandrel" or "corvisk": names the per-user folders. Set once in main().
void setApplication(const QString& name);
QString application();

QString programDir();
QString userDir();
QString cacheDir();

// A path below one of the folders; the folder is created when missing.
QString programFile(const QString& relative);
QString userFile(const QString& relative);
QString cacheFile(const QString& relative);

// Tests: program data from dataDir (empty keeps the executable's folder),
// user and cache folders below root.
void setRoot(const QString& root, const QString& dataDir = QString());
void setProgramDir(const QString& dir);
void reset();

}  // namespace AppPaths
