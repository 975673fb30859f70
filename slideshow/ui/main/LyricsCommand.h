#pragma once
#include "slideshow/project/MyRec.h"

class FileDialogs;
struct Services;
class Prompts;
class SlideshowSettings;
class TfrmSorvel;

// The lyrics command of the song list: with no song it asks for one to be
// added first (and runs the adding of songs), with songs but none chosen it
// asks for a choice; otherwise the chosen song's lyrics dialog opens.
void menuAddLRCFileClick(TfrmSorvel& window, Prompts& prompts);

// Opens the lyrics dialog for a song and stores what the user chose: the
// lyrics file, its offset and appearance in the song, the appearance as the
// new default in the settings. A song without lyrics gets the file chooser
// before the dialog shows.
void EditSongLyrics(TfrmSorvel& window, PMyRec song, SlideshowSettings* settings, const Services& services);
// The same with only the file dialogs (message boxes then come up directly).
void EditSongLyrics(TfrmSorvel& window, PMyRec song, SlideshowSettings* settings, FileDialogs* dialogs);
