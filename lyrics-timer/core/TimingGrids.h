#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// A grid of texts addressed as (column, row) like the hidden grids of the main
// window. Reading outside the grid gives an empty text; writing outside it is
// ignored. Resizing keeps the cells that stay inside.
class StringGrid {
public:
    int rowCount() const { return m_rows; }
    int colCount() const { return m_cols; }
    void setSize(int cols, int rows);
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    void clearCells();

private:
    int m_rows = 0;
    int m_cols = 0;
    std::vector<QString> m_cells;  // row-major
};

// 0 = line mode (one time per lyric line), 1 = karaoke mode (one per unit).
constexpr std::uint8_t LineMode = 0;
constexpr std::uint8_t KaraokeMode = 1;

// Row markers of the grids.
inline const QString LineEndMarker = QStringLiteral("|#|");
inline const QString EndRowMarker = QStringLiteral("@");

// LyricsStr: per lyric row, column 0 the unit count k, columns 1..k the
// cumulative texts (column c = the line through the end of unit c), column k+1
// "|#|"; after the T rows the sentinel rows "@", "@@", "@@@".
// LyricsTimeStr: same size, millisecond time texts. Karaoke: column c = start of
// unit c, column k+1 = end of the last unit. Line mode: column 1 = line start,
// column 2 = optional end mark; row T column 1 = end of the last line.
struct TimingGrids {
    StringGrid LyricsStr;
    StringGrid LyricsTimeStr;
    int TotalLine = 0;
};

// Trims characters up to and including the blank at both ends (a full-width
// space stays).
QString TrimBlanks(const QString& text);

// Fills LyricsStr from the lyric lines and sizes both grids; blank lines get no
// row. codePage is the system ANSI code page that decides double-byte units.
void SetLyricsToINI(TimingGrids& grids, const QStringList& lines, std::uint8_t lrcMode,
                    bool splitWithSpace, int codePage);

// The line as the ANSI code page holds it: its bytes, and per byte whether it
// starts a double-byte character and which wide prefix ends with it.
struct AnsiLine {
    QByteArray bytes;
    std::vector<bool> leadByte;
    std::vector<int> wideEnd;  // wide prefix length through the character of the byte
};
AnsiLine MakeAnsiLine(const QString& wideLine, int codePage);

// The cumulative prefix of wideLine through the end of the unit that starts at
// pos (1-based; in wide characters with splitWithSpace, else in bytes of
// ansi, made from wideLine); advances pos past the unit.
QString NextTimingUnit(const AnsiLine& ansi, const QString& wideLine, int& pos, bool splitWithSpace);

// Mode 1 clears every end mark (column 2 of LyricsTimeStr); mode 0 clears
// every cell of both grids.
void UpdateStrs(TimingGrids& grids, std::uint8_t mode);

// The text of unit c of a row (column c without column c-1 in front).
QString UnitText(const StringGrid& lyricsStr, int col, int row);
// Column 0 of a row as a number; 0 when it is no number.
int UnitCount(const StringGrid& lyricsStr, int row);
