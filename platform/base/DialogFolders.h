#pragma once
#include <QString>

// Where open and save dialogs start. Settings remember the folder of the last
// file picked; a fresh install has none, or one below the program's own folder,
// which holds no user files on a Linux system. Then a dialog starts in the
// user's folder for that kind of file, else in the home folder.
namespace DialogFolders {

struct UserFolders {
    QString program;  // the program's data folder: never a start folder
    QString home;
    QString music;
    QString pictures;
    QString videos;
    // The folders of this user and program (XDG user folders).
    static UserFolders current();
};

enum class FileKind { Any, Audio, Picture, Video };

// The kind of the first pattern of a dialog filter ("Songs (*.mp3 *.wav)") that
// names a known extension. Lyrics files count as audio: they lie beside songs.
FileKind kindOfFilter(const QString& filter);

// The folder to start in when the caller asks for requested.
QString startFolder(const QString& requested, const QString& filter, const UserFolders& folders);
// The same for a suggested file of a save dialog: its folder may be replaced,
// its name is kept.
QString startFile(const QString& suggested, const QString& filter, const UserFolders& folders);

}  // namespace DialogFolders
