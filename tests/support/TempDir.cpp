/*
 * A per-test temporary folder with helpers that write and read files by name, plus hexBytes for
 * fixture bytes written as spaced hex.
 */
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testing_support {

TempDir::TempDir() { EXPECT_TRUE(dir_.isValid()); }

QString TempDir::file(const QString& name) const { return dir_.filePath(name); }

QString TempDir::write(const QString& name, const QByteArray& bytes) const {
    const QString full = file(name);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    // A failed open is reported to the test, but the path is still returned.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << full.toStdString();
    f.write(bytes);
    return full;
}

QByteArray TempDir::read(const QString& name) const {
    // Absolute paths are read as given and relative names under the folder; an unreadable file
    // gives empty bytes.
    QFile f(QFileInfo(name).isAbsolute() ? name : file(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray hexBytes(const char* hex) {
    QByteArray clean;
    for (const char* p = hex; *p; ++p)
        if (*p != ' ') clean.append(*p);
    return QByteArray::fromHex(clean);
}

}  // namespace testing_support
