/*
 * Carries the hooks' out-of-line calls: language loading goes to the global loader, Init reads the
 * settings file and turns it into the window's startup values, option and profile writes go to the
 * settings object, and item list files are read into a list given earlier by attachLists.
 */
#include "slideshow/ui/main/BasicMainWindowHooks.h"

#include "slideshow/export/ExportFolders.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Profile.h"

#include <QFile>

void BasicMainWindowHooks::LoadLanguage(const QString& path) { ::LoadLanguage(path); }

StartupSettings BasicMainWindowHooks::Init() {
    SettingsEnvironment env;
    env.fonts = services_.fonts;
    // The settings are read first; every field copied below and the output path cleaned next come
    // from this read.
    settings_.Init(env);
    // Outputs a killed or crashed export left half-written under their temporary names.
    ExportFolders::cleanLeftovers(settings_.OutputPath);

    StartupSettings out;
    out.Template = settings_.Template;
    out.ProfileIndex = settings_.ProfileIndex;
    out.AutoSaveLoadList = settings_.AutoSaveLoadList;
    out.LastFileName = settings_.LastFileName;
    out.OutputPath = settings_.OutputPath;
    // The automatic update check, shortly after start.
    web_->TimerUpdate.start();
    // Each profile row gives the combo box a pair: the title parsed out of its current string, and
    // that string itself.
    for (const ProfileRow& row : settings_.Profiles)
        out.Profiles.append({ProfileString::parse(row.current).title, row.current});
    return out;
}

bool BasicMainWindowHooks::SaveOptionsToINI(const QString& key, const QString& value) {
    return settings_.SaveOptionsToINI(key, value);
}

void BasicMainWindowHooks::writeProfileIndex(int index) { settings_.setProfileIndex(index); }

bool BasicMainWindowHooks::loadItemList(const QString& path, bool pictures) {
    MyRecList* list = pictures ? pictures_ : songs_;
    // False until attachLists has supplied both the chosen list and the id counters.
    if (!list || !ids_) return false;
    ItemListLoadContext context;
    context.ids = ids_;
    context.prompts = services_.prompts;
    context.fonts = services_.fonts;
    const bool added = AutoLoadLastImage(*list, path, 0, context).added > 0;
    // The window is told only when at least one item was added, so a file that added nothing
    // causes no redraw.
    if (added && listsLoaded) listsLoaded();
    return added;
}
