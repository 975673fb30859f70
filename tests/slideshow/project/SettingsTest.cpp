/*
 * Checks SlideshowSettings against a UTF-16 settings file in a temporary root. Init reads keys
 * whatever their case, fills defaults, keeps untrusted numbers in range, replaces missing fonts in
 * memory only and creates the output folder, while each setter writes its key so that a fresh
 * object's Init reads it back. The fixture fixes the legacy code page, points AppPaths at the
 * temporary folder and the executable's directory, and gives Init a SettingsEnvironment with a
 * fake font catalog and documents folder. Tests seed the file with writeSettings, then construct,
 * call Init, and inspect or write; font fallback is also tested alone through resolveFontName.
 */
#include <gtest/gtest.h>

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/base/LegacyCodePage.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

// Font catalog whose families() returns a fixed list, so font resolution does not depend on the
// fonts installed on the machine.
class FakeFonts : public FontCatalog {
public:
    explicit FakeFonts(QStringList list) : list_(std::move(list)) {}
    QStringList families() override { return list_; }

private:
    QStringList list_;
};

// Builds the bytes of a settings file: the two-byte FF FE mark, then each UTF-16 code unit of the
// text copied in host byte order, two bytes per unit, with no terminator.
QByteArray utf16WithBom(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// Program data (KVTP.kvp) from beside the test executable, per-user files in a
// fresh folder, English texts.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sets the system legacy code page for every test, so results do not depend on the machine
        // running them.
        LegacyCodePage::setSystem(LegacyCodePage::Japanese);
        // /proc/self/exe links to the running test binary; its folder is handed to AppPaths as the
        // program directory.
        const QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
        AppPaths::setRoot(root.path(), exeDir);
        LoadLanguage(QString());
        // Documents lies inside the temporary root, so the output folder that Init creates ends up
        // there too.
        env.documentsDir = root.file(QStringLiteral("Documents"));
        env.fonts = &fonts;
    }
    // Undoes setRoot so later tests don't see this test's temporary root.
    void TearDown() override { AppPaths::reset(); }

    // Overwrites the settings file with the text in its UTF-16 form; call it before Init so that
    // Init sees the text. ASSERT_TRUE returns only from this helper, so a failed open lets the
    // test carry on without the file.
    void writeSettings(const QString& text) {
        QFile f(SlideshowSettings::settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(utf16WithBom(text));
    }

    testing_support::TempDir root;
    // The second name is the default font of both styles and the third is the only
    // Japanese-capable family, which decides the name FontReplacementStaysInMemory expects.
    FakeFonts fonts{{"DejaVu Sans", "MS 明朝", "Noto Serif CJK JP"}};
    SettingsEnvironment env;
};

}  // namespace

TEST_F(SettingsTest, FirstStartCreatesTheFileAndTheOutputFolder) {
    // With no settings file, Init writes one holding just the version line in the expected bytes,
    // creates the output folder under Documents and keeps every default.
    SlideshowSettings s;
    s.Init(env);

    const QByteArray expected = testing_support::hexBytes(
        "FF FE"
        "5B 00 4F 00 70 00 74 00 69 00 6F 00 6E 00 73 00 5D 00 0D 00 0A 00"  // [Options]
        "50 00 72 00 6F 00 66 00 69 00 6C 00 65 00 56 00 65 00 72 00 73 00 69 00 6F 00 6E 00"  // ProfileVersion
        "3D 00 31 00 30 00 30 00 0D 00 0A 00");  // =100
    EXPECT_EQ(root.read(SlideshowSettings::settingsFile()), expected);

    const QString output = root.file(QStringLiteral("Documents/Tavorin/TavorinFelvora/Output/"));
    EXPECT_TRUE(QFileInfo(output).isDir());
    EXPECT_EQ(s.OutputPath, output);
    EXPECT_EQ(s.ProfileVersion, 100);
    // Fifteen profiles exist even though the new file has no profile rows.
    EXPECT_EQ(s.Profiles.size(), 15);

    // Defaults of every key.
    EXPECT_EQ(s.ProfileIndex, 0);
    EXPECT_EQ(s.Template, 0);
    EXPECT_EQ(s.AfterDoneIndex, 1);
    EXPECT_EQ(s.PicFirstIndex, 0);
    EXPECT_EQ(s.MusicFirstIndex, 1);
    EXPECT_TRUE(s.AutoUpdateChecked);
    EXPECT_TRUE(s.AutoSaveLoadList);
    EXPECT_FALSE(s.NonNormalExit);
    EXPECT_TRUE(s.LastFileName.isEmpty());
    EXPECT_FALSE(s.Tensile);
    EXPECT_TRUE(s.AutoAddLRC);
    // Default start folders sit under the program directory, which is given a trailing separator
    // here; IOD instead defaults to the home folder with its own trailing slash.
    const QString program = AppPaths::programDir() + QLatin1Char('/');
    EXPECT_EQ(s.startFolder(StartFolder::AOD), program + QStringLiteral("Music"));
    EXPECT_EQ(s.startFolder(StartFolder::LOD), program + QStringLiteral("Music"));
    EXPECT_EQ(s.startFolder(StartFolder::EOD), program + QStringLiteral("pictures/rim"));
    EXPECT_EQ(s.startFolder(StartFolder::DOD), program + QStringLiteral("pictures/adorn"));
    EXPECT_EQ(s.startFolder(StartFolder::BOD), program + QStringLiteral("pictures"));
    EXPECT_EQ(s.startFolder(StartFolder::IOD), QDir::homePath() + QLatin1Char('/'));

    // Init leaves both styles equal to default-constructed ones; the checks after pin a few of
    // those defaults.
    LrcStyle lrc;
    KscStyle ksc;
    EXPECT_EQ(s.Lrc, lrc);
    EXPECT_EQ(s.Ksc, ksc);
    EXPECT_EQ(lrc.Size, 30);
    EXPECT_EQ(ksc.Size, 40);
    EXPECT_EQ(ksc.AfterShadowColor, 0xFFFFFF);
}

TEST_F(SettingsTest, OutputFolderNameFollowsTheLanguageAndIsCreatedEveryStart) {
    // The stored OPP becomes OutputPath unchanged, yet Init still creates a folder under Documents
    // named after the current output text.
    writeSettings(QStringLiteral("[Options]\r\nOPP=/elsewhere/\r\nProfileVersion=100\r\n"));
    // LangMainOutput is global text: set before Init, it names the folder, and LoadLanguage after
    // Init restores the English text.
    LangMainOutput = QStringLiteral("出力");
    SlideshowSettings s;
    s.Init(env);
    LoadLanguage(QString());
    EXPECT_EQ(s.OutputPath, QStringLiteral("/elsewhere/"));
    EXPECT_TRUE(QFileInfo(root.file(QStringLiteral("Documents/Tavorin/TavorinFelvora/出力"))).isDir());
}

TEST_F(SettingsTest, StoredValuesAreReadWithoutRegardToCase) {
    // Section and key names are written in mixed case, and every one is still read.
    writeSettings(QStringLiteral(
        "[options]\r\nprofileindex=3\r\nTEMPLATE=7\r\nProfileVersion=100\r\nAfterDone=3\r\nPicFirst=2\r\n"
        "MusicFirst=0\r\nIOD=/pics\r\nSDD=/docs\r\nAutoUpdate=0\r\nAutoSaveLoadList=0\r\nNonNormalExit=1\r\n"
        "LastFileName=/a/b.pad\r\nTensile=-1\r\nAutoAddLRC=0\r\n"
        "[lrc]\r\nName=MS 明朝\r\nSize=50\r\nStyle=3\r\nPosition=6\r\nShadow=5\r\nfColor=65280\r\ntColor=$FF\r\n"
        "Direction=2\r\nAlphaValue=60\r\nShadowColor=0\r\nShadowMode=1\r\n"
        "[KSC]\r\nName=Noto Serif CJK JP\r\nSize=44\r\nAfterfColor=1\r\nAftertColor=2\r\nfColor=3\r\ntColor=4\r\n"
        "ShadowColor=5\r\nAfterShadowColor=6\r\nShadowMode=1\r\nDirection=1\r\nAlphaValue=0\r\n"));
    SlideshowSettings s;
    s.Init(env);
    EXPECT_EQ(s.ProfileIndex, 3);
    EXPECT_EQ(s.Template, 7);
    EXPECT_EQ(s.AfterDoneIndex, 3);
    EXPECT_EQ(s.PicFirstIndex, 2);
    EXPECT_EQ(s.MusicFirstIndex, 0);
    EXPECT_EQ(s.startFolder(StartFolder::IOD), QStringLiteral("/pics"));
    EXPECT_EQ(s.startFolder(StartFolder::SDD), QStringLiteral("/docs"));
    EXPECT_FALSE(s.AutoUpdateChecked);
    EXPECT_FALSE(s.AutoSaveLoadList);
    EXPECT_TRUE(s.NonNormalExit);
    EXPECT_EQ(s.LastFileName, QStringLiteral("/a/b.pad"));
    // Tensile was stored as -1 and still reads as true.
    EXPECT_TRUE(s.Tensile);
    EXPECT_FALSE(s.AutoAddLRC);

    // The stored LRC name equals the default, so Name stays unset here; tColor=$FF is read as
    // hexadecimal and gives 255.
    LrcStyle lrc;
    lrc.Size = 50, lrc.Style = 3, lrc.Position = 6, lrc.Shadow = 5, lrc.ShadowMode = 1;
    lrc.fColor = 65280, lrc.tColor = 255, lrc.Direction = 2, lrc.AlphaValue = 60, lrc.ShadowColor = 0;
    EXPECT_EQ(s.Lrc, lrc);
    KscStyle ksc;
    ksc.Name = QStringLiteral("Noto Serif CJK JP"), ksc.Size = 44, ksc.AfterfColor = 1, ksc.AftertColor = 2;
    ksc.fColor = 3, ksc.tColor = 4, ksc.ShadowColor = 5, ksc.AfterShadowColor = 6, ksc.ShadowMode = 1;
    ksc.Direction = 1, ksc.AlphaValue = 0;
    EXPECT_EQ(s.Ksc, ksc);
}

TEST_F(SettingsTest, UntrustedNumbersAreKeptInRange) {
    struct Case {
        const char* lines;
        int lrcDirection, lrcAlpha, kscDirection, kscAlpha, profileIndex;
    };
    // Out-of-range values are clamped rather than cut to their low byte (300
    // would otherwise become 44).
    const Case cases[] = {
        {"[LRC]\r\nAlphaValue=300\r\nDirection=260\r\n[KSC]\r\nAlphaValue=-5\r\nDirection=-1\r\n", 3, 100, 0, 0, 0},
        {"[LRC]\r\nAlphaValue=100\r\nDirection=3\r\n[KSC]\r\nAlphaValue=x\r\nDirection=\r\n", 3, 100, 0, 100, 0},
        {"ProfileIndex=15\r\n", 0, 100, 0, 100, 0},
        {"ProfileIndex=-2\r\n", 0, 100, 0, 100, 0},
        {"ProfileIndex=14\r\n", 0, 100, 0, 100, 14},
    };
    // Each case seeds a fresh file and a fresh object. AlphaValue 300 becomes 100 and -5 becomes
    // 0, Direction 260 becomes 3 and -1 becomes 0, and an unreadable or empty value keeps the
    // default. ProfileIndex outside 0 to 14 falls back to 0, not to the nearest end, so 15 and -2
    // both give 0 while 14 is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Lines without a section of their own belong to [Options].
        writeSettings(QStringLiteral("[Options]\r\nProfileVersion=100\r\n") + QString::fromUtf8(c.lines));
        SlideshowSettings s;
        s.Init(env);
        EXPECT_EQ(s.Lrc.Direction, c.lrcDirection);
        EXPECT_EQ(s.Lrc.AlphaValue, c.lrcAlpha);
        EXPECT_EQ(s.Ksc.Direction, c.kscDirection);
        EXPECT_EQ(s.Ksc.AlphaValue, c.kscAlpha);
        EXPECT_EQ(s.ProfileIndex, c.profileIndex);
    }
}

// resolveFontName is static and takes the catalog directly, so this test needs no fixture and no
// file.
TEST(SettingsFonts, FontNameFallsBackToAnInstalledFont) {
    struct Case {
        const char* stored;
        QStringList installed;
        const char* expected;
    };
    const Case cases[] = {
        {"MS 明朝", {"DejaVu Sans", "MS 明朝"}, "MS 明朝"},
        // Only the start of an installed name: found inside the list text.
        {"Noto Serif", {"DejaVu Sans", "Noto Serif CJK JP"}, "Noto Serif"},
        {"noto serif", {"Noto Serif CJK JP", "Tahoma"}, "Tahoma"},
        {"MS 明朝", {"DejaVu Sans", "Tahoma"}, "Tahoma"},
        // Neither the stored font nor the fallback: a Japanese-capable one, sans like Tahoma.
        {"MS 明朝", {"DejaVu Sans", "Noto Sans CJK JP", "Noto Serif CJK JP"}, "Noto Sans CJK JP"},
        {"MS 明朝", {"DejaVu Sans", "Noto Serif CJK JP"}, "Noto Serif CJK JP"},
        {"MS 明朝", {"DejaVu Sans", "Noto Sans CJK JP"}, "Noto Sans CJK JP"},
        {"MS 明朝", {"DejaVu Sans", "Liberation Serif"}, "DejaVu Sans"},
        {"", {"DejaVu Sans"}, "DejaVu Sans"},
        {"MS 明朝", {}, "Tahoma"},
    };
    // The cases show the order tried. First comes the stored name, if the catalog's text contains
    // it with the same case. Then the fixed fallback, if it is installed. Then a Japanese-capable
    // sans, then a Japanese-capable serif, and otherwise, in these cases, the first installed
    // family. An empty catalog still yields the fallback name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        FakeFonts fonts(c.installed);
        EXPECT_EQ(SlideshowSettings::resolveFontName(QString::fromUtf8(c.stored), &fonts), QString::fromUtf8(c.expected));
    }
}

TEST_F(SettingsTest, FontReplacementStaysInMemory) {
    // The LRC name is not in the fixture's catalog, which has neither the fallback nor a Japanese
    // sans, so the Japanese serif is used. The KSC default is installed and stays. The file keeps
    // the stored name, so the replacement is not written back.
    writeSettings(QStringLiteral("[Options]\r\nProfileVersion=100\r\n[LRC]\r\nName=Missing Font\r\n"));
    SlideshowSettings s;
    s.Init(env);
    EXPECT_EQ(s.Lrc.Name, QStringLiteral("Noto Serif CJK JP"));
    EXPECT_EQ(s.Ksc.Name, QStringLiteral("MS 明朝"));
    EXPECT_EQ(IniFile(SlideshowSettings::settingsFile()).readString("LRC", "Name"), QStringLiteral("Missing Font"));
}

TEST_F(SettingsTest, EachWriterStoresItsKeyAndTheNextStartReadsItBack) {
    SlideshowSettings s;
    s.Init(env);
    LrcStyle lrc;
    lrc.Name = QStringLiteral("DejaVu Sans"), lrc.Size = 22, lrc.Position = 8, lrc.ShadowMode = 1;
    lrc.Direction = 3, lrc.AlphaValue = 45, lrc.ShadowColor = 0x123456;
    KscStyle ksc;
    ksc.Size = 60, ksc.AfterShadowColor = 0x010203, ksc.Direction = 2, ksc.AlphaValue = 0;

    // Each setter returns true once its key is written; every one is called on the same object
    // before anything is read back.
    EXPECT_TRUE(s.setOutputPath(QStringLiteral("/videos/")));
    EXPECT_TRUE(s.setProfileIndex(4));
    EXPECT_TRUE(s.setTemplate(12));
    EXPECT_TRUE(s.setAfterDoneIndex(0));
    EXPECT_TRUE(s.setPicFirstIndex(3));
    EXPECT_TRUE(s.setMusicFirstIndex(2));
    EXPECT_TRUE(s.setStartFolder(StartFolder::HOD, QStringLiteral("/opening")));
    EXPECT_TRUE(s.setAutoUpdate(false));
    EXPECT_TRUE(s.setAutoSaveLoadList(false));
    EXPECT_TRUE(s.setNonNormalExit(true));
    EXPECT_TRUE(s.setLastFileName(QStringLiteral("/p/doc.padx")));
    EXPECT_TRUE(s.setTensile(true));
    EXPECT_TRUE(s.setAutoAddLRC(false));
    EXPECT_TRUE(s.setLrcStyle(lrc));
    EXPECT_TRUE(s.setKscStyle(ksc));
    EXPECT_TRUE(s.setShareShowed());

    const IniFile file(SlideshowSettings::settingsFile());
    // Writes keep the UTF-16LE form that Init created the file with.
    EXPECT_EQ(file.encoding(), IniFile::Encoding::Utf16Le);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Section names are lowercase here and still match. AfterShadowColor 0x010203 is stored in
    // decimal as 1×65536 + 2×256 + 3 = 66051.
    const Case written[] = {
        {"options", "AutoUpdate", "0"}, {"options", "NonNormalExit", "1"}, {"options", "Tensile", "1"},
        {"options", "AfterDone", "0"},  {"options", "ProfileVersion", "100"}, {"Share", "Showed", "1"},
        {"LRC", "AlphaValue", "45"},    {"KSC", "AfterShadowColor", "66051"},
    };
    for (const Case& c : written) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(file.readString(c.section, c.key), QString::fromLatin1(c.value));
    }

    // A second object reads the same file, so each value must survive a full write and read.
    SlideshowSettings next;
    next.Init(env);
    EXPECT_EQ(next.OutputPath, QStringLiteral("/videos/"));
    EXPECT_EQ(next.ProfileIndex, 4);
    EXPECT_EQ(next.Template, 12);
    EXPECT_EQ(next.AfterDoneIndex, 0);
    EXPECT_EQ(next.PicFirstIndex, 3);
    EXPECT_EQ(next.MusicFirstIndex, 2);
    EXPECT_EQ(next.startFolder(StartFolder::HOD), QStringLiteral("/opening"));
    EXPECT_FALSE(next.AutoUpdateChecked);
    EXPECT_FALSE(next.AutoSaveLoadList);
    EXPECT_TRUE(next.NonNormalExit);
    EXPECT_EQ(next.LastFileName, QStringLiteral("/p/doc.padx"));
    EXPECT_TRUE(next.Tensile);
    EXPECT_FALSE(next.AutoAddLRC);
    EXPECT_EQ(next.Lrc, lrc);
    EXPECT_EQ(next.Ksc, ksc);
}

TEST_F(SettingsTest, ChangedProfileSurvivesARestartBesideTheShippedOne) {
    SlideshowSettings s;
    s.Init(env);
    ASSERT_EQ(s.Profiles.size(), 15);
    // Each profile row keeps both the shipped string and the current one; only current is changed
    // by setUserProfile.
    const QString shipped = s.Profiles[3].shipped;
    ProfileString changed = ProfileString::parse(shipped);
    changed.size = QStringLiteral("1280*720");
    changed.fps = QStringLiteral("25");
    ASSERT_NE(changed.compose(), shipped);
    EXPECT_TRUE(s.setUserProfile(3, changed.compose()));
    // Index 15 is past the last of the 15 rows, so the write is refused.
    EXPECT_FALSE(s.setUserProfile(15, changed.compose()));

    SlideshowSettings next;
    next.Init(env);
    EXPECT_EQ(next.Profiles[3].current, changed.compose());
    EXPECT_EQ(next.Profiles[3].shipped, shipped);
    // Unchanged rows read back with current equal to shipped.
    EXPECT_EQ(next.Profiles[2].current, next.Profiles[2].shipped);

    // Without ProfileVersion the user rows are dropped once and the version written.
    ASSERT_TRUE(IniFile(SlideshowSettings::settingsFile()).deleteKey("options", "ProfileVersion"));
    SlideshowSettings dropped;
    dropped.Init(env);
    EXPECT_EQ(dropped.Profiles[3].current, shipped);
    const IniFile file(SlideshowSettings::settingsFile());
    // Both the removal of the Profile section and the restored version are in the file, not only
    // in memory.
    EXPECT_FALSE(file.hasSection("Profile"));
    EXPECT_EQ(file.readInteger("options", "ProfileVersion"), 100);
}

TEST_F(SettingsTest, UnwritableFolderLeavesDefaults) {
    // A folder where the file should be: nothing can be created or read.
    QDir().mkpath(SlideshowSettings::settingsFile());
    SlideshowSettings s;
    s.Init(env);
    // Init still finishes with the defaults and the profiles in place; the failure shows only when
    // a setter returns false.
    EXPECT_EQ(s.AfterDoneIndex, 1);
    EXPECT_TRUE(s.AutoUpdateChecked);
    EXPECT_EQ(s.Profiles.size(), 15);
    EXPECT_FALSE(s.setAutoUpdate(false));
}
