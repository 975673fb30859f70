/*
 * Presents the project's song list as rows with fixed columns for a list view. Text, icon, hint
 * and colour queries read the song record at a row, and nodeClick turns clicks on the lyrics and
 * delete columns into actions. A deletion calls the optional rowAboutToBeRemoved, rowRemoved and
 * updateStatus callbacks around the list change and marks the project modified. Column widths are
 * kept within the bounds in Columns, and the lyrics file column takes the width that is left over.
 */
#include "slideshow/project/SongListModel.h"

#include "platform/base/DelphiFormat.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"

#include <algorithm>

// One entry per column, in column order. clampColumnWidth reads each column's minimum and maximum
// width from here.
const std::array<SongListModel::ColumnSpec, SongListModel::ColumnCount> SongListModel::Columns{{
    {190, 100, 500},   // position and title
    {65, 0, 150},      // format
    {70, 70, 100},     // duration
    {50, 50, 5000},    // lyrics file name; fills the rest
    {90, 86, 90},      // lyrics command
    {25, 25, 25},      // delete icon
}};

PMyRec SongListModel::songAt(int row) const { return list().at(row); }

QString SongListModel::text(int row, int column) const {
    const PMyRec rec = songAt(row);
    // Rows whose Id lacks "Musics" show no text in any column, though imageIndex and hint still
    // answer for them.
    if (!rec || !rec->Id.contains(QStringLiteral("Musics"))) return QString();
    switch (column) {
    case ColTitle:
        // Numbering starts at 1: row 0 with the title "Intro" shows "1.Intro".
        return DelphiFormat::format(QStringLiteral("%d.%s"), {row + 1, rec->Text});
    case ColFormat: {
        // The text before the first '(' is upper-cased, so "mp3 (44.1 kHz)" gives "MP3 " with its
        // trailing space. With no '(' the cell is empty.
        const qsizetype bracket = rec->MusicFormat.indexOf(QLatin1Char('('));
        return bracket < 0 ? QString() : rec->MusicFormat.left(bracket).toUpper();
    }
    case ColDuration:
        return FormatDuration(0, rec->MusicDuration);
    case ColLyricsFile:
        return ListFileName(rec->LrcFileName);
    case ColLyricsCommand:
        return rec->LrcFileName.isEmpty() ? QStringLiteral("歌詞を追加") : QStringLiteral("歌詞を設定");
    default:
        return QString();
    }
}

int SongListModel::imageIndex(int row, int column) const {
    const PMyRec rec = songAt(row);
    if (!rec) return -1;
    switch (column) {
    case ColTitle: return rec->ImageIndex;
    case ColLyricsCommand: return rec->LrcFileName.isEmpty() ? ImageAddLyrics : ImageLyricsSet;
    case ColDelete: return ImageDelete;
    default: return -1;
    }
}

QString SongListModel::hint(int row, int column) const {
    const PMyRec rec = songAt(row);
    if (!rec) return QString();
    switch (column) {
    case ColLyricsCommand:
        return rec->LrcFileName.isEmpty() ? QStringLiteral("音楽と対応の歌詞ファイルを追加し詳細設定を行なってください")
                                          : QStringLiteral("歌詞を設定");
    case ColDelete:
        return QStringLiteral("音楽ファイルを削除");
    default:
        return LangListDrapHint;
    }
}

// Only the lyrics command column gets its own colour, chosen by whether a lyrics file is set and
// whether the row is active. nullopt leaves the view's default colour.
std::optional<int32_t> SongListModel::fontColour(int row, int column, bool active) const {
    const PMyRec rec = songAt(row);
    if (!rec || column != ColLyricsCommand) return std::nullopt;
    if (!rec->LrcFileName.isEmpty()) return active ? ColourLyricsSetActive : ColourLyricsSet;
    return active ? ColourAddLyricsActive : ColourAddLyrics;
}

int SongListModel::clampColumnWidth(int column, int width) {
    if (column < 0 || column >= ColumnCount) return width;
    return std::clamp(width, Columns[size_t(column)].minWidth, Columns[size_t(column)].maxWidth);
}

// The widths of every other column are subtracted from the row width. With other columns at 190,
// 65, 70, 90 and 25, a row of 600 gives 160, while a row of 400 gives -40, which is raised to the
// column's minimum of 50.
int SongListModel::lyricsFileColumnWidth(int rowWidth, const std::array<int, ColumnCount>& widths) {
    int rest = rowWidth;
    for (int c = 0; c < ColumnCount; ++c)
        if (c != ColLyricsFile) rest -= widths[size_t(c)];
    // A narrow list would otherwise give the column no or a negative width.
    return clampColumnWidth(ColLyricsFile, rest);
}

QString SongListModel::deleteQuestion(int row) const {
    const PMyRec rec = songAt(row);
    if (!rec) return QString();
    return DelphiFormat::format(QStringLiteral("%s 音楽ファイルを削除してもよろしいですか？"),
                                {ListFileName(rec->ImageFileName)});
}

// Only two hits act: the label in the lyrics command column and the icon in the delete column.
// Every other click returns None.
SongListModel::ClickResult SongListModel::nodeClick(int row, int column, HitPart hit, Prompts& prompts) {
    const PMyRec rec = songAt(row);
    if (!rec) return ClickResult::None;
    if (column == ColLyricsCommand && hit == HitPart::Label) {
        // editLyrics is optional; the click still reports LyricsCommand when it is not set.
        if (editLyrics) editLyrics(rec);
        return ClickResult::LyricsCommand;
    }
    if (column == ColDelete && hit == HitPart::Icon) {
        if (!prompts.confirm(deleteQuestion(row))) return ClickResult::KeptAfterQuestion;
        // The list may have changed while the question was open.
        row = list().indexOf(rec);
        // If the song was removed while the question was open, nothing is removed and None is
        // returned.
        if (row < 0) return ClickResult::None;
        // Views are given the row found again after the question, so they are told the index that
        // is actually removed.
        if (rowAboutToBeRemoved) rowAboutToBeRemoved(row);
        list().remove(row);
        if (rowRemoved) rowRemoved();
        // A removed song is a change of the project like any other.
        markModified();
        if (updateStatus) updateStatus();
        return ClickResult::Deleted;
    }
    return ClickResult::None;
}

// Picks a scroll direction for a drag near the top or bottom edge; bottom is at least 60 even for
// shorter views. With clientHeight 300, x 500 and y 290, the result is 1 (290 > 286), while at x
// 100 y must exceed 296.
int SongListModel::dragScrollStep(int x, int y, int clientHeight) {
    const int bottom = std::max(60, clientHeight);
    if ((x > 446 && y > bottom - 14) || y > bottom - 4) return 1;
    if ((x > 446 && y < 16) || y < 2) return -1;
    return 0;
}
