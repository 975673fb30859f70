#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>

class QLocalServer;
class QLocalSocket;

// One running instance per user. The first start holds an exclusive lock for
// the life of the process (released by the kernel when the process dies, so a
// killed instance never blocks the next start) and, once its main window
// exists, listens on a local socket. A later start finds the lock taken, sends
// the running instance a message over that socket, waits for it to be handled
// and ends.
//
// Messages are the main window's private messages. Only the ones a second
// process may send are taken from the socket; everything else is refused.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum Message : uint32_t {
        RestoreInstance = 0x804,  // restore and bring to the front
        OpenDocAtom = 0x805,      // open the document whose path follows
    };
    static constexpr int MaxPathLength = 2047;  // longer paths are cut

    // key: the shared name, e.g. "Tavorin_QOLVIRN_JPN_Class"; folder: where the
    // lock file and the socket live (see defaultFolder()).
    SingleInstance(const QString& key, const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user runtime folder when there is one, else the per-user cache.
    static QString defaultFolder();

    QString lockPath() const;
    QString socketPath() const;

    // Takes the lock. True for the first instance; the lock is held until this
    // object is destroyed or the process ends.
    bool tryLock();
    bool isLocked() const { return lockFd_ >= 0; }

    // First instance: starts taking messages. A socket file left by a killed
    // instance is removed first (the lock proves nobody else owns it).
    bool listen();
    bool isListening() const;

    // Second instance: sends one message and waits until the running instance
    // has handled it. False when nobody listens (e.g. it still shows its splash),
    // or nothing came back within timeoutMs.
    static bool send(const QString& socketPath, Message message, const QString& text = QString(),
                     int timeoutMs = 5000);
    bool send(Message message, const QString& text = QString(), int timeoutMs = 5000) const {
        return send(socketPath(), message, text, timeoutMs);
    }

signals:
    // Emitted on the listening instance's thread; the sender is answered after
    // the slots return.
    void restoreRequested();
    void openDocumentRequested(const QString& path);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString key_;
    QString folder_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, QByteArray> pending_;
};
