/*
 * Reads and writes the list strings of added texts and images. Writers encode each text or path
 * with encodeField, join the numeric fields with '&' and put the entry mark and flag before each
 * body. Readers split a list with splitEntries and parse each body with readText or readImage:
 * strict mode rejects a body with a field that is not a number, lenient mode keeps that field's
 * default. EntryRows keeps the bodies unparsed in reverse string order, so the dialog can reorder,
 * check and replace rows and compose the string again without rewriting the bodies it did not
 * change.
 */
#include "slideshow/project/AddedItems.h"

#include <QFileInfo>

namespace AddedItems {
namespace {

const QString kEntryMark = QStringLiteral("|%|");
const QString kFieldMark = QStringLiteral("|&|");
const QChar kAmp = QLatin1Char('&');
// Stands for a '|' that is followed by '&' or '%' inside a text, so that no text
// can form or complete a mark; itself doubled when it is part of the text.
const QChar kBar = QChar(0xE000);

}  // namespace

// A '|' is replaced only when the next character is '&' or '%', so no character pair of the
// encoded text can begin "|&|" or "|%|". Example: "a|&b" becomes "a", U+E000, "&b", while "a|b"
// stays as it is. A U+E000 already in the text is doubled so that decodeField can tell it from a
// replaced bar.
QString encodeField(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A null QChar past the end, so a '|' at the very end is kept as it is.
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == kBar) out += QString(2, kBar);
        else if (c == QLatin1Char('|') && (next == kAmp || next == QLatin1Char('%'))) out += kBar;
        else out += c;
    }
    return out;
}

// Undoes encodeField: a pair of U+E000 gives one U+E000, and a lone one gives '|'. A string
// without any U+E000 is returned as it is.
QString decodeField(const QString& stored) {
    if (!stored.contains(kBar)) return stored;
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c != kBar) {
            out += c;
        } else if (i + 1 < stored.size() && stored.at(i + 1) == kBar) {
            out += kBar;
            ++i;
        } else {
            out += QLatin1Char('|');
        }
    }
    return out;
}

namespace {

// Reads fields of a body one at a time, each ending at the next '&'.
class FieldReader {
public:
    // Holds a reference to rest, which must outlive the reader; readText and readImage pass a
    // local string that lives for the whole parse.
    explicit FieldReader(const QString& rest) : s_(rest) {}

    // Returns the text up to the next '&' and moves past it. Once no '&' is left it returns the
    // remainder and marks the end, and every later call returns an empty string.
    QString next() {
        const qsizetype end = s_.indexOf(kAmp, pos_);
        QString field;
        if (end < 0) {
            field = s_.mid(pos_);
            pos_ = s_.size();
            last_ = true;
        } else {
            field = s_.mid(pos_, end - pos_);
            pos_ = end + 1;
        }
        return field;
    }
    // One character, then a following '&' is skipped.
    QString nextChar() {
        // Used for the one-digit style and direction fields, which may run straight on into the
        // next field without '&'. An exhausted reader gives an empty string, which then fails
        // toInt.
        QString c = pos_ < s_.size() ? QString(s_.at(pos_)) : QString();
        if (pos_ < s_.size()) ++pos_;
        if (pos_ < s_.size() && s_.at(pos_) == kAmp) ++pos_;
        return c;
    }
    // Everything not yet read; readText takes it whole as the alpha field.
    QString rest() const { return s_.mid(pos_); }
    bool sawEnd() const { return last_; }

private:
    const QString& s_;
    qsizetype pos_ = 0;
    bool last_ = false;
};

// QString::toInt fails on an empty field and on one with text after the digits, so a missing field
// counts as not a number.
std::optional<int> toInt(const QString& field) {
    bool ok = false;
    const int v = field.toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Fills dst from field; strict mode fails, lenient mode keeps the default.
bool take(const QString& field, int& dst, bool strict) {
    // In lenient mode a bad field still returns true and dst keeps its default. A lenient read
    // therefore never yields nullopt, which dialogTexts, dialogImages and EntryRows rely on when
    // they dereference the result.
    if (const auto v = toInt(field)) {
        dst = *v;
        return true;
    }
    return !strict;
}

// Splits body at the first field mark: the text before it is decoded, and the numbers after it are
// read in the order textBody writes them. Strict mode needs the mark and every numeric field. Once
// one take fails, the ok chain skips the rest, so the later fields are not read at all.
std::optional<AddedText> readText(const QString& body, bool enabled, bool strict, const TextDefaults& defaults) {
    AddedText t;
    t.enabled = enabled;
    const qsizetype sep = body.indexOf(kFieldMark);
    if (sep < 0) {
        if (strict) return std::nullopt;
        // Lenient read without a mark: the whole body is the text, and an empty body takes the
        // dialog's default text.
        t.text = body.isEmpty() ? defaults.text : decodeField(body);
        return t;
    }
    t.text = decodeField(body.left(sep));
    const QString rest = body.mid(sep + kFieldMark.size());
    FieldReader r(rest);
    bool ok = take(r.next(), t.left, strict);
    ok = ok && take(r.next(), t.top, strict);
    const QString font = r.next();
    // An empty font field keeps the default font in both modes.
    if (!font.isEmpty()) t.font = font;
    ok = ok && take(r.next(), t.size, strict);
    ok = ok && take(r.next(), t.stroke, strict);
    ok = ok && take(r.next(), t.startColour, strict);
    ok = ok && take(r.next(), t.endColour, strict);
    ok = ok && take(r.nextChar(), t.style, strict);
    ok = ok && take(r.nextChar(), t.direction, strict);
    // Empty when the body ends after the direction digit. Alpha then keeps its default, and the
    // body is written back without it.
    const QString alpha = r.rest();
    t.alphaWritten = !alpha.isEmpty();
    if (!alpha.isEmpty()) ok = ok && take(alpha, t.alpha, strict);
    if (!ok) return std::nullopt;
    return t;
}

// Same layout as readText, with four numbers and no font. The alpha is read only when the fourth
// number was followed by '&': if the fourth next() found no '&', it has already taken the rest.
std::optional<AddedImage> readImage(const QString& body, bool enabled, bool strict) {
    AddedImage img;
    img.enabled = enabled;
    const qsizetype sep = body.indexOf(kFieldMark);
    if (sep < 0) {
        if (strict) return std::nullopt;
        img.path = decodeField(body);
        return img;
    }
    img.path = decodeField(body.left(sep));
    const QString rest = body.mid(sep + kFieldMark.size());
    FieldReader r(rest);
    bool ok = take(r.next(), img.left, strict);
    ok = ok && take(r.next(), img.top, strict);
    ok = ok && take(r.next(), img.widthPercent, strict);
    ok = ok && take(r.next(), img.heightPercent, strict);
    const QString alpha = r.sawEnd() ? QString() : r.rest();
    img.alphaWritten = !alpha.isEmpty();
    if (!alpha.isEmpty()) ok = ok && take(alpha, img.alpha, strict);
    if (!ok) return std::nullopt;
    return img;
}

}  // namespace

// Each entry runs from just after one mark to the next mark or to the end of the list. Example:
// "|%|1&A|%|0&B" gives (enabled, "A") and (not enabled, "B"). Any flag other than '1' counts as
// not enabled.
QList<RawEntry> splitEntries(const QString& list) {
    QList<RawEntry> entries;
    qsizetype pos = list.indexOf(kEntryMark);
    while (pos >= 0) {
        const qsizetype start = pos + kEntryMark.size();
        const qsizetype next = list.indexOf(kEntryMark, start);
        const QString entry = list.mid(start, next < 0 ? -1 : next - start);
        RawEntry e;
        e.enabled = entry.startsWith(QLatin1Char('1'));
        // The flag is one character followed by '&'.
        e.body = entry.size() >= 2 && entry.at(1) == kAmp ? entry.mid(2) : entry.mid(1);
        entries.append(e);
        pos = next;
    }
    return entries;
}

// Matches only the literal form that the writers produce, flag '1' followed by '&'.
bool hasEnabled(const QString& list) { return list.contains(QLatin1String("|%|1&")); }

// Strict reads: an enabled entry that has a bad numeric field or no field mark is dropped, and the
// others keep their string order.
QList<AddedText> drawingTexts(const QString& list) {
    QList<AddedText> out;
    for (const RawEntry& e : splitEntries(list)) {
        if (!e.enabled) continue;
        if (auto t = readText(e.body, true, true, {})) out.append(*t);
    }
    return out;
}

QList<AddedImage> drawingImages(const QString& list) {
    QList<AddedImage> out;
    for (const RawEntry& e : splitEntries(list)) {
        if (!e.enabled) continue;
        if (auto i = readImage(e.body, true, true)) out.append(*i);
    }
    return out;
}

// Lenient reads cannot fail, so every entry yields one item, in string order, with its own flag.
QList<AddedText> dialogTexts(const QString& list, const TextDefaults& defaults) {
    QList<AddedText> out;
    for (const RawEntry& e : splitEntries(list)) out.append(*readText(e.body, e.enabled, false, defaults));
    return out;
}

QList<AddedImage> dialogImages(const QString& list) {
    QList<AddedImage> out;
    for (const RawEntry& e : splitEntries(list)) out.append(*readImage(e.body, e.enabled, false));
    return out;
}

std::optional<AddedText> parseTextBody(const QString& body, bool enabled) {
    return readText(body, enabled, true, {});
}

std::optional<AddedImage> parseImageBody(const QString& body, bool enabled) {
    return readImage(body, enabled, true);
}

// Fields in the order readText reads them. Style and direction are clamped to one digit because
// readText reads each of them with nextChar.
QString textBody(const AddedText& t) {
    // Plain joining: a text or font holding "%1" must not be taken for a placeholder.
    const QStringList fields = {
        QString::number(t.left),        QString::number(t.top),       t.font,
        QString::number(t.size),        QString::number(t.stroke),    QString::number(t.startColour),
        QString::number(t.endColour),
        QString::number(qBound(0, t.style, 9)),  // one digit each
        QString::number(qBound(0, t.direction, 9)),
    };
    QString body = encodeField(t.text) + kFieldMark + fields.join(kAmp);
    if (t.alphaWritten) body += kAmp + QString::number(t.alpha);
    return body;
}

QString imageBody(const AddedImage& i) {
    const QStringList fields = {QString::number(i.left), QString::number(i.top), QString::number(i.widthPercent),
                                QString::number(i.heightPercent)};
    QString body = encodeField(i.path) + kFieldMark + fields.join(kAmp);
    if (i.alphaWritten) body += kAmp + QString::number(i.alpha);
    return body;
}

// Every entry is written with its flag followed by '&', the form that splitEntries and hasEnabled
// expect.
QString composeTexts(const QList<AddedText>& texts) {
    QString s;
    for (const AddedText& t : texts) s += kEntryMark + (t.enabled ? u'1' : u'0') + kAmp + textBody(t);
    return s;
}

QString composeImages(const QList<AddedImage>& images) {
    QString s;
    for (const AddedImage& i : images) s += kEntryMark + (i.enabled ? u'1' : u'0') + kAmp + imageBody(i);
    return s;
}

// Each run of '\r' and '\n' is dropped as one unit. A single space goes in only when the
// characters on both sides are letters or digits below U+2E80. Examples: "a\r\n\r\nb" gives "a b",
// "end.\nNext" gives "end.Next", and a break at the start or end adds nothing.
QString cleanText(const QString& text) {
    // The edit is one line: line breaks typed or pasted are removed. Where that
    // would join two words of a script that separates words by spaces
    // ("Happy\nBirthday"), one space keeps them apart.
    auto spaced = [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x2E80; };
    QString s;
    s.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            s += c;
            continue;
        }
        qsizetype j = i;
        while (j + 1 < text.size() && (text.at(j + 1) == QLatin1Char('\r') || text.at(j + 1) == QLatin1Char('\n'))) ++j;
        if (!s.isEmpty() && j + 1 < text.size() && spaced(s.back()) && spaced(text.at(j + 1))) s += QLatin1Char(' ');
        i = j;
    }
    return s;
}

QString imageCaption(const QString& path) { return QFileInfo(path).fileName(); }

// Each entry is read leniently only for its caption; the body is kept exactly as written.
// Prepending puts the last entry at row 0.
void EntryRows::readTexts(const QString& list) {
    rows_.clear();
    for (const RawEntry& e : splitEntries(list)) {
        const AddedText t = *readText(e.body, e.enabled, false, {});
        rows_.prepend(Row{t.text, e.enabled, e.body});
    }
}

void EntryRows::readImages(const QString& list) {
    rows_.clear();
    for (const RawEntry& e : splitEntries(list)) {
        const AddedImage i = *readImage(e.body, e.enabled, false);
        rows_.prepend(Row{imageCaption(i.path), e.enabled, e.body});
    }
}

// Walks from the last row back to row 0, so the rows come out in their string order again, each
// with a flag taken from its check mark followed by '&'.
QString EntryRows::compose() const {
    QString s;
    for (qsizetype r = rows_.size() - 1; r >= 0; --r)
        s += kEntryMark + (rows_[r].checked ? u'1' : u'0') + kAmp + rows_[r].body;
    return s;
}

// The new row becomes the last entry of the composed string, so it is drawn above the others.
void EntryRows::insertTop(const QString& caption, const QString& body) { rows_.prepend(Row{caption, true, body}); }

// A row outside the list is ignored, here as in setChecked and setRow.
void EntryRows::remove(int row) {
    if (row >= 0 && row < count()) rows_.removeAt(row);
}

bool EntryRows::swap(int a, int b) {
    if (a < 0 || b < 0 || a >= count() || b >= count()) return false;
    rows_.swapItemsAt(a, b);
    return true;
}

void EntryRows::setChecked(int row, bool on) {
    if (row >= 0 && row < count()) rows_[row].checked = on;
}

void EntryRows::setRow(int row, const QString& caption, const QString& body) {
    if (row < 0 || row >= count()) return;
    rows_[row].caption = caption;
    rows_[row].body = body;
}

// Row 0 is drawn on top, so this gives the topmost checked entry.
int EntryRows::firstChecked() const {
    for (int r = 0; r < count(); ++r)
        if (rows_[r].checked) return r;
    return -1;
}

// Counts the checked rows from the last row (the first entry of the string) up to and including
// this one. Example: with rows 0 and 2 checked and row 1 not, row 2 gives 0 and row 0 gives 1.
int EntryRows::enabledIndex(int row) const {
    if (row < 0 || row >= count() || !rows_[row].checked) return -1;
    int n = 0;
    for (int r = count() - 1; r >= row; --r) n += rows_[r].checked ? 1 : 0;
    return n - 1;
}

}  // namespace AddedItems
