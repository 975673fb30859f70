#pragma once
// One table of lyrics files in the encodings people have them in, with the text
// each program must read from them under a Japanese, a simplified- and a
// traditional-Chinese system. Zandrel's and Corvisk's readers are each checked
// against it, so both read the same text from the same file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/base/LegacyCodePage.h"

namespace shared_lyrics {

constexpr std::array<int, 3> Systems = {932, 936, 950};

struct FileCase {
    std::string name;
    // The same two lines of lyrics as an LRC, a KSC, a TXT and an older-form
    // AKS file, all in one encoding.
    QByteArray lrc, ksc, txt, aks;
    // The two lines under each of Systems.
    std::array<QStringList, 3> expected;
};

inline QString u(const char16_t* text) { return QString::fromUtf16(text); }

// An AKS file of the older form: the text's bytes under the key cipher as hex
// pairs, deflated, after the hex text's length.
inline QByteArray olderAksFile(const QByteArray& text) {
    static const char key[] = "Vormaxel";
    int prev = 0x41;
    QByteArray hex = QByteArray::number(prev, 16).rightJustified(2, '0').toUpper();
    int k = 0;
    for (const char ch : text) {
        k = k == 8 ? 1 : k + 1;
        int found = 0;
        for (int c = 0; c < 256; ++c) {
            const int d = c ^ std::uint8_t(key[k - 1]);
            if (((prev < d ? d - prev : d - prev + 255) & 0xFF) == std::uint8_t(ch)) {
                found = c;
                break;
            }
        }
        hex += QByteArray::number(found, 16).rightJustified(2, '0').toUpper();
        prev = found;
    }
    uLongf size = compressBound(uLong(hex.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(hex.constData()),
             uLong(hex.size()));
    packed.truncate(qsizetype(size));
    QByteArray file;
    for (int i = 0; i < 4; ++i) file.append(char((quint32(hex.size()) >> (8 * i)) & 0xFF));
    return file + packed;
}

inline std::vector<FileCase> fileCases() {
    struct Lyrics {
        const char* name;
        QStringList lines;
        int legacyCodePage;     // 0: only Unicode encodings
        QStringList simplified;  // under 936 when read from Big5
        QStringList traditional; // under 950 when read from GB
    };
    const Lyrics lyrics[] = {
        {"accented Latin", {u(u"Für Elise"), u(u"plain words, then déjà vu")}, 0, {}, {}},
        {"curly quotes", {u(u"“Don’t stop” she said"), u(u"and then we’re gone")}, 0, {}, {}},
        {"Cyrillic", {u(u"Калинка, калинка"), u(u"калинка моя")}, 0, {}, {}},
        {"Japanese", {u(u"さくら さくら"), u(u"やよいの空は 見わたす限り")}, 932, {}, {}},
        {"simplified Chinese", {u(u"月亮代表我的心"), u(u"你问我爱你有多深")}, 936, {},
         {u(u"月亮代表我的心"), u(u"你問我愛你有多深")}},
        {"traditional Chinese", {u(u"好像花兒開在春風裡"), u(u"在哪裡見過你")}, 950,
         {u(u"好像花儿开在春风里"), u(u"在哪里见过你")}, {}},
    };
    const auto utf16 = [](const QString& text) {
        QByteArray out("\xFF\xFE");
        for (const QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return out;
    };

    std::vector<FileCase> cases;
    for (const Lyrics& l : lyrics) {
        const QString lrc = "[ti:Song]\r\n[00:01.00]" + l.lines[0] + "\r\n[00:04.00]" + l.lines[1] + "\r\n";
        const QString script = "'00:01.000', '00:03.000', '" + l.lines[0] + "', '2000'\r\n'00:04.000', '00:06.000', '" +
                               l.lines[1] + "', '2000'";
        QString ksc;
        for (const QString& line : script.split(QStringLiteral("\r\n"))) ksc += "karaoke.add(" + line + ");\r\n";
        const QString txt = l.lines.join(QStringLiteral("\r\n")) + "\r\n";

        for (const char* encoding : {"UTF-8", "UTF-16LE with mark", "legacy"}) {
            const bool legacy = std::string(encoding) == "legacy";
            if (legacy && l.legacyCodePage == 0) continue;
            const auto encode = [&](const QString& text) {
                if (legacy) return LegacyCodePage::encode(text, l.legacyCodePage);
                return std::string(encoding) == "UTF-8" ? text.toUtf8() : utf16(text);
            };
            FileCase c;
            c.name = std::string(l.name) + ", " +
                     (legacy ? "code page " + std::to_string(l.legacyCodePage) : std::string(encoding));
            c.lrc = encode(lrc);
            c.ksc = encode(ksc);
            c.txt = encode(txt);
            // The older AKS form holds 8-bit text only.
            c.aks = olderAksFile(legacy ? LegacyCodePage::encode(script, l.legacyCodePage) : script.toUtf8());
            c.expected = {l.lines, l.lines, l.lines};
            // GB and Big5 text is shown in the script of a Chinese system of the other script.
            if (legacy && !l.simplified.isEmpty()) c.expected[1] = l.simplified;
            if (legacy && !l.traditional.isEmpty()) c.expected[2] = l.traditional;
            cases.push_back(c);
        }
    }
    return cases;
}

}  // namespace shared_lyrics
