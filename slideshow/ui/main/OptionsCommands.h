#pragma once
class BasicMainWindowHooks;
class FileDialogs;
class Prompts;
class SlideshowSettings;
class TfrmSorvel;

// The main window's options command: the program options dialog over the settings file.
void runProgramOptions(TfrmSorvel& window, BasicMainWindowHooks& hooks, Prompts& prompts, FileDialogs* dialogs);
// The encoder settings of the profile row chosen in the window; after OK the
// row's description tells the new frame size and encoders.
void runEncoderSettings(TfrmSorvel& window, SlideshowSettings& settings, Prompts* prompts);
