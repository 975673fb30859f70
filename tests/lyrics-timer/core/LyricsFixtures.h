#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace lyrics_fixtures {

// A karaoke script line from units and their stamps in milliseconds
// (units.size() + 1 stamps), bracketed as the timing editor does.
QString scriptLine(const QStringList& units, const std::vector<std::int64_t>& stampsMs);

// Lines in the written form: UTF-16LE, mark, CR LF after every line.
QByteArray utf16Lines(const QStringList& lines);

// An AKS file of the older form holding the plain ANSI text.
QByteArray legacyAksFile(const QByteArray& ansiText);

// Runs ffprobe on a file and returns "pts_time,duration_time" per packet;
// empty with *skipped set when ffprobe is not installed, which fails the test.
QStringList probePackets(const QString& file, const QString& format, bool* skipped);

}  // namespace lyrics_fixtures
