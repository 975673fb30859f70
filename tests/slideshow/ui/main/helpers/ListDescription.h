#pragma once
#include "slideshow/project/MyRec.h"

#include <QFileInfo>
#include <QStringList>

namespace test_lists {

// The picture list as the recovery tests compare it: order, file and what arranging changes.
inline QStringList describe(const MyRecList& pictures) {
    QStringList out;
    for (int i = 0; i < pictures.count(); ++i) {
        const TMyRec& r = *pictures.at(i);
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(QFileInfo(r.OriginalImageFileName).fileName())
                   .arg(r.PictureDelay)
                   .arg(r.TransitionID)
                   .arg(r.ImageSizeW)
                   .arg(r.ImageSizeH);
    }
    return out;
}

}  // namespace test_lists
