/*
 * Tests the About window: its design-time geometry and texts, the version line built from the
 * build's version string, what clicking the website label hands to QDesktopServices, and how
 * AboutBox reuses one window until it is closed. The Browser object is registered as the URL
 * handler for the vendor address's scheme, so the click reaches it and no desktop program starts.
 * Each test builds its own AboutForm or AboutBox, so no state passes between tests.
 */
#include "app/AboutForm.h"
#include "platform/Twips.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QtTest>

namespace {

// Expected geometry is written in twips as laid out at design time and converted through
// platform::twips, so expectations follow that helper's conversion rather than fixed pixel counts.
QRect twips(int left, int top, int width, int height) {
    return platform::twips::toPixels(QRectF(left, top, width, height));
}

// Stands in for the user's browser: QDesktopServices hands it the address.
class Browser : public QObject {
    Q_OBJECT
public:
    // Every URL handed over, in order; a test expects exactly one entry after one click.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void designSizeAndPlaces() {
        AboutForm form(QStringLiteral("http://www.skyvane.test"));
        QCOMPARE(form.objectName(), QStringLiteral("About"));
        QCOMPARE(form.windowTitle(), QStringLiteral("About"));
        QCOMPARE(form.size(), twips(0, 0, 4464, 5040).size());
        // The title bar must offer none of the three buttons, so Command1 is how the last test
        // closes the form.
        QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint |
                                        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
        QCOMPARE(form.Shape1->geometry(), twips(120, 120, 4212, 4332));
        QCOMPARE(form.Label24->geometry(), twips(240, 240, 3972, 492));
        QCOMPARE(form.Label24->text(), QStringLiteral("Skyvane"));
        QCOMPARE(form.Label27->geometry(), twips(240, 840, 3972, 252));
        QCOMPARE(form.Label27->text(), QStringLiteral("www.skyvane.test"));
        QCOMPARE(form.Label27->toolTip(), QStringLiteral("Click To Visit Our Website"));
        QCOMPARE(form.Picture1->geometry(), twips(240, 1320, 3972, 70));
        QCOMPARE(form.Picture2->geometry(), twips(240, 3480, 3972, 70));
        QCOMPARE(form.Command1->geometry(), twips(1680, 4560, 1092, 372));
        QCOMPARE(form.Command1->text(), QStringLiteral("Close"));
        // Only the version label's position is fixed; its width must just fit its text, checked
        // next against sizeHint.
        QCOMPARE(form.Label16->pos(), twips(1896, 3720, 0, 0).topLeft());
        QVERIFY(form.Label16->width() >= form.Label16->sizeHint().width());
    }

    // The build's version 1.1.0.10 reads as major.minor.revision.
    void versionLine() {
        const QStringList parts = QStringLiteral(SKYVANE_PROJECT_VERSION).split(u'.');
        QCOMPARE(parts.size(), 4);
        const QString expected = QStringLiteral("Version: %1.%2.%3")
                                     .arg(parts[0].toInt())
                                     .arg(parts[1].toInt())
                                     .arg(parts[3].toInt());
        // The static function and the label of a fresh form must agree.
        QCOMPARE(AboutForm::versionLine(), expected);
        AboutForm form(QStringLiteral("http://www.skyvane.test"));
        QCOMPARE(form.Label16->text(), expected);
    }

    // Each row pairs the vendor server given to the form with the one URL the click must hand
    // over; a bare server gains a trailing slash.
    void linkOpensTheVendorsHomePage_data() {
        QTest::addColumn<QString>("vendorServer");
        QTest::addColumn<QString>("opened");
        QTest::newRow("web server") << "http://127.0.0.1:8123"
                                    << "http://127.0.0.1:8123/";
        // The shipped copy of the site is a folder: its index page is the home page.
        QTest::newRow("shipped site") << "file:///usr/share/skyvane/site"
                                      << "file:///usr/share/skyvane/site/index.html";
    }
    void linkOpensTheVendorsHomePage() {
        QFETCH(QString, vendorServer);
        QFETCH(QString, opened);
        // The handler covers only this row's scheme; it is removed before the comparison so a
        // failing QCOMPARE, which returns early, does not leave it installed.
        const QString scheme = QUrl(vendorServer).scheme();
        Browser browser;
        QDesktopServices::setUrlHandler(scheme, &browser, "open");
        AboutForm form(vendorServer);
        // Shown so the mouse click is delivered to the label.
        form.show();
        QTest::mouseClick(form.Label27, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(opened)});
        // Following the link leaves the About window open.
        QVERIFY(form.isVisible());
    }

    void secondOpeningBringsTheSameWindowForward() {
        AboutBox box;
        const QString vendor = QStringLiteral("http://www.skyvane.test");
        QPointer<AboutForm> first = box.show(vendor);
        QVERIFY(first && first->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(first));
        // Clearing the version label lets the test see that the second show() fills it in again.
        first->Label16->clear();
        // Another window takes focus, so the next show() must bring the existing form forward
        // rather than find it already active.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        // Same pointer: AboutBox returns the open window instead of building a new one.
        QCOMPARE(box.show(vendor), first.data());
        QVERIFY(QTest::qWaitForWindowActive(first));
        QCOMPARE(first->Label16->text(), AboutForm::versionLine());

        QTest::mouseClick(first->Command1, Qt::LeftButton);
        QTRY_VERIFY(!first); // closing deletes it
        // With the old form gone, show() builds and shows a fresh one.
        AboutForm* again = box.show(vendor);
        QVERIFY(again && again->isVisible());
        again->close();
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
