#pragma once
#include <QIcon>
#include <QPixmap>

// The main window's pictures, drawn rather than shipped: flat line icons in the
// skin's colours.
namespace SorvelIcons {

enum class Kind {
    AddImage, AddVideo, AddAudio, Remove, Lyrics, Template, Options, Share, Tools,
    Folder, Preview, Start, Picture, Film, Music, Logo
};

QIcon icon(Kind kind);
QPixmap pixmap(Kind kind, int size, bool disabled = false);

}  // namespace SorvelIcons
