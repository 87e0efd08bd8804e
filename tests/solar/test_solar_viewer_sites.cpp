// The site list, its update from the server, and the latest-image viewer.

#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "solar/LatestImageViewer.h"
#include "solar/SiteList.h"
#include "solar/SolarTestSupport.h"
#include "solar/SolarViewer.h"
#include "solar/ViewerLayout.h"
#include "solar/ViewerPicture.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "test_solar_viewer_support.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

using Fault = TestHttpServer::Fault;

namespace {

// Flattens records into the layout sites.dat uses: four lines per record, in the order address,
// suffix, name, note. So n records give 4n lines, and each field sits at a fixed offset within its
// group of four.
QStringList siteLines(const QList<solar::SiteRecord>& records) {
    QStringList lines;
    for (const auto& r : records)
        lines << r.url << r.suffix << r.name << r.note;
    return lines;
}

// Puts CR LF after every line, including the last. Three lines therefore give exactly three "\r\n"
// pairs, which is what the update tests count when they check a rewritten file.
QByteArray crlf(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

} // namespace

// Qt Test fixture for the viewer's latest-image panel. init gives each test a fresh rig, shared
// state and recording fakes. A test then writes sites.dat into the temporary home, drives
// latest(), and checks server requests, files, status panels, message boxes and the picture.
// cleanup resets the window before the rig, so the viewer goes away before the fetcher and
// settings it was handed.
class SiteListTests : public QObject {
    Q_OBJECT

private:
    // Holds the test server, the temporary home folder, the settings and the fetcher. It is
    // rebuilt in every init, so each test starts with an empty request log and its own files.
    std::unique_ptr<FetchRig> m_net;
    // Passed by reference to every viewer. LoadCombos fills its site tables (siteCount, siteNames,
    // siteUrls, siteSuffixes, siteNotes), and UpdateSites records its outcome in UpdateFetchOk.
    SharedState m_state;
    // Collects status texts as panel number, colon, text, for example "3:Ready". panelText and
    // texts read one panel back.
    RecordingStatus m_status;
    // Records every message box the viewer shows, with its text and whether it asked yes/no. Both
    // the shown list and the scripted answers are cleared in init.
    ScriptedMessageBoxes m_messages;
    // Counts calls of the channel-reload callback installed in init. Each LoadCombos is expected
    // to add exactly one.
    int m_channelReloads = 0;

    // The viewer inside a main window with a status bar, as in the program.
    std::unique_ptr<QWidget> m_window;
    // Child of m_window, so the window deletes it. Its height is part of the minimum the fitting
    // test demands.
    QStatusBar* m_statusBar = nullptr;
    // Owned by m_window once reparented in init, so it must not be deleted on its own.
    SolarViewer* m_viewer = nullptr;

    // Writes sites.dat in CR LF form. A QVERIFY inside a void helper only returns from the helper:
    // a failed write is reported, but the calling test carries on.
    void writeSites(const QList<solar::SiteRecord>& records) {
        QVERIFY(writeFile(m_net->env.path(QStringLiteral("sites.dat")), crlf(siteLines(records))));
    }
    // Builds a record whose address is on the local test server, with a fixed note. The suffix
    // defaults to .jpg, so the stored copy is named name plus ".jpg".
    solar::SiteRecord site(const QString& name, const QString& path,
                           const QString& suffix = QStringLiteral(".jpg")) {
        return {m_net->server.url(path), suffix, name, QStringLiteral("note")};
    }
    // Follows the user's path: reload the selector from sites.dat, type a name, then ask for the
    // latest image. LoadCombos must run first so that a list the test has just written is the one
    // read.
    void chooseLatest(const QString& name) {
        m_viewer->latest().LoadCombos();
        m_viewer->latest().Combo1->setEditText(name);
        m_viewer->latest().LoadLatestImage();
    }

private slots:
    // Runs before every test and every data row, so nothing carries over from one row to the next.
    void init() {
        m_net = std::make_unique<FetchRig>();
        // Stops the test at once if the rig cannot start.
        QVERIFY(m_net->start(false));
        // Clears the site tables, so entries left by an earlier test cannot satisfy a later check.
        m_state = SharedState{};
        m_status.log.clear();
        m_messages.shown.clear();
        m_messages.answers.clear();
        m_channelReloads = 0;

        m_window = std::make_unique<QWidget>();
        m_statusBar = new QStatusBar(m_window.get());
        m_statusBar->showMessage(QStringLiteral(" "));
        // The viewer fetches through the rig's fetcher, wrapped so the fetch also reports to
        // m_status.
        m_viewer = new SolarViewer(m_state, *m_net->settings, m_status, m_messages,
                                   fetchThrough(*m_net->fetcher, m_status));
        // Installed before any LoadCombos, so m_channelReloads sees every reload the viewer makes.
        m_viewer->latest().setChannelReload([this] { ++m_channelReloads; });
        m_viewer->setParent(m_window.get());
        m_window->resize(700, 450);
        // The window has no layout, so the viewer is sized to fill it by hand.
        m_viewer->resize(m_window->size());
        m_window->show();
        // Waits until the window is actually on screen. The fitting tests read geometry and mapTo
        // positions, and these depend on the window being shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        // The window goes first, taking the viewer with it, before the rig whose settings and
        // fetcher the viewer refers to.
        m_window.reset();
        m_net.reset();
    }

    // ---- reading the list

    void parseSiteLines_data() {
        // Each row gives a number of generated lines and the records expected. A record needs four
        // lines, and a shorter group at the end is dropped: 7 lines give 1 record, 9 give 2.
        // Parsing stops at 100 records, so 404 lines still give 100.
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("records");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one record") << 4 << 1;
        QTest::newRow("last record short of a line") << 7 << 1;
        QTest::newRow("last record of one line") << 9 << 2;
        QTest::newRow("hundred records") << 400 << 100;
        QTest::newRow("past the hundredth") << 404 << 100;
    }
    void parseSiteLines() {
        QFETCH(int, lineCount);
        QFETCH(int, records);
        QStringList lines;
        for (int i = 0; i < lineCount; ++i)
            lines << QStringLiteral("line %1").arg(i);
        const auto parsed = solar::parseSiteLines(lines);
        QCOMPARE(parsed.size(), records);
        for (int k = 0; k < parsed.size(); ++k) {
            QCOMPARE(parsed.at(k).url, lines.at(4 * k));
            QCOMPARE(parsed.at(k).suffix, lines.at(4 * k + 1));
            QCOMPARE(parsed.at(k).name, lines.at(4 * k + 2));
            QCOMPARE(parsed.at(k).note, lines.at(4 * k + 3));
        }
    }

    // With sites.dat missing, LoadCombos is expected to create it with zero bytes. The selector
    // stays empty and keeps its typed text, siteCount becomes 0, and the channel reload still runs
    // once.
    void missingListIsCreatedEmpty() {
        const QString path = m_net->env.path(QStringLiteral("sites.dat"));
        QFile::remove(path);
        m_viewer->latest().Combo1->setEditText(QStringLiteral("Select Satalite"));
        m_viewer->latest().LoadCombos();
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(m_viewer->latest().Combo1->count(), 0);
        QCOMPARE(m_viewer->latest().Combo1->currentText(), QStringLiteral("Select Satalite"));
        QCOMPARE(m_state.siteCount, 0);
        QCOMPARE(m_channelReloads, 1);

        // Nothing to find: only the two status texts.
        m_viewer->latest().Combo1->setEditText(QStringLiteral("Soho EIT 171"));
        // No record carries the typed name, so LoadLatestImage is expected to make no request,
        // show no message and set no picture. It writes only "Loading Latest Image..." and then
        // "Ready" to panel 3.
        m_viewer->latest().LoadLatestImage();
        QCOMPARE(m_status.log, QStringList({QStringLiteral("3:Loading Latest Image..."),
                                            QStringLiteral("3:Ready")}));
        QVERIFY(m_net->server.requestLog().isEmpty());
        QVERIFY(m_messages.shown.isEmpty());
        QVERIFY(!m_viewer->Picture2->hasPicture());
    }

    // Two full records are followed by a two-line tail, which parsing drops, so siteCount must
    // come out as 2 and not 3.
    void loadCombosFillsTablesAndKeepsText() {
        QStringList lines = siteLines({site(QStringLiteral("Soho EIT 171"), QStringLiteral("/a")),
                                       site(QStringLiteral("LASCO C2"), QStringLiteral("/b"))});
        lines << QStringLiteral("http://127.0.0.1/partial") << QStringLiteral(".jpg");
        QVERIFY(writeFile(m_net->env.path(QStringLiteral("sites.dat")), crlf(lines)));
        // A stale table entry past the new count must go.
        m_state.siteNames[3] = QStringLiteral("old");
        m_viewer->latest().Combo1->setEditText(QStringLiteral("typed text"));

        m_viewer->latest().LoadCombos();

        // The tables count from 1. Index 0 stays empty, index 1 holds the first record, index 2
        // the second.
        QCOMPARE(m_state.siteCount, 2);
        QCOMPARE(m_state.siteNames[1], QStringLiteral("Soho EIT 171"));
        QCOMPARE(m_state.siteUrls[2], m_net->server.url(QStringLiteral("/b")));
        QCOMPARE(m_state.siteSuffixes[2], QStringLiteral(".jpg"));
        QCOMPARE(m_state.siteNotes[2], QStringLiteral("note"));
        QVERIFY(m_state.siteNames[0].isEmpty());
        QVERIFY(m_state.siteNames[3].isEmpty());
        QCOMPARE(m_viewer->latest().Combo1->count(), 2);
        QCOMPARE(m_viewer->latest().Combo1->itemText(1), QStringLiteral("LASCO C2"));
        // The items are refilled, but the edit text the user typed is left as it was.
        QCOMPARE(m_viewer->latest().Combo1->currentText(), QStringLiteral("typed text"));
        QCOMPARE(m_channelReloads, 1);
    }

    // ---- latest image

    void lastRecordOfANameWins() {
        // Three records share the name, and the middle one differs only in case. Only /second.jpg
        // may be requested, so the last record of that name decides. The downloaded bytes are
        // stored in the home folder as the name plus its suffix.
        m_net->server.setResponse(QStringLiteral("/first.jpg"),
                                  reply(200, jpegOf(Qt::red), "image/jpeg"));
        m_net->server.setResponse(QStringLiteral("/second.jpg"),
                                  reply(200, jpegOf(Qt::blue), "image/jpeg"));
        writeSites({site(QStringLiteral("Soho EIT 304"), QStringLiteral("/first.jpg")),
                    site(QStringLiteral("soho eit 304"), QStringLiteral("/first.jpg")),
                    site(QStringLiteral("Soho EIT 304"), QStringLiteral("/second.jpg"))});

        chooseLatest(QStringLiteral("Soho EIT 304"));

        QCOMPARE(m_net->server.requestLog(), QStringList{QStringLiteral("GET /second.jpg")});
        QCOMPARE(readFile(m_net->env.path(QStringLiteral("Soho EIT 304.jpg"))), jpegOf(Qt::blue));
        QVERIFY(showsColour(m_viewer->Picture2->picture(), Qt::blue));
        QCOMPARE(m_viewer->Picture2->size(), QSize(48, 32));
        // texts(3) lists everything sent to panel 3, in order. Exactly two entries means no other
        // text was sent to that panel on the way.
        QCOMPARE(m_status.texts(3),
                 QStringList({QStringLiteral("Loading Latest Image..."), QStringLiteral("Ready")}));
        QVERIFY(m_messages.shown.isEmpty());
    }

    // A copy already stored under the site's file name must be shown when the server answers 404.
    // Panel 1 reports the download error and panel 3 still ends on "Ready".
    void failedFetchShowsThePreviousCopy() {
        QVERIFY(writeFile(m_net->env.path(QStringLiteral("LASCO C3.gif")), [] {
            QImage image(20, 10, QImage::Format_RGB32);
            image.fill(Qt::green);
            QByteArray bytes;
            QBuffer b(&bytes);
            b.open(QIODevice::WriteOnly);
            image.save(&b, "PNG"); // any format Qt reads, whatever the name says
            return bytes;
        }()));
        m_net->server.setResponse(QStringLiteral("/c3.gif"), reply(404, "gone", "text/plain"));
        writeSites({site(QStringLiteral("LASCO C3"), QStringLiteral("/c3.gif"), ".gif")});

        chooseLatest(QStringLiteral("LASCO C3"));

        // Only the prefix is fixed; whatever follows "@ " in the panel-1 text is left unchecked.
        QVERIFY(m_status.panelText(1).startsWith(QStringLiteral("Error Downloading @ ")));
        QVERIFY(showsColour(m_viewer->Picture2->picture(), Qt::green));
        QCOMPARE(m_status.panelText(3), QStringLiteral("Ready"));
        QVERIFY(m_messages.shown.isEmpty());
    }

    // Status 200 with an HTML body: the download succeeds but the bytes are no picture. One plain
    // OK message is expected (yesNo false). The picture set before and the window size must both
    // stay unchanged.
    void notAPictureGivesTheErrorMessage() {
        m_viewer->Picture2->setPicture(QImage(10, 10, QImage::Format_RGB32));
        const QImage before = m_viewer->Picture2->picture();
        m_net->server.setResponse(QStringLiteral("/page.jpg"),
                                  reply(200, "<html><body>Not here</body></html>", "text/html"));
        writeSites({site(QStringLiteral("MDI Continuum"), QStringLiteral("/page.jpg"))});
        const QSize windowBefore = m_window->size();

        chooseLatest(QStringLiteral("MDI Continuum"));

        QCOMPARE(m_messages.count(), 1);
        // The second check requires some detail after the fixed heading, not the heading alone.
        QVERIFY(m_messages.shown.first().message.text.startsWith(
            QStringLiteral("There was an error loading the latest image\n\n")));
        QVERIFY(m_messages.shown.first().message.text.size() >
                QStringLiteral("There was an error loading the latest image\n\n").size());
        QVERIFY(!m_messages.shown.first().message.yesNo);
        QCOMPARE(m_viewer->Picture2->picture(), before);
        QCOMPARE(m_status.panelText(3), QStringLiteral("Ready"));
        QCOMPARE(m_window->size(), windowBefore);
    }

    void windowIsFittedUnlessMaximised_data() {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    // A 300 by 200 picture is loaded while the window is 500 by 120. A normal window must grow to
    // hold the picture. A maximised one must keep both its size and its maximised state.
    void windowIsFittedUnlessMaximised() {
        QFETCH(bool, maximised);
        const QSize picture(300, 200);
        m_net->server.setResponse(QStringLiteral("/big.jpg"),
                                  reply(200, jpegOf(Qt::yellow, picture), "image/jpeg"));
        writeSites({site(QStringLiteral("Soho EIT 195"), QStringLiteral("/big.jpg"))});
        m_window->resize(500, 120);
        if (maximised) {
            m_window->showMaximized();
            // QTRY polls, because the window system applies the maximised geometry after
            // showMaximized returns.
            QTRY_VERIFY(m_window->height() > 120);
        }
        QCOMPARE(bool(m_window->windowState() & Qt::WindowMaximized), maximised);
        const QSize before = m_window->size();

        chooseLatest(QStringLiteral("Soho EIT 195"));
        QVERIFY(showsColour(m_viewer->Picture2->picture(), Qt::yellow));

        if (maximised) {
            QCOMPARE(m_window->size(), before);
            QVERIFY(m_window->windowState() & Qt::WindowMaximized);
            return;
        }
        // Tall enough for the picture, the selector under it and the status bar.
        const int pictureBottom =
            m_viewer->Picture2->mapTo(m_window.get(), QPoint(0, 0)).y() + picture.height();
        // Polled, since the resize may take effect after LoadLatestImage returns.
        QTRY_VERIFY(m_window->height() >=
                    pictureBottom + m_viewer->latest().Combo1->height() + m_statusBar->height());
        QVERIFY(m_window->height() > before.height());
        const int pictureRight =
            m_viewer->Picture2->mapTo(m_window.get(), QPoint(0, 0)).x() + picture.width();
        QVERIFY(m_window->width() >= pictureRight);
    }

    // Worked first row: height 30 + 256 + 16 + 20 + 24 + 16 = 362, lower than 450, so the height
    // shrinks. Width 216 + 256 + 16 = 488 is under 700, so the width stays 700.
    void fittedWindowSize_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("pictureAt");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("expected");
        // Height: top + picture + 16 + status 20 + selector 24 + 16.
        QTest::newRow("picture fits across")
            << QSize(700, 450) << QPoint(216, 30) << QSize(256, 256) << QSize(700, 362);
        // Height 30 + 1024 + 16 + 20 + 24 + 16 = 1130. Width 216 + 1024 + 16 = 1256 is wider than
        // 700, so the window widens to 1256.
        QTest::newRow("wide picture widens")
            << QSize(700, 450) << QPoint(216, 30) << QSize(1024, 1024) << QSize(1256, 1130);
        // Width 300 + 100 + 16 = 416 is under 900, so the width stays. Height 30 + 50 + 16 + 20 +
        // 24 + 16 = 156, so the height drops from 900.
        QTest::newRow("short picture shrinks the height")
            << QSize(900, 900) << QPoint(300, 30) << QSize(100, 50) << QSize(900, 156);
    }
    void fittedWindowSize() {
        QFETCH(QSize, window);
        QFETCH(QPoint, pictureAt);
        QFETCH(QSize, picture);
        QFETCH(QSize, expected);
        // 20 and 24 are the status bar and selector heights used in the rows' arithmetic.
        QCOMPARE(solar::fittedWindowSize({window, pictureAt, picture, 20, 24}), expected);
    }

    // ---- names that would leave the application folder

    void isSafeSiteFileName_data() {
        // Name and suffix are judged together. "C" with ":x" forms a drive prefix, and "x" with
        // "/../../y" climbs out of the folder, yet each part alone looks harmless. Empty, ".", any
        // "..", slashes, backslashes and control characters are refused, while single dots inside
        // a name pass.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "Soho EIT 171"
                               << ".jpg" << true;
        QTest::newRow("dots inside a name") << "v1.2 image."
                                            << ".jpg" << true;
        QTest::newRow("no suffix") << "latest"
                                   << "" << true;
        QTest::newRow("slash") << "sub/latest"
                               << ".jpg" << false;
        QTest::newRow("backslash") << "..\\latest"
                                   << ".jpg" << false;
        QTest::newRow("parent") << ".."
                                << "" << false;
        QTest::newRow("parent in suffix") << "x"
                                          << "/../../y" << false;
        QTest::newRow("dot-dot in name") << "a..b"
                                         << ".jpg" << false;
        QTest::newRow("drive") << "C:latest"
                               << ".jpg" << false;
        QTest::newRow("drive from name and suffix") << "C"
                                                    << ":x" << false;
        QTest::newRow("control character") << "late\x07st"
                                           << ".jpg" << false;
        QTest::newRow("line feed in suffix") << "latest"
                                             << ".jpg\n"
                                             << false;
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("only a dot") << "."
                                    << "" << false;
    }
    void isSafeSiteFileName() {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(bool, safe);
        QCOMPARE(solar::isSafeSiteFileName(name, suffix), safe);
    }

    // escapee is a path relative to the temporary home that must still not exist after the
    // attempt.
    void unsafeEntryIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("escapee"); // a file that must not appear
        QTest::newRow("parent folder") << "../escaped"
                                       << ".jpg"
                                       << "/img.jpg"
                                       << "../escaped.jpg";
        QTest::newRow("sub folder") << "sub/escaped"
                                    << ".jpg"
                                    << "/img.jpg"
                                    << "sub/escaped.jpg";
        QTest::newRow("suffix climbs") << "x"
                                       << "/../../escaped.jpg"
                                       << "/img.jpg"
                                       << "../escaped.jpg";
        // A plain name and suffix, but the address is not http. The entry must be refused before
        // anything is read, and Local.jpg must not be written.
        QTest::newRow("not a web address") << "Local"
                                           << ".jpg"
                                           << "file:///etc/hostname"
                                           << "Local.jpg";
    }
    void unsafeEntryIsRefused() {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(QString, url);
        QFETCH(QString, escapee);
        m_net->server.setResponse(QStringLiteral("/img.jpg"),
                                  reply(200, jpegOf(Qt::red), "image/jpeg"));
        // Paths starting with "/" are turned into addresses on the test server; any other value is
        // used exactly as given.
        const QString address = url.startsWith(u'/') ? m_net->server.url(url) : url;
        writeSites({{address, suffix, name, QStringLiteral("note")}});

        chooseLatest(name);

        // The refusal must come before any request, so the server log stays empty.
        QVERIFY(m_net->server.requestLog().isEmpty());
        QVERIFY(!QFileInfo::exists(m_net->env.home() + u'/' + escapee));
        QCOMPARE(m_messages.count(), 1);
        // The single message must name the refused entry.
        QVERIFY(m_messages.shown.first().message.text.contains(name));
        QVERIFY(!m_viewer->Picture2->hasPicture());
        QCOMPARE(m_status.panelText(3), QStringLiteral("Ready"));
    }

    // A latest image is stored only as a picture file, and never under a name the
    // program keeps for itself: such an entry is refused with a message naming it, and
    // nothing is fetched or written.
    void onlyPicturesAndNoProgramFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<QString>("because"); // in the message
        // Suffixes are compared without regard to case: ".DAT", ".PNG", ".JPG" and "PREVIEW8" all
        // behave like their lower-case forms. Only picture suffixes pass, and a picture name that
        // matches a preview file is still refused.
        QTest::newRow("the user's channel list") << "User Channels"
                                                 << ".dat" << false << "not that of a picture";
        QTest::newRow("the site list itself") << "sites"
                                              << ".DAT" << false << "not that of a picture";
        QTest::newRow("a program") << "latest"
                                   << ".exe" << false << "not that of a picture";
        QTest::newRow("no suffix") << "latest"
                                   << "" << false << "not that of a picture";
        QTest::newRow("a preview picture") << "preview1"
                                           << ".jpg" << false << "the program's own files";
        QTest::newRow("a preview picture, other case")
            << "PREVIEW8"
            << ".JPG" << false << "the program's own files";
        QTest::newRow("an icon of the program") << "mm-play"
                                                << ".ico" << false << "not that of a picture";
        QTest::newRow("png in capitals") << "Latest C2"
                                         << ".PNG" << true << "";
        QTest::newRow("jpeg") << "Latest C3"
                              << ".jpeg" << true << "";
    }
    void onlyPicturesAndNoProgramFiles() {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(bool, fetched);
        QFETCH(QString, because);
        // The program's own files are written first, with known content, so any overwrite by a
        // fetch shows up as changed bytes.
        const QStringList own{QStringLiteral("User Channels.dat"), QStringLiteral("sites.dat"),
                              QStringLiteral("preview1.jpg"), QStringLiteral("preview8.jpg")};
        for (const QString& file : own)
            QVERIFY(writeFile(m_net->env.path(file), "the program's own"));
        m_net->server.setResponse(QStringLiteral("/img"),
                                  reply(200, jpegOf(Qt::red), "image/jpeg"));
        writeSites({site(name, QStringLiteral("/img"), suffix)});

        chooseLatest(name);

        for (const QString& file : own) {
            // sites.dat is skipped, because writeSites replaced its content after this loop wrote
            // it.
            if (file != QStringLiteral("sites.dat"))
                QCOMPARE(readFile(m_net->env.path(file)), QByteArray("the program's own"));
        }
        QCOMPARE(m_net->server.requestCount(QStringLiteral("/img")), fetched ? 1 : 0);
        QCOMPARE(m_viewer->Picture2->hasPicture(), fetched);
        if (fetched) {
            QVERIFY(m_messages.shown.isEmpty());
            QCOMPARE(readFile(m_net->env.path(name + suffix)), jpegOf(Qt::red));
        } else {
            QCOMPARE(m_messages.count(), 1);
            const QString text = m_messages.lastText();
            // The message must quote the name, give the reason, and show the full file name with
            // its suffix.
            QVERIFY2(text.contains('"' + name + '"') && text.contains(because), qPrintable(text));
            QVERIFY2(text.contains(name + suffix), qPrintable(text));
            // Refused names that match one of the own files were already checked for unchanged
            // content above. Every other refused name must leave no file behind.
            if (!own.contains(name + suffix, Qt::CaseInsensitive))
                QVERIFY(!QFileInfo::exists(m_net->env.path(name + suffix)));
        }
        QCOMPARE(m_status.panelText(3), QStringLiteral("Ready"));
    }

    // ---- update from the server

    void updateSites_data() {
        // Each row sets the HTTP status, a server fault, and whether the server can be reached at
        // all. Only a complete 200 reply is expected to replace the list.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("complete") << 200 << int(Fault::None) << true << true;
        QTest::newRow("not found") << 404 << int(Fault::None) << true << false;
        QTest::newRow("body cut short") << 200 << int(Fault::Truncated) << true << false;
        QTest::newRow("server unreachable") << 200 << int(Fault::None) << false << false;
    }
    void updateSites() {
        QFETCH(int, status);
        QFETCH(int, fault);
        QFETCH(bool, reachable);
        QFETCH(bool, replaced);

        // A one-record list is loaded first, so both the file and the selector have a known
        // earlier state.
        const QByteArray old = crlf(siteLines({site(QStringLiteral("Old"), QStringLiteral("/o"))}));
        QVERIFY(writeFile(m_net->env.path(QStringLiteral("sites.dat")), old));
        m_viewer->latest().LoadCombos();
        QCOMPARE(m_viewer->latest().Combo1->count(), 1);

        // The server's copy: CR-only line ends are rewritten as CR LF.
        QByteArray served;
        // 40 records separated by bare CR, 160 lines in all. After the rewrite the stored file
        // must hold 160 CR LF pairs.
        for (int k = 0; k < 40; ++k)
            served += QStringLiteral("http://example.invalid/%1.jpg\r.jpg\rNew %1\rnote %1\r")
                          .arg(k)
                          .toUtf8();
        TestHttpServer::Response r = reply(status, served, "text/plain");
        r.fault = Fault(fault);
        m_net->server.setResponse(QStringLiteral("/download/skyvane/sites.dat"), r);
        // For the unreachable row, the base address points where no connection succeeds.
        const QString base = reachable ? m_net->root() : unreachableUrl(QString());
        // The server base is written to the settings file and synced before a new SettingsStore
        // and viewer are built from it.
        QSettings ini(m_net->env.settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Endpoints/vendorServer"), base);
        ini.sync();
        platform::SettingsStore settings;
        // Set to the opposite of the expected outcome, so the later check proves UpdateSites
        // writes the flag in every case.
        m_state.UpdateFetchOk = !replaced;

        // A second viewer, built with the store that reads the rewritten settings. It shares
        // m_state with the fixture's viewer.
        SolarViewer viewer(m_state, settings, m_status, m_messages,
                           fetchThrough(*m_net->fetcher, m_status));
        viewer.latest().LoadCombos();
        QCOMPARE(viewer.latest().UpdateSites(), replaced);

        QCOMPARE(m_state.UpdateFetchOk, replaced);
        if (reachable)
            QCOMPARE(m_net->server.requestCount(QStringLiteral("/download/skyvane/sites.dat")), 1);
        const QByteArray now = readFile(m_net->env.path(QStringLiteral("sites.dat")));
        if (replaced) {
            QVERIFY(now.startsWith("http://example.invalid/0.jpg\r\n.jpg\r\nNew 0\r\nnote 0\r\n"));
            // 40 records times 4 lines gives 160 line ends, every one of them CR LF.
            QCOMPARE(now.count("\r\n"), 160);
        } else {
            QCOMPARE(now, old);
        }
        // No staging file may be left behind, and exactly one file in the home folder may match
        // *sites*.
        QVERIFY(!QFileInfo::exists(m_net->env.path(QStringLiteral("sites.tmp"))));
        QVERIFY(
            QDir(m_net->env.home()).entryList({QStringLiteral("*sites*")}, QDir::Files).size() ==
            1);

        // The selector keeps the list it had until the next LoadCombos.
        QCOMPARE(viewer.latest().Combo1->count(), 1);
        QCOMPARE(viewer.latest().Combo1->itemText(0), QStringLiteral("Old"));
        viewer.latest().LoadCombos();
        // After the next reload the selector shows 40 new names on success, or still the single
        // old one.
        QCOMPARE(viewer.latest().Combo1->count(), replaced ? 40 : 1);
    }

    // A fetched site list replaces the old one only when it parses as one: records of four
    // lines, each beginning with an http(s) address.
    void onlyASiteListReplacesTheList_data() {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("replaced");
        // One valid four-line record with an http address; most rows below build on it.
        const QByteArray record = "http://example.invalid/a.jpg\r\n.jpg\r\nA\r\nnote\r\n";
        QTest::newRow("two records")
            << record + "https://example.invalid/b.jpg\r\n.jpg\r\nB\r\nb\r\n"
            << true;
        // Trailing empty lines after complete records are accepted.
        QTest::newRow("blank lines at the end") << record + "\r\n\r\n" << true;
        QTest::newRow("an error page")
            << QByteArray("<html>\r\n<body>\r\nBusy\r\n</body>\r\n</html>") << false;
        QTest::newRow("a record short of a line")
            << record + "http://example.invalid/b.jpg\r\n.jpg\r\nB\r\n"
            << false;
        // The second record starts with ftp, so the whole download is rejected, not only that
        // record.
        QTest::newRow("a record without an address")
            << record + "ftp://example.invalid/b.jpg\r\n.jpg\r\nB\r\nb\r\n"
            << false;
        // An empty reply counts as no list, so the old file stays as it was.
        QTest::newRow("empty") << QByteArray() << false;
    }
    void onlyASiteListReplacesTheList() {
        QFETCH(QByteArray, served);
        QFETCH(bool, replaced);
        const QByteArray old = crlf(siteLines({site(QStringLiteral("Old"), QStringLiteral("/o"))}));
        QVERIFY(writeFile(m_net->env.path(QStringLiteral("sites.dat")), old));
        m_net->server.setResponse(QStringLiteral("/download/skyvane/sites.dat"),
                                  reply(200, served, "text/plain"));
        QSettings ini(m_net->env.settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Endpoints/vendorServer"), m_net->root());
        ini.sync();
        platform::SettingsStore settings;
        SolarViewer viewer(m_state, settings, m_status, m_messages,
                           fetchThrough(*m_net->fetcher, m_status));

        QCOMPARE(viewer.latest().UpdateSites(), replaced);

        QCOMPARE(m_state.UpdateFetchOk, replaced);
        const QByteArray now = readFile(m_net->env.path(QStringLiteral("sites.dat")));
        if (replaced)
            QVERIFY(now.startsWith("http://example.invalid/a.jpg\r\n.jpg\r\nA\r\nnote\r\n"));
        else
            QCOMPARE(now, old);
        // Whether or not the list was replaced, no staging file may be left.
        QVERIFY(!QFileInfo::exists(m_net->env.path(QStringLiteral("sites.tmp"))));
    }
};

// Runs every test in the fixture with the given command-line arguments. It returns qExec's result,
// which is 0 when all tests pass.
int runSiteListTests(int argc, char** argv) {
    SiteListTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_solar_viewer_sites.moc"
