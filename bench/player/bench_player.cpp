// Plays one channel in the TV tab, off screen with software rendering unless a platform
// is chosen, and prints how long the first frame took after the channel click, the CPU
// time the program used from the click until the stream's position reached the given
// number of seconds, and its peak resident memory:
//
//   bench_player URL [SECONDS]
//   -> "skyvane-player first-frame-ms=N cpu-ms=N played-ms=N peak-rss-kb=N area=WxH frames=N"
#include "BenchSupport.h"
#include "channels/ChannelCatalogue.h"
#include "channels/TvTab.h"
#include "platform/MessageBoxes.h"
#include "platform/PlayState.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StreamPlayer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

qint64 cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

qint64 peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    offscreenByDefault();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_player URL [SECONDS]\n");
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? QByteArray(argv[2]).toInt() : 30;

    QTemporaryDir home;
    qputenv("SKYVANE_HOME", home.path().toUtf8());
    {
        QFile channels(home.filePath(QStringLiteral("Channels.dat")));
        if (!channels.open(QIODevice::WriteOnly))
            return 2;
        channels.write(url.toUtf8() + "\r\nBench Channel\r\n\r\nTrue\r\nNasa\r\n");
    }
    SharedState state;
    platform::SettingsStore settings(home.filePath(QStringLiteral("Skyvane.ini")));
    QuietStatus status;
    auto* player = new StreamPlayer; // owned by the tab
    channels::ChannelCatalogue catalogue(state);
    platform::ModalMessageBoxes boxes;
    TvTab tab(state, settings, status, *player, catalogue, boxes);
    tab.LoadChannels();
    tab.resize(656, 420); // a picture area of 640 x 360 or so, as in a small main window
    tab.show();
    tab.setVolume(50);

    QElapsedTimer clock;
    qint64 clickMs = 0;
    qint64 firstFrameMs = -1;
    qint64 cpuAtClick = 0;
    int result = 1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (firstFrameMs < 0 && player->framesShown() > 0) {
            firstFrameMs = clock.elapsed() - clickMs;
            poll.setInterval(100); // from now on only the position is watched
        }
        if (player->position() >= seconds * 1000 && firstFrameMs >= 0) {
            const qint64 cpu = cpuMs() - cpuAtClick;
            std::printf("skyvane-player first-frame-ms=%lld cpu-ms=%lld played-ms=%d "
                        "peak-rss-kb=%lld area=%dx%d frames=%d\n",
                        qlonglong(firstFrameMs), qlonglong(cpu), player->position(),
                        qlonglong(peakRssKb()), player->width(), player->height(),
                        player->framesShown());
            std::fflush(stdout);
            result = 0;
            player->stop();
            app.quit();
        }
    });
    QObject::connect(player, &StreamPlayer::errorOccurred, &app,
                     [&](int, int, int, const QString&, const QString&, const QString& text) {
                         std::fprintf(stderr, "player error: %s\n", qPrintable(text));
                         app.exit(1);
                     });
    QTimer::singleShot((seconds + 90) * 1000, &app, [&] {
        std::fprintf(stderr, "no %d s of playback in time\n", seconds);
        app.exit(1);
    });

    // The channel click, once the tab is up.
    QTimer::singleShot(500, &app, [&] {
        tab.channelCombo()->setEditText(QStringLiteral("Bench Channel"));
        auto* playPause = tab.findChild<QPushButton*>(QStringLiteral("XPButton203"));
        clock.start();
        cpuAtClick = cpuMs();
        playPause->click();
        poll.start();
    });
    const int rc = app.exec();
    return rc == 0 ? result : rc;
}
