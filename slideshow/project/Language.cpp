#include "slideshow/project/Language.h"

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"

#include <vector>

// The variables start out with their default so that a window built before
// LoadLanguage (or in a test) still shows text.
#define LANG_TEXT(Section, Key, Default) QString Lang##Section##Key = QStringLiteral(Default);
#define LANG_FIXED(Role, Text) QString Lang##Role = QStringLiteral(Text);
#include "slideshow/project/LanguageTexts.inc"

namespace Language {

SafeWrite::Texts writeFailureTexts() {
    return {LangDialogWriteFailed,   LangDialogWriteDiskFull, LangDialogWriteTooLarge,
            LangDialogWriteNoPermission, LangDialogWriteReadOnly, LangDialogWriteOther};
}
namespace {

#define LANG_TEXT(Section, Key, Default) FileText{#Section, #Key, u"" Default, &Lang##Section##Key},
const FileText kFileTexts[] = {
#include "slideshow/project/LanguageTexts.inc"
};

#define LANG_FIXED(Role, Text) FixedText{#Role, u"" Text, &Lang##Role},
const FixedText kFixedTexts[] = {
#include "slideshow/project/LanguageTexts.inc"
};

}  // namespace

std::span<const FileText> fileTexts() { return kFileTexts; }
std::span<const FixedText> fixedTexts() { return kFixedTexts; }

QString defaultLanguageFile() { return AppPaths::programFile(QStringLiteral("Languages/Sorvel_JPN.lang")); }

}  // namespace Language

namespace {

// The names and defaults as strings, made once: every reading of a language
// file would otherwise make three strings for each of some three hundred texts.
struct TextKey {
    QString section, key, englishDefault;
    QString* variable;
};

const std::vector<TextKey>& textKeys() {
    static const std::vector<TextKey> keys = [] {
        std::vector<TextKey> out;
        for (const Language::FileText& t : Language::fileTexts())
            out.push_back({QLatin1String(t.section), QLatin1String(t.key), QString::fromUtf16(t.englishDefault),
                           t.variable});
        return out;
    }();
    return keys;
}

}  // namespace

void LoadLanguage(const QString& path) {
    const IniFile file(path);
    for (const TextKey& t : textKeys()) *t.variable = file.readString(t.section, t.key, t.englishDefault);
    for (const Language::FixedText& t : Language::fixedTexts()) *t.variable = QString::fromUtf16(t.text);
}
