#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A temporary folder that lives for one test; files are written into it by name.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    // Writes the bytes to name (creating sub-folders) and returns the full path.
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// "41 42 FF" -> bytes; blanks are ignored.
QByteArray hexBytes(const char* hex);

}  // namespace testing_support
