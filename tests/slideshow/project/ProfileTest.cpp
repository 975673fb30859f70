#include <gtest/gtest.h>

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/base/LegacyCodePage.h"
#include "slideshow/project/Profile.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString shippedProfileTable() {
    const QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return exeDir + QStringLiteral("/KVTP.kvp");
}

const QString kRow3 = QStringLiteral("iPad||mp4&mp4@1024*768&h264&25&aac+1024*768&h264&25&aac");

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { LegacyCodePage::setSystem(LegacyCodePage::Japanese); }
    testing_support::TempDir dir;

    QString table(int rows) {
        QByteArray text = "[Profile]\r\n";
        for (int i = 0; i < rows; ++i)
            text += "k" + QByteArray::number(i) + "=Row " + QByteArray::number(i) + "||mp4&mp4@&mpeg4&25&aac+&&&\r\n";
        return dir.write(QStringLiteral("KVTP.kvp"), text);
    }
};

}  // namespace

TEST_F(ProfileTest, EncodesAndDecodesKnownVectors) {
    struct Case {
        const char* text;
        const char* hex;
    };
    const Case cases[] = {
        {"MP4||mp4&mp4@", "014E4E4173FB926C6A730A094F"},
        {"", ""},
        // Nine bytes: the mask starts over at the ninth.
        {"AAAAAAAAA", "0D5F3B7C4ED7A3190D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EncodeProfileBytes(QByteArray(c.text)), QByteArray(c.hex));
        EXPECT_EQ(DecodeProfileBytes(QByteArray(c.hex)), QByteArray(c.text));
    }
    // Lower case is read too, and an odd last digit is ignored.
    EXPECT_EQ(DecodeProfileBytes("014e4e4173fb926c6a730a094f7"), QByteArray("MP4||mp4&mp4@"));
    EXPECT_EQ(DecodeProfileBytes("01G4"), std::nullopt);
    EXPECT_EQ(DecodeProfileBytes("01 4E"), std::nullopt);
}

TEST_F(ProfileTest, RowEncodingIsTwoUpperCaseDigitsPerAnsiByte) {
    const QString profiles[] = {
        QStringLiteral("MP4||mp4&mp4@&mpeg4&25&aac+640*480|1280*720&mpeg4|h264&25|29.97&aac|mp3"),
        QStringLiteral("高画質||mp4&mp4@1280*720&h264&25&aac+&&&"),
    };
    for (const QString& p : profiles) {
        SCOPED_TRACE(p.toStdString());
        const QString encoded = EncodeProfileRow(p);
        EXPECT_EQ(encoded.size(), 2 * LegacyCodePage::encodeAnsi(p).size());
        for (QChar c : encoded) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << int(c.unicode());
        EXPECT_EQ(DecodeProfileRow(encoded), p);
    }
}

TEST_F(ProfileTest, ParsesEveryFieldAndComposesItBack) {
    struct Case {
        const char* text;
        ProfileString fields;
    };
    const Case cases[] = {
        {"MP4||mp4&mp4@&mpeg4&25&aac+640*480|1280*720&mpeg4|h264&25|29.97&aac|mp3",
         {"MP4", "mp4", "mp4", "", "mpeg4", "25", "aac", "640*480|1280*720", "mpeg4|h264", "25|29.97", "aac|mp3"}},
        {"NTSC DVD (.vob)||ndvd&vob@720*480&mpeg2video&29.97&ac3+720*480&mpeg2video&29.97&ac3|mp2",
         {"NTSC DVD (.vob)", "ndvd", "vob", "720*480", "mpeg2video", "29.97", "ac3", "720*480", "mpeg2video", "29.97",
          "ac3|mp2"}},
        {"T||f&e@自動&v&r&a+&&&", {"T", "f", "e", "自動", "v", "r", "a", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const ProfileString p = ProfileString::parse(text);
        EXPECT_EQ(p, c.fields);
        EXPECT_EQ(p.compose(), text);
        EXPECT_TRUE(ProfileString::isWellFormed(text));
    }
    EXPECT_TRUE(ProfileString::parse(QStringLiteral("MP4||mp4&mp4@&mpeg4&25&aac+&&&")).hasAutomaticSize());
    EXPECT_TRUE(ProfileString::parse(QStringLiteral("T||f&e@自動&v&r&a+&&&")).hasAutomaticSize());
    EXPECT_FALSE(ProfileString::parse(QStringLiteral("T||f&e@640*480&v&r&a+&&&")).hasAutomaticSize());
    EXPECT_EQ(ProfileString::choices(QStringLiteral("25|29.97|30")), QStringList({"25", "29.97", "30"}));
    EXPECT_TRUE(ProfileString::choices(QString()).isEmpty());

    // Without lists the choices are empty; the audio codec takes the rest.
    const ProfileString bare = ProfileString::parse(QStringLiteral("A||avi&avi@640*480&xvid&25&mp3"));
    EXPECT_EQ(bare.acodec, QStringLiteral("mp3"));
    EXPECT_TRUE(bare.sizes.isEmpty() && bare.acodecs.isEmpty());
    for (const char* bad : {"", "MP4", "MP4||mp4&mp4@&a&b&c", "MP4|mp4&mp4@+&&&", "MP4||mp4@mp4&+&&&", "+MP4||a&b@"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ProfileString::isWellFormed(QString::fromLatin1(bad)));
    }
}

TEST_F(ProfileTest, ShippedTableHasFifteenUsableRowsThatRoundTrip) {
    const QList<ProfileRow> rows = ReadShippedProfiles(shippedProfileTable());
    ASSERT_EQ(rows.size(), 15);
    const QStringList formats = {"mp4", "mp4", "mp4", "mp4", "mp4",  "mp4", "ipod", "pdvd",
                                 "ndvd", "nvcd", "flv", "swf", "avi", "avi", "asf"};
    EXPECT_TRUE(rows[0].current.startsWith(QStringLiteral("MP4||mp4&mp4@&")));
    for (int r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(rows[r].current.toStdString());
        EXPECT_EQ(rows[r].current, rows[r].shipped);
        const QString& text = rows[r].current;
        ASSERT_TRUE(ProfileString::isWellFormed(text));
        const ProfileString p = ProfileString::parse(text);
        EXPECT_EQ(p.compose(), text);
        EXPECT_EQ(p.format, formats[r]);
        for (const QString& part : {p.title, p.format, p.ext, p.vcodec, p.fps, p.acodec})
            EXPECT_FALSE(part.isEmpty());
        // Current values are among the offered ones.
        if (!p.hasAutomaticSize()) {
            EXPECT_TRUE(ProfileString::choices(p.sizes).contains(p.size));
        }
        EXPECT_TRUE(ProfileString::choices(p.vcodecs).contains(p.vcodec));
        EXPECT_TRUE(ProfileString::choices(p.fpss).contains(p.fps));
        EXPECT_TRUE(ProfileString::choices(p.acodecs).contains(p.acodec));
        EXPECT_EQ(DecodeProfileRow(EncodeProfileRow(text)), text);
    }
}

TEST_F(ProfileTest, TableRowsFollowKeyOrderOfTheFile) {
    const QString path = dir.write(QStringLiteral("KVTP.kvp"),
                                   "[Other]\r\nz=no\r\n[profile]\r\nZulu=A||a&a@&v&1&x+&&&\r\n"
                                   "alpha=B||b&b@&v&1&x+&&&\r\nMid=C||c&c@&v&1&x+&&&\r\n");
    const QList<ProfileRow> rows = ReadShippedProfiles(path);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].current, QStringLiteral("A||a&a@&v&1&x+&&&"));
    EXPECT_EQ(rows[1].current, QStringLiteral("B||b&b@&v&1&x+&&&"));
    EXPECT_EQ(rows[2].shipped, QStringLiteral("C||c&c@&v&1&x+&&&"));
}

TEST_F(ProfileTest, RowCountIsCappedAndMissingTableGivesNone) {
    struct Case {
        int keys;
        int rows;
    };
    // Past 255 the rows stop at 255 rather than wrapping around to a few.
    for (const Case c : {Case{0, 0}, Case{15, 15}, Case{255, 255}, Case{256, 255}, Case{300, 255}}) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(ReadShippedProfiles(table(c.keys)).size(), c.rows);
    }
    EXPECT_TRUE(ReadShippedProfiles(dir.file(QStringLiteral("missing.kvp"))).isEmpty());
    EXPECT_TRUE(ReadShippedProfiles(dir.write(QStringLiteral("x.kvp"), "[Other]\r\na=b\r\n")).isEmpty());
}

TEST_F(ProfileTest, CurrentUserRowsReplaceShippedOnesAndBadRowsAreIgnored) {
    QList<ProfileRow> rows = ReadShippedProfiles(table(5));
    IniFile settings(dir.file(QStringLiteral("Settings.kvi")), IniFile::Encoding::Utf16Le);
    ASSERT_TRUE(WriteUserProfile(settings, 3, kRow3));
    ASSERT_TRUE(settings.writeString(QStringLiteral("Profile"), QStringLiteral("1"), QStringLiteral("XYZ")));
    ASSERT_TRUE(settings.writeString(QStringLiteral("Profile"), QStringLiteral("2"), EncodeProfileRow("not a profile")));
    ASSERT_TRUE(settings.writeString(QStringLiteral("Profile"), QStringLiteral("4"), QString()));
    ASSERT_TRUE(WriteUserProfile(settings, 9, kRow3));  // beyond the table

    const QList<ProfileRow> shipped = rows;
    EXPECT_EQ(ApplyUserProfiles(settings, 100, rows), 100);
    ASSERT_EQ(rows.size(), 5);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rows[r].shipped, shipped[r].shipped);
        EXPECT_EQ(rows[r].current, r == 3 ? kRow3 : shipped[r].shipped);
    }
    EXPECT_TRUE(settings.hasKey(QStringLiteral("Profile"), QStringLiteral("3")));
}

TEST_F(ProfileTest, OlderSettingsLoseTheirUserRowsOnce) {
    QList<ProfileRow> rows = ReadShippedProfiles(table(5));
    const QList<ProfileRow> shipped = rows;
    const QString path = dir.file(QStringLiteral("Settings.kvi"));
    {
        IniFile settings(path, IniFile::Encoding::Utf16Le);
        ASSERT_TRUE(settings.writeString(QStringLiteral("options"), QStringLiteral("OPP"), QStringLiteral("/out/")));
        ASSERT_TRUE(WriteUserProfile(settings, 3, kRow3));
        EXPECT_EQ(ApplyUserProfiles(settings, 0, rows), 100);
    }
    EXPECT_EQ(rows, shipped);
    const IniFile reread(path);
    EXPECT_FALSE(reread.hasSection(QStringLiteral("Profile")));
    EXPECT_EQ(reread.readInteger(QStringLiteral("Options"), QStringLiteral("ProfileVersion")), 100);
    EXPECT_EQ(reread.readString(QStringLiteral("Options"), QStringLiteral("OPP")), QStringLiteral("/out/"));
}
