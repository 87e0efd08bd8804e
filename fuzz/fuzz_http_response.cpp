// Our handling of HTTP answers: whatever a server sends, a fetch either stores a
// complete body within its size cap or leaves the old file as it was, and never leaves
// a temporary file behind. The input is the server's raw answer; libcurl parses it, the
// fetch decides what is stored.
#include "FuzzSupport.h"

#include "platform/Http.h"
#include "platform/Settings.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace {

constexpr qint64 kCap = 4096;
const QByteArray kOld = "old content";

// Every request goes to our own server, which also stands as the system's proxy: a
// redirect to any other host or port reaches it too, so nothing leaves the machine
// and no name is looked up. The fetch takes the proxy from the environment, as the
// program takes the user's.
void routeEverythingTo(quint16 port) {
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(port);
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, proxy);
    // No exceptions, and no desktop whose own proxy settings would take precedence.
    for (const char* name : {"no_proxy", "NO_PROXY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION"})
        qunsetenv(name);
    for (const char* url :
         {"http://127.0.0.1:1/", "http://example.invalid/", "https://example.invalid:8443/"}) {
        const QList<QNetworkProxy> chosen =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(QLatin1String(url))));
        FUZZ_CHECK(!chosen.isEmpty() && chosen.first().type() == QNetworkProxy::HttpProxy &&
                   chosen.first().hostName() == QLatin1String("127.0.0.1") &&
                   chosen.first().port() == port);
    }
}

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
    routeEverythingTo(rig->server.serverPort());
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
