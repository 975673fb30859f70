/*
 * Tests the encoder settings of one profile row, through EncoderSettingsModel and through the
 * TfrmSettings dialog. A profile string is the head, then the chosen frame size, video encoder,
 * frame rate and audio encoder joined by '&', then '+' and the same four fields as '|'-separated
 * lists of offered values; empty lists mean the designed lists. The fixture points AppPaths at a
 * temp dir so the settings file written on OK lands there, and with() puts the string under test
 * in row 1 beside an untouched row 0.
 */
#include "slideshow/ui/output/SettingsFrm.h"

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

namespace {

const QString kHead = QStringLiteral("MP4 Video||mp4&mp4@");

class EncoderSettingsTest : public testing::Test {
protected:
    void SetUp() override { AppPaths::setRoot(dir.path()); }
    void TearDown() override { AppPaths::reset(); }

    SlideshowSettings& with(const QString& current, const QString& shipped = QString()) {
        // Row 0 must stay unchanged while the tests work on row 1; without a shipped string the
        // current one is used for it too.
        settings.Profiles = {ProfileRow{QStringLiteral("other"), QStringLiteral("other")},
                             ProfileRow{current, shipped.isEmpty() ? current : shipped}};
        return settings;
    }

    testing_support::TempDir dir;
    SlideshowSettings settings;
};

TEST_F(EncoderSettingsTest, ListsComeFromTheProfileOrTheDesign) {
    struct Case {
        const char* name;
        QString profile;
        QStringList sizes;  // empty: the designed list
        QString selectedSize;
        QString selectedRate;
        QString selectedVideo;
    };
    // A current value missing from the profile's own list selects nothing, but with the designed
    // lists the designed default stays selected; LastStr is everything after the '+'.
    const Case cases[] = {
        {"designed lists, size found", kHead + "1280*720&MPEG4&30&AAC+&&&", {}, "1280*720 (16:9)", "30", "MPEG4"},
        {"offered sizes get their ratio", kHead + "1280*720&h264&25&aac+640*480|1280*720&h264|mpeg4&25|30&aac",
         {"640*480 (4:3)", "1280*720 (16:9)"}, "1280*720 (16:9)", "25", "h264"},
        {"an automatic size is offered and selected as an item of its own",
         kHead + "&h264&25&aac+640*480|1280*720&h264&25&aac", {"自動", "640*480 (4:3)", "1280*720 (16:9)"}, "自動",
         "25", "h264"},
        {"designed lists, automatic size", kHead + "&MPEG4&25&MP3+&&&", {}, "自動", "25", "MPEG4"},
        {"a value not offered leaves the designed selection", kHead + "999*999&XVID&12&OGG+&&&", {},
         "1280*852 (3:2)", "25", "MPEG4"},
        {"a value not in the own list selects nothing", kHead + "640*480&h264&50&aac+640*480&h264&25|30&aac",
         {"640*480 (4:3)"}, "640*480 (4:3)", "", "h264"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncoderSettingsModel m(with(c.profile), 1);
        if (c.sizes.isEmpty()) {
            // The designed size list has 37 entries, the automatic item first.
            EXPECT_EQ(m.cboFrameSize.items.size(), 37);
            EXPECT_EQ(m.cboFrameSize.items[0], QStringLiteral("自動"));
        } else {
            EXPECT_EQ(m.cboFrameSize.items, c.sizes);
        }
        EXPECT_EQ(m.cboFrameSize.selectedText(), c.selectedSize);
        EXPECT_EQ(m.cboFrameRate.selectedText(), c.selectedRate);
        EXPECT_EQ(m.cboVEncoder.selectedText(), c.selectedVideo);
        EXPECT_EQ(m.LastStr, c.profile.mid(c.profile.indexOf('+') + 1));
    }
}

TEST_F(EncoderSettingsTest, OkStoresTheRebuiltStringAsTheUsersRow) {
    const QString lists = QStringLiteral("640*480|1280*720&h264|mpeg4&25|30&aac|mp3");
    EncoderSettingsModel m(with(kHead + "640*480&h264&25&aac+" + lists), 1);
    // Index 1 in each list picks the second offered value: 1280*720, mpeg4, 30 and mp3.
    m.cboFrameSize.selected = 1;
    m.cboVEncoder.selected = 1;
    m.cboFrameRate.selected = 1;
    m.cboAEncoder.selected = 1;
    ASSERT_TRUE(m.accept());
    const QString expected = kHead + "1280*720&mpeg4&30&mp3+" + lists;
    EXPECT_EQ(settings.Profiles[1].current, expected);

    // What a restart reads back from the file.
    QList<ProfileRow> rows = {ProfileRow{"other", "other"}, ProfileRow{"shipped", "shipped"}};
    // Reads the rows back as a restart would, from the settings file under the temp root; row 0
    // keeps its value.
    IniFile ini(SlideshowSettings::settingsFile());
    ApplyUserProfiles(ini, kProfileVersion, rows);
    EXPECT_EQ(rows[1].current, expected);
    EXPECT_EQ(rows[0].current, QStringLiteral("other"));
}

TEST_F(EncoderSettingsTest, OkWithTheAutomaticItemOrNoSelection) {
    {
        EncoderSettingsModel m(with(kHead + "1280*720&MPEG4&25&MP3+&&&"), 1);
        // The automatic item composes as its own text in the size field.
        m.cboFrameSize.selected = 0;
        EXPECT_EQ(m.composedProfile(), kHead + "自動&MPEG4&25&MP3+&&&");
    }
    {
        // The current rate is not among the offered ones: it is kept, not lost.
        EncoderSettingsModel m(with(kHead + "640*480&h264&50&aac+640*480&h264&25|30&aac"), 1);
        // Rate 50 is not among 25|30, yet the composed string keeps it.
        EXPECT_EQ(m.composedProfile(), kHead + "640*480&h264&50&aac+640*480&h264&25|30&aac");
    }
}

TEST_F(EncoderSettingsTest, TheShippedMp4RowShowsItsAutomaticSizeAndOkKeepsIt) {
    const QString mp4 = QStringLiteral(
        "MP4||mp4&mp4@&mpeg4&25&aac+640*480|720*480|800*600|1024*768|1280*720|1280*960|1920*1080&mpeg4|h264&15|20|"
        "23.976|25|29.97|30&aac|mp3");
    {
        TfrmSettings dialog(with(mp4), 1);
        EXPECT_EQ(dialog.cboFrameSize->currentText(), QStringLiteral("自動"));
        // Eight items, the automatic one plus the seven offered sizes; the shipped row's empty
        // size field shows as automatic.
        EXPECT_EQ(dialog.cboFrameSize->count(), 8);
        dialog.btnOK->click();
        EXPECT_EQ(settings.Profiles[1].current, mp4) << "OK changes nothing while the size stays automatic";
        EXPECT_EQ(dialog.model().description(QStringLiteral("MP4")).section('\n', 1, 1),
                  QStringLiteral("\r - ") + LangMainResolution + ": 自動 , " + LangMainVideoEncoder + "：mpeg4");
    }
    {
        // A size chosen once; the automatic one stays offered and brings the shipped text back.
        TfrmSettings dialog(settings, 1);
        dialog.cboFrameSize->setCurrentIndex(dialog.cboFrameSize->findText(QStringLiteral("1280*720 (16:9)")));
        dialog.btnOK->click();
        // Choosing a size fills the empty size field; choosing the automatic item again gives back
        // the shipped string exactly.
        EXPECT_EQ(settings.Profiles[1].current, QString(mp4).replace("mp4@&", "mp4@1280*720&"));
    }
    {
        TfrmSettings dialog(settings, 1);
        EXPECT_EQ(dialog.cboFrameSize->currentText(), QStringLiteral("1280*720 (16:9)"));
        ASSERT_EQ(dialog.cboFrameSize->itemText(0), QStringLiteral("自動"));
        dialog.cboFrameSize->setCurrentIndex(0);
        dialog.btnOK->click();
        EXPECT_EQ(settings.Profiles[1].current, mp4);
    }
}

TEST_F(EncoderSettingsTest, DefaultRestoresTheShippedStringInMemoryOnly) {
    const QString shipped = kHead + "640*480&h264&25&aac+640*480|1280*720&h264&25|30&aac";
    const QString user = kHead + "1280*720&h264&30&aac+640*480|1280*720&h264&25|30&aac";
    EncoderSettingsModel m(with(user, shipped), 1);
    EXPECT_EQ(m.cboFrameRate.selectedText(), QStringLiteral("30"));
    // Default sets row 1 back to the shipped string and reselects from it, but writes nothing: the
    // file has no key 1 under Profile.
    m.restoreDefault();
    EXPECT_EQ(settings.Profiles[1].current, shipped);
    EXPECT_EQ(m.cboFrameSize.selectedText(), QStringLiteral("640*480 (4:3)"));
    EXPECT_EQ(m.cboFrameRate.selectedText(), QStringLiteral("25"));
    IniFile ini(SlideshowSettings::settingsFile());
    EXPECT_TRUE(ini.readString(QStringLiteral("Profile"), QStringLiteral("1")).isEmpty());
}

TEST_F(EncoderSettingsTest, DialogWiresListsAndButtons) {
    const QString lists = QStringLiteral("640*480|1280*720&h264&25|30&aac");
    const QString shipped = kHead + "640*480&h264&25&aac+" + lists;
    TfrmSettings dialog(with(kHead + "1280*720&h264&30&aac+" + lists, shipped), 1);
    EXPECT_EQ(dialog.cboFrameSize->currentText(), QStringLiteral("1280*720 (16:9)"));
    dialog.btnDefualt->click();
    EXPECT_EQ(dialog.cboFrameSize->currentText(), QStringLiteral("640*480 (4:3)"));
    // Tag stays 0 until OK is pressed and is 1 after it; rate index 1 is 30.
    EXPECT_EQ(dialog.Tag, 0);
    dialog.cboFrameRate->setCurrentIndex(1);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.Tag, 1);
    EXPECT_FALSE(dialog.writeFailed);
    EXPECT_EQ(settings.Profiles[1].current, kHead + "640*480&h264&30&aac+" + lists);
    // The description is the given name, then one line per field, each opened by a newline, a
    // carriage return and ' - '.
    EXPECT_EQ(dialog.model().description(QStringLiteral("MP4")),
              QStringLiteral("MP4\n\r - ") + LangMainResolution + ": 640*480 , " + LangMainVideoEncoder + "：h264\n\r - " +
                  LangMainAudioEncoder + ": aac");
}

}  // namespace
