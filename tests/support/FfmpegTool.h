#pragma once
#include <QString>
#include <QStringList>

namespace testing_support {

// The ffmpeg program that makes media fixtures; empty when it is not installed.
QString ffmpegProgram();

// Runs ffmpeg with args (inputs and options) writing output. False with the
// program's messages in log when it fails or does not finish in two minutes.
bool runFfmpeg(const QStringList& args, const QString& output, QString* log = nullptr);

}  // namespace testing_support
