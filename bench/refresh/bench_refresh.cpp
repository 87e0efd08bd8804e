// Prints the time of a collection refresh (file list, harvest of the 24 link pages from a
// loopback server, parse, and a look-up of every link's JPEG) for a collection whose
// page lists 100 images that are not on disk, with an empty save folder beside the same
// refresh with 20 000 JPEG files of other collections in the folder. Goal: with 20 000
// files at most 1.3 times the empty-folder time.
#include "BenchSupport.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "solar/Catalogue.h"
#include "solar/SolarServices.h"
#include "solar/SolarTab.h"
#include "solar/SolarTestSupport.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Seven rounds give an odd count, so the median is the true middle value at index 3.
constexpr int kNewLinks = 100;
constexpr int kOtherFiles = 20000;
constexpr int kRounds = 7;

const QString kGifs = QStringLiteral("/data/realtime/javagif/gifs/");

QByteArray smallJpeg() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// JPEG files of the other collections, named as the downloads name them.
bool fillFolder(const QString& folder) {
    // One 16x16 JPEG is written under 20 000 names that cycle through the four collections. Each i
    // gets its own day (i/96) and quarter-hour slot (i%96), and each day is split into a month and
    // a day of 28, so no two names match. For example, i=19999 gives day 208 and slot 31, which
    // makes "MDI Continuum Large 20040813_0745.jpg". Returns false at the first file that cannot
    // be opened or is written short.
    const QByteArray jpeg = smallJpeg();
    const QStringList others{QStringLiteral("LASCO C2 Large"), QStringLiteral("LASCO C3 Medium"),
                             QStringLiteral("Soho EIT 304 Small"),
                             QStringLiteral("MDI Continuum Large")};
    for (int i = 0; i < kOtherFiles; ++i) {
        const int day = i / 96, slot = i % 96;
        const QString name = QStringLiteral("%1 2004%2%3_%4%5.jpg")
                                 .arg(others.at(i % others.size()))
                                 .arg(1 + day / 28, 2, 10, QLatin1Char('0'))
                                 .arg(1 + day % 28, 2, 10, QLatin1Char('0'))
                                 .arg(slot / 4, 2, 10, QLatin1Char('0'))
                                 .arg(slot % 4 * 15, 2, 10, QLatin1Char('0'));
        QFile f(folder + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
            return false;
    }
    return true;
}

double median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return double(v[v.size() / 2]);
}

} // namespace

int main(int argc, char** argv) {
    offscreenByDefault();
    QApplication app(argc, argv);
    TempAppEnv env;
    TestHttpServer server;
    if (!env.isValid() || !server.listen())
        return 1;

    // Every other page gets an empty document; only the Soho EIT 171 Large page lists the 100
    // links, padded to four digits from 0000 to 0099.
    answerEveryPage(server, "<html></html>");
    QByteArray line;
    for (int k = 0; k < kNewLinks; ++k)
        line +=
            "<img src=\"" +
            (kGifs + QStringLiteral("20050101_%1_eit171_1024.gif").arg(k, 4, 10, QLatin1Char('0')))
                .toUtf8() +
            "\">";
    TestHttpServer::Response page;
    page.contentType = "text/html";
    page.body = "<html>" + line + "</html>";
    server.setResponse(solar::pageAddress({}, "Soho EIT 171", "Large"), page);
    if (!pointSohoServerAt(env, server.url({}).chopped(1)))
        return 1;

    const QString empty = env.root() + QStringLiteral("/SohoEmpty/");
    const QString full = env.root() + QStringLiteral("/SohoFull/");
    // Short-circuiting means the 20 000 files are written only after both folders exist.
    if (!QDir().mkpath(empty) || !QDir().mkpath(full) || !fillFolder(full)) {
        std::fprintf(stderr, "cannot prepare the folders\n");
        return 1;
    }

    platform::SettingsStore settings;
    SharedState state;
    QuietStatus status;
    QuietMessages messages;
    platform::HttpFetcher fetcher(&settings);
    SolarTab tab(state, settings, status, fetcher, messages);
    tab.initSelectors();
    // Large matches the size in the page address registered above, so the refresh fetches the page
    // with the 100 links.
    tab.SizeCombo->setCurrentText(QStringLiteral("Large"));
    tab.resize(1400, 1100);
    tab.show();

    // Switches the tab to `folder` and times one refresh; -1 when it found other than
    // the 100 new images.
    const auto refresh = [&](const QString& folder) -> qint64 {
        state.SohoSavePath = folder;
        tab.showTab();
        QElapsedTimer clock;
        clock.start();
        tab.UpdateFileList();
        const qint64 ms = clock.elapsed();
        // The folder holds only .jpg files of other collections, so all 100 GIF links should count
        // as new in both folders.
        return state.newImageCount == kNewLinks ? ms : -1;
    };

    // The first refresh in each folder is printed in brackets but left out of the medians.
    const qint64 firstEmpty = refresh(empty);
    const qint64 firstFull = refresh(full);
    std::vector<qint64> emptyTimes, fullTimes;
    for (int round = 0; round < kRounds; ++round) {
        emptyTimes.push_back(refresh(empty));
        fullTimes.push_back(refresh(full));
    }
    // Any refresh that returned -1 fails the whole run instead of being averaged in.
    if (firstEmpty < 0 || firstFull < 0 ||
        std::count(emptyTimes.begin(), emptyTimes.end(), -1) +
                std::count(fullTimes.begin(), fullTimes.end(), -1) >
            0) {
        std::fprintf(stderr, "a refresh did not find the %d new images\n", kNewLinks);
        return 1;
    }
    const double ours = median(fullTimes);
    const double reference = median(emptyTimes);
    // For example, 130 ms against 100 ms gives exactly 1.3, which still counts as met.
    const double ratio = ours / reference;
    std::printf("collection refresh, %d new links (median of %d, first refresh in brackets)\n",
                kNewLinks, kRounds);
    std::printf("  with %d other JPEG files:   %7.0f ms  (%lld ms)\n", kOtherFiles, ours,
                static_cast<long long>(firstFull));
    std::printf("  reference, empty folder:      %7.0f ms  (%lld ms)\n", reference,
                static_cast<long long>(firstEmpty));
    std::printf("  ratio %.2f (goal at most 1.3): %s\n", ratio, ratio <= 1.3 ? "met" : "NOT met");
    return 0;
}
