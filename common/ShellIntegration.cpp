/*
 * Registers the program's file types with a freedesktop-style desktop. It fills shell templates
 * from the program folder and writes MIME package XML files and a desktop entry under the user's
 * data home, then makes that entry the default in mimeapps.list for each of its types that has no
 * default yet. Every write goes through writeWhenChanged, which leaves identical files alone and
 * records each path written or failed in an AssociationResult. The MIME and desktop databases are
 * refreshed only when something was written. The file also keeps first-run markers in an ini file
 * and opens help, pages and folders through a UrlOpener, reporting failures through Prompts.
 */
#include "common/ShellIntegration.h"

#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/IniFile.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace ShellIntegration {

// A per-user ini file whose keys follow registry-style paths such as the ones in the markers
// below.
QString registryFile() { return AppPaths::userFile(QStringLiteral("registry.ini")); }

// A marker is a key and a value name; whether that value exists in the ini file is what IsFirstRun
// tests.
FirstRunMarker zandrelMarker() { return {QStringLiteral("Software\\Tavorin"), QStringLiteral("202")}; }
FirstRunMarker corviskMarker() { return {QStringLiteral("Software\\Vormaxel"), QStringLiteral("210")}; }

// The first call for a marker writes "1" and returns true; every later call finds the value and
// returns false.
bool IsFirstRun(const FirstRunMarker& marker, const QString& registryPath) {
    IniFile registry(registryPath);
    if (registry.hasKey(marker.key, marker.marker)) return false;
    // A marker that cannot be written makes every start a first run.
    registry.writeString(marker.key, marker.marker, QStringLiteral("1"));
    return true;
}

// Without a QCoreApplication the executable path stays empty, and RegisterFileTypes then skips the
// desktop entry and mimeapps.list.
AssociationPaths defaultPaths() {
    AssociationPaths paths;
    paths.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    paths.templateDir = AppPaths::programFile(QStringLiteral("shell"));
    paths.executable = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    paths.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return paths;
}

// Example: a$b becomes a\$b, then a\\$b after the backslash doubling, and is returned as "a\\$b";
// 50% becomes "50%%".
QString desktopExecArgument(const QString& argument) {
    // Inside double quotes '"', '`', '$' and '\' take a backslash; then the
    // whole line is a desktop-entry string, whose own escape doubles every
    // backslash. A literal '%' is written "%%".
    QString quoted;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

namespace {

// Empty both on failure and for a template over 64 KiB; callers treat empty text as no template
// and skip that file.
QString readTemplate(const QString& dir, const QString& name) {
    QFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) return {};
    return QString::fromUtf8(file.readAll());
}

// Writes text to path unless it already holds exactly that; a write that fails
// goes to result.failed.
void writeWhenChanged(const QString& path, const QString& text, AssociationResult& result) {
    // Files are compared as UTF-8 bytes, and the whole file is read only when its size matches. An
    // unchanged file adds nothing to result.written, so it alone never triggers a database
    // refresh.
    const QByteArray bytes = text.toUtf8();
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes)
        return;
    // The read handle is closed before SafeWrite replaces the file.
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());  // a failure shows in the write
    const SafeWrite::Result written = SafeWrite::writeFile(path, bytes);
    if (written)
        result.written.append(path);
    else
        result.failed.append({path, written.failure});
}

QString mimePackages(const AssociationPaths& paths) { return QDir(paths.dataHome).filePath(QStringLiteral("mime/packages")); }

QString aksPackage(const AssociationPaths& paths) {
    return QDir(mimePackages(paths)).filePath(QStringLiteral("aks-lyrics.xml"));
}

// The description is HTML-escaped because it goes into XML text.
void writeAks(const AssociationPaths& paths, const QString& description, AssociationResult& result) {
    QString text = readTemplate(paths.templateDir, QStringLiteral("aks-lyrics.xml.in"));
    if (text.isEmpty()) return;
    text.replace(QStringLiteral("@COMMENT@"), description.toHtmlEscaped());
    const QString file = aksPackage(paths);
    writeWhenChanged(file, text, result);
}

// The types a desktop entry opens, from its MimeType line.
QStringList mimeTypesOf(const QString& entry) {
    // Only the first MimeType line counts. Example: "MimeType=text/x-aks;text/plain;" gives
    // text/x-aks and text/plain, and the empty part after the last ';' is dropped.
    for (const QString& line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("MimeType=")))
            return line.mid(9).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return {};
}

// Makes application the default of each type in mimeapps.list's [Default
// Applications] that names none yet; whatever the user chose stays, and so
// does every other line of the file.
void setDefaultsWhereUnset(const QString& list, const QString& application, const QStringList& types,
                           AssociationResult& result) {
    // A list above 1 MiB is left untouched.
    constexpr qint64 MaxListBytes = 1 << 20;
    QFile file(list);
    QString text;
    // A missing list starts as empty text; one that exists but does not open as a regular file is
    // left alone.
    if (RegularFile::open(file)) {
        if (file.size() > MaxListBytes) return;  // not ours to rewrite
        text = QString::fromUtf8(file.readAll());
    } else if (QFileInfo::exists(list)) {
        return;
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops the empty piece after the final newline, so the join plus '\n' below puts that newline
    // back once.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QString section = QStringLiteral("[Default Applications]");
    // The header must match a whole line exactly. Otherwise a new section is appended at the end.
    qsizetype start = lines.indexOf(section);
    if (start < 0) {
        lines << section;
        start = lines.size() - 1;
    }
    // Scans up to the next line that starts with '[', collecting each key before an '='; a line
    // starting with '=' names nothing.
    qsizetype end = start + 1;
    QStringList named;
    for (; end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('[')); ++end)
        if (const qsizetype eq = lines[end].indexOf(QLatin1Char('=')); eq > 0) named << lines[end].left(eq).trimmed();
    // After the section's last entry, before blank lines that part it from the next.
    while (end > start + 1 && lines[end - 1].trimmed().isEmpty()) --end;
    // Example: types a and b with a already named gives just "b=zandrel.desktop;".
    QStringList added;
    for (const QString& type : types)
        if (!named.contains(type)) added << type + QLatin1Char('=') + application + QLatin1Char(';');
    if (added.isEmpty()) return;
    // The new lines keep the order of types and go in one after another at end.
    for (qsizetype i = 0; i < added.size(); ++i) lines.insert(end + i, added[i]);
    writeWhenChanged(list, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), result);
}

}  // namespace

// The aks package comes first, then the document types, then the desktop entry and its defaults.
// aksExisted is taken before anything is written.
AssociationResult RegisterFileTypes(const AssociationPaths& paths, ProgramLauncher* launcher) {
    AssociationResult result;
    if (paths.dataHome.isEmpty()) return result;
    result.aksExisted = QFileInfo::exists(aksPackage(paths));
    writeAks(paths, QStringLiteral("カラオケ歌詞ファイル"), result);

    const QString documents = readTemplate(paths.templateDir, QStringLiteral("zandrel-documents.xml.in"));
    if (!documents.isEmpty()) {
        const QString file = QDir(mimePackages(paths)).filePath(QStringLiteral("zandrel-documents.xml"));
        writeWhenChanged(file, documents, result);
    }

    QString entry = readTemplate(paths.templateDir, QStringLiteral("zandrel.desktop.in"));
    if (!entry.isEmpty() && !paths.executable.isEmpty()) {
        entry.replace(QStringLiteral("@EXEC@"), desktopExecArgument(paths.executable));
        const QString file = QDir(paths.dataHome).filePath(QStringLiteral("applications/zandrel.desktop"));
        writeWhenChanged(file, entry, result);
        if (!paths.configHome.isEmpty())
            setDefaultsWhereUnset(QDir(paths.configHome).filePath(QStringLiteral("mimeapps.list")),
                                  QStringLiteral("zandrel.desktop"), mimeTypesOf(entry), result);
    }

    // Both tools are started detached and not waited for; notified only says they were started.
    if (!result.written.isEmpty() && launcher) {
        launcher->startDetached(QStringLiteral("update-mime-database"),
                                {QDir(paths.dataHome).filePath(QStringLiteral("mime"))});
        launcher->startDetached(QStringLiteral("update-desktop-database"),
                                {QDir(paths.dataHome).filePath(QStringLiteral("applications"))});
        result.notified = true;
    }
    return result;
}

// One user message per failed file, one per line; empty when nothing failed.
QString failureMessage(const AssociationResult& result, const SafeWrite::Texts& texts) {
    QStringList lines;
    for (const AssociationResult::Failed& f : result.failed) lines << SafeWrite::userMessage(texts, f.file, f.failure);
    return lines.join(QLatin1Char('\n'));
}

// Writes the aks package alone, with a caller-given description, and starts no database refresh.
AssociationResult RegisterAksFileType(const AssociationPaths& paths, const QString& description) {
    AssociationResult result;
    if (paths.dataHome.isEmpty()) return result;
    result.aksExisted = QFileInfo::exists(aksPackage(paths));
    writeAks(paths, description, result);
    return result;
}

// Sorvel_Help.chm is tried before Help.chm; the first that exists is handed to the opener and true
// is returned.
bool openHelp(const QString& programDir, UrlOpener& opener, Prompts& prompts, const QString& notFoundText) {
    for (const QString& name : {QStringLiteral("Sorvel_Help.chm"), QStringLiteral("Help.chm")}) {
        const QString path = QDir(programDir).filePath(name);
        if (QFileInfo::exists(path)) {
            opener.openUrl(QUrl::fromLocalFile(path));
            return true;
        }
    }
    prompts.error(notFoundText);
    return false;
}

// Opens the folder that holds the file; an empty name gives false without calling the opener.
bool openFileLocation(const QString& file, UrlOpener& opener) {
    if (file.isEmpty()) return false;
    return opener.openFolder(QFileInfo(file).absolutePath());
}

// With no prompts a failed open is only reported by the return value.
bool openPage(const QUrl& page, UrlOpener& opener, Prompts* prompts, const QString& noBrowserText,
              QObject* owner) {
    if (opener.openUrl(page)) return true;
    // On a line of its own, as the user reads it, so that it can be copied whole.
    if (prompts)
        prompts->showOver(owner, DelphiFormat::format(noBrowserText, {QLatin1Char('\n') + page.toDisplayString()}),
                          Prompts::Icon::Error, Prompts::Buttons::Ok);
    return false;
}

// A null opener counts as a failed open, so the message is still shown when prompts is given. The
// folder appears on a line of its own in native separators.
bool openFolder(const QString& folder, UrlOpener* opener, Prompts* prompts, const QString& noFileManagerText,
                QObject* owner) {
    if (opener && opener->openFolder(folder)) return true;
    if (!prompts) return false;
    const QString text = DelphiFormat::format(noFileManagerText, {QLatin1Char('\n') + QDir::toNativeSeparators(folder)});
    prompts->showOver(owner, text, Prompts::Icon::Error, Prompts::Buttons::Ok);
    return false;
}

}  // namespace ShellIntegration
