#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class StatusPanels;

namespace platform {

class SettingsStore;

// Caps on what a fetch may store: text lists from servers, and images.
constexpr qint64 TextListMaxBytes = qint64(1) << 20;
constexpr qint64 ImageMaxBytes = qint64(64) << 20;
// Seconds without any data before a transfer is given up; settings key "FetchTimeout".
constexpr int DefaultFetchTimeoutSeconds = 30;

// One HTTP(S) transfer of a URL into a file, started at once; a file: address inside
// the shipped copy of the vendor's site (shippedSiteFolder()) is read the same way. The
// body goes to a temporary file beside the target and is moved over the target only by
// wait(), and only when the transfer completed: a failed, cut-off or abandoned transfer
// leaves the target as it was. Redirects are followed.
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
    enum class State { Running, Complete, Failed, Stored };
    FetchJob(QNetworkAccessManager* manager, const QString& url, const QString& target,
             qint64 maxBytes, int timeoutMs);
    void onReadyRead();
    void onFinished();
    void fail(const QString& why);

    QString m_url;
    QString m_target;
    qint64 m_maxBytes;
    qint64 m_received = 0;
    State m_state = State::Running;
    QString m_error;
    bool m_hostNotFound = false;
    bool m_localFile = false; // a file of the shipped site: there is no HTTP status
    QNetworkReply* m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
};

// The program's fetches of remote files. Every call runs on the GUI thread; the
// blocking ones return when the transfer has ended or timed out.
class HttpFetcher {
public:
    // The time-out is read from `settings` at each transfer; without settings it is the
    // default.
    explicit HttpFetcher(const SettingsStore* settings = nullptr);
    ~HttpFetcher();
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    int timeoutMs() const;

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

    QNetworkAccessManager* manager();

private:
    void failSiblings(FetchJob* failed);

    const SettingsStore* m_settings;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<QObject> m_context; // drops the job connections with the fetcher
    QList<QPointer<FetchJob>> m_running;
};

// Date and time in the user's short date form followed by the time with seconds.
QString generalDateText(const QDateTime& when);

} // namespace platform
