/*
 * Exercises the Soho link side. The pure helpers turn an instrument and size into a page address
 * and a stored link-page file name, and turn image names and links into dates and local paths.
 * GetLinks parses a stored link page into SharedState's 1-based link arrays and two .dat files.
 * LoadLinkPages fetches the 24 link pages from a local test server. Each test gets a fresh
 * FetchRig, SharedState and LinkHarvest from init, built in that order because the harvest is
 * constructed over references to the state, the rig's settings, the status recorder and the
 * fetcher. The harvest tests script a response for each path, including delays, faults and status
 * codes, and then compare the status texts, progress steps, files on disk and failed page names.
 */
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "solar/Catalogue.h"
#include "solar/LinkHarvest.h"
#include "solar/SolarTestSupport.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// Registering LinkError as a metatype is what lets it serve as a QTest data column and a QFETCH
// target in the data-driven tests below.
Q_DECLARE_METATYPE(solar::LinkError)

namespace {

// Every image reference the parser accepts starts with this path; it is used both to build page
// bodies and to build the expected links.
const QString kGifs = QStringLiteral("/data/realtime/javagif/gifs/");

// The 24 pages in the order the harvest walks them.
QList<QPair<QString, QString>> harvestPages() {
    QList<QPair<QString, QString>> pages;
    for (const QString& inst : solar::harvestInstrumentOrder())
        for (const QString& size : solar::harvestSizeOrder())
            pages.append({inst, size});
    return pages;
}

// An empty server root gives the bare path that TestHttpServer responses and request counts are
// keyed by; the names test shows pageAddress puts whatever root it is given in front of that path.
QString pagePath(const QString& inst, const QString& size) {
    return solar::pageAddress(QString(), inst, size);
}

} // namespace

class TestSolarLinks : public QObject {
    Q_OBJECT

private:
    // Supplies the test server, the temporary app environment, the settings store and the fetcher
    // that the harvest uses.
    std::unique_ptr<FetchRig> m_net;
    std::unique_ptr<SharedState> m_state;
    // Replaced with a fresh recorder in every init, so status texts and callbacks never carry over
    // from one test to the next.
    RecordingStatus m_status;
    // Holds references to m_state, the rig's settings and fetcher, and m_status, so it must be
    // destroyed before the rig.
    std::unique_ptr<solar::LinkHarvest> m_harvest;

    // Root of the running test server; expected links are this root followed by the path found in
    // the page.
    QString server() const { return m_net->root(); }
    // The trailing slash lets the .dat file names be appended directly, for example "…/Soho/LASCO
    // C2-Large-WebLink.dat".
    QString saveFolder() const { return m_net->env.root() + QStringLiteral("/Soho/"); }

private slots:
    // Builds the rig first, because the harvest takes the rig's settings and fetcher, and points
    // SohoSavePath at the folder where GetLinks writes its .dat files.
    void init() {
        m_net = std::make_unique<FetchRig>();
        QVERIFY(m_net->start(true));
        m_state = std::make_unique<SharedState>();
        m_state->SohoSavePath = saveFolder();
        // Creates the save folder up front so the tests that count its files always find an
        // existing, empty directory.
        QDir().mkpath(saveFolder());
        m_status = RecordingStatus();
        m_harvest = std::make_unique<solar::LinkHarvest>(*m_state, *m_net->settings, m_status,
                                                         *m_net->fetcher);
    }
    // Resets the harvest before the rig because the harvest refers to the rig's settings and
    // fetcher.
    void cleanup() {
        m_harvest.reset();
        m_net.reset();
    }

    // Pins the page address and the link-page file name for each collection; the file names follow
    // no single pattern, so each known case is listed.
    void names_data() {
        QTest::addColumn<QString>("instrument");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("linkFile");
        QTest::newRow("EIT 304 large") << "Soho EIT 304"
                                       << "Large"
                                       << "/data/realtime/realtime-eit_304-1024.html"
                                       << "eit_304 large.txt";
        // MDI Continuum maps to the mdi_igr page at 256, while its file name keeps the
        // instrument's own words with the size in lower case.
        QTest::newRow("MDI continuum small") << "MDI Continuum"
                                             << "Small"
                                             << "/data/realtime/realtime-mdi_igr-256.html"
                                             << "MDI Continuum small.txt";
        QTest::newRow("LASCO C3 medium") << "LASCO C3"
                                         << "Medium"
                                         << "/data/realtime/realtime-c3-512.html"
                                         << "LASCO C3 medium.txt";
        // Both lookups give an empty QString for an instrument outside the catalogue.
        QTest::newRow("unknown instrument") << "Soho EIT 999"
                                            << "Large"
                                            << ""
                                            << "";
        // The size is matched with its exact capitals: "large" is refused where "Large" is known,
        // and the result is empty in both columns.
        QTest::newRow("size in wrong case") << "LASCO C2"
                                            << "large"
                                            << ""
                                            << "";
    }
    void names() {
        QFETCH(QString, instrument);
        QFETCH(QString, size);
        QFETCH(QString, page);
        QFETCH(QString, linkFile);
        QCOMPARE(solar::pageAddress(QStringLiteral("http://h"), instrument, size),
                 page.isEmpty() ? QString() : QStringLiteral("http://h") + page);
        QCOMPARE(solar::linkPageFileName(instrument, size), linkFile);
    }

    // GetImageDate reads the date from the stamp inside a local file name, whatever folder
    // precedes it and whether it ends in .jpg or .gif; the stamp 20050101_0100 gives "01/01/2005 :
    // 01:00".
    void dates_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::newRow("local jpeg") << "C:\\Soho\\Soho EIT 304 Large 20050101_0100.jpg"
                                    << "01/01/2005 : 01:00";
        QTest::newRow("same name as gif") << "Soho EIT 304 Large 20050101_0100.gif"
                                          << "01/01/2005 : 01:00";
        // An empty name gives "N/A", the same text the tab's labels show for an empty collection.
        QTest::newRow("empty") << ""
                               << "N/A";
        // Pins the exact text produced for a name shorter than a stamp, so any change in how that
        // case is handled shows up here.
        QTest::newRow("short name") << "ab.jpg"
                                    << "/pg/ab.j : :";
    }
    void dates() {
        QFETCH(QString, name);
        QFETCH(QString, date);
        QCOMPARE(solar::GetImageDate(name), date);
    }

    // A web link and the local files made from it carry the same stamp: jpgPath and gifPath keep
    // folder, instrument, size and stamp, and drop the "_eit304_1024" tail after the stamp.
    void webDateAndLocalName() {
        const QString link = "http://h" + kGifs + "20050101_0100_eit304_1024.gif";
        QCOMPARE(solar::GetWebDate(link), QStringLiteral("01/01/2005 : 01:00"));
        QCOMPARE(solar::jpgPath("C:\\Soho\\", "Soho EIT 304", "Large", link),
                 QStringLiteral("C:\\Soho\\Soho EIT 304 Large 20050101_0100.jpg"));
        QCOMPARE(solar::gifPath("C:\\Soho\\", "Soho EIT 304", "Large", link),
                 QStringLiteral("C:\\Soho\\Soho EIT 304 Large 20050101_0100.gif"));
        // Ties the two date readers together, so a link and its local file produce the same date
        // text.
        QCOMPARE(solar::GetWebDate("http://h/x/" + QStringLiteral("20050101_0100.gif")),
                 solar::GetImageDate("Soho EIT 304 Large 20050101_0100.jpg"));
    }

    // Each row is a page body, the links expected from it (paths after the server root) and the
    // error GetLinks must return; links found before an error still count.
    void getLinks_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QStringList>("links"); // paths after the server
        QTest::addColumn<solar::LinkError>("error");
        const QByteArray g = kGifs.toUtf8();
        QTest::newRow("no reference") << QByteArray("<html>\r\n<body>nothing</body>\r\n</html>\r\n")
                                      << QStringList() << solar::LinkError::None;
        // All references on one line are taken in the order they appear, not sorted by stamp, and
        // an upper-case .GIF ending is accepted.
        QTest::newRow("three on one line, page order")
            << QByteArray("<p>\r\n<a href=\"" + g + "20050101_0300_c2.gif\"><img src=\"" + g +
                          "20050101_0100_c2.gif\">" + g + "20050101_0200_c2.GIF</a>\r\n")
            << QStringList{kGifs + "20050101_0300_c2.gif", kGifs + "20050101_0100_c2.gif",
                           kGifs + "20050101_0200_c2.GIF"}
            << solar::LinkError::None;
        // The reference prefix is matched without regard to case, and the stored link keeps the
        // capitals exactly as the page wrote them.
        QTest::newRow("capitals stored as written")
            << QByteArray("x /DATA/RealTime/JAVAGIF/GIFS/20050102_0000_c3.GIF y")
            << QStringList{"/DATA/RealTime/JAVAGIF/GIFS/20050102_0000_c3.GIF"}
            << solar::LinkError::None;
        // With these two rows, line endings decide the result: the same two references give no
        // links when lines end in CR LF and both links when they end in LF.
        QTest::newRow("CR LF page, references on an earlier line")
            << QByteArray(g + "20050101_0100_a.gif\r\n" + g + "20050101_0200_a.gif\r\n</html>\r\n")
            << QStringList() << solar::LinkError::None;
        QTest::newRow("same page with LF ends")
            << QByteArray(g + "20050101_0100_a.gif\n" + g + "20050101_0200_a.gif\n</html>\n")
            << QStringList{kGifs + "20050101_0100_a.gif", kGifs + "20050101_0200_a.gif"}
            << solar::LinkError::None;
        // The first reference is kept; the one followed by .png ends the parse with NoGifEnding.
        QTest::newRow("reference without .gif after it")
            << QByteArray(g + "20050101_0100_a.gif " + g + "20050101_0200_a.png")
            << QStringList{kGifs + "20050101_0100_a.gif"} << solar::LinkError::NoGifEnding;
        // The three refused names add no link and make GetLinks return UnsafeName, yet the
        // well-formed reference after them is still kept, so a refusal does not end the parse.
        QTest::newRow("unsafe stamps skipped")
            << QByteArray(g + "..\\..\\..\\evil.gif " + g + "C:x\\abcdefgh.gif " + g +
                          "2005\x01"
                          "0101_0100.gif " +
                          g + "20050101_0100_a.gif")
            << QStringList{kGifs + "20050101_0100_a.gif"} << solar::LinkError::UnsafeName;

        // Builds 1001 references with stamps padded to four digits (i = 7 gives
        // "20050101_0007_x.gif"); only the first 1000 are expected, so the 1001st is the one that
        // triggers TooManyLinks.
        QByteArray many;
        QStringList first1000;
        for (int i = 0; i < 1001; ++i) {
            const QString name =
                QStringLiteral("20050101_%1_x.gif").arg(i, 4, 10, QLatin1Char('0'));
            many += g + name.toUtf8() + ' ';
            if (i < 1000)
                first1000.append(kGifs + name);
        }
        QTest::newRow("more than 1000") << many << first1000 << solar::LinkError::TooManyLinks;
    }
    // Writes the page where GetLinks reads LASCO C2 Large from, runs the parse, then checks the
    // 1-based arrays and both .dat files against each other.
    void getLinks() {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, links);
        QFETCH(solar::LinkError, error);
        QVERIFY(writeFile(platform::appFolder() + QStringLiteral("/LASCO C2 large.txt"), page));
        // Stale values from an earlier parse: the count must come from this parse alone, and slot
        // 1 of the path array is seeded to see what the parse leaves there.
        m_state->imageLinkCount = 7; // a previous parse
        m_state->imageFilePaths[1] = QStringLiteral("C:\\Soho\\LASCO C2 Large 20050101_0300.jpg");

        // GetLinks takes the size first and the instrument second.
        QCOMPARE(m_harvest->GetLinks(QStringLiteral("Large"), QStringLiteral("LASCO C2")), error);

        QStringList found;
        // Both arrays are 1-based, so index 0 is never read.
        for (int i = 1; i <= m_state->imageLinkCount; ++i)
            found.append(m_state->imageLinks.at(i));
        QStringList expected;
        for (const QString& l : links)
            expected.append(server() + l);
        QCOMPARE(found, expected);

        // Each .dat file holds one entry per link, in link order, each ending in CR LF; the
        // file-path file must match whatever the state array holds.
        QByteArray webLinks;
        QByteArray filePaths;
        for (int i = 1; i <= m_state->imageLinkCount; ++i) {
            webLinks += expected.at(i - 1).toUtf8() + "\r\n";
            filePaths += m_state->imageFilePaths.at(i).toUtf8() + "\r\n";
        }
        QCOMPARE(readFile(saveFolder() + "LASCO C2-Large-WebLink.dat"), webLinks);
        QCOMPARE(readFile(saveFolder() + "LASCO C2-Large-Filepath.dat"), filePaths);
        // Nothing was written for the refused names.
        QCOMPARE(QDir(saveFolder()).entryList(QDir::Files).size(), 2);
    }

    // Cases where GetLinks has no page to read: a known collection whose file was never stored
    // gives MissingPage, and an unknown instrument or size gives UnknownCollection.
    void getLinksWithoutAPage_data() {
        QTest::addColumn<QString>("instrument");
        QTest::addColumn<QString>("size");
        QTest::addColumn<solar::LinkError>("error");
        QTest::newRow("no link page") << "LASCO C3"
                                      << "Small" << solar::LinkError::MissingPage;
        QTest::newRow("unknown instrument") << "Hubble"
                                            << "Small" << solar::LinkError::UnknownCollection;
        QTest::newRow("unknown size") << "LASCO C3"
                                      << "Huge" << solar::LinkError::UnknownCollection;
    }
    void getLinksWithoutAPage() {
        QFETCH(QString, instrument);
        QFETCH(QString, size);
        QFETCH(solar::LinkError, error);
        // A leftover count that every failing case must reset to zero.
        m_state->imageLinkCount = 5;
        QCOMPARE(m_harvest->GetLinks(size, instrument), error);
        QCOMPARE(m_state->imageLinkCount, 0);
        // No .dat file may be written when the parse fails before reading a page.
        QVERIFY(QDir(saveFolder()).entryList(QDir::Files).isEmpty());
    }

    // Each page's body names its index, so the stored files show whether answers that arrive out
    // of order end up under the right name.
    void harvestKeepsItsOrderWhateverTheAnswers() {
        const auto pages = harvestPages();
        for (int k = 0; k < pages.size(); ++k) {
            TestHttpServer::Response r;
            r.contentType = "text/html";
            r.body = "page " + QByteArray::number(k) + " " + (kGifs + "20050101_0100.gif").toUtf8();
            // Delays of 0, 120, 240, 60 and 180 ms for k = 0 to 4, repeating every five pages, so
            // later pages often answer before earlier ones.
            r.delayMs = (k * 7) % 5 * 60; // answers arrive out of order
            m_net->server.setResponse(pagePath(pages[k].first, pages[k].second), r);
        }
        // The harvest switches these seven buttons through the callback given to
        // setCollectionButtons; the test reads their state at each progress step.
        QPushButton buttons[7];
        m_harvest->setCollectionButtons([&](bool on) {
            for (QPushButton& b : buttons)
                b.setEnabled(on);
        });

        // What the user sees, in order, and which pages were on disk at each step.
        QStringList seen;
        // Records every status write together with its panel number, in the order the user would
        // see them.
        m_status.onWrite = [&](int panel, const QString& text) {
            seen.append(QStringLiteral("status %1: %2").arg(panel).arg(text));
        };
        // Each progress change records the bar's value and maximum, how many link-page files exist
        // at that moment, and ", buttons on" if any button is enabled.
        QProgressBar* bar = m_harvest->loadingForm()->ProgressBar201;
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            int stored = 0;
            for (const auto& p : pages)
                stored += QFileInfo::exists(
                    platform::appFile(solar::linkPageFileName(p.first, p.second)));
            bool allOff = true;
            for (QPushButton& b : buttons)
                allOff = allOff && !b.isEnabled();
            seen.append(QStringLiteral("progress %1 of %2, %3 stored%4")
                            .arg(value)
                            .arg(bar->maximum())
                            .arg(stored)
                            .arg(allOff ? "" : ", buttons on"));
        });

        // Returns only when the harvest has ended, so everything after this line sees the final
        // state.
        m_harvest->LoadLinkPages();

        // The bar starts at 0 of 24 with nothing stored. Each instrument change writes
        // "Downloading <statusName> Links...." on panel 3. After page k the bar reads k + 1 while
        // only k files exist, so the bar moves before that page's file is written. Pages go
        // strictly in list order, and the buttons stay off throughout.
        QStringList expected{QStringLiteral("progress 0 of 24, 0 stored")};
        QString lastInstrument;
        for (int k = 0; k < pages.size(); ++k) {
            if (pages[k].first != lastInstrument) {
                lastInstrument = pages[k].first;
                expected.append("status 3: Downloading " +
                                solar::findInstrument(lastInstrument)->statusName + " Links....");
            }
            expected.append(QStringLiteral("progress %1 of 24, %2 stored").arg(k + 1).arg(k));
        }
        expected.append(QStringLiteral("status 3: Download Complete"));
        QCOMPARE(seen, expected);

        for (int k = 0; k < pages.size(); ++k) {
            // Each page is asked for exactly once: no retries and no duplicate requests, even
            // under the scrambled delays.
            QCOMPARE(m_net->server.requestCount(pagePath(pages[k].first, pages[k].second)), 1);
            const QString file =
                platform::appFile(solar::linkPageFileName(pages[k].first, pages[k].second));
            // File k begins with page k's own body, so delays did not swap the contents of stored
            // pages.
            QVERIFY(readFile(file).startsWith("page " + QByteArray::number(k) + ' '));
        }
        QCOMPARE(m_net->server.requestLog().size(), 24);
        // The harvest switches the buttons back on, hides the loading form and writes nothing on
        // panel 1.
        for (QPushButton& b : buttons)
            QVERIFY(b.isEnabled());
        QVERIFY(!m_harvest->loadingForm()->isVisible());
        QCOMPARE(m_status.texts(1), QStringList());
    }

    // Every page takes longer than the time-out while its bytes arrive steadily, and the
    // pages queue for the host's connections: none times out waiting. The three that do
    // fail are named when the harvest ends.
    void slowPagesArriveAndFailedOnesAreNamed() {
        // Each page is 1300 bytes sent in 100-byte pieces 100 ms apart, which is 12 intervals or
        // 1.2 s, against the 1 s FetchTimeout set below; the test expects these pages to arrive,
        // so the time-out does not cap a whole transfer whose bytes keep coming.
        const auto pages = harvestPages();
        TestHttpServer::Response slow;
        slow.contentType = "text/html";
        slow.body = QByteArray(1300, 'p');
        slow.pieceBytes = 100;
        slow.pieceIntervalMs = 100; // 1.2 s a page
        for (const auto& p : pages)
            m_net->server.setResponse(pagePath(p.first, p.second), slow);
        TestHttpServer::Response refused;
        refused.status = 503;
        TestHttpServer::Response stall;
        stall.body = QByteArray(1000, 'x');
        stall.fault = TestHttpServer::Fault::StallMidBody;
        TestHttpServer::Response cut;
        cut.body = QByteArray(1000, 'x');
        cut.fault = TestHttpServer::Fault::CutChunked;
        // Page 0 is refused with 503, page 4 stalls partway through its body and page 23 has its
        // chunked body cut off.
        const QList<QPair<int, TestHttpServer::Response>> faulty{
            {0, refused}, {4, stall}, {23, cut}};
        for (const auto& f : faulty)
            m_net->server.setResponse(pagePath(pages[f.first].first, pages[f.first].second),
                                      f.second);
        m_net->settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("1"));

        m_harvest->LoadLinkPages();

        // Failed pages are named with a display form of the instrument and the size, in harvest
        // order; these three names also tie indices 0, 4 and 23 to their collections.
        const QStringList failed{QStringLiteral("EIT-304 Large"), QStringLiteral("EIT-171 Medium"),
                                 QStringLiteral("LASCO C3 Small")};
        QCOMPARE(m_harvest->failedPages(), failed);
        // The closing status gives the failure count out of the total, followed by the names
        // joined with ", ".
        QCOMPARE(m_status.panelText(3),
                 QStringLiteral("Download Complete, 3 of 24 link pages failed: ") +
                     failed.join(QStringLiteral(", ")));
        for (int k = 0; k < pages.size(); ++k) {
            const QString file =
                platform::appFile(solar::linkPageFileName(pages[k].first, pages[k].second));
            // A failed page leaves no file behind; every other page is stored byte for byte.
            if (k == 0 || k == 4 || k == 23)
                QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
            else
                QCOMPARE(readFile(file), slow.body);
        }
    }

    // harvestOutcome depends only on the failed list and the total: no failures, some failures and
    // all failures each give their own wording.
    void harvestOutcome_data() {
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList() << "Download Complete";
        QTest::newRow("one") << QStringList{"LASCO C2 Small"}
                             << "Download Complete, 1 of 24 link pages failed: LASCO C2 Small";
        // Only the number of entries matters for this row: 24 failures out of 24 give the failure
        // text without listing any names.
        QStringList all;
        for (const auto& p : harvestPages())
            all.append(p.first);
        QTest::newRow("all") << all
                             << "Download Failed: no link page arrived, the earlier ones are kept";
    }
    void harvestOutcome() {
        QFETCH(QStringList, failed);
        QFETCH(QString, text);
        QCOMPARE(solar::harvestOutcome(failed, 24), text);
    }

    // A link page stored by an earlier harvest, holding one reference, must survive a harvest in
    // which every page fails.
    void failedHarvestKeepsEarlierPages() {
        const QByteArray earlier = (kGifs + "20050101_0100_old.gif").toUtf8();
        QVERIFY(writeFile(platform::appFolder() + QStringLiteral("/eit_304 large.txt"), earlier));
        // Every page first gets a 503, then the even-indexed ones are switched to a stall that
        // outlasts the 0.3 s time-out, so no page arrives.
        for (const auto& p : harvestPages()) {
            TestHttpServer::Response r;
            r.status = 503;
            m_net->server.setResponse(pagePath(p.first, p.second), r);
        }
        // Half of them never answer in time.
        TestHttpServer::Response stall;
        stall.body = QByteArray(1000, 'x');
        stall.fault = TestHttpServer::Fault::StallMidBody;
        m_net->settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("0.3"));
        const auto pages = harvestPages();
        for (int k = 0; k < pages.size(); k += 2)
            m_net->server.setResponse(pagePath(pages[k].first, pages[k].second), stall);

        QPushButton button;
        m_harvest->setCollectionButtons([&](bool on) { button.setEnabled(on); });
        m_harvest->LoadLinkPages();

        // The buttons come back on even when nothing arrived.
        QVERIFY(button.isEnabled());
        QCOMPARE(
            m_status.panelText(3),
            QStringLiteral("Download Failed: no link page arrived, the earlier ones are kept"));
        // One "Links...." text for each of the eight instruments in the harvest order, plus the
        // closing text.
        QCOMPARE(m_status.texts(3).size(), 8 + 1);
        QCOMPARE(m_harvest->failedPages().size(), 24);
        // Failed pages neither delete nor overwrite the earlier file, and they create no new one.
        QCOMPARE(QDir(platform::appFolder()).entryList({"*.txt"}, QDir::Files),
                 QStringList{QStringLiteral("eit_304 large.txt")});
        // The kept page still parses, so the collection keeps its old link, made absolute with the
        // current server root.
        QCOMPARE(m_harvest->GetLinks(QStringLiteral("Large"), QStringLiteral("Soho EIT 304")),
                 solar::LinkError::None);
        QCOMPARE(m_state->imageLinkCount, 1);
        QCOMPARE(m_state->imageLinks.at(1), server() + QString::fromUtf8(earlier));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot as a
// test; the .moc include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSolarLinks)
#include "test_solar_links.moc"
