#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <list>
#include <memory>

namespace platform {

class FetchJob;

namespace detail {

struct Transfer;

// The transfers of one HttpFetcher, run by libcurl on the GUI thread's event loop.
// libcurl is used instead of Qt's network access because Qt can end a chunked body
// that the server cut off as if it were complete; libcurl tells the two apart.
// The engine keeps its own queue per host, so a transfer's clocks start only when it
// really starts.
class HttpEngine : public QObject, public std::enable_shared_from_this<HttpEngine> {
public:
    HttpEngine();
    ~HttpEngine() override;

    // Queues the job's transfer of `url`; the job hears back through began(),
    // received(), heard() and ended().
    void enqueue(FetchJob* job, const QUrl& url, qint64 maxBytes);
    // Drops the job's transfer, queued or running; nothing more is reported to it.
    void cancel(FetchJob* job);

private:
    static int onSocket(CURL* easy, curl_socket_t fd, int what, void* engine, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* engine);
    static size_t onBody(char* data, size_t, size_t size, void* transfer);
    static size_t onHeader(char* data, size_t, size_t size, void* transfer);
    void watch(curl_socket_t fd, bool read, bool write);
    void unwatch(curl_socket_t fd);
    void act(curl_socket_t fd, int events);
    void startWaiting();
    bool begin(Transfer* t);
    void release(Transfer* t);
    void collect();

    CURLM* m_multi = nullptr;
    QTimer m_timer;
    struct Watch;
    QHash<curl_socket_t, std::shared_ptr<Watch>> m_watches;
    std::list<std::unique_ptr<Transfer>> m_transfers; // waiting and running, in order
    QHash<QString, int> m_runningPerHost;
};

} // namespace detail
} // namespace platform
