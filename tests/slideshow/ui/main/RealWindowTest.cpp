// The main window as main() builds it: the program's own hooks, fake services.
// Every trigger must belong to a command of the table, every command must be
// usable in the states where a user needs it and must reach its work.
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ListStatus.h"
#include "slideshow/ui/dialogs/OptionsFrm.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/main/CommandTable.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "slideshow/ui/output/MoreSetFrm.h"
#include "slideshow/ui/output/OutputFrm.h"
#include "slideshow/ui/output/SettingsFrm.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/FfmpegTool.h"
#include "tests/support/FullDisk.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <set>

using namespace real_window;

namespace {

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
         [asked, fileDialog](TfrmSorvel& w, const ModalWatcher& m) {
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
        ASSERT_TRUE(triggerEnabled(t));
        press(t);
        settle();
        EXPECT_TRUE(c.done(w, watcher)) << "modal windows: " << qPrintable(watcher.shown.join(QLatin1Char(',')));
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        parts = MainWindowParts();
    }
}

// A menu opened before an export started still shows its items enabled: the
// trigger checks the rule again, so the export's pictures are not removed.
TEST_F(RealWindowTest, AStaleTriggerDoesNothingOnceItsRuleTurnedFalse) {
    TfrmSorvel& w = open();
    arrange(w, State::Pictures);
    const struct Case {
        const char* command;
        std::function<QObject*(TfrmSorvel&)> trigger;
    } cases[] = {
        {"clearPictures", [](TfrmSorvel& w) { return w.listPopup->popupClearAllImages; }},
        {"removePictures", [](TfrmSorvel& w) { return w.mainCommands->popupmenuRemoveSelectedImage; }},
        {"addPictures", [](TfrmSorvel& w) { return w.btnAddImageFile; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        w.project().Converting = false;
        w.refreshCommands();
        QObject* t = c.trigger(w);
        ASSERT_TRUE(w.commands().isEnabled(QLatin1String(c.command)));
        w.project().Converting = true;  // the export starts; no refresh yet
        fakes.prompts.shown.clear();
        fakes.fileDialogs.calls.clear();
        ASSERT_TRUE(triggerEnabled(t));
        press(t);
        settle();
        EXPECT_EQ(w.project().vsttree.count(), 2);
        EXPECT_TRUE(fakes.prompts.shown.empty());
        EXPECT_TRUE(fakes.fileDialogs.calls.empty());
        // Refused triggers are brought up to date.
        EXPECT_FALSE(triggerEnabled(t));
    }
    w.project().Converting = false;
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
    const int expected = 3;
    {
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

// Every command that writes the settings, each in a run of its own on a full
// disk: the first failed write of the run is told with the file's name and the
// reason, and no later one is, neither by the command again nor by another;
// the settings file keeps its old bytes.
TEST_F(RealWindowTest, AFailedSettingsWriteIsToldOnceARunWhateverCommandWrites) {
    const QString file = SlideshowSettings::settingsFile();
    const QString out = dir.file(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(out));
    const auto templateItem = [](TfrmSorvel& w) -> QAction* {
        for (QAction* item : w.templateItems)
            if (item->data().toInt() == 3) return item;
        return nullptr;
    };
    // OK in each dialog the commands open, after a change where one is needed.
    bool folderInOptions = false;  // the options dialog's own folder button first
    auto okIn = [&folderInOptions](QWidget* modal) {
        if (auto* options = qobject_cast<TfrmOptions*>(modal)) {
            if (folderInOptions)
                options->edtOutputButton->click();
            else
                options->chkTensile->toggle();
            options->btnOK->click();
        } else if (auto* encoder = qobject_cast<TfrmSettings*>(modal)) {
            encoder->btnOK->click();
        } else if (auto* output = qobject_cast<OutputFrm*>(modal)) {
            output->btnOK->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    };
    const struct Case {
        const char* name;
        State state;
        std::function<void(TfrmSorvel&)> act;
        bool again;  // the command can be given once more in the run
    } cases[] = {
        {"adding pictures", State::Empty, [this](TfrmSorvel& w) { addPictures(w, 1); }, true},
        {"template and Yes",
         State::Pictures,
         [&](TfrmSorvel& w) {
             fakes.prompts.queue(Answer::Yes);
             templateItem(w)->trigger();
         },
         true},
        {"options OK", State::Empty, [](TfrmSorvel& w) { w.btnOptions->click(); }, true},
        {"output folder in the options",
         State::Empty,
         [&](TfrmSorvel& w) {
             fakes.fileDialogs.folderResults.push_back(out);
             folderInOptions = true;
             w.btnOptions->click();
             folderInOptions = false;
         },
         true},
        {"output folder", State::Empty,
         [&](TfrmSorvel& w) {
             fakes.fileDialogs.folderResults.push_back(out);
             w.edtOutputButton->trigger();
         },
         true},
        {"encoder settings OK", State::Empty, [](TfrmSorvel& w) { w.btnSettings->click(); }, true},
        {"export start",
         State::Pictures,
         [&](TfrmSorvel& w) {
             w.edtOutput->setText(out + QLatin1Char('/'));
             w.btnStartConvert->click();
             // The video cannot be written either; the run ends with its own message.
             QElapsedTimer waited;
             waited.start();
             while (w.exportCommand->running() && waited.elapsed() < 60000)
                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
             ASSERT_FALSE(w.exportCommand->running());
         },
         true},
        {"exit", State::Pictures, [](TfrmSorvel& w) { EXPECT_TRUE(w.close()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmSorvel& w = open();
        arrange(w, c.state);
        const QByteArray old = dir.read(file);
        ASSERT_GT(old.size(), 16);
        // In the language the window has loaded.
        const QString expected =
            SafeWrite::userMessage(Language::writeFailureTexts(), file, SafeWrite::Failure::TooLarge);
        ASSERT_TRUE(expected.contains(QDir::toNativeSeparators(file)) && expected.contains(LangDialogWriteTooLarge));
        const auto settingsErrors = [&] {
            QStringList texts;
            for (const auto& shown : fakes.prompts.shown)
                if (shown.icon == Prompts::Icon::Error && shown.text.contains(QDir::toNativeSeparators(file)))
                    texts << shown.text;
            return texts;
        };
        fakes.prompts.shown.clear();
        fakes.prompts.defaultAnswer = Answer::No;  // no document is saved at the exit
        {
            ModalDriver driver(okIn);
            testing_support::FileSizeLimit full(16);
            c.act(w);
            settle();
            EXPECT_EQ(settingsErrors(), QStringList{expected}) << "the first failed write of the run";
            if (c.again) {
                c.act(w);
                settle();
                // Another command that writes: the start folder of the pictures.
                addPictures(w, 1);
            }
        }
        EXPECT_EQ(settingsErrors(), QStringList{expected}) << "told once a run";
        EXPECT_EQ(dir.read(file), old);
        parts = MainWindowParts();
    }
}

}  // namespace
