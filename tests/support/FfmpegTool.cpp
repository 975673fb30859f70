/*
 * Finds the ffmpeg program once per process and runs it to make fixtures: runFfmpeg puts quiet,
 * non-interactive, overwrite flags before the caller's args and the output path last. It reports
 * success only when ffmpeg exits normally with code 0 and the output file exists.
 */
#include "tests/support/FfmpegTool.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace testing_support {

QString ffmpegProgram() {
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return program;
}

bool runFfmpeg(const QStringList& args, const QString& output, QString* log) {
    QString ignored;
    // Messages go to log when one is given and to a local otherwise, so every branch may set them.
    QString& messages = log ? *log : ignored;
    if (ffmpegProgram().isEmpty()) {
        messages = QStringLiteral("the ffmpeg program is not installed");
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(ffmpegProgram(), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + args +
                                 QStringList{output});
    // After two minutes a hung ffmpeg is killed and waited for before the call fails.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        messages = QStringLiteral("ffmpeg did not finish");
        return false;
    }
    messages = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && QFile::exists(output);
}

}  // namespace testing_support
