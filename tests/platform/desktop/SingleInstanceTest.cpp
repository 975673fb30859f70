/*
 * Tests SingleInstance, where one process holds a lock in a folder and serves a local socket, and
 * later starts pass requests to it. One test runs the probe program as separate processes to cover
 * restore by a second start and recovery after the first is killed. The other tests use objects in
 * this process. Raw frames or send calls run on a worker thread while the main thread runs the
 * event loop that serves them. A frame is an 8-byte little-endian header of message number and
 * payload length, answered with one byte.
 */
#include "platform/desktop/SingleInstance.h"

#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Every test uses this key, but each uses its own temporary folder.
const QString Key = QStringLiteral("Tavorin_QOLVIRN_JPN_Class");

// Reads the process's output until a line equal to `line` arrives.
bool waitForLine(QProcess& process, const QByteArray& line, QByteArray& seen, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (true) {
        seen += process.readAllStandardOutput();
        // Only whole lines count, so a half-received line does not match.
        if (seen.split('\n').contains(line)) return true;
        const int left = timeoutMs - int(timer.elapsed());
        // The remaining time is recomputed on each pass, so the total wait stays within timeoutMs.
        // On timeout, one last read catches output that arrived meanwhile.
        if (left <= 0 || !process.waitForReadyRead(left)) {
            seen += process.readAllStandardOutput();
            return seen.split('\n').contains(line);
        }
    }
}

// Runs a blocking client call on another thread while this thread serves events.
template <typename F>
auto whileServing(F&& client) {
    std::atomic<bool> done{false};
    // Value-initialised so the return type is known before the thread runs.
    decltype(client()) result{};
    std::thread thread([&] {
        result = client();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.join();
    return result;
}

// Sends raw bytes and returns the one-byte answer (-1 when none came).
int sendRaw(const QString& path, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(5000)) return -1;
    socket.write(bytes);
    socket.waitForBytesWritten(5000);
    // waitForBytesWritten may already have buffered the answer, so the code waits only when
    // nothing is there yet.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000)) return -1;
    char answer = 0;
    return socket.read(&answer, 1) == 1 ? answer : -1;
}

QByteArray header(quint32 message, quint32 length) {
    QByteArray out(8, '\0');
    // The message number comes first and the length second. For example, header(0x805, 3) gives 05
    // 08 00 00 03 00 00 00.
    qToLittleEndian<quint32>(message, out.data());
    qToLittleEndian<quint32>(length, out.data() + 4);
    return out;
}

}  // namespace

TEST(SingleInstance, SecondProcessRestoresFirstAndKilledFirstDoesNotBlock) {
    testing_support::TempDir dir;
    const QStringList args{dir.path(), Key};

    QProcess first;
    first.start(QStringLiteral(SINGLE_INSTANCE_PROBE), args);
    QByteArray firstOut;
    ASSERT_TRUE(waitForLine(first, "ready", firstOut)) << firstOut.constData();

    QProcess second;
    // The extra document argument is ignored by the probe, which reads only the folder and key;
    // that is why no "open" line is expected.
    second.start(QStringLiteral(SINGLE_INSTANCE_PROBE), QStringList(args) << QStringLiteral("/some/doc.pad"));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray("second 1\n"));

    // The second start returned only after the first had handled the message.
    ASSERT_TRUE(waitForLine(first, "restore", firstOut));
    // The leftover lock and socket file let the third start test recovery from a crashed first
    // instance.
    first.kill();  // SIGKILL: no clean-up of lock or socket file
    ASSERT_TRUE(first.waitForFinished(10000));
    firstOut += first.readAllStandardOutput();
    EXPECT_EQ(firstOut.count("restore\n"), 1) << firstOut.constData();
    EXPECT_EQ(firstOut.count("open"), 0);

    // The third start must reach ready despite the files the killed process left behind.
    QProcess third;
    third.start(QStringLiteral(SINGLE_INSTANCE_PROBE), args);
    QByteArray thirdOut;
    EXPECT_TRUE(waitForLine(third, "ready", thirdOut)) << thirdOut.constData();
    third.kill();
    third.waitForFinished(10000);
}

TEST(SingleInstance, LockIsExclusiveUntilReleased) {
    testing_support::TempDir dir;
    auto holder = std::make_unique<SingleInstance>(Key, dir.path());
    ASSERT_TRUE(holder->tryLock());
    // The holder asking again still gets true.
    EXPECT_TRUE(holder->tryLock());  // asking again keeps it

    SingleInstance other(Key, dir.path());
    EXPECT_FALSE(other.tryLock());
    EXPECT_FALSE(other.listen());  // only the lock holder may serve

    // Destroying the holder releases the lock for the other object.
    holder.reset();
    EXPECT_TRUE(other.tryLock());
}

TEST(SingleInstance, NobodyListeningMeansNothingIsSent) {
    // The first instance holds the lock but has no window yet (splash).
    testing_support::TempDir dir;
    SingleInstance first(Key, dir.path());
    ASSERT_TRUE(first.tryLock());
    // The lock is held but nothing listens, so send fails within its 1000 ms timeout.
    EXPECT_FALSE(SingleInstance::send(first.socketPath(), SingleInstance::RestoreInstance, QString(), 1000));
}

TEST(SingleInstance, OnlyRestoreAndOpenAreTakenFromTheSocket) {
    testing_support::TempDir dir;
    SingleInstance first(Key, dir.path());
    ASSERT_TRUE(first.tryLock());
    ASSERT_TRUE(first.listen());
    int restores = 0;
    QStringList opens;
    QObject::connect(&first, &SingleInstance::restoreRequested, [&] { ++restores; });
    QObject::connect(&first, &SingleInstance::openDocumentRequested, [&](const QString& p) { opens << p; });
    const QString path = first.socketPath();

    struct Case {
        const char* name;
        QByteArray bytes;
        int answer;
    };
    // Each rejected frame is answered 0 and raises no signal. A 3-byte payload is not a whole
    // number of UTF-16 units.
    const Case cases[] = {
        {"edit song item is internal only", header(0x70A, 0), 0},
        {"unknown message", header(0x1234, 0), 0},
        {"oversized payload", header(0x805, 10 * 1024 * 1024), 0},
        {"odd payload length", header(0x805, 3) + "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int answer = whileServing([&] { return sendRaw(path, c.bytes); });
        EXPECT_EQ(answer, c.answer);
    }
    EXPECT_EQ(restores, 0);
    EXPECT_EQ(opens.count(), 0);

    // A long path is taken cut to 2047 characters, whoever sent it.
    const QString longPath = QStringLiteral("/tmp/") + QString(3000, QChar(0x6B4C));
    QByteArray utf16le;
    // Builds UTF-16LE by hand, low byte first; for example, U+6B4C becomes 4C 6B.
    for (QChar ch : longPath) {
        utf16le.append(char(ch.unicode() & 0xFF));
        utf16le.append(char(ch.unicode() >> 8));
    }
    // A well-formed raw frame is answered 1.
    EXPECT_EQ(whileServing([&] { return sendRaw(path, header(0x805, quint32(utf16le.size())) + utf16le); }), 1);
    // A path sent through send is cut the same way as the raw frame.
    EXPECT_TRUE(whileServing([&] { return SingleInstance::send(path, SingleInstance::OpenDocAtom, longPath); }));
    ASSERT_EQ(opens.count(), 2);
    EXPECT_EQ(opens.at(0), longPath.left(2047));
    EXPECT_EQ(opens.at(1), longPath.left(2047));

    EXPECT_TRUE(whileServing([&] { return SingleInstance::send(path, SingleInstance::RestoreInstance); }));
    EXPECT_EQ(restores, 1);
}
