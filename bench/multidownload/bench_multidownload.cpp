// Prints the time of the multi-collection dialog's run over six ticked collections of 20
// new 1024 x 1024 images each (harvest, fetch, GIF to JPEG, shown in the main window's
// picture, each collection's refresh) beside the same 120 images fetched strictly one
// after another, and the link pages the run asked for. The server waits 150 ms before
// every answer. Goal: at most a third of the reference, and 24 link-page requests.
#include "BenchSupport.h"
#include "GifFiles.h"
#include "platform/Http.h"
#include "platform/MessageBoxes.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "solar/Catalogue.h"
#include "solar/DownloadsForm.h"
#include "solar/SolarTab.h"
#include "solar/SolarTestSupport.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

const QString kGifs = QStringLiteral("/data/realtime/javagif/gifs/");
// Images per collection; six collections make 120.
constexpr int kImages = 20;

// Only requests starting with "GET /data/realtime/realtime-" are counted; image requests under
// kGifs do not match.
int linkPageRequests(const TestHttpServer& server) {
    int n = 0;
    for (const QString& r : server.requestLog())
        n += r.startsWith(QStringLiteral("GET /data/realtime/realtime-")) ? 1 : 0;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    offscreenByDefault();
    QApplication app(argc, argv);
    TempAppEnv env;
    TestHttpServer server;
    if (!env.isValid() || !server.listen())
        return 1;

    const QStringList instruments{"Soho EIT 171", "Soho EIT 195", "Soho EIT 284",
                                  "Soho EIT 304", "LASCO C2",     "LASCO C3"};
    answerEveryPage(server, "<html></html>");
    QStringList imageUrls;
    // Seeds run from 1 to 120 across all collections, so every image differs.
    int seed = 0;
    for (const QString& instrument : instruments) {
        QByteArray line;
        for (int k = 0; k < kImages; ++k) {
            const QString name = QStringLiteral("20050101_%1_%2_1024.gif")
                                     .arg(k, 4, 10, QLatin1Char('0'))
                                     .arg(solar::findInstrument(instrument)->pageCode);
            line += "<img src=\"" + (kGifs + name).toUtf8() + "\">";
            TestHttpServer::Response image;
            image.contentType = "image/gif";
            image.body = makeGif(1024, 1024, ++seed);
            server.setResponse(kGifs + name, image);
            // Full addresses, kept for the reference fetches.
            imageUrls << server.url(kGifs + name);
        }
        TestHttpServer::Response page;
        page.contentType = "text/html";
        page.body = "<html>" + line + "</html>";
        server.setResponse(solar::pageAddress({}, instrument, QStringLiteral("Large")), page);
    }
    if (!pointSohoServerAt(env, server.url({}).chopped(1)))
        return 1;

    platform::SettingsStore settings;
    SharedState state;
    const QString folder = env.root() + QStringLiteral("/Soho/");
    QDir().mkpath(folder);
    state.SohoSavePath = folder;
    QuietStatus status;
    QuietMessages messages;
    platform::HttpFetcher fetcher(&settings);
    QMainWindow window;
    // setCentralWidget makes the window the tab's owner.
    auto* tab = new SolarTab(state, settings, status, fetcher, messages);
    window.setCentralWidget(tab);
    tab->initSelectors();
    window.resize(1400, 1100);
    window.show();
    // The delay is set after setup, so only requests from here on wait 150 ms.
    server.setDefaultDelay(150);

    // Reference: the same images, each fetched when the one before has arrived.
    const QString elsewhere = env.root() + QStringLiteral("/reference/");
    QDir().mkpath(elsewhere);
    QElapsedTimer clock;
    clock.start();
    // The reference stores its files outside folder, so the dialog's run later finds all 120
    // images new; the first failed fetch ends with 1.
    for (int i = 0; i < imageUrls.size(); ++i) {
        if (!fetcher.DownloadFile(imageUrls.at(i), elsewhere + QString::number(i) + ".gif")) {
            std::fprintf(stderr, "reference fetch %d failed\n", i);
            return 1;
        }
    }
    const qint64 reference = clock.elapsed();

    auto* form = new solar::DownloadsForm(state, settings, status, fetcher, messages, *tab,
                                          solar::DownloadsForm::mainWindowOf(&window), &window);
    {
        // The quit is connected before showForm, so the signal is not missed; the 60 s single shot
        // bounds the wait.
        QEventLoop loop;
        QObject::connect(form, &solar::DownloadsForm::listBuilt, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        form->showForm();
        loop.exec();
    }
    const QTreeWidget* list = form->XPLV4;
    // Only rows whose first column names one of the six instruments and whose second says Large
    // are ticked, and every other row is unticked.
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        const bool wanted = instruments.contains(item->text(0)) && item->text(1) == "Large";
        item->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
    }
    // The log is cleared so only the run's link-page requests are counted.
    server.clearLog();
    clock.restart();
    form->downloadClicked();
    // The time is read as soon as downloadClicked returns, so it covers only work done inside that
    // call.
    const qint64 ours = clock.elapsed();
    const int pages = linkPageRequests(server);
    const int stored = int(QDir(folder).entryList({"*.jpg"}, QDir::Files).size());
    // Fewer or more than 120 stored JPEGs ends with exit code 1 before anything is printed.
    if (stored != kImages * int(instruments.size())) {
        std::fprintf(stderr, "the run stored %d of %d images\n", stored,
                     kImages * int(instruments.size()));
        return 1;
    }

    const double ratio = double(ours) / double(reference);
    std::printf("multi-collection download, %d ticked collections of %d new 1024x1024 images,"
                " 150 ms before each answer\n",
                int(instruments.size()), kImages);
    std::printf("  the dialog's run (harvest, fetch, convert, show): %7lld ms\n",
                static_cast<long long>(ours));
    std::printf("  reference (the %d images one after another):    %7lld ms\n",
                int(imageUrls.size()), static_cast<long long>(reference));
    std::printf("  ratio %.2f (goal at most 0.33): %s\n", ratio,
                ratio <= 1.0 / 3 ? "met" : "NOT met");
    std::printf("  link-page requests in the run: %d (goal 24): %s\n", pages,
                pages == 24 ? "met" : "NOT met");
    // The form is deleted here, before the window that is its parent goes out of scope.
    delete form;
    return 0;
}
