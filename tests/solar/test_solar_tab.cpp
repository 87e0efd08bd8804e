/*
 * Exercises the Solar tab from the outside. It covers how the local images of the selected
 * collection are listed next to the new downloads found on its harvested link page, along with the
 * counters and the flashing new-image label. It also covers the download button's run, which
 * checks each link, fetches the gif, stores it as a jpg and removes the gif, and what stop, an
 * earlier cancel, faulty answers and a choice made mid-refresh do to it. Two tests drive
 * DownloadRun directly, including its transfers that run ahead into a next collection. init wires
 * a temporary app environment, a test HTTP server that the Soho address points at, settings,
 * shared state, a status recorder, a fetcher, scripted message boxes and the tab; publish() then
 * decides what the server lists.
 */
#include "GifFiles.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "solar/Catalogue.h"
#include "solar/CollectionIndex.h"
#include "solar/CollectionViewer.h"
#include "solar/FileList.h"
#include "solar/ImageDownloads.h"
#include "solar/SolarTab.h"
#include "solar/SolarTestSupport.h"
#include "solar/SolarViewer.h"
#include "solar/ViewerPicture.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

namespace {

// Every image link on a published page starts with this path; image responses are keyed by it plus
// imageName().
const QString kGifs = QStringLiteral("/data/realtime/javagif/gifs/");
// The trailing space lets a stamp be appended directly, giving local names such as "Soho EIT 171
// Medium 20050101_0100.jpg".
const QString kCollection = QStringLiteral("Soho EIT 171 Medium ");

// One row of the collection list: column 0's date, column 1's name and column 1's text colour; the
// defaulted == lets whole lists be compared with QCOMPARE.
struct Row {
    QString date;
    QString name;
    QColor colour;
    bool operator==(const Row&) const = default;
};

// The server-side name of an image, for example "20050101_0100_eit171_512.gif"; local names keep
// only the stamp.
QString imageName(const QString& stamp) {
    return stamp + QStringLiteral("_eit171_512.gif");
}

} // namespace

namespace QTest {
// Lets QCOMPARE print rows on failure as "date | name | #rrggbb"; QTest frees the text it gets, so
// it is returned as a qstrdup copy.
template <> char* toString(const Row& r) {
    return qstrdup(qPrintable(r.date + " | " + r.name + " | " + r.colour.name()));
}
} // namespace QTest

class TestSolarTab : public QObject {
    Q_OBJECT

private:
    // Destroyed in reverse order of declaration unless cleanup resets them first, which it does
    // for the tab, fetcher, server and environment, in that order.
    std::unique_ptr<TempAppEnv> m_env;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<platform::SettingsStore> m_settings;
    std::unique_ptr<SharedState> m_state;
    std::unique_ptr<RecordingStatus> m_status;
    std::unique_ptr<platform::HttpFetcher> m_fetcher;
    // A plain member that outlives each test, so init clears its record of shown boxes; it also
    // replays scripted answers.
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<SolarTab> m_tab;

    // The message boxes shown, as "title|text".
    QStringList messages() const {
        QStringList out;
        for (const ScriptedMessageBoxes::Shown& box : m_boxes.shown)
            out << box.message.title + u'|' + box.message.text;
        return out;
    }

    // The Soho folder under the temporary root; init does not create it, and the first test shows
    // that showTab does.
    QString folder() const { return m_env->root() + QStringLiteral("/Soho/"); }
    QString jpg(const QString& stamp) const { return folder() + kCollection + stamp + ".jpg"; }
    QString gif(const QString& stamp) const { return folder() + kCollection + stamp + ".gif"; }
    solar::CollectionIndex& index() const { return m_tab->index(); }
    // The one download button; its text switches between "Download New Images" and "Stop" while a
    // run goes.
    QPushButton* button() const { return m_tab->downloads().XPButton205; }

    // The page of the selected collection lists these stamps, in this order, on one line;
    // every other page is empty.
    void publish(const QStringList& stamps, int imageDelayMs = 0) {
        // Every link page gets an empty answer first, so the 24-page harvest never asks for a path
        // without a response; the selected collection's page is then replaced below.
        answerEveryPage(*m_server, "<html></html>\r\n");
        QByteArray line = "<p>";
        for (int k = 0; k < stamps.size(); ++k) {
            line += "<img src=\"" + (kGifs + imageName(stamps[k])).toUtf8() + "\">";
            TestHttpServer::Response image;
            image.contentType = "image/gif";
            // A 16 by 12 gif for each stamp; later tests check that size in the stored jpg.
            image.body = makeGif(16, 12, k);
            // A delay on each image answer keeps a run busy long enough for a stop click to land
            // in the middle of it.
            image.delayMs = imageDelayMs;
            m_server->setResponse(kGifs + imageName(stamps[k]), image);
        }
        TestHttpServer::Response page;
        page.contentType = "text/html";
        // The references sit on the page's last line, after its only CR LF, which is where the
        // link tests show the parse takes them from.
        page.body = "<html>\r\n" + line + "</p></html>";
        m_server->setResponse(solar::pageAddress({}, "Soho EIT 171", "Medium"), page);
    }

    // Reads the rows in the list's order, as drawn.
    QList<Row> rows() const {
        QList<Row> out;
        for (int i = 0; i < index().XPLV4->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = index().XPLV4->topLevelItem(i);
            out.append({it->text(0), it->text(1), it->foreground(1).color()});
        }
        return out;
    }

    // Keeps only the per-image texts, "Checking …" and "Downloading N of  M images", and drops the
    // harvest's "… Links...." texts and the "Downloading Images" ones.
    QStringList imageStatusTexts() const {
        QStringList out;
        for (const QString& t : m_status->texts(3))
            if (t.startsWith("Checking") ||
                (t.startsWith("Downloading ") && !t.endsWith("Links....") &&
                 !t.startsWith("Downloading Images")))
                out.append(t);
        return out;
    }

    QStringList filesOnDisk(const QString& pattern) const {
        return QDir(folder()).entryList({pattern}, QDir::Files);
    }

private slots:
    // Everything is rebuilt per test, so no server response, setting or shared count carries over.
    void init() {
        m_env = std::make_unique<TempAppEnv>();
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        // The server URL ends in "/"; dropping it gives a root to which page addresses starting
        // with "/" can be appended.
        QVERIFY(pointSohoServerAt(*m_env, m_server->url({}).chopped(1)));
        m_settings = std::make_unique<platform::SettingsStore>();
        // A 5 s time-out unless a test lowers it, as the fault test does to 0.3 s.
        m_settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("5"));
        m_state = std::make_unique<SharedState>();
        m_state->SohoSavePath = folder();
        m_status = std::make_unique<RecordingStatus>();
        m_boxes.shown.clear();
        m_fetcher = std::make_unique<platform::HttpFetcher>(m_settings.get());
        m_tab = std::make_unique<SolarTab>(*m_state, *m_settings, *m_status, *m_fetcher, m_boxes);
        // Fills the instrument and size selectors; the tests start from "Soho EIT 171" and
        // "Medium".
        m_tab->initSelectors();
        m_tab->resize(900, 600);
        // With nothing published every page answers empty, so a showTab without a publish still
        // completes its harvest.
        publish({});
    }
    void cleanup() {
        m_tab.reset();
        m_fetcher.reset();
        m_server.reset();
        m_env.reset();
        // A run or refresh that exits with a busy cursor still set fails whichever test ran it.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // With no folder and no links, showTab creates the folder and every label, counter and list
    // starts from its empty state; the scroll bar's maximum is 1 even with no images.
    void emptyCollectionAndNoLinks() {
        QVERIFY(!QFileInfo::exists(folder()));
        m_tab->showTab();
        QVERIFY(QFileInfo(folder()).isDir());
        QCOMPARE(m_tab->SatTypeCombo->currentText(), QStringLiteral("Soho EIT 171"));
        QCOMPARE(m_tab->SizeCombo->currentText(), QStringLiteral("Medium"));
        QCOMPARE(m_tab->File1().pattern(), QStringLiteral("Soho EIT 171 Medium*.jpg"));
        QCOMPARE(index().FILabel->text(), QStringLiteral("First Image Date N/A"));
        QCOMPARE(index().LILabel->text(), QStringLiteral("Last Image Date N/A"));
        QCOMPARE(index().TotIMLabel->text(), QStringLiteral("Total Images in collection 0"));
        QCOMPARE(index().NewImagesLabel->text(), QStringLiteral("New Images Avail For Download 0"));
        QVERIFY(!index().FlashTimer->isActive());
        QCOMPARE(m_tab->viewer().collection().ImageHScroll->maximum(), 1);
        QCOMPARE(index().XPLV4->topLevelItemCount(), 0);
        QCOMPARE(index().XPLV4->headerItem()->text(1), QStringLiteral("  Filename"));
        QCOMPARE(m_state->collectionFileCount, 0);
        QCOMPARE(m_state->newImageCount, 0);
    }

    void localImagesThenNewOnesNewestFirst() {
        QDir().mkpath(folder());
        // Written newest first, so the oldest-first order below comes from the stamps, not from
        // the order the files were made; the EIT 195 file is outside the pattern and is ignored.
        QVERIFY(writeFile(jpg("20050101_0200"), "b"));
        QVERIFY(writeFile(jpg("20050101_0100"), "a"));
        QVERIFY(writeFile(folder() + "Soho EIT 195 Medium 20050101_0100.jpg", "other"));
        // Two links share the stamp 0300 (different names after it).
        publish({"20050101_0100", "20050101_0300", "20050101_0300_b", "20050101_0400"});
        m_tab->showTab();

        const QColor black(Qt::black), red(255, 0, 0);
        // Local files come first, oldest first in black; new downloads follow, newest first in
        // red, one row per link, so the shared 0300 appears twice.
        QCOMPARE(rows(), (QList<Row>{
                             {"01/01/2005 : 01:00", kCollection + "20050101_0100.jpg", black},
                             {"01/01/2005 : 02:00", kCollection + "20050101_0200.jpg", black},
                             {"01/01/2005 : 04:00", "New Download", red},
                             {"01/01/2005 : 03:00", "New Download", red},
                             {"01/01/2005 : 03:00", "New Download", red},
                         }));
        // First and last dates come only from the local files, and the new-image count is 3
        // because 0100 is already on disk.
        QCOMPARE(index().FILabel->text(), QStringLiteral("First Image Date 01/01/2005 : 01:00"));
        QCOMPARE(index().LILabel->text(), QStringLiteral("Last Image Date 01/01/2005 : 02:00"));
        QCOMPARE(index().TotIMLabel->text(), QStringLiteral("Total Images in collection 2"));
        QCOMPARE(index().NewImagesLabel->text(), QStringLiteral("New Images Avail For Download 3"));
        QCOMPARE(m_state->newImageCount, 3);
        QCOMPARE(m_state->collectionFileCount, 2);
        QCOMPARE(m_tab->viewer().collection().ImageHScroll->maximum(), 1);

        // The count flashes black and dark red.
        QVERIFY(index().FlashTimer->isActive());
        // The label starts black; QTRY_COMPARE waits for the dark red of the flash and then for
        // black again.
        QCOMPARE(solar::textColour(index().NewImagesLabel), QColor(Qt::black));
        QTRY_COMPARE(solar::textColour(index().NewImagesLabel), QColor(196, 0, 0));
        QTRY_COMPARE(solar::textColour(index().NewImagesLabel), QColor(Qt::black));

        // Once the shared stamp's file exists, both of its links are done.
        QVERIFY(writeFile(jpg("20050101_0300"), "c"));
        // After the refresh both 0300 links are matched by one file, so only 0400 stays new and
        // the list holds three files plus one new row; the scroll maximum rises to 2 with three
        // images.
        m_tab->UpdateFileList();
        QCOMPARE(m_state->newImageCount, 1);
        QCOMPARE(rows().size(), 4);
        QCOMPARE(rows().last(), (Row{"01/01/2005 : 04:00", "New Download", red}));
        QCOMPARE(m_tab->viewer().collection().ImageHScroll->maximum(), 2);
        QCOMPARE(solar::textColour(index().NewImagesLabel), QColor(Qt::black));
    }

    // All three linked images already exist, so the run only checks them from the newest down and
    // asks the server for none.
    void runWithEveryImagePresent() {
        QDir().mkpath(folder());
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300"};
        for (const QString& s : stamps)
            QVERIFY(writeFile(jpg(s), "present"));
        publish(stamps);
        m_tab->showTab();
        // Cleared after showTab, so only the run's own texts are compared.
        m_status->log.clear();

        QTest::mouseClick(button(), Qt::LeftButton);

        QCOMPARE(imageStatusTexts(),
                 (QStringList{"Checking 3 of  3 images", "Checking 2 of  3 images",
                              "Checking 1 of  3 images"}));
        // The summary still appears when nothing was fetched, with the "Skyvane" title.
        QCOMPARE(messages(), QStringList{"Skyvane|0 New images downloaded"});
        for (const QString& s : stamps)
            QCOMPARE(m_server->requestCount(kGifs + imageName(s)), 0);
        // After the run, panel 3 reads "Ready", the button text is restored and StatusPanelBusy is
        // cleared.
        QCOMPARE(m_status->panelText(3), QStringLiteral("Ready"));
        QCOMPARE(button()->text(), QStringLiteral("Download New Images"));
        QVERIFY(!m_state->StatusPanelBusy);
    }

    // Every message of the Solar tab is the message-box interface's: the run's summary and
    // the question before a file of the collection list is deleted. No window of the tab's
    // own opens.
    void messagesGoThroughTheInterface() {
        QDir().mkpath(folder());
        QVERIFY(writeFile(jpg("20050101_0100"), "present"));
        publish({"20050101_0100"});
        m_tab->showTab();
        bool otherBoxOpen = false;
        // Called as each box is shown through the interface; an active modal widget at that moment
        // would be a window the tab opened itself.
        m_boxes.onShow = [&](const platform::Message&) {
            otherBoxOpen = otherBoxOpen || QApplication::activeModalWidget();
        };

        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(m_boxes.count(), 1);
        const platform::Message summary = m_boxes.shown.last().message;
        // The summary is parented to the tab's top-level window and carries no icon and no yes/no
        // buttons.
        QCOMPARE(m_boxes.shown.last().parent.data(), m_tab->window());
        QCOMPARE(summary.title, QStringLiteral("Skyvane"));
        QCOMPARE(summary.text, QStringLiteral("0 New images downloaded"));
        QCOMPARE(summary.icon, platform::MessageIcon::None);
        QVERIFY(!summary.yesNo);

        // The delete question, answered No: the file stays.
        QTreeWidgetItem* row = index().XPLV4->topLevelItem(0);
        QVERIFY(row);
        // The scripted answer false stands for No.
        m_boxes.answers = {false};
        // requestDelete returns false when the question is declined, and the file is left on disk.
        QVERIFY(!m_tab->viewer().collection().requestDelete(row));
        QCOMPARE(m_boxes.count(), 2);
        const platform::Message question = m_boxes.shown.last().message;
        QCOMPARE(question.title, QStringLiteral("Delete File"));
        QCOMPARE(question.text,
                 "Are you sure you want to delete " + kCollection + "20050101_0100.jpg");
        QCOMPARE(question.icon, platform::MessageIcon::Question);
        QVERIFY(question.yesNo);
        QVERIFY(QFileInfo::exists(jpg("20050101_0100")));
        QVERIFY(!otherBoxOpen);
        m_boxes.onShow = nullptr;
    }

    // The download run without any widget, as the multi-collection dialog uses it: links,
    // folder and naming rule in; progress and each image's result out. A cancel after the
    // first image stops the walk, and the transfer running ahead is dropped unstored.
    void downloadRunWithoutWidgets_data() {
        // Positions count down from the newest link: 3 is fetched, 2 already exists and is only
        // checked, and 1 is fetched last. fetching names the .gif, fetched names the .jpg with the
        // running count of handled images.
        QTest::addColumn<int>("cancelAfter"); // images fetched; 0: never
        QTest::addColumn<QStringList>("events");
        const QString newest = kCollection + "20050101_0300";
        const QString oldest = kCollection + "20050101_0100";
        QTest::newRow("whole run")
            << 0
            << QStringList{"fetching 3 " + newest + ".gif", "fetched 3 " + newest + ".jpg 1",
                           "checking 2 of 3", "fetching 1 " + oldest + ".gif",
                           "fetched 1 " + oldest + ".jpg 2"};
        // Once one image is fetched, cancelled() turns true and the run stops before position 2.
        QTest::newRow("cancelled after one")
            << 1 << QStringList{"fetching 3 " + newest + ".gif", "fetched 3 " + newest + ".jpg 1"};
    }
    void downloadRunWithoutWidgets() {
        QFETCH(int, cancelAfter);
        QFETCH(QStringList, events);
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300"};
        publish(stamps);
        QDir().mkpath(folder());
        QVERIFY(writeFile(jpg("20050101_0200"), "present"));
        // Slot 0 stays unused so links are 1-based like SharedState's; stamps are appended oldest
        // first, so position 3 is the newest.
        QVector<QString> links(1);
        for (const QString& stamp : stamps)
            links << m_server->url(kGifs + imageName(stamp));

        // A DownloadProgress that logs each callback as a short text and reports cancelled once
        // cancelAfter images have been fetched.
        struct Log : solar::DownloadProgress {
            QStringList events;
            int cancelAfter = 0;
            int fetchedImages = 0;
            void checking(int position, int total) override {
                events << QStringLiteral("checking %1 of %2").arg(position).arg(total);
            }
            void fetching(int position, const QString& gif) override {
                events << QStringLiteral("fetching %1 %2")
                              .arg(position)
                              .arg(QFileInfo(gif).fileName());
            }
            void fetched(const solar::ImageResult& image) override {
                ++fetchedImages;
                // In these runs every image that reaches fetched must have been both downloaded
                // and converted.
                QVERIFY(image.fetched && image.converted);
                events << QStringLiteral("fetched %1 %2 %3")
                              .arg(image.position)
                              .arg(QFileInfo(image.path).fileName())
                              .arg(image.handled);
            }
            bool cancelled() override { return cancelAfter > 0 && fetchedImages >= cancelAfter; }
        } log;
        log.cancelAfter = cancelAfter;

        cDIBSection dib;
        solar::DownloadRun run(*m_fetcher, dib);
        // Three links, with the naming rule {folder, instrument, size} deciding each local file
        // name and the log receiving the progress.
        const solar::RunSummary summary =
            run.run(links, 3, {folder(), "Soho EIT 171", "Medium"}, log);

        QCOMPARE(log.events, events);
        // Handled counts fetched images only: 1 when cancelled, 2 otherwise, while the present
        // 0200 is left untouched.
        QCOMPARE(summary.cancelled, cancelAfter > 0);
        QCOMPARE(summary.handled, cancelAfter > 0 ? 1 : 2);
        QVERIFY(QFileInfo::exists(jpg("20050101_0300")));
        QCOMPARE(QFileInfo::exists(jpg("20050101_0100")), cancelAfter == 0);
        // Neither outcome leaves a gif behind, including the transfer that was running ahead when
        // the cancel came.
        QCOMPARE(filesOnDisk("*.gif"), QStringList());
        QCOMPARE(readFile(jpg("20050101_0200")), QByteArray("present"));
    }

    // With the next collection named, a run's spare look-ahead starts that collection's
    // transfers; the next run takes them over (each image asked for once) and nothing of
    // them reaches the disk before its turn.
    void transfersRunAheadIntoTheNextCollection() {
        const QStringList stamps{"20050101_0100", "20050101_0200"};
        publish(stamps);
        // Slot 0 is left empty in both lists so positions start at 1.
        QVector<QString> first(1), second(1);
        for (const QString& stamp : stamps)
            first << m_server->url(kGifs + imageName(stamp));
        for (const char* stamp : {"20050102_0100", "20050102_0200", "20050102_0300"}) {
            const QString path = kGifs + QLatin1String(stamp) + "_eit195_512.gif";
            TestHttpServer::Response image;
            image.contentType = "image/gif";
            image.body = makeGif(8, 8, 1);
            m_server->setResponse(path, image);
            second << m_server->url(path);
        }
        QDir().mkpath(folder());
        const solar::ImageNaming eit171{folder(), "Soho EIT 171", "Medium"};
        const solar::ImageNaming eit195{folder(), "Soho EIT 195", "Medium"};
        struct Quiet : solar::DownloadProgress {
            void checking(int, int) override {}
            void fetching(int, const QString&) override {}
            void fetched(const solar::ImageResult&) override {}
            bool cancelled() override { return false; }
        } quiet;
        cDIBSection dib;
        solar::DownloadRun run(*m_fetcher, dib);
        // Sums the server's request counts for links 1 to n by URL path, to see how often each
        // image was asked for.
        const auto askedFor = [&](const QVector<QString>& links) {
            int n = 0;
            for (int i = 1; i < links.size(); ++i)
                n += m_server->requestCount(QUrl(links.at(i)).path());
            return n;
        };

        // Naming the next collection before the run is what lets spare look-ahead start the EIT
        // 195 transfers.
        run.setNextCollection(second, 3, eit195);
        QCOMPARE(run.run(first, 2, eit171, quiet).saved, 2);
        // QTRY_COMPARE waits because the transfers started ahead can still be finishing after
        // run() returns.
        QTRY_COMPARE(askedFor(second), 3);
        QCOMPARE(filesOnDisk("Soho EIT 195*"), QStringList());
        // The second run takes over the transfers started ahead: all three images are saved with
        // no further request.
        QCOMPARE(run.run(second, 3, eit195, quiet).saved, 3);
        QCOMPARE(askedFor(second), 3);
        QCOMPARE(filesOnDisk("Soho EIT 195*.jpg").size(), 3);

        // Started ahead for a collection whose run does not come: dropped unstored.
        for (const QString& f : filesOnDisk("Soho EIT 195*"))
            QVERIFY(QFile::remove(folder() + f));
        // Repeats the first run; it now saves nothing because its EIT 171 images already exist,
        // and its look-ahead asks for the three EIT 195 images again, giving 3 + 3 = 6 requests.
        run.setNextCollection(second, 3, eit195);
        QCOMPARE(run.run(first, 2, eit171, quiet).saved, 0);
        QTRY_COMPARE(askedFor(second), 6);
        // dropCarried throws away what was fetched ahead, so nothing of EIT 195 is stored.
        run.dropCarried(); // as the dialog does at the end of its run
        QCOMPARE(filesOnDisk("Soho EIT 195*"), QStringList());
    }

    void runOverThreeMissingImages() {
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300"};
        publish(stamps);
        // The newest image answers slowly: the others are on their way meanwhile.
        TestHttpServer::Response slow;
        slow.contentType = "image/gif";
        slow.body = makeGif(16, 12, 2);
        slow.delayMs = 300;
        // The newest image answers 300 ms late; the first snapshot below shows the older two
        // already requested by then.
        m_server->setResponse(kGifs + imageName(stamps[2]), slow);
        m_tab->showTab();
        QCOMPARE(m_state->newImageCount, 3);
        m_status->log.clear();

        QStringList sequence;
        // Snapshots the moment the first "Downloading 3" text is written: requests for the older
        // images, whether 0200's gif exists, the button's text and the picture's size.
        m_status->onWrite = [&](int, const QString& text) {
            if (!text.startsWith("Downloading 3"))
                return;
            sequence.append(QStringLiteral("asked for 2: %1, 1: %2, gif of 2 on disk: %3")
                                .arg(m_server->requestCount(kGifs + imageName(stamps[1])))
                                .arg(m_server->requestCount(kGifs + imageName(stamps[0])))
                                .arg(QFileInfo::exists(gif(stamps[1]))));
            sequence.append(QStringLiteral("button reads %1, picture %2x%3")
                                .arg(button()->text())
                                .arg(m_tab->viewer().Picture2->picture().width())
                                .arg(m_tab->viewer().Picture2->picture().height()));
        };
        QTest::mouseClick(button(), Qt::LeftButton);

        QCOMPARE(sequence, (QStringList{"asked for 2: 1, 1: 1, gif of 2 on disk: 0",
                                        "button reads Stop, picture 16x12"}));
        // Three texts counting down from the newest, each for a link that was missing.
        QCOMPARE(imageStatusTexts(),
                 (QStringList{"Downloading 3 of  3 images", "Downloading 2 of  3 images",
                              "Downloading 1 of  3 images"}));
        QCOMPARE(messages(), QStringList{"Skyvane|3 New images downloaded"});
        QCOMPARE(filesOnDisk("*.gif"), QStringList());
        QCOMPARE(filesOnDisk("*.jpg").size(), 3);
        // Each image is asked for once and stored as a 16 by 12 jpg, and slot i + 1 of
        // imageFilePaths holds the jpg path in stamp order.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m_server->requestCount(kGifs + imageName(stamps[i])), 1);
            QCOMPARE(QImage(jpg(stamps[i])).size(), QSize(16, 12));
            QCOMPARE(m_state->imageFilePaths.at(i + 1), jpg(stamps[i]));
        }
        const QColor black(Qt::black);
        // After the run all three rows are local files in black, oldest first.
        QCOMPARE(rows(),
                 (QList<Row>{{"01/01/2005 : 01:00", kCollection + "20050101_0100.jpg", black},
                             {"01/01/2005 : 02:00", kCollection + "20050101_0200.jpg", black},
                             {"01/01/2005 : 03:00", kCollection + "20050101_0300.jpg", black}}));
        QCOMPARE(index().TotIMLabel->text(), QStringLiteral("Total Images in collection 3"));
        QCOMPARE(m_state->newImageCount, 0);
        // The button text, the button and the instrument selector are all back on after the run.
        QCOMPARE(button()->text(), QStringLiteral("Download New Images"));
        QVERIFY(button()->isEnabled());
        QVERIFY(m_tab->SatTypeCombo->isEnabled());
    }

    // One older local image plus two new ones, to watch the rows and counters between images.
    void rowsAndCountersDuringARun() {
        QDir().mkpath(folder());
        QVERIFY(writeFile(jpg("20050101_0000"), "old"));
        const QStringList stamps{"20050101_0100", "20050101_0200"};
        publish(stamps);
        m_tab->showTab();
        QStringList seen;
        // At each "Downloading 2" or "Downloading 1" text, records the row names (with "(green)"
        // added for rows in that colour), both count labels and the scroll bar's value and
        // maximum.
        m_status->onWrite = [&](int, const QString& text) {
            if (!text.startsWith("Downloading 2") && !text.startsWith("Downloading 1"))
                return;
            QStringList r;
            for (const Row& row : rows())
                r.append(row.name + (row.colour == QColor(0, 190, 0) ? " (green)" : ""));
            seen.append(text + ": " + r.join(", ") + "; " + index().TotIMLabel->text() + "; " +
                        index().NewImagesLabel->text() + "; scroll " +
                        QString::number(m_tab->viewer().collection().ImageHScroll->value()) +
                        " of " +
                        QString::number(m_tab->viewer().collection().ImageHScroll->maximum()));
        };
        QTest::mouseClick(button(), Qt::LeftButton);
        // By each image's text, that image is already listed by file name and the counters have
        // moved by one; the expected rows show no green, and the scroll value goes from 2 of 2 to
        // 1 of 2.
        QCOMPARE(seen,
                 (QStringList{"Downloading 2 of  2 images: " + kCollection + "20050101_0000.jpg, " +
                                  kCollection +
                                  "20050101_0200.jpg, New Download; Total Images in collection 2; "
                                  "New Images Avail For Download 1; scroll 2 of 2",
                              "Downloading 1 of  2 images: " + kCollection + "20050101_0000.jpg, " +
                                  kCollection + "20050101_0200.jpg, " + kCollection +
                                  "20050101_0100.jpg; Total Images in collection 3; "
                                  "New Images Avail For Download 0; scroll 1 of 2"}));
    }

    void stopEndsTheRunAfterTheCurrentImage() {
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300", "20050101_0400",
                                 "20050101_0500"};
        // A 50 ms delay on each image keeps the run busy when the stop click arrives.
        publish(stamps, 50);
        m_tab->showTab();
        // The click is queued with singleShot 0, so it lands while the run processes events and
        // acts on the button as Stop.
        m_status->onWrite = [&](int, const QString& text) {
            if (text == "Downloading 5 of  5 images")
                QTimer::singleShot(0, button(),
                                   [this] { QTest::mouseClick(button(), Qt::LeftButton); });
        };
        m_status->log.clear();
        QTest::mouseClick(button(), Qt::LeftButton);

        // Only the newest image's text appears: the run ends after the image it was on.
        QCOMPARE(imageStatusTexts(), QStringList{"Downloading 5 of  5 images"});
        // A stopped run shows no summary and leaves UserCancel cleared.
        QVERIFY(messages().isEmpty());
        QCOMPARE(button()->text(), QStringLiteral("Download New Images"));
        QVERIFY(!m_state->UserCancel);
        QCOMPARE(filesOnDisk("*.jpg"), QStringList{kCollection + "20050101_0500.jpg"});
        QTest::qWait(200); // transfers that ran ahead are dropped, not stored
        QCOMPARE(filesOnDisk("*.gif"), QStringList());

        // The next run starts afresh and fetches the rest.
        m_status->onWrite = nullptr;
        // Refreshes the list so the new run starts from what is on disk: it checks the existing
        // 0500 among all five links and then downloads the other four.
        m_tab->UpdateFileList();
        m_status->log.clear();
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(imageStatusTexts(),
                 (QStringList{"Checking 5 of  5 images", "Downloading 4 of  4 images",
                              "Downloading 3 of  4 images", "Downloading 2 of  4 images",
                              "Downloading 1 of  4 images"}));
        QCOMPARE(messages(), QStringList{"Skyvane|4 New images downloaded"});
        QCOMPARE(filesOnDisk("*.jpg").size(), 5);
    }

    void cancelLeftFromBeforeStopsAfterTheFirstLink() {
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300"};
        publish(stamps);
        m_tab->showTab();
        // A cancel flag already set when the run starts stops it after its first link; the run
        // clears the flag, shows no summary and ends with "Ready".
        m_state->UserCancel = true; // Esc pressed while nothing ran
        m_status->log.clear();
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(imageStatusTexts(), QStringList{"Downloading 3 of  3 images"});
        QVERIFY(!m_state->UserCancel);
        QVERIFY(messages().isEmpty());
        QCOMPARE(filesOnDisk("*.jpg"), QStringList{kCollection + "20050101_0300.jpg"});
        QCOMPARE(m_status->panelText(3), QStringLiteral("Ready"));
    }

    // Five ways the middle image can fail: an HTML page with 200, a 404, a stall past the
    // time-out, a body cut short and a damaged gif sent whole.
    void faultyImagesAreDroppedAndTheRunGoesOn_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The fault is held as an int column and cast back to TestHttpServer::Fault in the test.
        QTest::addColumn<int>("fault");
        const QByteArray picture = makeGif(16, 12, 9);
        QTest::newRow("html error page") << 200 << QByteArray("<html><body>Busy</body></html>")
                                         << int(TestHttpServer::Fault::None);
        QTest::newRow("not found") << 404 << QByteArray("gone") << int(TestHttpServer::Fault::None);
        QTest::newRow("time-out") << 200 << picture << int(TestHttpServer::Fault::StallMidBody);
        QTest::newRow("transfer cut short")
            << 200 << picture << int(TestHttpServer::Fault::Truncated);
        QTest::newRow("damaged gif sent whole")
            << 200 << picture.left(picture.size() / 2) << int(TestHttpServer::Fault::None);
    }
    void faultyImagesAreDroppedAndTheRunGoesOn() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, fault);
        // Short enough that the stall row fails quickly instead of waiting the default 5 s.
        m_settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("0.3"));
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300"};
        publish(stamps);
        TestHttpServer::Response bad;
        bad.status = status;
        bad.body = body;
        bad.fault = TestHttpServer::Fault(fault);
        m_server->setResponse(kGifs + imageName(stamps[1]), bad);
        m_tab->showTab();
        // While the run goes, the image that failed stays to be downloaded and the counters
        // move by the images saved.
        QStringList seen;
        // At the last image's text, 0300 is already saved, the failed 0200 is still a red new row
        // and 0100 is listed, so the counters moved only by the images saved.
        m_status->onWrite = [&](int, const QString& text) {
            if (text != "Downloading 1 of  3 images")
                return;
            QStringList r;
            for (const Row& row : rows())
                r << row.name + (row.colour == QColor(255, 0, 0) ? " (red)" : "");
            seen << r.join(", ") << index().TotIMLabel->text() << index().NewImagesLabel->text();
        };

        QTest::mouseClick(button(), Qt::LeftButton);

        // The summary counts the failed image separately from the downloaded ones.
        QCOMPARE(messages(), QStringList{"Skyvane|2 New images downloaded, 1 failed"});
        QCOMPARE(seen,
                 (QStringList{kCollection + "20050101_0300.jpg, New Download (red), " +
                                  kCollection + "20050101_0100.jpg",
                              "Total Images in collection 2", "New Images Avail For Download 1"}));
        QCOMPARE(filesOnDisk("*.gif"), QStringList());
        QCOMPARE(filesOnDisk("*.jpg"), (QStringList{kCollection + "20050101_0100.jpg",
                                                    kCollection + "20050101_0300.jpg"}));
        // The failed link's slot holds the gif path, although no gif is left on disk.
        QCOMPARE(m_state->imageFilePaths.at(2), gif(stamps[1]));
        QCOMPARE(m_state->newImageCount, 1);
        // After the run the failed image is still offered as a red new download, now placed at the
        // end of the list.
        QCOMPARE(rows().last(), (Row{"01/01/2005 : 02:00", "New Download", QColor(255, 0, 0)}));
        QCOMPARE(button()->text(), QStringLiteral("Download New Images"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // A JPEG or PNG served under a ".gif" link is a picture all the same: it is stored as
    // the collection's JPEG and counted as downloaded.
    void pictureOfAnotherKindUnderAGifLink_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("JPEG") << QByteArray("JPEG");
        QTest::newRow("PNG") << QByteArray("PNG");
    }
    void pictureOfAnotherKindUnderAGifLink() {
        QFETCH(QByteArray, format);
        const QStringList stamps{"20050101_0100", "20050101_0200"};
        publish(stamps);
        // A 20 by 10 solid blue picture, encoded in the row's format and served as image/gif.
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray body;
        QBuffer buffer(&body);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, format.constData()));
        TestHttpServer::Response other;
        other.contentType = "image/gif"; // what the server claims
        other.body = body;
        m_server->setResponse(kGifs + imageName(stamps[1]), other);
        m_tab->showTab();

        QTest::mouseClick(button(), Qt::LeftButton);

        QCOMPARE(messages(), QStringList{"Skyvane|2 New images downloaded"});
        QCOMPARE(filesOnDisk("*.gif"), QStringList());
        const QImage stored(jpg(stamps[1]));
        QCOMPARE(stored.size(), QSize(20, 10));
        // The stored pixel must still be blue within a small margin, because saving as JPEG is
        // lossy.
        QVERIFY(qAbs(qBlue(stored.pixel(10, 5)) - 255) < 8 && qRed(stored.pixel(10, 5)) < 8);
        // The stored file is checked by its leading bytes as well, not only by QImage being able
        // to load it.
        QVERIFY(readFile(jpg(stamps[1])).startsWith("\xFF\xD8\xFF"));
        QCOMPARE(m_state->newImageCount, 0);
    }

    // Stop, then a second click while the run still finishes its image: the second click
    // starts nothing (no run inside the stopping one), the run ends after its image, and
    // the selectors stay off from the first click to the end.
    void stopThenClickAgainStartsNothing() {
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300", "20050101_0400",
                                 "20050101_0500"};
        publish(stamps, 50);
        m_tab->showTab();
        // Every harvest asks for this page, so its request count counts harvests.
        const int pagesBefore = m_server->requestCount(solar::pageAddress({}, "LASCO C3", "Large"));
        bool selectorsOn = false;
        bool stopOffAfterStop = false;
        // Every status write except the closing "Ready" checks that neither selector is enabled.
        m_status->onWrite = [&](int, const QString& text) {
            // Every text the click writes before its closing "Ready".
            if (text != "Ready")
                selectorsOn = selectorsOn || m_tab->SatTypeCombo->isEnabled() ||
                              m_tab->SizeCombo->isEnabled();
            if (text != "Downloading 5 of  5 images")
                return;
            // Queued inside the run: a Stop click, a check that the button is then disabled, a
            // click on the disabled button, and a direct buttonClicked call of the kind a click
            // queued earlier would make.
            QTimer::singleShot(0, button(), [&] {
                QTest::mouseClick(button(), Qt::LeftButton); // Stop
                stopOffAfterStop = !button()->isEnabled();
                QTest::mouseClick(button(), Qt::LeftButton); // on a button that is off
                m_tab->downloads().buttonClicked();          // a click queued before that
            });
        };
        m_status->log.clear();
        QTest::mouseClick(button(), Qt::LeftButton);

        QVERIFY(stopOffAfterStop);
        QVERIFY(!selectorsOn);
        QCOMPARE(imageStatusTexts(), QStringList{"Downloading 5 of  5 images"});
        QVERIFY(messages().isEmpty());
        QCOMPARE(filesOnDisk("*.jpg"), QStringList{kCollection + "20050101_0500.jpg"});
        // One harvest for the one run.
        QCOMPARE(m_server->requestCount(solar::pageAddress({}, "LASCO C3", "Large")),
                 pagesBefore + 1);
        QVERIFY(!m_state->UserCancel);
        QCOMPARE(button()->text(), QStringLiteral("Download New Images"));
        QVERIFY(button()->isEnabled());
        QVERIFY(m_tab->SatTypeCombo->isEnabled() && m_tab->SizeCombo->isEnabled());
    }

    // The server lists more images than at the last refresh: the run counts them afresh
    // after its harvest, so no counter goes below zero.
    void moreLinksThanAtTheLastRefresh() {
        // showTab counts two new images; the five-stamp page published next is seen only by the
        // run's own harvest.
        publish({"20050101_0100", "20050101_0200"});
        m_tab->showTab();
        QCOMPARE(m_state->newImageCount, 2);
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300", "20050101_0400",
                                 "20050101_0500"};
        publish(stamps);
        QStringList newCounts;
        // Records every text the label takes during the run.
        connect(index().NewImagesLabel, &QLineEdit::textChanged, this,
                [&](const QString& text) { newCounts << text; });
        m_status->log.clear();

        QTest::mouseClick(button(), Qt::LeftButton);

        QCOMPARE(imageStatusTexts(),
                 (QStringList{"Downloading 5 of  5 images", "Downloading 4 of  5 images",
                              "Downloading 3 of  5 images", "Downloading 2 of  5 images",
                              "Downloading 1 of  5 images"}));
        // The first text is the recount after the run's harvest (5, not the 2 from showTab), and
        // no text ever shows a minus sign.
        QCOMPARE(newCounts.first(), QStringLiteral("New Images Avail For Download 5"));
        for (const QString& text : newCounts)
            QVERIFY2(!text.contains('-'), qPrintable(text));
        QCOMPARE(newCounts.last(), QStringLiteral("New Images Avail For Download 0"));
        QCOMPARE(messages(), QStringList{"Skyvane|5 New images downloaded"});
        QCOMPARE(filesOnDisk("*.jpg").size(), 5);
    }

    // A collection chosen while a refresh's harvest lets events run: the running refresh
    // takes the choice up once its harvest is done, with no second harvest and no rows
    // added twice.
    void choiceDuringARefreshIsTakenUpAfterIt() {
        QDir().mkpath(folder());
        QVERIFY(writeFile(jpg("20050101_0100"), "local"));
        // A local EIT 195 file, so the choice made mid-refresh has a local row of its own.
        QVERIFY(writeFile(folder() + "Soho EIT 195 Medium 20050101_0100.jpg", "local"));
        publish({"20050101_0100", "20050101_0200"});
        TestHttpServer::Response page;
        page.contentType = "text/html";
        // The EIT 195 page lists four stamps, one of which is already local.
        page.body = "<html>\r\n<p>";
        for (const char* stamp :
             {"20050101_0100", "20050101_0300", "20050101_0400", "20050101_0500"})
            page.body += "<img src=\"" + (kGifs + stamp + "_eit195_512.gif").toUtf8() + "\">";
        page.body += "</p></html>";
        m_server->setResponse(solar::pageAddress({}, "Soho EIT 195", "Medium"), page);

        bool chosen = false;
        // At the harvest's first "Links...." text, queues a switch to EIT 195 and emits activated
        // the way a user's choice would.
        m_status->onWrite = [&](int, const QString& text) {
            if (chosen || !text.endsWith(" Links...."))
                return;
            chosen = true;
            QTimer::singleShot(0, m_tab.get(), [this] {
                m_tab->SatTypeCombo->setCurrentText("Soho EIT 195");
                emit m_tab->SatTypeCombo->activated(m_tab->SatTypeCombo->currentIndex());
            });
        };
        m_tab->showTab();

        QVERIFY(chosen);
        // The refresh ends on EIT 195: its one local file, its three new rows newest first, and a
        // single request for its page.
        QCOMPARE(m_tab->File1().pattern(), QStringLiteral("Soho EIT 195 Medium*.jpg"));
        const QColor black(Qt::black), red(255, 0, 0);
        QCOMPARE(rows(),
                 (QList<Row>{{"01/01/2005 : 01:00", "Soho EIT 195 Medium 20050101_0100.jpg", black},
                             {"01/01/2005 : 05:00", "New Download", red},
                             {"01/01/2005 : 04:00", "New Download", red},
                             {"01/01/2005 : 03:00", "New Download", red}}));
        QCOMPARE(index().NewImagesLabel->text(), QStringLiteral("New Images Avail For Download 3"));
        QCOMPARE(index().TotIMLabel->text(), QStringLiteral("Total Images in collection 1"));
        QCOMPARE(m_server->requestCount(solar::pageAddress({}, "Soho EIT 195", "Medium")), 1);
    }
};

// Creates the QApplication that the tab's widgets need and runs each private slot as a test; the
// .moc include is needed for the Q_OBJECT class declared here.
QTEST_MAIN(TestSolarTab)
#include "test_solar_tab.moc"
