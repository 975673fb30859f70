/*
 * Keeps one instance per user with a flock on a per-user lock file, and passes a later start's
 * request to the first one over a local socket named next to that file. tryLock() must succeed
 * before listen() does anything. onNewConnection() gives each socket a buffer in pending_, and
 * onReadyRead() collects one framed message, checks it, emits the matching signal and answers one
 * byte. send() is the other side: it frames the message, then waits for the connection, the write
 * and the answer, each within the timeout.
 */
#include "platform/desktop/SingleInstance.h"

#include "platform/base/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A message is: message number and payload length (both 32-bit little-endian),
// then the payload, the path as UTF-16LE. The receiver answers with one byte.
constexpr int HeaderSize = 8;
// A length field above this is refused before any payload is waited for.
constexpr uint32_t MaxPayload = 64 * 1024;  // anything larger is not ours
constexpr char Handled = 1;
constexpr char Refused = 0;

QByteArray frame(uint32_t message, const QString& text) {
    // Cut to MaxPathLength UTF-16 units, the same limit the receiver applies: a 3000-unit path
    // sends 2047 units, a 4094-byte payload.
    const QString cut = text.left(SingleInstance::MaxPathLength);
    QByteArray payload(reinterpret_cast<const char*>(cut.utf16()), cut.size() * 2);
    // utf16() gives units in host order, so on big-endian hosts each unit's two bytes are swapped
    // to make the payload little-endian.
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (int i = 0; i + 1 < payload.size(); i += 2) std::swap(payload[i], payload[i + 1]);
    }
    QByteArray out(HeaderSize, '\0');
    qToLittleEndian<quint32>(message, out.data());
    qToLittleEndian<quint32>(quint32(payload.size()), out.data() + 4);
    return out + payload;
}

bool isKnown(uint32_t message) {
    return message == SingleInstance::RestoreInstance || message == SingleInstance::OpenDocAtom;
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, const QString& folder, QObject* parent)
    : QObject(parent), key_(key), folder_(folder) {}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
        delete server_;
    }
    if (lockFd_ >= 0) ::close(lockFd_);  // closing the descriptor drops the lock
}

QString SingleInstance::defaultFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Used only when it is set, is an existing folder and is writable; otherwise the per-user
    // cache folder is used.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable()) return runtime;
    return AppPaths::cacheDir();
}

QString SingleInstance::lockPath() const {
    // The user id in the name keeps users apart in a shared folder, as in "<key>-1000.lock" for
    // uid 1000.
    return QDir(folder_).filePath(QStringLiteral("%1-%2.lock").arg(key_).arg(::getuid()));
}

QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(QStringLiteral("%1-%2.socket").arg(key_).arg(::getuid()));
}

bool SingleInstance::tryLock() {
    // Opening and flocking the file again would conflict with the lock this object already holds.
    if (lockFd_ >= 0) return true;
    QDir().mkpath(folder_);
    const QByteArray path = QFile::encodeName(lockPath());
    // Close-on-exec: a program we start must not inherit the lock and keep it
    // after we are gone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Non-blocking: when another instance holds the lock, the caller gets false at once instead of
    // waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

bool SingleInstance::listen() {
    if (!isLocked()) return false;
    if (server_) return server_->isListening();
    const QString name = socketPath();
    // Without this, a socket file left behind by a killed instance would make listen() fail.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!server_->listen(name)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    return true;
}

bool SingleInstance::isListening() const { return server_ && server_->isListening(); }

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        pending_.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would otherwise wait until more bytes
        // come.
        if (socket->bytesAvailable() > 0) onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket* socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end()) return;
    it->append(socket->readAll());
    const QByteArray& buffer = *it;
    // Only part of the header has arrived: wait for more, keeping the buffer in pending_.
    if (buffer.size() < HeaderSize) return;
    const uint32_t message = qFromLittleEndian<quint32>(buffer.constData());
    const uint32_t length = qFromLittleEndian<quint32>(buffer.constData() + 4);
    // An odd length cannot hold whole UTF-16 units. The buffer is dropped before refusing, so
    // later readyRead calls on this socket find nothing to read.
    if (!isKnown(message) || length > MaxPayload || length % 2 != 0) {
        pending_.erase(it);
        socket->write(&Refused, 1);
        socket->disconnectFromServer();
        return;
    }
    // The header is valid but the payload is incomplete: a 10-unit path needs 8 + 20 = 28 bytes.
    if (uint32_t(buffer.size()) < HeaderSize + length) return;

    const QByteArray payload = buffer.mid(HeaderSize, int(length));
    // One message per connection; forget the buffer before the handlers run,
    // as they may open dialogs with their own event loops.
    pending_.erase(it);
    QString text(int(length / 2), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(payload.constData() + 2 * i));
    text.truncate(MaxPathLength);

    // The handlers may run a nested event loop in which the sender goes away.
    QPointer<QLocalSocket> alive(socket);
    if (message == RestoreInstance)
        emit restoreRequested();
    else
        emit openDocumentRequested(text);

    // A sender that timed out or disconnected during the slots gets no answer; its disconnected
    // handler deletes the socket.
    if (alive && alive->state() == QLocalSocket::ConnectedState) {
        socket->write(&Handled, 1);
        socket->flush();
        socket->disconnectFromServer();
    }
}

bool SingleInstance::send(const QString& socketPath, Message message, const QString& text, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // Fails at once when no instance listens yet, for example before the first one has called
    // listen().
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(frame(message, text));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs)) return false;
    char answer = Refused;
    const bool got = socket.read(&answer, 1) == 1;
    socket.disconnectFromServer();
    // A refusal, or a connection closed without an answer, gives false.
    return got && answer == Handled;
}
