#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class IniFile;

// One output profile as text:
//   title "||" format "&" ext "@" size "&" vcodec "&" fps "&" acodec
//   "+" sizes "&" vcodecs "&" fpss "&" acodecs
// The four lists hold the offered choices separated by "|". An empty size (or
// any size without "*") means the size is computed from the pictures.
struct ProfileString {
    QString title;
    QString format;
    QString ext;
    QString size;
    QString vcodec;
    QString fps;
    QString acodec;
    QString sizes;
    QString vcodecs;
    QString fpss;
    QString acodecs;

    // Splits the way every reader of the string does: the first "+" ends the
    // current values, the first "||" ends the title, then the first "&", the
    // first "@" and the following "&"s; the last field of each half takes the rest.
    static ProfileString parse(const QString& text);
    QString compose() const;

    // Has every separator the readers look for, in order: "||", "&", "@", "+".
    static bool isWellFormed(const QString& text);

    bool hasAutomaticSize() const { return !size.contains(QLatin1Char('*')); }
    // "a|b|c" -> {"a", "b", "c"}; an empty list gives no items.
    static QStringList choices(const QString& list);

    bool operator==(const ProfileString&) const = default;
};

// The user's changed rows are kept in the settings file as the ANSI bytes of the
// profile string, XOR-masked and written as upper-case hexadecimal.
QByteArray EncodeProfileBytes(const QByteArray& bytes);
// Pairs of hexadecimal digits (either case, an odd last digit ignored); nothing
// when a pair is not hexadecimal.
std::optional<QByteArray> DecodeProfileBytes(const QByteArray& hex);

// The same over the profile string in the system's ANSI code page.
QString EncodeProfileRow(const QString& profile);
// Nothing when the value is not hexadecimal or does not hold a profile string.
std::optional<QString> DecodeProfileRow(const QString& encoded);

// One row of the profile table: the string in use and the one the program ships.
struct ProfileRow {
    QString current;
    QString shipped;
    bool operator==(const ProfileRow&) const = default;
};

// Rows past this are dropped (the row index is kept in a byte elsewhere).
constexpr int kMaxProfileRows = 255;
// Settings written by this version keep their user rows; older ones lose them once.
constexpr int kProfileVersion = 100;

// KVTP.kvp beside the program.
QString ShippedProfileTableFile();

// The values of [Profile] of the table file in the order of its keys, at most
// kMaxProfileRows; a missing file or section gives no rows.
QList<ProfileRow> ReadShippedProfiles(const QString& path);

// Applies the user's rows from [Profile] of the settings file when the stored
// ProfileVersion is current; otherwise erases them and writes the current
// version. A row that cannot be decoded keeps the shipped string. Returns the
// ProfileVersion now in force.
int ApplyUserProfiles(IniFile& settings, int storedProfileVersion, QList<ProfileRow>& rows);

// Stores a changed row under its decimal row number.
bool WriteUserProfile(IniFile& settings, int row, const QString& profile);
