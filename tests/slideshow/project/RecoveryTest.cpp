#include <gtest/gtest.h>

#include "platform/base/LegacyCodePage.h"
#include "slideshow/project/Recovery.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <QSemaphore>

#include <atomic>
#include <thread>

using testing_support::FakePrompts;
using testing_support::TempDir;

namespace {

// Packs by copying the folder's files into "<document>.files/" and writing the
// document as the list of their names, so the test can read what was packed.
struct FakePacker {
    std::atomic<int> calls{0};
    bool fail = false;
    SafeWrite::Failure failWith = SafeWrite::Failure::None;  // the reason a failing pack gives
    QStringList workFilesSeen;

    bool operator()(const QString& folder, const QString& document, SafeWrite::Failure* failure = nullptr) {
        ++calls;
        if (fail) {
            if (failure) *failure = failWith;
            return false;
        }
        const QString out = document + QStringLiteral(".files");
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        workFilesSeen = QDir(folder).entryList(QDir::Files, QDir::Name);
        for (const QString& name : workFilesSeen) QFile::copy(QDir(folder).filePath(name), QDir(out).filePath(name));
        QFile f(document);
        return f.open(QIODevice::WriteOnly) && f.write(workFilesSeen.join(u'\n').toUtf8()) >= 0;
    }
};

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        LegacyCodePage::setSystem(LegacyCodePage::Japanese);
        files.lastPad = dir.file(QStringLiteral("Temp/Last.pad"));
        files.workFolder = dir.file(QStringLiteral("Temp/RXTmp2"));
        files.lastImage = dir.file(QStringLiteral("lastimage.lif"));
        files.lastMusic = dir.file(QStringLiteral("lastMusic.lif"));
        pack = [this](const QString& folder, const QString& document, SafeWrite::Failure* failure) {
            return packer(folder, document, failure);
        };
        context.ids = &ids;
        context.prompts = &prompts;
        context.project = &project;
    }

    PMyRec addPicture(MyRecList& list, const QString& name) {
        PMyRec r = list.append();
        r->Id = QStringLiteral("Pictrues%1").arg(list.count());
        r->Text = name;
        r->OriginalImageFileName = r->ImageFileName = dir.write(QStringLiteral("media/") + name, "x");
        r->PictureDelay = 3000000;
        r->TransitionDelay = 1000000;
        r->TransitionID = 1;
        return r;
    }
    PMyRec addSong(MyRecList& list, const QString& name) {
        PMyRec r = list.append();
        r->ValueType = vtButton;
        r->Id = QStringLiteral("Musics%1").arg(list.count());
        r->Text = name;
        r->OriginalImageFileName = r->ImageFileName = dir.write(QStringLiteral("media/") + name, "y");
        return r;
    }
    QString packed(const QString& name) const { return files.lastPad + QStringLiteral(".files/") + name; }

    TempDir dir;
    Recovery::Files files;
    FakePacker packer;
    Recovery::Packer pack;
    ItemIdCounters ids;
    FakePrompts prompts;
    ItemListProject project;
    ItemListLoadContext context;
};

TEST_F(RecoveryTest, WorkerWritesFromItsCopyWhileTheListsChange) {
    MyRecList pictures, songs;
    addPicture(pictures, QStringLiteral("一.jpg"));
    addPicture(pictures, QStringLiteral("二.jpg"));
    addSong(songs, QStringLiteral("歌.mp3"));
    ItemListProject settings;
    settings.ProfileIndex = 2;
    settings.Profile = QStringLiteral("row two");

    TAutoSaveList* worker = Recovery::StartRecoveryCopy(pictures, songs, &settings, files, pack);
    ASSERT_NE(worker, nullptr);
    QPointer<TAutoSaveList> alive(worker);
    // The GUI thread goes on with the lists while the copy is written: the
    // worker must only read its own records.
    pictures.at(0)->Text = QStringLiteral("changed");
    pictures.remove(1);
    songs.clear();
    settings.ProfileIndex = 5;
    ASSERT_TRUE(worker->wait(30000));
    EXPECT_TRUE(worker->succeeded());
    // It deletes itself once the queued end reaches this thread.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    EXPECT_EQ(packer.workFilesSeen, (QStringList{QStringLiteral("image.lif"), QStringLiteral("music.lif")}));
    EXPECT_TRUE(QDir(files.workFolder).entryList(QDir::Files).isEmpty());  // emptied after packing

    MyRecList restoredPictures, restoredSongs;
    AutoLoadLastImage(restoredPictures, packed(QStringLiteral("image.lif")), 0, context);
    context.project = nullptr;
    AutoLoadLastImage(restoredSongs, packed(QStringLiteral("music.lif")), 0, context);
    ASSERT_EQ(restoredPictures.count(), 2);
    EXPECT_EQ(restoredPictures.at(0)->Text, QStringLiteral("一.jpg"));
    EXPECT_EQ(restoredPictures.at(1)->Text, QStringLiteral("二.jpg"));
    ASSERT_EQ(restoredSongs.count(), 1);
    EXPECT_EQ(restoredSongs.at(0)->Text, QStringLiteral("歌.mp3"));
    EXPECT_EQ(project.ProfileIndex, 2);
    EXPECT_EQ(project.Profile, QStringLiteral("row two"));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(RecoveryTest, ExitWaitsForACopyStillBeingPacked) {
    MyRecList pictures, songs;
    addPicture(pictures, QStringLiteral("一.jpg"));
    // The packer holds until the exit has begun to wait.
    QSemaphore entered, gate;
    std::atomic<bool> packed{false};
    Recovery::Packer slow = [&](const QString& folder, const QString& document, SafeWrite::Failure*) {
        entered.release();
        gate.acquire();
        const bool ok = packer(folder, document);
        packed = true;
        return ok;
    };
    TAutoSaveList* worker = Recovery::StartRecoveryCopy(pictures, songs, nullptr, files, slow);
    ASSERT_NE(worker, nullptr);
    entered.acquire();
    std::thread opener([&] { gate.release(); });
    Recovery::WaitForRunningCopies();
    // Once the wait is over the copy is complete, so deleting it is final.
    EXPECT_TRUE(packed);
    EXPECT_TRUE(QFileInfo::exists(files.lastPad));
    QFile::remove(files.lastPad);
    opener.join();
    ASSERT_TRUE(worker->wait(30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFileInfo::exists(files.lastPad));
    // Without a worker the wait returns at once.
    Recovery::WaitForRunningCopies();
}

TEST_F(RecoveryTest, OnlyTheListsWithItemsArePackedAndAFailedPackKeepsThePreviousCopy) {
    MyRecList pictures, songs;
    EXPECT_EQ(Recovery::StartRecoveryCopy(pictures, songs, nullptr, files, pack), nullptr);
    EXPECT_EQ(packer.calls, 0);

    addSong(songs, QStringLiteral("only.mp3"));
    // Stale files of an interrupted save do not end up in the copy.
    dir.write(QStringLiteral("Temp/RXTmp2/image.lif"), "stale");
    ASSERT_TRUE(Recovery::WriteRecoveryCopy(Recovery::takeSnapshot(pictures, songs, nullptr), files, pack));
    EXPECT_EQ(packer.workFilesSeen, QStringList{QStringLiteral("music.lif")});
    const QByteArray first = dir.read(QStringLiteral("Temp/Last.pad"));

    packer.fail = true;
    addPicture(pictures, QStringLiteral("p.jpg"));
    // The pack's reason is the copy's; a pack that gives none failed for another reason than the disk.
    const struct Case {
        SafeWrite::Failure packs, copy;
    } cases[] = {{SafeWrite::Failure::DiskFull, SafeWrite::Failure::DiskFull},
                 {SafeWrite::Failure::None, SafeWrite::Failure::Other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.packs));
        packer.failWith = c.packs;
        SafeWrite::Failure failure = SafeWrite::Failure::None;
        EXPECT_FALSE(
            Recovery::WriteRecoveryCopy(Recovery::takeSnapshot(pictures, songs, nullptr), files, pack, &failure));
        EXPECT_EQ(failure, c.copy);
        EXPECT_EQ(dir.read(QStringLiteral("Temp/Last.pad")), first);
        EXPECT_TRUE(QDir(files.workFolder).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(RecoveryTest, OlderListsRestoreWhatExists) {
    MyRecList source;
    addSong(source, QStringLiteral("s.mp3"));
    ASSERT_TRUE(AutoSaveLastImageAudio(source, ItemListKind::Songs, files.lastMusic).written);

    // Only the song list was left: the picture list stays empty.
    MyRecList pictures, songs;
    EXPECT_EQ(Recovery::LoadOlderLists(files, pictures, songs, context), 1);
    EXPECT_EQ(pictures.count(), 0);
    ASSERT_EQ(songs.count(), 1);
    EXPECT_EQ(songs.at(0)->Id, QStringLiteral("Musics1"));
    EXPECT_EQ(context.project, &project);
}

}  // namespace

// A copy that fails (a full disk) is written again once the lists have been
// quiet again, although they did not change since.
TEST_F(RecoveryTest, AFailedUpdateIsTriedAgainWithoutAChange) {
    MyRecList pictures, songs;
    QList<bool> answers = {false, true};
    int written = 0;
    RecoveryAutoSave::Hooks hooks;
    hooks.snapshot = [&] { return Recovery::takeSnapshot(pictures, songs, nullptr); };
    hooks.write = [&](Recovery::Snapshot, QObject*, TAutoSaveList::Done done) {
        ++written;
        const bool ok = answers.isEmpty() ? true : answers.takeFirst();
        done(ok, ok ? SafeWrite::Failure::None : SafeWrite::Failure::DiskFull);
    };
    RecoveryAutoSave updates(hooks, 1000, 2);
    updates.start();
    addPicture(pictures, QStringLiteral("one.jpg"));
    for (int i = 0; i < 3; ++i) updates.check();
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(updates.isUpToDate());
    for (int i = 0; i < 2; ++i) updates.check();
    EXPECT_EQ(written, 2) << "the failed copy was not tried again";
    EXPECT_TRUE(updates.isUpToDate());
    for (int i = 0; i < 4; ++i) updates.check();
    EXPECT_EQ(written, 2) << "a written copy is not written again";
}

TEST_F(RecoveryTest, UpdatesFollowTheListsOnceTheyHaveSettled) {
    MyRecList pictures, songs;
    bool busy = false;
    int written = 0;
    RecoveryAutoSave::Hooks hooks;
    hooks.busy = [&] { return busy; };
    hooks.snapshot = [&] { return Recovery::takeSnapshot(pictures, songs, nullptr); };
    hooks.write = [&](Recovery::Snapshot snapshot, QObject* context, TAutoSaveList::Done done) {
        ++written;
        TAutoSaveList::Create(std::move(snapshot), files, pack, context, std::move(done));
    };
    RecoveryAutoSave updates(hooks, 1000, 2);
    QList<bool> results;
    QObject::connect(&updates, &RecoveryAutoSave::copyWritten, [&](bool ok) { results << ok; });
    // Until every copy started has reported back.
    const auto settle = [&] {
        while (written > int(results.size())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto restoredTexts = [&] {
        MyRecList restored;
        AutoLoadLastImage(restored, packed(QStringLiteral("image.lif")), 0, context);
        QStringList out;
        for (int i = 0; i < restored.count(); ++i)
            out << restored.at(i)->Text + QLatin1Char('/') + QString::number(restored.at(i)->PictureDelay);
        return out;
    };

    addPicture(pictures, QStringLiteral("one.jpg"));
    updates.start();
    for (int i = 0; i < 4; ++i) updates.check();
    EXPECT_EQ(written, 0) << "what the start finds is the baseline: nothing to copy";

    struct Step {
        const char* name;
        std::function<void()> change;
        int looks;             // checks after the change
        int expectedWrites;    // in total after them
        QStringList restored;  // the copy's pictures then ("" when no copy)
    };
    const Step steps[] = {
        {"a picture added, one look: not settled yet", [&] { addPicture(pictures, QStringLiteral("two.jpg")); }, 2, 0,
         {}},
        {"another quiet look: written", [] {}, 1, 1, {"one.jpg/3000000", "two.jpg/3000000"}},
        {"nothing changed: nothing written", [] {}, 5, 1, {"one.jpg/3000000", "two.jpg/3000000"}},
        {"busy (an export): no look counts", [&] { pictures.at(0)->PictureDelay = 5000000; busy = true; }, 5, 1,
         {"one.jpg/3000000", "two.jpg/3000000"}},
        {"an item edited and moved", [&] { busy = false; pictures.move(0, 1); }, 3, 2,
         {"two.jpg/3000000", "one.jpg/5000000"}},
        {"changed and changed back before settling: nothing to write",
         [&] {
             pictures.at(0)->PictureDelay = 1;
             updates.check();
             pictures.at(0)->PictureDelay = 3000000;
         },
         4, 2, {"two.jpg/3000000", "one.jpg/5000000"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        for (int i = 0; i < s.looks; ++i) updates.check();
        settle();
        EXPECT_EQ(written, s.expectedWrites);
        if (!s.restored.isEmpty()) {
            EXPECT_EQ(restoredTexts(), s.restored);
        }
    }
    EXPECT_FALSE(results.contains(false));

    // Cleared lists take the copy away: a crash must not bring them back.
    pictures.clear();
    for (int i = 0; i < 3; ++i) updates.check();
    settle();
    EXPECT_EQ(written, 3);
    EXPECT_FALSE(QFileInfo::exists(files.lastPad));
    EXPECT_TRUE(updates.isUpToDate());

    // Stopped (the close cleans up): no copy any more.
    updates.stop();
    addPicture(pictures, QStringLiteral("three.jpg"));
    for (int i = 0; i < 4; ++i) updates.check();
    EXPECT_EQ(written, 3);
}
