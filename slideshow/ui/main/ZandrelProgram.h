#pragma once
#include <functional>

class FileDialogs;
class QApplication;
class SingleInstance;
class TfrmSorvel;

// Zandrel's whole run after the application object exists: signal handling,
// the program's name, skin, splash, the real services and the main window,
// then the event loop. main() passes the instance lock it holds; a test that
// starts the program as a child passes what a user would choose and do first.
struct ZandrelStart {
    SingleInstance* instance = nullptr;      // later starts' messages; none when null
    FileDialogs* fileDialogs = nullptr;      // null: the toolkit's dialogs
    std::function<void(TfrmSorvel&)> shown;  // after the window is shown
};

int runZandrel(QApplication& app, const ZandrelStart& start = {});
