/*
 * Runs the lyrics dialog for one song of the project and, when the user accepts it, stores the
 * result in the song and the settings. The dialog starts from the settings' styles overlaid with
 * the song's own, with sizes scaled to the current profile's output width. File choice opens in
 * the folder of the song's lyrics or, lacking one, the folder of the song's file.
 */
#include "slideshow/ui/LyricsCommand.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>

#include "platform/base/Services.h"
#include "slideshow/export/LrcLyrics.h"
#include "slideshow/export/LyricsDialogModel.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/ExportCommand.h"
#include "slideshow/ui/LRCUnit.h"
#include "slideshow/ui/SorvelFrm.h"

void EditSongLyrics(TfrmSorvel& window, PMyRec song, SlideshowSettings* settings, FileDialogs* dialogs) {
    // A null song, or one not in the project's list, is ignored.
    if (!song || window.project().vsttree1.indexOf(song) < 0) return;

    // The settings' appearance, then the song's own.
    LyricStyleSettings style;
    if (settings) {
        style.Lrc = settings->Lrc;
        style.Ksc = settings->Ksc;
    }
    SetLrcProperty(style, song->LrcTextProperty);

    QString width, size;
    if (window.exportCommand)
        window.exportCommand->outputSizeTexts(qMax(0, window.cbxProfile->currentIndex()), width, size);

    TLRCFrm frm(style.Lrc, style.Ksc, width, QFontDatabase::families(), &window);
    const QString folder = song->LrcFileName.isEmpty() ? QFileInfo(song->ImageFileName).absolutePath()
                                                       : QFileInfo(song->LrcFileName).absolutePath();
    frm.chooseFile = [dialogs, folder] {
        if (!dialogs) return QString();
        return dialogs->openFile(QString(), folder,
                                 QStringLiteral("Lyrics (*.lrc *.LRC *.ksc *.KSC *.aks *.AKS);;All files (*)"));
    };
    bool modified = false;
    frm.projectModified = [&modified] { modified = true; };
    // The dialog gets the song's delay with the opposite sign.
    frm.AudioDelayTime = -song->LrcDelayTime;
    frm.AudioFileDuration = song->MusicDuration;
    if (!song->LrcFileName.isEmpty()) frm.setLyricsFile(song->LrcFileName);

    const bool ready = window.project().MainWindowReady;
    window.project().MainWindowReady = false;  // no document opens while the dialog is up
    frm.exec();
    window.project().MainWindowReady = ready;
    if (!frm.accepted()) return;
    // StoreResult gets the same width text the dialog scaled its sizes with.
    lyrics_dialog::StoreResult(frm.result(), width, *song, settings);
    window.project().ProjectModified = true;
    window.UpdateStatus(0);
}
