#pragma once
#include <QString>
#include <QList>
#include <QStringList>

#include "platform/base/SafeWrite.h"

class ProgramLauncher;
class QObject;
class QUrl;
class Prompts;
class UrlOpener;

// How the programs tie into the desktop: the first-run marker in the
// registry stand-in, file associations as freedesktop desktop entry and
// shared-mime-info packages, help, home page and showing a file's folder.
namespace ShellIntegration {

// The registry stand-in: an IniFile in the per-user config folder whose
// sections are key paths.
QString registryFile();

struct FirstRunMarker {
    QString key;     // "Software\\Tavorin"
    QString marker;  // "202"
};
FirstRunMarker zandrelMarker();
FirstRunMarker corviskMarker();

// True exactly when the marker was missing (it is created now), and when the
// registry stand-in cannot be written.
bool IsFirstRun(const FirstRunMarker& marker, const QString& registryPath = registryFile());

// Where the association files go: the user's XDG data folder
// (~/.local/share), or a folder that tests give.
struct AssociationPaths {
    QString dataHome;      // holds applications/ and mime/packages/
    QString templateDir;   // the templates, shell/ beside the program
    QString executable;    // the program the documents open with
    QString configHome;    // holds mimeapps.list, the user's default program per type; empty: left alone
};
AssociationPaths defaultPaths();

// Quotes one argument of a desktop entry's Exec line.
QString desktopExecArgument(const QString& argument);

struct AssociationResult {
    bool aksExisted = false;
    QStringList written;  // files written because they were missing or changed
    struct Failed {
        QString file;
        SafeWrite::Failure failure;
    };
    QList<Failed> failed;  // files that needed writing and could not be written
    bool notified = false;
};

// The user's message for the files that could not be written, one line each;
// empty when none failed.
QString failureMessage(const AssociationResult& result, const SafeWrite::Texts& texts);

// Zandrel: its documents (.pad, .padx) with an open command, and the AKS
// lyrics type; Zandrel becomes the default program of each document type the
// user's mimeapps.list names no default for. Files are written only when
// missing or different; when something was written the desktop's databases
// are refreshed through launcher (may be null).
AssociationResult RegisterFileTypes(const AssociationPaths& paths, ProgramLauncher* launcher);
// Corvisk: the AKS lyrics type with its description; no refresh.
AssociationResult RegisterAksFileType(const AssociationPaths& paths, const QString& description);

// Zandrel's help: "Sorvel_Help.chm", else "Help.chm" from programDir. False
// (and the error shown) when neither exists.
bool openHelp(const QString& programDir, UrlOpener& opener, Prompts& prompts, const QString& notFoundText);

// Shows the folder holding file; nothing for an empty name.
bool openFileLocation(const QString& file, UrlOpener& opener);

// Opens a page the user asked for in the browser. When none can be started
// the user is told so through prompts (may be null), with the address to open
// by hand in place of noBrowserText's "%s". Pages the program opens by itself
// go to the opener directly and stay silent. owner, when given, is the window
// the box goes over (the one the user clicked in).
bool openPage(const QUrl& page, UrlOpener& opener, Prompts* prompts, const QString& noBrowserText,
              QObject* owner = nullptr);

// Opens a folder the user asked to see in the file manager. When nothing can
// show it (or there is no opener) the user is told so through prompts (may be
// null), with the folder's path in place of noFileManagerText's "%s", on a
// line of its own.
bool openFolder(const QString& folder, UrlOpener* opener, Prompts* prompts, const QString& noFileManagerText,
                QObject* owner = nullptr);

}  // namespace ShellIntegration
