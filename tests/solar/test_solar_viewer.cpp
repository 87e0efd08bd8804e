// The collection viewer: frames, step buttons, animation, list selection and deletion,
// the collection choice, the layout under the picture and the decoded-frame cache.

#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "solar/CollectionViewer.h"
#include "solar/FileList.h"
#include "solar/LatestImageViewer.h"
#include "solar/SolarTestSupport.h"
#include "solar/SolarViewer.h"
#include "solar/ViewerFrames.h"
#include "solar/ViewerLayout.h"
#include "solar/ViewerPicture.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "test_solar_viewer_support.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Every name frameName produces matches this pattern, so the file list picks up all frames that
// makeCollection writes.
const QString kPattern = QStringLiteral("Soho EIT 171 Medium*.jpg");
// Frames take these five colours in turn by index modulo 5, so frames 0 and 5 look alike. Each
// test only tells apart frames that are fewer than five indexes from each other.
const QList<QColor> kColours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};

// The index times 100 is zero-padded to four digits: 1 gives "0100" and 11 gives "1100". Names up
// to index 99 therefore sort in frame order.
QString frameName(int i) {
    return QStringLiteral("Soho EIT 171 Medium 20050101_%1.jpg")
        .arg(i * 100, 4, 10, QLatin1Char('0'));
}

// Collects the first argument of each recorded emission, in emission order. The test compares this
// against the expected sequence of frame indexes.
QList<int> shownIndexes(const QSignalSpy& spy) {
    QList<int> out;
    for (const auto& args : spy)
        out << args.at(0).toInt();
    return out;
}

// QIcon has no equality, so icons are compared through their 16x16 renderings.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

} // namespace

// Fixture for the viewer tests. init builds a fresh temporary environment, viewer and list before
// each test function, and cleanup tears it down after.
class ViewerTests : public QObject {
    Q_OBJECT

private:
    // The environment's root holds the collection folder and the copied icons. Resetting it in
    // cleanup comes last, after everything that could still use its files.
    std::unique_ptr<TempAppEnv> m_env;
    std::unique_ptr<platform::SettingsStore> m_settings;
    std::unique_ptr<platform::HttpFetcher> m_fetcher;
    SharedState m_state;
    RecordingStatus m_status;
    ScriptedMessageBoxes m_messages;
    std::unique_ptr<solar::FileList> m_files;
    // Owns the viewer and the list as Qt children. m_viewer and m_list are borrowed pointers that
    // die with it.
    std::unique_ptr<QWidget> m_page;
    SolarViewer* m_viewer = nullptr;
    QTreeWidget* m_list = nullptr;

    QString folder() const { return m_env->root() + QStringLiteral("/soho"); }
    QString framePath(int i) const { return folder() + u'/' + frameName(i); }

    // Frames 0..count-1 of the collection, one colour each; `notPictures` are written as
    // HTML under the same kind of name.
    void makeCollection(int count, const QList<int>& notPictures = {}) {
        for (int i = 0; i < count; ++i) {
            const QByteArray bytes = notPictures.contains(i)
                                         ? QByteArray("<html><body>Error 404</body></html>")
                                         : jpegOf(kColours.at(i % kColours.size()));
            QVERIFY(writeFile(framePath(i), bytes));
        }
        // The pattern is set only after the files are written. deleteRule relies on the count
        // taken here staying at 2 after a file is removed.
        m_files->setPattern(kPattern);
        // The scroll range ends at the last frame. With no frames it is set to 1, not 0, and
        // emptyCollectionAlternates relies on that maximum of 1.
        m_viewer->collection().setScrollMaximum(count > 0 ? count - 1 : 1);
    }
    QTreeWidgetItem* addRow(const QString& date, const QString& name) {
        // Constructing the item with the list as parent appends it as a top-level row owned by the
        // list.
        auto* item = new QTreeWidgetItem(m_list, {date, name});
        return item;
    }
    bool shows(int frame) const {
        // Uses the same modulo-5 colour cycle as makeCollection, so it can only tell apart frames
        // close to each other.
        return showsColour(m_viewer->Picture2->picture(), kColours.at(frame % kColours.size()));
    }

private slots:
    void init() {
        m_env = std::make_unique<TempAppEnv>();
        QVERIFY(m_env->isValid());
        QVERIFY(QDir().mkpath(folder()));
        m_settings = std::make_unique<platform::SettingsStore>();
        m_fetcher = std::make_unique<platform::HttpFetcher>(m_settings.get());
        // playsOnAndLoops compares the play button's icon against these copies in the environment.
        QVERIFY(QFile::copy(QStringLiteral(SKYVANE_SOURCE_DATA_DIR "/mm-play.ico"),
                            m_env->path(QStringLiteral("mm-play.ico"))));
        QVERIFY(QFile::copy(QStringLiteral(SKYVANE_SOURCE_DATA_DIR "/mm-pause.ico"),
                            m_env->path(QStringLiteral("mm-pause.ico"))));
        // The shared state is reset so no save path or setting leaks from one test function into
        // the next. The trailing slash set next lets file names be appended directly.
        m_state = SharedState{};
        m_state.SohoSavePath = folder() + u'/';
        // The recorders are cleared because tests count the status lines and message boxes from
        // their own run only.
        m_status.log.clear();
        m_messages.shown.clear();
        m_messages.answers.clear();
        m_files = std::make_unique<solar::FileList>();
        m_files->setPath(m_state.SohoSavePath);

        m_page = std::make_unique<QWidget>();
        m_page->resize(760, 520);
        // The viewer gets references to the settings, status recorder, message boxes and fetcher.
        // Those objects must outlive it, which cleanup's order respects.
        m_viewer = new SolarViewer(m_state, *m_settings, m_status, m_messages,
                                   fetchThrough(*m_fetcher, m_status), m_page.get());
        // The collection side reads its frames through m_files, so makeCollection's setPattern is
        // what fills it.
        m_viewer->collection().setCollection(collectionOf(*m_files));
        m_viewer->resize(m_page->size());
        m_list = new QTreeWidget(m_page.get());
        m_list->setColumnCount(2);
        m_list->setGeometry(4, 176, 204, 150);
        // Lowering the viewer keeps the list, a sibling placed over it, on top. The list then
        // receives the clicks and context-menu events sent in the list tests.
        m_viewer->lower();
        m_viewer->setCollectionList(m_list);
        m_page->show();
        // Waiting for exposure makes widget geometry and visualItemRect valid before any test
        // simulates mouse input.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanup() {
        // The page goes first so the viewer is deleted before the file list, fetcher and settings
        // it references. The temporary environment goes last.
        m_page.reset();
        m_files.reset();
        m_fetcher.reset();
        m_settings.reset();
        m_env.reset();
    }

    void controlsCarryTheirNames() {
        const QStringList names = {"Picture2",     "ImageHScroll", "XPButton2011", "XPButton2012",
                                   "XPButton2013", "XPButton2014", "XPButton2015", "XPButton207",
                                   "Combo1",       "Label4",       "PlaybackTimer"};
        // findChild searches recursively by objectName, so each control may sit at any depth below
        // the viewer.
        for (const QString& name : names)
            QVERIFY2(m_viewer->findChild<QObject*>(name), qPrintable(name));
        QCOMPARE(m_viewer->collection().XPButton2012->accessibleName(),
                 QStringLiteral("Back 1 Image"));
        QCOMPARE(m_viewer->collection().XPButton207->accessibleName(), QStringLiteral("More"));
        QCOMPARE(m_viewer->latest().Label4->buddy(), m_viewer->latest().Combo1);
        // The playback timer ticks every 20 ms. It must not be running until play is pressed.
        QCOMPARE(m_viewer->collection().PlaybackTimer->interval(), 20);
        QVERIFY(!m_viewer->collection().PlaybackTimer->isActive());
        // The collection list is reached from the viewer's notice.
        QCOMPARE(m_list->toolTip(), QStringLiteral("Right Click to delete file from system"));
    }

    // ---- step buttons

    void stepButtons_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("position");
        // The step buttons, as these rows expect them: XPButton2011 goes to the first frame,
        // XPButton2012 one back, XPButton2014 one forward and XPButton2015 to the last. Back at 0
        // and forward at the last frame keep the position.
        QTest::newRow("back at the first stays") << 3 << 0 << "XPButton2012" << 0;
        QTest::newRow("forward at the last stays") << 3 << 2 << "XPButton2014" << 2;
        QTest::newRow("back") << 3 << 2 << "XPButton2012" << 1;
        QTest::newRow("forward") << 3 << 0 << "XPButton2014" << 1;
        QTest::newRow("first") << 3 << 2 << "XPButton2011" << 0;
        QTest::newRow("last") << 3 << 0 << "XPButton2015" << 2;
        QTest::newRow("last of a longer one") << 5 << 1 << "XPButton2015" << 4;
    }
    void stepButtons() {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(QString, button);
        QFETCH(int, position);
        makeCollection(count);
        m_viewer->collection().setPosition(start);
        // Setting the position does not display anything by itself, so the starting frame is shown
        // explicitly.
        m_viewer->collection().showFrame(start);
        QVERIFY(shows(start));
        // The picture is cleared so the later check proves the click displayed the frame again,
        // even when the position stayed.
        m_viewer->Picture2->clear();
        QSignalSpy spy(&m_viewer->collection(), &solar::CollectionViewer::frameShown);

        QTest::mouseClick(m_viewer->findChild<QPushButton*>(button), Qt::LeftButton);

        QCOMPARE(m_viewer->collection().position(), position);
        // The frame is shown (again, where the position stayed), once.
        QCOMPARE(shownIndexes(spy), QList<int>{position});
        QVERIFY(shows(position));
    }

    // ---- animation

    void playsOnAndLoops() {
        makeCollection(3);
        m_viewer->collection().setPosition(0);
        const QImage pause = iconImage(QIcon(m_env->path(QStringLiteral("mm-pause.ico"))));
        const QImage play = iconImage(QIcon(m_env->path(QStringLiteral("mm-play.ico"))));
        // The two icons must render differently, otherwise the icon comparisons below would prove
        // nothing.
        QVERIFY(pause != play);
        QCOMPARE(iconImage(m_viewer->collection().XPButton2013->icon()), play);
        QSignalSpy spy(&m_viewer->collection(), &solar::CollectionViewer::frameShown);

        QTest::mouseClick(m_viewer->collection().XPButton2013, Qt::LeftButton);
        QVERIFY(m_viewer->collection().isPlaying());
        QCOMPARE(iconImage(m_viewer->collection().XPButton2013->icon()), pause);
        // QTRY_VERIFY keeps processing events until the timer has advanced six times or the
        // default timeout ends.
        QTRY_VERIFY(spy.size() >= 6);
        QTest::mouseClick(m_viewer->collection().XPButton2013, Qt::LeftButton);

        QVERIFY(!m_viewer->collection().isPlaying());
        QCOMPARE(iconImage(m_viewer->collection().XPButton2013->icon()), play);
        // Starting from position 0, playback steps forward and wraps from the last frame (2) back
        // to 0.
        QCOMPARE(shownIndexes(spy).mid(0, 6), QList<int>({1, 2, 0, 1, 2, 0}));
        QVERIFY(shows(m_viewer->collection().position()));

        // Leaving the tab stops it without touching the picture on the button.
        QTest::mouseClick(m_viewer->collection().XPButton2013, Qt::LeftButton);
        m_viewer->collection().stopAnimation();
        QVERIFY(!m_viewer->collection().isPlaying());
        QCOMPARE(iconImage(m_viewer->collection().XPButton2013->icon()), pause);
    }

    void emptyCollectionAlternates() {
        makeCollection(0);
        QCOMPARE(m_viewer->collection().maximum(), 1);
        QSignalSpy moves(m_viewer->collection().ImageHScroll, &QScrollBar::valueChanged);
        QSignalSpy shown(&m_viewer->collection(), &solar::CollectionViewer::pictureShown);

        // With no frames, playback toggles the scroll position between its two values. Nothing is
        // shown and no picture appears.
        m_viewer->collection().playCollection();
        QTRY_VERIFY(moves.size() >= 4);
        m_viewer->collection().playCollection();

        QList<int> positions;
        for (const auto& args : moves)
            positions << args.at(0).toInt();
        QCOMPARE(positions.mid(0, 4), QList<int>({1, 0, 1, 0}));
        QCOMPARE(shown.size(), 0);
        QVERIFY(!m_viewer->Picture2->hasPicture());
    }

    void notAPictureIsPassedOver() {
        // Frame 1 is written as an HTML error page under a frame name, so it cannot be decoded.
        makeCollection(3, {1});
        m_viewer->collection().showFrame(0);
        QVERIFY(shows(0));

        // Stepping onto it moves the position but keeps the picture.
        QTest::mouseClick(m_viewer->collection().XPButton2014, Qt::LeftButton);
        QCOMPARE(m_viewer->collection().position(), 1);
        QVERIFY(shows(0));

        // Selecting its row keeps the picture too.
        m_list->setCurrentItem(addRow(QStringLiteral("01/01/2005 : 01:00"), frameName(1)));
        QVERIFY(shows(0));

        // The animation runs on over it.
        m_viewer->collection().setPosition(0);
        QSignalSpy spy(&m_viewer->collection(), &solar::CollectionViewer::frameShown);
        m_viewer->collection().playCollection();
        QTRY_VERIFY(spy.size() >= 4);
        QVERIFY(m_viewer->collection().isPlaying());
        m_viewer->collection().playCollection();
        // From position 0, playback emits frameShown for frames 2 and 0 only. Index 1 is stepped
        // over without an emission and the loop still wraps.
        QCOMPARE(shownIndexes(spy).mid(0, 4), QList<int>({2, 0, 2, 0}));
    }

    // ---- collection list

    void listSelectionShowsTheRow() {
        makeCollection(3);
        QTreeWidgetItem* second = addRow(QStringLiteral("01/01/2005 : 01:00"), frameName(1));
        QTreeWidgetItem* fresh =
            addRow(QStringLiteral("01/01/2005 : 05:00"), QStringLiteral("New Download"));

        // A real click at the centre of the row's rectangle exercises the list's own selection
        // path.
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {},
                          m_list->visualItemRect(second).center());
        QVERIFY(shows(1));
        // A "New Download" row names no local file, so selecting it clears the picture.
        m_list->setCurrentItem(fresh);
        QVERIFY(!m_viewer->Picture2->hasPicture());
    }

    void deleteRule_data() {
        QTest::addColumn<bool>("newDownloadRow");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        // A "New Download" row is never offered for deletion. For a file row, the answer decides
        // whether the file and its row go.
        QTest::newRow("new download row") << true << int(QMessageBox::Yes) << false << false;
        QTest::newRow("answer no") << false << int(QMessageBox::No) << true << false;
        QTest::newRow("answer yes") << false << int(QMessageBox::Yes) << true << true;
    }
    void deleteRule() {
        QFETCH(bool, newDownloadRow);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        makeCollection(2);
        addRow(QStringLiteral("01/01/2005 : 00:00"), frameName(0));
        QTreeWidgetItem* row =
            addRow(QStringLiteral("01/01/2005 : 01:00"),
                   newDownloadRow ? QStringLiteral("New Download") : frameName(1));
        // The scripted box answers Yes with true and No with false. There is one answer because at
        // most one question is expected.
        m_messages.answers = {answer == int(QMessageBox::Yes)};

        // A right-click on the row (the context-menu request it raises) asks for its
        // deletion.
        const QPoint at = m_list->visualItemRect(row).center();
        // QTest's right-button click does not raise a QContextMenuEvent. The event is therefore
        // built and sent to the viewport directly, with global coordinates mapped from the row's
        // centre.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, m_list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_list->viewport(), &click);

        QCOMPARE(m_messages.count(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(m_messages.shown.first().message.title, QStringLiteral("Delete File"));
            QCOMPARE(m_messages.shown.first().message.text,
                     QStringLiteral("Are you sure you want to delete ") + frameName(1));
            QVERIFY(m_messages.shown.first().message.yesNo);
        }
        // Only the chosen frame's file may go. Frame 0 and its row must survive in every case.
        QCOMPARE(QFileInfo::exists(framePath(1)), !deleted);
        QVERIFY(QFileInfo::exists(framePath(0)));
        QCOMPARE(m_list->topLevelItemCount(), deleted ? 1 : 2);
        // The index is not refreshed: the gone frame is passed over.
        QCOMPARE(m_files->count(), 2);
        m_viewer->collection().setPosition(0);
        QSignalSpy spy(&m_viewer->collection(), &solar::CollectionViewer::frameShown);
        m_viewer->collection().forwardImage();
        QCOMPARE(spy.size(), deleted ? 0 : 1);
    }

    // ---- collection choice

    void choiceShowsTheFirstLocalImage() {
        makeCollection(3);
        m_viewer->collection().setPosition(2);
        auto* sat = new QComboBox(m_page.get());
        auto* size = new QComboBox(m_page.get());
        sat->addItems({QStringLiteral("Soho EIT 171"), QStringLiteral("Soho EIT 195")});
        size->addItems({QStringLiteral("Small"), QStringLiteral("Medium")});
        sat->show();
        size->show();
        m_viewer->collection().attachSelectors(sat, size);
        // The index is set before the counter is connected, so this setup change is not counted as
        // a refresh.
        size->setCurrentIndex(0);
        int refreshes = 0;
        connect(m_files.get(), &solar::FileList::patternChanged, this, [&] { ++refreshes; });

        // The key press moves the size selector from "Small" to "Medium", as a user change would.
        // The test expects exactly one pattern change, a position reset from 2 to 0, and frame 0
        // on screen.
        QTest::keyClick(size, Qt::Key_Down); // the user picks "Medium"

        QCOMPARE(refreshes, 1);
        QCOMPARE(m_files->pattern(), kPattern);
        QCOMPARE(m_viewer->collection().position(), 0);
        QVERIFY(shows(0));
    }

    void choiceWithoutLocalImagesShowsTheLatestImage_data() {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("chosen") << true;
        QTest::newRow("list scrolled") << false;
    }
    void choiceWithoutLocalImagesShowsTheLatestImage() {
        QFETCH(bool, fallback);
        TestHttpServer server;
        QVERIFY(server.listen());
        // The server answers only this path, with a magenta JPEG.
        server.setResponse(QStringLiteral("/c2.jpg"),
                           reply(200, jpegOf(Qt::magenta), "image/jpeg"));
        // The site list is one record of lines separated by CRLF: the server URL, ".jpg", "LASCO
        // C2" and "Coronagraph". LoadCombos reads it to fill Combo1.
        QVERIFY(writeFile(m_env->path(QStringLiteral("sites.dat")),
                          (server.url(QStringLiteral("/c2.jpg")) +
                           QStringLiteral("\r\n.jpg\r\nLASCO C2\r\nCoronagraph\r\n"))
                              .toUtf8()));
        m_viewer->latest().LoadCombos();
        makeCollection(2); // of another collection
        // An 8x8 picture is set first, so the test can see whether the choice replaces it, clears
        // it or leaves it.
        m_viewer->Picture2->setPicture(QImage(8, 8, QImage::Format_RGB32));

        // No local file matches "LASCO C2 Large*.jpg". With the flag set, the latest image is
        // selected in Combo1 and fetched from the server. Without it, nothing is requested and the
        // picture is cleared.
        m_viewer->collection().chooseCollection(QStringLiteral("LASCO C2"), QStringLiteral("Large"),
                                                fallback);

        QCOMPARE(m_files->pattern(), QStringLiteral("LASCO C2 Large*.jpg"));
        QCOMPARE(m_files->count(), 0);
        if (fallback) {
            QCOMPARE(m_viewer->latest().Combo1->currentText(), QStringLiteral("LASCO C2"));
            QCOMPARE(server.requestLog(), QStringList{QStringLiteral("GET /c2.jpg")});
            QVERIFY(showsColour(m_viewer->Picture2->picture(), Qt::magenta));
        } else {
            QVERIFY(server.requestLog().isEmpty());
            QVERIFY(!m_viewer->Picture2->hasPicture());
        }
    }

    // ---- layout

    void placeUnderPicture_data() {
        QTest::addColumn<int>("pictureTop");
        QTest::addColumn<int>("pictureHeight");
        QTest::addColumn<int>("tabHeight");
        QTest::addColumn<int>("label4Top");
        QTest::addColumn<int>("combo1Top");
        // Label4 is 195 twips high.
        QTest::newRow("under the picture") << 310 << 3840 << 5755 << 4158 << 4158;
        QTest::newRow("exactly at the bottom") << 310 << 5437 << 5755 << 5755 << 5755;
        QTest::newRow("below the tab") << 310 << 5438 << 5755 << 360 << 555;
    }
    void placeUnderPicture() {
        QFETCH(int, pictureTop);
        QFETCH(int, pictureHeight);
        QFETCH(int, tabHeight);
        QFETCH(int, label4Top);
        QFETCH(int, combo1Top);
        const auto u = solar::placeUnderPicture(pictureTop, pictureHeight, 195, tabHeight);
        QCOMPARE(u.label4Top, double(label4Top));
        QCOMPARE(u.combo1Top, double(combo1Top));
    }

    void solarTabPlaces_data() {
        QTest::addColumn<int>("tabWidth");
        QTest::addColumn<int>("pictureWidth");
        QTest::addColumn<int>("pictureLeft");
        QTest::addColumn<int>("combo1Left");
        QTest::addColumn<int>("combo1Width");
        // Label4 is 2000 twips wide. The selector keeps its design width (2892) where 250
        // twips stay free right of it, and narrows down to 1700 where they would not.
        QTest::newRow("narrow window") << 6000 << 3840 << 3240 << 5340 << 1700;
        QTest::newRow("wide window") << 20000 << 3840 << 9480 << 11580 << 2892;
        QTest::newRow("just at the edge") << 7520 << 3840 << 3240 << 5340 << 1930;
        // Between rows, the picture's left moves by half of any change in tab or picture width.
        // For the same tab, a 2340-narrower picture moves right by 1170. In the two narrowest rows
        // it rests at 3240.
        QTest::newRow("design size") << 9788 << 3840 << 4374 << 6474 << 2892;
        QTest::newRow("design size, narrow picture") << 9788 << 1500 << 5544 << 7644 << 1894;
    }
    void solarTabPlaces() {
        QFETCH(int, tabWidth);
        QFETCH(int, pictureWidth);
        QFETCH(int, pictureLeft);
        QFETCH(int, combo1Left);
        QFETCH(int, combo1Width);
        const auto p = solar::solarTabPlaces(
            {double(tabWidth), 5755, 310, double(pictureWidth), 3840, 2000, 195, 3000, 1955});
        QCOMPARE(p.pictureLeft, double(pictureLeft));
        QCOMPARE(p.label4Left, double(pictureLeft));
        QCOMPARE(p.combo1Left, double(combo1Left));
        QCOMPARE(p.combo1Width, double(combo1Width));
        QCOMPARE(p.scrollTop, 3000.0 + 1955 + 60);
        QCOMPARE(p.buttonsTop, p.scrollTop + 300);
    }

    // The main window's layout moves the step buttons; "More" stays on their row.
    void moreFollowsTheStepButtons() {
        const int x = m_viewer->collection().XPButton207->x();
        // Two heights are tried so a "More" that merely started on the right row cannot pass by
        // chance. Its x must never change.
        for (int top : {40, 200}) {
            for (QPushButton* b :
                 {m_viewer->collection().XPButton2011, m_viewer->collection().XPButton2015})
                b->move(b->x(), top);
            QCOMPARE(m_viewer->collection().XPButton207->y(), top);
            QCOMPARE(m_viewer->collection().XPButton207->x(), x);
        }
    }

    void tallPictureLiftsTheSelector() {
        m_viewer->Picture2->setPicture(QImage(40, 30, QImage::Format_RGB32));
        // A short picture puts the label 2 pixels below its geometry's bottom, with the selector
        // on the same line.
        QCOMPARE(m_viewer->latest().Label4->y(), m_viewer->Picture2->geometry().bottom() + 2);
        QCOMPARE(m_viewer->latest().Combo1->y(), m_viewer->latest().Label4->y());

        // A picture taller than the viewer moves the label to the top, with the selector directly
        // under it.
        m_viewer->Picture2->setPicture(QImage(40, m_viewer->height() + 50, QImage::Format_RGB32));
        QCOMPARE(m_viewer->latest().Label4->y(), 0);
        QCOMPARE(m_viewer->latest().Combo1->y(), m_viewer->latest().Label4->height());
    }

    // ---- decoded frames

    void changedFileIsDecodedAgain() {
        solar::ViewerFrameCache cache;
        const QString path = framePath(0);
        QVERIFY(writeFile(path, jpegOf(Qt::red)));
        QVERIFY(showsColour(cache.frame(path), Qt::red));
        QCOMPARE(cache.frame(path).isNull(), false);
        const int decodes = cache.decodes();
        // Two requests for the unchanged file cost one decode.
        QCOMPARE(decodes, 1); // the second request came from the cache

        // The rewrite changes the content and the size, so the cache must decode the file again
        // rather than serve the red frame. Once the file is gone, a null image comes back.
        QVERIFY(writeFile(path, jpegOf(Qt::blue, QSize(50, 30))));
        QVERIFY(showsColour(cache.frame(path), Qt::blue));
        QVERIFY(QFile::remove(path));
        QVERIFY(cache.frame(path).isNull());
    }

    void prefetchStaysWithinTheBudget() {
        solar::ViewerFrameCache cache;
        // In 32-bit pixels, 256 × 256 × 4 = 262144 bytes, so the budget set below holds four such
        // frames.
        const QSize size(256, 256); // 256 KiB decoded
        QStringList paths;
        for (int i = 0; i < 12; ++i) {
            paths << framePath(i);
            QVERIFY(writeFile(paths.last(), jpegOf(kColours.at(i % kColours.size()), size)));
        }
        cache.setBudget(4 * 256 * 1024);
        QVERIFY(!cache.frame(paths.at(0)).isNull());
        // With a four-frame budget, the cache reports a prefetch depth of 2.
        QCOMPARE(cache.prefetchDepth(), 2);

        cache.prefetch(paths.mid(1, cache.prefetchDepth()));
        // Prefetching runs in the background, so the count is polled until it reaches the first
        // decode plus the two prefetched frames.
        QTRY_COMPARE(cache.decodes(), 3);
        const int before = cache.decodes();
        // Prefetched frames come from the cache.
        QVERIFY(showsColour(cache.frame(paths.at(1)), kColours.at(1)));
        QVERIFY(showsColour(cache.frame(paths.at(2)), kColours.at(2)));
        QCOMPARE(cache.decodes(), before);

        // Asking for more than fits decodes no further than the budget allows.
        cache.prefetch(paths.mid(3));
        QTest::qWait(200);
        QVERIFY(cache.bytesKept() <= cache.budget());
        // Every frame still decodes correctly on demand while the kept bytes stay within the
        // budget.
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY(showsColour(cache.frame(paths.at(i)), kColours.at(i % kColours.size())));
        QVERIFY(cache.bytesKept() <= cache.budget());
    }
};

int runViewerTests(int argc, char** argv) {
    ViewerTests tests;
    // qExec returns the number of failed test functions, which main adds up.
    return QTest::qExec(&tests, argc, argv);
}

int main(int argc, char** argv) {
    // Widgets and message boxes need a QApplication before either suite runs. The process exits
    // with the total number of failures, so 0 means success.
    QApplication app(argc, argv);
    int failures = runViewerTests(argc, argv);
    failures += runSiteListTests(argc, argv);
    return failures;
}

#include "test_solar_viewer.moc"
