#pragma once
// The lists a recovery child writes in round k: every round differs from the
// one before in its items, times and whether it has songs, so a restored copy
// tells exactly which round it holds.
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/MyRec.h"

#include <QDir>
#include <QString>

namespace recovery_lists {

inline QString mediaFile(const QString& root, int i) { return QDir(root).filePath(QStringLiteral("media/p%1.png").arg(i)); }
inline QString songFile(const QString& root) { return QDir(root).filePath(QStringLiteral("media/song.wav")); }

inline void fill(int round, const QString& root, MyRecList& pictures, MyRecList& songs, ItemIdCounters& ids) {
    pictures.clear();
    songs.clear();
    const int count = 2 + round % 3;
    for (int i = 0; i < count; ++i) {
        PMyRec r = pictures.append();
        r->ValueType = vtNone;
        r->ImageIndex = 4;
        r->Id = QStringLiteral("Pictrues%1").arg(ids.nextPicture());
        r->OriginalImageFileName = r->ImageFileName = mediaFile(root, i);
        r->Text = QStringLiteral("round %1 item %2 \t%3").arg(round).arg(i).arg(QStringLiteral("\n"));
        r->PictureDelay = int64_t(round + 1) * 100000 + i;
        r->TransitionDelay = 200000 + round;
        r->TransitionID = 1 + (round + i) % 176;
        r->Rotate = (round % 4) * 90;
        r->ImageSizeW = 64;
        r->ImageSizeH = 48;
    }
    if (round % 2 == 0) {
        PMyRec s = songs.append();
        s->ValueType = vtButton;
        s->ImageIndex = 1;
        s->Id = QStringLiteral("Musics%1").arg(ids.nextMusic());
        s->OriginalImageFileName = s->ImageFileName = songFile(root);
        s->Text = QStringLiteral("song of round %1").arg(round);
        s->MusicDuration = int64_t(2400) * 1000000 + round;  // 40 minutes
    }
}

}  // namespace recovery_lists
