/*
 * Serves canned HTTP/1.0 answers on a loopback port chosen by the system, for tests that need a
 * real socket. The constructor starts listening; answer() fills a table keyed by path. Each
 * connection's head is recorded in requests before the answer is looked up, so even silent answers
 * leave a record.
 */
#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// An HTTP/1.0 server on 127.0.0.1 for tests: answers each path from a table
// and records the requests it got.
class TinyHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool silent = false;   // accept and never answer
        QByteArray raw{};      // sent as it is instead of a response
    };
    struct Request {
        QByteArray target;     // path with query
        QByteArray head;       // the whole head, lower-cased
    };

    TinyHttpServer() {
        // Port 0 lets the system pick a free port; base() reads it back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort())); }
    void answer(const QByteArray& path, Answer a) { answers_[path] = std::move(a); }
    QList<Request> requests;

private:
    void serve(QTcpSocket* socket) {
        socket->setParent(this);
        // Each socket gets its own buffer, kept alive by the lambda, because a head may arrive
        // over several reads.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer->left(end);
            buffer->clear();
            const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
            const QByteArray target = first.size() > 1 ? first[1] : QByteArray();
            requests.append({target, head.toLower()});
            // The query is cut off before lookup, so "/a?x=1" is answered by the entry for "/a"; a
            // proxy request keeps its full address as the key.
            const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
            const Answer a = answers_.value(path, Answer{404, "missing"});
            // A silent answer leaves the connection open, so the client only ends by its own
            // timeout.
            if (a.silent) return;
            if (!a.raw.isEmpty()) {
                socket->write(a.raw);
            } else {
                socket->write("HTTP/1.0 " + QByteArray::number(a.status) + " X\r\nContent-Length: " +
                              QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
            }
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QHash<QByteArray, Answer> answers_;
};
