#pragma once
#include "slideshow/project/MyRec.h"

class FileDialogs;
class SlideshowSettings;
class TfrmSorvel;

// Opens the lyrics dialog for a song and stores what the user chose: the
// lyrics file, its offset and appearance in the song, the appearance as the
// new default in the settings.
void EditSongLyrics(TfrmSorvel& window, PMyRec song, SlideshowSettings* settings, FileDialogs* dialogs);
