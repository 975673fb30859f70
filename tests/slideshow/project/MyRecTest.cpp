#include "slideshow/project/MyRec.h"

#include <gtest/gtest.h>

TEST(MyRec, NewRecordIsZeroAndFlagsAreMinusOneWhenTrue) {
    TMyRec rec;
    EXPECT_EQ(rec.ValueType, vtNone);
    EXPECT_EQ(rec.TransitionID, 0);
    EXPECT_EQ(rec.PictureDelay, 0);
    EXPECT_FALSE(rec.isVideo);
    EXPECT_EQ(rec.isVideo.raw(), 0);
    EXPECT_TRUE(rec.Text.isEmpty());

    rec.keepAudio = true;
    EXPECT_EQ(rec.keepAudio.raw(), -1);
    // Stored files may hold any non-zero value for true.
    rec.hasAudio = Flag32::fromRaw(1);
    EXPECT_TRUE(rec.hasAudio);
    EXPECT_EQ(int(vtDate), 7);
}

TEST(MyRecList, RecordsKeepTheirAddressWhileTheListChanges) {
    MyRecList list;
    std::vector<PMyRec> made;
    for (int i = 0; i < 8; ++i) {
        made.push_back(list.append());
        made.back()->Text = QString::number(i);
    }
    PMyRec held = list.at(5);
    ASSERT_TRUE(list.remove(0));
    for (int i = 0; i < 1000; ++i) list.append();  // growth must not move records
    EXPECT_EQ(held, made[5]);
    EXPECT_EQ(held->Text, QStringLiteral("5"));
    EXPECT_EQ(list.indexOf(held), 4);

    ASSERT_TRUE(list.move(4, 0));
    EXPECT_EQ(list.at(0), held);
    EXPECT_EQ(list.at(1)->Text, QStringLiteral("1"));
    ASSERT_TRUE(list.move(0, 6));
    EXPECT_EQ(list.indexOf(held), 6);

    struct Bad {
        int from, to;
    };
    for (Bad b : {Bad{-1, 0}, Bad{0, -1}, Bad{list.count(), 0}, Bad{0, list.count()}}) {
        SCOPED_TRACE(testing::Message() << b.from << " -> " << b.to);
        EXPECT_FALSE(list.move(b.from, b.to));
    }
    EXPECT_FALSE(list.remove(list.count()));
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at(list.count()), nullptr);
    EXPECT_EQ(list.indexOf(nullptr), -1);

    list.clear();
    EXPECT_TRUE(list.isEmpty());
}
