#pragma once
#include <functional>
#include <memory>

class AudioPlayer;
class QApplication;
class TfrmMain;

// Corvisk's whole run after the application object exists: signal handling,
// skin, settings, language, the real services and the window, then the event
// loop. main() passes nothing; a test that starts the program as a child
// passes a player on a device of its own or what a user would do first.
struct CorviskStart {
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer;  // empty: the sound card
    std::function<void(TfrmMain&)> shown;                      // after the window is shown
};

int runCorvisk(QApplication& app, const CorviskStart& start = {});
