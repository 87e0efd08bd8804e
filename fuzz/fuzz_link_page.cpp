// SOHO link pages: the scan for image links, the time stamp of an image name, and the
// local names built from it, which must stay in the save folder.
#include "FuzzSupport.h"

#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/TextFile.h"
#include "solar/Catalogue.h"
#include "solar/LinkHarvest.h"

#include <QFileInfo>

#include <memory>

namespace {

// A status sink that drops every text and reports an empty one, so the harvest can run with no
// window.
class NoStatus : public StatusPanels {
public:
    void setPanelText(int, const QString&) override {}
    QString panelText(int) const override { return {}; }
};

// One set of objects is built in LLVMFuzzerInitialize and shared by every input. The harvest keeps
// references to state, settings, status and fetcher, which is why all of them live together here,
// and why the pointer is never released.
struct Rig {
    SharedState state;
    std::unique_ptr<platform::SettingsStore> settings;
    NoStatus status;
    std::unique_ptr<platform::HttpFetcher> fetcher;
    std::unique_ptr<solar::LinkHarvest> harvest;
    QString server;
};

Rig* rig = nullptr;
// The path prefix that every scanned link must carry right after the server part.
const QString kFolder = QStringLiteral("/data/realtime/javagif/gifs");

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    rig = new Rig;
    rig->settings = std::make_unique<platform::SettingsStore>();
    // Each link the scan returns must start with this endpoint; the prefix is stripped again to
    // check the path.
    rig->server = rig->settings->endpoint(QStringLiteral("sohoServer"));
    rig->fetcher = std::make_unique<platform::HttpFetcher>(rig->settings.get());
    rig->harvest = std::make_unique<solar::LinkHarvest>(rig->state, *rig->settings, rig->status,
                                                        *rig->fetcher);
    // The save path ends in a slash and is created up front, so GetLinks has somewhere to write
    // its list file.
    rig->state.SohoSavePath = fuzz::scratch().path() + QStringLiteral("/Soho/");
    QDir().mkpath(rig->state.SohoSavePath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    // The scan sees only the page's last line, the same text the harvest works from.
    const QString text = solar::lastLine(bytes);
    const solar::LinkScan scan = solar::scanLinks(text, rig->server, SharedState::MaxImageLinks);
    FUZZ_CHECK(scan.links.size() <= SharedState::MaxImageLinks);

    // Every JPEG name built from a link must resolve to exactly this folder, so no link text can
    // move the local file to another directory.
    const QString saveFolder = platform::nativePath(QStringLiteral("C:\\Soho"));
    for (const QString& link : scan.links) {
        FUZZ_CHECK(link.startsWith(rig->server));
        const QString path = link.mid(rig->server.size());
        FUZZ_CHECK(path.startsWith(kFolder, Qt::CaseInsensitive));
        FUZZ_CHECK(path.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive));
        const QString stamp = solar::linkStamp(link);
        FUZZ_CHECK(solar::isSafeStamp(stamp));
        for (const solar::Instrument& inst : solar::instruments()) {
            const QString jpg = solar::jpgPath(QStringLiteral("C:\\Soho\\"), inst.displayName,
                                               QStringLiteral("Large"), link);
            FUZZ_CHECK(QFileInfo(platform::nativePath(jpg)).path() == saveFolder);
        }
        const QString name =
            solar::gifPath(QString(), QStringLiteral("LASCO C2"), QStringLiteral("Small"), link);
        // Dates are compared only for 13-character stamps: then the date read from the web link
        // must equal the date read back from the local GIF name built from it.
        if (stamp.size() == 13)
            FUZZ_CHECK(solar::GetWebDate(link) == solar::GetImageDate(name));
    }

    // Any text as an image name or link.
    solar::GetImageDate(text);
    // Called only to drive arbitrary text through the date readers; the results are not checked.
    solar::GetWebDate(text);

    // The whole parse from the stored page, and the list file it writes.
    FUZZ_CHECK(fuzz::writeAll(platform::appFile(QStringLiteral("LASCO C2 large.txt")), bytes));
    // The harvest reads the stored page from the application folder. Its link count and the list
    // file it writes must match the standalone scan, in the same order.
    rig->harvest->GetLinks(QStringLiteral("Large"), QStringLiteral("LASCO C2"));
    FUZZ_CHECK(rig->state.imageLinkCount == scan.links.size());
    QStringList listed;
    FUZZ_CHECK(platform::readTextLines(solar::webLinkListPath(rig->state.SohoSavePath,
                                                              QStringLiteral("LASCO C2"),
                                                              QStringLiteral("Large")),
                                       listed));
    FUZZ_CHECK(listed == scan.links);
    return 0;
}
