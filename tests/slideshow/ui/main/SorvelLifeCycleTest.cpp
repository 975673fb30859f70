/*
 * Tests SorvelLifeCycle through RecordingHooks, which records the calls it receives and returns
 * set results, and FakePrompts, which records every prompt and returns queued answers in order.
 * The tests cover how activate treats recovery files and command-line documents, what closeQuery
 * asks and saves before allowing a close, how takeSettings mends indexes that are out of range,
 * and how openDocumentMessage opens a document. The fixture points AppPaths at a fresh temporary
 * folder for each test and resets it afterwards. Most cases build their own hooks and prompts, so
 * recorded calls never carry over from one case to the next.
 */
#include "slideshow/ui/main/SorvelLifeCycle.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Recovery.h"
#include "tests/slideshow/ui/main/RecordingHooks.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <unistd.h>

using testing_support::FakePrompts;
using Answer = Prompts::Answer;
using Buttons = Prompts::Buttons;

namespace {

// Creates the parent folders first, because recovery and work files may sit in folders that do not
// exist yet. It writes one byte. A failed ASSERT here leaves only this helper, not the calling
// test.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

class LifeCycleTest : public testing::Test {
protected:
    // Every path the lifecycle derives from AppPaths falls under this test's temporary folder.
    // TearDown resets AppPaths so the next test starts clean.
    void SetUp() override { AppPaths::setRoot(dir.path()); }
    void TearDown() override { AppPaths::reset(); }

    testing_support::TempDir dir;
    // Shared hooks and prompts for tests that need only one lifecycle. Table-driven tests shadow
    // them with fresh ones for each case.
    RecordingHooks hooks;
    FakePrompts prompts;
};

// Three rows make profile indexes 0 to 2 valid. The close and settings tests rely on that range
// when they check clamping.
StartupSettings threeProfiles() {
    StartupSettings s;
    s.Profiles = {{QStringLiteral("A"), QStringLiteral("a")},
                  {QStringLiteral("B"), QStringLiteral("b")},
                  {QStringLiteral("C"), QStringLiteral("c")}};
    return s;
}

}  // namespace

TEST_F(LifeCycleTest, FirstActivationRecoversOpensOrDeletes) {
    // Bits that say which of the three recovery files exist before activation, for example Pad |
    // Music = 5.
    enum Files { None = 0, Pad = 1, Images = 2, Music = 4 };
    enum Arg { NoArg, ExistingDoc, MissingDoc };
    struct Case {
        const char* name;
        int files;
        bool autoSave;
        Arg arg;
        bool openWorks;
        QString opened;        // "doc", "pad" or empty
        int listsLoaded;       // Images / Music bits
        QString current;       // "doc", "last" or empty
        bool filesDeleted;
    };
    // Rules these cases pin down. A recovery document is opened instead of any argument and is
    // reported under the previous LastFileName. The lists are loaded only when there is no
    // recovery document. A missing argument file is skipped. A failed open leaves CurrentDocPath
    // empty. With AutoSaveLoadList off, every recovery file present is deleted and the argument is
    // ignored.
    const Case cases[] = {
        {"nothing at all", None, true, NoArg, true, {}, 0, {}, false},
        {"document on the command line", None, true, ExistingDoc, true, "doc", 0, "doc", false},
        {"document that does not exist", None, true, MissingDoc, true, {}, 0, {}, false},
        {"document that fails to open", None, true, ExistingDoc, false, "doc", 0, {}, false},
        {"recovery document wins over the argument", Pad, true, ExistingDoc, true, "pad", 0, "last", false},
        {"recovery document with the lists", Pad | Images | Music, true, NoArg, true, "pad", 0, "last", false},
        {"recovery document that fails", Pad, true, NoArg, false, "pad", 0, {}, false},
        {"both item lists", Images | Music, true, ExistingDoc, true, {}, Images | Music, {}, false},
        {"song list alone", Music, true, NoArg, true, {}, Music, {}, false},
        {"picture list alone", Images, true, NoArg, true, {}, Images, {}, false},
        {"saving off deletes and ignores the argument", Pad | Images | Music, false, ExistingDoc, true, {}, 0, {},
         true},
        {"saving off, one list", Images, false, NoArg, true, {}, 0, {}, true},
    };
    const QString pad = SorvelFolders::recoveryDocument();
    const QString images = SorvelFolders::recoveryPictureList();
    const QString music = SorvelFolders::recoveryMusicList();
    const QString doc = dir.write(QStringLiteral("docs/show.pad"), "doc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with exactly the recovery files its bits name, whatever the previous
        // case left behind.
        for (const QString& p : {pad, images, music}) QFile::remove(p);
        if (c.files & Pad) touch(pad);
        if (c.files & Images) touch(images);
        if (c.files & Music) touch(music);

        RecordingHooks hooks;
        hooks.openResult = c.openWorks;
        hooks.settings.AutoSaveLoadList = c.autoSave;
        hooks.settings.LastFileName = QStringLiteral("/home/me/last.padx");
        FakePrompts prompts;
        SorvelLifeCycle life(hooks, prompts);
        // The settings come from hooks.Init() after this case's AutoSaveLoadList and LastFileName
        // were stored in hooks.settings.
        life.takeSettings(hooks.Init());
        // A stale value checks that activate overwrites OpenDocPath even when nothing opens. In
        // that case it must end up empty (expectOpened.value(0)).
        life.OpenDocPath = QStringLiteral("stale");

        QStringList args;
        if (c.arg == ExistingDoc) args << doc;
        if (c.arg == MissingDoc) args << dir.file(QStringLiteral("gone.pad"));
        // A height of 1080 is above the small-screen limit, so no warning is shown. That is why no
        // prompt is expected at the end of every case.
        life.activate(args, 1080);

        QStringList expectOpened;
        if (c.opened == "doc") expectOpened << doc;
        if (c.opened == "pad") expectOpened << pad;
        EXPECT_EQ(hooks.opened, expectOpened);
        QList<QPair<QString, bool>> expectLists;
        // The bool tells the two lists apart: true for the picture list, false for the song list.
        // Pictures are loaded before songs.
        if (c.listsLoaded & Images) expectLists.append({images, true});
        if (c.listsLoaded & Music) expectLists.append({music, false});
        EXPECT_EQ(hooks.loadedLists, expectLists);
        // Restored older lists are unsaved work: closing asks before they go.
        EXPECT_EQ(life.ProjectModified, c.listsLoaded != 0);
        const QString current = c.current == "doc" ? doc : c.current == "last" ? hooks.settings.LastFileName : QString();
        EXPECT_EQ(life.CurrentDocPath, current);
        EXPECT_EQ(life.OpenDocPath, expectOpened.value(0));
        // Each file must still exist exactly when it was created and the case does not expect
        // deletion. For example, "saving off, one list" creates only the picture list and expects
        // it gone.
        for (const QString& p : {pad, images, music}) {
            const bool was = (p == pad && (c.files & Pad)) || (p == images && (c.files & Images)) ||
                             (p == music && (c.files & Music));
            EXPECT_EQ(exists(p), was && !c.filesDeleted) << p.toStdString();
        }
        EXPECT_TRUE(prompts.shown.empty());
    }
}

TEST_F(LifeCycleTest, FirstRunNoticeAndSmallScreenWarning) {
    struct Case {
        bool firstRun;
        int screenHeight;
        bool notice;
        bool warning;
    };
    // The notice follows firstRun alone. The warning appears below a height of 720, so 719 warns
    // and 720 does not.
    for (const Case c : {Case{true, 1080, true, false}, Case{false, 700, false, true}, Case{false, 720, false, false},
                         Case{true, 719, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.firstRun << " " << c.screenHeight);
        RecordingHooks hooks;
        hooks.firstRun = c.firstRun;
        FakePrompts prompts;
        SorvelLifeCycle life(hooks, prompts);
        life.activate({}, c.screenHeight);
        EXPECT_EQ(hooks.calls.contains(QStringLiteral("openInstallNotice")), c.notice);
        ASSERT_EQ(prompts.shown.size(), c.warning ? 1u : 0u);
        if (c.warning) {
            QString expected = LangDialogSmallScreen;
            // The stored text holds %s where the shown text has blank lines.
            expected.replace(QStringLiteral("%s"), QStringLiteral("\n\r\n\r"));
            EXPECT_EQ(prompts.shown[0].text, expected);
            EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Warning);
            EXPECT_EQ(prompts.shown[0].buttons, Buttons::Ok);
        }
    }
}

TEST_F(LifeCycleTest, CloseDecisions) {
    struct Case {
        const char* name;
        bool closingSave = false;
        bool opening = false;
        bool converting = false;
        QString doc;  // current document
        bool modified = false;
        bool items = false;
        std::vector<Answer> answers;
        bool saveWorks = true;
        // expected
        bool allowed = true;
        std::vector<Buttons> prompts;
        QList<QPair<QString, bool>> saved;
    };
    const QString pad = QStringLiteral("/docs/a.pad");
    const QString padx = QStringLiteral("/docs/b.PADX");
    // Order of checks. A running closing save or a list being filled refuses the close without
    // asking. A running export asks YesNo, and No refuses. A modified document asks YesNoCancel:
    // Yes saves, No closes without saving, Cancel refuses, and a failed save refuses. Items with
    // no document are saved through the dialog on Yes. An unchanged document, or no items at all,
    // closes without a prompt.
    const Case cases[] = {
        {"closing save running", true, false, false, {}, false, true, {}, true, false, {}, {}},
        {"list being filled", false, true, false, {}, false, true, {}, true, false, {}, {}},
        {"export running, No", false, false, true, {}, false, false, {Answer::No}, true, false, {Buttons::YesNo}, {}},
        {"export running, Yes", false, false, true, {}, false, false, {Answer::Yes}, true, true, {Buttons::YesNo}, {}},
        {"modified document, Yes saves", false, false, false, pad, true, true, {Answer::Yes}, true, true,
         {Buttons::YesNoCancel}, {{pad, false}}},
        {"modified complete document, save fails", false, false, false, padx, true, true, {Answer::Yes}, false, false,
         {Buttons::YesNoCancel}, {{padx, true}}},
        {"modified document, No", false, false, false, pad, true, true, {Answer::No}, true, true,
         {Buttons::YesNoCancel}, {}},
        {"modified document, Cancel", false, false, false, pad, true, true, {Answer::Cancel}, true, false,
         {Buttons::YesNoCancel}, {}},
        {"unchanged document with items", false, false, false, pad, false, true, {}, true, true, {}, {}},
        {"items without document, Yes saves through the dialog", false, false, false, {}, false, true, {Answer::Yes},
         true, true, {Buttons::YesNoCancel}, {{"<dialog>", false}}},
        {"items without document, dialog cancelled", false, false, false, {}, false, true, {Answer::Yes}, false,
         false, {Buttons::YesNoCancel}, {{"<dialog>", false}}},
        {"items without document, No", false, false, false, {}, true, true, {Answer::No}, true, true,
         {Buttons::YesNoCancel}, {}},
        {"items without document, Cancel", false, false, false, {}, false, true, {Answer::Cancel}, true, false,
         {Buttons::YesNoCancel}, {}},
        {"nothing listed", false, false, false, {}, true, false, {}, true, true, {}, {}},
        {"export Yes then Cancel", false, false, true, pad, true, true, {Answer::Yes, Answer::Cancel}, true, false,
         {Buttons::YesNo, Buttons::YesNoCancel}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHooks hooks;
        // Both kinds of save follow the same result, so a failing case fails whether it saves to a
        // path or through the dialog.
        hooks.saveResult = hooks.dialogSaveResult = c.saveWorks;
        FakePrompts prompts;
        for (Answer a : c.answers) prompts.queue(a);
        SorvelLifeCycle life(hooks, prompts);
        life.takeSettings(threeProfiles());
        QList<bool> enabled;
        // Records each call so the test can check that the window is disabled for the save and
        // enabled again afterwards.
        life.setWindowEnabled = [&](bool on) { enabled << on; };
        bool closingSaveDuringSave = false;
        // Captures ClosingSave while the save runs. It must be true then and false once closeQuery
        // returns.
        hooks.duringSave = [&] { closingSaveDuringSave = life.ClosingSave; };
        life.ClosingSave = c.closingSave;
        life.Opening = c.opening;
        life.Converting = c.converting;
        life.CurrentDocPath = c.doc;
        life.ProjectModified = c.modified;
        if (c.items) life.vsttree1.append();

        // Index 1 is inside the three profile rows, so an allowed close stores 1 as the profile
        // index.
        EXPECT_EQ(life.closeQuery(1), c.allowed);

        std::vector<Buttons> shown;
        for (const auto& s : prompts.shown) shown.push_back(s.buttons);
        EXPECT_EQ(shown, c.prompts);
        EXPECT_EQ(hooks.saved, c.saved);
        if (!c.saved.isEmpty()) {
            EXPECT_TRUE(closingSaveDuringSave);
            EXPECT_EQ(enabled, (QList<bool>{false, true}));
            EXPECT_FALSE(life.ClosingSave);
            EXPECT_EQ(life.SaveSucceeded, c.saveWorks);
        }
        // The clean-up runs exactly when the window may close.
        EXPECT_EQ(hooks.options.value(QStringLiteral("NonNormalExit")), c.allowed ? QStringLiteral("0") : QString());
        EXPECT_EQ(hooks.calls.contains(QStringLiteral("stopExport")), c.allowed);
        // -999 is the value the hooks keep when no profile index was written, as in every refused
        // close.
        EXPECT_EQ(hooks.profileIndexWritten, c.allowed ? 1 : -999);
    }
}

TEST_F(LifeCycleTest, ClosePromptTexts) {
    SorvelLifeCycle life(hooks, prompts);
    life.Converting = true;
    life.CurrentDocPath = QStringLiteral("/docs/My Show.pad");
    life.ProjectModified = true;
    prompts.queue(Answer::Yes);
    prompts.queue(Answer::No);
    ASSERT_TRUE(life.closeQuery(0));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].text, LangDialogStopCurConver);
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Confirmation);
    // The save question names the document by its file name alone, not its folder.
    EXPECT_EQ(prompts.shown[1].text, QStringLiteral("My Show.pad ファイルを修正しました、保存しますか？"));

    SorvelLifeCycle second(hooks, prompts);
    // An item and no document gives the general save-as-document question. Cancel refuses the
    // close.
    second.vsttree.append();
    prompts.queue(Answer::Cancel);
    EXPECT_FALSE(second.closeQuery(0));
    EXPECT_EQ(prompts.shown.back().text,
              QStringLiteral("ファイル及びそのパラメータ設定をドキュメントとして保存することができます、保存しますか？"));
}

TEST_F(LifeCycleTest, CleanUpAtCloseRemovesWorkFilesAndStoresAnExistingProfileRow) {
    const QString temp = SorvelFolders::programTemp();
    touch(SorvelFolders::recoveryDocument());
    touch(SorvelFolders::recoveryPictureList());
    touch(SorvelFolders::recoveryMusicList());
    touch(temp + QStringLiteral("/Pictrues3.jpg"));
    touch(temp + QStringLiteral("/keep.png"));
    touch(SorvelFolders::openedDocumentWork() + QStringLiteral("/a.lif"));
    touch(SorvelFolders::openedDocumentWork() + QStringLiteral("/b.jpg"));
    QDir().mkpath(SorvelFolders::recoverySaveWork());

    struct Case {
        int listIndex;
        int written;
    };
    // Index 2 is stored as it is. Index 7, past the three rows, is stored as 2, and -1 as 0. Only
    // the first case finds files to delete; the later cases check the stored options again.
    for (const Case c : {Case{2, 2}, Case{7, 2}, Case{-1, 0}}) {
        SCOPED_TRACE(c.listIndex);
        RecordingHooks hooks;
        SorvelLifeCycle life(hooks, prompts);
        life.takeSettings(threeProfiles());
        ASSERT_TRUE(life.closeQuery(c.listIndex));
        EXPECT_EQ(hooks.profileIndexWritten, c.written);
        EXPECT_EQ(hooks.options.value(QStringLiteral("NonNormalExit")), QStringLiteral("0"));
        EXPECT_TRUE(hooks.options.contains(QStringLiteral("LastFileName")));
        EXPECT_TRUE(hooks.options.value(QStringLiteral("LastFileName")).isEmpty());
    }
    EXPECT_FALSE(exists(SorvelFolders::recoveryDocument()));
    EXPECT_FALSE(exists(SorvelFolders::recoveryPictureList()));
    EXPECT_FALSE(exists(SorvelFolders::recoveryMusicList()));
    EXPECT_FALSE(exists(temp + QStringLiteral("/Pictrues3.jpg")));
    EXPECT_TRUE(exists(temp + QStringLiteral("/keep.png")));
    EXPECT_FALSE(exists(SorvelFolders::openedDocumentWork()));
    EXPECT_FALSE(exists(SorvelFolders::recoverySaveWork()));

    // A recovery worker's folder that still holds files stays.
    touch(SorvelFolders::recoverySaveWork() + QStringLiteral("/part"));
    SorvelLifeCycle life(hooks, prompts);
    ASSERT_TRUE(life.closeQuery(0));
    EXPECT_TRUE(exists(SorvelFolders::recoverySaveWork() + QStringLiteral("/part")));
}

// Closing while a recovery copy is still being packed: the close waits for it,
// so the copy it deletes is not written again afterwards.
TEST_F(LifeCycleTest, CloseWaitsForARecoveryCopyStillBeingPacked) {
    // Releasing the gate from stopExport lets the packer go on only once the close has reached
    // that point.
    struct GateHooks : RecordingHooks {
        QSemaphore* gate = nullptr;
        void stopExport() override {
            RecordingHooks::stopExport();
            gate->release();  // the copy goes on only once the close is under way
        }
    };
    MyRecList pictures, songs;
    TMyRec* r = pictures.append();
    r->Text = QStringLiteral("a.jpg");
    r->Id = QStringLiteral("Pictrues1");
    r->OriginalImageFileName = r->ImageFileName = dir.write(QStringLiteral("a.jpg"), "picture");
    const Recovery::Files files = Recovery::defaultFiles();
    ASSERT_EQ(files.lastPad, SorvelFolders::recoveryDocument());
    QSemaphore entered, gate;
    touch(files.lastPad);  // the copy of an earlier run, which the close deletes
    // The thread id of the close lets the packer tell whether the close is asleep on a futex, that
    // is, waiting for the worker.
    const pid_t closer = testing_support::currentThreadId();  // the close runs on this thread
    std::atomic<bool> closeSeen{false};
    // entered tells the test that packing has begun. The loop polls for up to one minute until the
    // old copy is gone or the closing thread blocks, and only then writes the new copy.
    const Recovery::Packer slow = [&](const QString& folder, const QString& document, SafeWrite::Failure*) {
        entered.release();
        gate.acquire();
        // A close that does not wait deletes the old copy now; one that waits
        // sleeps until this copy is written. This copy is written only once
        // either has happened, so it comes after a deletion that did not wait.
        const QByteArray name = QFile::encodeName(document);
        for (QDeadlineTimer patience(std::chrono::minutes(1)); !patience.hasExpired(); QThread::msleep(1)) {
            if (::access(name.constData(), F_OK) != 0 || testing_support::sleepsOnFutex(closer)) {
                closeSeen = true;
                break;
            }
        }
        QFile f(document);
        return f.open(QIODevice::WriteOnly) && f.write("copy") == 4;
    };
    // Starts the copy on a worker. Acquiring entered makes the close begin only while the copy is
    // in progress.
    TAutoSaveList* worker = Recovery::StartRecoveryCopy(pictures, songs, nullptr, files, slow);
    ASSERT_NE(worker, nullptr);
    entered.acquire();

    GateHooks hooks;
    hooks.gate = &gate;
    SorvelLifeCycle life(hooks, prompts);
    life.takeSettings(threeProfiles());
    ASSERT_TRUE(life.closeQuery(0));
    ASSERT_TRUE(worker->wait(30000));
    // Delivers pending deferred deletions before the final checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closeSeen) << "the close neither deleted the old copy nor waited for this one";
    // A close that waited deletes the copy after it was written. One that did not wait would leave
    // the new copy behind.
    EXPECT_FALSE(exists(SorvelFolders::recoveryDocument()));
}

TEST_F(LifeCycleTest, SettingsOutOfRangeAreMended) {
    struct Case {
        int templateIn, templateOut;
        int profileIn, profileOut;
        int rows;
    };
    // Templates 0 to 13 are kept, while 14, 255 and -1 become 0. The profile index is clamped to
    // the rows: 3 becomes 2, -5 becomes 0, and with no rows 4 becomes 0 and Profile stays empty.
    const Case cases[] = {
        {13, 13, 2, 2, 3}, {14, 0, 3, 2, 3}, {255, 0, -5, 0, 3}, {-1, 0, 0, 0, 3}, {5, 5, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.templateIn << " " << c.profileIn);
        StartupSettings s = c.rows ? threeProfiles() : StartupSettings{};
        s.Template = c.templateIn;
        s.ProfileIndex = c.profileIn;
        SorvelLifeCycle life(hooks, prompts);
        life.takeSettings(s);
        EXPECT_EQ(life.Template(), c.templateOut);
        EXPECT_EQ(life.ProfileIndex(), c.profileOut);
        // Profile takes the current text of the row that was chosen.
        EXPECT_EQ(life.Profile, c.rows ? s.Profiles.at(c.profileOut).current : QString());
    }
}

TEST_F(LifeCycleTest, OpenDocumentMessage) {
    const QString doc = dir.write(QStringLiteral("show.pad"), "doc");
    struct Case {
        const char* name;
        bool ready;
        QString path;
        bool openWorks;
        bool front;
        bool opened;
        QString current;
    };
    // The return value says whether the window comes to the front. Before the window is ready it
    // comes forward but nothing opens. A missing file does nothing. CurrentDocPath changes only
    // when the open succeeds.
    const Case cases[] = {
        {"not ready: nothing but coming to the front", false, doc, true, true, false, QStringLiteral("old")},
        {"missing file: nothing at all", true, dir.file(QStringLiteral("none.pad")), true, false, false,
         QStringLiteral("old")},
        {"existing file", true, doc, true, true, true, doc},
        {"existing file that fails to open", true, doc, false, true, true, QStringLiteral("old")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHooks hooks;
        hooks.openResult = c.openWorks;
        SorvelLifeCycle life(hooks, prompts);
        life.MainWindowReady = c.ready;
        life.CurrentDocPath = QStringLiteral("old");
        EXPECT_EQ(life.openDocumentMessage(c.path), c.front);
        EXPECT_EQ(hooks.opened.size(), c.opened ? 1 : 0);
        EXPECT_EQ(life.CurrentDocPath, c.current);
        // OpenByMessage is cleared again once openDocumentMessage returns.
        EXPECT_FALSE(life.OpenByMessage);
    }
}

TEST_F(LifeCycleTest, OpenDocumentMessageOpensWithTheFlagSet) {
    const QString doc = dir.write(QStringLiteral("show.pad"), "doc");
    struct FlagHooks : RecordingHooks {
        SorvelLifeCycle* life = nullptr;
        bool flag = false;
        // Captures OpenByMessage during the open. The flag must be set while the document opens.
        bool openDocument(const QString& path) override {
            flag = life->OpenByMessage;
            return RecordingHooks::openDocument(path);
        }
    } hooks;
    SorvelLifeCycle life(hooks, prompts);
    hooks.life = &life;
    life.MainWindowReady = true;
    EXPECT_TRUE(life.openDocumentMessage(doc));
    EXPECT_TRUE(hooks.flag);
    EXPECT_EQ(life.OpenDocPath, doc);
}
