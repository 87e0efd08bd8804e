#include "platform/StreamPlayer.h"

#include "platform/Paths.h"

#include <QAudio>
#include <QAudioOutput>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <algorithm>
#include <limits>

namespace {

constexpr PlayState kStopped = PlayState::Stopped;
constexpr PlayState kContacting = PlayState::Contacting;
constexpr PlayState kBuffering = PlayState::Buffering;
constexpr PlayState kPlaying = PlayState::Playing;
constexpr PlayState kPaused = PlayState::Paused;

constexpr int kErrorSeverity = 2;
constexpr int kDefaultContactTimeoutMs = 30000;
constexpr int kSizeProbeTimeoutMs = 10000;

qint32 clampToInt32(qint64 v) {
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

// A link is an address when it starts with a scheme of two letters or more ("http:",
// "rtsp:", "file:"); anything else is a path, Windows-style or native.
QUrl mediaUrl(const QString& link) {
    const QString text = link.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    if (scheme.match(text).hasMatch())
        return QUrl(text, QUrl::TolerantMode);
    return QUrl::fromLocalFile(platform::resolveText(text));
}

QString fallbackErrorText(QMediaPlayer::Error error, const QString& link) {
    switch (error) {
    case QMediaPlayer::FormatError:
        return QStringLiteral("The stream's format is not supported: %1").arg(link);
    case QMediaPlayer::NetworkError:
        return QStringLiteral("A network error stopped the stream: %1").arg(link);
    case QMediaPlayer::AccessDeniedError:
        return QStringLiteral("Access to the stream was refused: %1").arg(link);
    default:
        return QStringLiteral("The stream could not be played: %1").arg(link);
    }
}

// The picture area; in full-screen view Esc or a double click brings it back.
class PictureWidget : public QVideoWidget {
public:
    using QVideoWidget::QVideoWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (isFullScreen() && event->key() == Qt::Key_Escape) {
            setFullScreen(false);
            event->accept();
            return;
        }
        QVideoWidget::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (isFullScreen()) {
            setFullScreen(false);
            return;
        }
        QVideoWidget::mouseDoubleClickEvent(event);
    }
};

} // namespace

struct StreamPlayer::Private {
    StreamPlayer* q;
    QMediaPlayer* player = nullptr;
    QAudioOutput* audio = nullptr;
    PictureWidget* picture = nullptr;
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> sizeProbe;
    QTimer contactTimer;

    QString link;
    QString controls;
    bool autoStart = false;
    bool loaded = false;    // the player holds `link` as its source
    bool failed = false;    // the current attempt raised its error
    bool prerolled = false; // the backend has loaded the clip: duration, picture known
    PlayState state = kStopped;
    int lastPercent = -1;
    int batch = 0; // >0 while one of our own calls drives the player
    qint16 volume = 100;
    bool keepAspect = true;

    QString titleText;
    qint64 declaredBitrate = 0;
    qint64 clipBytes = -1;

    void ensurePlayer();
    void applyVolume();
    PlayState mappedState() const;
    void updateState();
    void beginBatch() { ++batch; }
    void endBatch() {
        if (--batch == 0)
            updateState();
    }
    void unload();
    void resetClipInfo();
    void probeSize(const QUrl& url);
    void raiseError(QMediaPlayer::Error error, const QString& text);
    void onMetaData();
    void onBufferProgress(float progress);
    qint64 averageFromSize() const;
};

// The media backend is set up on first use: it costs start-up time, and a program that
// plays nothing at start need not pay for it.
void StreamPlayer::Private::ensurePlayer() {
    if (player)
        return;
    picture = new PictureWidget(q);
    picture->setAspectRatioMode(keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    q->layout()->addWidget(picture);
    q->setFocusProxy(picture);

    player = new QMediaPlayer(q);
    audio = new QAudioOutput(q);
    player->setAudioOutput(audio);
    player->setVideoOutput(picture);
    applyVolume();

    QObject::connect(player, &QMediaPlayer::playbackStateChanged, q, [this] { updateState(); });
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, q,
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::LoadedMedia && loaded)
                             prerolled = true;
                         updateState();
                     });
    QObject::connect(player, &QMediaPlayer::positionChanged, q, [this](qint64 position) {
        if (position > 0 && loaded && !prerolled) {
            prerolled = true;
            updateState();
        }
    });
    QObject::connect(player, &QMediaPlayer::bufferProgressChanged, q,
                     [this](float progress) { onBufferProgress(progress); });
    QObject::connect(player, &QMediaPlayer::metaDataChanged, q, [this] { onMetaData(); });
    QObject::connect(player, &QMediaPlayer::errorOccurred, q,
                     [this](QMediaPlayer::Error error, const QString& text) {
                         if (error != QMediaPlayer::NoError)
                             raiseError(error, text);
                     });
}

void StreamPlayer::Private::applyVolume() {
    if (!audio)
        return;
    // The slider is perceptual; the output wants a linear factor.
    audio->setVolume(float(QAudio::convertVolume(volume / 100.0, QAudio::LogarithmicVolumeScale,
                                                 QAudio::LinearVolumeScale)));
}

PlayState StreamPlayer::Private::mappedState() const {
    if (!loaded || failed)
        return kStopped;
    switch (player->playbackState()) {
    case QMediaPlayer::StoppedState:
        return kStopped;
    case QMediaPlayer::PausedState:
        return kPaused;
    case QMediaPlayer::PlayingState:
        break;
    }
    switch (player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
        return kContacting;
    case QMediaPlayer::LoadedMedia:
        // Reported between a first "buffered" and the start of playback.
        return state == kStopped || state == kPaused ? kContacting : state;
    case QMediaPlayer::BufferingMedia:
        // Enough data to go on playing; only a first fill counts as buffering.
        return state == kPlaying ? kPlaying : kBuffering;
    case QMediaPlayer::StalledMedia:
        return kBuffering;
    case QMediaPlayer::BufferedMedia:
        // A fill can complete before the clip is loaded; until then whether it shows a
        // picture and how long it lasts are not known, and listeners ask for both.
        return prerolled ? kPlaying : kBuffering;
    case QMediaPlayer::EndOfMedia:
    case QMediaPlayer::InvalidMedia:
        return kStopped;
    }
    return kStopped;
}

void StreamPlayer::Private::updateState() {
    if (batch > 0)
        return;
    if (loaded && !failed && player->mediaStatus() == QMediaPlayer::InvalidMedia &&
        player->playbackState() != QMediaPlayer::StoppedState) {
        raiseError(QMediaPlayer::FormatError, QString());
        return;
    }
    const PlayState next = mappedState();
    if (next == state)
        return;
    if (next == kPlaying && lastPercent != 100) {
        // Local clips need no buffering, but listeners still learn the fill is complete.
        lastPercent = 100;
        emit q->bufferingProgress(0, 100);
    }
    state = next;
    if (state == kContacting || state == kBuffering)
        contactTimer.start();
    else
        contactTimer.stop();
    emit q->playStateChanged(state);
}

void StreamPlayer::Private::unload() {
    contactTimer.stop();
    if (sizeProbe)
        sizeProbe->abort();
    if (loaded) {
        loaded = false;
        // Dropping the source closes the connection at once; the backend's own stop
        // waits for the pipeline to settle.
        player->setSource(QUrl());
    }
}

void StreamPlayer::Private::resetClipInfo() {
    titleText.clear();
    prerolled = false;
    declaredBitrate = 0;
    clipBytes = -1;
    lastPercent = -1;
}

// The backend reports no byte counts, so the clip's size (with its duration) gives the
// average rate when the stream declares no bit rate of its own.
void StreamPlayer::Private::probeSize(const QUrl& url) {
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        clipBytes = info.isFile() ? info.size() : -1;
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    if (!network)
        network = new QNetworkAccessManager(q);
    QNetworkRequest request(url);
    request.setTransferTimeout(kSizeProbeTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network->head(request);
    sizeProbe = reply;
    QObject::connect(reply, &QNetworkReply::finished, q, [this, reply] {
        reply->deleteLater();
        if (reply != sizeProbe || reply->error() != QNetworkReply::NoError)
            return;
        bool ok = false;
        const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && size > 0)
            clipBytes = size;
    });
}

void StreamPlayer::Private::raiseError(QMediaPlayer::Error error, const QString& text) {
    if (failed || !loaded)
        return; // the backend reports one failure as several errors
    failed = true;
    const QString source = link;
    const QString message =
        text.trimmed().isEmpty() ? fallbackErrorText(error, source) : text.trimmed();
    // The backend stays "playing" after an error; drop the pipeline once its own
    // signal handling is over.
    QTimer::singleShot(0, q, [this] {
        if (failed)
            unload();
    });
    contactTimer.stop();
    if (state != kStopped) {
        state = kStopped;
        emit q->playStateChanged(state);
    }
    emit q->errorOccurred(kErrorSeverity, int(error), 0, source, QString(), message);
}

void StreamPlayer::Private::onMetaData() {
    const QMediaMetaData meta = player->metaData();
    const qint64 audioRate = meta.value(QMediaMetaData::AudioBitRate).toLongLong();
    const qint64 videoRate = meta.value(QMediaMetaData::VideoBitRate).toLongLong();
    declaredBitrate = qMax<qint64>(0, audioRate) + qMax<qint64>(0, videoRate);
    const QString title = meta.stringValue(QMediaMetaData::Title).trimmed();
    if (!title.isEmpty() && title != titleText) {
        titleText = title;
        emit q->textNotification(title);
    }
}

void StreamPlayer::Private::onBufferProgress(float progress) {
    if (!loaded || failed || player->playbackState() != QMediaPlayer::PlayingState)
        return; // the backend refills after a stop as well; nobody is waiting for that
    const int percent = std::clamp(qRound(progress * 100), 0, 100);
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    if (state == kContacting || state == kBuffering)
        contactTimer.start();
    emit q->bufferingProgress(0, percent);
}

qint64 StreamPlayer::Private::averageFromSize() const {
    const qint64 duration = player->duration();
    if (clipBytes <= 0 || duration <= 0)
        return 0;
    return clipBytes * 8000 / duration;
}

StreamPlayer::StreamPlayer(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    d->q = this;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    d->contactTimer.setSingleShot(true);
    d->contactTimer.setInterval(kDefaultContactTimeoutMs);
    connect(&d->contactTimer, &QTimer::timeout, this, [this] {
        const QString host = mediaUrl(d->link).host();
        d->raiseError(
            QMediaPlayer::NetworkError,
            QStringLiteral("No answer while contacting %1").arg(host.isEmpty() ? d->link : host));
    });
}

StreamPlayer::~StreamPlayer() {
    // The player goes first, while its outputs still exist, and tells us nothing more.
    d->contactTimer.stop();
    if (d->player) {
        d->player->disconnect(this);
        delete d->player;
        d->player = nullptr;
    }
    if (d->sizeProbe) {
        d->sizeProbe->disconnect(this);
        d->sizeProbe->abort();
    }
}

void StreamPlayer::setSource(const QString& link) {
    d->link = link;
    if (d->autoStart)
        play();
}

QString StreamPlayer::source() const {
    return d->link;
}

void StreamPlayer::setAutoStart(bool on) {
    d->autoStart = on;
}

bool StreamPlayer::autoStart() const {
    return d->autoStart;
}

void StreamPlayer::setControls(const QString& controls) {
    d->controls = controls;
}

void StreamPlayer::play() {
    if (d->link.trimmed().isEmpty())
        return;
    const QUrl url = mediaUrl(d->link);
    d->ensurePlayer();
    d->beginBatch();
    if (d->failed || !d->loaded || d->player->source() != url) {
        d->unload();
        d->failed = false;
        d->resetClipInfo();
        if (!url.isValid()) {
            d->endBatch();
            emit errorOccurred(kErrorSeverity, int(QMediaPlayer::ResourceError), 0, d->link,
                               QString(),
                               QStringLiteral("Invalid stream address: %1").arg(d->link));
            return;
        }
        d->player->setSource(url);
        d->loaded = true;
        d->probeSize(url);
    }
    d->player->play();
    d->endBatch();
}

void StreamPlayer::pause() {
    if (!d->loaded || d->failed)
        return;
    d->beginBatch();
    d->player->pause();
    d->endBatch();
}

void StreamPlayer::stop() {
    d->beginBatch();
    d->unload();
    d->failed = false;
    d->endBatch();
}

void StreamPlayer::fullScreen() {
    d->ensurePlayer();
    d->picture->setFullScreen(true);
}

void StreamPlayer::setMaintainAspect(bool keep) {
    d->keepAspect = keep;
    if (d->picture)
        d->picture->setAspectRatioMode(keep ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
}

void StreamPlayer::setVolume(qint16 volume) {
    d->volume = std::clamp<qint16>(volume, 0, 100);
    d->applyVolume();
}

qint16 StreamPlayer::volume() const {
    return d->volume;
}

void StreamPlayer::seek(qint32 positionMs) {
    if (!d->loaded || d->failed || !d->player->isSeekable())
        return;
    d->player->setPosition(qMax<qint64>(0, positionMs));
}

PlayState StreamPlayer::playState() const {
    return d->state;
}

qint32 StreamPlayer::position() const {
    return d->loaded ? clampToInt32(d->player->position()) : 0;
}

qint32 StreamPlayer::length() const {
    return d->loaded ? clampToInt32(d->player->duration()) : 0;
}

// The rate the stream declares for itself, else the clip's average.
qint32 StreamPlayer::bandwidth() const {
    if (!d->loaded)
        return 0;
    return clampToInt32(d->declaredBitrate > 0 ? d->declaredBitrate : d->averageFromSize());
}

// The clip's average (bytes over duration), else the declared rate.
qint32 StreamPlayer::bandwidthAverage() const {
    if (!d->loaded)
        return 0;
    const qint64 average = d->averageFromSize();
    return clampToInt32(average > 0 ? average : d->declaredBitrate);
}

int StreamPlayer::hasVideo() const {
    return d->loaded && d->player->hasVideo() ? 1 : 0;
}

QString StreamPlayer::title() const {
    return d->titleText;
}

void StreamPlayer::setContactTimeout(int ms) {
    d->contactTimer.setInterval(qMax(1, ms));
}

int StreamPlayer::contactTimeout() const {
    return d->contactTimer.interval();
}
