#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Helpers shared by the fuzz targets. Every target defines
// LLVMFuzzerTestOneInput; built with clang it is driven by libFuzzer, otherwise
// by StandaloneMain.cpp, which feeds it the files of the regression corpus.
namespace fuzzing {

QByteArray bytes(const uint8_t* data, size_t size);
// A folder of this process for the files the readers open; it lives for the run.
QString folder();
// Writes the input as folder()/name and returns the path.
QString writeFile(const QString& name, const QByteArray& bytes);
// Text of the input, read as UTF-8 (invalid sequences become U+FFFD).
QString text(const uint8_t* data, size_t size);
// Points the per-user and program folders at folder() once (settings, lists).
void useTemporaryAppPaths();

}  // namespace fuzzing
