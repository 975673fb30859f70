/*
 * Tests the shell-integration helpers against temporary folders and fakes, so nothing touches the
 * real desktop. The first-run tests use an INI file as the registry. The association tests write
 * desktop and MIME files under a throwaway data home and record which refresh programs a fake
 * launcher was asked to start. The help and folder tests record what a fake opener was asked to
 * open. The Associations fixture builds the same paths for each test, so a second
 * RegisterFileTypes call with unchanged paths shows what counts as nothing changed.
 */
#include "common/ShellIntegration.h"

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ShellIntegration;
using testing_support::TempDir;

TEST(ShellIntegration, FirstRunMarkerIsCreatedOncePerProgram) {
    TempDir dir;
    const QString registry = dir.file("registry.ini");
    // The first call per marker reports a first run and records the marker; later calls with the
    // same marker find it and report false.
    EXPECT_TRUE(IsFirstRun(zandrelMarker(), registry));
    EXPECT_FALSE(IsFirstRun(zandrelMarker(), registry)) << "second start";
    EXPECT_TRUE(IsFirstRun(corviskMarker(), registry)) << "the other program has its own marker";
    EXPECT_FALSE(IsFirstRun(corviskMarker(), registry));
    IniFile ini(registry);
    // Each marker lands as its own key under its own section, which is why one program's first run
    // does not end the other's.
    EXPECT_TRUE(ini.hasKey("Software\\Tavorin", "202"));
    EXPECT_TRUE(ini.hasKey("Software\\Vormaxel", "210"));

    // A stand-in that cannot be written counts every start as a first run.
    const QString unwritable = dir.file("missing-folder/registry.ini");
    // The folder does not exist, so the marker is never stored and each call still finds no
    // marker.
    EXPECT_TRUE(IsFirstRun(zandrelMarker(), unwritable));
    EXPECT_TRUE(IsFirstRun(zandrelMarker(), unwritable));
}

TEST(ShellIntegration, DesktopExecArgumentsAreQuoted) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The whole path goes in double quotes. A quote, dollar sign, backquote or backslash first
    // gets a backslash, then every backslash is doubled again, so a quote becomes \\" and one
    // backslash becomes four; a percent sign is doubled.
    const Case cases[] = {
        {"/opt/zandrel/zandrel", R"("/opt/zandrel/zandrel")"},
        {"/opt/My Apps/zandrel", R"("/opt/My Apps/zandrel")"},
        {"/opt/a\"b$c`d\\e/z", R"("/opt/a\\"b\\$c\\`d\\\\e/z")"},
        {"/opt/100%/z", R"("/opt/100%%/z")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(desktopExecArgument(QString::fromUtf8(c.in)).toStdString(), std::string(c.out));
    }
}

class Associations : public ::testing::Test {
protected:
    TempDir data;
    testing_support::FakeLauncher launcher;
    // The executable holds a blank, so each test also checks that the Exec line quotes it;
    // templateDir points at the program's own shell templates.
    AssociationPaths paths() {
        AssociationPaths p;
        p.dataHome = data.path();
        p.templateDir = AppPaths::programFile("shell");
        p.executable = "/opt/My Zandrel/zandrel";
        return p;
    }
    QString desktopFile() { return data.file("applications/zandrel.desktop"); }
};

TEST_F(Associations, WrittenWhenMissingOrChangedAndTheDesktopIsToldThen) {
    AssociationResult first = RegisterFileTypes(paths(), &launcher);
    EXPECT_FALSE(first.aksExisted);
    // Three files on a fresh data home: the desktop entry and the two MIME package files.
    EXPECT_EQ(first.written.size(), 3);
    EXPECT_TRUE(first.notified);
    // Two programs are started to tell the desktop; the first rebuilds the MIME database from the
    // data home's mime folder.
    ASSERT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(launcher.started[0].program, "update-mime-database");
    EXPECT_EQ(launcher.started[0].arguments, QStringList{data.file("mime")});

    const QByteArray entry = data.read("applications/zandrel.desktop");
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/My Zandrel/zandrel\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-zandrel-pad;application/x-zandrel-padx;"));
    const QString documents = QString::fromUtf8(data.read("mime/packages/zandrel-documents.xml"));
    EXPECT_TRUE(documents.contains("<glob pattern=\"*.padx\"/>"));
    // The MIME files carry translated descriptions, so this checks that non-ASCII text survives
    // the write as UTF-8.
    EXPECT_TRUE(documents.contains(QStringLiteral("スライドショーの完全なドキュメント")));
    EXPECT_TRUE(QString::fromUtf8(data.read("mime/packages/aks-lyrics.xml")).contains(QStringLiteral("カラオケ歌詞ファイル")));

    // Unchanged: nothing written, no refresh.
    launcher.started.clear();
    AssociationResult second = RegisterFileTypes(paths(), &launcher);
    EXPECT_TRUE(second.aksExisted);
    EXPECT_TRUE(second.written.isEmpty());
    EXPECT_FALSE(second.notified);
    EXPECT_TRUE(launcher.started.empty());

    // The program moved (paths differ in letter case only: another file here).
    AssociationPaths moved = paths();
    // Only the letter case changes; the expected result shows the stored path is compared
    // case-sensitively, so just the desktop entry is rewritten and the desktop is told again.
    moved.executable = "/opt/my zandrel/zandrel";
    AssociationResult third = RegisterFileTypes(moved, &launcher);
    EXPECT_EQ(third.written, QStringList{desktopFile()});
    EXPECT_TRUE(third.notified);
}

TEST_F(Associations, LyricsProgramWritesOnlyTheLyricsTypeAndTheLastWriterWins) {
    // No launcher is passed, so nothing can be notified; this call only puts the full set of files
    // in place.
    RegisterFileTypes(paths(), nullptr);
    // The angle brackets and ampersand in the description must come out XML-escaped in the comment
    // element.
    const AssociationResult result = RegisterAksFileType(paths(), "AKS <lyrics> & more");
    EXPECT_TRUE(result.aksExisted);
    EXPECT_EQ(result.written, QStringList{data.file("mime/packages/aks-lyrics.xml")});
    EXPECT_FALSE(result.notified);
    EXPECT_TRUE(data.read("mime/packages/aks-lyrics.xml").contains("<comment>AKS &lt;lyrics&gt; &amp; more</comment>"));

    TempDir other;
    AssociationPaths only = paths();
    only.dataHome = other.path();
    // A data home with nothing in it gets only the mime folder and the one package file: no
    // desktop entry and no documents type.
    RegisterAksFileType(only, "AKS lyrics file");
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::AllDirs),
              QStringList{"mime"});
    EXPECT_EQ(QDir(other.file("mime/packages")).entryList(QDir::Files), QStringList{"aks-lyrics.xml"});
}

TEST(ShellIntegration, HelpPrefersTheProgramsOwnFileAndReportsWhenNoneIsThere) {
    struct Case {
        const char* name;
        QStringList present;
        QString opened;  // empty: the error is shown
    };
    // The program's own help file wins when both are present; with neither, openHelp returns false
    // and shows the given text as an error prompt instead of opening anything.
    const Case cases[] = {
        {"both", {"Sorvel_Help.chm", "Help.chm"}, "Sorvel_Help.chm"},
        {"only the general one", {"Help.chm"}, "Help.chm"},
        {"none", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const QString& f : c.present) dir.write(f, "help");
        testing_support::FakeOpener opener;
        testing_support::FakePrompts prompts;
        EXPECT_EQ(openHelp(dir.path(), opener, prompts, "no help"), !c.opened.isEmpty());
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opener.urls.isEmpty());
            ASSERT_EQ(prompts.shown.size(), 1u);
            EXPECT_EQ(prompts.shown[0].text, "no help");
            EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
        } else {
            ASSERT_EQ(opener.urls.size(), 1);
            EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(dir.file(c.opened)));
            EXPECT_TRUE(prompts.shown.empty());
        }
    }
}

TEST(ShellIntegration, FileLocationOpensTheFolderOfANameWithBlanks) {
    testing_support::FakeOpener opener;
    // An empty path opens nothing and returns false.
    EXPECT_FALSE(openFileLocation(QString(), opener));
    EXPECT_TRUE(openFileLocation("/music/My Songs/a b.mp3", opener));
    // The folder is the file's parent with its blanks kept, not the path split at a blank.
    EXPECT_EQ(opener.folders, QStringList{"/music/My Songs"});
}

// A moved program on a disk that takes no more: the old desktop and MIME files
// stay as they were, each failure is returned with its reason, nothing is left
// half-written, and the desktop is not told of files that did not change.
TEST_F(Associations, FilesThatCannotBeWrittenStayAsTheyWereAndAreReported) {
    RegisterFileTypes(paths(), nullptr);
    const QByteArray entry = data.read("applications/zandrel.desktop");
    ASSERT_FALSE(entry.isEmpty());
    AssociationPaths moved = paths();
    // A longer path makes only the desktop entry differ, so only that one file is written and can
    // fail.
    moved.executable = "/opt/somewhere much longer than before/zandrel";
    AssociationResult result;
    {
        // The limit holds only inside this block, so the checks after it read the file back
        // normally.
        testing_support::FileSizeLimit limit(16);
        result = RegisterFileTypes(moved, &launcher);
    }
    ASSERT_EQ(result.failed.size(), 1);
    EXPECT_EQ(result.failed[0].file, desktopFile());
    EXPECT_EQ(result.failed[0].failure, SafeWrite::Failure::TooLarge);
    EXPECT_TRUE(result.written.isEmpty());
    EXPECT_FALSE(result.notified);
    EXPECT_EQ(data.read("applications/zandrel.desktop"), entry);
    // Listing hidden files too shows that no temporary copy was left next to the entry.
    EXPECT_EQ(QDir(data.file("applications")).entryList(QDir::Files | QDir::Hidden), QStringList{"zandrel.desktop"});
}

// Zandrel becomes the default program of its document types in the user's
// mimeapps.list, each type only where the user has chosen no other; every
// other line stays as it was.
TEST_F(Associations, ZandrelOpensItsDocumentsWhereNoOtherProgramIsTheDefault) {
    struct Case {
        const char* name;
        // A null QByteArray means the case writes no mimeapps.list at all, which differs from an
        // empty file.
        QByteArray before;  // absent when null
        QByteArray after;
    };
    // New lines go at the end of the Default Applications section, before the blank line that ends
    // it, and the section is made when the file is absent.
    const Case cases[] = {
        {"no file", QByteArray(),
         "[Default Applications]\n"
         "application/x-zandrel-pad=zandrel.desktop;\n"
         "application/x-zandrel-padx=zandrel.desktop;\n"},
        {"other sections and types",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\nimage/png=eog.desktop;\n\n"
         "[Removed Associations]\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\nimage/png=eog.desktop;\n"
         "application/x-zandrel-pad=zandrel.desktop;\napplication/x-zandrel-padx=zandrel.desktop;\n\n"
         "[Removed Associations]\n"},
        {"one chosen by the user", "[Default Applications]\napplication/x-zandrel-padx=other.desktop;\n",
         "[Default Applications]\napplication/x-zandrel-padx=other.desktop;\n"
         "application/x-zandrel-pad=zandrel.desktop;\n"},
        {"both chosen by the user",
         "[Default Applications]\napplication/x-zandrel-pad=a.desktop;\napplication/x-zandrel-padx=b.desktop;\n",
         "[Default Applications]\napplication/x-zandrel-pad=a.desktop;\napplication/x-zandrel-padx=b.desktop;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir config;
        if (!c.before.isNull()) config.write("mimeapps.list", c.before);
        AssociationPaths p = paths();
        p.configHome = config.path();
        RegisterFileTypes(p, nullptr);
        EXPECT_EQ(config.read("mimeapps.list").toStdString(), c.after.toStdString());
        // Once set, a later start changes nothing.
        const AssociationResult again = RegisterFileTypes(p, nullptr);
        EXPECT_FALSE(again.written.contains(config.file("mimeapps.list")));
        // The data home is shared by all cases, so the desktop entry is removed and the next case
        // writes it again.
        QFile::remove(desktopFile());
    }
}
