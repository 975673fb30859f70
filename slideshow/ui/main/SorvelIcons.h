#pragma once
#include <QIcon>
#include <QPixmap>

// The main window's pictures, drawn rather than shipped: flat line icons in the
// skin's colours.
namespace SorvelIcons {

enum class Kind {
    AddImage, AddVideo, AddAudio, Remove, Lyrics, Template, Options, Share, Tools,
    Folder, Preview, Start, Picture, Film, Music, Logo, Help
};

QIcon icon(Kind kind);
// The format badge of a profile list row: 0 MP4, 1 and 2 MPEG (DVD, VCD),
// 3 FLV, 4 SWF, 5 and 7 AVI, 6 WMV, 8 iPad, 9 iPhone; others as 0.
QIcon formatIcon(int index);
// The badge of each row of the shipped profile table; rows past it take 0.
int formatIconOfRow(int row);
QPixmap pixmap(Kind kind, int size, bool disabled = false);

}  // namespace SorvelIcons
