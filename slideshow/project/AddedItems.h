#pragma once
#include <QList>
#include <QString>
#include <optional>

// The string forms in which a picture (and the opening, closing and watermark)
// keeps its added texts and images. A list is zero or more entries written one
// after another, each "|%|" + enabled flag ("1"/"0") + "&" + body:
//   text:  text|&|left&top&font&size&stroke&startColour&endColour&S&D[&alpha]
//   image: path|&|left&top&widthPercent&heightPercent[&alpha]
// Entries stand in drawing order. Every reader and writer of these strings goes
// through this module. A '|' of a text or path that is followed by '&' or '%'
// is written as U+E000 (and a U+E000 of it doubled), so every text and path
// reads back as it was written; those without such a pair are written as they
// are.
namespace AddedItems {

// The text the edit dialog offers for a new entry (a language text).
struct TextDefaults {
    QString text = QStringLiteral("Please enter the text in here");
};

struct AddedText {
    bool enabled = true;
    QString text;
    int left = 10;
    int top = 10;
    QString font = QStringLiteral("Tahoma");
    int size = 40;
    int stroke = 3;
    int startColour = 16777215;  // 0x00BBGGRR
    int endColour = 12810270;
    int style = 1;      // 0 regular, 1 bold, 2 italic, 3 bold italic
    int direction = 0;  // 0 top-bottom, 1 left-right, 2 TL-BR, 3 BL-TR
    int alpha = 100;    // percent opacity
    // Older strings end without the alpha field; such an entry is written back
    // the same way so that an untouched list rebuilds byte for byte.
    bool alphaWritten = true;

    bool operator==(const AddedText&) const = default;
};

struct AddedImage {
    bool enabled = true;
    QString path;
    int left = 10;
    int top = 10;
    int widthPercent = 100;
    int heightPercent = 100;
    int alpha = 100;
    bool alphaWritten = true;

    bool operator==(const AddedImage&) const = default;
};

// One raw entry of a list string: its flag and its body as written.
struct RawEntry {
    bool enabled = false;
    QString body;
};

// Splits a list string into its entries; text before the first mark is ignored.
QList<RawEntry> splitEntries(const QString& list);

// True when the list has at least one enabled entry ("|%|1&").
bool hasEnabled(const QString& list);

// Drawing readers: the enabled entries only. An entry whose numeric fields are
// not numbers is skipped; the others are still returned.
QList<AddedText> drawingTexts(const QString& list);
QList<AddedImage> drawingImages(const QString& list);

// Dialog readers: every entry, enabled or not; a field that is not a number
// takes the dialog default.
QList<AddedText> dialogTexts(const QString& list, const TextDefaults& defaults = {});
QList<AddedImage> dialogImages(const QString& list);

// Single-body parsers; nullopt when a numeric field is not a number (strict) .
std::optional<AddedText> parseTextBody(const QString& body, bool enabled);
std::optional<AddedImage> parseImageBody(const QString& body, bool enabled);

// Writers: exactly the forms above (alpha written unless the entry was read without it).
QString textBody(const AddedText& t);
QString imageBody(const AddedImage& i);
QString composeTexts(const QList<AddedText>& texts);
QString composeImages(const QList<AddedImage>& images);

// The text edit's value: line breaks removed (a space where two words would
// join).
QString cleanText(const QString& text);

// A text or path as stored in a body, and back.
QString encodeField(const QString& text);
QString decodeField(const QString& stored);

// The edit dialog's check list over one list string. Row 0 is the last entry
// of the string (drawn on top); each row keeps its caption, its check mark
// and its entry's body as written.
class EntryRows {
public:
    struct Row {
        QString caption;
        bool checked = true;
        QString body;
        bool operator==(const Row&) const = default;
    };

    // Fills the rows from a text list (captions: the texts) or an image list
    // (captions: the file names without folder).
    void readTexts(const QString& list);
    void readImages(const QString& list);
    // The list string: the rows from the last to the first.
    QString compose() const;

    int count() const { return int(rows_.size()); }
    const Row& at(int row) const { return rows_.at(row); }
    // A new checked row at the top (row 0).
    void insertTop(const QString& caption, const QString& body);
    void remove(int row);
    // Exchanges two rows; false when either is outside the list.
    bool swap(int a, int b);
    void setChecked(int row, bool on);
    void setRow(int row, const QString& caption, const QString& body);
    // The lowest checked row; -1 when none is checked.
    int firstChecked() const;
    // The row's position among the enabled entries in string order (what the
    // painters count); -1 for an unchecked row or one outside the list.
    int enabledIndex(int row) const;

private:
    QList<Row> rows_;
};

// The caption of an image row: the file name without its folder.
QString imageCaption(const QString& path);

}  // namespace AddedItems
