/*
 * Parses, composes and checks output profile strings and moves the profile table between the
 * shipped file and the user's settings. Shipped rows start with current equal to shipped;
 * ApplyUserProfiles replaces current from settings only at the current version, else clears the
 * saved rows. Saved rows are XOR-masked hex of ANSI bytes.
 */
#include "slideshow/project/Profile.h"

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/base/LegacyCodePage.h"

namespace {

const QString kProfileSection = QStringLiteral("Profile");
const QString kOptionsSection = QStringLiteral("options");

// Indexed by byte position modulo 8 on both encode and decode.
constexpr unsigned char kMask[8] = {0x4c, 0x1e, 0x7a, 0x3d, 0x0f, 0x96, 0xe2, 0x58};

// Cuts text at the first sep: the part before it is returned, text keeps the
// part after it. Without sep the whole text is returned and text is emptied.
QString takeUpTo(QString& text, QStringView sep) {
    const qsizetype at = text.indexOf(sep);
    if (at < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    QString head = text.left(at);
    // The separator goes too, so the next call starts right after it.
    text.remove(0, at + sep.size());
    return head;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ProfileString ProfileString::parse(const QString& text) {
    ProfileString p;
    QString lists = text;
    // For T||mp4&mp4@640*480&h264&25&aac+a|b&c&d&e this gives title T, format and ext mp4, size
    // 640*480, vcodec h264, fps 25, acodec aac, sizes a|b, vcodecs c, fpss d, acodecs e; without
    // || the title stays empty.
    QString head = takeUpTo(lists, u"+");
    const qsizetype bars = head.indexOf(QStringLiteral("||"));
    if (bars >= 0) {
        p.title = head.left(bars);
        head.remove(0, bars + 2);
    }
    p.format = takeUpTo(head, u"&");
    p.ext = takeUpTo(head, u"@");
    p.size = takeUpTo(head, u"&");
    p.vcodec = takeUpTo(head, u"&");
    p.fps = takeUpTo(head, u"&");
    p.acodec = head;
    p.sizes = takeUpTo(lists, u"&");
    p.vcodecs = takeUpTo(lists, u"&");
    p.fpss = takeUpTo(lists, u"&");
    p.acodecs = lists;
    return p;
}

QString ProfileString::compose() const {
    return title + QStringLiteral("||") + format + QLatin1Char('&') + ext + QLatin1Char('@') + size +
           QLatin1Char('&') + vcodec + QLatin1Char('&') + fps + QLatin1Char('&') + acodec + QLatin1Char('+') +
           sizes + QLatin1Char('&') + vcodecs + QLatin1Char('&') + fpss + QLatin1Char('&') + acodecs;
}

bool ProfileString::isWellFormed(const QString& text) {
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (plus < 0) return false;
    const qsizetype bars = text.indexOf(QStringLiteral("||"));
    if (bars < 0 || bars > plus) return false;
    // Each separator is sought after the previous one and must precede the plus, so an & or @ only
    // in the lists fails.
    const qsizetype amp = text.indexOf(QLatin1Char('&'), bars + 2);
    if (amp < 0 || amp > plus) return false;
    const qsizetype at = text.indexOf(QLatin1Char('@'), amp + 1);
    return at >= 0 && at < plus;
}

QStringList ProfileString::choices(const QString& list) {
    if (list.isEmpty()) return {};
    return list.split(QLatin1Char('|'));
}

QByteArray EncodeProfileBytes(const QByteArray& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Each byte becomes two hex digits, so the output is twice as long; byte index 9, for
        // example, uses mask entry 1.
        const unsigned char b = static_cast<unsigned char>(bytes[i]) ^ kMask[i % 8];
        out.append(kHex[b >> 4]);
        out.append(kHex[b & 0x0f]);
    }
    return out;
}

std::optional<QByteArray> DecodeProfileBytes(const QByteArray& hex) {
    QByteArray out;
    out.reserve(hex.size() / 2);
    // Stopping while a full pair remains drops an odd last digit; one non-hex pair rejects the
    // whole value.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.append(static_cast<char>((hi << 4 | lo) ^ kMask[(i / 2) % 8]));
    }
    return out;
}

QString EncodeProfileRow(const QString& profile) {
    return QString::fromLatin1(EncodeProfileBytes(LegacyCodePage::encodeAnsi(profile)));
}

std::optional<QString> DecodeProfileRow(const QString& encoded) {
    // The stored hex is ASCII, so its ANSI bytes are the digits themselves; the unmasked bytes are
    // read back in the same code page.
    const std::optional<QByteArray> bytes = DecodeProfileBytes(LegacyCodePage::encodeAnsi(encoded));
    if (!bytes) return std::nullopt;
    QString text = LegacyCodePage::decodeAnsi(*bytes);
    if (!ProfileString::isWellFormed(text)) return std::nullopt;
    return text;
}

QString ShippedProfileTableFile() { return AppPaths::programFile(QStringLiteral("KVTP.kvp")); }

QList<ProfileRow> ReadShippedProfiles(const QString& path) {
    const IniFile table(path);
    QStringList keys = table.keys(kProfileSection);
    // Keys past kMaxProfileRows are cut before any value is read.
    if (keys.size() > kMaxProfileRows) keys.resize(kMaxProfileRows);
    QList<ProfileRow> rows;
    rows.reserve(keys.size());
    for (const QString& key : keys) {
        const QString value = table.readString(kProfileSection, key);
        rows.append(ProfileRow{value, value});
    }
    return rows;
}

int ApplyUserProfiles(IniFile& settings, int storedProfileVersion, QList<ProfileRow>& rows) {
    // A newer stored version also counts as current and is returned as it is.
    if (storedProfileVersion >= kProfileVersion) {
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QString key = QString::number(r);
            // Row r sits under its decimal index, as WriteUserProfile stores it; a row without a
            // key stays shipped.
            if (!settings.hasKey(kProfileSection, key)) continue;
            // Only our own writer makes these values; anything else is damage,
            // and the shipped row is the safe choice.
            if (const auto decoded = DecodeProfileRow(settings.readString(kProfileSection, key)))
                rows[r].current = *decoded;
        }
        return storedProfileVersion;
    }
    // The rows passed in stay as shipped; writing the version makes this erase happen once.
    if (settings.hasSection(kProfileSection)) settings.eraseSection(kProfileSection);
    settings.writeInteger(kOptionsSection, QStringLiteral("ProfileVersion"), kProfileVersion);
    return kProfileVersion;
}

bool WriteUserProfile(IniFile& settings, int row, const QString& profile) {
    return settings.writeString(kProfileSection, QString::number(row), EncodeProfileRow(profile));
}
