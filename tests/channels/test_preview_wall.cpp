// The NASA TV preview wall against a loopback server of stills, in a TV tab on the real
// player, with the real hidden web view pacing the refresh.
#include "ChannelTestSupport.h"
#include "channels/ChannelTree.h"
#include "channels/PictureBox.h"
#include "channels/PreviewPanel.h"
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/WebView.h"
#include "support/ClosedPort.h"
#include "support/MediaFixtures.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace channels;

namespace {

// Upper bound for each wait in these tests. The QTRY macros and qWaitFor poll and return as soon
// as their condition holds, so this only limits how long a stuck run hangs.
constexpr int kWaitMs = 30000;

// Two readings for the panel's clock, thirty seconds apart. The fixture hands the first to the
// wall through setClock, and the failure test switches to the second before its refresh, so the
// two "Last Updated" captions can be told apart exactly.
const QDateTime kFirstClock(QDate(2026, 3, 10), QTime(9, 15, 0));
const QDateTime kSecondClock(QDate(2026, 3, 10), QTime(9, 15, 30));

// Builds a 64 by 48 image of one colour and encodes it as JPEG at quality 95 into a byte array.
// That array is the body the loopback server sends for a still; nothing touches the disk.
QByteArray jpegOf(const QColor& colour) {
    QImage image(QSize(64, 48), QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// True when the cell shows a picture whose centre has this colour (JPEG is lossy).
bool shows(const PreviewPicture* cell, const QColor& colour) {
    // A cell with no picture yet counts as not showing the colour.
    const QImage& p = cell->picture();
    if (p.isNull())
        return false;
    // Only the centre pixel is read. Each of red, green and blue may differ by at most 11 from the
    // wanted colour, which leaves margin for a solid fill after encoding.
    const QColor c = p.pixelColor(p.width() / 2, p.height() / 2);
    return qAbs(c.red() - colour.red()) < 12 && qAbs(c.green() - colour.green()) < 12 &&
           qAbs(c.blue() - colour.blue()) < 12;
}

// Hue rises by 40 per cell and 20 per round, so cell 3 is hue 140 in round 1 and 160 in round 2.
// Across the eight cells no round-2 hue equals any round-1 hue, which lets a test tell a refreshed
// cell from one that kept its old picture.
QColor colourOf(int cell, int round) {
    return QColor::fromHsv((cell * 40 + round * 20) % 360, 200, 220);
}

// The eight channels the cells start, each a tone of the server with a link of its own.
QStringList wallChannels(const TestHttpServer& server, bool withLc39 = true) {
    QStringList out;
    // The counter rises for every cell, including the one skipped below, so each kept channel
    // still carries its own cell number. The LC39 channel is third and gets the query "?3", which
    // cellClickPlaysItsChannel counts on the server.
    int n = 0;
    for (const PreviewCell& cell : previewCells()) {
        const QString name = QString::fromUtf8(cell.channel);
        ++n;
        // Leaving this line out gives a catalogue without the channel that cell 3 names: the "no
        // such channel" case.
        if (!withLc39 && name == QLatin1String("Nasa LC39 (Channel 3)"))
            continue;
        // Each line starts with the server's tone link, made distinct by the cell number in its
        // query, followed by the channel name and fixed remaining fields.
        out << QStringLiteral("%1?%2|%3|about it|True|Nasa")
                   .arg(server.url(QStringLiteral("/tone.wav")), QString::number(n), name);
    }
    // One more line after the channels, present whether or not the LC39 line was left out.
    out << "p|--Nasa Channels Preview--||True|--Nasa Channels Preview--";
    return out;
}

// The TV tab with its wall, the program's fetcher and a loopback server of stills.
struct WallFixture : TvFixture {
    TestHttpServer server;
    // Built on the fixture's settings and handed to the panel by reference, so it has to outlive
    // the wall.
    platform::HttpFetcher fetcher{&settings};
    PreviewPanel* wall = nullptr; // a child of the tab
    // Read through the lambda given to setClock, so assigning a new value here changes the time
    // the next refresh shows.
    QDateTime clock = kFirstClock;

    explicit WallFixture(WebView* browser = nullptr) {
        server.listen();
        // The server's root address, with its last character cut off, becomes the endpoint
        // setting.
        pointAt(server.url({}).chopped(1));
        serveRound(1);
        TestHttpServer::Response tone;
        // A tone for the channel links, so a channel picked from a cell can actually play.
        tone.body = mediafixtures::makeWav(3000);
        tone.contentType = "audio/wav";
        server.setResponse(QStringLiteral("/tone.wav"), tone);
        writeChannels(wallChannels(server), {});
        tab->LoadChannels();
        // The web view is null unless a test passes one; only hiddenViewPacesTheRefresh does.
        wall = new PreviewPanel(state, settings, fetcher, *tab, browser);
        wall->setClock([this] { return clock; });
        tab->setPreviewWall(wall);
        tab->resize(900, 760);
        tab->show();
    }
    void pointAt(const QString& root) {
        // Written straight into the settings file on disk. The server-down case relies on the wall
        // picking up the new address at its next refresh.
        QSettings ini(env.settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Endpoints/kscVideoServer"), root);
    }
    // Every still in the colours of this round.
    void serveRound(int round) {
        // Replacing the response at each still path means the next fetch of that cell gets this
        // round's colour, while pictures already shown stay as they were.
        for (int i = 0; i < PreviewCellCount; ++i) {
            TestHttpServer::Response r;
            r.contentType = "image/jpeg";
            r.body = jpegOf(colourOf(i, round));
            server.setResponse(QString::fromUtf8(previewCells()[i].stillPath), r);
        }
    }
    bool showsRound(int round) const {
        // Pictures on the wall are numbered from 1, while cells and colours are numbered from 0.
        for (int i = 0; i < PreviewCellCount; ++i) {
            if (!shows(wall->picture(i + 1), colourOf(i, round)))
                return false;
        }
        return true;
    }
    int stillRequests() const {
        // Request counts add up over the whole test, so each complete refresh adds eight.
        int n = 0;
        for (const PreviewCell& cell : previewCells())
            n += server.requestCount(QString::fromUtf8(cell.stillPath));
        return n;
    }
    // Opens the wall the way the play button does and waits for its refresh.
    bool openWithPlayButton() {
        // The spy is made before the click, so a refresh that ends quickly is still counted.
        QSignalSpy refreshed(wall, &PreviewPanel::refreshed);
        combo()->setEditText(PreviewEntry);
        QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("XPButton203")),
                          Qt::LeftButton);
        // True only if exactly one refresh ended in time.
        return QTest::qWaitFor([&] { return refreshed.count() == 1; }, kWaitMs);
    }
    QString linkOf(const QString& name) const {
        ChannelRecord r;
        // Returns an empty link when the catalogue has no channel of that name.
        return tab->FindChannel(name, &r) ? r.Link : QString();
    }
};

} // namespace

class PreviewWallTest : public QObject {
    Q_OBJECT
private slots:
    void openingFetchesEveryStillAtOnce();
    void everyWayInOpensTheWall_data();
    void everyWayInOpensTheWall();
    void cellClickPlaysItsChannel_data();
    void cellClickPlaysItsChannel();
    void failedStillsKeepTheLastPictures_data();
    void failedStillsKeepTheLastPictures();
    void closeStopsTheTimerAndBringsBackTheStarfield();
    void hiddenViewPacesTheRefresh();
    void timerAtStartFindsTheWallClosed();
};

void PreviewWallTest::openingFetchesEveryStillAtOnce() {
    WallFixture f;
    // One slow still: the others are shown while it is still on its way.
    TestHttpServer::Response slow;
    slow.contentType = "image/jpeg";
    slow.body = jpegOf(colourOf(7, 1));
    slow.delayMs = 1500;
    // Cell 8, index 7 counted from 0, answers 1.5 seconds late.
    f.server.setResponse(QString::fromUtf8(previewCells()[7].stillPath), slow);

    // Both spies exist before the click.
    QSignalSpy shown(f.wall, &PreviewPanel::pictureShown);
    QSignalSpy refreshed(f.wall, &PreviewPanel::refreshed);
    f.combo()->setEditText(PreviewEntry);
    QTest::mouseClick(f.tab->findChild<QPushButton*>(QStringLiteral("XPButton203")),
                      Qt::LeftButton);
    QVERIFY(f.state.PreviewShown);
    QVERIFY(f.wall->isVisible());
    QVERIFY(f.wall->refreshTimer()->isActive()); // the play button enables it at once

    // Seven pictures arrive while the slow one is pending, so the fetches run side by side, not
    // one after another.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 7, kWaitMs);
    // The refresh counts as running until the last still is in.
    QVERIFY(f.wall->refreshing());
    // The slow still's file is not written before the still arrives.
    QVERIFY(!QFile::exists(f.env.path("preview8.jpg")));
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, kWaitMs);
    // The slow cell is shown last, and the signal carries its number, 8.
    QCOMPARE(shown.last().at(0).toInt(), 8);

    QStringList expected;
    for (const PreviewCell& cell : previewCells())
        expected << QStringLiteral("GET ") + QString::fromUtf8(cell.stillPath);
    // Both lists are sorted because concurrent requests reach the server in any order. Equality
    // also means each still was asked for exactly once.
    QStringList log = f.server.requestLog();
    log.sort();
    expected.sort();
    QCOMPARE(log, expected);
    QVERIFY(f.showsRound(1));
    for (int i = 1; i <= PreviewCellCount; ++i) {
        // Each still lands in its numbered file, each picture is visible, and the caption and
        // tooltip come from the cell table.
        QVERIFY(QFile::exists(f.env.path(QStringLiteral("preview%1.jpg").arg(i))));
        QVERIFY(f.wall->picture(i)->isVisible());
        QCOMPARE(f.wall->caption(i)->text(), QString::fromUtf8(previewCells()[i - 1].label));
        QCOMPARE(f.wall->picture(i)->toolTip(), QString::fromUtf8(previewCells()[i - 1].toolTip));
    }
    // The caption takes its time from the injected clock, not the wall clock.
    QCOMPARE(f.wall->updateLabel()->text(),
             QStringLiteral("Last Updated ") + platform::generalDateText(kFirstClock));
    QVERIFY(f.wall->refreshTimer()->isActive());
    // After the opening refresh, the timer runs every 20 seconds.
    QCOMPARE(f.wall->refreshTimer()->interval(), 20000);
    // Opening the wall plays no channel.
    QCOMPARE(f.player->source(), QString());

    // The cells sit two by two, a row's caption over its pictures.
    QCOMPARE(f.wall->picture(1)->y(), f.wall->picture(2)->y());
    QVERIFY(f.wall->picture(1)->x() < f.wall->picture(2)->x());
    // Row 2's caption sits between row 1's pictures and its own.
    QVERIFY(f.wall->caption(3)->geometry().bottom() < f.wall->picture(3)->y());
    QVERIFY(f.wall->picture(1)->geometry().bottom() < f.wall->caption(3)->y());
}

// The tree, the selector and the play button all open the wall and refresh it.
void PreviewWallTest::everyWayInOpensTheWall_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("tree") << "tree";
    QTest::newRow("selector") << "selector";
    QTest::newRow("play button") << "play";
}

void PreviewWallTest::everyWayInOpensTheWall() {
    QFETCH(QString, way);
    WallFixture f;
    // The tree has to be built and the tab on screen for a click at the item's rectangle to land.
    f.tab->BuildTreeView();
    QVERIFY(QTest::qWaitForWindowExposed(f.tab.get()));
    QSignalSpy refreshed(f.wall, &PreviewPanel::refreshed);
    if (way == QLatin1String("tree")) {
        f.tab->Sidebar(0);
        ChannelTree* tree = f.tab->treeView();
        tree->expandAll();
        const QList<QTreeWidgetItem*> found =
            tree->findItems(PreviewEntry, Qt::MatchExactly | Qt::MatchRecursive);
        // The preview entry appears exactly once in the tree.
        QCOMPARE(found.size(), 1);
        // Scrolled into view first, so its visual rectangle lies inside the viewport.
        tree->scrollToItem(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(found.first()).center());
    } else if (way == QLatin1String("selector")) {
        // Chooses the preview entry by its index in the selector.
        pick(f.combo(), f.combo()->findText(PreviewEntry));
    } else {
        QVERIFY(f.openWithPlayButton());
    }
    QVERIFY(f.state.PreviewShown);
    QVERIFY(f.wall->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, kWaitMs);
    // One refresh and eight requests, whichever way the wall was opened.
    QCOMPARE(f.stillRequests(), PreviewCellCount);
    QVERIFY(f.showsRound(1));
    QCOMPARE(f.player->source(), QString());
}

void PreviewWallTest::cellClickPlaysItsChannel_data() {
    QTest::addColumn<bool>("channelExists");
    QTest::newRow("channel in the catalogue") << true;
    QTest::newRow("no such channel") << false;
}

void PreviewWallTest::cellClickPlaysItsChannel() {
    QFETCH(bool, channelExists);
    WallFixture f;
    // Rewrites and reloads the catalogue; in the second row it is written without the LC39 line.
    f.writeChannels(wallChannels(f.server, channelExists), {});
    f.tab->LoadChannels();
    QVERIFY(f.openWithPlayButton());

    // Cell 3 is the cell whose channel is the LC39 entry.
    QCOMPARE(f.wall->caption(3)->text(), QStringLiteral("Shuttle LC-39B"));
    QTest::mouseClick(f.wall->picture(3), Qt::LeftButton);
    // The selector follows the click even when the catalogue lacks the channel.
    QCOMPARE(f.combo()->currentText(), QStringLiteral("Nasa LC39 (Channel 3)"));
    QVERIFY(!f.state.PreviewShown);
    // Clicking a cell closes the wall as well as choosing its channel.
    QVERIFY(!f.wall->isVisible());
    if (channelExists) {
        // The link must be non-empty; otherwise the comparison below would pass against an empty
        // source.
        QVERIFY(!f.linkOf("Nasa LC39 (Channel 3)").isEmpty());
        QCOMPARE(f.player->source(), f.linkOf("Nasa LC39 (Channel 3)"));
        QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kWaitMs);
        // The player asked the server for the channel's own link, the tone with query 3.
        QVERIFY(f.server.requestCount(QStringLiteral("/tone.wav?3")) >= 1);
    } else {
        QCOMPARE(f.player->source(), QString());
        QCOMPARE(f.player->playState(), PlayState::Stopped);
    }
    // The timer stops itself at its next tick.
    f.wall->PreviewRefreshTimer_Timer();
    QVERIFY(!f.wall->refreshTimer()->isActive());
    // No message boxes were raised on either path.
    QVERIFY(f.boxes.texts().isEmpty());
}

void PreviewWallTest::failedStillsKeepTheLastPictures_data() {
    QTest::addColumn<bool>("serverDown");
    QTest::newRow("server down") << true;
    QTest::newRow("one still cut off, one missing") << false;
}

void PreviewWallTest::failedStillsKeepTheLastPictures() {
    QFETCH(bool, serverDown);
    WallFixture f;
    // Round 1 must be on screen first, so a failed cell can be seen to keep it.
    QVERIFY(f.openWithPlayButton());
    QVERIFY(f.showsRound(1));

    f.serveRound(2);
    if (serverDown) {
        // A port with nothing listening, written into the settings, so every still of the next
        // refresh fails.
        f.pointAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    } else {
        TestHttpServer::Response cut;
        cut.contentType = "image/jpeg";
        cut.body = jpegOf(colourOf(1, 2));
        // Cell 2's still arrives cut short, and cell 5's path no longer exists on the server.
        cut.fault = TestHttpServer::Fault::Truncated;
        f.server.setResponse(QString::fromUtf8(previewCells()[1].stillPath), cut);
        f.server.remove(QString::fromUtf8(previewCells()[4].stillPath));
    }
    // Set before the refresh, so its caption shows the second reading.
    f.clock = kSecondClock;
    QSignalSpy refreshed(f.wall, &PreviewPanel::refreshed);
    // The refresh is started by hand, without waiting for the timer.
    f.wall->PreviewUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, kWaitMs);

    for (int i = 0; i < PreviewCellCount; ++i) {
        // Indices 1 and 4 are cells 2 and 5. A failed cell must still show its round-1 colour and
        // have no stored file, while every other cell shows round 2.
        const bool failed = serverDown || i == 1 || i == 4;
        QVERIFY2(shows(f.wall->picture(i + 1), colourOf(i, failed ? 1 : 2)),
                 qPrintable(QString::number(i + 1)));
        // A still is stored only when it arrived whole.
        QCOMPARE(QFile::exists(f.env.path(QStringLiteral("preview%1.jpg").arg(i + 1))), !failed);
    }
    QCOMPARE(f.wall->updateLabel()->text(),
             QStringLiteral("Last Updated ") + platform::generalDateText(kSecondClock));
    // A failed refresh leaves the timer running and the wall open.
    QVERIFY(f.wall->refreshTimer()->isActive());
    QVERIFY(f.wall->isVisible());
    QVERIFY(f.boxes.texts().isEmpty());
}

void PreviewWallTest::closeStopsTheTimerAndBringsBackTheStarfield() {
    WallFixture f;
    QVERIFY(f.openWithPlayButton());
    // While the wall is open, the starfield is stopped.
    QVERIFY(!f.state.StarfieldRunning);
    QVERIFY(f.wall->refreshTimer()->isActive());

    // The close button stops the timer, hides the wall and restarts the starfield with its picture
    // shown, all without playing anything.
    QTest::mouseClick(f.wall->closeButton(), Qt::LeftButton);
    QVERIFY(!f.state.PreviewShown);
    QVERIFY(!f.wall->refreshTimer()->isActive());
    QVERIFY(!f.wall->isVisible());
    QVERIFY(f.state.StarfieldRunning);
    QVERIFY(f.tab->starfieldPicture()->isVisible());
    QCOMPARE(f.player->source(), QString());
}

// Each completed download of the hidden view refreshes the open wall once; the timer has
// the view reload its page.
void PreviewWallTest::hiddenViewPacesTheRefresh() {
    WebView browser;
    WallFixture f(&browser);
    // The page the hidden view loads on a tick must exist in the environment folder before the
    // wall opens.
    QFile page(f.env.path("nasapreview.htm"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>previews</title></head><body></body></html>");
    page.close();
    QVERIFY(f.openWithPlayButton());
    // The opening refresh alone: one request per still.
    QCOMPARE(f.stillRequests(), 8);
    QSignalSpy refreshed(f.wall, &PreviewPanel::refreshed);

    // A tick while the wall is open: the page loads, and its end refreshes the wall.
    f.wall->PreviewRefreshTimer_Timer();
    // A tick with the wall open moves the interval from 20 to 30 seconds and keeps the timer
    // running.
    QCOMPARE(f.wall->refreshTimer()->interval(), 30000);
    QVERIFY(f.wall->refreshTimer()->isActive());
    // Waits until at least one refresh has ended, the view is idle and no refresh is running,
    // since the page load may complete more than once.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() >= 1 && !browser.Busy() && !f.wall->refreshing(),
                             kWaitMs);
    QVERIFY(browser.LocationURL().endsWith(QLatin1String("nasapreview.htm")));
    const int afterTick = refreshed.count();
    // Eight requests for the opening refresh, plus eight for each refresh the tick caused.
    QCOMPARE(f.stillRequests(), 8 * (1 + afterTick));

    // Three completed downloads in a row: three refreshes, one after another.
    emit browser.DownloadComplete();
    emit browser.DownloadComplete();
    emit browser.DownloadComplete();
    // The three signals arrive while earlier refreshes may still run. Each must still give its own
    // refresh, so three are counted, not one merged refresh.
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), afterTick + 3, kWaitMs);
    QVERIFY(!f.wall->refreshing());
    // Three more refreshes add 24 requests.
    QCOMPARE(f.stillRequests(), 8 * (4 + afterTick));

    // Closed, the wall ignores the view and the timer stops at its tick.
    QTest::mouseClick(f.wall->closeButton(), Qt::LeftButton);
    emit browser.DownloadComplete();
    // Re-enables the timer with the wall closed; its next tick must stop it again.
    f.wall->EnablePreviewRefreshTimer();
    f.wall->PreviewRefreshTimer_Timer();
    QVERIFY(!f.wall->refreshTimer()->isActive());
    // A short wait lets any refresh the signal might have queued begin before the checks.
    QTest::qWait(50);
    QVERIFY(!f.wall->refreshing());
    // Counts are unchanged: neither the download signal nor the tick fetched anything.
    QCOMPARE(f.stillRequests(), 8 * (4 + afterTick));
}

void PreviewWallTest::timerAtStartFindsTheWallClosed() {
    WallFixture f;
    // The timer is enabled before the wall was ever opened. Its first tick finds the wall closed,
    // stops the timer, keeps the 20 second interval unlike the open-wall tick, and fetches
    // nothing.
    f.wall->EnablePreviewRefreshTimer();
    QVERIFY(f.wall->refreshTimer()->isActive());
    QCOMPARE(f.wall->refreshTimer()->interval(), 20000);
    f.wall->PreviewRefreshTimer_Timer();
    QVERIFY(!f.wall->refreshTimer()->isActive());
    QCOMPARE(f.wall->refreshTimer()->interval(), 20000);
    QCOMPARE(f.stillRequests(), 0);
}

int main(int argc, char** argv) {
    // Runs before the QApplication is built; the hidden view test uses the real web view.
    platform::prepareWebEngineFlags();
    QApplication app(argc, argv);
    PreviewWallTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_preview_wall.moc"
