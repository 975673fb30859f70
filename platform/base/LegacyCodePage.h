#pragma once
#include <QByteArray>
#include <QString>

// The "system ANSI code page" that the programs' files were written in when they
// carry no byte-order mark. It is fixed once at start from the locale: 932 by
// default (the programs are Japanese), 936 for zh_CN/zh_SG, 950 for zh_TW/zh_HK.
// Conversions never fail: bad bytes become U+FFFD, unmappable characters '?'.
namespace LegacyCodePage {

constexpr int Japanese = 932;
constexpr int SimplifiedChinese = 936;
constexpr int TraditionalChinese = 950;

// The code page for a locale name such as "zh_CN", "zh-Hant-TW" or "ja_JP".
int codePageForLocale(const QString& localeName);

// The code page of this run; read from the process locale on first use.
int system();
// Start-up and tests fix the code page explicitly.
void setSystem(int codePage);

QString decode(const QByteArray& bytes, int codePage);
QByteArray encode(const QString& text, int codePage);

inline QString decodeAnsi(const QByteArray& bytes) { return decode(bytes, system()); }
inline QByteArray encodeAnsi(const QString& text) { return encode(text, system()); }

}  // namespace LegacyCodePage
