// Prints the time of the link harvest (24 pages fetched side by side, stored in order)
// beside the same 24 fetches made strictly one after another, with the server waiting
// 150 ms before every answer. Goal: at most a quarter of the reference.
#include "BenchSupport.h"
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "solar/Catalogue.h"
#include "solar/LinkHarvest.h"
#include "solar/SolarTestSupport.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    offscreenByDefault();
    QApplication app(argc, argv);
    TempAppEnv env;
    TestHttpServer server;
    if (!env.isValid() || !server.listen())
        return 1;
    server.setDefaultDelay(150);
    const QByteArray page(20 * 1024, 'x');
    answerEveryPage(server, page);
    const QString soho = server.url({}).chopped(1);
    if (!pointSohoServerAt(env, soho))
        return 1;

    platform::SettingsStore settings;
    platform::HttpFetcher fetcher(&settings);
    SharedState state;
    QuietStatus status;
    solar::LinkHarvest harvest(state, settings, status, fetcher);

    const int rounds = 3;
    qint64 ours = 0, reference = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        harvest.LoadLinkPages();
        ours += clock.elapsed();

        clock.restart();
        for (const QString& inst : solar::harvestInstrumentOrder())
            for (const QString& size : solar::harvestSizeOrder())
                fetcher.DownloadFile(solar::pageAddress(soho, inst, size),
                                     platform::appFile(solar::linkPageFileName(inst, size)),
                                     platform::TextListMaxBytes);
        reference += clock.elapsed();
    }
    if (server.requestLog().size() != 2 * 24 * rounds) {
        std::fprintf(stderr, "unexpected request count %lld\n",
                     static_cast<long long>(server.requestLog().size()));
        return 1;
    }
    const double ratio = double(ours) / double(reference);
    std::printf("link harvest, 24 pages, 150 ms before each answer (mean of %d runs)\n", rounds);
    std::printf("  harvest (side by side):        %7.0f ms\n", double(ours) / rounds);
    std::printf("  reference (one after another): %7.0f ms\n", double(reference) / rounds);
    std::printf("  ratio %.2f (goal at most 0.25): %s\n", ratio, ratio <= 0.25 ? "met" : "NOT met");
    return 0;
}
