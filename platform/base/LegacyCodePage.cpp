/*
 * Converts text between Unicode and the legacy code page through ICU. The code page of the run is
 * kept in an atomic that stays 0 until system() derives it from LC_ALL, then LC_CTYPE, then LANG,
 * or until setSystem() fixes it. decode() and encode() open a new converter on each call. When the
 * converter cannot be opened or the conversion reports an error, they fall back to Latin-1, so
 * they always return text.
 */
#include "platform/base/LegacyCodePage.h"

#include <QLocale>
#include <atomic>
#include <memory>
#include <unicode/ucnv.h>

namespace LegacyCodePage {
namespace {

// 0 means not chosen yet, so setSystem(0) makes the next system() read the environment again.
std::atomic<int> g_codePage{0};

// Code pages other than 936, 950 and 1252 all get the last name, so 932 and any unknown number
// convert alike.
const char* icuName(int codePage) {
    switch (codePage) {
    case SimplifiedChinese: return "GB18030";  // superset of GB2312 and GBK
    case TraditionalChinese: return "windows-950-2000";
    case 1252: return "windows-1252";
    default: return "ibm-943_P15A-2003";  // Windows-31J
    }
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open(int codePage) {
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(icuName(codePage), &err));
    if (U_FAILURE(err)) return nullptr;
    return c;
}

}  // namespace

int codePageForLocale(const QString& localeName) {
    const QLocale locale(localeName);
    // Any language but Chinese gives 932. Within Chinese, "zh-Hant-TW" or "zh_HK" gives 950, and
    // "zh_CN" or "zh_SG" gives 936.
    if (locale.language() != QLocale::Chinese) return Japanese;
    const QString name = localeName.toLower();
    if (locale.script() == QLocale::TraditionalChineseScript || name.contains(QLatin1String("_tw")) ||
        name.contains(QLatin1String("_hk")) || name.contains(QLatin1String("-tw")) ||
        name.contains(QLatin1String("-hk")) || name.contains(QLatin1String("_mo")))
        return TraditionalChinese;
    return SimplifiedChinese;
}

int system() {
    int cp = g_codePage.load();
    if (cp == 0) {
        QString name = qEnvironmentVariable("LC_ALL");
        if (name.isEmpty()) name = qEnvironmentVariable("LC_CTYPE");
        if (name.isEmpty()) name = qEnvironmentVariable("LANG");
        // The charset after the first '.' is dropped, so "zh_TW.UTF-8" is looked up as "zh_TW".
        cp = codePageForLocale(name.section(QLatin1Char('.'), 0, 0));
        g_codePage.store(cp);
    }
    return cp;
}

void setSystem(int codePage) { g_codePage.store(codePage); }

QString decode(const QByteArray& bytes, int codePage) {
    if (bytes.isEmpty()) return {};
    Converter c = open(codePage);
    if (!c) return QString::fromLatin1(bytes);
    // The buffer holds one UTF-16 unit per input byte plus one; a result that does not fit is an
    // ICU error and falls back to Latin-1.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                    bytes.constData(), int32_t(bytes.size()), &err);
    if (U_FAILURE(err)) return QString::fromLatin1(bytes);
    out.truncate(n);
    return out;
}

QByteArray encode(const QString& text, int codePage) {
    if (text.isEmpty()) return {};
    Converter c = open(codePage);
    if (!c) return text.toLatin1();
    UErrorCode err = U_ZERO_ERROR;
    // A character the code page lacks becomes one '?', as the system's own
    // conversion does (ICU's default substitute is a two-byte character).
    ucnv_setSubstChars(c.get(), "?", 1, &err);
    // Reset so that a failed substitution setup does not stop the conversion itself.
    err = U_ZERO_ERROR;
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(c.get(), out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()), &err);
    if (U_FAILURE(err)) return text.toLatin1();
    out.truncate(n);
    return out;
}

}  // namespace LegacyCodePage
