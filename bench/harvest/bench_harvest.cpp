// Prints the time of the link harvest (24 pages fetched side by side, stored in order)
// beside the same 24 fetches made strictly one after another, in two settings:
//  1. the server waits 150 ms before every answer; goal: at most a quarter of the
//     reference;
//  2. every page takes 3 s, its bytes arriving steadily, with a 5 s time-out; goal: all
//     24 pages stored, in at most a third of the reference.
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
#include <QFile>

#include <cstdio>

namespace {

// Link pages of the harvest that are on disk with exactly `body`.
int pagesStored(const QByteArray& body) {
    // Counts instrument and size pairs whose file exists and matches body; a missing or different
    // file counts as not stored.
    int stored = 0;
    for (const QString& inst : solar::harvestInstrumentOrder())
        for (const QString& size : solar::harvestSizeOrder()) {
            QFile f(platform::appFile(solar::linkPageFileName(inst, size)));
            // The bool adds 0 or 1.
            stored += f.open(QIODevice::ReadOnly) && f.readAll() == body;
        }
    return stored;
}

// Deletes every harvest link page, so the next run starts with nothing stored.
void removePages() {
    for (const QString& inst : solar::harvestInstrumentOrder())
        for (const QString& size : solar::harvestSizeOrder())
            QFile::remove(platform::appFile(solar::linkPageFileName(inst, size)));
}

// Every page takes 3 s, 1 KiB every 100 ms; the time-out is 5 s.
bool slowButSteady(TestHttpServer& server, const QString& soho) {
    // The body is 31 pieces of 1 KiB sent 100 ms apart, about 3 s per page, under the 5 s
    // time-out.
    TestHttpServer::Response r;
    r.contentType = "text/html";
    // Lines are appended until the body reaches at least 31 KiB, then cut to exactly 31 KiB.
    for (int i = 0; r.body.size() < 31 * 1024; ++i)
        r.body += "<p>line " + QByteArray::number(i) + "</p>\n";
    r.body.truncate(31 * 1024);
    r.pieceBytes = 1024;
    r.pieceIntervalMs = 100;
    // No answer delay, so the time comes only from the pacing of the pieces.
    server.setDefaultDelay(0);
    for (const auto& inst : solar::instruments())
        for (const auto& size : solar::imageSizes())
            server.setResponse(solar::pageAddress({}, inst.displayName, size.word), r);
    server.clearLog();

    platform::SettingsStore settings;
    // Set before the fetcher is built so it uses the 5 s time-out.
    settings.set(QStringLiteral("FetchTimeout"), QStringLiteral("5"));
    platform::HttpFetcher fetcher(&settings);
    SharedState state;
    QuietStatus status;
    solar::LinkHarvest harvest(state, settings, status, fetcher);

    removePages();
    QElapsedTimer clock;
    clock.start();
    harvest.LoadLinkPages();
    const qint64 ours = clock.elapsed();
    const int oursStored = pagesStored(r.body);

    removePages();
    clock.restart();
    // The reference fetches pages one after another and ignores DownloadFile's results;
    // pagesStored counts the outcome afterwards.
    for (const QString& inst : solar::harvestInstrumentOrder())
        for (const QString& size : solar::harvestSizeOrder())
            fetcher.DownloadFile(solar::pageAddress(soho, inst, size),
                                 platform::appFile(solar::linkPageFileName(inst, size)),
                                 platform::TextListMaxBytes);
    const qint64 reference = clock.elapsed();
    const int referenceStored = pagesStored(r.body);

    const double ratio = double(ours) / double(reference);
    // The goal needs all 24 pages stored and the ratio at most a third.
    const bool met = oursStored == 24 && ratio <= 1.0 / 3;
    std::printf("link harvest, 24 pages of 3 s each with steady progress, 5 s time-out\n");
    std::printf("  harvest (side by side):        %7lld ms, %2d of 24 stored\n",
                static_cast<long long>(ours), oursStored);
    std::printf("  reference (one after another): %7lld ms, %2d of 24 stored\n",
                static_cast<long long>(reference), referenceStored);
    std::printf("  ratio %.2f (goal all 24 stored, at most 0.33): %s\n", ratio,
                met ? "met" : "NOT met");
    // This always returns true, so main's exit code does not depend on this part.
    return true;
}

} // namespace

int main(int argc, char** argv) {
    offscreenByDefault();
    QApplication app(argc, argv);
    TempAppEnv env;
    TestHttpServer server;
    if (!env.isValid() || !server.listen())
        return 1;
    server.setDefaultDelay(150);
    // Each of the first setting's pages is 20 KiB.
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

    // Sums over three rounds, so the ratio of the sums equals the ratio of the means.
    const int rounds = 3;
    qint64 ours = 0, reference = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        // Harvest and reference alternate within each round and overwrite the same files.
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
    // Each round makes 24 harvest requests and 24 reference requests, 2 * 24 * 3 = 144 in all; any
    // other count ends with exit code 1.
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
    // Flushed so the first results appear before the slow second setting begins.
    std::fflush(stdout);
    return slowButSteady(server, soho) ? 0 : 1;
}
