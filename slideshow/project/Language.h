#pragma once
#include <QString>
#include <span>

#include "platform/base/SafeWrite.h"

// Zandrel's interface texts. Every window copies what it needs from these
// globals when it is built; LoadLanguage fills them once at start. Texts with a
// section are read from the language file (English when it or the key is
// missing); the fixed texts are always the Japanese ones of LanguageTexts.inc.

#define LANG_TEXT(Section, Key, Default) extern QString Lang##Section##Key;
#define LANG_FIXED(Role, Text) extern QString Lang##Role;
#include "slideshow/project/LanguageTexts.inc"

namespace Language {

// One text of the language file.
struct FileText {
    const char* section;
    const char* key;
    const char16_t* englishDefault;
    QString* variable;
};

// One text that is not translated.
struct FixedText {
    const char* role;
    const char16_t* text;
    QString* variable;
};

// In the order the file is read.
std::span<const FileText> fileTexts();
std::span<const FixedText> fixedTexts();

// Languages/Sorvel_JPN.lang beside the program.
QString defaultLanguageFile();

// The texts of a failed write, for SafeWrite::userMessage.
SafeWrite::Texts writeFailureTexts();

}  // namespace Language

// Reads every file text from the language file at path (a missing file or key
// keeps the English default), then sets the fixed texts.
void LoadLanguage(const QString& path);
