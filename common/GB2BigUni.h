#pragma once
#include <QByteArray>
#include <QString>

// Code-page conversions and the simplified <-> traditional Chinese mapping.
// The script is mapped on Unicode text (OpenCC, or ICU's transliterators when
// OpenCC cannot load its tables), so a character changes script without having
// to fit the byte length of the one it replaces; only characters that the
// target code page cannot hold at all become its substitute character.

// Bytes of the given code page (932, 936, 950) to UTF-16; bad bytes become U+FFFD.
QString CodePageToWide(const QByteArray& text, int codePage);
// UTF-16 to the given code page; characters the code page lacks become its substitute.
QByteArray WideToCodePage(const QString& text, int codePage);

// Simplified Chinese bytes (code page 936, read as GB18030) to traditional
// characters in Big5 (code page 950).
QByteArray GbToBig5(const QByteArray& text);
// Big5 bytes to simplified characters in code page 936.
QByteArray Big5ToGb(const QByteArray& text);

// The script mapping itself, on Unicode text.
QString SimplifiedToTraditional(const QString& text);
QString TraditionalToSimplified(const QString& text);

namespace GB2BigUniTesting {
// Makes the mapping use the ICU transliterators as if OpenCC had failed to load.
void forceIcuFallback(bool on);
}  // namespace GB2BigUniTesting
