// Prints the time of a download run over 50 new 1024 x 1024 images (fetch, GIF to JPEG,
// shown in the viewer, the closing refresh) with the next transfers running ahead,
// beside the same run with each transfer started only when its turn comes. The server
// waits 150 ms before every answer. Goal: at most a third of the reference.
#include "BenchSupport.h"
#include "GifFiles.h"
#include "platform/Http.h"
#include "platform/MessageBoxes.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "solar/Catalogue.h"
#include "solar/ImageDownloads.h"
#include "solar/SolarTab.h"
#include "solar/SolarTestSupport.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

const QString kGifs = QStringLiteral("/data/realtime/javagif/gifs/");

} // namespace

int main(int argc, char** argv) {
    offscreenByDefault();
    QApplication app(argc, argv);
    TempAppEnv env;
    TestHttpServer server;
    if (!env.isValid() || !server.listen())
        return 1;
    constexpr int kImages = 50;

    answerEveryPage(server, "<html></html>");
    QByteArray line;
    for (int k = 0; k < kImages; ++k) {
        // Four-digit indexes 0000 to 0049, so the 50 names are distinct.
        const QString name =
            QStringLiteral("20050101_%1_eit171_1024.gif").arg(k, 4, 10, QLatin1Char('0'));
        line += "<img src=\"" + (kGifs + name).toUtf8() + "\">";
        TestHttpServer::Response image;
        image.contentType = "image/gif";
        // The seed k makes each image different.
        image.body = makeGif(1024, 1024, k);
        server.setResponse(kGifs + name, image);
    }
    TestHttpServer::Response page;
    page.contentType = "text/html";
    page.body = "<html>" + line + "</html>";
    // The Large page of Soho EIT 171 lists all 50 images.
    server.setResponse(solar::pageAddress({}, "Soho EIT 171", "Large"), page);
    server.setDefaultDelay(150);

    // chopped(1) drops the last character of the server's base address.
    if (!pointSohoServerAt(env, server.url({}).chopped(1)))
        return 1;

    platform::SettingsStore settings;
    SharedState state;
    const QString folder = env.root() + QStringLiteral("/Soho/");
    state.SohoSavePath = folder;
    QuietStatus status;
    QuietMessages messages;
    platform::HttpFetcher fetcher(&settings);
    SolarTab tab(state, settings, status, fetcher, messages);
    tab.initSelectors();
    tab.SizeCombo->setCurrentText(QStringLiteral("Large"));
    tab.resize(1400, 1100);
    tab.show();
    tab.showTab();

    // Deletes the stored JPEGs so all 50 count as new, then times DownloadImages alone; it returns
    // -1 unless 50 new images were found and 50 JPEGs were stored.
    const auto run = [&](int lookAhead) -> qint64 {
        for (const QString& f : QDir(folder).entryList({"*.jpg"}, QDir::Files))
            QFile::remove(folder + f);
        tab.UpdateFileList();
        if (state.newImageCount != kImages)
            return -1;
        // 0 starts each transfer only at its turn; 8 lets transfers run ahead.
        tab.downloads().setLookAhead(lookAhead);
        QElapsedTimer clock;
        clock.start();
        tab.downloads().DownloadImages();
        const qint64 ms = clock.elapsed();
        return QDir(folder).entryList({"*.jpg"}, QDir::Files).size() == kImages ? ms : -1;
    };

    // The reference runs first, and each run starts from an empty folder.
    const qint64 reference = run(0);
    const qint64 ours = run(8);
    if (reference < 0 || ours < 0) {
        std::fprintf(stderr, "a run did not store all %d images\n", kImages);
        return 1;
    }
    // For example, 2500 ms against 9000 ms gives 0.28, which meets the goal.
    const double ratio = double(ours) / double(reference);
    std::printf("download run, %d new 1024x1024 images, 150 ms before each answer\n", kImages);
    std::printf("  transfers running ahead:                %7lld ms\n",
                static_cast<long long>(ours));
    std::printf("  reference (each transfer at its turn): %7lld ms\n",
                static_cast<long long>(reference));
    std::printf("  ratio %.2f (goal at most 0.33): %s\n", ratio,
                ratio <= 1.0 / 3 ? "met" : "NOT met");
    // The exit code is 0 whether the goal is met or not; only a failed run returns 1.
    return 0;
}
