/*
 * Builds the interface texts and the messages made from them. Each text is a global QString that
 * starts at its English default, and LyricsTexts.inc is expanded twice: once here for the
 * variables, and once below for a table that pairs each variable with its section, key and
 * default. LoadLanguage and resetToDefaults walk that table in the .inc order. The message
 * builders read whatever the variables hold when they are called, so their output follows the last
 * LoadLanguage or reset.
 */
#include "lyrics-timer/ui/LyricsLanguage.h"

#include <QDir>
#include <QStringList>

#include "lyrics-timer/core/LyricsFiles.h"
#include "platform/base/AppPaths.h"
#include "platform/base/BoxText.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/IniFile.h"

// Start out with the defaults so that a window built before LoadLanguage (or in
// a test) still shows text.
#define LANG_TEXT(Section, Key, Default) QString Lang##Section##Key = QStringLiteral(Default);
#include "lyrics-timer/ui/LyricsTexts.inc"

namespace LyricsLanguage {

SafeWrite::Texts writeFailureTexts() {
    return {LangDialogWriteFailed,   LangDialogWriteDiskFull, LangDialogWriteTooLarge,
            LangDialogWriteNoPermission, LangDialogWriteReadOnly, LangDialogWriteOther};
}

namespace {
// A long list of lines left out is cut after these, "…" standing for the rest.
constexpr int kShownLines = 10;
}  // namespace

// Stops at ten numbers; "…" is added only when an eleventh exists. For example, twelve lines give
// "1, 2, …, 10, …", and exactly ten give no mark. The three values fill the format's placeholders
// in order: file, count, list.
QString leftOutText(const QString& text, const QString& file, int count, const std::vector<int>& lines) {
    QStringList numbers;
    for (int line : lines) {
        if (numbers.size() == kShownLines) {
            numbers << QStringLiteral("…");
            break;
        }
        numbers << QString::number(line);
    }
    return DelphiFormat::format(text, {file, count, numbers.join(QStringLiteral(", "))});
}

QString readFailureText(const QString& file, ReadFault fault) {
    QString why = LangDialogReadOther;
    // None and Failed both keep the generic LangDialogReadOther reason.
    switch (fault) {
    case ReadFault::Missing: why = LangDialogReadMissing; break;
    case ReadFault::NotFile: why = LangDialogReadNotFile; break;
    case ReadFault::NoAccess: why = LangDialogReadNoPermission; break;
    case ReadFault::None:
    case ReadFault::Failed: break;
    }
    return DelphiFormat::format(LangDialogReadFailed, {file, why});
}

QString kscLeftOutText(const QString& file, const std::vector<KscLeftOut>& lines) {
    // The heading counts every left-out line, not only the shown ones.
    QStringList shown{DelphiFormat::format(LangDialogImportSkipped, {file, int(lines.size())})};
    for (const KscLeftOut& l : lines) {
        // The heading is already in the list, so the size exceeds kShownLines once ten line
        // entries follow it. Twelve faults thus give the heading, ten lines and "…".
        if (shown.size() > kShownLines) {
            shown << QStringLiteral("…");
            break;
        }
        QString why = LangDialogImportBadShape;
        switch (l.why) {
        case KaraokeLineFault::Time: why = LangDialogImportBadTime; break;
        case KaraokeLineFault::EndBeforeStart: why = LangDialogImportEndBeforeStart; break;
        case KaraokeLineFault::StartBeforeLast: why = LangDialogImportStartBeforeLast; break;
        // None and Shape both keep the bad-shape reason.
        case KaraokeLineFault::None:
        case KaraokeLineFault::Shape: break;
        }
        shown << DelphiFormat::format(LangDialogImportSkippedLine, {l.line, why});
    }
    return shown.join(QLatin1Char('\n'));
}

namespace {
QString shownName(const QString& file) { return BreakableForBox(QDir::toNativeSeparators(file)); }
}  // namespace

QString songNotPlayableText(const QString& file, MediaFault fault) {
    // MediaFault::None means the file itself opened, so the sound device is blamed and no reason
    // table is needed.
    if (fault == MediaFault::None) return LangDialogSoundDeviceFailed + QLatin1Char('\n') + shownName(file);
    const MediaFaults::Texts reasons{LangDialogLoadLibErr.trimmed(), LangDialogMediaMissing, LangDialogMediaNoAccess,
                                     LangDialogMediaNotFile,         LangDialogMediaEmpty,    LangDialogMediaNotMedia,
                                     LangDialogMediaDamaged,         LangDialogMediaUnsupported, LangDialogNotAudio};
    // The name goes between blank lines so that a long path stands apart from the sentence around
    // it.
    const QString gap = QStringLiteral("\n\n");
    return DelphiFormat::format(LangDialogSongUnreadable, {gap + shownName(file) + gap, MediaFaults::text(fault, reasons)});
}

QString songMissingText(const QString& file) {
    return file.isEmpty() ? LangDialogSongsNotExists : LangDialogSongsNotExists + QLatin1Char('\n') + shownName(file);
}
namespace {

// Stringizes the section and key; u"" turns the default into a UTF-16 literal, which
// QString::fromUtf16 reads back.
#define LANG_TEXT(Section, Key, Default) FileText{#Section, #Key, u"" Default, &Lang##Section##Key},
const FileText kFileTexts[] = {
#include "lyrics-timer/ui/LyricsTexts.inc"
};

}  // namespace

std::span<const FileText> fileTexts() { return kFileTexts; }

QString defaultLanguageFile() { return AppPaths::programFile(QStringLiteral("languages/LRC_JPN.lang")); }

void resetToDefaults() {
    // Writes through each entry's pointer, so the globals defined at the top change in place.
    for (const FileText& t : kFileTexts) *t.variable = QString::fromUtf16(t.englishDefault);
}

}  // namespace LyricsLanguage

void LoadLanguage(const QString& path) {
    // A key missing from the file gives the English default, not the value held before the call.
    // Loading a second file therefore does not keep texts from the first.
    const IniFile file(path);
    for (const LyricsLanguage::FileText& t : LyricsLanguage::fileTexts()) {
        *t.variable = file.readString(QLatin1String(t.section), QLatin1String(t.key),
                                      QString::fromUtf16(t.englishDefault));
    }
}
