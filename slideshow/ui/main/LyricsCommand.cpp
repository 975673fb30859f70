/*
 * Two entry points for the song list's lyrics command. menuAddLRCFileClick finds the song to edit
 * (the focused one, else the first selected row) and passes it to the window's WMEditSongItem.
 * EditSongLyrics builds the appearance from the settings and then the song, reads the chosen
 * export profile's sizes, and runs TLRCFrm modally with callbacks for choosing a file and starting
 * the lyrics timer. It stores the result only when the dialog is accepted. The second overload
 * wraps its file dialogs in a Services with only that member filled in.
 */
#include "slideshow/ui/main/LyricsCommand.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>

#include "platform/base/Services.h"
#include "slideshow/lyrics/LrcLyrics.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/lyrics/LRCUnit.h"
#include "slideshow/ui/lyrics/LyricsDialogModel.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelFrm.h"

void menuAddLRCFileClick(TfrmSorvel& window, Prompts& prompts) {
    if (window.project().vsttree1.isEmpty()) {
        prompts.show(LangDialogAddMusicFirst, Prompts::Icon::Information, Prompts::Buttons::Ok);
        window.menuAddAudioFile->trigger();
        return;
    }
    // The focused song is used first. Without one, the first entry of the selected rows stands in.
    PMyRec song = window.vsttree1View ? window.vsttree1View->focusedSong() : nullptr;
    if (!song && window.vsttree1View) {
        const std::vector<int> rows = window.vsttree1View->selectedRows();
        if (!rows.empty()) song = window.project().vsttree1.at(rows.front());
    }
    if (!song) {
        prompts.show(LangDialogSelectMusicFirst, Prompts::Icon::Information, Prompts::Buttons::Ok);
        return;
    }
    window.WMEditSongItem(song);
}

void EditSongLyrics(TfrmSorvel& window, PMyRec song, SlideshowSettings* settings, const Services& services) {
    // A null song, or one no longer in the song list, returns without opening anything.
    if (!song || window.project().vsttree1.indexOf(song) < 0) return;

    // The settings' appearance, then the song's own.
    LyricStyleSettings style;
    if (settings) {
        style.Lrc = settings->Lrc;
        style.Ksc = settings->Ksc;
    }
    SetLrcProperty(style, song->LrcTextProperty);

    // The profile chosen now: the sample shows the frame its export draws.
    QString width, size;
    QSize frame;
    if (window.exportCommand) {
        // A combo box with no current item reports -1, which qMax turns into profile row 0.
        const int row = qMax(0, window.cbxProfile->currentIndex());
        window.exportCommand->outputSizeTexts(row, width, size);
        frame = window.exportCommand->exportCanvas(row);
    }

    // Without an export command, width and frame stay empty.
    TLRCFrm frm(style.Lrc, style.Ksc, width, frame, QFontDatabase::families(), &window);
    frm.prompts = services.prompts;
    FileDialogs* dialogs = services.fileDialogs;
    // The pointers are captured by value. With null settings, no start folder is read or stored.
    frm.chooseFile = [dialogs, settings] {
        if (!dialogs) return QString();
        const QString folder = settings ? settings->startFolder(StartFolder::LOD) : QString();
        const QString path = dialogs->openFile(
            QString(), folder, lyrics_dialog::LyricsFileFilter(LangLRCAllFormats, LangLRCLyricsFormats));
        // The chosen file's folder becomes the next LOD start folder, but only when a file was
        // picked.
        if (!path.isEmpty() && settings) settings->setStartFolder(StartFolder::LOD, QFileInfo(path).absolutePath());
        return path;
    };
    // The main window's lyrics-timer command, so both start it the same way.
    QAction* maker = window.menuLRCMaker;
    frm.makeLyrics = [maker] {
        if (maker) maker->trigger();
    };
    frm.AudioFileName = song->OriginalImageFileName.isEmpty() ? song->ImageFileName : song->OriginalImageFileName;
    frm.AudioFileDuration = song->MusicDuration;
    if (!song->LrcFileName.isEmpty()) {
        frm.setLyricsFile(song->LrcFileName);
        // The dialog's delay is the negation of the stored LrcDelayTime, so a stored 500 shows as
        // -500. INT64_MIN, whose negation would overflow, maps to INT64_MAX instead.
        frm.AudioDelayTime = song->LrcDelayTime == INT64_MIN ? INT64_MAX : -song->LrcDelayTime;
    }
    // Putting the song's own file in is no change of the project; from here on
    // the user's changes are.
    bool modified = false;
    frm.projectModified = [&modified] { modified = true; };
    // projectModified is already set here, so a file picked in this chooser counts as a change by
    // the user.
    if (song->LrcFileName.isEmpty()) frm.btnAddLRCClick();  // before the dialog shows

    const bool ready = window.project().MainWindowReady;
    window.project().MainWindowReady = false;  // no document opens while the dialog is up
    frm.exec();
    // The flag is put back whether the dialog was accepted or cancelled.
    window.project().MainWindowReady = ready;
    // Changes made inside the dialog mark the project even when it is cancelled.
    if (modified) window.project().ProjectModified = true;
    if (!frm.accepted()) return;
    lyrics_dialog::StoreResult(frm.result(), width, *song, settings);
    window.project().ProjectModified = true;
    window.UpdateStatus(0);
}

void EditSongLyrics(TfrmSorvel& window, PMyRec song, SlideshowSettings* settings, FileDialogs* dialogs) {
    Services services;
    services.fileDialogs = dialogs;
    EditSongLyrics(window, song, settings, services);
}
