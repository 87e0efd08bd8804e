// The multi-collection download dialog against a loopback server and a save folder of
// its own.

#include "GifFiles.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "solar/Catalogue.h"
#include "solar/CollectionRuns.h"
#include "solar/CollectionViewer.h"
#include "solar/DownloadsForm.h"
#include "solar/DownloadsFormRules.h"
#include "solar/FileList.h"
#include "solar/ImageDownloads.h"
#include "solar/LinkHarvest.h"
#include "solar/SolarTab.h"
#include "solar/SolarTestSupport.h"
#include "solar/SolarViewer.h"
#include "solar/ViewerPicture.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Path prefix of every image the fake pages list; imageRequests counts requests by it.
const QString kGifs = QStringLiteral("/data/realtime/javagif/gifs/");

// One row of the dialog, named by instrument display name and size word, the same pair that forms
// the settings key "instrument-size".
struct Collection {
    QString instrument;
    QString size;
};

// Row index in the dialog's list, counted with instruments outer and sizes inner, the order
// firstOpeningAndTicksKept checks; -1 when the pair is not in the catalogue.
int rowOf(const Collection& c) {
    int row = 0;
    for (const solar::Instrument& i : solar::instruments()) {
        for (const solar::ImageSize& s : solar::imageSizes()) {
            if (i.displayName == c.instrument && s.word == c.size)
                return row;
            ++row;
        }
    }
    return -1;
}

// Server path of one image: stamp, instrument page code and pixel size joined by underscores under
// kGifs, e.g. "20050101_0100_<code>_<pixels>.gif".
QString imagePath(const Collection& c, const QString& stamp) {
    return kGifs + stamp + u'_' + solar::findInstrument(c.instrument)->pageCode + u'_' +
           QString::number(solar::findImageSize(c.size)->pixels) + QStringLiteral(".gif");
}

// Four rows used below; in catalogue order EIT 304 Large comes before MDI Medium, which comes
// before LASCO C2 Small.
const Collection kEit304Large{"Soho EIT 304", "Large"};
const Collection kC2Small{"LASCO C2", "Small"};
const Collection kMdiMedium{"MDI Magnetogram", "Medium"};
const Collection kC3Large{"LASCO C3", "Large"};

} // namespace

class TestDownloadsForm : public QObject {
    Q_OBJECT

private:
    // Each member is rebuilt in init and torn down in cleanup, form first, then window, fetcher,
    // server, settings and folder.
    std::unique_ptr<TempAppEnv> m_env;
    // HOME as it was before init; cleanup puts it back.
    QByteArray m_oldHome;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<platform::SettingsStore> m_settings;
    std::unique_ptr<SharedState> m_state;
    RecordingStatus m_status;
    ScriptedMessageBoxes m_boxes;
    std::unique_ptr<platform::HttpFetcher> m_fetcher;
    std::unique_ptr<QMainWindow> m_main;
    // Owned by the main window as its central widget, so it dies with m_main.
    SolarTab* m_tab = nullptr;
    // Turns null when the dialog deletes itself on closing, which is how the tests see that it has
    // gone.
    QPointer<solar::DownloadsForm> m_form;

    // The save folder: not "C:\Soho\" (which would be <home>/Soho).
    QString folder() const { return m_env->root() + QStringLiteral("/Pictures/"); }
    // HOME points here, so a save under the default "<home>/Soho" would show up and can be checked
    // for.
    QString home() const { return m_env->root() + QStringLiteral("/home"); }
    // Name the dialog saves an image under, e.g. "<folder>/Soho EIT 304 Large 20050101_0100.jpg".
    QString jpg(const Collection& c, const QString& stamp) const {
        return folder() + c.instrument + u' ' + c.size + u' ' + stamp + QStringLiteral(".jpg");
    }

    // The collection's page lists these images; `failing` ones answer 404.
    void publish(const Collection& c, const QStringList& stamps, int delayMs = 0,
                 const QStringList& failing = {}) {
        // All img tags go on one line after a CRLF, in the order of `stamps`.
        QByteArray line = "<p>";
        // Each image gets its own seed, so no two published pictures are alike.
        int seed = 0;
        for (const QString& stamp : stamps) {
            const QString path = imagePath(c, stamp);
            line += "<img src=\"" + path.toUtf8() + "\">";
            TestHttpServer::Response image;
            image.contentType = "image/gif";
            image.body = makeGif(16, 12, ++seed);
            // A delay slows each transfer so a run lasts long enough to be cancelled or closed in
            // the middle.
            image.delayMs = delayMs;
            if (failing.contains(stamp)) {
                image.status = 404;
                image.body = "gone";
            }
            m_server->setResponse(path, image);
        }
        TestHttpServer::Response page;
        page.contentType = "text/html";
        page.body = "<html>\r\n" + line + "</p></html>";
        m_server->setResponse(solar::pageAddress({}, c.instrument, c.size), page);
    }

    // Link pages live under "/data/realtime/realtime-"; a full harvest asks for all 24.
    int pageRequests() const {
        int n = 0;
        for (const QString& r : m_server->requestLog())
            n += r.startsWith(QStringLiteral("GET /data/realtime/realtime-")) ? 1 : 0;
        return n;
    }
    int imageRequests() const {
        int n = 0;
        for (const QString& r : m_server->requestLog())
            n += r.startsWith(QStringLiteral("GET ") + kGifs) ? 1 : 0;
        return n;
    }

    // Each shown box as "title|text".
    QStringList messages() const {
        QStringList out;
        for (const ScriptedMessageBoxes::Shown& box : m_boxes.shown)
            out << box.message.title + u'|' + box.message.text;
        return out;
    }

    // Opens the dialog as a child of the main window and waits until all 24 rows exist and
    // building has finished.
    void openForm() {
        m_form = new solar::DownloadsForm(*m_state, *m_settings, m_status, *m_fetcher, m_boxes,
                                          *m_tab, solar::DownloadsForm::mainWindowOf(m_main.get()),
                                          m_main.get());
        m_form->showForm();
        // The list is built from a timer after showing, so it must be polled for.
        QTRY_VERIFY(m_form->XPLV4->topLevelItemCount() == 24 && !m_form->isBuilding());
    }

    QString cell(const Collection& c, int column) const {
        return m_form->XPLV4->topLevelItem(rowOf(c))->text(column);
    }
    QString status(const Collection& c) const {
        return cell(c, solar::DownloadsForm::StatusColumn);
    }
    // The tick is the check box in column 0.
    void tick(const Collection& c, bool on = true) {
        m_form->XPLV4->topLevelItem(rowOf(c))->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // Ticked rows as "instrument-size", the form of their settings keys.
    QStringList ticked() const {
        QStringList out;
        for (int r = 0; r < m_form->XPLV4->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = m_form->XPLV4->topLevelItem(r);
            if (item->checkState(0) == Qt::Checked)
                out << item->text(0) + u'-' + item->text(1);
        }
        return out;
    }
    // Per-image progress texts of panel 3, leaving out the "Downloading Images" heading.
    QStringList imageTexts() const {
        QStringList out;
        for (const QString& t : m_status.texts(3))
            if (t.startsWith("Checking ") ||
                (t.startsWith("Downloading ") && t.endsWith(" images") &&
                 !t.startsWith("Downloading Images")))
                out << t;
        return out;
    }
    // XPButton202 is the run button, reading "Download Selected" or "Cancel". The checks after
    // each call expect the run, closing message included, to be over when the click returns.
    void clickRun() { QTest::mouseClick(m_form->XPButton202, Qt::LeftButton); }

private slots:
    // Sets up a fresh folder, HOME, loopback server, settings, fetcher and main window with the
    // Solar tab.
    void init() {
        m_env = std::make_unique<TempAppEnv>();
        QVERIFY(m_env->isValid());
        m_oldHome = qgetenv("HOME");
        QDir().mkpath(home());
        qputenv("HOME", home().toUtf8());
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        // The server address must be in the settings file before the SettingsStore below is made.
        QVERIFY(pointSohoServerAt(*m_env, m_server->url({}).chopped(1)));
        m_settings = std::make_unique<platform::SettingsStore>();
        m_settings->set(QStringLiteral("FetchTimeout"), QStringLiteral("5"));
        m_state = std::make_unique<SharedState>();
        m_state->SohoSavePath = folder();
        m_status.log.clear();
        m_status.onWrite = nullptr;
        m_boxes.shown.clear();
        m_boxes.onShow = nullptr;
        m_fetcher = std::make_unique<platform::HttpFetcher>(m_settings.get());
        m_main = std::make_unique<QMainWindow>();
        m_tab = new SolarTab(*m_state, *m_settings, m_status, *m_fetcher, m_boxes);
        m_main->setCentralWidget(m_tab);
        m_tab->initSelectors();
        m_main->resize(900, 650);
        m_main->show();
        // Every link page is empty here, so the first harvest finds no images; a test publishes
        // its own pages and harvests again.
        answerEveryPage(*m_server, "<html></html>\r\n");
        m_tab->harvest().LoadLinkPages();
        // Request counts in the tests then cover only what they do themselves.
        m_server->clearLog();
    }
    void cleanup() {
        // A dialog already closed has deleted itself and left the pointer null.
        if (m_form)
            delete m_form.data();
        m_main.reset();
        m_tab = nullptr;
        m_fetcher.reset();
        m_server.reset();
        m_settings.reset();
        m_env.reset();
        qputenv("HOME", m_oldHome);
        // A run that sets a busy cursor must have restored it by the end.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The end of a row and of a run say what was saved and what failed.
    void endTexts_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("total");
        QTest::newRow("all saved") << false << 8 << 0 << "Completed"
                                   << "Total Images Downloaded: 8";
        QTest::newRow("some failed") << false << 8 << 2 << "Completed (2 failed)"
                                     << "Total Images Downloaded: 8, 2 failed";
        QTest::newRow("cancelled") << true << 3 << 0 << "Canceled "
                                   << "Total Images Downloaded: 3";
        QTest::newRow("cancelled, one failed") << true << 0 << 1 << "Canceled (1 failed)"
                                               << "Total Images Downloaded: 0, 1 failed";
    }
    void endTexts() {
        QFETCH(bool, cancelled);
        QFETCH(int, saved);
        QFETCH(int, failed);
        QFETCH(QString, row);
        QFETCH(QString, total);
        QCOMPARE(solar::rowEndText(cancelled, failed), row);
        QCOMPARE(solar::totalMessage(saved, failed), total);
    }

    // readTick takes "True", "true" and "1" as ticked and "0" as not; a value it cannot read, or
    // none at all, leaves the row unticked and is stored back as "False", while a readable one
    // stays as written.
    void storedTickValues_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isTicked");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("never stored") << "" << false << "False";
        QTest::newRow("True") << "True" << true << "True";
        QTest::newRow("lower case") << "true" << true << "true";
        QTest::newRow("a number") << "1" << true << "1";
        QTest::newRow("zero") << "0" << false << "0";
        QTest::newRow("not a tick") << "perhaps" << false << "False";
    }
    void storedTickValues() {
        QFETCH(QString, stored);
        QFETCH(bool, isTicked);
        QFETCH(QString, storedAfter);
        QCOMPARE(solar::readTick(stored).value_or(false), isTicked);
        // An empty value means the key is never written.
        if (!stored.isEmpty())
            m_settings->set(QStringLiteral("LASCO C2-Medium"), stored);
        openForm();
        QCOMPARE(ticked(), isTicked ? QStringList{"LASCO C2-Medium"} : QStringList());
        QCOMPARE(m_settings->get(QStringLiteral("LASCO C2-Medium")), storedAfter);
    }

    // The first opening with an empty store writes "False" under all 24 keys and ticks
    // nothing; two ticks survive closing and reopening.
    void firstOpeningAndTicksKept() {
        // Made by hand rather than with openForm, to check the dialog before and just after
        // showForm.
        m_form = new solar::DownloadsForm(*m_state, *m_settings, m_status, *m_fetcher, m_boxes,
                                          *m_tab, solar::DownloadsForm::mainWindowOf(m_main.get()),
                                          m_main.get());
        QCOMPARE(m_form->objectName(), QStringLiteral("DownloadsForm"));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Sat Image Download"));
        QVERIFY(!m_form->isModal());
        QCOMPARE(m_form->size(), QSize(562, 457));
        m_form->showForm();
        // The list comes 100 ms after the dialog shows.
        QVERIFY(m_form->LoadFormTimer->isActive());
        QCOMPARE(m_form->XPLV4->topLevelItemCount(), 0);
        QTRY_VERIFY(m_form->XPLV4->topLevelItemCount() == 24 && !m_form->isBuilding());
        QVERIFY(!m_form->LoadFormTimer->isActive());

        QStringList headers, rows, keys;
        for (int c = 0; c < 5; ++c) {
            headers << m_form->XPLV4->headerItem()->text(c);
            QCOMPARE(m_form->XPLV4->header()->sectionSize(c),
                     (QList<int>{200, 100, 90, 90, 200}[c]));
        }
        QCOMPARE(headers, (QStringList{"Satelite", "Image Size", "Downloaded", "New", "Status"}));
        for (int r = 0; r < 24; ++r) {
            const QTreeWidgetItem* item = m_form->XPLV4->topLevelItem(r);
            rows << item->text(0) + u'-' + item->text(1);
            QCOMPARE(item->text(4), QStringLiteral("N/A"));
            QCOMPARE(item->text(2), QStringLiteral("0"));
        }
        for (const solar::Instrument& i : solar::instruments())
            for (const solar::ImageSize& s : solar::imageSizes())
                keys << i.displayName + u'-' + s.word;
        QCOMPARE(rows, keys);
        for (const QString& key : keys)
            QCOMPARE(m_settings->get(key), QStringLiteral("False"));
        QCOMPARE(ticked(), QStringList());
        // After building, the progress bar stands at 24, one step per row.
        QCOMPARE(m_form->ProgressBar201->value(), 24);

        tick(kEit304Large);
        tick(kC2Small);
        // XPButton201 closes the dialog, which stores each tick as "True" or "False" and then
        // deletes the dialog.
        QTest::mouseClick(m_form->XPButton201, Qt::LeftButton); // Close
        QTRY_VERIFY(!m_form);
        QCOMPARE(m_settings->get(QStringLiteral("Soho EIT 304-Large")), QStringLiteral("True"));
        QCOMPARE(m_settings->get(QStringLiteral("LASCO C2-Small")), QStringLiteral("True"));
        QCOMPARE(m_settings->get(QStringLiteral("LASCO C2-Large")), QStringLiteral("False"));

        openForm();
        QCOMPARE(ticked(), (QStringList{"Soho EIT 304-Large", "LASCO C2-Small"}));
        // "Refresh" keeps a tick made since.
        tick(kC3Large);
        // XPButton203 rebuilds the list; ticks made since opening must survive it.
        QTest::mouseClick(m_form->XPButton203, Qt::LeftButton);
        QTRY_VERIFY(!m_form->isBuilding());
        QCOMPARE(ticked(), (QStringList{"Soho EIT 304-Large", "LASCO C2-Small", "LASCO C3-Large"}));
    }

    // A run over two ticked collections fetches exactly their new images into the save
    // folder, each link page once (twice when the pages grow older than the page age
    // before the second collection), and ends with the total and both rows "Completed".
    void runOverTwoTickedCollections_data() {
        // With -1 the pages count as too old before the second collection, so a second harvest
        // runs: 48 page requests instead of 24.
        QTest::addColumn<qint64>("pageMaxAge");
        QTest::addColumn<int>("harvests");
        QTest::newRow("one harvest") << solar::DownloadsForm::DefaultPageMaxAgeMs << 1;
        QTest::newRow("pages grown old") << qint64(-1) << 2;
    }
    void runOverTwoTickedCollections() {
        QFETCH(qint64, pageMaxAge);
        QFETCH(int, harvests);
        // EIT has three images and one already on disk, so two are new; C2 has two new, four in
        // all.
        publish(kEit304Large, {"20050101_0100", "20050101_0200", "20050101_0300"});
        publish(kC2Small, {"20050102_0100", "20050102_0200"});
        QDir().mkpath(folder());
        QVERIFY(writeFile(jpg(kEit304Large, "20050101_0100"), "present"));
        m_tab->harvest().LoadLinkPages();
        openForm();
        // Column 2 counts images already saved, column 3 those still to fetch.
        QCOMPARE(cell(kEit304Large, 2), QStringLiteral("1"));
        QCOMPARE(cell(kEit304Large, 3), QStringLiteral("2"));
        QCOMPARE(cell(kC2Small, 3), QStringLiteral("2"));
        tick(kEit304Large);
        tick(kC2Small);
        m_form->setPageMaxAge(pageMaxAge);
        // Logs are cleared so requests and texts below belong to the run alone.
        m_server->clearLog();
        m_status.log.clear();

        // While the run goes, the Solar tab starts no run and takes no other collection.
        QStringList whileRunning;
        // Called at the first image of each collection, so two entries are expected. It records
        // whether the tab and dialog controls are disabled, then presses the tab's own download,
        // which must start nothing.
        m_status.onWrite = [&](int, const QString& text) {
            if (!text.startsWith("Downloading 1 of"))
                return;
            whileRunning << QStringLiteral("tab button %1, selectors %2, close %3, refresh %4, %5")
                                .arg(int(m_tab->downloads().XPButton205->isEnabled()))
                                .arg(int(m_tab->SatTypeCombo->isEnabled() ||
                                         m_tab->SizeCombo->isEnabled()))
                                .arg(int(m_form->XPButton201->isEnabled()))
                                .arg(int(m_form->XPButton203->isEnabled()))
                                .arg(m_form->XPButton202->text());
            m_tab->downloads().buttonClicked(); // does nothing
        };
        QStringList shown;
        connect(&m_tab->viewer().collection(), &solar::CollectionViewer::pictureShown, this,
                [&](const QString& path) { shown << QFileInfo(path).fileName(); });
        clickRun();

        // 2 new EIT images plus 2 C2 images.
        QCOMPARE(messages(), QStringList{"Skyvane|Total Images Downloaded: 4"});
        // The main window's picture shows the images as they are saved (at most ten a
        // second), each collection's last one always.
        QVERIFY(shown.contains("Soho EIT 304 Large 20050101_0200.jpg"));
        QCOMPARE(shown.last(), QStringLiteral("LASCO C2 Small 20050102_0100.jpg"));
        // Never more pictures shown than images saved.
        QVERIFY(shown.size() <= 4);
        QCOMPARE(whileRunning,
                 QStringList(2, "tab button 0, selectors 0, close 0, refresh 0, Cancel"));
        QCOMPARE(status(kEit304Large), QStringLiteral("Completed"));
        QCOMPARE(status(kC2Small), QStringLiteral("Completed"));
        QCOMPARE(status(kMdiMedium), QStringLiteral("N/A"));
        QCOMPARE(cell(kEit304Large, 2), QStringLiteral("3"));
        QCOMPARE(cell(kEit304Large, 3), QStringLiteral("0"));
        QCOMPARE(cell(kC2Small, 2), QStringLiteral("2"));
        // Panel 3's per-image texts over the whole run, in the order written.
        QCOMPARE(imageTexts(),
                 (QStringList{"Downloading 1 of 2 images", "Downloading 2 of 2 images",
                              "Checking 1 of  3 images", "Downloading 1 of 2 images",
                              "Downloading 2 of 2 images"}));
        // The file written beforehand stays; no GIF is left next to the saved JPEGs.
        const QStringList stored =
            QDir(folder()).entryList({"*.jpg", "*.gif"}, QDir::Files, QDir::Name);
        QCOMPARE(stored, (QStringList{"LASCO C2 Small 20050102_0100.jpg",
                                      "LASCO C2 Small 20050102_0200.jpg",
                                      "Soho EIT 304 Large 20050101_0100.jpg",
                                      "Soho EIT 304 Large 20050101_0200.jpg",
                                      "Soho EIT 304 Large 20050101_0300.jpg"}));
        // A saved file decodes to the 16x12 GIF that was served.
        QCOMPARE(QImage(jpg(kC2Small, "20050102_0100")).size(), QSize(16, 12));
        QVERIFY(!QFileInfo::exists(home() + QStringLiteral("/Soho")));
        // The image already on disk is not fetched again.
        QCOMPARE(imageRequests(), 4);
        // Each link page once per harvest.
        QCOMPARE(pageRequests(), 24 * harvests);
        for (const solar::Instrument& i : solar::instruments())
            for (const solar::ImageSize& s : solar::imageSizes())
                QCOMPARE(m_server->requestCount(solar::pageAddress({}, i.displayName, s.word)),
                         harvests);
        // The tab's picture ends up with a saved image of the served size.
        QCOMPARE(m_tab->viewer().Picture2->picture().size(), QSize(16, 12));
        // After the run the button reads "Download Selected" again, every control is back on and
        // the status panel is released.
        QCOMPARE(m_form->XPButton202->text(), QStringLiteral("Download Selected"));
        QVERIFY(m_form->XPButton201->isEnabled() && m_form->XPButton203->isEnabled());
        QVERIFY(m_tab->downloads().XPButton205->isEnabled() && m_tab->SatTypeCombo->isEnabled());
        QVERIFY(!m_state->StatusPanelBusy);
    }

    // "Cancel" (or Esc) during the second of three ticked collections: that row reads
    // "Canceled ", the third is not touched, and the message counts what was saved. Until
    // the run has ended nothing else can start.
    void cancelDuringTheSecondOfThree_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelDuringTheSecondOfThree() {
        QFETCH(bool, escape);
        // Three images per collection, each held back 30 ms, so the second collection is still
        // running when cancel arrives.
        const QStringList stamps{"20050101_0100", "20050101_0200", "20050101_0300"};
        for (const Collection& c : {kEit304Large, kC2Small, kMdiMedium})
            publish(c, stamps, 30);
        openForm();
        for (const Collection& c : {kEit304Large, kC2Small, kMdiMedium})
            tick(c);
        QCOMPARE(ticked().size(), 3);
        m_server->clearLog();

        int firsts = 0;
        QStringList afterCancel;
        // The second "Downloading 1 of 3 images" is the first image of the second collection in
        // run order, MDI Medium. The cancel is queued with a zero timer so it runs from the event
        // loop, not inside the status write.
        m_status.onWrite = [&](int, const QString& text) {
            if (text != "Downloading 1 of 3 images" || ++firsts != 2)
                return;
            QTimer::singleShot(0, m_form.data(), [&] {
                if (escape)
                    QTest::keyClick(m_form->XPLV4, Qt::Key_Escape);
                else
                    QTest::mouseClick(m_form->XPButton202, Qt::LeftButton);
                // Run button text and enabled state, then close and refresh. After Esc the button
                // still reads "Cancel" and stays on; after a click it reads "Download Selected"
                // but is off until the run ends.
                afterCancel << QStringLiteral("%1 %2 %3 %4")
                                   .arg(m_form->XPButton202->text())
                                   .arg(int(m_form->XPButton202->isEnabled()))
                                   .arg(int(m_form->XPButton201->isEnabled()))
                                   .arg(int(m_form->XPButton203->isEnabled()));
                // This direct call must start nothing, since the message list below holds one box
                // only.
                if (!escape)
                    m_form->downloadClicked(); // a click that reaches it while it is off
            });
        };
        clickRun();

        // Catalogue order: EIT 304 Large, MDI Magnetogram Medium, LASCO C2 Small.
        QCOMPARE(afterCancel, QStringList{escape ? "Cancel 1 0 0" : "Download Selected 0 0 0"});
        QCOMPARE(status(kEit304Large), QStringLiteral("Completed"));
        QCOMPARE(status(kMdiMedium), QStringLiteral("Canceled "));
        QCOMPARE(status(kC2Small), QStringLiteral("N/A"));
        // 3 from EIT plus the image already under way in MDI: 4.
        QCOMPARE(messages(), QStringList{"Skyvane|Total Images Downloaded: 4"});
        QCOMPARE(QDir(folder()).entryList({"*.jpg"}, QDir::Files).size(), 4);
        QCOMPARE(QDir(folder()).entryList({"*.gif"}, QDir::Files), QStringList());
        // One harvest only; the cancelled run does not fetch the pages again.
        QCOMPARE(pageRequests(), 24);
        // Transfers that ran ahead into the third are dropped unstored.
        QCOMPARE(QDir(folder()).entryList({"LASCO C2 Small*"}, QDir::Files), QStringList());
        if (escape)
            QVERIFY(m_status.texts(3).contains(QStringLiteral("User Canceled")));
        // The dialog stays open and the cancel flag is cleared for the next run.
        QVERIFY(m_form->isVisible());
        QVERIFY(!m_state->UserCancel);
        QCOMPARE(m_form->XPButton202->text(), QStringLiteral("Download Selected"));
        QVERIFY(m_form->XPButton202->isEnabled());
    }

    // Nothing ticked, or nothing new in the ticked collections: the total is 0.
    void nothingToDownload_data() {
        QTest::addColumn<bool>("tickTwo");
        QTest::newRow("nothing ticked") << false;
        QTest::newRow("nothing new") << true;
    }
    // Every published image is already on disk. With nothing ticked no harvest runs at all; with
    // two ticked the pages are still fetched once.
    void nothingToDownload() {
        QFETCH(bool, tickTwo);
        publish(kEit304Large, {"20050101_0100"});
        publish(kC2Small, {"20050102_0100"});
        QDir().mkpath(folder());
        QVERIFY(writeFile(jpg(kEit304Large, "20050101_0100"), "present"));
        QVERIFY(writeFile(jpg(kC2Small, "20050102_0100"), "present"));
        openForm();
        if (tickTwo) {
            tick(kEit304Large);
            tick(kC2Small);
        }
        m_server->clearLog();
        clickRun();
        QCOMPARE(messages(), QStringList{"Skyvane|Total Images Downloaded: 0"});
        QCOMPARE(imageRequests(), 0);
        QCOMPARE(pageRequests(), tickTwo ? 24 : 0);
        QCOMPARE(status(kEit304Large),
                 tickTwo ? QStringLiteral("Completed") : QStringLiteral("N/A"));
        QCOMPARE(status(kC2Small), tickTwo ? QStringLiteral("Completed") : QStringLiteral("N/A"));
    }

    // An image that cannot be saved is counted as failed, in its row and in the total; a
    // collection without a link page is marked so and the others go on.
    void failuresAndAMissingLinkPage() {
        // EIT's first image answers 404, so EIT saves one and fails one; C3 saves its one; C2's
        // page is gone.
        publish(kEit304Large, {"20050101_0100", "20050101_0200"}, 0, {"20050101_0100"});
        publish(kC3Large, {"20050103_0100"});
        TestHttpServer::Response gone;
        gone.status = 404;
        m_server->setResponse(solar::pageAddress({}, kC2Small.instrument, kC2Small.size), gone);
        m_tab->harvest().LoadLinkPages();
        // The link page stored by init's harvest is removed too, so C2 has no page at all.
        QVERIFY(platform::DeleteFile(m_env->path(solar::linkPageFileName("LASCO C2", "Small"))));
        openForm();
        QCOMPARE(status(kC2Small), QStringLiteral("No link page"));
        QCOMPARE(status(kC3Large), QStringLiteral("N/A"));
        for (const Collection& c : {kEit304Large, kC2Small, kC3Large})
            tick(c);

        clickRun();

        QCOMPARE(messages(), QStringList{"Skyvane|Total Images Downloaded: 2, 1 failed"});
        QCOMPARE(status(kEit304Large), QStringLiteral("Completed (1 failed)"));
        // The failed image is still counted as new afterwards.
        QCOMPARE(cell(kEit304Large, 2), QStringLiteral("1"));
        QCOMPARE(cell(kEit304Large, 3), QStringLiteral("1"));
        QCOMPARE(status(kC2Small), QStringLiteral("No link page"));
        QCOMPARE(status(kC3Large), QStringLiteral("Completed"));
        QCOMPARE(QDir(folder()).entryList({"*.jpg"}, QDir::Files).size(), 2);
    }

    // While the Solar tab's own run goes, the dialog starts none.
    void noRunWhileTheTabRuns() {
        // The collection the tab's own run downloads, as its "2 New images downloaded" message
        // shows.
        const Collection main{"Soho EIT 171", "Medium"};
        publish(main, {"20050101_0100", "20050101_0200"}, 30);
        openForm();
        tick(kEit304Large);
        m_tab->showTab();
        QStringList seen;
        // At the tab's last image the dialog's run button must be off, and a direct call must not
        // start a run.
        m_status.onWrite = [&](int, const QString& text) {
            if (text != "Downloading 2 of  2 images")
                return;
            seen << QStringLiteral("download selected %1")
                        .arg(int(m_form->XPButton202->isEnabled()));
            m_form->downloadClicked(); // does nothing
            seen << QStringLiteral("running %1").arg(int(m_form->isRunning()));
        };
        QTest::mouseClick(m_tab->downloads().XPButton205, Qt::LeftButton);
        QCOMPARE(seen, (QStringList{"download selected 0", "running 0"}));
        QCOMPARE(messages(), QStringList{"Skyvane|2 New images downloaded"});
        // Once the tab's run ends, the dialog's button is back on and its rows are untouched.
        QVERIFY(m_form->XPButton202->isEnabled());
        QCOMPARE(status(kEit304Large), QStringLiteral("N/A"));
    }

    // Minimising the dialog minimises the main window and restoring it restores it; on
    // unload the main window is shown in the normal state and its collection is chosen
    // afresh.
    void mainWindowFollowsAndComesBack() {
        openForm();
        // Setting the dialog's state alone must carry the main window along.
        m_form->setWindowState(Qt::WindowMinimized);
        QVERIFY(m_main->isMinimized());
        m_form->setWindowState(Qt::WindowNoState);
        QVERIFY(!m_main->isMinimized());
        QVERIFY(m_main->isVisible());

        // Minimised before closing, so the unload can be seen bringing it back to the normal
        // state.
        m_main->setWindowState(Qt::WindowMinimized);
        tick(kC3Large);
        m_server->clearLog();
        QTest::mouseClick(m_form->XPButton201, Qt::LeftButton);
        QTRY_VERIFY(!m_form);
        QCOMPARE(m_main->windowState(), Qt::WindowNoState);
        QVERIFY(m_main->isVisible());
        QCOMPARE(m_settings->get(QStringLiteral("LASCO C3-Large")), QStringLiteral("True"));
        // Closing runs a fresh harvest of all 24 pages and sets the tab's file pattern back to its
        // own collection.
        QTRY_COMPARE(pageRequests(), 24);
        QCOMPARE(m_tab->File1().pattern(), QStringLiteral("Soho EIT 171 Medium*.jpg"));
    }

    // Closing the dialog while its run goes ends the run after its image; then it goes.
    void closingDuringARunWaitsForIt() {
        // Three delayed images, so the close request arrives while the first is still in flight.
        publish(kEit304Large, {"20050101_0100", "20050101_0200", "20050101_0300"}, 30);
        openForm();
        tick(kEit304Large);
        bool asked = false;
        m_status.onWrite = [&](int, const QString& text) {
            if (asked || text != "Downloading 1 of 3 images")
                return;
            asked = true;
            // Deferred to the event loop; the run stops after the image under way, giving a total
            // of 1, and only then does the dialog go, still storing its tick.
            QTimer::singleShot(0, m_form.data(), [this] { m_form->close(); });
        };
        clickRun();
        QVERIFY(asked);
        QCOMPARE(messages(), QStringList{"Skyvane|Total Images Downloaded: 1"});
        QTRY_VERIFY(!m_form);
        QCOMPARE(m_settings->get(QStringLiteral("Soho EIT 304-Large")), QStringLiteral("True"));
    }
};

QTEST_MAIN(TestDownloadsForm)
#include "test_downloads_form.moc"
