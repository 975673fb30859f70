#pragma once
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/ui/main/MainWindowHooks.h"

#include <QString>
#include <QStringList>
#include <functional>

class Prompts;

// Where the main window keeps its work files. What the original kept beside
// the program lives in the per-user folders.
namespace SorvelFolders {
QString programTemp();         // "Temp": edit results, the recovery document
QString recoveryDocument();    // Temp/Last.pad
QString recoveryPictureList(); // lastimage.lif
QString recoveryMusicList();   // lastMusic.lif
QString openedDocumentWork();  // RXTmp1: an opened document, unpacked
QString recoverySaveWork();    // Temp/RXTmp2: the recovery worker's folder
}  // namespace SorvelFolders

// The main window's project state and the decisions of its life cycle, apart
// from the widgets: what the first activation opens or deletes, whether the
// window may close and what is cleaned up then, and the open-document message.
class SorvelLifeCycle {
public:
    SorvelLifeCycle(MainWindowHooks& hooks, Prompts& prompts);

    // Project state flags of the main window.
    bool MainWindowReady = false;
    bool ProjectModified = false;
    bool ClosingSave = false;
    bool SaveSucceeded = false;
    bool OpenByMessage = false;
    bool Converting = false;
    bool Opening = false;  // a list is being filled
    QString OpenDocPath;
    QString CurrentDocPath;

    // The lists (picture and clip list, song list) and their Id counters.
    MyRecList vsttree;
    MyRecList vsttree1;
    ItemIdCounters Ids;

    StartupSettings Settings;
    QString Profile;  // profile string of the chosen row

    // Takes the values read at start. A template number outside 0..13 becomes
    // 0 and a profile row outside the table the nearest row.
    void takeSettings(const StartupSettings& settings);
    int ProfileIndex() const { return Settings.ProfileIndex; }
    int Template() const { return Settings.Template; }
    // index clamped into the profile rows (0 when there are none).
    int clampProfileIndex(int index) const;

    // Called with false before a save started by closing, true after it.
    std::function<void(bool)> setWindowEnabled;
    // Called when the close cleans up: no recovery copy may start after it.
    std::function<void()> stopRecoveryUpdates;

    // The first activation after the status counts and the thumbnail window:
    // the first-run notice, recovery of the last lists or the document on the
    // command line, and the small-screen warning.
    void activate(const QStringList& arguments, int screenHeight);

    // Whether the window may close; when it may, the clean-up has been done.
    // profileListIndex is the profile list's current item.
    bool closeQuery(int profileListIndex);

    // The open-document message. Returns whether the application is to be
    // brought to the front (not when the named file does not exist).
    bool openDocumentMessage(const QString& path);

private:
    bool saveForClose(const std::function<bool()>& save);
    void cleanUpAtClose(int profileListIndex);

    MainWindowHooks& hooks_;
    Prompts& prompts_;
};
