#pragma once
#include <QString>
#include <span>
#include <vector>

#include "platform/base/SafeWrite.h"
#include "platform/media/MediaFault.h"

enum class ReadFault;
struct KscLeftOut;

// Corvisk's interface texts. LoadLanguage fills them once at start; the windows
// copy them into their controls when they are built. A missing language file or
// key keeps the English default.

#define LANG_TEXT(Section, Key, Default) extern QString Lang##Section##Key;
#include "lyrics-timer/ui/LyricsTexts.inc"

namespace LyricsLanguage {

struct FileText {
    const char* section;
    const char* key;
    const char16_t* englishDefault;
    QString* variable;
};

// In the order the file is read.
std::span<const FileText> fileTexts();

// languages/LRC_JPN.lang beside the program.
QString defaultLanguageFile();

// Puts every text back to its English default.
void resetToDefaults();

// The texts of a failed write, for SafeWrite::userMessage.
SafeWrite::Texts writeFailureTexts();

// What a reader leaves out of a file, told by a text of the form
// "In %s, %s ... (lines %s)": the file, how many, and where (the first few
// line numbers of a long list).
QString leftOutText(const QString& text, const QString& file, int count, const std::vector<int>& lines);

// The lines of a karaoke script that an import leaves out: the file, how
// many, and each line (the first few of a long list) with its reason.
QString kscLeftOutText(const QString& file, const std::vector<KscLeftOut>& lines);

// A file that could not be read, by name, and why; a fault of None (the file
// reads now) is told as an error while reading it.
QString readFailureText(const QString& file, ReadFault fault);

// A song the player could not open, by name, and why: the file's fault, or
// with None the sound device.
QString songNotPlayableText(const QString& file, MediaFault fault);
// A song missing at play time, by name.
QString songMissingText(const QString& file);

}  // namespace LyricsLanguage

void LoadLanguage(const QString& path);
