#include "slideshow/project/Language.h"

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"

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

void LoadLanguage(const QString& path) {
    const IniFile file(path);
    for (const Language::FileText& t : Language::fileTexts()) {
        *t.variable = file.readString(QLatin1String(t.section), QLatin1String(t.key),
                                      QString::fromUtf16(t.englishDefault));
    }
    for (const Language::FixedText& t : Language::fixedTexts()) *t.variable = QString::fromUtf16(t.text);
}
