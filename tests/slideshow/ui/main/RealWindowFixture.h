#pragma once
// The main window as main() builds it, with the program's own hooks and fake
// services, and the helpers that press its triggers and walk its dialogs.
#include "platform/base/AppPaths.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/MainCommands.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "tests/common/TinyHttpServer.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnansweredBoxes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace real_window {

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

// The start button with OK in the output dialog it opens.
inline void startThroughOutputDialog(TfrmSorvel& w) {
    QTimer okOutput;
    okOutput.setInterval(2);
    QObject::connect(&okOutput, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<OutputFrm*>(QApplication::activeModalWidget())) {
            okOutput.stop();
            d->btnOK->click();
        }
    });
    okOutput.start();
    w.btnStartConvert->click();
}

inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Shows the window built as main() builds it and waits for its start: the
// lists a former window left in the recovery copy are restored at the first
// activation, and their thumbnails read the files on other threads.
inline void showAndWaitForStart(TfrmSorvel& w) {
    w.show();
    settle();
    QDeadlineTimer cap(120000);
    while (w.frmImageList && w.frmImageList->isLoading() && !cap.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(w.frmImageList && w.frmImageList->isLoading()) << "the restored list's thumbnails never ended";
    settle();
}

// Every menu item, popup item and button of the window a user can press.
inline QList<QObject*> triggersOf(TfrmSorvel& w) {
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

inline bool triggerEnabled(QObject* t) {
    if (auto* action = qobject_cast<QAction*>(t)) return action->isEnabled();
    auto* button = qobject_cast<QAbstractButton*>(t);
    return button && button->isEnabled();
}

// A menu item or a button, pressed as the user presses it.
inline void press(QObject* t) {
    if (auto* action = qobject_cast<QAction*>(t))
        action->trigger();
    else if (auto* button = qobject_cast<QAbstractButton*>(t))
        button->click();
}

enum class State { Empty, Pictures, Songs, ClipSelected, Exporting };

inline const char* stateName(State s) {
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
        showAndWaitForStart(*parts.window);
        return *parts.window;
    }
    // The window with the program's own message boxes in place of the fake prompts.
    TfrmSorvel& openWithRealBoxes() {
        Services services = fakes.services();
        services.prompts = &boxes;
        parts = buildMainWindow(services, {});
        boxes.setParent(parts.window.get());
        showAndWaitForStart(*parts.window);
        return *parts.window;
    }

    // Adds a phone's clip (shown 1080x1920, blue with a red band down its right
    // edge) with the clip button and checks its record, thumbnail and export
    // (RealWindowClipsTest.cpp).
    void expectPhoneClipAddedShownAndExported(const QString& clip);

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
    MessageBoxPrompts boxes;  // declared before parts: it outlives the window that uses it
    MainWindowParts parts;
};

}  // namespace real_window
