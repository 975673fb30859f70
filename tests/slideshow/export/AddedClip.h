#pragma once
// A clip put into the picture list as the clip command puts it there: its
// size is the one its thumbnail reads.
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "tests/support/FakeServices.h"

#include <gtest/gtest.h>

namespace export_end_to_end {

// The record added, or null (a test failure) when the clip was not added.
inline PMyRec AddClipAsTheCommandDoes(const QString& path, MyRecList& pictures, MyRecList& songs) {
    const ThumbnailResult thumbnail = MakeClipThumbnail(path);
    EXPECT_TRUE(thumbnail.ok) << path.toStdString();
    testing_support::FakeClock clock;
    TemplateRandom random(clock);
    ItemIdCounters ids;
    AddingTarget target;
    target.pictures = &pictures;
    target.songs = &songs;
    target.ids = &ids;
    target.random = &random;
    if (AddImagesToList({path}, {thumbnail.sizeText}, true, 0, target) != 1) {
        ADD_FAILURE() << "not added: " << path.toStdString();
        return nullptr;
    }
    return pictures.at(pictures.count() - 1);
}

}  // namespace export_end_to_end
