/*
 * Drives libcurl's multi interface from Qt's event loop: libcurl names the sockets and time-out it
 * wants through onSocket() and onTimer(), which become QSocketNotifiers and a single-shot QTimer,
 * and both lead to act(). Transfers wait in one ordered list, and startWaiting() begins those
 * whose host has a free slot, counted per scheme, host and port. collect() turns libcurl's
 * finished messages into ended() calls on the jobs, after freeing slots and starting waiting
 * transfers. Body chunks and header lines go straight to the job through onBody() and onHeader().
 */
#include "platform/HttpEngine.h"

#include "platform/Http.h"
#include "platform/Version.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QSocketNotifier>

#include <mutex>

namespace platform::detail {

namespace {

constexpr long kMaxRedirects = 10;

QString hostKey(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

// The system's proxy for `url` in libcurl's form; an empty address for none.
struct ProxyChoice {
    QByteArray address;
    QByteArray credentials;
};

ProxyChoice proxyFor(const QUrl& url) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    // The first entry libcurl can use decides; a no-proxy or default entry met first means a
    // direct connection.
    for (const QNetworkProxy& p : proxies) {
        QString scheme;
        switch (p.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::DefaultProxy:
            return {};
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            scheme = QStringLiteral("http");
            break;
        case QNetworkProxy::Socks5Proxy:
            scheme = QStringLiteral("socks5h"); // the proxy looks the name up
            break;
        default:
            continue; // a kind libcurl cannot use here; try the next
        }
        QUrl address;
        address.setScheme(scheme);
        address.setHost(p.hostName());
        address.setPort(p.port());
        ProxyChoice choice;
        choice.address = address.toEncoded();
        if (!p.user().isEmpty())
            choice.credentials =
                QUrl::toPercentEncoding(p.user()) + ':' + QUrl::toPercentEncoding(p.password());
        return choice;
    }
    return {};
}

} // namespace

struct Transfer {
    FetchJob* job = nullptr;
    QUrl url;
    QString host;
    qint64 maxBytes = 0;
    CURL* easy = nullptr; // set while running
    // libcurl keeps pointers to these for the transfer's life.
    QByteArray urlText;
    QByteArray userAgent;
    ProxyChoice proxy;
    // libcurl writes its message for a failed transfer here; collect() prefers it to the generic
    // text for the code.
    char error[CURL_ERROR_SIZE] = {};
};

// Per socket, the notifiers made on demand for the directions libcurl asked to watch.
struct HttpEngine::Watch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

HttpEngine::HttpEngine() {
    static std::once_flag once;
    // The global init happens once per process, however many engines are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &HttpEngine::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &HttpEngine::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    // act() with CURL_SOCKET_TIMEOUT lets libcurl handle whatever its time-out was for.
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

HttpEngine::~HttpEngine() {
    for (const auto& t : m_transfers) {
        if (t->easy) {
            // Handles leave the multi handle before it is cleaned up; the transfers are dropped
            // without reporting to their jobs.
            curl_multi_remove_handle(m_multi, t->easy);
            curl_easy_cleanup(t->easy);
        }
    }
    m_transfers.clear();
    curl_multi_cleanup(m_multi);
    m_watches.clear();
}

void HttpEngine::enqueue(FetchJob* job, const QUrl& url, qint64 maxBytes) {
    auto t = std::make_unique<Transfer>();
    t->job = job;
    t->url = url;
    t->host = hostKey(url);
    t->maxBytes = maxBytes;
    // Appended last, so it starts after the transfers already queued for its host.
    m_transfers.push_back(std::move(t));
    startWaiting();
}

void HttpEngine::cancel(FetchJob* job) {
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        if ((*it)->job == job) {
            // release() does nothing for a transfer still queued; a freed slot lets startWaiting()
            // begin the next one for that host.
            release(it->get());
            m_transfers.erase(it);
            startWaiting();
            return;
        }
    }
}

void HttpEngine::release(Transfer* t) {
    if (!t->easy)
        return;
    curl_multi_remove_handle(m_multi, t->easy);
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    // The count is removed at zero, so the hash holds only hosts with running transfers.
    if (--m_runningPerHost[t->host] <= 0)
        m_runningPerHost.remove(t->host);
}

void HttpEngine::startWaiting() {
    QList<QPointer<FetchJob>> refused;
    for (const auto& t : m_transfers) {
        // Running transfers are skipped, and a host at ConnectionsPerHost keeps its queued ones
        // waiting: with six running to one host, a seventh waits for one of them to end.
        if (t->easy || m_runningPerHost.value(t->host) >= ConnectionsPerHost)
            continue;
        if (!begin(t.get()))
            refused.append(t->job);
    }
    if (refused.isEmpty())
        return;
    // Reported from the event loop: this may run inside a job's constructor.
    QTimer::singleShot(0, this, [refused] {
        for (const QPointer<FetchJob>& job : refused) {
            if (job)
                job->ended(false, 0, false, QStringLiteral("Cannot start the transfer"));
        }
    });
}

bool HttpEngine::begin(Transfer* t) {
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    const bool secure = t->url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    t->urlText = t->url.toEncoded();
    t->userAgent = "Skyvane/" + versionText().toUtf8();
    t->proxy = proxyFor(t->url);
    curl_easy_setopt(easy, CURLOPT_URL, t->urlText.constData());
    // CURLOPT_PRIVATE lets collect() find the Transfer from a finished handle.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leads to a less safe scheme.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The peer's certificate chain is checked, and its name must match the host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, t->userAgent.constData());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // what libcurl can decode
    // libcurl refuses a body announced as larger than the cap; received() also counts the bytes as
    // they arrive.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t->maxBytes));
    // An explicit empty proxy keeps libcurl from reading the variables on its own.
    curl_easy_setopt(easy, CURLOPT_PROXY, t->proxy.address.constData());
    if (!t->proxy.credentials.isEmpty())
        curl_easy_setopt(easy, CURLOPT_PROXYUSERPWD, t->proxy.credentials.constData());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpEngine::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpEngine::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        return false;
    }
    t->easy = easy;
    ++m_runningPerHost[t->host];
    // Called only after the handle was added, so a refused transfer never starts the job's clocks.
    t->job->began();
    return true;
}

size_t HttpEngine::onBody(char* data, size_t, size_t size, void* transfer) {
    // Anything but `size` makes libcurl end the transfer with a write error.
    return static_cast<Transfer*>(transfer)->job->received(data, qint64(size)) ? size : 0;
}

size_t HttpEngine::onHeader(char*, size_t, size_t size, void* transfer) {
    // Each header line restarts the idle clock, so a chain of redirects does not time out while
    // headers keep arriving.
    static_cast<Transfer*>(transfer)->job->heard();
    return size;
}

int HttpEngine::onSocket(CURL*, curl_socket_t fd, int what, void* engine, void*) {
    auto* self = static_cast<HttpEngine*>(engine);
    // CURL_POLL_REMOVE drops both notifiers; any other value sets the watched directions, so
    // CURL_POLL_IN enables read and disables write.
    if (what == CURL_POLL_REMOVE)
        self->unwatch(fd);
    else
        self->watch(fd, what & CURL_POLL_IN, what & CURL_POLL_OUT);
    return 0;
}

int HttpEngine::onTimer(CURLM*, long timeoutMs, void* engine) {
    auto* self = static_cast<HttpEngine*>(engine);
    // Never act from inside libcurl: the timer calls back from the event loop.
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void HttpEngine::watch(curl_socket_t fd, bool read, bool write) {
    std::shared_ptr<Watch>& w = m_watches[fd];
    if (!w)
        w = std::make_shared<Watch>();
    const auto setUp = [this, fd](std::unique_ptr<QSocketNotifier>& n, QSocketNotifier::Type type,
                                  bool on, int event) {
        if (!n && !on)
            return;
        if (!n) {
            n = std::make_unique<QSocketNotifier>(qintptr(fd), type);
            // The fd and direction are captured, so act() tells libcurl which socket is ready and
            // how.
            connect(n.get(), &QSocketNotifier::activated, this,
                    [this, fd, event] { act(fd, event); });
        }
        n->setEnabled(on);
    };
    setUp(w->read, QSocketNotifier::Read, read, CURL_CSELECT_IN);
    setUp(w->write, QSocketNotifier::Write, write, CURL_CSELECT_OUT);
}

void HttpEngine::unwatch(curl_socket_t fd) {
    const auto it = m_watches.find(fd);
    if (it == m_watches.end())
        return;
    // The notifier may be the one whose signal is being handled: delete it later.
    for (std::unique_ptr<QSocketNotifier>* n : {&(*it)->read, &(*it)->write}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->disconnect(this);
            (*n).release()->deleteLater();
        }
    }
    m_watches.erase(it);
}

void HttpEngine::act(curl_socket_t fd, int events) {
    // Whoever hears of a job ending may drop the last reference to the engine.
    const std::shared_ptr<HttpEngine> keep = shared_from_this();
    int running = 0;
    curl_multi_socket_action(m_multi, fd, events, &running);
    collect();
}

void HttpEngine::collect() {
    struct Done {
        QPointer<FetchJob> job;
        CURLcode code;
        long status;
        QString why;
    };
    QList<Done> done;
    int left = 0;
    // All messages are gathered before any job hears of its end, because a job's handler may
    // cancel or start transfers and change m_transfers.
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t)
            continue;
        const CURLcode code = msg->data.result;
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        const QString why = QString::fromUtf8(t->error[0] ? t->error : curl_easy_strerror(code));
        done.append({t->job, code, status, why});
        release(t); // msg is invalid from here on
        m_transfers.remove_if([t](const std::unique_ptr<Transfer>& x) { return x.get() == t; });
    }
    if (done.isEmpty())
        return;
    // Slots freed above are filled before the jobs are told, so waiting transfers start in queue
    // order.
    startWaiting();
    // Jobs may be deleted, aborted or started by whoever hears of one ending.
    for (const Done& d : done) {
        if (d.job)
            d.job->ended(d.code == CURLE_OK, d.status, d.code == CURLE_COULDNT_RESOLVE_HOST, d.why);
    }
}

} // namespace platform::detail
