#pragma once
#include "slideshow/export/ExportPlan.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the export asks of the output dialog, and what it answers: the dialog
// itself lives with the windows; the export sees it through OutputDialog.

// One item of the main window's profile list.
struct ProfileItem {
    QString Title;
    QString Caption;
};

// What the export command hands the output dialog.
struct OutputDialogRequest {
    QList<ProfileItem> ProfileItems;  // the main window's profile list
    QStringList Profiles;             // the current profile strings, same rows
    int ProfileIndex = 0;
    QString OutputPath;               // output folder
    QString CurrentDocPath;           // the open document, empty when none
    int PicFirstIndex = 0;            // preferred mode when the pictures last longer, 0..3
    int MusicFirstIndex = 1;          // preferred mode when the music lasts longer, 0..2
    int MusicCount = 0;
    OutputExtras Extras;

    // Totals and the choice the command offers.
    QString ImageTotal;
    QString MusicTotal;
    QString ImageMusic;
    bool PicFirstVisible = false;    // modes 1-4
    bool MusicFirstVisible = false;  // modes 5-7
    bool AutoFitEnabled = true;      // modes 3 and 7
};

struct OutputDialogResult {
    int Tag = 0;  // 0 cancelled, else the output mode 1..7
    QString OutputFileName;
    int ProfileIndex = 0;
};

// The output dialog as the export command sees it: shown modally, it answers
// with the chosen mode.
class OutputDialog {
public:
    virtual ~OutputDialog() = default;
    virtual OutputDialogResult run(const OutputDialogRequest& request) = 0;
};
