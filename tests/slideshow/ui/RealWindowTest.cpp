// The main window as main() builds it: the program's own hooks, fake services.
// Every trigger must belong to a command of the table, every command must be
// usable in the states where a user needs it and must reach its work.
#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/ListStatus.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/CommandTable.h"
#include "slideshow/ui/EditFrm.h"
#include "slideshow/ui/MoreSetFrm.h"
#include "slideshow/ui/ImageListUnit.h"
#include "slideshow/ui/MainCommands.h"
#include "slideshow/ui/MainWindowBuilder.h"
#include "slideshow/ui/ExportCommand.h"
#include "slideshow/ui/OutputFrm.h"
#include "slideshow/ui/ProgressFrm.h"
#include "slideshow/project/Recovery.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/ui/SorvelLifeCycle.h"
#include "slideshow/ui/OutputFrm.h"
#include "slideshow/ui/SongListView.h"
#include "tests/common/TinyHttpServer.h"
#include "tests/slideshow/ui/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FfmpegTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <map>
#include <set>

namespace {

using Answer = Prompts::Answer;

// Closes each modal window as soon as it is up and notes its class, so that a
// command that opens a dialog with exec() returns to the test.
class ModalWatcher {
public:
    ModalWatcher() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last_) return;
            last_ = modal;
            // The C++ type too: a form without its own meta object shows its base's class name.
            shown << QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char('|') +
                         QString::fromLatin1(typeid(*modal).name());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        timer_.start();
    }
    QStringList shown;

private:
    QTimer timer_;
    QPointer<QWidget> last_;
};

// Hands each modal window to handle once, as soon as it is up, so that a test
// can walk through dialogs that open one another with exec().
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> handle) : handle_(std::move(handle)) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || seen_.contains(modal)) return;
            seen_ << modal;
            // Apart from this timer's own call, which Qt does not run again
            // while it lasts: a handler may open the next dialog.
            QTimer::singleShot(0, &timer_, [this, m = QPointer<QWidget>(modal)] {
                if (m) handle_(m);
            });
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> handle_;
    QList<QPointer<QWidget>> seen_;
    QTimer timer_;
};

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Every menu item, popup item and button of the window a user can press.
QList<QObject*> triggersOf(TfrmSorvel& w) {
    QList<QObject*> out;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            out << a;
        }
    };
    for (QAction* top : w.menuBar()->actions())
        if (top->menu()) walk(top->menu());
    walk(w.menuExtensionTools);
    walk(w.listPopup->menu);
    walk(w.mainCommands->spSkinPopupMenuRemove);
    out << w.edtOutputButton;
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        // The thumbnail window and the song list carry their own item buttons.
        if (w.frmImageList && w.frmImageList->isAncestorOf(b)) continue;
        if (w.vsttree1View->isAncestorOf(b)) continue;
        // A button that only opens its menu is no command; its items are.
        if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->menu()) continue;
        if (b->window() != &w) continue;
        if (qobject_cast<QLineEdit*>(b->parentWidget())) continue;  // its action is the command
        out << b;
    }
    return out;
}

enum class State { Empty, Pictures, Songs, ClipSelected, Exporting };

const char* stateName(State s) {
    switch (s) {
    case State::Empty: return "empty";
    case State::Pictures: return "pictures";
    case State::Songs: return "songs";
    case State::ClipSelected: return "clip selected";
    case State::Exporting: return "exporting";
    }
    return "";
}

class RealWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // The program folder: the shipped texts and profiles, and a lyrics timer beside the program.
        program = dir.file(QStringLiteral("program"));
        QDir().mkpath(program + QStringLiteral("/Languages"));
        const QString shipped = QCoreApplication::applicationDirPath();
        QFile::copy(shipped + QStringLiteral("/KVTP.kvp"), program + QStringLiteral("/KVTP.kvp"));
        QFile::copy(shipped + QStringLiteral("/Languages/Sorvel_JPN.lang"),
                    program + QStringLiteral("/Languages/Sorvel_JPN.lang"));
        QFile timer(program + QStringLiteral("/corvisk"));
        ASSERT_TRUE(timer.open(QIODevice::WriteOnly));
        timer.close();
        QDir().mkpath(program + QStringLiteral("/help"));
        QFile help(program + QStringLiteral("/help/index.html"));
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
        help.close();
        AppPaths::setRoot(dir.file(QStringLiteral("user")), program);
        fakes.prompts.defaultAnswer = Answer::No;
        // The update check stays open until the test has looked at it.
        TinyHttpServer::Answer silent;
        silent.silent = true;
        web.answer("/update/newver.php", silent);
        fakes.web.base = web.base();
    }
    void TearDown() override {
        parts = MainWindowParts();
        AppPaths::reset();
    }

    TfrmSorvel& open() {
        parts = buildMainWindow(fakes.services(), {});
        parts.window->show();
        settle();
        return *parts.window;
    }

    QString picture(int i) { return testing_support::writePicture(dir, i); }
    // Pictures through the add button and the thumbnail window, as a user adds them.
    void addPictures(TfrmSorvel& w, int count) {
        QStringList files;
        for (int i = 0; i < count; ++i) files << picture(i);
        fakes.fileDialogs.openFilesResults.push_back(files);
        w.btnAddImageFile->click();
        while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        fakes.fileDialogs.calls.clear();
    }
    void addSong(TfrmSorvel& w) {
        TMyRec* song = w.project().vsttree1.append();
        song->Text = QStringLiteral("song.mp3");
        song->OriginalImageFileName = song->ImageFileName = dir.file(QStringLiteral("song.mp3"));
        w.UpdateStatus(0);
        w.vsttree1View->selectRows({0});
    }
    void arrange(TfrmSorvel& w, State s) {
        switch (s) {
        case State::Empty: break;
        case State::Pictures:
            addPictures(w, 2);
            w.frmImageList->ImageSelectedID = 0;
            break;
        case State::Songs: addSong(w); break;
        case State::ClipSelected:
            addPictures(w, 2);
            w.project().vsttree.at(1)->isVideo = true;
            w.frmImageList->ImageSelectedID = 1;
            break;
        case State::Exporting:
            addPictures(w, 2);
            addSong(w);
            w.project().Converting = true;
            break;
        }
        w.refreshCommands();
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    TinyHttpServer web;
    QString program;
    MainWindowParts parts;
};

TEST_F(RealWindowTest, EveryMenuItemPopupItemAndButtonIsACommand) {
    TfrmSorvel& w = open();
    addPictures(w, 1);
    const QList<QObject*> triggers = triggersOf(w);
    EXPECT_GT(triggers.size(), 50);
    for (QObject* t : triggers) {
        const QString text = qobject_cast<QAction*>(t) ? qobject_cast<QAction*>(t)->text()
                                                       : qobject_cast<QAbstractButton*>(t)->text();
        EXPECT_TRUE(w.commands().owns(t)) << t->metaObject()->className() << " " << qPrintable(t->objectName())
                                          << " " << qPrintable(text);
    }
}

// Which commands are usable in which state. A command not named for a state is
// expected off there.
TEST_F(RealWindowTest, CommandsAreEnabledExactlyInTheirStates) {
    const QStringList always = {QStringLiteral("openOutputFolder"), QStringLiteral("exit"), QStringLiteral("about"),
                                QStringLiteral("lyricsMaker"),      QStringLiteral("helpContent"),
                                QStringLiteral("homepage"),         QStringLiteral("share")};
    const QStringList idleAlways = {QStringLiteral("openDocument"),  QStringLiteral("addPictures"),
                                    QStringLiteral("addClips"),      QStringLiteral("addSongs"),
                                    QStringLiteral("chooseOutputFolder"), QStringLiteral("removeMenu"),
                                    QStringLiteral("chooseTemplate"), QStringLiteral("options"),
                                    QStringLiteral("encoderSettings"), QStringLiteral("template0"),
                                    QStringLiteral("template13"),   QStringLiteral("checkForUpdates"),
                                    QStringLiteral("editLyrics")};
    const QStringList withPictures = {QStringLiteral("saveDocument"),   QStringLiteral("saveCompleteDocument"),
                                      QStringLiteral("openFileLocation"), QStringLiteral("editPicture"),
                                      QStringLiteral("removePictures"), QStringLiteral("clearPictures"),
                                      QStringLiteral("clearAll"),       QStringLiteral("startExport"),
                                      QStringLiteral("preview")};
    const QStringList withSongs = {QStringLiteral("saveDocument"), QStringLiteral("saveCompleteDocument"),
                                   QStringLiteral("openFileLocation"),
                                   QStringLiteral("removeSongs"),  QStringLiteral("clearSongs"),
                                   QStringLiteral("clearAll")};
    const struct Case {
        State state;
        QStringList on;
    } cases[] = {
        {State::Empty, always + idleAlways},
        // Exactly one picture (not a clip) selected: the seven edit buttons.
        {State::Pictures, always + idleAlways + withPictures +
                              QStringList{QStringLiteral("turnRight"), QStringLiteral("turnLeft"),
                                          QStringLiteral("turn180"), QStringLiteral("flipHorizontal"),
                                          QStringLiteral("flipVertical"), QStringLiteral("addText"),
                                          QStringLiteral("addFrame")}},
        {State::Songs, always + idleAlways + withSongs},
        {State::ClipSelected, always + idleAlways + withPictures},
        // While the export reads the lists only the start button (now Stop),
        // the output folder and the windows that change nothing are usable.
        {State::Exporting, always + QStringList{QStringLiteral("startExport"), QStringLiteral("openFileLocation"),
                                                QStringLiteral("checkForUpdates")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(stateName(c.state));
        TfrmSorvel& w = open();
        arrange(w, c.state);
        const std::set<QString> expected(c.on.begin(), c.on.end());
        for (const QString& name : w.commands().names()) {
            // Templates other than the two sampled follow the same rule as template0.
            if (name.startsWith(QStringLiteral("template")) && name != QStringLiteral("template0") &&
                name != QStringLiteral("template13")) {
                EXPECT_EQ(w.commands().isEnabled(name), w.commands().isEnabled(QStringLiteral("template0")))
                    << qPrintable(name);
                continue;
            }
            if (name == QStringLiteral("cancelAdding") || name == QStringLiteral("pause") ||
                name == QStringLiteral("resume"))
                continue;  // only while a batch is added or an export really runs: see their tests
            EXPECT_EQ(w.commands().isEnabled(name), expected.count(name) > 0) << qPrintable(name);
            // The triggers show it.
            for (QObject* t : w.commands().triggersOf(name)) {
                // A hidden popup item (the other list's) counts as off; it is shown with its list.
                if (auto* a = qobject_cast<QAction*>(t); a && !a->isVisible()) continue;
                const bool on = qobject_cast<QAction*>(t) ? qobject_cast<QAction*>(t)->isEnabled()
                                                          : qobject_cast<QAbstractButton*>(t)->isEnabled();
                EXPECT_EQ(on, w.commands().isEnabled(name)) << qPrintable(name) << " " << qPrintable(t->objectName());
            }
        }
        parts = MainWindowParts();
    }
}

// Each command, pressed through one of its triggers in a state where it is
// usable, reaches its work: a dialog, a question, a file dialog, the browser.
TEST_F(RealWindowTest, EveryTriggerReachesItsWork) {
    using Check = std::function<bool(TfrmSorvel&, const ModalWatcher&)>;
    const auto dialog = [](const char* cls) -> Check {
        return [cls](TfrmSorvel&, const ModalWatcher& m) {
            for (const QString& s : m.shown)
                if (s.section(QLatin1Char('|'), 0, 0) == QLatin1String(cls) || s.contains(QLatin1String(cls))) return true;
            return false;
        };
    };
    // The language texts are read when the window is made: compared when the check runs.
    const auto asked = [this](const QString& text) -> Check {
        const QString* global = &text;
        return [this, global](TfrmSorvel&, const ModalWatcher&) { return fakes.prompts.texts().contains(*global); };
    };
    const auto fileDialog = [this](testing_support::FakeFileDialogs::Call::Kind kind) -> Check {
        return [this, kind](TfrmSorvel&, const ModalWatcher&) {
            for (const auto& call : fakes.fileDialogs.calls)
                if (call.kind == kind) return true;
            return false;
        };
    };
    using K = testing_support::FakeFileDialogs::Call;
    const struct Case {
        const char* command;
        State state;
        std::function<QObject*(TfrmSorvel&)> trigger;
        Check done;
    } cases[] = {
        {"openDocument", State::Empty, [](TfrmSorvel& w) { return w.menuOpenDoc; }, fileDialog(K::OpenFile)},
        {"saveDocument", State::Songs, [](TfrmSorvel& w) { return w.menuSaveDoc; }, fileDialog(K::SaveFile)},
        {"saveCompleteDocument", State::Songs, [](TfrmSorvel& w) { return w.menuSaveDoc1; }, fileDialog(K::SaveFile)},
        {"addPictures", State::Empty, [](TfrmSorvel& w) { return w.listPopup->popupAddimage; },
         fileDialog(K::OpenFiles)},
        {"addClips", State::Empty, [](TfrmSorvel& w) { return w.btnAddVideoFiles; }, fileDialog(K::OpenFiles)},
        {"addSongs", State::Empty, [](TfrmSorvel& w) { return w.menuAddAudioFile; }, fileDialog(K::OpenFiles)},
        {"openFileLocation (song)", State::Pictures,
         [this](TfrmSorvel& w) {
             // A picture is selected too: the song list's popup still means the song.
             addSong(w);
             w.UpdatePopupMenuInList(PopupSender::SongList);
             return w.listPopup->popupOpenFileLocation;
         },
         [this](TfrmSorvel&, const ModalWatcher&) { return fakes.opener.folders == QStringList{dir.path()}; }},
        {"openOutputFolder", State::Empty, [](TfrmSorvel& w) { return w.btnOpen; },
         [this](TfrmSorvel&, const ModalWatcher&) { return fakes.opener.folders.size() == 1; }},
        {"chooseOutputFolder", State::Empty, [](TfrmSorvel& w) { return w.edtOutputButton; },
         fileDialog(K::ChooseFolder)},
        {"exit", State::Empty, [](TfrmSorvel& w) { return w.menuExit; },
         [](TfrmSorvel& w, const ModalWatcher&) { return !w.isVisible(); }},
        {"editPicture", State::Pictures, [](TfrmSorvel& w) { return w.menuEditImage; }, dialog("TfrmEdit")},
        {"editPicture (clip)", State::ClipSelected, [](TfrmSorvel& w) { return w.menuEditImage; },
         dialog("TfrmEditVideo")},
        {"editLyrics", State::Songs, [](TfrmSorvel& w) { return w.listPopup->popUpmenuLRC; }, dialog("TLRCFrm")},
        {"editLyrics (button)", State::Songs, [](TfrmSorvel& w) { return w.btnLRCSet; }, dialog("TLRCFrm")},
        // Without songs it says to add one first, then offers the songs' file dialog.
        {"editLyrics (no song)", State::Empty, [](TfrmSorvel& w) { return w.btnLRCSet; },
         [this, asked, fileDialog](TfrmSorvel& w, const ModalWatcher& m) {
             return asked(LangDialogAddMusicFirst)(w, m) && fileDialog(K::OpenFiles)(w, m);
         }},
        {"removePictures", State::Pictures, [](TfrmSorvel& w) { return w.mainCommands->popupmenuRemoveSelectedImage; },
         asked(LangDialogRemovedFiles)},
        {"removeSongs", State::Songs, [](TfrmSorvel& w) { return w.listPopup->popupRemoveSelectedAudio; },
         asked(LangConfirmRemoveSelectedAudios)},
        {"clearPictures", State::Pictures, [](TfrmSorvel& w) { return w.menuClearAllImages; },
         asked(LangConfirmClearAllImages)},
        {"clearSongs", State::Songs, [](TfrmSorvel& w) { return w.listPopup->popupClearAllAudios; },
         asked(LangConfirmClearAllAudios)},
        {"clearAll", State::Songs, [](TfrmSorvel& w) { return w.mainCommands->popupmenuClearAll; },
         asked(LangConfirmClearAll)},
        {"removeMenu", State::Empty, [](TfrmSorvel& w) { return w.btnRemoveSelected; },
         [](TfrmSorvel& w, const ModalWatcher&) { return w.mainCommands->spSkinPopupMenuRemove->isVisible(); }},
        {"template3", State::Pictures,
         [](TfrmSorvel& w) -> QObject* {
             for (QAction* a : w.templateItems)
                 if (a->data().toInt() == 3) return a;
             return nullptr;
         },
         [this](TfrmSorvel&, const ModalWatcher&) { return fakes.prompts.shown.size() == 1; }},
        {"turnRight", State::Pictures, [](TfrmSorvel& w) { return w.btnTurnRight; },
         [](TfrmSorvel& w, const ModalWatcher&) {
             const TMyRec* r = w.project().vsttree.at(0);
             // The turned copy is what the thumbnail and the export show.
             return r->Rotate == 90 && r->ImageFileName != r->OriginalImageFileName &&
                    QImage(r->ImageFileName).size() == QSize(48, 64) && w.project().ProjectModified;
         }},
        {"flipVertical", State::Pictures, [](TfrmSorvel& w) { return w.btnFlipVertical; },
         [](TfrmSorvel& w, const ModalWatcher&) { return bool(w.project().vsttree.at(0)->FlipVertical); }},
        {"addText", State::Pictures, [](TfrmSorvel& w) { return w.btnAddText; }, dialog("TfrmEdit")},
        {"chooseTemplate", State::Empty, [](TfrmSorvel& w) { return w.btnTemplate; }, dialog("TfrmTemplate")},
        {"startExport", State::Pictures, [](TfrmSorvel& w) { return w.btnStartConvert; }, dialog("OutputFrm")},
        {"preview", State::Pictures, [](TfrmSorvel& w) { return w.menuStartPreview; }, dialog("TfrmMoreSet")},
        {"helpContent", State::Empty, [](TfrmSorvel& w) { return w.menuHelpContent; },
         [this](TfrmSorvel&, const ModalWatcher&) {
             return fakes.opener.urls.size() == 1 && fakes.opener.urls[0].isLocalFile() &&
                    fakes.opener.urls[0].toLocalFile().endsWith(QStringLiteral("help/index.html"));
         }},
        {"homepage", State::Empty, [](TfrmSorvel& w) { return w.menuHomepage; },
         [this](TfrmSorvel&, const ModalWatcher&) {
             return fakes.opener.urls.size() == 1 && fakes.opener.urls[0].host() == QStringLiteral("127.0.0.1");
         }},
        {"checkForUpdates", State::Empty, [](TfrmSorvel& w) { return w.menuCheckforupdates; },
         [this](TfrmSorvel& w, const ModalWatcher&) {
             QElapsedTimer asked;
             asked.start();
             while (web.requests.isEmpty() && asked.elapsed() < 5000) QCoreApplication::processEvents();
             return !w.menuCheckforupdates->isEnabled() && web.requests.size() == 1 &&
                    web.requests[0].target.startsWith("/update/newver.php?");
         }},
        {"about", State::Empty, [](TfrmSorvel& w) { return w.menuAbout; }, dialog("TSplashForm")},
        {"share", State::Empty, [](TfrmSorvel& w) { return w.btnShare; }, dialog("TfrmShare")},
        {"lyricsMaker", State::Empty, [](TfrmSorvel& w) { return w.menuLRCMaker; },
         [this](TfrmSorvel&, const ModalWatcher&) {
             return fakes.launcher.started.size() == 1 &&
                    fakes.launcher.started[0].program == program + QStringLiteral("/corvisk") &&
                    fakes.launcher.started[0].arguments == QStringList{QStringLiteral(" /Sorvel")};
         }},
        {"options", State::Empty, [](TfrmSorvel& w) { return w.btnOptions; }, dialog("TfrmOptions")},
        {"encoderSettings", State::Empty, [](TfrmSorvel& w) { return w.btnSettings; }, dialog("TfrmSettings")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fakes = testing_support::FakeServiceSet();
        fakes.prompts.defaultAnswer = Answer::No;
        fakes.web.base = web.base();
        TfrmSorvel& w = open();
        arrange(w, c.state);
        fakes.prompts.shown.clear();
        web.requests.clear();
        QObject* t = c.trigger(w);
        ASSERT_NE(t, nullptr);
        const QString name = QString::fromLatin1(c.command).section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(w.commands().triggersOf(name).contains(t));
        ASSERT_TRUE(w.commands().isEnabled(name));
        ModalWatcher watcher;
        if (auto* action = qobject_cast<QAction*>(t)) {
            ASSERT_TRUE(action->isEnabled());
            action->trigger();
        } else {
            auto* button = qobject_cast<QAbstractButton*>(t);
            ASSERT_TRUE(button->isEnabled());
            button->click();
        }
        settle();
        EXPECT_TRUE(c.done(w, watcher)) << "modal windows: " << qPrintable(watcher.shown.join(QLatin1Char(',')));
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        parts = MainWindowParts();
    }
}

// The thumbnail window's edit icon and double click: a picture opens the edit
// dialog, a clip the clip dialog, whose OK stores the sound settings.
TEST_F(RealWindowTest, EditIconOpensThePictureOrTheClipDialog) {
    TfrmSorvel& w = open();
    addPictures(w, 2);
    TMyRec* clip = w.project().vsttree.at(1);
    clip->isVideo = true;
    clip->hasAudio = true;
    clip->keepAudio = true;
    clip->Volume = 100;
    w.project().ProjectModified = false;
    {
        ModalWatcher watcher;
        emit w.frmImageList->editImage(0);
        settle();
        ASSERT_EQ(watcher.shown.size(), 1);
        EXPECT_TRUE(watcher.shown[0].startsWith(QStringLiteral("TfrmEdit|")));
    }
    // The clip dialog: its sound switched off and OK.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->metaObject()->className(), "TfrmEditVideo");
        for (QCheckBox* box : d->findChildren<QCheckBox*>()) box->setChecked(false);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->objectName() == QStringLiteral("btnOK") || b->text() == LangMainOK) b->click();
    });
    emit w.frmImageList->editImage(1);
    settle();
    EXPECT_FALSE(clip->keepAudio);
    EXPECT_TRUE(w.project().ProjectModified);
}

// The T and frame buttons open the edit dialog on the page of what they add.
TEST_F(RealWindowTest, TextAndFrameButtonsOpenTheEditorOnTheirPage) {
    TfrmSorvel& w = open();
    arrange(w, State::Pictures);
    const struct Case {
        const char* name;
        QToolButton* button;
        const QString* page;
    } cases[] = {{"text", w.btnAddText, &LangEditfrmtab3Caption}, {"frame", w.btnAddEdge, &LangEditfrmtab5Caption}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList pages;
        ModalDriver driver([&](QWidget* modal) {
            if (auto* edit = qobject_cast<TfrmEdit*>(modal))
                pages << edit->PageControl1->tabText(edit->PageControl1->currentIndex());
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        });
        ASSERT_TRUE(c.button->isEnabled());
        c.button->click();
        settle();
        EXPECT_EQ(pages, QStringList{*c.page});
    }
}

// Output settings, more settings: the Edit buttons of the opening and the
// closing and the watermark button open the edit dialog reduced to what each
// edits, with its own title and tabs.
TEST_F(RealWindowTest, MoreSettingsOpenTheEditorReducedForWhatItEdits) {
    TfrmSorvel& w = open();
    addPictures(w, 1);
    w.edtOutput->setText(dir.path() + QLatin1Char('/'));
    const QString opening = picture(7), closing = picture(8);
    struct Seen {
        QString title;
        QStringList tabs;
        QString current;
        bool navigation = false;
    };
    QList<Seen> seen;
    bool moreShown = false;
    ModalDriver driver([&](QWidget* modal) {
        if (auto* output = qobject_cast<OutputFrm*>(modal)) {
            output->btnMore->click();
            output->reject();
        } else if (auto* more = qobject_cast<TfrmMoreSet*>(modal)) {
            moreShown = true;
            for (TfrmMoreSet::SegmentPage* page : {&more->header, &more->trailer}) {
                page->group->setChecked(true);
                fakes.fileDialogs.openFileResults.push_back(page == &more->header ? opening : closing);
                page->select->click();
                EXPECT_TRUE(page->editButton->isEnabled());
                page->editButton->click();
            }
            more->spSkinPageControl1->setCurrentIndex(4);
            more->btnSetWaterMark->click();
            more->reject();
        } else if (auto* edit = qobject_cast<TfrmEdit*>(modal)) {
            Seen s;
            s.title = edit->windowTitle();
            QTabWidget* tabs = edit->PageControl1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i)) s.tabs << tabs->tabText(i);
            s.current = tabs->tabText(tabs->currentIndex());
            for (QPushButton* b : {edit->btnPre, edit->btnNext, edit->btnApplyToAll, edit->btnApplication})
                s.navigation = s.navigation || !b->isHidden();
            seen << s;
            edit->reject();
        } else if (auto* d = qobject_cast<QDialog*>(modal)) {
            d->reject();
        }
    });
    fakes.prompts.defaultAnswer = Answer::Yes;
    w.btnStartConvert->click();
    settle();
    ASSERT_TRUE(moreShown);
    EXPECT_FALSE(w.exportCommand->running());

    const QStringList pictureTabs = {LangEditfrmtab3Caption, LangEditfrmtab4Caption, LangEditfrmtab5Caption};
    const struct Case {
        const char* name;
        QString title;
        QStringList tabs;
    } cases[] = {{"opening", QStringLiteral("オープニング画像を編集"), pictureTabs},
                 {"closing", QStringLiteral("エンディング画像を編集"), pictureTabs},
                 {"watermark", QStringLiteral("透かし"), {QStringLiteral("透かし文字")}}};
    ASSERT_EQ(seen.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i].title, cases[i].title);
        EXPECT_EQ(seen[i].tabs, cases[i].tabs);
        EXPECT_EQ(seen[i].current, cases[i].tabs.first());
        EXPECT_FALSE(seen[i].navigation);
    }
}

// A document that cannot be read is read before anything is replaced: the
// lists, the thumbnails and the counts stay as they were.
TEST_F(RealWindowTest, ADocumentThatCannotBeReadLeavesTheListsAsTheyWere) {
    TfrmSorvel& w = open();
    addPictures(w, 2);
    addSong(w);
    const QStringList thumbnails = w.frmImageList->ImageFileList();
    ASSERT_EQ(thumbnails.size(), 2);
    QFile bad(dir.file(QStringLiteral("broken.pad")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a compound document at all");
    bad.close();
    fakes.fileDialogs.openFileResults.push_back(bad.fileName());
    fakes.prompts.shown.clear();
    ASSERT_TRUE(w.commands().isEnabled(QStringLiteral("openDocument")));
    w.menuOpenDoc->trigger();
    settle();
    ASSERT_FALSE(fakes.prompts.shown.empty());
    EXPECT_TRUE(fakes.prompts.shown.back().text.startsWith(LangOpenError)) << qPrintable(fakes.prompts.shown.back().text);
    EXPECT_EQ(w.project().vsttree.count(), 2);
    EXPECT_EQ(w.project().vsttree1.count(), 1);
    EXPECT_EQ(w.frmImageList->ImageFileList(), thumbnails);
    EXPECT_TRUE(w.commands().isEnabled(QStringLiteral("startExport")));
}

// The file location shows the file selected where the desktop can, else its
// folder; from the song list's popup it is the song, not the selected picture.
TEST_F(RealWindowTest, FileLocationSelectsTheFileWhereTheDesktopCan) {
    TfrmSorvel& w = open();
    arrange(w, State::Pictures);
    addSong(w);
    QStringList selected;
    bool desktopCan = true;
    w.mainCommands->showFileSelected = [&](const QString& file) {
        selected << file;
        return desktopCan;
    };
    w.menuFile->popup(QPoint(0, 0));  // the File menu means the thumbnails
    w.menuFile->hide();
    w.menuOpenFileLocation->trigger();
    EXPECT_EQ(selected, QStringList{w.project().vsttree.at(0)->OriginalImageFileName});
    EXPECT_TRUE(fakes.opener.folders.isEmpty());


    desktopCan = false;
    selected.clear();
    w.UpdatePopupMenuInList(PopupSender::SongList);
    w.listPopup->popupOpenFileLocation->trigger();
    EXPECT_EQ(selected, QStringList{w.project().vsttree1.at(0)->OriginalImageFileName});
    EXPECT_EQ(fakes.opener.folders, QStringList{dir.path()});

    // A turned picture, saved in a document and opened again: its thumbnail is
    // read from the turned copy in the cache; the location is still the user's own file.
    desktopCan = true;
    w.frmImageList->ImageSelectedID = 0;
    w.refreshCommands();
    w.btnTurnRight->click();
    settle();
    const QString document = dir.file(QStringLiteral("turned.pad"));
    fakes.fileDialogs.saveFileResults.push_back(document);
    w.menuSaveDoc->trigger();
    settle();
    ASSERT_TRUE(QFileInfo::exists(document));
    fakes.fileDialogs.openFileResults.push_back(document);
    w.menuOpenDoc->trigger();
    while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settle();
    const TMyRec* turned = w.project().vsttree.at(0);
    ASSERT_NE(turned->ImageFileName, turned->OriginalImageFileName);
    ASSERT_EQ(w.frmImageList->ImageFileList().value(0), turned->ImageFileName);
    w.frmImageList->ImageSelectedID = 0;
    selected.clear();
    w.menuFile->popup(QPoint(0, 0));
    w.menuFile->hide();
    w.menuOpenFileLocation->trigger();
    EXPECT_EQ(selected, QStringList{turned->OriginalImageFileName});
}

// The older recovery lists, read at the first activation, show in the window
// as a user's own adding would: thumbnails, song rows, counts, the finished
// text, and the commands that need items.
TEST_F(RealWindowTest, RecoveryListsReadAtStartShowInTheWindow) {
    MyRecList pictures, songs;
    for (int i = 0; i < 2; ++i) {
        TMyRec* r = pictures.append();
        r->OriginalImageFileName = r->ImageFileName = picture(i);
        r->Text = QFileInfo(r->ImageFileName).fileName();
        r->Id = QStringLiteral("Pictrues%1").arg(i);
        r->PictureDelay = 3000000;
        r->TransitionDelay = 1000000;
        r->TransitionID = 1;
        r->ImageIndex = 0;
    }
    // A clip among the pictures is read back as a clip, not as a broken picture.
    int expected = 2;
    if (!testing_support::ffmpegProgram().isEmpty()) {
        TMyRec* clip = pictures.append();
        clip->OriginalImageFileName = clip->ImageFileName = dir.file(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(testing_support::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "0.6",
                                                "-c:v", "mpeg4", "-q:v", "2"},
                                               clip->ImageFileName));
        clip->Text = QStringLiteral("clip.mp4");
        clip->Id = QStringLiteral("Pictrues2");
        clip->isVideo = true;
        clip->PictureDelay = 600000;
        clip->ImageIndex = 0;
        expected = 3;
    }
    TMyRec* song = songs.append();
    song->OriginalImageFileName = song->ImageFileName = dir.file(QStringLiteral("song.mp3"));
    QFile(song->ImageFileName).open(QIODevice::WriteOnly);
    song->Text = QStringLiteral("song.mp3");
    song->Id = QStringLiteral("Musics");
    song->MusicFormat = QStringLiteral("mp3 (MP3 (MPEG audio layer 3))");
    song->ImageIndex = 1;
    ASSERT_TRUE(AutoSaveLastImageAudio(pictures, ItemListKind::Pictures, SorvelFolders::recoveryPictureList()).ok);
    ASSERT_TRUE(AutoSaveLastImageAudio(songs, ItemListKind::Songs, SorvelFolders::recoveryMusicList()).ok);

    TfrmSorvel& w = open();
    QElapsedTimer waited;
    waited.start();
    while ((!w.frmImageList || w.frmImageList->isLoading() || w.frmImageList->ImageTotalCount() < expected) &&
           waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settle();
    ASSERT_EQ(w.project().vsttree.count(), expected);
    ASSERT_EQ(w.project().vsttree1.count(), 1);
    EXPECT_EQ(w.frmImageList->ImageTotalCount(), expected);
    for (int i = 0; i < expected; ++i) EXPECT_FALSE(w.frmImageList->items().at(i).picture.isNull()) << i;
    EXPECT_TRUE(fakes.prompts.shown.empty());
    EXPECT_EQ(w.vsttree1View->model()->rowCount(), 1);
    EXPECT_EQ(w.vsttree1View->model()->index(0, 1).data().toString().trimmed(), QStringLiteral("MP3"));
    EXPECT_EQ(w.statusPanels[4]->text().trimmed(), QStringLiteral("2"));
    EXPECT_EQ(w.statusPanels[2]->text().trimmed(), QStringLiteral("1"));
    // The status line speaks the window's language once the lists are in.
    EXPECT_EQ(w.statusPanels[0]->text(), LangThumbLoaded);
    EXPECT_FALSE(w.PanelFG->isVisible());
    EXPECT_TRUE(w.btnStartPreview->isEnabled());
    EXPECT_TRUE(w.btnStartConvert->isEnabled());
    EXPECT_TRUE(w.btnLRCSet->isEnabled());
    EXPECT_TRUE(w.project().ProjectModified);
}

// A real export through the window: Pause and Resume follow the encoder, the
// start button reads Stop, and closing the window (Yes to the stop question)
// stops the encoder and waits for it, with the run reported as stopped and the
// recovery copy gone only after that.
TEST_F(RealWindowTest, ClosingDuringAnExportStopsTheEncoderFirst) {
    TfrmSorvel& w = open();
    addPictures(w, 2);
    // Long enough that it cannot end by itself while the test runs.
    for (int i = 0; i < 2; ++i) w.project().vsttree.at(i)->PictureDelay = 600LL * 1000000;
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    w.edtOutput->setText(out + QLatin1Char('/'));
    fakes.prompts.defaultAnswer = Answer::Yes;
    // A 16:9 profile (1280*720): the progress window's preview takes that shape.
    w.cbxProfile->setCurrentIndex(1);
    EXPECT_EQ(w.project().Profile, w.project().Settings.Profiles.at(1).current);

    // The output dialog: started with its OK.
    QTimer okOutput;
    okOutput.setInterval(2);
    QObject::connect(&okOutput, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<OutputFrm*>(QApplication::activeModalWidget())) {
            okOutput.stop();
            d->btnOK->click();
        }
    });
    okOutput.start();
    ASSERT_TRUE(w.commands().isEnabled(QStringLiteral("startExport")));
    w.btnStartConvert->click();
    okOutput.stop();
    ASSERT_TRUE(w.exportCommand->running()) << qPrintable(fakes.prompts.texts().join(QLatin1Char('\n')));
    EXPECT_EQ(w.btnStartConvert->text(), LangToolBarStopConvert);
    EXPECT_EQ(w.menuStartConverter->text(), LangMenuStopConverter);
    EXPECT_TRUE(w.commands().isEnabled(QStringLiteral("startExport")));
    EXPECT_FALSE(w.commands().isEnabled(QStringLiteral("addPictures")));
    auto* progress = qobject_cast<TPregressFrm*>(w.progressWindow.data());
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->Panel2->size(), QSize(640, 360));
    // The export hooks bring the advertisement download: its panel is there
    // (without them the window would leave it out).
    EXPECT_FALSE(progress->gbAD->isHidden());

    // Frames are being written.
    QElapsedTimer waited;
    waited.start();
    const auto outputFiles = [&] { return QDir(out).entryInfoList(QDir::Files | QDir::Hidden); };
    while ((outputFiles().isEmpty() || outputFiles().first().size() == 0) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_FALSE(outputFiles().isEmpty());

    ASSERT_TRUE(w.commands().isEnabled(QStringLiteral("pause")));
    EXPECT_FALSE(w.commands().isEnabled(QStringLiteral("resume")));
    w.menuPause->trigger();
    EXPECT_TRUE(w.exportCommand->paused());
    EXPECT_FALSE(w.menuPause->isEnabled());
    EXPECT_TRUE(w.menuResume->isEnabled());
    w.menuResume->trigger();
    EXPECT_FALSE(w.exportCommand->paused());
    EXPECT_TRUE(w.menuPause->isEnabled());

    // Close: Yes to the stop question, No to saving the lists.
    const QString recovery = SorvelFolders::recoveryDocument();
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::Yes);
    fakes.prompts.queue(Answer::No);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(fakes.prompts.texts().value(0), LangDialogStopCurConver);
    EXPECT_FALSE(w.exportCommand->running());
    EXPECT_FALSE(w.project().Converting);
    EXPECT_EQ(w.statusPanels[0]->text(), LangStatusStoped);
    EXPECT_FALSE(QFileInfo::exists(recovery));
    // The partial file is there and closed: its size no longer changes.
    const qint64 size = outputFiles().value(0).size();
    EXPECT_GT(size, 0);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(outputFiles().value(0).size(), size);
}

// The start button names pictures that are gone before anything else; the user
// may stop there. An output folder that takes no files is refused after the
// output dialog's OK, before an export starts.
TEST_F(RealWindowTest, StartNamesMissingFilesAndRefusesAnUnwritableFolder) {
    TfrmSorvel& w = open();
    arrange(w, State::Pictures);
    const QString gone = w.project().vsttree.at(1)->ImageFileName;
    ASSERT_TRUE(QFile::remove(gone));

    // No: the export stops before the output dialog.
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::No);
    {
        ModalWatcher watcher;
        w.btnStartConvert->click();
        settle();
        EXPECT_TRUE(watcher.shown.isEmpty()) << qPrintable(watcher.shown.join(QLatin1Char(',')));
    }
    ASSERT_EQ(fakes.prompts.shown.size(), 1u);
    EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(gone)));

    // Yes, then OK in the output dialog with a folder that is not there.
    w.edtOutput->setText(dir.file(QStringLiteral("nowhere/")));
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::Yes);
    QTimer accept;
    accept.setInterval(2);
    QObject::connect(&accept, &QTimer::timeout, [] {
        if (auto* frm = qobject_cast<OutputFrm*>(QApplication::activeModalWidget())) frm->btnOK->click();
    });
    accept.start();
    w.btnStartConvert->click();
    settle();
    accept.stop();
    ASSERT_EQ(fakes.prompts.shown.size(), 2u);
    EXPECT_TRUE(fakes.prompts.shown[1].text.startsWith(LangDialogOutputFolderUnwritable))
        << fakes.prompts.shown[1].text.toStdString();
    EXPECT_FALSE(w.project().Converting);
    EXPECT_FALSE(QDir(dir.file(QStringLiteral("nowhere"))).exists());
}

// Files that are gone or cannot be read are named once; on Yes the output
// dialog's totals count only the readable items, and the lists keep them all.
TEST_F(RealWindowTest, OutputDialogTotalsCountOnlyTheReadableItems) {
    TfrmSorvel& w = open();
    addPictures(w, 3);
    for (int i = 0; i < 3; ++i) {
        w.project().vsttree.at(i)->PictureDelay = 4 * 1000000LL;
        w.project().vsttree.at(i)->TransitionDelay = 1000000LL;
    }
    const QString gone = w.project().vsttree.at(1)->ImageFileName;
    ASSERT_TRUE(QFile::remove(gone));
    const QString song = dir.write(QStringLiteral("song.wav"), testing_support::silentWav(44100));
    const QString noSong = dir.write(QStringLiteral("noise.mp3"), QByteArray(4096, 'x'));
    for (const QString& file : {song, noSong}) {
        TMyRec* rec = w.project().vsttree1.append();
        rec->Text = QFileInfo(file).fileName();
        rec->OriginalImageFileName = rec->ImageFileName = file;
        rec->MusicDuration = (file == song ? 20 : 50) * 1000000LL;
    }
    w.UpdateStatus(0);

    QString imageTotal, musicTotal;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* frm = qobject_cast<OutputFrm*>(QApplication::activeModalWidget())) {
            imageTotal = frm->lblImageTotal->text();
            musicTotal = frm->lblMusicTotal->text();
            frm->btnCancel->click();
        }
    });
    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::Yes);
    look.start();
    w.btnStartConvert->click();
    settle();
    look.stop();

    ASSERT_EQ(fakes.prompts.shown.size(), 1u);
    EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(gone)));
    EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(noSong)));
    EXPECT_FALSE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(song)));
    EXPECT_EQ(imageTotal, DelphiFormat::format(LangSelectfrmImageTotal, {FormatDuration(1, 10 * 1000000LL), 2, 0}));
    EXPECT_EQ(musicTotal, DelphiFormat::format(LangSelectfrmMusicTotal, {FormatDuration(1, 20 * 1000000LL), 1}));
    EXPECT_EQ(w.project().vsttree.count(), 3);
    EXPECT_EQ(w.project().vsttree1.count(), 2);
    EXPECT_FALSE(w.project().Converting);
}

}  // namespace
