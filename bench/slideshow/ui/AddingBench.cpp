// Adds 240 and 720 camera-sized JPEGs (3840 x 2880) through the main window's
// adding command, as a user does, and prints:
//   - the adding's wall and processor time, from the command to the last list item;
//   - the limit: the same files decoded at 1/8 and scaled to the thumbnail size
//     on every processor, with Qt alone (no part of the program);
//   - the resident memory per photo once the adding is over.
// Each measurement runs in a process of its own, so that none inherits the
// memory of another. The machine may be shared: the load average is printed.
// Photos of 3640 to 3836 x 2730 to 2877 pixels, every other one progressive,
// as cameras and photo programs write them; a progressive JPEG holds its whole
// picture while it is decoded, even at 1/8.
//   adding_bench                       everything
//   adding_bench adding|limit N FOLDER one measurement (used by the first form)
#include "platform/base/AppPaths.h"
#include "platform/base/QtServices.h"
#include "platform/base/Services.h"
#include "slideshow/project/Recovery.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/MainWindowBuilder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QToolButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Distinct = 48;  // different pictures; the rest are hard links to them
constexpr int Widest = 3840;

QSize photoSize(int seed) {
    const int w = Widest - 4 * (seed % Distinct);
    return {w, w * 3 / 4};
}

// fn(i) for i in [0, n) on a thread per processor.
void parallelFor(int n, const std::function<void(int)>& fn) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < QThread::idealThreadCount(); ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < n; i = next++) fn(i);
        });
    for (std::thread& t : threads) t.join();
}

// The process's processor time so far: user and system.
struct ProcessorTime {
    double user = 0;
    double system = 0;
    ProcessorTime operator-(const ProcessorTime& o) const { return {user - o.user, system - o.system}; }
};

ProcessorTime processorTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6,
            double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6};
}

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// A photo-like picture: soft shapes over a gradient with sensor-like noise,
// about 2 MB as a JPEG of quality 92, as a camera's.
void makePhoto(const QString& path, int seed) {
    const QSize size = photoSize(seed);
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    {
        QPainter p(&img);
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, QColor::fromHsv(rng.bounded(360), 120, 220));
        g.setColorAt(1, QColor::fromHsv(rng.bounded(360), 160, 60));
        p.fillRect(img.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 60; ++i) {
            p.setBrush(QColor::fromHsv(rng.bounded(360), rng.bounded(255), rng.bounded(255), 140));
            p.drawEllipse(QPointF(rng.bounded(size.width()), rng.bounded(size.height())),
                          rng.bounded(40, 900), rng.bounded(40, 900));
        }
    }
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng.bounded(11)) - 5;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(seed % 2 == 1);
    writer.write(img);
}

// The photos, made once and kept beside the benchmark.
QStringList photos(const QString& folder, int count) {
    QDir().mkpath(folder);
    QList<int> missing;
    for (int i = 0; i < Distinct; ++i)
        if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')))))
            missing << i;
    if (!missing.isEmpty()) {
        std::printf("making %lld photos in %s\n", qlonglong(missing.size()), qPrintable(folder));
        std::fflush(stdout);
        parallelFor(int(missing.size()), [&](int k) {
            const int i = missing.at(k);
            makePhoto(QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), i + 1);
        });
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(path)) {
            const QString source =
                QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i % Distinct, 4, 10, QLatin1Char('0')));
            if (::link(qPrintable(source), qPrintable(path)) != 0) QFile::copy(source, path);
        }
        files << path;
    }
    return files;
}

class ChosenFiles : public FileDialogs {
public:
    explicit ChosenFiles(QStringList files) : files_(std::move(files)) {}
    QStringList openFiles(const QString&, const QString&, const QString&) override { return files_; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }

private:
    QStringList files_;
};

// The first start would show the install notice in the browser: nothing leaves the benchmark.
class NoOpener : public UrlOpener {
public:
    bool openUrl(const QUrl&) override { return true; }
    bool openFolder(const QString&) override { return true; }
};

// Answers every message with its first button and counts them.
class CountingPrompts : public Prompts {
public:
    int shown = 0;
    Answer show(const QString& text, Icon, Buttons buttons) override {
        ++shown;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
};

// Sleeps between events as the program's own event loop does (processEvents
// with a time limit drops WaitForMoreEvents and would keep a processor busy);
// the timer makes sure the condition is looked at now and then.
void waitWhile(const std::function<bool()>& condition) {
    QTimer wake;
    wake.start(20);
    while (condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int measureAdding(const QStringList& files) {
    QTemporaryDir user;
    AppPaths::setRoot(user.path(), QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    CountingPrompts prompts;
    ChosenFiles dialogs(files);
    NoOpener opener;
    DetachedProgramLauncher launcher;
    SystemPowerActions power;
    SteadyClock clock;
    PrimaryScreenInfo screen;
    SystemFontCatalog fonts;
    Services services;
    services.prompts = &prompts;
    services.fileDialogs = &dialogs;
    services.opener = &opener;
    services.launcher = &launcher;
    services.power = &power;
    services.clock = &clock;
    services.screen = &screen;
    services.fonts = &fonts;
    MainWindowParts parts = buildMainWindow(services, {});
    TfrmSorvel& w = *parts.window;
    w.resize(1280, 720);
    w.show();
    waitWhile([&] { return !w.frmImageList; });
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const double before = residentMb();

    QElapsedTimer wall;
    double thumbnailsDone = 0;
    QObject::connect(&w.frmImageList->loader(), &ThumbnailLoader::thumbnailReady,
                     [&] { thumbnailsDone = wall.nsecsElapsed() / 1e9; });
    const ProcessorTime cpu0 = processorTime();
    wall.start();
    w.btnAddImageFile->click();
    waitWhile([&] { return w.frmImageList->isLoading() || w.project().Opening; });
    const double seconds = wall.nsecsElapsed() / 1e9;
    const ProcessorTime cpu = processorTime() - cpu0;
    // What stays once the window has shown the result.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const double after = residentMb();
    const int listed = w.project().vsttree.count();
    // The recovery copy looks at the lists every second on the GUI thread.
    RecoveryAutoSave* updates = w.exportCommand->recoveryUpdates();
    QElapsedTimer look;
    look.start();
    for (int i = 0; i < 20; ++i) updates->isUpToDate();
    std::printf("one look of the recovery copy at the lists: %.2f ms\n", look.nsecsElapsed() / 1e6 / 20);
    std::printf("adding %d photos: %.2f s wall (last thumbnail at %.2f s), %.2f s processor (%.2f user, %.2f "
                "system); %d listed, %d messages\n",
                int(files.size()), seconds, thumbnailsDone, cpu.user + cpu.system, cpu.user, cpu.system, listed,
                prompts.shown);
    std::printf("resident: %.0f MB before, %.0f MB after: %.3f MB per photo added (%.3f MB per photo of the whole "
                "process)\n",
                before, after, (after - before) / files.size(), after / files.size());
    std::printf("RESULT adding %.4f %.4f\n", seconds, (after - before) / files.size());
    return listed == files.size() ? 0 : 1;
}

int measureLimit(const QStringList& files) {
    std::atomic<int> made{0};
    QElapsedTimer wall;
    const ProcessorTime cpu0 = processorTime();
    wall.start();
    parallelFor(int(files.size()), [&](int i) {
        QImageReader reader(files.at(i));
        const QSize size = reader.size();
        reader.setScaledSize(size / 8);  // the decoder's own 1/8 scaling
        const QImage eighth = reader.read();
        const QImage thumb = eighth.scaled(96, 96, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        if (!thumb.isNull()) ++made;
    });
    const double seconds = wall.nsecsElapsed() / 1e9;
    const ProcessorTime cpu = processorTime() - cpu0;
    std::printf("limit, %d photos decoded at 1/8 and scaled to 96 px on %d threads: %.2f s wall, %.2f s processor "
                "(%.2f user, %.2f system)\n",
                int(files.size()), QThread::idealThreadCount(), seconds, cpu.user + cpu.system, cpu.user, cpu.system);
    std::printf("RESULT limit %.4f\n", seconds);
    return made == files.size() ? 0 : 1;
}

// Runs one measurement in a fresh process; its RESULT line's numbers.
QList<double> runChild(const QString& mode, int count, const QString& folder) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {mode, QString::number(count), folder});
    child.waitForFinished(-1);
    QList<double> values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT ")) {
            for (const QByteArray& v : line.split(' ').mid(2)) values << v.toDouble();
        } else if (!line.isEmpty()) {
            std::printf("  %s\n", line.constData());
        }
    }
    std::fflush(stdout);
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() == 3) {
        const QStringList files = photos(args.at(2), args.at(1).toInt());
        return args.at(0) == QLatin1String("limit") ? measureLimit(files) : measureAdding(files);
    }

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../adding-photos-2");
    photos(folder, 720);
    int status = 0;
    qint64 bytes = 0;
    for (int i = 0; i < Distinct; ++i)
        bytes += QFileInfo(QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')))).size();
    for (int count : {240, 720}) {
        std::printf("-- %d photos of up to %d px wide, half of them progressive, %.1f MB each on average (load "
                    "average %s, %d processors)\n",
                    count, Widest, bytes / 1e6 / Distinct, qPrintable(loadAverage()), QThread::idealThreadCount());
        // The page cache holds the files for both, as for a user who just browsed them.
        const QList<double> limit = runChild(QStringLiteral("limit"), count, folder);
        const QList<double> adding = runChild(QStringLiteral("adding"), count, folder);
        if (limit.size() != 1 || adding.size() != 2) {
            status = 1;
            continue;
        }
        std::printf("%d photos: adding %.2f s = %.2f x the limit %.2f s (goal at most 1.2); %.3f MB per photo "
                    "(goal at most 0.3); load average after %s\n",
                    count, adding[0], adding[0] / limit[0], limit[0], adding[1], qPrintable(loadAverage()));
        std::fflush(stdout);
    }
    return status;
}
