#include "platform/StreamPlayer.h"

#include "platform/Paths.h"
#include "platform/StreamReadings.h"
#include "platform/VideoViews.h"

#include <mpv/client.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <optional>

using streamreadings::clampToInt32;

namespace {

constexpr int kErrorSeverity = 2;
constexpr int kDefaultContactTimeoutMs = 30000;
constexpr int kRatePollMs = 500;

// Error codes of the error event.
constexpr int kErrorInvalidAddress = 1;
constexpr int kErrorNoAnswer = 2;
constexpr int kErrorEngine = 3;

// Schemes a channel may name: network streams and local files. Others reach devices or
// the engine's own pseudo-protocols, which a channel list has no business opening.
const QStringList& allowedSchemes() {
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("rtsp"), QStringLiteral("rtsps"),
                                     QStringLiteral("rtmp"), QStringLiteral("rtmps"),
                                     QStringLiteral("mms"),  QStringLiteral("mmsh"),
                                     QStringLiteral("mmst"), QStringLiteral("file")};
    return schemes;
}

// What the engine is asked to open for a channel's link: the address itself, or a
// native path for a Windows-style or native path. Empty when it may not be opened.
QString engineTarget(const QString& link) {
    const QString text = link.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]+):"));
    const QRegularExpressionMatch m = scheme.match(text);
    if (!m.hasMatch())
        return platform::resolveText(text);
    if (!allowedSchemes().contains(m.captured(1).toLower()))
        return {};
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    return url.isLocalFile() ? url.toLocalFile() : text;
}

QVariant fromNode(const mpv_node& node) {
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list << fromNode(node.u.list->values[i]);
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), fromNode(node.u.list->values[i]));
        return map;
    }
    default:
        return {};
    }
}

// Properties the player follows. Change events keep them current; a stream that opens
// asks for each afresh, since the engine reports no change when a value equals the one
// it reported for the stream before.
struct Followed {
    const char* name;
    mpv_format format;
    bool askOnOpen;
};

constexpr Followed kFollowed[] = {
    {"duration", MPV_FORMAT_DOUBLE, true},
    {"seekable", MPV_FORMAT_FLAG, true},
    {"track-list", MPV_FORMAT_NODE, true},
    {"metadata", MPV_FORMAT_NODE, true},
    {"demuxer-start-time", MPV_FORMAT_DOUBLE, true},
    {"paused-for-cache", MPV_FORMAT_FLAG, false},
    {"cache-buffering-state", MPV_FORMAT_INT64, false},
    {"time-pos", MPV_FORMAT_DOUBLE, false},
    {"video-bitrate", MPV_FORMAT_DOUBLE, false},
    {"audio-bitrate", MPV_FORMAT_DOUBLE, false},
};

// Replies to our own requests carry their kind and the stream generation they belong to.
enum class Request : quint64 { Load = 1, RatePoll = 2, Refresh = 3, Other = 4 };
constexpr int kKindShift = 56;

quint64 requestTag(Request kind, quint64 generation) {
    return (quint64(kind) << kKindShift) | (generation & ((quint64(1) << kKindShift) - 1));
}
Request requestKind(quint64 tag) {
    return Request(tag >> kKindShift);
}
quint64 requestGeneration(quint64 tag) {
    return tag & ((quint64(1) << kKindShift) - 1);
}

} // namespace

struct StreamPlayer::Private {
    StreamPlayer* q;
    mpv_handle* mpv = nullptr;
    bool engineFailed = false;
    platform::VideoView* view = nullptr;
    std::atomic<bool> eventsQueued{false};
    bool draining = false;
    QTimer contactTimer;
    QTimer rateTimer;
    QElapsedTimer clock;

    QString link;
    QString controls;
    bool autoStart = false;
    qint16 volume = 100;
    bool keepAspect = true;

    // The current stream.
    quint64 generation = 0;     // bumped by every start and stop
    bool awaitingEntry = false; // the load request's reply (with the entry id) is due
    qint64 entryId = -1;        // the engine's playlist entry of the current stream
    bool fileStarted = false;   // the engine has begun that entry
    QString loadedLink;         // the link the current stream was started from
    bool failed = false;        // the current attempt raised its error
    streamreadings::Phase phase;
    PlayState state = PlayState::Stopped;
    int lastPercent = -1;   // the last buffering percentage reported in this phase
    int pendingPercent = 0; // the highest fill level of the current wait for data
    // The stream's tracks and seekability, as asked for once it opened.
    bool tracksKnown = false;
    bool seekableKnown = false;

    // Readings of the current stream.
    std::optional<double> duration;
    std::optional<double> startTime; // of the stream's first media
    bool seekable = false;
    bool seeked = false; // the stream was moved to another position
    double timePos = 0;
    bool videoShown = false;
    qint64 declaredBits = 0;
    double videoBitrate = 0;
    double audioBitrate = 0;
    QString titleText;
    QString engineError;                  // the last complaint of the network or format layers
    QString engineSummary;                // the player core's own word on it
    std::optional<QString> failureReason; // the stream ended in an error: told after the batch
    streamreadings::ByteMeter meter;

    bool ensureEngine();
    void ensureView();
    void destroyEngine();
    static void wakeup(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void applyProperty(const mpv_event_property& property, bool asked);
    void settle(bool ending = false);
    void startStream(const QString& target);
    void endStream(bool sendStop);
    void resetReadings();
    void fail(int code, const QString& text);
    void command(Request kind, std::initializer_list<const char*> args);
    void setFlag(const char* name, bool on);
    void setDouble(const char* name, double value);
    qint64 now() const { return clock.elapsed(); }
};

bool StreamPlayer::Private::ensureEngine() {
    if (mpv)
        return true;
    if (engineFailed)
        return false;
    ensureView();
    mpv = mpv_create();
    if (!mpv) {
        engineFailed = true;
        return false;
    }
    const auto option = [this](const char* name, const QByteArray& value) {
        mpv_set_option_string(mpv, name, value.constData());
    };
    // A library inside a program: no user configuration, scripts, key bindings,
    // terminal output or helper programs of the mpv player.
    option("config", "no");
    option("terminal", "no");
    option("load-scripts", "no");
    option("ytdl", "no");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("osc", "no");
    option("osd-level", "0");
    option("load-stats-overlay", "no");
    option("load-osd-console", "no");
    option("load-auto-profiles", "no");
    option("sub-auto", "no");
    option("audio-file-auto", "no");
    option("idle", "yes");
    option("keep-open", "no");
    option("vo", "libmpv");
    option("hwdec", "no");
    option("gpu-hwdec-interop", "no");
    // The desktop's sound server, else the sound card; with neither (a server, a test
    // run) playback goes on without sound. PipeWire desktops serve PulseAudio clients;
    // the engine's own PipeWire output can hang on its failure path where no PipeWire
    // server runs, and would take the window down with it at teardown.
    option("ao", "pulse,alsa");
    option("audio-fallback-to-null", "yes");
    // Frames are drawn on the GUI thread as they fall due, never waited for there.
    option("video-timing-offset", "0");
    // A desktop program plays for hours: keep the read-ahead and the back buffer modest.
    option("demuxer-max-bytes", "64MiB");
    option("demuxer-max-back-bytes", "16MiB");
    option("volume-max", "100");
    option("volume", QByteArray::number(volume));
    option("keepaspect", keepAspect ? "yes" : "no");
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        mpv = nullptr;
        engineFailed = true;
        return false;
    }
    for (const Followed& p : kFollowed)
        mpv_observe_property(mpv, 0, p.name, p.format);
    mpv_request_log_messages(mpv, "warn"); // the causes of failures

    // The render context must exist before a stream opens its video output.
    if (!view->attach(mpv)) {
        if (qstrcmp(view->kind(), "opengl") == 0) {
            delete view->widget();
            view = nullptr;
            view = new platform::SoftwareVideoView(q);
            view->widget()->setObjectName(QStringLiteral("picture"));
            view->widget()->show();
            q->setFocusProxy(view->widget());
        }
        if (!view->attach(mpv)) {
            mpv_terminate_destroy(mpv);
            mpv = nullptr;
            engineFailed = true;
            return false;
        }
    }
    mpv_set_wakeup_callback(mpv, &Private::wakeup, this);
    return true;
}

// The picture area is made on first use: it costs start-up time, and a program that
// plays nothing at start need not pay for it.
void StreamPlayer::Private::ensureView() {
    if (view)
        return;
    const bool software = qEnvironmentVariable("SKYVANE_VIDEO_OUTPUT") == QLatin1String("software");
    if (!software && platform::GlVideoView::available())
        view = new platform::GlVideoView(q);
    else
        view = new platform::SoftwareVideoView(q);
    view->widget()->setObjectName(QStringLiteral("picture"));
    view->widget()->show();
    q->setFocusProxy(view->widget());
}

void StreamPlayer::Private::destroyEngine() {
    if (!mpv)
        return;
    // No engine thread may call into us from here on; then the render context goes
    // before the engine, as the render API requires.
    mpv_set_wakeup_callback(mpv, nullptr, nullptr);
    if (view)
        view->detach();
    mpv_terminate_destroy(mpv);
    mpv = nullptr;
}

// Called on an engine thread, with the engine's locks held: only queue the work.
void StreamPlayer::Private::wakeup(void* self) {
    auto* d = static_cast<Private*>(self);
    if (d->eventsQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        d->q, [d] { d->drainEvents(); }, Qt::QueuedConnection);
}

void StreamPlayer::Private::drainEvents() {
    eventsQueued = false;
    if (!mpv || draining)
        return; // a listener's nested event loop; the outer loop carries on
    draining = true;
    // A listener may delete the player from a slot; then nothing of it may be touched.
    const QPointer<StreamPlayer> alive(q);
    while (mpv) {
        const mpv_event* event = mpv_wait_event(mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
        if (!alive)
            return;
    }
    if (failureReason) {
        const QString reason = engineSummary.isEmpty() ? *failureReason : engineSummary;
        failureReason.reset();
        fail(kErrorEngine, streamreadings::errorText(loadedLink, engineError, reason));
        if (!alive)
            return;
    }
    // Readings that came with this batch are in place before anyone hears of a change.
    settle();
    if (alive)
        draining = false;
}

void StreamPlayer::Private::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
        const quint64 tag = event.reply_userdata;
        if (requestKind(tag) != Request::Load || requestGeneration(tag) != generation ||
            !awaitingEntry)
            return;
        awaitingEntry = false;
        if (event.error < 0) {
            fail(kErrorEngine,
                 streamreadings::errorText(loadedLink, {},
                                           QString::fromUtf8(mpv_error_string(event.error))));
            return;
        }
        const auto* result = static_cast<const mpv_event_command*>(event.data);
        const QVariantMap map = fromNode(result->result).toMap();
        entryId = map.value(QStringLiteral("playlist_entry_id"), -1).toLongLong();
        return;
    }
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        if (entryId >= 0 && start->playlist_entry_id == entryId) {
            fileStarted = true;
            engineError.clear();
            engineSummary.clear();
        }
        return;
    }
    case MPV_EVENT_FILE_LOADED:
        // Carries no entry: it belongs to the entry begun last.
        if (fileStarted && phase.active && !phase.opened) {
            phase.opened = true;
            for (const Followed& p : kFollowed) {
                if (p.askOnOpen)
                    mpv_get_property_async(mpv, requestTag(Request::Refresh, generation), p.name,
                                           p.format);
            }
            if (state == PlayState::Contacting || state == PlayState::Buffering)
                contactTimer.start();
        }
        return;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (fileStarted && phase.opened)
            phase.started = true;
        return;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (entryId < 0 || end->playlist_entry_id != entryId)
            return;
        settle(true); // a short clip can start and end in one batch: tell both
        if (end->reason == MPV_END_FILE_REASON_REDIRECT && end->playlist_insert_id > 0) {
            // A playlist file (.pls, .m3u): its first entry plays next.
            entryId = end->playlist_insert_id;
            fileStarted = false;
            phase.opened = phase.started = false;
            return;
        }
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            // The engine's messages on the cause come after this event: wait for them.
            failureReason = QString::fromUtf8(mpv_error_string(end->error));
            return;
        }
        // The end of the clip, or a stop nobody here asked for.
        endStream(false);
        return;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        applyProperty(*static_cast<const mpv_event_property*>(event.data), false);
        return;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        if (requestGeneration(event.reply_userdata) != generation || !phase.active)
            return;
        if (requestKind(event.reply_userdata) == Request::Refresh) {
            // An error reply (no duration for a live stream) still tells the value.
            mpv_event_property p = *static_cast<const mpv_event_property*>(event.data);
            if (event.error < 0)
                p.format = MPV_FORMAT_NONE;
            applyProperty(p, true);
            return;
        }
        if (requestKind(event.reply_userdata) != Request::RatePoll)
            return;
        const auto* p = static_cast<const mpv_event_property*>(event.data);
        const QVariantMap cache = event.error >= 0 && p->format == MPV_FORMAT_NODE
                                      ? fromNode(*static_cast<const mpv_node*>(p->data)).toMap()
                                      : QVariantMap();
        const qint64 rate = cache.value(QStringLiteral("raw-input-rate")).toLongLong();
        meter.sample(rate, now());
        // Media buffered from the start were received; after a seek they may not be.
        const QVariant end = cache.value(QStringLiteral("cache-end"));
        if (!seeked)
            meter.atLeast(streamreadings::mediaBytes(
                startTime, end.isValid() ? std::optional<double>(end.toDouble()) : std::nullopt,
                videoBitrate + audioBitrate));
        if (rate > 0 && contactTimer.isActive())
            contactTimer.start(); // data arrives: not silent
        return;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        if (!phase.active)
            return;
        const auto* log = static_cast<const mpv_event_log_message*>(event.data);
        const QByteArray prefix(log->prefix);
        QString text = QString::fromUtf8(log->text).trimmed();
        if (prefix.startsWith("ao") || prefix.startsWith("vo") || text.isEmpty())
            return; // sound and picture outputs report their own troubles
        if (prefix == "stream" || prefix == "cplayer") {
            engineSummary = text; // "Failed to open ...", "Failed to recognize file format."
        } else {
            // The cause, from the network and format layers ("http: HTTP error 404 ...").
            static const QRegularExpression component(QStringLiteral("^[a-z0-9_]+: "));
            if (prefix.startsWith("ffmpeg"))
                text.remove(component);
            engineError = text;
        }
        return;
    }
    default:
        return;
    }
}

void StreamPlayer::Private::applyProperty(const mpv_event_property& p, bool asked) {
    if (!fileStarted || !phase.active)
        return; // values of a stream that is gone, or not begun yet
    const bool present = p.format != MPV_FORMAT_NONE && p.data;
    const auto flag = [&] { return present && *static_cast<const int*>(p.data) != 0; };
    const auto number = [&] { return present ? *static_cast<const double*>(p.data) : 0.0; };
    const auto node = [&] {
        return present ? fromNode(*static_cast<const mpv_node*>(p.data)) : QVariant();
    };
    const QByteArray name(p.name);
    if (name == "duration") {
        duration = present ? std::optional<double>(number()) : std::nullopt;
    } else if (name == "demuxer-start-time") {
        startTime = present ? std::optional<double>(number()) : std::nullopt;
    } else if (name == "seekable") {
        seekable = flag();
        seekableKnown = seekableKnown || asked;
    } else if (name == "paused-for-cache") {
        phase.waitingForData = flag() && phase.started;
    } else if (name == "cache-buffering-state") {
        // 100 while nothing waits; during a wait the fill level can dip, the phase's
        // progress does not.
        const int level = present ? int(*static_cast<const int64_t*>(p.data)) : 100;
        if (level < 100)
            pendingPercent = std::max(pendingPercent, std::max(0, level));
        if (phase.waitingForData && contactTimer.isActive())
            contactTimer.start();
    } else if (name == "time-pos") {
        timePos = std::max(0.0, number());
    } else if (name == "track-list") {
        bool video = false;
        qint64 declared = 0;
        for (const QVariant& t : node().toList()) {
            const QVariantMap track = t.toMap();
            if (!track.value(QStringLiteral("selected")).toBool())
                continue;
            if (track.value(QStringLiteral("type")).toString() == QLatin1String("video") &&
                !track.value(QStringLiteral("albumart")).toBool() &&
                !track.value(QStringLiteral("image")).toBool())
                video = true;
            declared +=
                std::max<qint64>(0, track.value(QStringLiteral("demux-bitrate")).toLongLong());
        }
        videoShown = video;
        declaredBits = declared;
        tracksKnown = tracksKnown || asked;
    } else if (name == "metadata") {
        const QString title = streamreadings::titleFrom(node().toMap());
        if (!title.isEmpty() && title != titleText) {
            titleText = title;
            emit q->textNotification(title);
        }
    } else if (name == "video-bitrate") {
        videoBitrate = number();
    } else if (name == "audio-bitrate") {
        audioBitrate = number();
    }
}

// Brings the reported state in line with the stream's phase, with the buffering
// percentage of the phase first.
void StreamPlayer::Private::settle(bool ending) {
    PlayState next = streamreadings::stateOf(phase);
    // Listeners ask for the picture and the length when playback starts: hold "playing"
    // until the engine has told both (unless the stream is over already).
    if (next == PlayState::Playing && !(tracksKnown && seekableKnown) && !ending)
        next = PlayState::Buffering;
    if (next == PlayState::Buffering && phase.opened) {
        if (state != PlayState::Buffering)
            lastPercent = -1; // a new buffering phase
        const int percent = phase.waitingForData ? pendingPercent : 0;
        if (percent > lastPercent) {
            lastPercent = percent;
            emit q->bufferingProgress(0, percent);
        }
    } else if (next == PlayState::Playing && lastPercent != 100) {
        lastPercent = 100;
        pendingPercent = 0;
        emit q->bufferingProgress(0, 100);
    }
    if (next == state)
        return;
    state = next;
    if (state == PlayState::Contacting || state == PlayState::Buffering)
        contactTimer.start();
    else
        contactTimer.stop();
    emit q->playStateChanged(state);
}

void StreamPlayer::Private::resetReadings() {
    phase = {};
    fileStarted = false;
    lastPercent = -1;
    pendingPercent = 0;
    tracksKnown = seekableKnown = false;
    duration.reset();
    startTime.reset();
    seekable = false;
    seeked = false;
    timePos = 0;
    videoShown = false;
    declaredBits = 0;
    videoBitrate = audioBitrate = 0;
    titleText.clear();
    engineError.clear();
    engineSummary.clear();
    failureReason.reset();
    meter.start(now());
}

void StreamPlayer::Private::startStream(const QString& target) {
    ++generation;
    resetReadings();
    failed = false;
    loadedLink = link;
    entryId = -1;
    awaitingEntry = true;
    phase.active = true;
    view->clear();
    setFlag("pause", false);
    command(Request::Load, {"loadfile", target.toUtf8().constData(), "replace"});
    rateTimer.start();
    settle();
}

void StreamPlayer::Private::endStream(bool sendStop) {
    if (sendStop && phase.active && mpv)
        command(Request::Other, {"stop"});
    ++generation;
    awaitingEntry = false;
    entryId = -1;
    resetReadings();
    rateTimer.stop();
    contactTimer.stop();
    if (view && view->isFullScreen())
        view->setFullScreen(false);
    settle();
}

void StreamPlayer::Private::fail(int code, const QString& text) {
    if (failed || !phase.active)
        return;
    failed = true;
    endStream(true);
    failed = true; // kept until the next start: the link must be loaded again
    emit q->errorOccurred(kErrorSeverity, code, 0, loadedLink, QString(), text);
}

void StreamPlayer::Private::command(Request kind, std::initializer_list<const char*> args) {
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    mpv_command_async(mpv, requestTag(kind, generation), argv.data());
}

void StreamPlayer::Private::setFlag(const char* name, bool on) {
    int value = on ? 1 : 0;
    mpv_set_property_async(mpv, requestTag(Request::Other, generation), name, MPV_FORMAT_FLAG,
                           &value);
}

void StreamPlayer::Private::setDouble(const char* name, double value) {
    mpv_set_property_async(mpv, requestTag(Request::Other, generation), name, MPV_FORMAT_DOUBLE,
                           &value);
}

StreamPlayer::StreamPlayer(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    d->q = this;
    d->clock.start();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    d->contactTimer.setSingleShot(true);
    d->contactTimer.setInterval(kDefaultContactTimeoutMs);
    connect(&d->contactTimer, &QTimer::timeout, this, [this] {
        const QString host = QUrl(d->loadedLink.trimmed()).host();
        d->fail(kErrorNoAnswer, QStringLiteral("No answer while contacting %1")
                                    .arg(host.isEmpty() ? d->loadedLink : host));
    });
    d->rateTimer.setInterval(kRatePollMs);
    connect(&d->rateTimer, &QTimer::timeout, this, [this] {
        if (d->mpv && d->phase.active)
            mpv_get_property_async(d->mpv, requestTag(Request::RatePoll, d->generation),
                                   "demuxer-cache-state", MPV_FORMAT_NODE);
    });
}

StreamPlayer::~StreamPlayer() {
    d->contactTimer.stop();
    d->rateTimer.stop();
    d->destroyEngine();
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
    if (d->phase.active && !d->failed && d->loadedLink == d->link) {
        // The same stream: go on where it was.
        if (d->phase.pausedByUser) {
            d->phase.pausedByUser = false;
            d->setFlag("pause", false);
            d->settle();
        }
        return;
    }
    const QString target = engineTarget(d->link);
    if (target.isEmpty()) {
        d->endStream(true);
        emit errorOccurred(kErrorSeverity, kErrorInvalidAddress, 0, d->link, QString(),
                           QStringLiteral("Invalid stream address: %1").arg(d->link));
        return;
    }
    if (!d->ensureEngine()) {
        d->endStream(false);
        emit errorOccurred(kErrorSeverity, kErrorEngine, 0, d->link, QString(),
                           QStringLiteral("The media engine could not be started."));
        return;
    }
    d->startStream(target);
}

void StreamPlayer::pause() {
    if (!d->phase.active || d->failed || d->phase.pausedByUser)
        return;
    d->phase.pausedByUser = true;
    d->setFlag("pause", true);
    d->settle();
}

void StreamPlayer::stop() {
    d->failed = false;
    d->endStream(true);
}

void StreamPlayer::fullScreen() {
    d->ensureView();
    d->view->setFullScreen(true);
}

void StreamPlayer::setMaintainAspect(bool keep) {
    d->keepAspect = keep;
    if (d->mpv)
        d->setFlag("keepaspect", keep);
}

void StreamPlayer::setVolume(qint16 volume) {
    d->volume = std::clamp<qint16>(volume, 0, 100);
    if (d->mpv)
        d->setDouble("volume", d->volume);
}

qint16 StreamPlayer::volume() const {
    return d->volume;
}

void StreamPlayer::seek(qint32 positionMs) {
    if (!d->phase.active || d->failed || !d->mpv || length() <= 0)
        return;
    d->seeked = true;
    const QByteArray seconds = QByteArray::number(std::max(0, positionMs) / 1000.0, 'f', 3);
    d->command(Request::Other, {"seek", seconds.constData(), "absolute"});
}

PlayState StreamPlayer::playState() const {
    return d->state;
}

qint32 StreamPlayer::position() const {
    return d->phase.active ? clampToInt32(qint64(d->timePos * 1000.0)) : 0;
}

qint32 StreamPlayer::length() const {
    return d->phase.active ? streamreadings::lengthMs(d->duration, d->seekable) : 0;
}

qint32 StreamPlayer::bandwidth() const {
    if (!d->phase.active)
        return 0;
    const qint64 declared =
        d->declaredBits > 0 ? d->declaredBits : qint64(d->videoBitrate + d->audioBitrate);
    return clampToInt32(streamreadings::currentBitsPerSecond(d->meter.rate(), declared));
}

qint32 StreamPlayer::bandwidthAverage() const {
    return d->phase.active ? clampToInt32(d->meter.averageBitsPerSecond(d->now())) : 0;
}

int StreamPlayer::hasVideo() const {
    return d->phase.active && d->videoShown ? 1 : 0;
}

QString StreamPlayer::title() const {
    return d->titleText;
}

int StreamPlayer::framesShown() const {
    return d->view ? d->view->framesShown() : 0;
}

void StreamPlayer::setContactTimeout(int ms) {
    d->contactTimer.setInterval(qMax(1, ms));
}

int StreamPlayer::contactTimeout() const {
    return d->contactTimer.interval();
}
