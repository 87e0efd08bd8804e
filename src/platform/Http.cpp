/*
 * Runs single file fetches and stores their bodies atomically. HttpFetcher makes each FetchJob
 * with time limits read from the settings and hands it the shared HttpEngine, which reports back
 * through began(), received(), heard() and ended(). A file: address inside the shipped site is
 * copied instead, from the event loop. The body goes to a QSaveFile that only wait() commits and
 * fail() discards. HttpFetcher tracks running jobs so that a failed host lookup ends the other
 * running jobs for that host at once.
 */
#include "platform/Http.h"

#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/HttpEngine.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/StatusPanels.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkProxyFactory>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Tolerant: the vendor's user channel list has a blank in its path ("User channels.dat"),
// which goes out percent-encoded (or names the file of the shipped site).
QUrl fetchAddress(const QString& url) {
    // Trimming drops surrounding whitespace; TolerantMode accepts such raw blanks instead of
    // rejecting the address.
    return QUrl(url.trimmed(), QUrl::TolerantMode);
}

// A file of the shipped site: file: with no host (a host names another machine's share),
// an absolute path, and inside the site folder once links and ".." are resolved. Addresses
// taken from servers' lists thus never read other local files.
bool isShippedSiteFile(const QUrl& address) {
    if (!address.isValid() || !address.isLocalFile() || !address.host().isEmpty() ||
        !address.path().startsWith(u'/'))
        return false;
    // Canonical paths resolve links and "..", and are empty for a missing file, which the test
    // below rejects; the trailing slash keeps a sibling folder such as "site2" from matching
    // "site".
    const QString site = QFileInfo(shippedSiteFolder()).canonicalFilePath();
    const QString file = QFileInfo(address.toLocalFile()).canonicalFilePath();
    return !site.isEmpty() && !file.isEmpty() && file.startsWith(site + u'/');
}

} // namespace

void useSystemProxies() {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

FetchJob::FetchJob(std::shared_ptr<detail::HttpEngine> engine, const QString& url,
                   const QString& target, qint64 maxBytes, int timeoutMs, int deadlineMs)
    : m_engine(std::move(engine)), m_url(url), m_target(target), m_maxBytes(maxBytes) {
    // The idle clock is restarted by every header line and body chunk, while the deadline runs
    // once; neither starts here, only in began().
    m_idle.setSingleShot(true);
    m_idle.setInterval(timeoutMs);
    connect(&m_idle, &QTimer::timeout, this, [this, timeoutMs] {
        fail(QStringLiteral("Nothing received for %1 ms").arg(timeoutMs));
    });
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(deadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, [this, deadlineMs] {
        fail(QStringLiteral("Not complete after %1 ms").arg(deadlineMs));
    });

    const QUrl address = fetchAddress(url);
    const bool siteFile = isShippedSiteFile(address);
    const QString scheme = address.scheme().toLower();
    if (!siteFile && (!address.isValid() || address.host().isEmpty() ||
                      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))) {
        // Reported from the event loop, so a caller connecting to finished() sees it.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("Not an HTTP address")); });
        return;
    }
    m_file = std::make_unique<QSaveFile>(resolveText(target));
    // Without direct-write fallback, a folder where no temporary file can be made fails the open
    // instead of writing into the target itself.
    m_file->setDirectWriteFallback(false);
    if (target.isEmpty() || !m_file->open(QIODevice::WriteOnly)) {
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("Cannot write the file")); });
        return;
    }
    if (siteFile) {
        QTimer::singleShot(0, this, [this, path = address.toLocalFile()] { copySiteFile(path); });
        return;
    }
    // The engine may begin the transfer at once, calling began() before this constructor returns.
    m_engine->enqueue(this, address, maxBytes);
}

void FetchJob::copySiteFile(const QString& path) {
    if (m_state != State::Running || !m_file)
        return;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        fail(source.errorString());
        return;
    }
    if (source.size() > m_maxBytes) {
        fail(QStringLiteral("Too large"));
        return;
    }
    const QByteArray body = source.readAll();
    if (source.error() != QFileDevice::NoError || m_file->write(body) != body.size()) {
        fail(QStringLiteral("Cannot copy the file"));
        return;
    }
    m_received = body.size();
    m_state = State::Complete;
    emit finished();
}

FetchJob::~FetchJob() {
    m_engine->cancel(this);
    // An uncommitted QSaveFile discards its temporary file.
}

void FetchJob::began() {
    // Both clocks start only now: waiting for a connection never counts.
    m_idle.start();
    m_deadline.start();
}

void FetchJob::heard() {
    m_idle.start();
}

bool FetchJob::received(const char* data, qint64 size) {
    if (m_state != State::Running || !m_file)
        return false;
    heard();
    // Bytes are counted before writing, so the chunk that crosses the cap is never written: with a
    // 1 MiB cap, a 600 KiB chunk after 500 KiB stops the transfer.
    m_received += size;
    if (m_received > m_maxBytes) {
        m_stopReason = QStringLiteral("Too large");
        // Returning false makes the engine end the transfer with a write error; the reason kept
        // here replaces libcurl's text in ended().
        return false;
    }
    if (m_file->write(data, size) != size) {
        m_stopReason = m_file->errorString();
        return false;
    }
    return true;
}

void FetchJob::ended(bool transferred, long httpStatus, bool hostNotFound, const QString& why) {
    if (m_state != State::Running)
        return;
    if (!transferred) {
        m_hostNotFound = hostNotFound;
        fail(m_stopReason.isEmpty() ? why : m_stopReason);
        return;
    }
    // The status is the last response's, after any redirects; any status outside 2xx, such as 404,
    // fails.
    if (httpStatus < 200 || httpStatus > 299) {
        fail(QStringLiteral("HTTP status %1").arg(httpStatus));
        return;
    }
    m_idle.stop();
    m_deadline.stop();
    m_state = State::Complete;
    emit finished();
}

// Only the first end counts: a later fail() or ended(), such as a time-out after abort(), does
// nothing.
void FetchJob::fail(const QString& why) {
    if (m_state != State::Running)
        return;
    m_state = State::Failed;
    m_error = why;
    m_idle.stop();
    m_deadline.stop();
    m_engine->cancel(this);
    // cancelWriting() makes any commit fail, and dropping the file deletes its temporary copy, so
    // the target stays as it was.
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
    emit finished();
}

QString FetchJob::host() const {
    return QUrl(m_url.trimmed()).host().toLower();
}

void FetchJob::abort() {
    fail(QStringLiteral("Aborted"));
}

bool FetchJob::wait() {
    if (m_state == State::Running) {
        QEventLoop loop;
        connect(this, &FetchJob::finished, &loop, &QEventLoop::quit);
        // The nested loop runs timers, sockets and other jobs' signals; only user input is held
        // back.
        if (m_state == State::Running)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (m_state == State::Complete) {
        // commit() moves the temporary file over the target; a failed commit turns the job Failed
        // with the file's error, and the file object is dropped either way, so later calls only
        // read the state.
        if (m_file && m_file->commit()) {
            m_state = State::Stored;
        } else {
            m_state = State::Failed;
            m_error = m_file ? m_file->errorString() : QStringLiteral("Cannot write the file");
        }
        m_file.reset();
    }
    return m_state == State::Stored;
}

HttpFetcher::HttpFetcher(const SettingsStore* settings)
    : m_settings(settings), m_engine(std::make_shared<detail::HttpEngine>()),
      m_context(std::make_unique<QObject>()) {}

HttpFetcher::~HttpFetcher() = default;

namespace {

// A positive number of seconds from the settings, in milliseconds; 0 when not set.
int settingMs(const SettingsStore* settings, const QString& key) {
    if (!settings)
        return 0;
    // Example: "2.5" gives 2500 ms, "0.0001" is raised to 1 ms, and "0", "-3" or "abc" give 0,
    // which callers read as not set; the upper bound is one day.
    bool ok = false;
    const double seconds = settings->get(key).toDouble(&ok);
    if (!ok || !(seconds > 0))
        return 0;
    return int(std::clamp(seconds * 1000, 1.0, 24.0 * 3600 * 1000));
}

} // namespace

int HttpFetcher::timeoutMs() const {
    const int ms = settingMs(m_settings, QStringLiteral("FetchTimeout"));
    return ms > 0 ? ms : DefaultFetchTimeoutSeconds * 1000;
}

int HttpFetcher::deadlineMs(qint64 maxBytes) const {
    int base = settingMs(m_settings, QStringLiteral("FetchDeadline"));
    if (base <= 0)
        base = DefaultFetchDeadlineSeconds * 1000;
    // A 1 MiB cap adds 8000 ms to the base; a negative cap adds nothing, and the sum is kept
    // within int.
    const qint64 forCap = std::max<qint64>(0, maxBytes) * 1000 / DeadlineBytesPerSecond;
    return int(std::min<qint64>(base + forCap, std::numeric_limits<int>::max()));
}

std::unique_ptr<FetchJob> HttpFetcher::start(const QString& url, const QString& localFile,
                                             qint64 maxBytes) {
    std::unique_ptr<FetchJob> job(
        new FetchJob(m_engine, url, localFile, maxBytes, timeoutMs(), deadlineMs(maxBytes)));
    FetchJob* raw = job.get();
    // Drops entries of jobs deleted while running: their destructor cancels without emitting
    // finished(), so only a null pointer remains.
    m_running.removeAll(nullptr);
    m_running.append(raw);
    // The lambda belongs to m_context, so once the fetcher is gone a job's finished() no longer
    // reaches it.
    QObject::connect(raw, &FetchJob::finished, m_context.get(), [this, raw] {
        m_running.removeAll(raw);
        if (raw->hostNotFound())
            failSiblings(raw);
    });
    return job;
}

void HttpFetcher::failSiblings(FetchJob* failed) {
    // Transfers waiting for the same unknown host would fail the same way, one after
    // another (half a minute each for a harvest while offline).
    const QString host = failed->host();
    const QString why = failed->errorString();
    // A copy: fail() emits finished(), whose handler removes the job from m_running and, with
    // m_hostNotFound set, calls back into this method for that job.
    const QList<QPointer<FetchJob>> running = m_running;
    for (const QPointer<FetchJob>& job : running) {
        if (job && !job->isFinished() && job->host() == host) {
            job->m_hostNotFound = true;
            job->fail(why);
        }
    }
}

bool HttpFetcher::DownloadFile(const QString& url, const QString& localFile, qint64 maxBytes) {
    return start(url, localFile, maxBytes)->wait();
}

bool HttpFetcher::DownloadImage(const QString& url, const QString& saveFN, StatusPanels* status) {
    if (!DownloadFile(url, saveFN, ImageMaxBytes)) {
        if (status)
            status->setPanelText(1, QStringLiteral("Error Downloading @ ") +
                                        generalDateText(QDateTime::currentDateTime()));
        return false;
    }
    DoEvents();
    return true;
}

QString generalDateText(const QDateTime& when) {
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long form may carry the time zone ("t"); the general form has none.
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.simplified();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat);
}

} // namespace platform
