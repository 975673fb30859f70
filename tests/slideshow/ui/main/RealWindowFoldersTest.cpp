// Folders shown from the main window when nothing can show them: the user is
// told so with the folder's path, the same way a page without a browser is.
#include "platform/base/DelphiFormat.h"
#include "platform/base/QtServices.h"
#include "slideshow/project/Language.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/NoWebBrowser.h"

#include <QDir>

using namespace real_window;

namespace {

QString noFileManager(const QString& folder) {
    return DelphiFormat::format(LangDialogNoFileManager, {QLatin1Char('\n') + QDir::toNativeSeparators(folder)});
}

// Each command that opens a folder, by its menu item, button or popup item.
// The first try finds nothing to open the folder with and says so, once, as
// an error; the second opens it and says nothing.
TEST_F(RealWindowTest, FolderCommandsSayWhenNothingCanOpenTheFolder) {
    TfrmSorvel& w = open();
    // The pictures and the song lie in folders of their own, the output in a folder with a blank.
    const QString pictures = dir.file(QStringLiteral("pictures"));
    const QString songs = dir.file(QStringLiteral("songs"));
    const QString output = dir.file(QStringLiteral("out put"));
    for (const QString& folder : {pictures, songs, output}) ASSERT_TRUE(QDir().mkpath(folder));
    addPictures(w, 2);
    for (int i = 0; i < 2; ++i) {
        TMyRec* item = w.project().vsttree.at(i);
        const QString moved = pictures + QLatin1Char('/') + QFileInfo(item->OriginalImageFileName).fileName();
        ASSERT_TRUE(QFile::copy(item->OriginalImageFileName, moved));
        item->OriginalImageFileName = moved;
    }
    TMyRec* song = w.project().vsttree1.append();
    song->Text = QStringLiteral("song.mp3");
    song->OriginalImageFileName = song->ImageFileName = songs + QStringLiteral("/song.mp3");
    w.UpdateStatus(0);
    fakes.fileDialogs.folderResults.push_back(output);
    w.edtOutputButton->trigger();
    ASSERT_EQ(QDir::fromNativeSeparators(w.edtOutput->text()), output + QLatin1Char('/'));
    // No file manager offers to select the file: the folder is opened instead.
    w.mainCommands->showFileSelected = [](const QString&) { return false; };

    const struct Case {
        const char* name;
        std::function<void()> act;
        QString folder;
    } cases[] = {
        {"open button", [&] { w.btnOpen->click(); }, output + QLatin1Char('/')},
        {"File menu, output folder", [&] { w.menuOpenOutputFolder->trigger(); }, output + QLatin1Char('/')},
        {"File menu, file location",
         [&] {
             w.frmImageList->ImageSelectedID = 0;
             w.menuFile->popup(QPoint(0, 0));  // the File menu means the thumbnails
             w.menuFile->hide();
             w.menuOpenFileLocation->trigger();
         },
         pictures},
        {"thumbnail popup, file location",
         [&] {
             w.UpdatePopupMenuInList(PopupSender::ThumbnailWindow, 1);
             w.frmImageList->ImageSelectedID = 1;
             w.listPopup->popupOpenFileLocation->trigger();
         },
         pictures},
        {"song list popup, file location",
         [&] {
             // A right click on the song makes it the current row.
             w.vsttree1View->setCurrentIndex(w.vsttree1View->model()->index(0, 0));
             w.UpdatePopupMenuInList(PopupSender::SongList);
             w.listPopup->popupOpenFileLocation->trigger();
         },
         songs},
    };
    ASSERT_NE(LangDialogNoFileManager.indexOf(QStringLiteral("フォルダ")), -1) << "in the window's language";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.prompts.shown.clear();
        fakes.opener.folders.clear();
        fakes.opener.results = {false, true};
        c.act();
        settle();
        EXPECT_EQ(fakes.opener.folders, QStringList{c.folder}) << qPrintable(fakes.opener.folders.join(u'|'));
        ASSERT_EQ(fakes.prompts.shown.size(), 1u);
        EXPECT_EQ(fakes.prompts.shown[0].text, noFileManager(c.folder));
        EXPECT_EQ(fakes.prompts.shown[0].icon, Prompts::Icon::Error);
        // The path on a line of its own, as it can be copied.
        EXPECT_TRUE(fakes.prompts.shown[0].text.endsWith(QLatin1Char('\n') + c.folder));

        c.act();
        settle();
        EXPECT_EQ(fakes.opener.folders, (QStringList{c.folder, c.folder}));
        EXPECT_EQ(fakes.prompts.shown.size(), 1u);
    }
}

// With the program's own opener on a desktop without any program to open a
// folder with, the open button tells the user instead of doing nothing.
TEST_F(RealWindowTest, OpenButtonWithTheDesktopsOpenerSaysWhenNoProgramShowsFolders) {
    testing_support::NoWebBrowser none;
    DesktopUrlOpener desktop;
    struct WindowFirst {  // the window goes before the opener it was given
        MainWindowParts& parts;
        ~WindowFirst() { parts = MainWindowParts(); }
    } windowFirst{parts};
    Services services = fakes.services();
    services.opener = &desktop;
    parts = buildMainWindow(services, {});
    parts.window->show();
    settle();
    TfrmSorvel& w = *parts.window;
    const QString output = dir.file(QStringLiteral("videos"));
    ASSERT_TRUE(QDir().mkpath(output));
    fakes.fileDialogs.folderResults.push_back(output);
    w.edtOutputButton->trigger();
    fakes.prompts.shown.clear();

    w.btnOpen->click();
    settle();
    EXPECT_EQ(fakes.prompts.texts(), QStringList{noFileManager(output + QLatin1Char('/'))});
}

}  // namespace
