#include "platform/Http.h"

#include "platform/Desktop.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/StatusPanels.h"
#include "platform/Version.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace platform {

namespace {
constexpr int kMaxRedirects = 10;
}

FetchJob::FetchJob(QNetworkAccessManager* manager, const QString& url, const QString& target,
                   qint64 maxBytes, int timeoutMs)
    : m_url(url), m_target(target), m_maxBytes(maxBytes) {
    // Tolerant: the vendor's user channel list has a blank in its path, which goes out
    // percent-encoded.
    const QUrl address(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Reported from the event loop, so a caller connecting to finished() sees it.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("Not an HTTP address")); });
        return;
    }
    m_file = std::make_unique<QSaveFile>(resolveText(target));
    m_file->setDirectWriteFallback(false);
    if (target.isEmpty() || !m_file->open(QIODevice::WriteOnly)) {
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("Cannot write the file")); });
        return;
    }

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Skyvane/") + versionText());
    m_reply = manager->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            fail(QStringLiteral("Too large"));
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &FetchJob::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FetchJob::onFinished);
}

FetchJob::~FetchJob() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // An uncommitted QSaveFile discards its temporary file.
}

void FetchJob::onReadyRead() {
    if (m_state != State::Running || !m_reply || !m_reply->isOpen())
        return;
    const QByteArray chunk = m_reply->readAll();
    m_received += chunk.size();
    if (m_received > m_maxBytes) {
        fail(QStringLiteral("Too large"));
        return;
    }
    if (m_file->write(chunk) != chunk.size())
        fail(m_file->errorString());
}

void FetchJob::onFinished() {
    if (m_state != State::Running || !m_reply)
        return;
    onReadyRead();
    if (m_state != State::Running)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        m_hostNotFound = m_reply->error() == QNetworkReply::HostNotFoundError;
        fail(m_reply->errorString());
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    // A body shorter than announced is a cut-off transfer, whatever the socket said.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_received) {
        fail(QStringLiteral("Incomplete body"));
        return;
    }
    m_reply->deleteLater();
    m_reply = nullptr;
    m_state = State::Complete;
    emit finished();
}

void FetchJob::fail(const QString& why) {
    if (m_state != State::Running)
        return;
    m_state = State::Failed;
    m_error = why;
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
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
        if (m_state == State::Running)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (m_state == State::Complete) {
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
    : m_settings(settings), m_context(std::make_unique<QObject>()) {}

HttpFetcher::~HttpFetcher() = default;

int HttpFetcher::timeoutMs() const {
    if (m_settings) {
        bool ok = false;
        const double seconds = m_settings->get(QStringLiteral("FetchTimeout")).toDouble(&ok);
        // At most a day: a larger figure (or "inf") does not fit the timer's int.
        if (ok && seconds > 0)
            return int(std::clamp(seconds * 1000, 1.0, 86400000.0));
    }
    return DefaultFetchTimeoutSeconds * 1000;
}

QNetworkAccessManager* HttpFetcher::manager() {
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();
    return m_manager.get();
}

std::unique_ptr<FetchJob> HttpFetcher::start(const QString& url, const QString& localFile,
                                             qint64 maxBytes) {
    std::unique_ptr<FetchJob> job(new FetchJob(manager(), url, localFile, maxBytes, timeoutMs()));
    FetchJob* raw = job.get();
    m_running.removeAll(nullptr);
    m_running.append(raw);
    QObject::connect(raw, &FetchJob::finished, m_context.get(), [this, raw] {
        m_running.removeAll(raw);
        if (raw->hostNotFound())
            failSiblings(raw);
    });
    return job;
}

void HttpFetcher::failSiblings(FetchJob* failed) {
    // Qt keeps requests queued behind a failed name lookup waiting until their time-out
    // (half a minute for a harvest while offline); they would fail the same way.
    const QString host = failed->host();
    const QString why = failed->errorString();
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
