// Our handling of HTTP answers: whatever a server sends, a fetch either stores a
// complete body within its size cap or leaves the old file as it was, and never leaves
// a temporary file behind. The input is the server's raw answer; Qt parses it.
#include "FuzzSupport.h"

#include "platform/Http.h"
#include "platform/Settings.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

constexpr qint64 kCap = 4096;
const QByteArray kOld = "old content";

// Only our own server is reached directly; any other address (a redirect elsewhere)
// goes to a proxy port where nothing listens, so nothing leaves the machine.
class LoopbackOnly : public QNetworkProxyFactory {
public:
    LoopbackOnly(quint16 ours, quint16 closed) : m_ours(ours), m_closed(closed) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& q) override {
        if (q.peerHostName() == QLatin1String("127.0.0.1") && q.peerPort() == m_ours)
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_closed)};
    }

private:
    quint16 m_ours, m_closed;
};

struct Rig {
    QTcpServer server;
    QByteArray answer;
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<platform::HttpFetcher> fetcher;
    QString folder;
};
Rig* rig = nullptr;

void serve(QTcpSocket* socket) {
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
        const bool complete = request->contains("\r\n\r\n");
        request->append(socket->readAll());
        if (!complete && request->contains("\r\n\r\n")) {
            socket->write(rig->answer);
            socket->disconnectFromHost();
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    rig = new Rig;
    FUZZ_CHECK(rig->server.listen(QHostAddress::LocalHost, 0));
    QTcpServer probe;
    FUZZ_CHECK(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    QNetworkProxyFactory::setApplicationProxyFactory(
        new LoopbackOnly(rig->server.serverPort(), closed));
    QObject::connect(&rig->server, &QTcpServer::newConnection, [] {
        while (QTcpSocket* s = rig->server.nextPendingConnection())
            serve(s);
    });
    rig->settings = std::make_unique<platform::SettingsStore>();
    rig->settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("2"));
    rig->fetcher = std::make_unique<platform::HttpFetcher>(rig->settings.get());
    rig->folder = fuzz::scratch().path() + QStringLiteral("/fetch");
    QDir().mkpath(rig->folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rig->answer = fuzz::bytesOf(data, size);
    const QString target = rig->folder + QStringLiteral("/target.dat");
    FUZZ_CHECK(fuzz::writeAll(target, kOld));
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/file.dat").arg(rig->server.serverPort());

    std::unique_ptr<platform::FetchJob> job = rig->fetcher->start(url, target, kCap);
    const bool stored = job->wait();
    job.reset();

    const QByteArray now = fuzz::readAll(target);
    if (stored)
        FUZZ_CHECK(now.size() <= kCap);
    else
        FUZZ_CHECK(now == kOld);
    FUZZ_CHECK(QDir(rig->folder).entryList(QDir::Files | QDir::Hidden).size() == 1);
    return 0;
}
