// Prints the time of a preview wall refresh (eight stills fetched at once, each stored
// when complete and shown as it arrives) beside the eight stills fetched, stored and
// shown one after another. The server waits 150 ms before every answer. Goal: at most a
// third of the reference. Argument: rounds (default 5); medians are printed.
#include "BenchSupport.h"
#include "channels/ChannelCatalogue.h"
#include "channels/PreviewPanel.h"
#include "channels/TvTab.h"
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/MessageBoxes.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StreamPlayer.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds one 320x240 JPEG of a single colour at quality 80; the hue steps by 40 per cell, so cells
// 0 to 7 get hues 0 to 280 and each still looks different.
QByteArray still(int k) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(k * 40, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// Takes the vector by value and sorts the copy; with an even count it picks the upper middle (four
// values give index 2), and it needs at least one value.
qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    offscreenByDefault();
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number and std::max raises that to 1, so there is always
    // at least one round and the medians never see an empty vector.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    TempAppEnv env;
    TestHttpServer server;
    if (!env.isValid() || !server.listen())
        return 1;
    // Each cell's still path is answered with its own JPEG; the default delay set below then holds
    // every answer back 150 ms.
    for (int k = 0; k < channels::PreviewCellCount; ++k) {
        TestHttpServer::Response r;
        r.contentType = "image/jpeg";
        r.body = still(k);
        server.setResponse(QString::fromUtf8(channels::previewCells()[k].stillPath), r);
    }
    server.setDefaultDelay(150);
    QDir().mkpath(env.config() + QStringLiteral("/Skyvane"));
    {
        QFile ini(env.settingsFile());
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        // The settings file is written before the SettingsStore below reads it; chopped(1) drops
        // the last character of the server's base address before it becomes the endpoint that each
        // cell's stillPath is appended to.
        ini.write("[Endpoints]\nkscVideoServer=" + server.url({}).chopped(1).toUtf8() + "\n");
    }

    platform::SettingsStore settings(env.settingsFile());
    SharedState state;
    QuietStatus status;
    QuietMessages messages;
    platform::HttpFetcher fetcher(&settings);
    channels::ChannelCatalogue catalogue(state);
    auto* player = new StreamPlayer;
    TvTab tab(state, settings, status, *player, catalogue, messages);
    auto* wall = new channels::PreviewPanel(state, settings, fetcher, tab, nullptr);
    tab.setPreviewWall(wall);
    tab.resize(1000, 900);
    tab.show();
    wall->ShowPreviewPanel();
    state.PreviewShown = true;
    const QString ksc = settings.endpoint(QStringLiteral("kscVideoServer"));

    // The stills one after another: fetched, then read and shown, cell by cell.
    const auto oneByOne = [&]() -> qint64 {
        QElapsedTimer clock;
        clock.start();
        int shown = 0;
        for (int k = 0; k < channels::PreviewCellCount; ++k) {
            const auto& cell = channels::previewCells()[k];
            const QString local = platform::appFile(QString::fromUtf8(cell.localFile));
            if (!fetcher.DownloadFile(ksc + QString::fromUtf8(cell.stillPath), local))
                continue;
            const QImage picture = channels::readPreviewPicture(local);
            if (picture.isNull())
                continue;
            wall->picture(k + 1)->setPicture(picture);
            wall->picture(k + 1)->repaint();
            ++shown;
        }
        // One failed download or unreadable picture makes the whole pass -1, so the round counts
        // as a failure rather than being timed with fewer cells.
        return shown == channels::PreviewCellCount ? clock.elapsed() : -1;
    };
    // Runs a local event loop from PreviewUpdate until the wall emits refreshed, counting
    // pictureShown on the way; all eight must have been shown for the time to count.
    const auto refresh = [&]() -> qint64 {
        int shown = 0;
        QEventLoop loop;
        const auto c1 =
            QObject::connect(wall, &channels::PreviewPanel::pictureShown, [&] { ++shown; });
        const auto c2 =
            QObject::connect(wall, &channels::PreviewPanel::refreshed, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        wall->PreviewUpdate();
        loop.exec();
        const qint64 ms = clock.elapsed();
        // The counting connection has no context object and captures the local count by reference,
        // so both connections are dropped before the lambda returns; otherwise the next round
        // would also hit this round's counter and loop.
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        return shown == channels::PreviewCellCount ? ms : -1;
    };

    std::vector<qint64> reference, ours;
    // The two ways alternate within each round, so both run under the same conditions throughout
    // the run.
    for (int r = 0; r < rounds; ++r) {
        const qint64 a = oneByOne();
        const qint64 b = refresh();
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a round did not show all eight stills\n");
            return 1;
        }
        reference.push_back(a);
        ours.push_back(b);
    }
    const qint64 refMs = median(reference);
    const qint64 ourMs = median(ours);
    // For example, 300 ms together against 1250 ms one by one gives 0.24, which meets the
    // one-third goal.
    const double ratio = double(ourMs) / double(refMs);
    std::printf("preview wall refresh, 8 stills of 320x240, 150 ms before each answer, "
                "median of %d rounds\n",
                rounds);
    std::printf("  fetched together, each shown as it arrives: %6lld ms\n",
                static_cast<long long>(ourMs));
    std::printf("  reference (one after another):              %6lld ms\n",
                static_cast<long long>(refMs));
    std::printf("  ratio %.2f (goal at most 0.33): %s\n", ratio,
                ratio <= 1.0 / 3 ? "met" : "NOT met");
    player->stop();
    return 0;
}
