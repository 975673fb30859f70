#include "platform/base/IniFile.h"

#include "platform/base/SafeWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/base/DelphiFormat.h"
#include "platform/base/RegularFile.h"
#include "platform/base/LegacyCodePage.h"

namespace {

// INI files come from users, documents and downloads: nothing larger is read.
constexpr qint64 kMaxFileSize = 64ll * 1024 * 1024;

// The blanks the profile functions drop around names and values. U+3000 is not
// one of them: Japanese texts may start with it on purpose.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

QStringView trimmed(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin].unicode())) ++begin;
    while (end > begin && isBlank(s[end - 1].unicode())) --end;
    return s.mid(begin, end - begin);
}

// A name without blanks at its ends (the usual case) is folded without a copy.
QString fold(const QString& name) {
    if (name.isEmpty() || (!isBlank(name.front().unicode()) && !isBlank(name.back().unicode())))
        return name.toCaseFolded();
    return trimmed(name).toString().toCaseFolded();
}

// A write killed part-way leaves its temporary ("Settings.kvi.AbC123") beside the
// file. Those older than a few minutes belong to no running save and go; a newer
// one may be another process's save in progress.
void removeStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-10 * 60);
    const QFileInfoList candidates =
        target.dir().entryInfoList({target.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : candidates) {
        if (!suffix.match(f.fileName().mid(target.fileName().size())).hasMatch()) continue;
        if (f.lastModified().toUTC() < before) QFile::remove(f.filePath());
    }
}

bool isAscii(const QByteArray& bytes) { return QtPrivate::isAscii(QLatin1StringView(bytes)); }

struct Line {
    enum class Kind { Other, Section, Key };
    QByteArray raw;  // the bytes as in the file, without the line end
    QByteArray eol;  // the line end as in the file; empty only on a last line without one
    Kind kind = Kind::Other;
    bool blank = true;
    QString name;   // section or key name, trimmed
    QString value;  // a key's value, trimmed
};

void classify(Line& line, const QString& text) {
    const QStringView s = trimmed(text);
    line.kind = Line::Kind::Other;
    line.blank = s.isEmpty();
    line.name.clear();
    line.value.clear();
    if (s.isEmpty() || s[0] == QLatin1Char(';')) return;
    if (s[0] == QLatin1Char('[')) {
        // Up to the last ']', so that a name holding ']' reads back as written.
        const qsizetype close = s.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimmed(s.mid(1, close - 1)).toString();
        }
        return;
    }
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    if (eq <= 0) return;
    line.name = trimmed(s.left(eq)).toString();
    if (line.name.isEmpty()) return;
    line.kind = Line::Kind::Key;
    line.value = trimmed(s.mid(eq + 1)).toString();
}

// The lines before the first section, or one "[section]" line and the lines below it.
struct Block {
    std::vector<Line> lines;
    bool isSection = false;
    QString name;
    QString folded;
    QHash<QString, int> keyIndex;  // folded key -> line of its first occurrence
    QStringList keyOrder;

    void index() {
        keyIndex.clear();
        keyOrder.clear();
        for (int i = 0; i < int(lines.size()); ++i) {
            const Line& l = lines[size_t(i)];
            if (l.kind != Line::Kind::Key) continue;
            const QString f = l.name.toCaseFolded();
            if (keyIndex.contains(f)) continue;
            keyIndex.insert(f, i);
            keyOrder.append(l.name);
        }
    }
};

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

// Delphi's integer reading: optional sign, then decimal digits or hexadecimal
// after "$", "x" or "0x". Hexadecimal may use all 32 bits (FFFFFFFF is -1);
// decimal must fit in 32 bits. Anything else is not a number.
bool parseInteger(const QString& text, int& result) {
    const QString s = text;
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) negative = s[i++] == QLatin1Char('-');
    bool hex = false;
    if (i < s.size() && (s[i] == QLatin1Char('$') || s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == QLatin1Char('0') &&
               (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= s.size()) return false;
    quint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + quint64(digit);
        if (v > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        const qint32 pattern = qint32(quint32(v));
        result = negative ? qint32(0u - quint32(pattern)) : pattern;
        return true;
    }
    if (negative ? v > 2147483648ull : v > 2147483647ull) return false;
    result = negative ? int(-qint64(v)) : int(v);
    return true;
}

}  // namespace

struct IniFile::Private {
    QString path;
    Encoding newFileEncoding = Encoding::Legacy;
    Encoding encoding = Encoding::Legacy;
    int codePage = LegacyCodePage::Japanese;
    QByteArray bom;
    bool crlf = true;
    std::vector<Block> blocks;
    QHash<QString, int> sectionIndex;  // folded name -> first block of that name
    QStringList sectionOrder;
    QString loadError;  // set when the file exists but could not be read
    QString lastError;
    SafeWrite::Failure lastFailure = SafeWrite::Failure::None;
    bool batching = false;
    bool batchDirty = false;

    int unitSize() const { return encoding == Encoding::Utf16Le ? 2 : 1; }

    QString decode(const QByteArray& raw) const {
        switch (encoding) {
        case Encoding::Utf16Le: {
            QString text(raw.size() / 2, Qt::Uninitialized);
            qFromLittleEndian<char16_t>(raw.constData(), text.size(), text.data());
            return text;
        }
        case Encoding::Utf8Bom:
            return QString::fromUtf8(raw);
        case Encoding::Legacy:
            break;
        }
        if (isAscii(raw)) return QString::fromLatin1(raw);
        return LegacyCodePage::decode(raw, codePage);
    }

    QByteArray encode(const QString& text) const {
        switch (encoding) {
        case Encoding::Utf16Le: {
            QByteArray bytes(text.size() * 2, Qt::Uninitialized);
            for (qsizetype k = 0; k < text.size(); ++k) {
                const char16_t c = text[k].unicode();
                bytes[2 * k] = char(c & 0xFF);
                bytes[2 * k + 1] = char(c >> 8);
            }
            return bytes;
        }
        case Encoding::Utf8Bom:
            return text.toUtf8();
        case Encoding::Legacy:
            break;
        }
        return LegacyCodePage::encode(text, codePage);
    }

    QByteArray eolBytes() const { return encode(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")); }

    // The line ends of a file share one copy each: a file of a thousand lines
    // would otherwise hold a thousand copies of the same two bytes.
    static QByteArray lineEnd(const QByteArray& bytes, qsizetype from, qsizetype to) {
        static const QByteArray kEnds[] = {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r\0\n\0", 4),
                                           QByteArray("\n\0", 2)};
        const QByteArrayView end(bytes.constData() + from, to - from);
        for (const QByteArray& e : kEnds)
            if (end == e) return e;
        return end.toByteArray();
    }

    Line makeLine(const QString& text) const {
        Line l;
        l.raw = encode(text);
        l.eol = eolBytes();
        classify(l, text);
        return l;
    }

    void setBomFor(Encoding e) {
        if (e == Encoding::Utf16Le)
            bom = QByteArray("\xFF\xFE", 2);
        else if (e == Encoding::Utf8Bom)
            bom = QByteArray("\xEF\xBB\xBF", 3);
        else
            bom.clear();
    }

    void clear() {
        blocks.clear();
        blocks.emplace_back();  // the lines before the first section
        sectionIndex.clear();
        sectionOrder.clear();
        loadError.clear();
        encoding = newFileEncoding;
        setBomFor(encoding);
        crlf = true;
        codePage = LegacyCodePage::system();
    }

    void load() {
        clear();
        const QFileInfo info(path);
        if (!info.exists()) return;
        if (info.isDir()) {
            loadError = QStringLiteral("%1 is a folder").arg(path);
            return;
        }
        if (info.size() > kMaxFileSize) {
            loadError = QStringLiteral("%1 is larger than 64 MiB").arg(path);
            return;
        }
        if (!RegularFile::is(path)) {
            loadError = QStringLiteral("%1 is a pipe or a device").arg(path);
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            loadError = file.errorString();
            return;
        }
        // Into a buffer of the file's size and one byte more, which tells a file
        // that grew meanwhile; grown as it is filled, never past the limit.
        // read(kMaxFileSize + 1) would set aside 64 MiB for every settings file
        // of a few hundred bytes, and every write reads the file; reading in
        // fixed chunks set aside and cleared one chunk a read.
        QByteArray bytes(qsizetype(std::min<qint64>(info.size(), kMaxFileSize) + 1), Qt::Uninitialized);
        qsizetype filled = 0;
        for (;;) {
            const qint64 n = file.read(bytes.data() + filled, bytes.size() - filled);
            if (n <= 0) break;
            filled += qsizetype(n);
            if (filled < bytes.size()) continue;
            if (filled > kMaxFileSize) break;
            bytes.resize(qsizetype(std::min<qint64>(2 * qint64(bytes.size()), kMaxFileSize + 1)));
        }
        bytes.truncate(filled);
        if (file.error() != QFileDevice::NoError) {
            loadError = file.errorString();
            return;
        }
        if (bytes.size() > kMaxFileSize) {
            loadError = QStringLiteral("%1 is larger than 64 MiB").arg(path);
            return;
        }
        // An empty file has no encoding yet: it is written as a new one.
        if (!bytes.isEmpty()) parse(bytes);
    }

    void parse(const QByteArray& bytes) {
        if (bytes.startsWith(QByteArray("\xFF\xFE", 2)))
            encoding = Encoding::Utf16Le;
        else if (bytes.startsWith(QByteArray("\xEF\xBB\xBF", 3)))
            encoding = Encoding::Utf8Bom;
        else
            encoding = Encoding::Legacy;
        setBomFor(encoding);

        const int unit = unitSize();
        const qsizetype n = bytes.size();
        const char* data = bytes.constData();
        bool eolSeen = false;
        qsizetype pos = bom.size();
        while (pos < n) {
            // Find the next LF; in code pages 932/936/950 and UTF-8 the byte 0x0A
            // is never part of a longer character, in UTF-16 it is the unit 0x000A.
            qsizetype lf = -1;
            if (unit == 1) {
                lf = bytes.indexOf('\n', pos);
            } else {
                for (qsizetype k = bytes.indexOf(QByteArrayView("\n\0", 2), pos); k >= 0;
                     k = bytes.indexOf(QByteArrayView("\n\0", 2), k + 1))
                    if ((k - pos) % 2 == 0) {
                        lf = k;
                        break;
                    }
            }
            Line line;
            qsizetype next;
            if (lf >= 0) {
                qsizetype contentEnd = lf;
                const bool cr = lf - unit >= pos && data[lf - unit] == '\r' && (unit == 1 || data[lf - 1] == 0);
                if (cr) contentEnd = lf - unit;
                line.raw = bytes.mid(pos, contentEnd - pos);
                line.eol = lineEnd(bytes, contentEnd, lf + unit);
                if (!eolSeen) {
                    crlf = cr;
                    eolSeen = true;
                }
                next = lf + unit;
            } else {
                line.raw = bytes.mid(pos);
                next = n;
            }
            classify(line, decode(line.raw));
            if (line.kind == Line::Kind::Section) {
                Block b;
                b.isSection = true;
                b.name = line.name;
                b.folded = line.name.toCaseFolded();
                blocks.push_back(std::move(b));
            }
            blocks.back().lines.push_back(std::move(line));
            pos = next;
        }
        for (Block& b : blocks) b.index();
        indexSections();
    }

    void indexSections() {
        sectionIndex.clear();
        sectionOrder.clear();
        for (int i = 0; i < int(blocks.size()); ++i) addSectionToIndex(i);
    }

    void addSectionToIndex(int i) {
        const Block& b = blocks[size_t(i)];
        if (!b.isSection || sectionIndex.contains(b.folded)) return;
        sectionIndex.insert(b.folded, i);
        sectionOrder.append(b.name);
    }

    const Block* findSection(const QString& section) const {
        const int i = sectionIndex.value(fold(section), -1);
        return i < 0 ? nullptr : &blocks[size_t(i)];
    }
    Block* findSection(const QString& section) {
        const int i = sectionIndex.value(fold(section), -1);
        return i < 0 ? nullptr : &blocks[size_t(i)];
    }

    const Line* findKey(const QString& section, const QString& key) const {
        const Block* b = findSection(section);
        if (!b) return nullptr;
        const int i = b->keyIndex.value(fold(key), -1);
        return i < 0 ? nullptr : &b->lines[size_t(i)];
    }

    // The file's last line gets a line end before anything is added after it. A
    // stray last byte of a UTF-16 file goes, or every following unit would be
    // split across two bytes.
    void terminate(Line& line) const {
        if (!line.eol.isEmpty()) return;
        if (line.raw.size() % unitSize() != 0) line.raw.chop(line.raw.size() % unitSize());
        line.eol = eolBytes();
    }
    void endLastLine() {
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            if (it->lines.empty()) continue;
            terminate(it->lines.back());
            return;
        }
    }

    QByteArray serialize() const {
        QByteArray out = bom;
        for (const Block& b : blocks)
            for (const Line& l : b.lines) {
                out += l.raw;
                out += l.eol;
            }
        return out;
    }

    bool save() {
        const QByteArray data = serialize();
        if (data.size() > kMaxFileSize) {
            lastError = QStringLiteral("%1 would grow beyond 64 MiB").arg(path);
            lastFailure = SafeWrite::Failure::TooLarge;
            return false;
        }
        removeStaleTemporaries(path);
        const SafeWrite::Result written = SafeWrite::writeFile(path, data);
        lastFailure = written.failure;
        if (!written) {
            lastError = written.detail;
            return false;
        }
        return true;
    }

    // Reads the file again (outside a batch), applies change (which says whether
    // anything changed) and writes the file. After a failed write the copy in
    // memory is read back from the file that survived.
    bool modify(const std::function<bool()>& change) {
        lastError.clear();
        lastFailure = SafeWrite::Failure::None;
        if (!batching) load();
        if (!loadError.isEmpty()) {
            lastError = loadError;
            lastFailure = SafeWrite::Failure::Other;
            return false;
        }
        if (!change()) return true;
        if (batching) {
            batchDirty = true;
            return true;
        }
        if (!save()) {
            load();
            return false;
        }
        return true;
    }

    bool refuse(const QString& why) {
        lastError = why;
        lastFailure = SafeWrite::Failure::Other;
        return false;
    }
};

IniFile::IniFile(const QString& path, Encoding newFileEncoding) : d(std::make_unique<Private>()) {
    d->path = path;
    d->newFileEncoding = newFileEncoding;
    d->load();
}

IniFile::~IniFile() {
    if (d->batching && d->batchDirty) commitBatch();
}

QString IniFile::path() const { return d->path; }

bool IniFile::exists() const { return QFileInfo::exists(d->path); }

void IniFile::reload() {
    d->load();
    d->batchDirty = false;
}

QStringList IniFile::sections() const { return d->sectionOrder; }

bool IniFile::hasSection(const QString& section) const { return d->findSection(section) != nullptr; }

QStringList IniFile::keys(const QString& section) const {
    const Block* b = d->findSection(section);
    return b ? b->keyOrder : QStringList();
}

bool IniFile::hasKey(const QString& section, const QString& key) const { return d->findKey(section, key) != nullptr; }

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Line* l = d->findKey(section, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const Line* l = d->findKey(section, key);
    int value = 0;
    if (!l || !parseInteger(l->value, value)) return def;
    return value;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    const Line* l = d->findKey(section, key);
    if (!l) return def;
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(l->value).hasMatch()) return def;
    bool ok = false;
    const double value = l->value.toDouble(&ok);
    return ok && std::isfinite(value) ? value : def;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString s = trimmed(section).toString();
    const QString k = trimmed(key).toString();
    if (s.isEmpty() || hasLineBreak(s)) return d->refuse(QStringLiteral("invalid section name"));
    if (k.isEmpty() || hasLineBreak(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char(';')) ||
        k.startsWith(QLatin1Char('[')))
        return d->refuse(QStringLiteral("invalid key name"));
    if (hasLineBreak(value)) return d->refuse(QStringLiteral("a value may not hold line breaks"));

    return d->modify([&] {
        const QString folded = k.toCaseFolded();
        if (Block* b = d->findSection(s)) {
            const int existing = b->keyIndex.value(folded, -1);
            if (existing >= 0) {
                Line& l = b->lines[size_t(existing)];
                if (l.value == value) return false;
                const QByteArray eol = l.eol;
                l = d->makeLine(l.name + QLatin1Char('=') + value);
                l.eol = eol;
                return true;
            }
            // After the section's last line that is not blank, so that blank lines
            // between sections stay where they are.
            int last = int(b->lines.size()) - 1;
            while (last > 0 && b->lines[size_t(last)].blank) --last;
            d->terminate(b->lines[size_t(last)]);
            b->lines.insert(b->lines.begin() + last + 1, d->makeLine(k + QLatin1Char('=') + value));
            b->index();
            return true;
        }
        d->endLastLine();
        Block b;
        b.isSection = true;
        b.name = s;
        b.folded = s.toCaseFolded();
        b.lines.push_back(d->makeLine(QLatin1Char('[') + s + QLatin1Char(']')));
        b.lines.push_back(d->makeLine(k + QLatin1Char('=') + value));
        b.index();
        d->blocks.push_back(std::move(b));
        d->addSectionToIndex(int(d->blocks.size()) - 1);
        return true;
    });
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString& section, const QString& key, double value) {
    return writeString(section, key, DelphiFormat::floatToStr(value));
}

bool IniFile::eraseSection(const QString& section) {
    const QString folded = fold(section);
    return d->modify([&] {
        const auto before = d->blocks.size();
        std::erase_if(d->blocks, [&](const Block& b) { return b.isSection && b.folded == folded; });
        if (d->blocks.size() == before) return false;
        d->indexSections();
        return true;
    });
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
    const QString folded = fold(key);
    return d->modify([&] {
        Block* b = d->findSection(section);
        if (!b || !b->keyIndex.contains(folded)) return false;
        // Every copy goes, or a later duplicate would show through.
        std::erase_if(b->lines, [&](const Line& l) {
            return l.kind == Line::Kind::Key && l.name.toCaseFolded() == folded;
        });
        b->index();
        return true;
    });
}

void IniFile::beginBatch() {
    if (d->batching) return;
    d->load();
    d->batching = true;
    d->batchDirty = false;
    d->lastError.clear();
    d->lastFailure = SafeWrite::Failure::None;
}

bool IniFile::commitBatch() {
    if (!d->batching) return true;
    d->batching = false;
    if (!d->batchDirty) return true;
    d->batchDirty = false;
    d->lastError.clear();
    d->lastFailure = SafeWrite::Failure::None;
    if (!d->save()) {
        d->load();
        return false;
    }
    return true;
}

QString IniFile::lastError() const { return d->lastError; }

SafeWrite::Failure IniFile::lastFailure() const { return d->lastFailure; }

IniFile::Encoding IniFile::encoding() const { return d->encoding; }
