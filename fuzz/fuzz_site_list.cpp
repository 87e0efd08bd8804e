// The site list: records read from "sites.dat", the names that become local files, the
// addresses that are fetched, and the rewrite of the file after an update.
#include "FuzzSupport.h"

#include "platform/AppPaths.h"
#include "platform/SharedState.h"
#include "platform/TextFile.h"
#include "solar/SiteList.h"

#include <QFileInfo>
#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    FUZZ_CHECK(fuzz::writeAll(solar::siteListPath(), bytes));

    SharedState state;
    const QStringList names = solar::loadSiteList(state);
    FUZZ_CHECK(state.siteCount == names.size());
    FUZZ_CHECK(state.siteCount <= solar::kMaxSiteRecords);
    const QString folder = QFileInfo(platform::appFolder()).absoluteFilePath();
    for (int k = 1; k <= state.siteCount; ++k) {
        const QString& name = state.siteNames.at(k);
        FUZZ_CHECK(name == names.at(k - 1));
        const int found = solar::findSite(state, name);
        FUZZ_CHECK(found >= k && state.siteNames.at(found) == name);

        const QString& suffix = state.siteSuffixes.at(k);
        if (solar::isSafeSiteFileName(name, suffix)) {
            // The local copy stays a plain file of the application folder.
            const QFileInfo local(solar::siteImagePath(name, suffix));
            FUZZ_CHECK(local.absolutePath() == folder);
            FUZZ_CHECK(local.fileName().compare(name + suffix, Qt::CaseInsensitive) == 0);
        }
        if (solar::isFetchableSiteUrl(state.siteUrls.at(k))) {
            const QUrl url(state.siteUrls.at(k).trimmed());
            FUZZ_CHECK(url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                       url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
            FUZZ_CHECK(!url.host().isEmpty());
        }
    }

    // The same bytes arriving as the server's copy: taken only when they are a site list,
    // and then the rewritten list reads back as the records the fetched copy held;
    // otherwise the local list stays as it was.
    QStringList before;
    FUZZ_CHECK(platform::readTextLines(solar::siteListPath(), before));
    const bool ok = solar::updateSiteList(
        state, QStringLiteral("http://vendor.test"),
        [&](const QString&, const QString& temp) { return fuzz::writeAll(temp, bytes); });
    const QStringList fetched = platform::splitLines(bytes);
    FUZZ_CHECK(ok == (bytes.size() <= solar::kMaxSiteListBytes && solar::isSiteListText(fetched)));
    FUZZ_CHECK(!QFileInfo::exists(platform::appFile(QStringLiteral("sites.tmp"))));
    QStringList after;
    FUZZ_CHECK(platform::readTextLines(solar::siteListPath(), after));
    if (ok)
        FUZZ_CHECK(solar::parseSiteLines(after) == solar::parseSiteLines(fetched));
    else
        FUZZ_CHECK(after == before);
    return 0;
}
