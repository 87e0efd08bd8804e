// What the local sky server sends is what the program's own fetch, harvest and parsers
// accept: link pages, images, channel and site lists, preview stills, pages, streams.
#include "SkyServerProcess.h"
#include "channels/ChannelCatalogue.h"
#include "imaging/GifConversion.h"
#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/TextFile.h"
#include "solar/Catalogue.h"
#include "solar/LinkHarvest.h"
#include "solar/SiteList.h"
#include "solar/SolarTestSupport.h"
#include "support/TempAppEnv.h"

#include <QDateTime>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// Registers the enum with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(solar::LinkError)

namespace {

// Stamp "yyyyMMdd_HHmm" of an image link as a time.
QDateTime stampTime(const QString& link) {
    // Parses with the same pattern as the link's stamp. A stamp that does not match gives an
    // invalid QDateTime, and then the hour-step check in harvestAndDownload cannot yield 3600.
    return QDateTime::fromString(solar::linkStamp(link), QStringLiteral("yyyyMMdd_HHmm"));
}

} // namespace

// Every slot runs against the one server that initTestCase starts. init and cleanup give each slot
// a fresh temporary environment, settings store and fetcher.
class TestDemoServer : public QObject {
    Q_OBJECT

private:
    // Declared before m_server, so it is destroyed after it: the server's destructor kills the
    // process before its data folder is removed.
    QTemporaryDir m_serverData;
    SkyServerProcess m_server;
    // Copied once the server reports that it listens.
    QString m_base; // "http://127.0.0.1:<port>"
    std::unique_ptr<TempAppEnv> m_env;
    std::unique_ptr<platform::SettingsStore> m_settings;
    // The fetcher is built with a pointer to m_settings, so cleanup resets it before the settings.
    std::unique_ptr<platform::HttpFetcher> m_fetcher;

    // The base comes from the settings file written in init, where every endpoint names the
    // server; url("vendorServer", "/x") gives the server base followed by "/x".
    QString url(const QString& endpoint, const QString& path) const {
        return m_settings->endpoint(endpoint) + path;
    }
    // The default cap suits images; text lists and pages pass platform::TextListMaxBytes.
    bool fetch(const QString& address, const QString& file, qint64 cap = platform::ImageMaxBytes) {
        return m_fetcher->DownloadFile(address, file, cap);
    }
    // A path inside this slot's temporary root, which is replaced before every slot.
    QString local(const QString& name) const { return m_env->root() + u'/' + name; }

private slots:
    void initTestCase() {
        QVERIFY(m_serverData.isValid());
        // An empty reason means the server is listening, and its base URL is known.
        const QString why = m_server.start(m_serverData.path());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        m_base = m_server.base();
    }
    void init() {
        m_env = std::make_unique<TempAppEnv>();
        QVERIFY(m_env->isValid());
        QDir().mkpath(m_env->config() + QStringLiteral("/Skyvane"));
        // Only the Endpoints group is written, and it is written before the SettingsStore below is
        // made, so the store reads these endpoints.
        QVERIFY(writeFile(m_env->settingsFile(), m_server.endpointsGroup()));
        m_settings = std::make_unique<platform::SettingsStore>();
        m_fetcher = std::make_unique<platform::HttpFetcher>(m_settings.get());
    }
    void cleanup() {
        // The reverse of the order init builds them in.
        m_fetcher.reset();
        m_settings.reset();
        m_env.reset();
    }

    // The program's harvest of all 24 pages, then every page parsed: the last 48 hours,
    // one picture an hour, oldest first; pictures come in the collection's size.
    void harvestAndDownload() {
        SharedState state;
        state.SohoSavePath = local(QStringLiteral("Soho/"));
        QVERIFY(QDir().mkpath(state.SohoSavePath));
        RecordingStatus status;
        solar::LinkHarvest harvest(state, *m_settings, status, *m_fetcher);
        // Loads every link page through the program's harvest; status panel 3 must then read
        // "Download Complete".
        harvest.LoadLinkPages();
        QCOMPARE(status.panelText(3), QStringLiteral("Download Complete"));

        // Each instrument and size pair is parsed on its own and must give exactly 48 links.
        for (const solar::Instrument& inst : solar::instruments()) {
            for (const solar::ImageSize& size : solar::imageSizes()) {
                const QString what = inst.displayName + u' ' + size.word;
                QCOMPARE(harvest.GetLinks(size.word, inst.displayName), solar::LinkError::None);
                QVERIFY2(state.imageLinkCount == 48, qPrintable(what));
                // The link table is 1-based and runs from 1 to imageLinkCount.
                for (int i = 1; i <= state.imageLinkCount; ++i) {
                    const QString& link = state.imageLinks.at(i);
                    QVERIFY2(
                        link.startsWith(m_base + QStringLiteral("/data/realtime/javagif/gifs/")),
                        qPrintable(link));
                    // The pixel size is the file suffix: a size of 512 pixels gives a link ending
                    // "_512.gif".
                    QVERIFY(link.endsWith(QStringLiteral("_%1.gif").arg(size.pixels)));
                    QVERIFY(solar::isSafeStamp(solar::linkStamp(link)));
                    QVERIFY(solar::GetWebDate(link).contains(QStringLiteral(" : ")));
                    // Neighbours are one hour apart and the oldest comes first: stamps ending 1300
                    // and 1400 give secsTo of 3600.
                    if (i > 1) {
                        QCOMPARE(stampTime(state.imageLinks.at(i - 1)).secsTo(stampTime(link)),
                                 3600);
                    }
                }
            }
        }

        // Pictures of two collections through the download pipeline's reader and
        // conversion.
        for (const auto& [inst, size] : {std::pair{QStringLiteral("Soho EIT 304"), 1024},
                                         std::pair{QStringLiteral("LASCO C2"), 256}}) {
            // The word has to match the pixel size, since the decoded width below is compared with
            // size.
            const QString word = size == 1024 ? QStringLiteral("Large") : QStringLiteral("Small");
            QCOMPARE(harvest.GetLinks(word, inst), solar::LinkError::None);
            // The last link is the newest picture of that collection.
            const QString link = state.imageLinks.at(state.imageLinkCount);
            const QString gif = solar::gifPath(state.SohoSavePath, inst, word, link);
            const QString jpg = solar::jpgPath(state.SohoSavePath, inst, word, link);
            // The GIF is fetched, then converted to JPEG. Both the picture from the conversion and
            // a fresh read of the JPEG must have the full size.
            QVERIFY2(fetch(link, gif), qPrintable(link));
            cDIBSection dib;
            QVERIFY(ConvertGifToJpeg(gif, jpg, dib));
            QCOMPARE(dib.Width(), size);
            QCOMPARE(dib.Height(), size);
            cDIBSection back;
            QVERIFY(ReadJpegFile(back, jpg));
            QCOMPARE(back.Width(), size);
        }
    }

    // The vendor's channel lists name the server's own streams, including every channel
    // of the preview wall.
    void channelLists() {
        // These files are where ChannelCatalogue::load reads from in this environment's
        // application folder.
        const QString standard = platform::appFile(QStringLiteral("Channels.dat"));
        const QString user = platform::appFile(QStringLiteral("User Channels.dat"));
        QVERIFY(fetch(url("vendorServer", "/download/skyvane/channels.dat"), standard,
                      platform::TextListMaxBytes));
        QVERIFY(fetch(url("vendorServer", "/download/skyvane/User channels.dat"), user,
                      platform::TextListMaxBytes));
        SharedState state;
        channels::ChannelCatalogue catalogue(state);
        catalogue.load();
        // At least ten standard channels, and exactly one user channel.
        QVERIFY(state.StandardChannelCount >= 10);
        QCOMPARE(state.UserChannelCount, 1);
        for (const char* name :
             {"Nasa TV", "Nasa Weather", "Nasa LC39 (Channel 3)", "Space Station Processing",
              "Nasa AE TV 1", "Nasa AE TV 2", "Nasa AE TV 3", "Nasa AE TV 4",
              "--Nasa Channels Preview--", "Skyvane Radio", "My Demo Radio"})
            QVERIFY2(channels::findChannel(state, QString::fromUtf8(name)), name);
        QStringList links;
        for (int i = 1; i <= state.StandardChannelCount; ++i) {
            const ChannelRecord& r = state.StandardChannels.at(i);
            // The preview wall entry is left out of the link check. Every other standard link,
            // plus the one user link, must start with the server's base.
            if (r.Name != channels::PreviewEntry)
                links << r.Link;
        }
        links << state.UserChannels.at(1).Link;
        for (const QString& link : links)
            QVERIFY2(link.startsWith(m_base + u'/'), qPrintable(link));
        // What the program saves reads back the same.
        const SharedState loaded = state;
        QVERIFY(catalogue.save());
        catalogue.load();
        // Only the standard table is compared after the round trip.
        QCOMPARE(state.StandardChannels, loaded.StandardChannels);
    }

    // The live video: a playlist whose segments are MPEG transport streams, and a window
    // that moves on with time.
    void liveVideo() {
        const QString playlist = local(QStringLiteral("live.m3u8"));
        QVERIFY(fetch(m_base + QStringLiteral("/demo/tv/live.m3u8"), playlist));
        QStringList lines;
        QVERIFY(platform::readTextLines(playlist, lines, platform::LineEnds::Any));
        // An HLS playlist must begin with this header line.
        QCOMPARE(lines.value(0), QStringLiteral("#EXTM3U"));
        QStringList segments;
        for (const QString& l : lines) {
            // Lines that are neither comments nor empty are segment names, relative to /demo/tv/.
            if (!l.startsWith(u'#') && !l.isEmpty())
                segments << l;
        }
        QVERIFY(segments.size() >= 1);
        const QString segment = local(QStringLiteral("segment.ts"));
        // The last segment listed is the newest one in the live window.
        QVERIFY(fetch(m_base + QStringLiteral("/demo/tv/") + segments.last(), segment));
        const QByteArray ts = readFile(segment);
        // A transport stream is made of 188-byte packets, each starting with the sync byte 0x47.
        // The file must hold more than ten whole packets.
        QVERIFY(ts.size() > 188 * 10);
        QCOMPARE(ts.size() % 188, 0);
        for (qsizetype i = 0; i < ts.size(); i += 188)
            QCOMPARE(ts.at(i), char(0x47));
    }

    // The radio: Icecast's headers, no length, MP3 frames at its bit rate, and the ICY
    // metadata when asked for.
    void icecastRadio() {
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(m_base + QStringLiteral("/stream/skyvane.mp3")));
        // Asks the server to interleave ICY metadata blocks into the audio.
        request.setRawHeader("Icy-MetaData", "1");
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        QByteArray body;
        // The lambda captures body and reply by reference; both live until the slot ends, after
        // the reply is aborted.
        connect(reply.get(), &QNetworkReply::readyRead, this, [&] { body += reply->readAll(); });
        // Waits for 20000 bytes, more than the 16000-byte metaint plus its metadata block, so the
        // first block is already in body.
        QTRY_VERIFY_WITH_TIMEOUT(body.size() >= 20000, 60000);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("audio/mpeg"));
        QVERIFY(!reply->header(QNetworkRequest::ContentLengthHeader).isValid());
        QCOMPARE(reply->rawHeader("icy-br"), QByteArray("64"));
        // Counts the audio bytes between two metadata blocks.
        const int metaint = reply->rawHeader("icy-metaint").toInt();
        QCOMPARE(metaint, 16000);
        // MPEG audio frame sync at the start, a metadata block right after metaint bytes.
        QCOMPARE(quint8(body.at(0)), quint8(0xFF));
        // MPEG audio frame sync: eleven set bits, so byte 0 is 0xFF and byte 1 has its top three
        // bits set.
        QCOMPARE(quint8(body.at(1)) & 0xE0, 0xE0);
        // The byte right after metaint audio bytes gives the metadata length in 16-byte units; a
        // value of 2 means 32 bytes follow.
        const int blocks = quint8(body.at(metaint));
        QVERIFY(blocks > 0);
        QVERIFY(body.mid(metaint + 1, blocks * 16).startsWith("StreamTitle='"));
        // The stream never ends by itself, so the reply is stopped here.
        reply->abort();
    }

    // The site list through the program's own update, then every record's picture.
    void siteList() {
        SharedState state;
        // The program's update is given the vendor base and a fetch callback that uses this slot's
        // fetcher with the text-list cap.
        QVERIFY(solar::updateSiteList(state, m_settings->endpoint("vendorServer"),
                                      [&](const QString& a, const QString& f) {
                                          return fetch(a, f, platform::TextListMaxBytes);
                                      }));
        const QStringList names = solar::loadSiteList(state);
        // One site record per instrument.
        QCOMPARE(names.size(), solar::instruments().size());
        // Site records are 1-based, like the link and channel tables.
        for (int k = 1; k <= state.siteCount; ++k) {
            QVERIFY(solar::findInstrument(state.siteNames.at(k)));
            QVERIFY(solar::isFetchableSiteUrl(state.siteUrls.at(k)));
            QVERIFY(solar::isSafeSiteFileName(state.siteNames.at(k), state.siteSuffixes.at(k)));
            const QString file =
                solar::siteImagePath(state.siteNames.at(k), state.siteSuffixes.at(k));
            QVERIFY(m_fetcher->DownloadImage(state.siteUrls.at(k), file, nullptr));
            cDIBSection dib;
            // Each picture is read twice: once by the program's GIF reader, and once by Qt, which
            // is made to choose the format from the content rather than the file suffix.
            QVERIFY(ReadGifFile(dib, file));
            QCOMPARE(dib.Width(), 512);
            QImageReader reader(file);
            reader.setDecideFormatFromContent(true);
            QCOMPARE(reader.read().size(), QSize(512, 512));
        }
    }

    // The stills are fetched from kscVideoServer, and each row is named after its file.
    void previewStills_data() {
        QTest::addColumn<QString>("path");
        for (const char* p :
             {"chan2medium.jpg", "chan1medium.jpg", "chan3medium.jpg", "chan7medium.jpg",
              "ccaxis1.jpg", "ccaxis2.jpg", "ccaxis3.jpg", "ccaxis4.jpg"})
            QTest::newRow(p) << QStringLiteral("/shuttle/countdown/video/") + QLatin1String(p);
    }
    void previewStills() {
        QFETCH(QString, path);
        // Every row writes to the same local file, and it is read back straight away.
        const QString file = local(QStringLiteral("preview.jpg"));
        QVERIFY(fetch(url("kscVideoServer", path), file));
        cDIBSection dib;
        QVERIFY(ReadJpegFile(dib, file));
        QCOMPARE(dib.Width(), 320);
        QCOMPARE(dib.Height(), 240);
    }

    // Every page the web tabs and their buttons open, and the vendor's files.
    void pages_data() {
        // Each row pairs an endpoint id with a path; the URL is built through the settings, as the
        // program builds it.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("path");
        const QList<QPair<QString, QString>> pages = {
            {"trackingServer", "/realdata/tracking/index.html"},
            {"vendorServer", "/download/skyvane/heavenshelp.htm"},
            {"heavensAboveServer", "/countries.asp"},
            {"sightingsServer", "/realdata/sightings/SSapplications/Post/JavaSSOP/JavaSSOP14.html"},
            {"sightingsServer", "/realdata/sightings/SSapplications/Post/JavaSSOP/JavaSSOP.html"},
            {"scienceServer", "/realtime/jtrack/Spacecraft.html"},
            {"scienceServer", "/Realtime/jtrack/3d/JTrack3D.html"},
            {"countdownServer", "/shuttle/countdown/cdt/cdt2_only.html"},
            {"vendorServer", "/download/skyvane/usefulllinks.htm"},
            {"vendorServer", "/download/skyvane/moonphases.html"},
            {"nasaPortalServer", "/shuttle"},
            {"nasaPortalServer", "/station"},
            {"vendorServer", "/"},
        };
        // The path alone names the row, so every path in the table must be unique.
        for (const auto& [endpoint, path] : pages)
            QTest::newRow(qPrintable(path)) << endpoint << path;
    }
    void pages() {
        QFETCH(QString, endpoint);
        QFETCH(QString, path);
        const QString file = local(QStringLiteral("page.htm"));
        QVERIFY(fetch(url(endpoint, path), file, platform::TextListMaxBytes));
        // A page counts as served once it has a title element.
        QVERIFY(readFile(file).contains("<title>"));
    }

    void updateList() {
        const QString file = local(QStringLiteral("ntvupdates.dat"));
        QVERIFY(fetch(url("vendorServer", "/download/skyvane/ntvupdates.dat"), file,
                      platform::TextListMaxBytes));
        QStringList lines;
        // Read with the default line-end handling; the list must hold at least three lines.
        QVERIFY(platform::readTextLines(file, lines));
        QVERIFY(lines.size() >= 3);
    }
};

// Generates main, which runs the private slots, with initTestCase once and init and cleanup around
// each slot.
QTEST_MAIN(TestDemoServer)
#include "test_demo_server.moc"
