/*
 * Turns lyric lines into the LyricsStr and LyricsTimeStr grids the timer works on. StringGrid is a
 * bounds-checked, row-major table of texts. SetLyricsToINI trims each line and encodes it with
 * MakeAnsiLine. It then calls NextTimingUnit for one cumulative prefix per unit, cut at spaces in
 * the wide text or at character boundaries of the code page bytes. UnitText and UnitCount read a
 * filled row back, and UpdateStrs clears end marks or both grids.
 */
#include "lyrics-timer/core/TimingGrids.h"

#include <algorithm>

#include "platform/base/LegacyCodePage.h"

void StringGrid::setSize(int cols, int rows)
{
    // Negative sizes become 0.
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    std::vector<QString> cells(std::size_t(cols) * std::size_t(rows));
    // The overlap is moved from the old layout, whose row stride is still m_cols, so the fields
    // change only after the copy.
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(cols, m_cols); ++c)
            cells[std::size_t(r) * cols + c] = std::move(m_cells[std::size_t(r) * m_cols + c]);
    m_cells = std::move(cells);
    m_cols = cols;
    m_rows = rows;
}

QString StringGrid::cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return {};
    return m_cells[std::size_t(row) * m_cols + col];
}

void StringGrid::setCell(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return;
    m_cells[std::size_t(row) * m_cols + col] = text;
}

void StringGrid::clearCells()
{
    for (auto& c : m_cells)
        c.clear();
}

QString TrimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    // Controls count as blanks too, as every code unit up to 0x20 does.
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

AnsiLine MakeAnsiLine(const QString& wideLine, int codePage)
{
    AnsiLine a;
    qsizetype i = 0;
    while (i < wideLine.size()) {
        // A surrogate pair is one character.
        const qsizetype n = (wideLine[i].isHighSurrogate() && i + 1 < wideLine.size()) ? 2 : 1;
        const QString ch = wideLine.mid(i, n);
        QByteArray bytes = LegacyCodePage::encode(ch, codePage);
        // A character the code page lacks counts as one '?' byte, whatever the
        // converter substitutes.
        if (LegacyCodePage::decode(bytes, codePage) != ch)
            bytes = QByteArray("?");
        // i is advanced first, so each byte's wideEnd covers its whole character: 'a' then a
        // double-byte character give wideEnd 1, 2, 2 and leadByte false, true, false.
        i += n;
        for (qsizetype b = 0; b < bytes.size(); ++b) {
            a.bytes.append(bytes[b]);
            a.leadByte.push_back(b == 0 && bytes.size() > 1);
            a.wideEnd.push_back(int(i));
        }
    }
    return a;
}

QString NextTimingUnit(const AnsiLine& ansi, const QString& wideLine, int& pos, bool splitWithSpace)
{
    if (splitWithSpace) {
        const int len = int(wideLine.size());
        // Search from pos+1 (1-based); a space before the last character ends the unit.
        const qsizetype i = wideLine.indexOf(QLatin1Char(' '), pos);  // 0-based index pos = 1-based pos+1
        // Example 'ab cd' from pos 1: the space at index 2 gives 'ab ' and pos 3; then no space is
        // found, pos becomes 6 and the whole line is returned.
        if (i >= 0 && i + 1 < len) {
            pos = int(i) + 1;
            return wideLine.left(i + 1);
        }
        pos = len + 1;
        return wideLine;
    }
    const int len = int(ansi.bytes.size());
    // Out of range ends the caller's loop with the whole line.
    if (pos < 1 || pos > len) {
        pos = len + 1;
        return wideLine;
    }
    auto byteAt = [&](int p) { return ansi.bytes[p - 1]; };
    auto lead = [&](int p) { return bool(ansi.leadByte[p - 1]); };
    int p = pos;
    if (!lead(p)) {
        // A run of single-byte characters up to and including a space.
        while (p <= len) {
            if (byteAt(p) == ' ')
                break;
            // A lead byte ends the run before it, so each double-byte character starts its own
            // unit.
            if (lead(p)) {
                --p;
                break;
            }
            ++p;
        }
        if (p > len)
            p = len;
    } else {
        // One double-byte character and the spaces after it.
        p = std::min(p + 1, len);
        while (p + 1 <= len && byteAt(p + 1) == ' ')
            ++p;
    }
    pos = p + 1;
    // Example: bytes a, b, lead, trail, c give 'ab', 'abD', 'abDc' (D the double-byte character)
    // as pos goes 3, 5, 6.
    return wideLine.left(ansi.wideEnd[p - 1]);
}

void SetLyricsToINI(TimingGrids& grids, const QStringList& lines, std::uint8_t lrcMode,
                    bool splitWithSpace, int codePage)
{
    std::vector<QStringList> rows;
    int widest = 0;
    for (const QString& raw : lines) {
        const QString line = TrimBlanks(raw);
        const AnsiLine ansi = MakeAnsiLine(line, codePage);
        // Read as Latin-1 the bytes keep their values, so only lines whose every byte is 0x20 or
        // below are dropped.
        if (TrimBlanks(QString::fromLatin1(ansi.bytes)).isEmpty())
            continue;
        QStringList units;
        if (lrcMode == KaraokeMode) {
            const int length = splitWithSpace ? int(line.size()) : int(ansi.bytes.size());
            int pos = 1;
            while (pos <= length)
                units << NextTimingUnit(ansi, line, pos, splitWithSpace);
        } else {
            units << line;
        }
        widest = std::max(widest, int(units.size()));
        rows.push_back(units);
    }
    const int total = int(rows.size());
    grids.TotalLine = total;
    // Count column, one column per unit, end-marker column.
    const int cols = std::max(widest + 2, 1);
    // setSize keeps cells that still fit, so time texts already in LyricsTimeStr stay where they
    // were.
    grids.LyricsStr.setSize(cols, total + 3);
    grids.LyricsTimeStr.setSize(cols, total + 3);
    for (int r = 0; r < total; ++r) {
        const QStringList& units = rows[r];
        grids.LyricsStr.setCell(0, r, QString::number(units.size()));
        for (int c = 0; c < units.size(); ++c)
            grids.LyricsStr.setCell(c + 1, r, units[c]);
        grids.LyricsStr.setCell(int(units.size()) + 1, r, LineEndMarker);
    }
    grids.LyricsStr.setCell(0, total, EndRowMarker);
    grids.LyricsStr.setCell(1, total, QString());
    grids.LyricsStr.setCell(0, total + 1, QStringLiteral("@@"));
    grids.LyricsStr.setCell(0, total + 2, QStringLiteral("@@@"));
    grids.LyricsTimeStr.setCell(0, total, EndRowMarker);
}

void UpdateStrs(TimingGrids& grids, std::uint8_t mode)
{
    if (mode == 1) {
        for (int r = 0; r < grids.LyricsTimeStr.rowCount(); ++r)
            grids.LyricsTimeStr.setCell(2, r, QString());
    } else if (mode == 0) {
        grids.LyricsStr.clearCells();
        grids.LyricsTimeStr.clearCells();
    }
}

QString UnitText(const StringGrid& lyricsStr, int col, int row)
{
    const QString whole = lyricsStr.cell(col, row);
    const QString before = col > 1 ? lyricsStr.cell(col - 1, row) : QString();
    // Example: 'ab' then 'abD' give 'D' for column 2; column 1, or a column not starting with its
    // predecessor, comes back whole.
    return whole.startsWith(before) ? whole.mid(before.size()) : whole;
}

int UnitCount(const StringGrid& lyricsStr, int row)
{
    bool ok = false;
    // Sentinel rows hold '@' texts here, which read as 0.
    const int n = lyricsStr.cell(0, row).toInt(&ok);
    return ok ? n : 0;
}
