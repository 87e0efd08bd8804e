#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QSaveFile;
class StatusPanels;

namespace platform {

class SettingsStore;
namespace detail {
class HttpEngine;
}

// Caps on what a fetch may store: text lists from servers, and images.
constexpr qint64 TextListMaxBytes = qint64(1) << 20;
constexpr qint64 ImageMaxBytes = qint64(64) << 20;
// Seconds without any data before a transfer is given up; settings key "FetchTimeout".
// The clock runs only while the transfer is under way (connecting included), never
// while it waits for a free connection.
constexpr int DefaultFetchTimeoutSeconds = 30;
// Every transfer also has an overall limit, counted from its start: the settings key
// "FetchDeadline" (seconds, default 60) plus the time the cap takes at
// DeadlineBytesPerSecond. Text lists and link pages get 68 s, images 572 s.
constexpr int DefaultFetchDeadlineSeconds = 60;
constexpr qint64 DeadlineBytesPerSecond = 128 * 1024;
// Transfers to one host that run at once; the others wait their turn.
constexpr int ConnectionsPerHost = 6;

// Lets the web views and Qt's own network code follow the system's proxy settings
// (http_proxy, https_proxy, no_proxy and the desktop's). Fetches always do.
void useSystemProxies();

// One HTTP(S) transfer of a URL into a file (or the copy of a file: address inside the
// shipped copy of the vendor's site, shippedSiteFolder()), started at once or, when its host
// already has ConnectionsPerHost transfers running, as soon as one ends. The body goes to a
// temporary file beside the target and is moved over the target only by wait(), and
// only when the transfer provably completed (the announced length, or the last chunk,
// or a clean close where neither was announced): a failed, cut-off or abandoned
// transfer leaves the target as it was. Redirects are followed, never from https to
// http; certificates are verified; the system's proxy is used.
class FetchJob : public QObject {
    Q_OBJECT
public:
    ~FetchJob() override;

    QString url() const { return m_url; }
    QString target() const { return m_target; }
    bool isFinished() const { return m_state != State::Running; }
    // True once the whole body arrived (it is not yet at the target before wait()).
    bool succeeded() const { return m_state == State::Complete || m_state == State::Stored; }
    QString errorString() const { return m_error; }
    // True when the transfer failed because the server's name could not be looked up.
    bool hostNotFound() const { return m_hostNotFound; }
    QString host() const;

    // Blocks until the transfer has ended, letting events other than user input run
    // (clicks and keys stay queued), then stores the body at the target. True when the
    // complete body is now the target's whole content. Later calls give the same answer.
    bool wait();

    // Gives the transfer up; nothing is stored.
    void abort();

signals:
    void finished(); // the transfer ended, well or not

private:
    friend class HttpFetcher;
    friend class detail::HttpEngine;
    enum class State { Running, Complete, Failed, Stored };
    FetchJob(std::shared_ptr<detail::HttpEngine> engine, const QString& url, const QString& target,
             qint64 maxBytes, int timeoutMs, int deadlineMs);

    // Called by the engine.
    void began();
    bool received(const char* data, qint64 size); // false ends the transfer
    void heard();
    void ended(bool transferred, long httpStatus, bool hostNotFound, const QString& why);

    void copySiteFile(const QString& path);
    void fail(const QString& why);

    std::shared_ptr<detail::HttpEngine> m_engine;
    QString m_url;
    QString m_target;
    qint64 m_maxBytes;
    qint64 m_received = 0;
    State m_state = State::Running;
    QString m_error;
    QString m_stopReason; // why received() ended the transfer
    bool m_hostNotFound = false;
    QTimer m_idle;
    QTimer m_deadline;
    std::unique_ptr<QSaveFile> m_file;
};

// The program's fetches of remote files. Every call runs on the GUI thread; the
// blocking ones return when the transfer has ended or timed out.
class HttpFetcher {
public:
    // The time-outs are read from `settings` at each transfer; without settings they
    // are the defaults.
    explicit HttpFetcher(const SettingsStore* settings = nullptr);
    ~HttpFetcher();
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    int timeoutMs() const;
    // The overall limit of a transfer capped at `maxBytes`.
    int deadlineMs(qint64 maxBytes) const;

    // Starts a transfer; wait on the job for its answer. Many may run at once.
    std::unique_ptr<FetchJob> start(const QString& url, const QString& localFile,
                                    qint64 maxBytes = ImageMaxBytes);

    // Fetches `url` and stores its body at `localFile`. True only for a complete body
    // now at the path; any failure (no connection, error status, time-out, cut-off
    // body, too large, a path that cannot be written) gives false and leaves an
    // existing file as it was.
    bool DownloadFile(const QString& url, const QString& localFile,
                      qint64 maxBytes = ImageMaxBytes);

    // DownloadFile for the latest-image viewer: on failure status panel 1 reads
    // "Error Downloading @ " and the date and time; after success pending events run
    // once. The answer may be ignored: callers test the file itself.
    bool DownloadImage(const QString& url, const QString& saveFN, StatusPanels* status);

private:
    void failSiblings(FetchJob* failed);

    const SettingsStore* m_settings;
    std::shared_ptr<detail::HttpEngine> m_engine;
    std::unique_ptr<QObject> m_context; // drops the job connections with the fetcher
    QList<QPointer<FetchJob>> m_running;
};

// Date and time in the user's short date form followed by the time with seconds.
QString generalDateText(const QDateTime& when);

} // namespace platform
