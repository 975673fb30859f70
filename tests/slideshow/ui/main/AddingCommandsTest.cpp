/*
 * Drives the main window's picture-adding commands end to end, using fake file dialogs and
 * prompts, real PNG files and the real thumbnail loader. The loader's maker hook is swapped for
 * one that can block on loader threads, so the tests can fix which thumbnails finish first and
 * where a cancel or close lands. Each adding runs in two halves: loader threads make the
 * thumbnails and raise the gauge, then the list items are made while project().Opening stays true.
 * The tests check that commands are disabled meanwhile, that a cancel keeps only the unbroken run
 * from the first file, that closing waits for the adding to stop, that a cancel stops further
 * decoding, and how the grid scrolls.
 */
#include "platform/base/AppPaths.h"
#include "platform/media/MediaLayer.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "slideshow/ui/main/AddingCommands.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QDeadlineTimer>
#include <QTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/base/DelphiFormat.h"

namespace {

// Holds back the thumbnail of one file until released, so that files after it
// are done first: the order the loader threads finish in, made certain. A gate,
// not a count: when a cancel comes before the held file was begun, its thread
// skips it, and a count would leave the release standing for the next hold,
// which then would not hold.
class HeldThumbnail {
public:
    // The maker runs on the loader threads. Only the held file waits on changed_ until holding_ is
    // false; every other file goes straight to the real picture or clip thumbnail maker.
    HeldThumbnail(TfrmImageList& list, QString file) : list_(list), file_(std::move(file)) {
        list_.loader().setMaker([this](const QString& f, bool clip) {
            if (f == file_) {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !holding_; });
            }
            return clip ? MakeClipThumbnail(f) : MakePictureThumbnail(f);
        });
    }
    // Releasing here means no loader thread is left waiting once the test's scope ends.
    ~HeldThumbnail() { release(); }
    // Call with true before the batch starts. The flag is only read when the held file's thread
    // begins it, so a later hold may come too late.
    void hold(bool on) {
        const std::lock_guard lock(mutex_);
        holding_ = on;
        changed_.notify_all();
    }
    void release() { hold(false); }
    // The thumbnails before the held one (first) are done, and one after it too.
    bool laterOnesDone(int first) const {
        // The held item itself is not checked. With first = 2 in a list of 12, this is true once
        // items 0 and 1 have pictures and any one of items 3 to 11 has one.
        const ThumbnailList& items = list_.items();
        if (items.count() <= first) return false;
        for (int i = 0; i < first; ++i)
            if (items.at(i).picture.isNull()) return false;
        for (int i = first + 1; i < items.count(); ++i)
            if (!items.at(i).picture.isNull()) return true;
        return false;
    }

private:
    TfrmImageList& list_;
    QString file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;  // guarded by mutex_
};

class AddingCommandsTest : public testing::Test {
protected:
    // The window is built on the fake services and a TempDir laid out as the program's folders.
    // Its thumbnail window is created when it is first activated, which the processEvents passes
    // let happen.
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        parts = buildMainWindow(fakes.services(), {});
        w = parts.window.get();
        w->show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_NE(w->frmImageList, nullptr) << "the thumbnail window is there after the first activation";
    }
    void TearDown() override {
        // The window parts are dropped before AppPaths is reset, so the window is gone while the
        // paths still point at the test folder.
        parts = MainWindowParts();
        AppPaths::reset();
    }
    // Picture i is 120 + i pixels wide with its own colour, so ImageSizeW identifies which file an
    // item came from.
    QStringList pictures(int n) {
        QStringList files;
        for (int i = 0; i < n; ++i) {
            QImage img(120 + i, 90, QImage::Format_RGB32);
            img.fill(QColor(20 * i, 80, 160));
            files << dir.file(QStringLiteral("pic%1.png").arg(i));
            EXPECT_TRUE(img.save(files.last()));
        }
        return files;
    }
    // Empties the picture list by 全てクリア, answering its question.
    void clearPictures() {
        // The clear command asks a question only when the list has items, so a Yes is queued only
        // then.
        if (!w->project().vsttree.isEmpty()) {
            fakes.prompts.queue(Prompts::Answer::Yes);
            w->menuClearAll->trigger();
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(w->project().vsttree.count(), 0);
        ASSERT_EQ(w->frmImageList->ImageTotalCount(), 0);
    }
    void waitForBatch() {
        while (w->frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    MainWindowParts parts;
    TfrmSorvel* w = nullptr;
};

}  // namespace

TEST_F(AddingCommandsTest, PicturesGoThroughTheThumbnailWindowIntoTheList) {
    EXPECT_EQ(w->frmImageList->parentWidget(), w->pnlThumbnail);
    const QStringList files = pictures(5);
    // The fake dialog returns the queued list on its next open-files call.
    fakes.fileDialogs.openFilesResults.push_back(files);
    w->btnAddImageFile->click();

    ASSERT_EQ(fakes.fileDialogs.calls.size(), 1u);
    EXPECT_EQ(fakes.fileDialogs.calls[0].title, w->btnAddImageFile->text());
    EXPECT_TRUE(fakes.fileDialogs.calls[0].filter.contains(QStringLiteral("*.PNG")));
    // Checked straight after the click, before any event runs: the adding has begun, and the add
    // and clear commands are off.
    EXPECT_TRUE(w->project().Opening);
    EXPECT_FALSE(w->btnAddImageFile->isEnabled());
    EXPECT_FALSE(w->menuAddVideoFile->isEnabled());
    EXPECT_FALSE(w->menuClearAll->isEnabled());
    waitForBatch();

    ASSERT_EQ(w->project().vsttree.count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->project().vsttree.at(i)->ImageFileName, files[i]);
        EXPECT_EQ(w->project().vsttree.at(i)->ImageSizeW, 120 + i);
    }
    EXPECT_EQ(w->frmImageList->ImageTotalCount(), 5);
    EXPECT_TRUE(w->project().ProjectModified);
    EXPECT_FALSE(w->project().Opening);
    EXPECT_TRUE(w->btnAddImageFile->isEnabled());
    EXPECT_TRUE(w->btnStartConvert->isEnabled());
    EXPECT_TRUE(w->addingPanel->isHidden());
    EXPECT_TRUE(w->PanelFG->isHidden());
    // The gauge's maximum is the number of files chosen, and it rises one step per thumbnail.
    EXPECT_EQ(w->addingGauge->maximum(), 5);
    EXPECT_EQ(w->addingGauge->value(), 5) << "one step per finished thumbnail";
    // Status panel 4 shows the item count.
    EXPECT_EQ(w->statusPanels[4]->text().trimmed(), QStringLiteral("5"));

    // The next dialog starts in the folder of the first file.
    fakes.fileDialogs.openFilesResults.push_back({});
    w->menuAddImageFile->trigger();
    ASSERT_EQ(fakes.fileDialogs.calls.size(), 2u);
    EXPECT_EQ(fakes.fileDialogs.calls[1].folder, dir.path());
    EXPECT_FALSE(w->project().Opening) << "cancelling the dialog changes nothing";
}

TEST_F(AddingCommandsTest, WithoutTheMediaLibrariesNoDialogOpens) {
    // Makes the media layer report this failure. It is cleared before the checks so that a failing
    // check cannot leave it set.
    MediaLayer::setFailureForTesting(QStringLiteral("libavformat missing"));
    w->btnAddImageFile->click();
    w->btnAddVideoFiles->click();
    w->btnAddAudioFile->click();
    MediaLayer::setFailureForTesting(QString());

    EXPECT_TRUE(fakes.fileDialogs.calls.empty());
    // Each of the three commands shows LangDialogLoadLibErr once and logs the reason, and opens no
    // dialog.
    EXPECT_EQ(fakes.prompts.texts(), QStringList(3, LangDialogLoadLibErr));
    EXPECT_EQ(w->memoLog->toPlainText().count(QStringLiteral("libavformat missing")), 3);
    EXPECT_EQ(w->project().vsttree.count(), 0);
    EXPECT_TRUE(w->btnAddImageFile->isEnabled());
}

TEST_F(AddingCommandsTest, TheGaugeRisesWithTheThumbnailsAndIsFullBeforeThePanelGoes) {
    const QStringList files = pictures(9);
    struct Step {
        int value;
        bool panelShown;
        int listed;
    };
    std::vector<Step> steps;
    // Every change of the gauge records its value, whether the panel was visible, and how many
    // items were listed by then.
    QObject::connect(w->addingGauge, &QProgressBar::valueChanged, [&](int value) {
        steps.push_back({value, w->addingPanel->isVisible(), w->project().vsttree.count()});
    });
    fakes.fileDialogs.openFilesResults.push_back(files);
    w->btnAddImageFile->click();
    waitForBatch();

    ASSERT_EQ(w->project().vsttree.count(), 9);
    EXPECT_EQ(w->addingGauge->maximum(), 9);
    ASSERT_FALSE(steps.empty());
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i].value, steps[i - 1].value) << "never back";
    EXPECT_EQ(steps.back().value, 9);
    // Full while the panel is still up, and before the list half has begun.
    const auto full = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.value == 9; });
    EXPECT_TRUE(full->panelShown);
    EXPECT_EQ(full->listed, 0);
    EXPECT_TRUE(w->addingPanel->isHidden());
}

TEST_F(AddingCommandsTest, CancelKeepsTheFinishedRunFromTheStartOfTheUsersOrderAndNamesItsLast) {
    // Distinct pictures (width 120 + i) tell the files and their order apart.
    const QStringList files = pictures(12);
    // File 2 is the one that can be held, so files 0 and 1 make the run a cancel keeps.
    HeldThumbnail held(*w->frmImageList, files[2]);

    struct Case {
        const char* name;
        bool whileListing;  // else while the thumbnails load
    };
    const Case cases[] = {{"while the thumbnails load, later files done before the third", false},
                          {"while the list items are made", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearPictures();
        // In the listing case nothing is held; all thumbnails load and the cancel comes while
        // items are made.
        held.hold(!c.whileListing);

        int listedAtCancel = -1;
        int gaugeAtCancel = -1;
        int gaugeHighest = 0;
        bool clicked = false;
        const QMetaObject::Connection gaugeWatch = QObject::connect(
            w->addingGauge, &QProgressBar::valueChanged, [&](int value) { gaugeHighest = std::max(gaugeHighest, value); });
        // A zero-interval timer checks on every pass of the event loop, so the cancel is clicked
        // on the GUI thread at the wanted moment.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Thumbnails: the first two and a later one are done, the third is held.
            // Listing: the list half lets events in before each file; the cancel comes after the third.
            const bool now = c.whileListing ? w->project().vsttree.count() >= 3 && w->project().Opening
                                            : held.laterOnesDone(2);
            if (!now || clicked) return;
            watch.stop();
            clicked = true;
            listedAtCancel = w->project().vsttree.count();
            gaugeAtCancel = w->addingGauge->value();
            EXPECT_TRUE(w->btnCancelAdd->isEnabled());
            w->btnCancelAdd->click();
            // The held thread is let go after the cancel, so its file ends up after a gap and is
            // dropped.
            held.release();
        });
        watch.start();
        fakes.fileDialogs.openFilesResults.push_back(files);
        w->btnAddImageFile->click();
        waitForBatch();
        while (w->project().Opening) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        QObject::disconnect(gaugeWatch);
        ASSERT_TRUE(clicked);
        const int listed = w->project().vsttree.count();
        // With file 2 held, exactly files 0 and 1 are kept in the thumbnail case. In the listing
        // case the count is whatever was listed when the cancel came.
        EXPECT_EQ(listed, c.whileListing ? listedAtCancel : 2)
            << "the run of finished files from the first; what finished after a gap is dropped";
        if (!c.whileListing) {
            // The gauge showed what the cancel keeps, never the files done after the gap.
            EXPECT_EQ(gaugeAtCancel, listed);
            EXPECT_EQ(gaugeHighest, listed);
            EXPECT_EQ(w->addingGauge->value(), listed);
        }
        ASSERT_GT(listed, 0);
        ASSERT_EQ(w->frmImageList->ImageTotalCount(), listed);
        for (int i = 0; i < listed; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(w->project().vsttree.at(i)->ImageFileName, files[i]);
            EXPECT_EQ(w->project().vsttree.at(i)->ImageSizeW, 120 + i);
            EXPECT_EQ(w->frmImageList->ImageFileList().at(i), files[i]);
            EXPECT_FALSE(w->frmImageList->items().at(i).picture.isNull());
        }
        // The status line names the last kept file and the number kept, formatted with
        // LangMainAddingCancelledLast.
        EXPECT_EQ(w->statusPanels[0]->text(),
                  DelphiFormat::format(LangMainAddingCancelledLast, {QFileInfo(files[listed - 1]).fileName(), listed}));
        EXPECT_TRUE(w->addingPanel->isHidden());
        EXPECT_FALSE(w->frmImageList->isLoading());
        EXPECT_TRUE(w->btnAddImageFile->isEnabled()) << "the next adding can start";
    }
}

// The thumbnails of a list read back (an opened document, the lists restored
// at the start) load after its items are there. Meanwhile the picture and clip
// commands wait: a batch started then was dropped without a word. The adding
// made once they are done is whole.
TEST_F(AddingCommandsTest, AnOpenedListsThumbnailsLoadBeforeTheNextAddingStarts) {
    const QStringList files = pictures(6);
    fakes.fileDialogs.openFilesResults.push_back(files.mid(0, 5));
    w->btnAddImageFile->click();
    waitForBatch();
    ASSERT_EQ(w->project().vsttree.count(), 5);
    const QString document = dir.file(QStringLiteral("album.pad"));
    // The saved document holds files 0 to 4 and is opened again after the list is cleared.
    ASSERT_TRUE(parts.hooks->documents()->saveTo(document, false));
    clearPictures();

    // Holding file 2 keeps the document's thumbnails loading while the commands are checked.
    HeldThumbnail held(*w->frmImageList, files[2]);
    held.hold(true);
    fakes.prompts.shown.clear();
    fakes.fileDialogs.openFileResults.push_back(document);
    ASSERT_TRUE(w->menuOpenDoc->isEnabled());
    w->menuOpenDoc->trigger();
    // The items are in as soon as the open returns, while their thumbnails are still loading.
    ASSERT_EQ(w->project().vsttree.count(), 5) << fakes.prompts.texts().join('\n').toStdString();
    ASSERT_TRUE(w->frmImageList->isLoading());
    // The status line tells the loading done when the thumbnails are, not when the items are in.
    EXPECT_EQ(w->statusPanels[0]->text(), DelphiFormat::format(LangThumbLoading, {5}));
    // The states are read now, while loading, and checked after.
    const struct {
        const char* name;
        bool enabled;
    } whileLoading[] = {{"picture button", w->btnAddImageFile->isEnabled()},
                        {"picture menu item", w->menuAddImageFile->isEnabled()},
                        {"clip button", w->btnAddVideoFiles->isEnabled()},
                        {"clip menu item", w->menuAddVideoFile->isEnabled()}};
    for (const auto& c : whileLoading) EXPECT_FALSE(c.enabled) << c.name;
    held.release();
    waitForBatch();
    EXPECT_EQ(w->statusPanels[0]->text(), LangThumbLoaded);
    EXPECT_TRUE(w->btnAddImageFile->isEnabled());
    EXPECT_TRUE(w->menuAddVideoFile->isEnabled());

    // The sixth file must be appended after the five restored ones, with every thumbnail present
    // and no prompt shown.
    fakes.fileDialogs.openFilesResults.push_back({files[5]});
    w->btnAddImageFile->click();
    waitForBatch();
    ASSERT_EQ(w->project().vsttree.count(), 6);
    ASSERT_EQ(w->frmImageList->ImageTotalCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->project().vsttree.at(i)->ImageFileName, files[i]);
        EXPECT_FALSE(w->frmImageList->items().at(i).picture.isNull());
    }
    EXPECT_TRUE(fakes.prompts.shown.empty()) << fakes.prompts.texts().join('\n').toStdString();
}

TEST_F(AddingCommandsTest, ClosingWhileAddingStopsItKeepsTheRunAndThenAsksAboutSaving) {
    const QStringList files = pictures(8);
    HeldThumbnail held(*w->frmImageList, files[2]);
    struct Case {
        const char* name;
        Prompts::Answer answer;  // to the question about saving
        bool closed;
    };
    const Case cases[] = {{"the close cancelled at the question", Prompts::Answer::Cancel, false},
                          {"closed without saving", Prompts::Answer::No, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearPictures();
        fakes.prompts.shown.clear();
        // The held file keeps the adding running, so the close lands in the middle of it.
        held.hold(true);
        bool closeRefused = false;
        bool addingAtClose = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!held.laterOnesDone(2)) return;
            watch.stop();
            // close() returns false while the adding runs; the window closes or stays only after
            // the save question.
            closeRefused = !w->close();  // the title bar's close box
            addingAtClose = w->project().Opening;
            held.release();
        });
        watch.start();
        // The answer is for the save question that comes after the adding stops.
        fakes.prompts.queue(c.answer);
        fakes.fileDialogs.openFilesResults.push_back(files);
        w->btnAddImageFile->click();
        waitForBatch();
        // The one-minute cap keeps the loop from running forever if the question never comes.
        QDeadlineTimer cap(60000);
        while ((w->project().Opening || fakes.prompts.shown.empty()) && !cap.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();

        EXPECT_TRUE(closeRefused) << "the window waits for the adding to stop";
        EXPECT_TRUE(addingAtClose);
        // Exactly one prompt is shown, the save question, so the close made no other.
        EXPECT_EQ(fakes.prompts.texts(), QStringList{LangAskSaveAsDocument}) << "asked once, when the adding had stopped";
        EXPECT_EQ(w->isVisible(), !c.closed);
        // With file 2 held, only files 0 and 1 finished before the close stopped the adding.
        ASSERT_EQ(w->project().vsttree.count(), 2) << "what finished is kept, as by キャンセル";
        for (int i = 0; i < 2; ++i) EXPECT_EQ(w->project().vsttree.at(i)->ImageFileName, files[i]) << i;
    }
}

// キャンセル stops the loader's threads as well: no file is decoded after it
// but those already begun (the results dropped is not enough: a long batch
// would keep the processors busy behind the user's back).
TEST_F(AddingCommandsTest, CancelStopsTheDecodingOfTheFilesNotYetBegun) {
    const QStringList files = pictures(24);
    std::mutex mutex;
    std::condition_variable changed;
    // gateOpen and begun are guarded by mutex.
    bool gateOpen = false;
    int begun = 0;
    // Each file waits at the gate once begun, so the cancel finds them all under way.
    w->frmImageList->loader().setMaker([&](const QString& file, bool clip) {
        {
            std::unique_lock lock(mutex);
            ++begun;
            changed.notify_all();
            changed.wait(lock, [&] { return gateOpen; });
        }
        return clip ? MakeClipThumbnail(file) : MakePictureThumbnail(file);
    });
    const auto openGate = [&] {
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        changed.notify_all();
    };
    // Also when a check below fails, so that no thread stays at the gate.
    const std::unique_ptr<void, std::function<void(void*)>> openedAtLast(&gateOpen, [&](void*) { openGate(); });
    fakes.fileDialogs.openFilesResults.push_back(files);
    w->btnAddImageFile->click();
    ASSERT_TRUE(w->frmImageList->isLoading());
    // Every slot holds a file: the work that was under way at the cancel.
    const int slotCount = w->frmImageList->loader().currentPlan().threadCount;
    ASSERT_GT(slotCount, 0);
    ASSERT_LT(slotCount, 24);
    {
        std::unique_lock lock(mutex);
        // Waits up to a minute until each loader thread has begun one file and is waiting at the
        // gate.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return begun == slotCount; }));
    }

    w->btnCancelAdd->click();
    // The gate opens only after the cancel. The files already begun finish, and any file begun
    // later would raise begun above slotCount.
    openGate();
    waitForBatch();
    while (w->project().Opening) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    std::lock_guard lock(mutex);
    EXPECT_EQ(begun, slotCount) << "files decoded after the cancel";
    // At most the files already begun can reach the list.
    EXPECT_LE(w->project().vsttree.count(), slotCount);
    EXPECT_TRUE(w->btnAddImageFile->isEnabled());
}

TEST_F(AddingCommandsTest, WheelAndKeysScrollTheThumbnailsByRowsAndPages) {
    w->resize(900, 600);
    fakes.fileDialogs.openFilesResults.push_back(pictures(60));
    w->btnAddImageFile->click();
    waitForBatch();
    ASSERT_EQ(w->project().vsttree.count(), 60);
    QCoreApplication::processEvents();
    QScrollBar* bar = w->frmImageList->scrollBox()->verticalScrollBar();
    QWidget* panel = w->frmImageList->panel();
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep()) << "the grid is several pages high";
    // A notch scrolls the wheel's lines at 33 pixels each, but never more than a page. For
    // example, 3 lines give 99.
    const int notch = std::min(QApplication::wheelScrollLines() * (100 / 3), bar->pageStep());
    ASSERT_GE(notch, 33) << "a notch moves at least a third of a row";

    const auto wheel = [&](int delta) {
        // An angle delta of 120 is one notch; negative values scroll down the grid.
        QWheelEvent e(QPointF(50, 50), QPointF(panel->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &e);
    };
    const auto key = [&](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<int()> expected;
    };
    EXPECT_EQ(bar->value(), bar->maximum()) << "the adding shows the new pictures at the foot";
    // The cases run in order, and each starts from where the previous one left the bar.
    const Case cases[] = {
        {"Home", [&] { key(Qt::Key_Home); }, [] { return 0; }},
        {"two notches down", [&] { wheel(-120); wheel(-120); }, [&] { return 2 * notch; }},
        {"one notch up", [&] { wheel(120); }, [&] { return notch; }},
        {"past the top stays at the top", [&] { for (int i = 0; i < 5; ++i) wheel(120); }, [] { return 0; }},
        {"End", [&] { key(Qt::Key_End); }, [&] { return bar->maximum(); }},
        {"past the bottom stays at the bottom", [&] { wheel(-120); }, [&] { return bar->maximum(); }},
        {"Home again", [&] { key(Qt::Key_Home); }, [] { return 0; }},
        {"Page Down", [&] { key(Qt::Key_PageDown); }, [&] { return bar->pageStep(); }},
        {"Page Down again", [&] { key(Qt::Key_PageDown); }, [&] { return 2 * bar->pageStep(); }},
        {"Page Up", [&] { key(Qt::Key_PageUp); }, [&] { return bar->pageStep(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(bar->value(), c.expected());
    }
    // The wheel events gave the grid focus, which is why the key presses reach it.
    EXPECT_EQ(w->focusWidget(), panel) << "the wheel gives the grid the keys";
    // 140 notches get from the foot of the list to its top.
    key(Qt::Key_End);
    // The loop stops early once the top is reached, so 140 is an upper bound on the notches
    // needed.
    for (int i = 0; i < 140 && bar->value() > 0; ++i) wheel(120);
    EXPECT_EQ(bar->value(), 0);
}
