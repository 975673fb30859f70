#pragma once
#include "slideshow/project/ListStatus.h"
#include "slideshow/project/MyRec.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class Prompts;

// The song list's rules apart from its widget: what each column shows, its
// icons, hints and colours, the widths of the columns, what a click on the
// lyrics and delete columns does, and the drag-and-drop rules of ListDragRules.
class SongListModel : public ListDragRules {
public:
    enum Column { ColTitle, ColFormat, ColDuration, ColLyricsFile, ColLyricsCommand, ColDelete, ColumnCount };

    struct ColumnSpec {
        int width;
        int minWidth;
        int maxWidth;
    };
    static const std::array<ColumnSpec, ColumnCount> Columns;
    static constexpr int NodeHeight = 26;

    // Pictures of the main window's image list.
    static constexpr int ImageAddLyrics = 15;
    static constexpr int ImageLyricsSet = 16;
    static constexpr int ImageDelete = 17;

    // Font colours of the lyrics command (0x00BBGGRR).
    static constexpr int32_t ColourLyricsSetActive = 0x000080;    // maroon
    static constexpr int32_t ColourLyricsSet = 0x800080;          // purple
    static constexpr int32_t ColourAddLyricsActive = 0xFF00FF;    // fuchsia
    static constexpr int32_t ColourAddLyrics = 0xFF0000;          // blue

    explicit SongListModel(MyRecList& songs) : ListDragRules(songs) {}

    int rowCount() const { return list().count(); }

    // The texts of a row; only song records ("Musics" in their Id) have any.
    QString text(int row, int column) const;
    // The image of a cell; -1 for none.
    int imageIndex(int row, int column) const;
    QString hint(int row, int column) const;
    // The font colour of a cell when it has its own. active: the row is
    // selected and the list has the focus.
    std::optional<int32_t> fontColour(int row, int column, bool active) const;

    // Width of the lyrics file column for rows of width rowWidth (the list's
    // inside, without its frame and scroll bar), from the widths of all
    // columns (its own is ignored), kept within its limits.
    static int lyricsFileColumnWidth(int rowWidth, const std::array<int, ColumnCount>& widths);
    // width kept within the limits of column.
    static int clampColumnWidth(int column, int width);

    // The question asked before the song at row is deleted with its icon.
    QString deleteQuestion(int row) const;

    // Where a click landed inside a cell.
    enum class HitPart { Other, Label, Icon };
    enum class ClickResult { None, LyricsCommand, Deleted, KeptAfterQuestion };
    // A click on a cell: the label of the lyrics command opens the song's
    // lyrics (editLyrics); the delete icon asks prompts and, on Yes, deletes
    // the song, marks the project modified and refreshes the status.
    ClickResult nodeClick(int row, int column, HitPart hit, Prompts& prompts);

    std::function<void(PMyRec)> editLyrics;  // the lyrics command for a song
    std::function<void()> updateStatus;      // UpdateStatus(0)
    // Called just before and after a click deletes a row, for the view.
    std::function<void(int row)> rowAboutToBeRemoved;
    std::function<void()> rowRemoved;

    // Autoscroll while a song is dragged over the list at (x, y), client
    // coordinates of a client area clientHeight high: +1 a line down, -1 a
    // line up, 0 none. The lower zones lie along the bottom edge of a list
    // taller than 60 pixels, so that a tall list does not run away under a
    // pointer in its middle.
    static int dragScrollStep(int x, int y, int clientHeight);

private:
    PMyRec songAt(int row) const;
};
