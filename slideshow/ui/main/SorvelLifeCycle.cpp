#include "slideshow/ui/main/SorvelLifeCycle.h"

#include "slideshow/project/Recovery.h"

#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace SorvelFolders {

QString programTemp() { return AppPaths::cacheFile(QStringLiteral("Temp")); }
QString recoveryDocument() { return QDir(programTemp()).filePath(QStringLiteral("Last.pad")); }
QString recoveryPictureList() { return AppPaths::userFile(QStringLiteral("lastimage.lif")); }
QString recoveryMusicList() { return AppPaths::userFile(QStringLiteral("lastMusic.lif")); }
QString openedDocumentWork() { return AppPaths::cacheFile(QStringLiteral("RXTmp1")); }
QString recoverySaveWork() { return QDir(programTemp()).filePath(QStringLiteral("RXTmp2")); }

}  // namespace SorvelFolders

namespace {

bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

void removeIfExists(const QString& path) {
    if (QFileInfo::exists(path)) QFile::remove(path);
}

// Deletes the plain files of a folder matching the patterns; sub-folders stay.
void deleteFiles(const QString& folder, const QStringList& patterns) {
    QDir dir(folder);
    if (!dir.exists()) return;
    const QStringList names = dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) QFile::remove(dir.filePath(name));
}

}  // namespace

SorvelLifeCycle::SorvelLifeCycle(MainWindowHooks& hooks, Prompts& prompts) : hooks_(hooks), prompts_(prompts) {}

void SorvelLifeCycle::takeSettings(const StartupSettings& settings) {
    Settings = settings;
    Settings.Template = NormalTemplate(settings.Template);
    Settings.ProfileIndex = clampProfileIndex(settings.ProfileIndex);
    Profile = Settings.Profiles.isEmpty() ? QString() : Settings.Profiles.at(Settings.ProfileIndex).current;
}

int SorvelLifeCycle::clampProfileIndex(int index) const {
    const int rows = int(Settings.Profiles.size());
    if (rows == 0) return 0;
    return std::clamp(index, 0, rows - 1);
}

void SorvelLifeCycle::activate(const QStringList& arguments, int screenHeight) {
    OpenDocPath.clear();
    if (hooks_.isFirstRun()) hooks_.openInstallNotice();

    const QString lastPad = SorvelFolders::recoveryDocument();
    const QString lastImages = SorvelFolders::recoveryPictureList();
    const QString lastMusic = SorvelFolders::recoveryMusicList();
    const bool recovery = isFile(lastPad) || isFile(lastImages) || isFile(lastMusic);

    if (!recovery) {
        if (!arguments.isEmpty() && isFile(arguments.first())) {
            OpenDocPath = arguments.first();
            // A document that could not be opened does not become the current
            // one: saving would otherwise overwrite it with whatever is listed.
            if (hooks_.openDocument(OpenDocPath)) CurrentDocPath = arguments.first();
        }
    } else if (Settings.AutoSaveLoadList) {
        if (isFile(lastPad)) {
            OpenDocPath = lastPad;
            if (hooks_.openDocument(OpenDocPath)) CurrentDocPath = Settings.LastFileName;
        } else {
            bool restored = false;
            if (isFile(lastImages)) restored = hooks_.loadItemList(lastImages, true) || restored;
            if (isFile(lastMusic)) restored = hooks_.loadItemList(lastMusic, false) || restored;
            // Restored lists are unsaved work: closing asks before they go.
            if (restored) ProjectModified = true;
        }
    } else {
        removeIfExists(lastImages);
        removeIfExists(lastMusic);
        removeIfExists(lastPad);
    }

    if (screenHeight < 720) {
        prompts_.show(DelphiFormat::format(LangDialogSmallScreen, {QStringLiteral("\n\r\n\r")}),
                      Prompts::Icon::Warning, Prompts::Buttons::Ok);
    }
}

bool SorvelLifeCycle::saveForClose(const std::function<bool()>& save) {
    SaveSucceeded = true;
    if (setWindowEnabled) setWindowEnabled(false);
    ClosingSave = true;
    if (!save()) SaveSucceeded = false;
    ClosingSave = false;
    if (setWindowEnabled) setWindowEnabled(true);
    return SaveSucceeded;
}

bool SorvelLifeCycle::closeQuery(int profileListIndex) {
    if (ClosingSave) return false;
    // Closing while a list is being filled would free the lists under the
    // code that fills them.
    if (Opening) return false;

    if (Converting && !hooks_.askStopExport(prompts_, LangDialogStopCurConver)) return false;

    if (!CurrentDocPath.isEmpty()) {
        if (ProjectModified) {
            const QString text =
                DelphiFormat::format(LangAskSaveModifiedDocument, {QFileInfo(CurrentDocPath).fileName()});
            switch (prompts_.show(text, Prompts::Icon::Confirmation, Prompts::Buttons::YesNoCancel)) {
            case Prompts::Answer::Yes: {
                const QString path = CurrentDocPath;
                const bool complete = QFileInfo(path).suffix().compare(QLatin1String("padx"), Qt::CaseInsensitive) == 0;
                if (!saveForClose([&] { return hooks_.saveDocument(path, complete); })) return false;
                break;
            }
            case Prompts::Answer::No: break;
            default: return false;
            }
        }
    } else if (!vsttree.isEmpty() || !vsttree1.isEmpty()) {
        switch (prompts_.show(LangAskSaveAsDocument, Prompts::Icon::Confirmation, Prompts::Buttons::YesNoCancel)) {
        case Prompts::Answer::Yes:
            if (!saveForClose([&] { return hooks_.saveDocumentWithDialog(); })) return false;
            break;
        case Prompts::Answer::No: break;
        default: return false;
        }
    }

    cleanUpAtClose(profileListIndex);
    return true;
}

void SorvelLifeCycle::cleanUpAtClose(int profileListIndex) {
    // A copy written after the deletion below would bring the lists back at the next start.
    if (stopRecoveryUpdates) stopRecoveryUpdates();
    hooks_.SaveOptionsToINI(QStringLiteral("NonNormalExit"), QStringLiteral("0"));
    hooks_.SaveOptionsToINI(QStringLiteral("LastFileName"), QString());
    // The encoder stops first: until it has, the recovery copy is all there is
    // of a run that may still crash.
    hooks_.stopExport();

    // A copy still being packed would write the document again after it was deleted.
    Recovery::WaitForRunningCopies();
    removeIfExists(SorvelFolders::recoveryPictureList());
    removeIfExists(SorvelFolders::recoveryMusicList());
    removeIfExists(SorvelFolders::recoveryDocument());

    // The list may have lost its rows or its selection; store a row that exists.
    hooks_.writeProfileIndex(clampProfileIndex(profileListIndex));

    deleteFiles(SorvelFolders::programTemp(), {QStringLiteral("*.jpg")});
    const QString opened = SorvelFolders::openedDocumentWork();
    deleteFiles(opened, {QStringLiteral("*")});
    QDir().rmdir(opened);
    QDir().rmdir(SorvelFolders::recoverySaveWork());  // only when empty
}

bool SorvelLifeCycle::openDocumentMessage(const QString& path) {
    if (!MainWindowReady) return true;
    OpenDocPath = path.left(2047);
    if (!isFile(OpenDocPath)) return false;
    const QString opened = OpenDocPath;
    OpenByMessage = true;
    const bool ok = hooks_.openDocument(opened);
    OpenByMessage = false;
    if (ok) CurrentDocPath = opened;
    return true;
}
