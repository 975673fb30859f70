/*
 * Tests the clip settings dialog TfrmEditVideo. loadFrom sets the keep-audio box and two volume
 * spin boxes from a clip record, and storeTo writes the box back to keepAudio and the volumes to
 * Volume and Volume0. The box is enabled only for a clip with audio and is checked only when that
 * clip also keeps it; the volume boxes are enabled with it. editClip returns false for a record
 * that is not a clip and leaves it unchanged.
 */
#include "slideshow/ui/edit/ClipSettingsFrm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

TEST(ClipSettingsFrm, OpeningFollowsTheClipsSound)
{
    struct Case {
        bool hasAudio, keepAudio;
        bool boxEnabled, boxChecked;
    };
    // A clip without audio cannot keep it even if the record says so: the box stays unchecked, and
    // storeTo clears keepAudio.
    const Case cases[] = {
        {false, false, false, false},
        {false, true, false, false},
        {true, false, true, false},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasAudio << c.keepAudio);
        TMyRec rec;
        rec.isVideo = true;
        rec.hasAudio = c.hasAudio;
        rec.keepAudio = c.keepAudio;
        rec.Volume = 80;
        rec.Volume0 = 20;
        TfrmEditVideo dlg;
        dlg.loadFrom(rec);
        EXPECT_EQ(dlg.chbEnableAudio->isEnabled(), c.boxEnabled);
        EXPECT_EQ(dlg.chbEnableAudio->isChecked(), c.boxChecked);
        EXPECT_EQ(dlg.spSkinSpinEdit1->isEnabled(), c.boxChecked);
        EXPECT_EQ(dlg.spSkinSpinEdit2->isEnabled(), c.boxChecked);
        // The volumes are loaded whether or not their boxes are enabled.
        EXPECT_EQ(dlg.spSkinSpinEdit1->value(), 80);
        EXPECT_EQ(dlg.spSkinSpinEdit2->value(), 20);
        dlg.storeTo(rec);
        EXPECT_EQ(bool(rec.keepAudio), c.boxChecked);
    }
}

TEST(ClipSettingsFrm, CheckingTheBoxEnablesTheVolumesAndOkStoresThem)
{
    TMyRec rec;
    rec.isVideo = true;
    rec.hasAudio = true;
    TfrmEditVideo dlg;
    dlg.loadFrom(rec);
    // hasAudio with keepAudio false starts unchecked; one click checks the box and enables the
    // volumes and their labels.
    dlg.chbEnableAudio->click();
    EXPECT_TRUE(dlg.spSkinSpinEdit1->isEnabled());
    EXPECT_TRUE(dlg.lblVol1->isEnabled());
    EXPECT_TRUE(dlg.spSkinStdLabel2->isEnabled());
    dlg.spSkinSpinEdit1->setValue(150);  // beyond the range: kept at 100
    dlg.spSkinSpinEdit2->setValue(35);
    // tag stays 0 until OK sets it to 1.
    EXPECT_EQ(dlg.tag(), 0);
    dlg.btnOK->click();
    EXPECT_EQ(dlg.tag(), 1);
    dlg.storeTo(rec);
    EXPECT_TRUE(rec.keepAudio);
    EXPECT_EQ(rec.Volume, 100);
    EXPECT_EQ(rec.Volume0, 35);
}

TEST(ClipSettingsFrm, PicturesAreIgnored)
{
    TMyRec rec;
    rec.Volume = 7;
    // A record without isVideo is not a clip: editClip returns false and leaves Volume at 7.
    EXPECT_FALSE(TfrmEditVideo::editClip(rec, nullptr));
    EXPECT_EQ(rec.Volume, 7);
}
