/*
 * Tests DialogFolders. kindOfFilter sorts a dialog filter into a file kind, and startFolder and
 * startFile choose where a file dialog opens from a requested path, the filter and a UserFolders
 * set. The second test builds a fake program and home tree in a TempDir, so which folders exist is
 * under the test's control. A request that is empty, missing, or in or below the program folder
 * falls back to the user folder for the filter's kind, and to home when that folder is missing or
 * the kind is Any.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/base/DialogFolders.h"
#include "tests/support/TempDir.h"

namespace {

using DialogFolders::FileKind;

// The rows show that lyrics extensions count as audio and that the first filter group decides when
// several are joined by ";;". Unknown extensions or an empty filter give Any. Extensions match
// without regard to case.
TEST(DialogFolders, KindComesFromTheFirstKnownPattern) {
    struct Case {
        const char* filter;
        FileKind kind;
    };
    const Case cases[] = {
        {"Songs (*.mp3 *.WAV)", FileKind::Audio},
        {"Lyrics (*.lrc *.ksc *.aks)", FileKind::Audio},
        {"Pictures (*.jpg *.png);;All files (*)", FileKind::Picture},
        {"Clips (*.mp4 *.avi)", FileKind::Video},
        {"Documents (*.pad *.padx)", FileKind::Any},
        {"", FileKind::Any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(DialogFolders::kindOfFilter(QString::fromLatin1(c.filter)), c.kind);
    }
}

TEST(DialogFolders, StartsInTheUsersFoldersNeverTheProgramFolder) {
    testing_support::TempDir dir;
    for (const char* sub : {"program/Music", "home/Music", "home/Pictures", "home/songs", "home/work"})
        ASSERT_TRUE(QDir().mkpath(dir.file(QString::fromLatin1(sub))));
    DialogFolders::UserFolders folders;
    folders.program = dir.file("program");
    folders.home = dir.file("home");
    folders.music = dir.file("home/Music");
    folders.pictures = dir.file("home/Pictures");
    // Never created, so video requests must fall back to home.
    folders.videos = dir.file("home/Videos");  // not there

    const QString songs = "Songs (*.mp3)", pictures = "Pictures (*.jpg)", clips = "Clips (*.mp4)",
                  documents = "Documents (*.pad)";
    struct Case {
        const char* name;
        QString requested;
        QString filter;
        QString expected;
    };
    // A request that exists outside the program folder is returned exactly as written, trailing
    // separator included.
    const Case cases[] = {
        {"the settings' folder", dir.file("home/songs"), songs, dir.file("home/songs")},
        {"the settings' folder with a separator", dir.file("home/songs") + "/", songs, dir.file("home/songs") + "/"},
        {"nothing remembered, songs", "", songs, folders.music},
        {"nothing remembered, pictures", "", pictures, folders.pictures},
        {"no videos folder: home", "", clips, folders.home},
        {"nothing remembered, documents", "", documents, folders.home},
        {"the program folder", folders.program, songs, folders.music},
        {"below the program folder", dir.file("program/Music") + "/", songs, folders.music},
        {"a folder that is gone", dir.file("home/gone"), pictures, folders.pictures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialogFolders::startFolder(c.requested, c.filter, folders), c.expected);
    }

    // Save dialogs: the suggested name stays, only its folder may change.
    const Case files[] = {
        {"in a user folder", dir.file("home/work/a.lrc"), songs, dir.file("home/work/a.lrc")},
        {"in the program folder", dir.file("program/a.lrc"), songs, dir.file("home/Music/a.lrc")},
        {"in a folder that is gone", dir.file("home/gone/a.jpg"), pictures, dir.file("home/Pictures/a.jpg")},
        {"a bare file name", "a.pad", documents, dir.file("home/a.pad")},
        {"nothing suggested", "", songs, folders.music},
    };
    // A bare name has no folder to keep, so it is joined to the folder that the kind picks.
    // Documents are Any, which means home. With nothing suggested, the folder alone is returned.
    for (const Case& c : files) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialogFolders::startFile(c.requested, c.filter, folders), c.expected);
    }
}

}  // namespace
