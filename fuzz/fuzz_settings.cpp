// The settings file: the reader's own checks, the value rules of the preferences and
// the start-up checks, the endpoints, and values written back and read again.
#include "FuzzSupport.h"

#include "app/PrefsRules.h"
#include "app/StartupRules.h"
#include "platform/Http.h"
#include "platform/Settings.h"

#include <QSettings>
#include <QUrl>

// Runs once before any input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

namespace {

// Built on the first call and kept for the run; each input copies it into a local list, so keys
// added from one file do not carry over to the next input.
const QStringList& knownKeys() {
    static const QStringList keys = [] {
        QStringList k = {"AutoTV",
                         "AutoUpdate",
                         "AutoDownloadChannels",
                         "Aspect",
                         "ConvertToJPG",
                         "MinToTray",
                         "ShowStarField",
                         "ShowToolTips",
                         "KeepOnTop",
                         "AutoStartWithWindows",
                         "PauseTV",
                         "StopTV",
                         "ContTV",
                         "SohoSavePath",
                         "StartChannel",
                         "Volume",
                         "Channel",
                         "Last Update",
                         "Heavens Location",
                         "FetchTimeout",
                         "Soho EIT 171-Small",
                         "LASCO C3-Large"};
        return k;
    }();
    return keys;
}

// Each endpoint id is looked up on every input; only values that differ from the built-in default
// are checked.
const QStringList kEndpoints = {"vendorServer",    "sohoServer",         "kscVideoServer",
                                "countdownServer", "trackingServer",     "sightingsServer",
                                "scienceServer",   "heavensAboveServer", "nasaPortalServer"};

// Every value is run through each preference and start-up rule. The results of the flag, word and
// date readers are ignored, since they only need to survive the input, but the volume must stay
// within 0..100, the save path must never be blank, an edited path must end in a separator, and a
// start channel must always be given.
void checkValueRules(const QString& v) {
    app::readNumericFlag(v, true);
    app::readNumericFlag(v, false);
    app::readBooleanWord(v);
    const qint16 volume = app::volumeFromSetting(v);
    FUZZ_CHECK(volume >= 0 && volume <= 100);
    FUZZ_CHECK(!app::trimSpaces(app::savePathFromSetting(v)).isEmpty());
    const QString edited = app::savePathAfterEdit(v);
    FUZZ_CHECK(app::trimSpaces(edited).endsWith(u'\\') || app::trimSpaces(edited).endsWith(u'/'));
    FUZZ_CHECK(!app::startChannelFromSetting(v).isEmpty());
    // A fixed "now" keeps the due check repeatable; a German locale is tried as well, because it
    // reads dates differently from the C locale.
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0));
    app::parseLastUpdate(v, QLocale::c());
    app::startupChecksDue(v, now, QLocale::c());
    app::startupChecksDue(v, now, QLocale(QLocale::German, QLocale::Germany));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratch().path() + QStringLiteral("/config/Skyvane.ini");
    // Removes a ".bad" file left next to the settings path by an earlier input before this input's
    // bytes are written.
    QFile::remove(path + QStringLiteral(".bad"));
    FUZZ_CHECK(fuzz::writeAll(path, bytes));

    QStringList keys = knownKeys();
    QHash<QString, QString> values;
    {
        // The store lives in this block, so it is flushed and destroyed before the file is opened
        // again below.
        platform::SettingsStore store(path);
        for (const QString& id : kEndpoints) {
            const QString e = store.endpoint(id);
            if (e != platform::defaultEndpoint(id)) {
                const QUrl url(e);
                // An overriding endpoint must parse as a URL with a host, use http or https, and
                // have no trailing slash.
                FUZZ_CHECK(url.isValid() && !url.host().isEmpty() && !e.endsWith(u'/'));
                FUZZ_CHECK(url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
            }
        }
        // Whatever FetchTimeout holds, the fetcher must come out with a positive timeout.
        const int timeout = platform::HttpFetcher(&store).timeoutMs();
        FUZZ_CHECK(timeout > 0);

        // Every key the file holds in the program's section, as well as the known ones.
        {
            // Plain QSettings lists the keys of the "Data" group, so keys the program does not
            // know are round-tripped too.
            QSettings raw(path, QSettings::IniFormat);
            raw.beginGroup(QStringLiteral("Data"));
            for (const QString& k : raw.childKeys()) {
                // Known keys are already in the list; this check keeps the file's keys from being
                // added twice.
                if (!keys.contains(k))
                    keys.append(k);
            }
        }
        for (const QString& k : keys) {
            const QString v = store.get(k);
            values.insert(k, v);
            checkValueRules(v);
        }
        // Written back as they were read.
        for (const QString& k : keys)
            store.set(k, values.value(k));
        // Forces the values written back onto disk before the file is opened again.
        store.flush();
    }
    platform::SettingsStore again(path);
    // Rereading a file the store has just written must raise no format error, and every key must
    // keep the value first read from it.
    FUZZ_CHECK(!again.hadFormatError());
    for (const QString& k : keys)
        FUZZ_CHECK(again.get(k) == values.value(k));
    return 0;
}
