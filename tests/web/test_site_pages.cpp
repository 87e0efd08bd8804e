/*
 * Loads the shipped copy of the vendor's site in a real web engine view. The checks run scripts in
 * the pages and read the answers back as JSON. One WebView, made in initTestCase and reused by
 * every test, is driven by load(), which navigates and waits. eval() and evalJson() run a script
 * and wait for its result. The moon page takes its time from a now query value, so each row fixes
 * the moment it checks; main sets the time zone to UTC so that shown local times match the UTC
 * table.
 */
#include "platform/Settings.h"
#include "platform/WebView.h"
#include "support/EventLoopWait.h"
#include "support/TempAppEnv.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

// The shipped copy of the vendor's site in the real web engine, reached the way the web
// tabs reach it: the default vendorServer, a file: address, no network.
namespace {

constexpr int kLoadMs = 30000; // generous: local pages load in milliseconds

// Polls the check until it is true or the timeout passes; the load timeout is the default.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kLoadMs) {
    return testsupport::waitUntil(done, timeoutMs);
}

// One entry of a published almanac table, held as C strings so the rows can be written as brace
// lists.
struct PublishedPhase {
    const char* phase; // as the page names it: new, first, full, last
    const char* utc;   // the published time, to the minute
};

} // namespace

// Lets QList<PublishedPhase> serve as a test data column.
Q_DECLARE_METATYPE(PublishedPhase)

class TestSitePages : public QObject {
    Q_OBJECT

private:
    TempAppEnv m_env;
    std::unique_ptr<WebView> m_view;
    QString m_site; // the default vendorServer
    // Largest phase error seen across all rows, in minutes, printed by cleanupTestCase.
    double m_worstMinutes = 0;

    bool load(const QString& url) {
        // The spy exists before navigating, so an early DocumentComplete is not missed. The load
        // counts as done only once that signal has come and the view is no longer busy; a timeout
        // gives false.
        QSignalSpy complete(m_view.get(), &WebView::DocumentComplete);
        m_view->Navigate2(url);
        return waitUntil([&] { return !complete.isEmpty() && !m_view->Busy(); });
    }

    QVariant eval(const QString& script) {
        // Result and flag are shared with the callback. A callback that arrives after a timeout
        // therefore still writes to live objects, not to this returned frame.
        auto result = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        m_view->view()->page()->runJavaScript(script, [result, done](const QVariant& v) {
            *result = v;
            *done = true;
        });
        if (!waitUntil([done] { return *done; }))
            return QStringLiteral("<no answer>");
        return *result;
    }

    QJsonValue evalJson(const QString& expression) {
        // The value is stringified inside the page, so any type travels as JSON text.
        const QString text = eval(QStringLiteral("JSON.stringify(%1)").arg(expression)).toString();
        // Brackets let a bare string, number or null parse as a one-element array. Text that is
        // not JSON, such as the marker or an empty result, gives an undefined value.
        return QJsonDocument::fromJson("[" + text.toUtf8() + "]").array().at(0);
    }

    QString moonPage(const QString& now) const {
        // The now query value sets the moment the page computes from.
        return m_site + QStringLiteral("/download/skyvane/moonphases.html?now=") + now;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_env.isValid());
        // The address comes from the same settings lookup the web tabs use, and it must be a file:
        // address.
        m_site = platform::SettingsStore().endpoint(QStringLiteral("vendorServer"));
        QVERIFY2(QUrl(m_site).isLocalFile(), qPrintable(m_site));
        m_view = std::make_unique<WebView>();
        m_view->setSilent(true);
        m_view->resize(1000, 800);
        // The view is sized and shown because setNowAndHemisphere reads on-screen geometry.
        m_view->show();
    }

    void cleanupTestCase() {
        qInfo("Moon page against the published table: worst difference %.2f minutes",
              m_worstMinutes);
        m_view.reset();
    }

    // Published times of new moon, quarters and full moon (UTC), as the almanac tables
    // print them, to the minute.
    void phasesMatchPublishedTable_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QList<PublishedPhase>>("published");
        QTest::newRow("2024") << "2024-01-01T00:00:00Z"
                              << QList<PublishedPhase>{
                                     {"new", "2024-01-11T11:57Z"},  {"first", "2024-01-18T03:53Z"},
                                     {"full", "2024-01-25T17:54Z"}, {"last", "2024-02-02T23:18Z"},
                                     {"new", "2024-04-08T18:21Z"},  {"full", "2024-09-18T02:34Z"}};
        QTest::newRow("2025") << "2025-01-01T00:00:00Z"
                              << QList<PublishedPhase>{
                                     {"first", "2025-01-06T23:56Z"}, {"full", "2025-01-13T22:27Z"},
                                     {"last", "2025-01-21T20:31Z"},  {"new", "2025-01-29T12:36Z"},
                                     {"full", "2025-03-14T06:55Z"},  {"new", "2025-03-29T10:58Z"},
                                     {"full", "2025-09-07T18:09Z"},  {"new", "2025-09-21T19:54Z"}};
        QTest::newRow("2026") << "2026-01-01T00:00:00Z"
                              << QList<PublishedPhase>{{"new", "2026-02-17T12:01Z"},
                                                       {"full", "2026-03-03T11:38Z"},
                                                       {"new", "2026-08-12T17:37Z"}};
    }
    void phasesMatchPublishedTable() {
        QFETCH(QString, now);
        QFETCH(QList<PublishedPhase>, published);
        QVERIFY(load(moonPage(now)));
        // The title confirms that the moon page loaded and not some other page.
        QCOMPARE(m_view->LocationName(), QStringLiteral("Moon Phases"));
        // Each table cell with a data-utc attribute yields its phase name, UTC time and shown
        // text.
        const QJsonArray cells =
            evalJson(
                QStringLiteral("Array.from(document.querySelectorAll('#phase-rows td[data-utc]'))"
                               ".map(td => ({phase: td.dataset.phase, utc: td.dataset.utc,"
                               " text: td.innerText}))"))
                .toArray();
        const QDateTime from = QDateTime::fromString(now, Qt::ISODate);
        // The coming twelve months, in order, from "now" on.
        QVERIFY2(cells.size() >= 48, qPrintable(QString::number(cells.size())));
        // Times must never go backwards, starting from now. The last one must lie more than 330
        // days ahead.
        QDateTime previous = from;
        for (const QJsonValue& cell : cells) {
            const QDateTime at =
                QDateTime::fromString(cell.toObject().value("utc").toString(), Qt::ISODate);
            QVERIFY(at >= previous);
            previous = at;
        }
        QVERIFY(from.daysTo(previous) > 330);

        for (const PublishedPhase& p : published) {
            const QDateTime expected = QDateTime::fromString(QLatin1String(p.utc), Qt::ISODate);
            // Starts far above any real gap, so the first cell of the matching phase always
            // replaces it.
            double best = 1e9;
            QString bestText;
            for (const QJsonValue& value : cells) {
                const QJsonObject cell = value.toObject();
                // Only cells with the same phase name compete, and the one nearest in time is kept
                // with its text.
                if (cell.value("phase").toString() != QLatin1String(p.phase))
                    continue;
                const QDateTime at =
                    QDateTime::fromString(cell.value("utc").toString(), Qt::ISODate);
                // Absolute gap in minutes; a cell 90 seconds off gives 1.5.
                const double minutes = std::abs(expected.msecsTo(at)) / 60000.0;
                if (minutes < best) {
                    best = minutes;
                    bestText = cell.value("text").toString();
                }
            }
            m_worstMinutes = std::max(m_worstMinutes, best);
            // A gap over two minutes fails, and the message names the phase and the gap.
            QVERIFY2(
                best <= 2.0,
                qPrintable(QStringLiteral("%1 %2: %3 minutes off").arg(p.phase, p.utc).arg(best)));
            // Shown in local time (UTC here), to the minute as the tables give it.
            const QTime t = expected.time();
            const QString h24 = t.toString(QStringLiteral("HH:mm"));
            // 12-hour form: (h + 11) % 12 + 1 maps 0 to 12, 12 to 12 and 13 to 1, padded to two
            // digits like the 24-hour form.
            const QString h12 = QStringLiteral("%1:%2")
                                    .arg((t.hour() + 11) % 12 + 1, 2, 10, QLatin1Char('0'))
                                    .arg(t.minute(), 2, 10, QLatin1Char('0'));
            // The matched cell must show the published minute in either clock style.
            QVERIFY2(bestText.contains(h24) || bestText.contains(h12),
                     qPrintable(QStringLiteral("%1 shown as %2").arg(p.utc, bestText)));
            // The day of the month must appear in the same text.
            QVERIFY2(bestText.contains(QString::number(expected.date().day())),
                     qPrintable(bestText));
        }
    }

    // Today's Moon: phase name, lit fraction, age, and which side of the disc is lit.
    void todaysMoon_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("minPercent");
        QTest::addColumn<double>("maxPercent");
        QTest::addColumn<double>("minAge");
        QTest::addColumn<double>("maxAge");
        QTest::addColumn<QString>("litSide"); // "", right, left, leftright
        // Just before new moon the age is nearly a full cycle, so the range sits near 29.5 days,
        // not near 0.
        QTest::newRow("new moon") << "2024-01-11T11:50:00Z"
                                  << "New Moon" << 0.0 << 0.2 << 29.4 << 29.6 << "";
        QTest::newRow("waxing crescent")
            << "2024-01-14T12:00:00Z"
            << "Waxing Crescent" << 10.0 << 15.0 << 2.9 << 3.1 << "right";
        QTest::newRow("first quarter") << "2024-01-18T03:53:00Z"
                                       << "First Quarter" << 49.0 << 51.0 << 6.6 << 6.8 << "right";
        QTest::newRow("full moon") << "2024-01-25T17:54:00Z"
                                   << "Full Moon" << 99.5 << 100.0 << 14.1 << 14.3 << "leftright";
        QTest::newRow("waning gibbous")
            << "2024-01-29T00:00:00Z"
            << "Waning Gibbous" << 88.0 << 93.0 << 17.4 << 17.6 << "left";
        QTest::newRow("last quarter") << "2024-02-02T23:18:00Z"
                                      << "Last Quarter" << 49.0 << 51.0 << 22.3 << 22.5 << "left";
    }
    void todaysMoon() {
        QFETCH(QString, now);
        QFETCH(QString, name);
        QFETCH(double, minPercent);
        QFETCH(double, maxPercent);
        QFETCH(double, minAge);
        QFETCH(double, maxAge);
        QFETCH(QString, litSide);
        QVERIFY(load(moonPage(now)));
        // Tests points 95 units left and right of the disc centre, in the disc's SVG coordinates,
        // against the fill of the lit shape. It also reads the phase name, fraction and age texts.
        const QJsonObject shown =
            evalJson(QStringLiteral(
                         "(() => { const lit = document.getElementById('lit-part');"
                         " const at = x => { const p = document.getElementById('disc')"
                         ".createSVGPoint(); p.x = x; p.y = 0; return lit.isPointInFill(p); };"
                         " return {name: document.getElementById('phase-name').textContent,"
                         " fraction: document.getElementById('fraction').textContent,"
                         " age: document.getElementById('age').textContent,"
                         " left: at(-95), right: at(95)}; })()"))
                .toObject();
        QCOMPARE(shown.value("name").toString(), name);
        // Only the first blank-separated word is read, so a unit after it is ignored; a non-number
        // gives 0.
        const double percent = shown.value("fraction").toString().section(' ', 0, 0).toDouble();
        QVERIFY2(percent >= minPercent && percent <= maxPercent,
                 qPrintable(shown.value("fraction").toString()));
        const double age = shown.value("age").toString().section(' ', 0, 0).toDouble();
        QVERIFY2(age >= minAge && age <= maxAge, qPrintable(shown.value("age").toString()));

        // The disc's edge near each side, lit or not.
        const QString lit = QString::fromLatin1(shown.value("left").toBool() ? "left" : "") +
                            QString::fromLatin1(shown.value("right").toBool() ? "right" : "");
        // Left is written before right, so a disc lit at both edges gives leftright and an unlit
        // disc the empty string.
        QCOMPARE(lit, litSide);
    }

    // A test or a curious reader can move "now" without reloading; the southern
    // hemisphere sees the lit side on the other hand.
    void setNowAndHemisphere() {
        QVERIFY(load(moonPage(QStringLiteral("2024-01-25T17:54:00Z"))));
        QCOMPARE(eval("document.getElementById('phase-name').textContent").toString(),
                 QStringLiteral("Full Moon"));
        // setNow moves the page's time in place, and the phase name must follow without a reload.
        eval("skyvaneMoon.setNow('2024-01-18T03:53:00Z')");
        QCOMPARE(eval("document.getElementById('phase-name').textContent").toString(),
                 QStringLiteral("First Quarter"));
        // Horizontal offset in screen pixels of the lit shape's centre from the disc's centre;
        // positive means lit on the right.
        const QString litCentreOnScreen = QStringLiteral(
            "(() => { const lit = document.getElementById('lit-part').getBoundingClientRect();"
            " const disc = document.getElementById('disc').getBoundingClientRect();"
            " return (lit.left + lit.right) / 2 - (disc.left + disc.right) / 2; })()");
        // At first quarter the default view must be lit more than 10 pixels right of centre.
        QVERIFY(eval(litCentreOnScreen).toDouble() > 10);
        // Clicking south flips the lit side to the left, and a second click restores it.
        eval("document.getElementById('south').click()");
        QVERIFY(eval(litCentreOnScreen).toDouble() < -10);
        eval("document.getElementById('south').click()");
        QVERIFY(eval(litCentreOnScreen).toDouble() > 10);
    }

    // Every page comes up from the shipped copy with its style, loads nothing from
    // elsewhere, and every link of ours leads to a file that exists.
    void pagesWorkOffline_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("minWebLinks");
        // An empty path stands for the home page address that vendorHomePage builds.
        QTest::newRow("home") << ""
                              << "Skyvane" << 0;
        QTest::newRow("links") << "/download/skyvane/usefulllinks.htm"
                               << "Useful Astronomy Links" << 25;
        QTest::newRow("Heavens Above help") << "/download/skyvane/heavenshelp.htm"
                                            << "Heavens Above Setup Help" << 2;
        QTest::newRow("moon") << "/download/skyvane/moonphases.html"
                              << "Moon Phases" << 0;
    }
    void pagesWorkOffline() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(int, minWebLinks);
        const QString url = path.isEmpty() ? platform::vendorHomePage(m_site) : m_site + path;
        QVERIFY(load(url));
        QCOMPARE(m_view->LocationName(), title);

        // The performance API lists each resource the page fetched, and every one must be a file:
        // address.
        const QJsonArray resources =
            evalJson("performance.getEntriesByType('resource').map(e => e.name)").toArray();
        for (const QJsonValue& r : resources)
            QVERIFY2(r.toString().startsWith(QLatin1String("file:")), qPrintable(r.toString()));
        // A gradient on the header band shows that the style sheet was found and applied.
        QVERIFY(eval("getComputedStyle(document.querySelector('header.band')).backgroundImage")
                    .toString()
                    .contains(QLatin1String("gradient")));

        const QJsonArray links =
            evalJson("Array.from(document.querySelectorAll('a')).map(a => a.href)").toArray();
        int webLinks = 0;
        for (const QJsonValue& link : links) {
            const QUrl target(link.toString());
            if (target.isLocalFile()) {
                QVERIFY2(QFile::exists(target.toLocalFile()), qPrintable(link.toString()));
            } else {
                // Any link leaving the local copy must use https, and each one counts towards the
                // row's minimum.
                QCOMPARE(target.scheme(), QStringLiteral("https"));
                ++webLinks;
            }
        }
        QVERIFY2(webLinks >= minWebLinks, qPrintable(QString::number(webLinks)));
    }
};

int main(int argc, char** argv) {
    // Local times on the page are then UTC, as the published table.
    qputenv("TZ", "UTC");
    // The web engine flags are set before the application object exists.
    platform::prepareWebEngineFlags();
    // A widget application, since the web view is a widget that gets shown.
    QApplication app(argc, argv);
    TestSitePages test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_site_pages.moc"
