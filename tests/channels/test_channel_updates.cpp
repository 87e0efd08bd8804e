// The channel list updates: the rules that tell a channel list and a change, the standard
// list's update against a loopback vendor server, and the custom downloads form.
#include "ChannelTestSupport.h"
#include "channels/ChannelListUpdate.h"
#include "channels/ChannelTree.h"
#include "channels/CustomDownloadsForm.h"
#include "platform/Http.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace channels;

namespace {

const QString kStandardPath = QStringLiteral("/download/skyvane/channels.dat");
const QString kUserPath = QStringLiteral("/download/skyvane/User channels.dat");
const QString kQuestion =
    QStringLiteral("New Channels|New channels are available. Do you want to update your "
                   "channel list?");

const QStringList kLocal = {"https://a.example/one|Nasa TV|news|True|Nasa",
                            "https://a.example/two|Radio 4|talk|True|Radio"};

QStringList questions(const ScriptedMessageBoxes& boxes) {
    QStringList out;
    for (const auto& shown : boxes.shown) {
        if (shown.message.yesNo)
            out << shown.message.title + u'|' + shown.message.text;
    }
    return out;
}

QStringList oks(const ScriptedMessageBoxes& boxes) {
    QStringList out;
    for (const auto& shown : boxes.shown) {
        if (!shown.message.yesNo)
            out << shown.message.text;
    }
    return out;
}

// Files of the application folder that a run may leave behind.
QStringList leftovers(const TempAppEnv& env) {
    return QDir(env.home()).entryList({"*.tmp", "*.bak"}, QDir::Files);
}

// The vendor's server on the loopback, the program's fetcher, and the update over them.
struct UpdateFixture : TvFixture {
    TestHttpServer server;
    platform::HttpFetcher fetcher{&settings};
    ChannelListUpdate update{state, settings, fetcher, boxes.boxes};

    UpdateFixture() {
        server.listen();
        QSettings ini(env.settingsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Endpoints/vendorServer"), server.url({}).chopped(1));
    }
    void serve(const QString& path, const QByteArray& body, int status = 200,
               TestHttpServer::Fault fault = TestHttpServer::Fault::None) {
        TestHttpServer::Response r;
        r.status = status;
        r.body = body;
        r.contentType = "text/plain";
        r.fault = fault;
        server.setResponse(path, r);
    }
};

} // namespace

class ChannelUpdatesTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs these slots in the order declared, and each slot ending in _data fills the table
    // of rows for the slot of the same name without the suffix.
    void channelListLines_data();
    void channelListLines();
    void sameChannelList_data();
    void sameChannelList();
    void lissajousDot_data();
    void lissajousDot();

    void standardUpdate_data();
    void standardUpdate();
    void rewrittenLocalListIsNotNew();
    void customDownloadReplacesTheUserList();
    void customDownloadFailures_data();
    void customDownloadFailures();
    void formAnimatesWhileOpen();
};

// The column kept is how many leading input lines channelListLines must return. For example, two
// records of five lines each keep 10. The same two records with two blank lines after them still
// keep 10, so the trailing blanks are dropped. Cutting the input at 7 lines gives no list at all.
void ChannelUpdatesTest::channelListLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<int>("kept");
    // The empty third field of the first record and the empty fifth field of the second record are
    // allowed, but a name made of only a space is refused (see the row "a record without a name").
    const QStringList two = {"l1", "One", "", "True", "Nasa", "l2", "Two", "d", "False", ""};
    QTest::newRow("two records") << two << true << 10;
    QTest::newRow("blank lines after the last record") << two + QStringList{"", ""} << true << 10;
    QTest::newRow("a cut record") << two.mid(0, 7) << false << 0;
    QTest::newRow("empty") << QStringList{} << false << 0;
    QTest::newRow("a web page") << QStringList{"<html>", "<head><title>404</title></head>",
                                               "<body>Not found</body>", "</html>"}
                                << false << 0;
    QTest::newRow("a record without a name")
        << QStringList{"l1", " ", "", "True", "Nasa"} << false << 0;
    QTest::newRow("binary bytes") << QStringList{"l1", QString::fromLatin1("\x01\x02JFIF"), "",
                                                 "True", "Nasa"}
                                  << false << 0;
}

void ChannelUpdatesTest::channelListLines() {
    QFETCH(QStringList, lines);
    QFETCH(bool, isList);
    QFETCH(int, kept);
    // The result is an optional, and it is dereferenced only when the row expects a list.
    const auto out = channels::channelListLines(lines);
    QCOMPARE(out.has_value(), isList);
    if (isList)
        QCOMPARE(*out, lines.mid(0, kept));
}

void ChannelUpdatesTest::sameChannelList_data() {
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("remote");
    QTest::addColumn<bool>("standard");
    QTest::addColumn<bool>("same");
    const QStringList base = {"http://a/1", "Nasa TV", "news", "True", "Nasa"};
    QStringList oneChar = base;
    // The new value has the same length as the old one, so the comparison has to look at the
    // characters and not just the lengths.
    oneChar[0] = "http://a/2"; // same length, one character changed
    QTest::newRow("equal") << base << base << true << true;
    QTest::newRow("one character of the same length") << base << oneChar << true << false;
    QTest::newRow("one more channel")
        << base << base + QStringList{"l", "Two", "", "True", "Radio"} << true << false;
    QStringList emptyCategory = base;
    emptyCategory[4] = "";
    QStringList defaulted = base;
    defaulted[4] = "Sky at Night";
    // With standard set, the remote's empty category matches the local "Sky at Night". The next
    // row shows that a user list treats the same pair as different.
    QTest::newRow("standard default category") << defaulted << emptyCategory << true << true;
    QTest::newRow("user lists have no default") << defaulted << emptyCategory << false << false;
    // The remote has two extra lines, which do not make a full record. The row expects them to be
    // ignored, so the lists still count as the same.
    QTest::newRow("a cut record the catalogue drops")
        << base << base + QStringList{"x", "y"} << true << true;
}

void ChannelUpdatesTest::sameChannelList() {
    QFETCH(QStringList, local);
    QFETCH(QStringList, remote);
    QFETCH(bool, standard);
    QFETCH(bool, same);
    QCOMPARE(channels::sameChannelList(local, remote, standard), same);
}

void ChannelUpdatesTest::lissajousDot_data() {
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QPointF>("place");
    QTest::newRow("first tick") << 1 << QPointF(51.5547, 49.9950);
    QTest::newRow("second tick") << 2 << QPointF(53.1080, 49.9800);
    QTest::newRow("hundredth tick") << 100 << QPointF(51.5794, 14.5963);
}

void ChannelUpdatesTest::lissajousDot() {
    QFETCH(int, ticks);
    QFETCH(QPointF, place);
    LissajousDot dot;
    // Before any step, on a 100 by 50 area, the dot sits at x 50 (the horizontal middle) and y 50
    // (the bottom edge).
    QCOMPARE(dot.place(QSize(100, 50)), QPointF(50, 50));
    QPointF at;
    // Every row has at least one tick, so the loop always assigns at.
    for (int i = 0; i < ticks; ++i)
        at = dot.step(QSize(100, 50));
    // Each coordinate may be off by less than 0.001. On failure the message shows the point
    // actually reached.
    QVERIFY2(qAbs(at.x() - place.x()) < 1e-3 && qAbs(at.y() - place.y()) < 1e-3,
             qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
}

void ChannelUpdatesTest::standardUpdate_data() {
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<int>("status");
    // The fault and the result are carried as ints in the table and cast back to their enums in
    // the test.
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("localAfter");
    QTest::addColumn<int>("result");
    const QByteArray local = channelFile(kLocal);
    QStringList oneChar = kLocal;
    // Changing "two" to "twO" keeps the record the same length.
    oneChar[1] = "https://a.example/twO|Radio 4|talk|True|Radio";
    const QStringList more = kLocal + QStringList{"https://a.example/3|Jazz||True|Radio"};
    const int none = int(TestHttpServer::Fault::None);

    QTest::newRow("one character changed, same length: offered, Yes")
        << channelFile(oneChar) << 200 << none << true << true << channelFile(oneChar)
        << int(ListUpdateResult::Replaced);
    QTest::newRow("one more channel, No: untouched")
        << channelFile(more) << 200 << none << false << true << local
        << int(ListUpdateResult::Declined);
    // The server sends LF line ends here, yet the file on disk is expected in channelFile's CR LF
    // form.
    QTest::newRow("LF lines from the server, Yes: written with CR LF")
        << channelFile(more).replace("\r\n", "\n") << 200 << none << true << true
        << channelFile(more) << int(ListUpdateResult::Replaced);
    QTest::newRow("the same list: not asked")
        << local << 200 << none << true << false << local << int(ListUpdateResult::Unchanged);
    QTest::newRow("not a channel list")
        << QByteArray("<html>\r\n<body>\r\nMoved\r\n</body>\r\n") << 200 << none << true << false
        << local << int(ListUpdateResult::NotAChannelList);
    QTest::newRow("404") << QByteArray("Not Found") << 404 << none << true << false << local
                         << int(ListUpdateResult::FetchFailed);
    // The status is 200, but a truncated body still counts as FetchFailed and leaves the local
    // file as it was.
    QTest::newRow("a cut-off body")
        << channelFile(more) << 200 << int(TestHttpServer::Fault::Truncated) << true << false
        << local << int(ListUpdateResult::FetchFailed);
}

void ChannelUpdatesTest::standardUpdate() {
    QFETCH(QByteArray, remote);
    QFETCH(int, status);
    QFETCH(int, fault);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QByteArray, localAfter);
    QFETCH(int, result);
    UpdateFixture f;
    f.serve(kStandardPath, remote, status, TestHttpServer::Fault(fault));
    QVERIFY(writeAll(f.env.path("Channels.dat"), channelFile(kLocal)));
    // A leftover temporary file is placed in the folder so that the empty leftovers check at the
    // end proves the update cleared it.
    QVERIFY(writeAll(f.env.path("channels.tmp"), "left over from an earlier run"));
    f.boxes.boxes.answers = {answer};
    // ChannelUpdateOk is preset to the opposite of the expected outcome, so the later comparison
    // proves the update set it in both directions.
    f.state.ChannelUpdateOk = !updateSucceeded(ListUpdateResult(result));

    // The checks that follow assume the request, the question and any file write have all finished
    // by the time UpdateChannels returns.
    QCOMPARE(int(f.update.UpdateChannels(nullptr)), result);
    // Exactly one request is made even when the fetch fails.
    QCOMPARE(f.server.requestCount(kStandardPath), 1);
    QCOMPARE(questions(f.boxes.boxes), asked ? QStringList{kQuestion} : QStringList{});
    // The standard update shows no OK boxes on any outcome: only the question box is ever shown.
    QVERIFY(oks(f.boxes.boxes).isEmpty());
    QCOMPARE(readAll(f.env.path("Channels.dat")), localAfter);
    QCOMPARE(f.state.ChannelUpdateOk, updateSucceeded(ListUpdateResult(result)));
    QCOMPARE(leftovers(f.env), QStringList{});
    // The catalogue is not reloaded: the new list counts from the next load.
    QCOMPARE(f.state.StandardChannelCount, 0);
}

// The program rewrites its standard list at every start (an empty category becomes "Sky at
// Night"); that alone is no new list to offer every day.
void ChannelUpdatesTest::rewrittenLocalListIsNotNew() {
    // The local file holds the same record the server publishes, including its empty category.
    UpdateFixture f;
    const QStringList published = {"https://a.example/1|Night Sky Guide|tips|True|"};
    QVERIFY(writeAll(f.env.path("Channels.dat"), channelFile(published)));
    // BuildTreeView rewrites Channels.dat, filling in "Sky at Night", as the comparison on the
    // next line shows.
    f.tab->BuildTreeView();
    QCOMPARE(readAll(f.env.path("Channels.dat")),
             channelFile({"https://a.example/1|Night Sky Guide|tips|True|Sky at Night"}));
    f.serve(kStandardPath, channelFile(published));
    // The rewritten local list and the published list differ only in the default category. The
    // standard comparison treats them as equal, so no box is shown.
    QCOMPARE(f.update.UpdateChannels(nullptr), ListUpdateResult::Unchanged);
    QVERIFY(f.boxes.boxes.shown.isEmpty());
    QVERIFY(f.state.ChannelUpdateOk);
}

void ChannelUpdatesTest::customDownloadReplacesTheUserList() {
    UpdateFixture f;
    // The first list holds the standard records and the second holds the user records.
    f.writeChannels({"s|Nasa TV||True|Nasa"}, {"mine|My Radio|old|False|Radio"});
    f.tab->BuildTreeView();
    // The backup is expected to equal this copy, which is the file as it stood after
    // BuildTreeView.
    const QByteArray before = readAll(f.env.path("User Channels.dat"));
    const QStringList published = {"https://b.example/1|Club Radio|talks|False|Radio",
                                   "https://b.example/2|Star Party|live|True|Sky at Night"};
    f.serve(kUserPath, channelFile(published));
    f.boxes.boxes.answers = {true};
    int changes = 0;
    // The callback counts the calls that report a changed list. It also rebuilds the tree and
    // reloads the channels, so the later checks can find the new names in the tree and the
    // selectors.
    CustomDownloadsForm form(f.update, f.boxes.boxes, [&] {
        ++changes;
        f.tab->BuildTreeView();
        f.tab->LoadChannels();
    });
    QCOMPARE(form.windowTitle(), QStringLiteral("Custom Downloads"));
    form.show();
    // The click runs the whole download before returning: the checks that follow do not wait.
    QTest::mouseClick(form.downloadButton, Qt::LeftButton);

    QCOMPARE(f.server.requestCount(kUserPath), 1);
    QCOMPARE(questions(f.boxes.boxes), QStringList{kQuestion});
    QCOMPARE(oks(f.boxes.boxes), QStringList{"New Channels Downloaded Successfully"});
    QCOMPARE(changes, 1);
    QVERIFY(!form.isVisible());
    QVERIFY(f.state.ChannelUpdateOk);
    QCOMPARE(readAll(f.env.path("User Channels.dat")), channelFile(published));
    // Replacing the user list keeps the old file as a .bak copy. That copy is the only leftover,
    // while every failure case leaves none.
    QCOMPARE(readAll(f.env.path("User Channels.dat.bak")), before);
    QCOMPARE(leftovers(f.env), QStringList{"User Channels.dat.bak"});

    // The tree and both selectors show the new channels at once.
    for (const char* name : {"Club Radio", "Star Party"}) {
        QCOMPARE(f.tab->treeView()
                     ->findItems(QLatin1String(name), Qt::MatchExactly | Qt::MatchRecursive)
                     .size(),
                 1);
        QVERIFY(f.start.findText(QLatin1String(name)) >= 0);
    }
    // The old user channel is gone from the selector, so the download replaces the user list
    // rather than adding to it.
    QVERIFY(f.start.findText(QStringLiteral("My Radio")) < 0);
    f.combo()->setEditText(MoreEntry);
    f.tab->PlayVideo();
    // After PlayVideo with MoreEntry in the edit text, Club Radio must sit below CustomSeparator
    // in the combo.
    QVERIFY(f.combo()->findText(QStringLiteral("Club Radio")) >
            f.combo()->findText(CustomSeparator));
    QVERIFY(f.combo()->findText(QStringLiteral("Star Party")) >= 0);
}

void ChannelUpdatesTest::customDownloadFailures_data() {
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("answer");
    // The column messages lists the OK box texts. The column closes says whether the form hides
    // and the callback runs once. The column ok is the expected ChannelUpdateOk.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("ok");
    const QString unable = QStringLiteral("Unable to Download Channels");
    const QString done = QStringLiteral("New Channels Downloaded Successfully");
    const int none = int(TestHttpServer::Fault::None);
    QTest::newRow("404") << QByteArray() << 404 << none << true << QStringList{unable} << false
                         << false;
    QTest::newRow("a cut-off body")
        << channelFile({"l|New|d|False|Radio"}) << 200 << int(TestHttpServer::Fault::CloseEarly)
        << true << QStringList{unable} << false << false;
    QTest::newRow("not a channel list") << QByteArray("just some words\r\n") << 200 << none << true
                                        << QStringList{unable} << false << false;
    // Answering No still reports "done" and closes the form with ChannelUpdateOk set, yet the test
    // later finds the user file unchanged.
    QTest::newRow("No: the list stays, and the form says it is done")
        << channelFile({"l|New|d|False|Radio"}) << 200 << none << false << QStringList{done} << true
        << true;
}

void ChannelUpdatesTest::customDownloadFailures() {
    QFETCH(QByteArray, remote);
    QFETCH(int, status);
    QFETCH(int, fault);
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, closes);
    QFETCH(bool, ok);
    UpdateFixture f;
    // These are the bytes the user file must still hold after every row.
    const QByteArray mine = channelFile({"mine|My Radio|old|False|Radio"});
    f.writeChannels({}, {"mine|My Radio|old|False|Radio"});
    f.serve(kUserPath, remote, status, TestHttpServer::Fault(fault));
    f.boxes.boxes.answers = {answer};
    int changes = 0;
    CustomDownloadsForm form(f.update, f.boxes.boxes, [&] { ++changes; });
    form.show();
    QTest::mouseClick(form.downloadButton, Qt::LeftButton);
    QCOMPARE(oks(f.boxes.boxes), messages);
    QCOMPARE(form.isVisible(), !closes);
    QCOMPARE(changes, closes ? 1 : 0);
    QCOMPARE(f.state.ChannelUpdateOk, ok);
    QCOMPARE(readAll(f.env.path("User Channels.dat")), mine);
    // No temporary file or backup remains, not even after a No.
    QCOMPARE(leftovers(f.env), QStringList{});
}

void ChannelUpdatesTest::formAnimatesWhileOpen() {
    UpdateFixture f;
    // An empty callback is enough here, because no download is started.
    CustomDownloadsForm form(f.update, f.boxes.boxes, {});
    // The form carries neither the system menu nor the minimise and maximise buttons.
    QVERIFY(!(form.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(form.Timer1->interval(), 50);
    // The 50 ms animation timer runs only while the form is shown.
    QVERIFY(!form.Timer1->isActive());
    form.show();
    QVERIFY(form.Timer1->isActive());
    // The test waits until the dot's a value has grown past 0.05, which proves the timer is moving
    // it.
    QTRY_VERIFY(form.dot().a > 0.05);
    QTest::mouseClick(form.closeButton, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QVERIFY(!form.Timer1->isActive());
    const double a = form.dot().a;
    // The wait is 120 ms, more than two timer intervals. An unchanged a shows the animation
    // stopped when the form closed.
    QTest::qWait(120);
    QCOMPARE(form.dot().a, a);
}

// QTEST_MAIN creates the application object that the form and the widgets need.
QTEST_MAIN(ChannelUpdatesTest)
#include "test_channel_updates.moc"
