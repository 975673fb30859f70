#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;

// Loading of lyrics and other text files whose encoding is unknown. A file is
// turned into a "memory stream" of UTF-16LE that begins with the mark FF FE
// (or, for data that is not text, the file's bytes unchanged), which the line
// loader below reads back.

// What a file turned out to be. The numbers are the ones other code and files
// know; 5 is not used.
enum class TextEncoding : std::uint8_t {
    Ansi = 0,     // system code page; also the fallback
    NotText = 1,  // copied unchanged, no mark
    Utf8 = 2,
    Utf16LE = 3,
    Utf16BE = 4,
    Gb = 6,       // GB2312/GBK
    Big5 = 7,
    ShiftJis = 8, // code page 932, whatever the system's is
};

enum class TextFileError {
    None,
    CannotOpen,  // missing, unreadable, or no regular file (a folder, a pipe, a device)
    TooLarge,    // larger than MaxTextFileSize
    ReadFailed,
};

struct TextLoadResult {
    TextEncoding encoding = TextEncoding::Ansi;
    TextFileError error = TextFileError::None;
    bool ok() const { return error == TextFileError::None; }
};

// No lyrics file comes near this; anything larger is refused unread.
constexpr qint64 MaxTextFileSize = qint64(64) * 1024 * 1024;
// The limit as the messages name it.
constexpr int MaxTextFileSizeMiB = int(MaxTextFileSize / (1024 * 1024));
// True for an existing file above MaxTextFileSize, which the readers refuse:
// the user is told so instead of seeing the file ignored.
bool IsOverTextSizeLimit(const QString& fileName);
// Up to maxBytes of source, read in chunks: one read of maxBytes would set that
// much memory aside for every small file.
QByteArray ReadAtMost(QIODevice& source, qint64 maxBytes);
// Detection looks at no more than this many bytes.
constexpr qsizetype TextSampleSize = 4096;

// The two converters used by the round-trip guess. They start as GbToBig5 and
// Big5ToGb; tests may replace them (an empty function means the default).
using ChineseBytesConverter = std::function<QByteArray(const QByteArray&)>;
extern ChineseBytesConverter GbToBig5Converter;
extern ChineseBytesConverter Big5ToGbConverter;

// From the system code page: 936 is simplified, 950 traditional Chinese. Tests
// and start-up choose the code page with LegacyCodePage::setSystem.
bool IsSimplifiedChineseLocale();
bool IsTraditionalChineseLocale();

// Reads FileName and appends its text to Dest as UTF-16LE with the mark FF FE
// (see TextEncoding for what each outcome writes). An empty file gives Ansi and
// writes nothing. On any error Dest is left as it was. Without Detect a file
// without a mark is copied unchanged.
TextLoadResult LoadTextFileUtf16(const QString& fileName, QByteArray& dest, bool detect = true,
                                 bool roundTrip = true);
// The same for bytes already in memory (the text inside a container file).
TextEncoding LoadTextBytesUtf16(const QByteArray& bytes, QByteArray& dest, bool detect = true, bool roundTrip = true);
// Bytes of unknown encoding to text, as the loader reads a file of them.
QString DecodeUnknownText(const QByteArray& bytes);

// For a source without a byte-order mark: guesses from the current position,
// then converts the whole source from its start.
TextEncoding ConvertStreamToUtf16(QIODevice& source, QByteArray& dest, bool roundTrip);
// Guesses from up to TextSampleSize bytes at the current position; whether the
// text is UTF-8 is decided on everything from there to the end.
TextEncoding DetectStreamEncoding(QIODevice& source, bool roundTrip);
// A sample of exactly TextSampleSize bytes may end inside a character.
TextEncoding GuessTextEncoding(const QByteArray& sample, bool roundTrip);

// Valid UTF-8 that holds at least one non-ASCII character. With mayBeCut, an
// unfinished character at the very end is accepted (a sample cut from a file).
bool IsUtf8Text(const QByteArray& bytes, bool mayBeCut = false);

// How well bytes read as text of one legacy code page (932, 936, 950): plain
// bytes that no text of it holds count as bad, characters that its texts use
// often count for it, rare or suspicious ones against it.
struct LegacyFit {
    int score = 0;
    int bad = 0;
    int value() const { return score - 8 * bad; }
};
LegacyFit ScoreLegacyText(const QByteArray& bytes, int codePage);
// Shift-JIS, GB or Big5, whichever the bytes fit best. On a tie the round trip
// decides between GB and Big5 on a Chinese system (when roundTrip is set), else
// the system code page, else the first of Shift-JIS, GB, Big5.
TextEncoding ChooseLegacyEncoding(const QByteArray& sample, bool roundTrip);

// Converters from the current position of Source to the end of it; each
// appends UTF-16LE code units to Dest.
void WriteUtf16Bom(QByteArray& dest);
void AnsiToUtf16Stream(QIODevice& source, QByteArray& dest);
void Utf8ToUtf16Stream(QIODevice& source, QByteArray& dest);
void CopyUtf16Stream(QIODevice& source, QByteArray& dest);
// A lone last byte of odd-length data becomes U+FFFD; nothing past the data is read.
void SwapUtf16Stream(QIODevice& source, QByteArray& dest);
// GB text is decoded as GB and mapped to traditional characters on a
// traditional-Chinese system; Big5 text is decoded as Big5 and mapped to
// simplified ones on a simplified-Chinese system.
void GbAnsiToUtf16Stream(QIODevice& source, QByteArray& dest);
void Big5AnsiToUtf16Stream(QIODevice& source, QByteArray& dest);
void ShiftJisToUtf16Stream(QIODevice& source, QByteArray& dest);

// Parts of the guess. Position counts from 1.
bool IsUtf8TripleAt(const QByteArray& sample, qsizetype position);
// True when at most 6 % of S's bytes differ from T, allowing for a byte
// inserted or dropped here and there.
bool TextsNearlyEqual(const QByteArray& s, const QByteArray& t);
// Gb or Big5 on a Chinese system, Ansi elsewhere.
TextEncoding GuessChineseByRoundTrip(const QByteArray& sample);

// The byte-order test the lyrics readers use for a second load attempt.
enum class ByteOrderCode : std::uint8_t { Unknown = 0, Utf16LE = 1, Utf16BE = 2, Utf8 = 3 };
// Unknown also for a file that cannot be opened or is shorter than two bytes.
ByteOrderCode DetectTextEncoding(const QString& fileName);

// The line loader: a stream that begins with a byte-order mark (FF FE, FE FF
// or EF BB BF) is read in that encoding, anything else in the system code page.
QString DecodeTextStream(const QByteArray& stream);
// Lines end at CR LF, LF or CR; a final line end adds no empty line.
QStringList SplitTextLines(const QString& text);

// A file's lines as a memo shows them, read through LoadTextFileUtf16 with
// detection and round trip on. Nothing when the file cannot be read; *error
// says why.
std::optional<QStringList> LoadTextFileToMemo(const QString& fileName, TextFileError* error = nullptr);
// The same text as one string, line ends as in the file.
std::optional<QString> LoadTextFileToString(const QString& fileName, TextFileError* error = nullptr);
