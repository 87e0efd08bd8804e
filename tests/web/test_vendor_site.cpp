/*
 * Checks the vendor's site as it ships in the source tree. Its lists must match the data a fresh
 * install carries, and its update list must name this program's version. Its pages must pull
 * nothing from other sites, and file: fetches in place of downloads must stay inside it. Most
 * tests set the site-folder environment variable through ScopedEnv, which restores it at scope
 * end, and make fresh settings through TempAppEnv, so each test sees only its own setup. The fetch
 * tests drive HttpFetcher with file: addresses and check both success and refusal.
 */
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/Version.h"
#include "support/TempAppEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Both folders are fixed at build time: the site copy and the data that ships with the program.
const QString kSourceSite = QStringLiteral(SKYVANE_TEST_SITE_DIR);
const QString kSourceData = QStringLiteral(SKYVANE_SOURCE_DATA_DIR);

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // An unreadable file yields a marker text instead of an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    // Parent folders are made first, so nested site paths take one call. The result is true only
    // if every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Sets an environment variable for one scope and puts it back afterwards.
class ScopedEnv {
public:
    // A null value unsets the variable, while an empty but non-null value sets it to empty. The
    // old value, and whether one existed, are read before the change.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        // Puts back the earlier value, or removes the variable if it had none.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as string literals do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestVendorSite : public QObject {
    Q_OBJECT

private slots:
    // The server's lists are the ones a fresh install starts with, so the first update
    // check finds nothing new.
    void listsEqualTheShippedData_data() {
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("shipped");
        // Published and shipped names may differ in case, but the bytes must match exactly.
        QTest::newRow("channels") << "channels.dat"
                                  << "Channels.dat";
        QTest::newRow("user channels") << "User channels.dat"
                                       << "User Channels.dat";
        QTest::newRow("sites") << "sites.dat"
                               << "sites.dat";
    }
    void listsEqualTheShippedData() {
        QFETCH(QString, published);
        QFETCH(QString, shipped);
        const QString server = kSourceSite + "/download/skyvane/" + published;
        QVERIFY2(QFile::exists(server), qPrintable(server));
        QCOMPARE(readBytes(server), readBytes(kSourceData + u'/' + shipped));
    }

    // Three version lines, then the description, lines ended by CR LF; the version is this
    // program's own, so no update is offered.
    void updateListOffersNothingNew() {
        const QByteArray bytes = readBytes(kSourceSite + "/download/skyvane/ntvupdates.dat");
        QVERIFY(bytes.endsWith("\r\n"));
        QVERIFY(!bytes.contains("\n\n") && !bytes.contains(QByteArray("\r\r")));
        // The final CR LF is chopped before the split on LF, so every line but the last should
        // still end in CR. The earlier checks rule out doubled LF or CR.
        const QList<QByteArray> lines = bytes.chopped(2).split('\n');
        QVERIFY(lines.size() >= 3);
        for (const QByteArray& line : lines.mid(0, lines.size() - 1))
            QVERIFY(line.endsWith('\r'));
        // The first three lines, trimmed, equal this program's version, so offersUpdate finds
        // nothing newer.
        QCOMPARE(lines.at(0).trimmed().toInt(), platform::VersionMajor);
        QCOMPARE(lines.at(1).trimmed().toInt(), platform::VersionMinor);
        QCOMPARE(lines.at(2).trimmed().toInt(), platform::VersionRevision);
    }

    // The pages work offline: nothing is loaded from another site.
    void pagesLoadNothingFromElsewhere() {
        const QStringList pages{"index.html", "download/skyvane/usefulllinks.htm",
                                "download/skyvane/moonphases.html",
                                "download/skyvane/heavenshelp.htm", "download/skyvane/site.css"};
        // Matches any script with a src, and images or style links with absolute or
        // protocol-relative addresses. It also matches any @import, url() with such an address,
        // and any @font-face.
        static const QRegularExpression external(
            QStringLiteral("(<script[^>]*\\ssrc\\s*=|<img[^>]*\\ssrc\\s*=\\s*[\"']?(https?:)?//|"
                           "<link[^>]*href\\s*=\\s*[\"']?(https?:)?//|@import|url\\(\\s*[\"']?"
                           "(https?:)?//|@font-face)"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString& page : pages) {
            const QString text = QString::fromUtf8(readBytes(kSourceSite + u'/' + page));
            // More than 200 characters shows the page was actually read and is not the unreadable
            // marker.
            QVERIFY2(text.size() > 200, qPrintable(page));
            const QRegularExpressionMatch m = external.match(text);
            QVERIFY2(!m.hasMatch(), qPrintable(page + ": " + m.captured(0)));
        }
    }

    void siteFolderSearch() {
        QTemporaryDir dir;
        {
            // An existing folder named by the variable is taken as the site folder.
            ScopedEnv env("SKYVANE_SITE_DIR", dir.path().toUtf8());
            QCOMPARE(platform::shippedSiteFolder(), QDir(dir.path()).absolutePath());
        }
        {
            // A folder that does not exist is passed over.
            ScopedEnv env("SKYVANE_SITE_DIR", (dir.path() + "/missing").toUtf8());
            QCOMPARE(platform::shippedSiteFolder(), QDir(kSourceSite).absolutePath());
        }
        // With the variable unset, the source copy is used. This scope lasts to the end of the
        // test.
        ScopedEnv env("SKYVANE_SITE_DIR", QByteArray());
        QCOMPARE(platform::shippedSiteFolder(), QDir(kSourceSite).absolutePath());
    }

    void defaultVendorServerIsTheShippedSite() {
        TempAppEnv app;
        ScopedEnv env("SKYVANE_SITE_DIR", QByteArray());
        // With fresh settings and no variable, the default is the source site as a file: address
        // without a trailing slash.
        const QString vendor = platform::SettingsStore().endpoint("vendorServer");
        const QUrl url(vendor);
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), QDir(kSourceSite).absolutePath());
        QVERIFY(!vendor.endsWith(u'/'));
        // For a file: server the home page is its index.html. For a web server it is the root with
        // a slash.
        QCOMPARE(QUrl(platform::vendorHomePage(vendor)).toLocalFile(),
                 QDir(kSourceSite).absolutePath() + "/index.html");
        QVERIFY(QFile::exists(QUrl(platform::vendorHomePage(vendor)).toLocalFile()));

        // A configured web server replaces it; a configured file: address does not.
        QDir().mkpath(app.config() + "/Skyvane");
        // A configured https server replaces the default and loses its trailing slash.
        QVERIFY(writeBytes(app.settingsFile(), "[Endpoints]\nvendorServer=https://vendor.test/\n"));
        QCOMPARE(platform::SettingsStore().endpoint("vendorServer"),
                 QStringLiteral("https://vendor.test"));
        QCOMPARE(platform::vendorHomePage("https://vendor.test"),
                 QStringLiteral("https://vendor.test/"));
        // A configured file: address is ignored, and the default comes back.
        QVERIFY(writeBytes(app.settingsFile(), "[Endpoints]\nvendorServer=file:///etc\n"));
        QCOMPARE(platform::SettingsStore().endpoint("vendorServer"), vendor);
    }

    // A site folder whose path holds a blank still gives an address that reaches its files.
    void siteFolderWithABlank() {
        QTemporaryDir dir;
        const QString site = dir.path() + "/my site";
        // The blank sits in a folder name, so the address must encode it and decode back to the
        // same path.
        QVERIFY(writeBytes(site + "/download/skyvane/sites.dat", "x\r\n"));
        ScopedEnv env("SKYVANE_SITE_DIR", site.toUtf8());
        const QString vendor = platform::defaultEndpoint("vendorServer");
        QCOMPARE(QUrl(vendor).toLocalFile(), site);
        // A fetcher made without settings still reads a file: address inside the site.
        platform::HttpFetcher fetcher;
        const QString target = dir.path() + "/sites.tmp";
        QVERIFY(fetcher.DownloadFile(vendor + "/download/skyvane/sites.dat", target));
        QCOMPARE(readBytes(target), QByteArray("x\r\n"));
    }

    // The list updates fetch from the default server: the shipped copy, with no network.
    void downloadFileFromTheShippedSite_data() {
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("shipped");
        QTest::newRow("channels") << "channels.dat"
                                  << "Channels.dat";
        QTest::newRow("user channels, a blank in the name") << "User channels.dat"
                                                            << "User Channels.dat";
        QTest::newRow("sites") << "sites.dat"
                               << "sites.dat";
    }
    void downloadFileFromTheShippedSite() {
        QFETCH(QString, published);
        QFETCH(QString, shipped);
        TempAppEnv app;
        ScopedEnv env("SKYVANE_SITE_DIR", QByteArray());
        platform::SettingsStore settings;
        platform::HttpFetcher fetcher(&settings);
        const QString target = app.path("list.tmp");
        // The target holds old text first, so the comparison proves it was replaced.
        QVERIFY(writeBytes(target, "old"));
        QVERIFY(fetcher.DownloadFile(settings.endpoint("vendorServer") + "/download/skyvane/" +
                                         published,
                                     target, platform::TextListMaxBytes));
        QCOMPARE(readBytes(target), readBytes(kSourceData + u'/' + shipped));
    }

    // A file: fetch fails as a web fetch does and leaves the target as it was. Only files
    // of the shipped site are read: an address from a server's list reaches no other file.
    void failedFileFetchLeavesTargetAlone_data() {
        QTest::addColumn<QString>("url"); // %root is a temporary folder, the site in %root/site
        QTest::newRow("missing file") << "file://%root/site/download/skyvane/missing.dat";
        QTest::newRow("a folder") << "file://%root/site/download/skyvane";
        QTest::newRow("over the cap") << "file://%root/site/download/skyvane/big.dat";
        QTest::newRow("outside the site") << "file://%root/outside.dat";
        QTest::newRow("climbing out") << "file://%root/site/download/../../outside.dat";
        QTest::newRow("link out of the site") << "file://%root/site/download/skyvane/link.dat";
        // A host part names another machine, and only local paths are read.
        QTest::newRow("another machine")
            << "file://fileserver%root/site/download/skyvane/sites.dat";
        // Relative and empty file: addresses are refused.
        QTest::newRow("relative") << "file:site/download/skyvane/sites.dat";
        QTest::newRow("no path") << "file:";
    }
    void failedFileFetchLeavesTargetAlone() {
        QFETCH(QString, url);
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(writeBytes(root + "/site/download/skyvane/sites.dat", "sites\r\n"));
        // One byte over the cap, so the capped fetch must refuse it.
        QVERIFY(writeBytes(root + "/site/download/skyvane/big.dat",
                           QByteArray(int(platform::TextListMaxBytes) + 1, 'x')));
        QVERIFY(writeBytes(root + "/outside.dat", "private"));
        // A link inside the site whose target lies outside it.
        QVERIFY(QFile::link(root + "/outside.dat", root + "/site/download/skyvane/link.dat"));
        ScopedEnv env("SKYVANE_SITE_DIR", (root + "/site").toUtf8());
        const QString target = root + "/list.tmp";
        QVERIFY(writeBytes(target, "old"));
        platform::HttpFetcher fetcher;
        QVERIFY(
            !fetcher.DownloadFile(url.replace("%root", root), target, platform::TextListMaxBytes));
        // A refused fetch leaves the target's old content.
        QCOMPARE(readBytes(target), QByteArray("old"));
        // The same fetcher reads the site's own list.
        QVERIFY(fetcher.DownloadFile("file://" + root + "/site/download/skyvane/sites.dat", target,
                                     platform::TextListMaxBytes));
        // The later success shows that the refusal left the same fetcher able to read the site's
        // own file.
        QCOMPARE(readBytes(target), QByteArray("sites\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestVendorSite)
#include "test_vendor_site.moc"
