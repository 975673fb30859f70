#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/base/SafeWrite.h"

// A profile file (INI) with the rules of the system the programs came from, used
// by every settings, language, profile-table and item-list file:
// - section and key names compare without case;
// - keys keep their file order; of duplicate keys the first wins;
// - values are taken verbatim (no escaping, quoting or list splitting);
// - the file is read as UTF-16LE with byte-order mark, UTF-8 with mark, or
//   else in the legacy code page (LegacyCodePage::system());
// - blanks around names and values are dropped; lines starting with ';' and
//   lines that are neither "[section]" nor "key=value" are ignored but kept;
//   of two sections with one name the first is the one read and written;
// - writing a key rewrites the file keeping its encoding, its line ends and every
//   other line byte for byte; a new key goes at the end of its section, a new
//   section at the end of the file; writes go through SafeWrite (a temporary
//   file, every step checked, then renamed);
// - files above 64 MiB are not read (every key gives its default) and not written.
// Every write reads the file again and goes straight to disk, like the original
// profile calls, so two objects on one file do not undo each other's writes.
class IniFile {
public:
    enum class Encoding { Utf16Le, Utf8Bom, Legacy };

    // newFileEncoding: what a file that does not exist yet is created as.
    explicit IniFile(const QString& path, Encoding newFileEncoding = Encoding::Legacy);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString path() const;
    bool exists() const;
    // The file is read on construction; reload() reads it again.
    void reload();

    QStringList sections() const;
    bool hasSection(const QString& section) const;
    QStringList keys(const QString& section) const;  // file order, first of duplicates only
    bool hasKey(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Integers as the original reads them: decimal or "$"/"0x" hexadecimal; anything else gives def.
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    // Booleans read as non-zero integers.
    bool readBool(const QString& section, const QString& key, bool def = false) const;
    double readFloat(const QString& section, const QString& key, double def = 0.0) const;

    // Each write returns false (and leaves the old file as it was) when the file cannot be written.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);  // "1" / "0"
    // Floating point in the programs' own text form (15 significant digits, '.').
    bool writeFloat(const QString& section, const QString& key, double value);
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);

    // Writing a whole file key by key (item lists) would rewrite it once per key:
    // between beginBatch() and commitBatch() writes change only the copy in memory
    // and commitBatch() writes the file once. A batch left open is committed by the
    // destructor.
    void beginBatch();
    bool commitBatch();

    // Names may not be empty or hold line breaks, keys no '=' and no leading ';'
    // or '['; values no line breaks. Such a write is refused (false) instead of
    // breaking the file's lines.

    // The last write's error text, empty after a success.
    QString lastError() const;
    // Why the last write failed (None after a success).
    SafeWrite::Failure lastFailure() const;
    Encoding encoding() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
