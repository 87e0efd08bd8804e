#pragma once

#include "support/TestHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class QTcpSocket;

// Routes of the test server whose answer is made at request time or sent over time:
// media at playing speed, HLS, Icecast-style radio (TestHttpServer::servePaced & co.).
namespace testhttp {

struct RequestInfo {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

class Handler {
public:
    virtual ~Handler() = default;
    // Runs on the server's thread. Returns the answer to send as usual, or nothing once
    // the handler has taken the connection over: it then sends the whole answer itself
    // and closes the socket when done; nothing else is read from that connection.
    virtual std::optional<TestHttpServer::Response> handle(const RequestInfo& request,
                                                           QTcpSocket* socket) = 0;
};

} // namespace testhttp
