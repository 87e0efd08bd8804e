// The web tabs' rules fed with outside text: the held Heavens Above location (a page
// address saved from the view and read back from the settings file), the endpoints of the
// settings file, page titles, and the load progress a page reports.
#include "FuzzSupport.h"

#include "platform/Settings.h"
#include "platform/TabTable.h"
#include "web/WebTabRules.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QByteArray bytes(FuzzedDataProvider& in) {
    return QByteArray::fromStdString(in.ConsumeRandomLengthString(300));
}

const QStringList kEndpoints = {"vendorServer",    "trackingServer",     "sightingsServer",
                                "scienceServer",   "heavensAboveServer", "countdownServer",
                                "nasaPortalServer"};

bool validBar(const web::BarState& b) {
    return b.minimum < b.maximum && b.value >= b.minimum && b.value <= b.maximum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const QString path = fuzz::scratch().path() + QStringLiteral("/config/WebRules.ini");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bad"));

    // A settings file as a person or another program may have left it.
    QByteArray ini = "[Data]\nHeavens Location=" + bytes(in) + "\n[Endpoints]\n";
    for (const QString& id : kEndpoints) {
        if (in.ConsumeBool())
            ini += id.toLatin1() + '=' + bytes(in) + '\n';
    }
    FUZZ_CHECK(fuzz::writeAll(path, ini));
    const QString saved = QString::fromUtf8(bytes(in)); // the view's address at "Save Location"
    web::WebEndpoints endpoints;
    QString held;
    {
        platform::SettingsStore store(path);
        endpoints = web::WebEndpoints::fromSettings(store);
        held = web::heldLocationFrom(store.get(web::heavensLocationKey()));
        store.set(web::heavensLocationKey(), saved);
    }
    FUZZ_CHECK(held == held.trimmed());
    {
        // The saved page comes back as it was, from the next start on.
        const platform::SettingsStore store(path);
        FUZZ_CHECK(web::heldLocationFrom(store.get(web::heavensLocationKey())) == saved.trimmed());
    }

    for (const int tab : web::webTabNumbers()) {
        const QString first = web::firstPage(tab, endpoints, held);
        const QString home = web::homePage(tab, endpoints, held);
        FUZZ_CHECK(!first.isEmpty());
        FUZZ_CHECK(home.isEmpty() == (tab == tabs::ShuttleCountdown));
        if (tab == tabs::HeavensAbove && !held.isEmpty()) {
            FUZZ_CHECK(first == held && home == held);
        } else {
            // Every other page is one of the configured servers'.
            bool known = false;
            for (const QString& id : kEndpoints)
                known = known || first.startsWith(endpoints.server(id) + u'/');
            FUZZ_CHECK(known);
        }
        for (const web::WebButton& b : web::webButtons(tab)) {
            const QString page = web::buttonPage(b, endpoints);
            FUZZ_CHECK(page.isEmpty() == (b.action != web::WebAction::Load));
            if (!page.isEmpty())
                FUZZ_CHECK(
                    page.startsWith(endpoints.server(QString::fromLatin1(b.loadServer)) + u'/'));
        }
    }

    // A page's title decides whether the view shows the loading page.
    const QString title = QString::fromUtf8(bytes(in));
    const bool loaded = in.ConsumeBool();
    if (web::showsLoadingPage(title, loaded))
        FUZZ_CHECK(loaded && title.startsWith(QLatin1String("loading")));

    // Progress as pages report it: the bars stay within their own rules.
    web::BarState status;
    web::BarState countdown;
    while (in.remaining_bytes() >= 8) {
        const qint32 progress = in.ConsumeIntegral<qint32>();
        const qint32 maximum = in.ConsumeIntegral<qint32>();
        const web::BarState s = web::statusBarProgress(status, progress, maximum);
        const web::BarState c = web::countdownProgress(countdown, progress, maximum);
        FUZZ_CHECK(validBar(s) && s.minimum == status.minimum);
        FUZZ_CHECK(validBar(c) && c.minimum == countdown.minimum);
        if (maximum > 0 && progress >= 0 && progress <= maximum)
            FUZZ_CHECK(s.maximum == maximum && s.value == progress);
        status = s;
        countdown = c;
    }
    return 0;
}
