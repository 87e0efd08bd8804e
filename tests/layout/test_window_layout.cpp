#include "../scope/FakeAudioInput.h"
#include "app/Form1.h"
#include "app/Layout.h"
#include "app/MainTabs.h"
#include "app/MainWindowInput.h"
#include "app/MainWindowLayout.h"
#include "app/StatusBar.h"
#include "channels/PictureBox.h"
#include "channels/TvTab.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StreamPlayer.h"
#include "platform/WebView.h"
#include "solar/FileList.h"
#include "solar/SolarTab.h"
#include "support/ClosedPort.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

template <typename W>
W* named(QWidget* parent, const char* name, QRect geometry = {}, QList<QWidget*>* list = nullptr) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    if (geometry.isValid())
        w->setGeometry(geometry);
    if (list)
        list->append(w);
    return w;
}

// A main window of plain widgets carrying the controls' names: the same tab control,
// status bar and layout object as the program's, without its features.
struct SmallWindow {
    QMainWindow win;
    QTabWidget* tabs = new QTabWidget;
    StatusBar* bar = new StatusBar(&win);
    SharedState state;
    std::unique_ptr<MainWindowLayout> lay;
    QList<QWidget*> controls; // handed to the layout

    QWidget* page(int i) const { return tabs->widget(i); }
    template <typename W> W* control(QWidget* parent, const char* name, QRect geometry = {}) {
        return named<W>(parent, name, geometry, &controls);
    }

    SmallWindow() {
        for (int i = 0; i < 10; ++i)
            tabs->addTab(new QWidget, QString::number(i));
        win.setCentralWidget(tabs);
        win.setStatusBar(bar);

        // Tab 1: the view and hint line at their design lefts (120 twips) on the page, the
        // buttons in a row of their own.
        control<QWidget>(page(1), "WebBrowser1", QRect(8, 0, 50, 50));
        control<QLineEdit>(page(1), "Text1", QRect(8, 0, 50, 19));
        auto* row = named<QWidget>(page(1), "ButtonRow", QRect(4, 30, 400, 400));
        for (const char* b :
             {"Command8", "Command9", "Command14", "XPButton2023", "XPButton2019", "XPButton2020"})
            control<QPushButton>(row, b, QRect(0, 0, 57, 17));
        // Tab 2: a view that a Qt layout owns.
        auto* column = new QVBoxLayout(page(2));
        column->addWidget(control<QWidget>(page(2), "WebBrowser4"));
        control<QPushButton>(page(2), "Command4", QRect(8, 0, 57, 17));
        // Tab 3: left alone while another tab is current.
        control<QWidget>(page(3), "WebBrowser3", QRect(1, 2, 30, 40));
        // Tab 8.
        control<QFrame>(page(8), "PrefsFrame", QRect(0, 0, 441, 361));
        // On the status bar.
        control<QWidget>(bar, "Picture4", QRect(50, 10, 113, 21));
        control<QWidget>(bar, "Picture1", QRect(60, 10, 97, 22));

        lay = std::make_unique<MainWindowLayout>(win, *tabs, *bar, state);
        lay->addControls(controls);
        lay->setTrayAvailable([this] { return trayIcon; });
        win.resize(800, 600);
        win.show();
        ready = QTest::qWaitForWindowExposed(&win) && settle();
    }
    ~SmallWindow() { lay.reset(); }

    // Lets the layout after the last change run, so a test starts with no timer pending.
    bool settle() {
        return QTest::qWaitFor([this] { return !lay->resizeTimer()->isActive(); }, 2000);
    }
    QRect onPage(int tab, const char* name) const {
        auto* w = page(tab)->findChild<QWidget*>(QLatin1String(name));
        return QRect(w->mapTo(page(tab), QPoint(0, 0)), w->size());
    }

    bool trayIcon = false;
    bool ready = false;
};

// The texts of the OK-only messages shown.
QStringList okTexts(const ScriptedMessageBoxes& boxes) {
    QStringList out;
    for (const ScriptedMessageBoxes::Shown& box : boxes.shown) {
        if (!box.message.yesNo)
            out << box.message.text;
    }
    return out;
}

// The program's main window over its own application and settings folders.
struct Program {
    TempAppEnv env;
    FakeAudioInput audio; // Ctrl+S must not depend on the machine's sound devices
    std::unique_ptr<Form1> form;

    explicit Program(const QList<QPair<QString, QString>>& settings = {},
                     platform::MessageBoxes* messages = nullptr) {
        write("loading.htm", "<html><head><title>loading</title></head></html>");
        write("nasapreview.htm", "<html><head><title>previews</title></head></html>");
        {
            // A web tab shown loads its first page: none of them may leave the machine.
            QSettings ini(env.settingsFile(), QSettings::IniFormat);
            const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
            for (const char* id :
                 {"trackingServer", "sightingsServer", "scienceServer", "heavensAboveServer",
                  "countdownServer", "nasaPortalServer", "kscVideoServer", "sohoServer"})
                ini.setValue(QStringLiteral("Endpoints/%1").arg(QLatin1String(id)), nowhere);
        }
        {
            platform::SettingsStore store(env.settingsFile());
            store.set("AutoTV", "0");
            store.set("SohoSavePath", env.root() + "/soho/");
            for (const auto& kv : settings)
                store.set(kv.first, kv.second);
        }
        {
            // The Solar tab harvests when it is entered: not from the real server.
            QSettings ini(env.settingsFile(), QSettings::IniFormat);
            ini.setValue("Endpoints/sohoServer", QString("http://127.0.0.1:%1").arg(closedPort()));
        }
        Form1Services services;
        services.settingsFile = env.settingsFile();
        services.messages = messages;
        audio.devices = {{QStringLiteral("Test input"), QByteArrayLiteral("test")}};
        services.audioInput = &audio;
        form = std::make_unique<Form1>(services);
        form->Form_Load();
        form->startupTimer()->stop(); // no delayed checks: they would go to the network
        form->show();
        ready = QTest::qWaitForWindowExposed(form.get());
    }
    ~Program() {
        if (form) {
            form->player()->stop();
            form->hide();
            form.reset();
        }
    }
    void write(const QString& name, const QByteArray& bytes) const { env.write(name, bytes); }
    SharedState& state() const { return form->sharedState(); }
    bool ready = false;
};

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT

private slots:
    // ---- the layout object on a window of plain widgets ----

    void burstOfSizeChangesLaysOutOnce() {
        SmallWindow w;
        QVERIFY(w.ready);
        QSignalSpy laidOut(w.lay.get(), &MainWindowLayout::laidOut);
        for (int i = 0; i < 10; ++i)
            w.win.resize(700 + 7 * i, 500 + 3 * i);
        QElapsedTimer sinceLast;
        sinceLast.start();
        QCOMPARE(laidOut.count(), 0);
        QVERIFY(w.lay->resizeTimer()->isActive());
        QCOMPARE(w.lay->resizeTimer()->interval(), 100);

        QVERIFY(laidOut.wait(2000));
        QVERIFY2(sinceLast.elapsed() >= 99, qPrintable(QString::number(sinceLast.elapsed())));
        QTest::qWait(250);
        QCOMPARE(laidOut.count(), 1);
    }

    void minimising_data() {
        QTest::addColumn<bool>("minToTray");
        QTest::addColumn<bool>("trayIcon");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("to the tray") << true << true << true;
        QTest::newRow("no tray icon to come back by") << true << false << false;
        QTest::newRow("tray not chosen") << false << true << false;
    }
    void minimising() {
        QFETCH(bool, minToTray);
        QFETCH(bool, trayIcon);
        QFETCH(bool, hidden);
        SmallWindow w;
        QVERIFY(w.ready);
        w.state.prefs.MinToTray = minToTray;
        w.trayIcon = trayIcon;
        QSignalSpy laidOut(w.lay.get(), &MainWindowLayout::laidOut);

        w.win.setWindowState(Qt::WindowMinimized);
        QVERIFY(!w.lay->resizeTimer()->isActive());
        QTest::qWait(200);
        QCOMPARE(laidOut.count(), 0);
        QCOMPARE(!w.win.isVisible(), hidden);

        // Coming back lays the current tab out again.
        w.win.showNormal();
        QVERIFY(laidOut.wait(2000));
    }

    void maximisedStateIsRemembered() {
        SmallWindow w;
        QVERIFY(w.ready);
        QCOMPARE(w.state.LastWindowState, WindowStateKind::Normal);
        w.win.showMaximized();
        QTRY_COMPARE(w.state.LastWindowState, WindowStateKind::Maximized);
        // Back to normal size: only maximising (and a tab change) records the state.
        w.win.showNormal();
        QTest::qWait(50);
        QCOMPARE(w.state.LastWindowState, WindowStateKind::Maximized);

        // Closing animation: size changes are left alone.
        QVERIFY(w.settle());
        w.state.Folding = true;
        w.win.resize(300, 300);
        QVERIFY(!w.lay->resizeTimer()->isActive());
    }

    void webTabPlacedOnItsPage() {
        SmallWindow w;
        QVERIFY(w.ready);
        w.tabs->setCurrentIndex(1);
        w.lay->ResizeControls();
        const QSize page = w.page(1)->size();

        const QRect view = w.onPage(1, "WebBrowser1");
        QCOMPARE(view.topLeft(), QPoint(8, 0)); // left 120, the top of the tab body
        QVERIFY2(qAbs(page.width() - view.right() - 1 - 130 / 15.0) <= 1, "right margin");

        // The buttons sit 300 twips above the page's bottom, wherever their container is.
        for (const char* b :
             {"Command8", "Command9", "Command14", "XPButton2023", "XPButton2019", "XPButton2020"})
            QCOMPARE(w.onPage(1, b).top(), page.height() - 20);
        const QRect hint = w.onPage(1, "Text1");
        QCOMPARE(hint.width(), view.width());
        QVERIFY(qAbs(hint.bottom() + 1 - (page.height() - 20 - 48 / 15.0)) <= 1);
        QVERIFY(view.bottom() < hint.top());
        QVERIFY(hint.top() - view.bottom() <= 3);

        // Other tabs keep what they had.
        QCOMPARE(w.onPage(3, "WebBrowser3"), QRect(1, 2, 30, 40));
    }

    void controlsOfAQtLayoutAreLeftToIt() {
        SmallWindow w;
        QVERIFY(w.ready);
        w.tabs->setCurrentIndex(2);
        w.lay->ResizeControls();
        auto* view = w.page(2)->findChild<QWidget*>("WebBrowser4");
        const QRect before = view->geometry();
        w.lay->ResizeControls();
        QCOMPARE(view->geometry(), before);
        QVERIFY(before.height() > w.page(2)->height() / 2); // the layout's, not ours
        QCOMPARE(w.onPage(2, "Command4").top(), w.page(2)->height() - 20);
    }

    void statusBarAndMinimumSize() {
        SmallWindow w;
        QVERIFY(w.ready);
        w.tabs->setCurrentIndex(8);
        w.lay->ResizeControls();
        const int pageWidth = w.page(8)->width();
        QVERIFY(qAbs(w.bar->panelWidth(3) - (pageWidth + 64 / 15.0 - 445)) <= 1);
        QCOMPARE(w.bar->findChild<QWidget*>("Picture4")->pos(), QPoint(0, 2));
        QCOMPARE(w.bar->findChild<QWidget*>("Picture1")->pos(), QPoint(117, 2));

        // The Prefs frame, centred 120 twips below the centre of the tab control, whose
        // 24-pixel header row lies above the page: 4 pixels above the page's centre.
        const QRect frame = w.onPage(8, "PrefsFrame");
        QVERIFY(qAbs(frame.center().x() + 0.5 - pageWidth / 2.0) <= 1);
        QVERIFY(qAbs(frame.center().y() + 0.5 - (w.page(8)->height() / 2.0 - 4)) <= 1);

        // A window made too small stops at the size whose page holds every tab.
        w.win.resize(200, 150);
        QTRY_VERIFY(w.page(8)->width() >= 653 && w.page(8)->height() >= 369);
        QVERIFY(w.settle());
        QVERIFY(w.onPage(8, "PrefsFrame").top() >= 0);
    }

    // ---- the program's main window ----

    void keysReachTheFocusedField_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("field");
        QTest::newRow("save path box") << 8 << "SohoPathText";
        QTest::newRow("channel selector") << 0 << "ChannelCombo";
    }
    void keysReachTheFocusedField() {
        QFETCH(int, tab);
        QFETCH(QString, field);
        Program p;
        QVERIFY(p.ready);
        Form1& f = *p.form;
        QSignalSpy laidOut(f.windowLayout(), &MainWindowLayout::laidOut);
        f.tabs()->setCurrentIndex(tab);
        if (tab != 0) {
            QVERIFY(laidOut.wait(2000));
            QCOMPARE(laidOut.last().at(0).toInt(), tab);
        }
        QLineEdit* edit = f.findChild<QLineEdit*>(field);
        if (auto* combo = f.findChild<QComboBox*>(field))
            edit = combo->lineEdit();
        QVERIFY(edit);
        edit->setFocus();
        edit->clear();

        QTest::keyClicks(edit, "QUOKKA");
        QVERIFY(!f.customDownloadsForm());
        QTest::keyClicks(edit, "quokka");
        QVERIFY(f.customDownloadsForm());
        QTRY_VERIFY(f.customDownloadsForm()->isVisible());
        QCOMPARE(f.customDownloadsForm()->objectName(), QStringLiteral("CustomDownloadsForm"));
        QCOMPARE(f.customDownloadsForm()->windowTitle(), QStringLiteral("Custom Downloads"));
        QVERIFY(!f.customDownloadsForm()->isModal());
        QCOMPARE(edit->text(), QStringLiteral("QUOKKAquokka")); // nothing taken away
        f.customDownloadsForm()->close();

        SharedState& s = p.state();
        QVERIFY(!s.UserCancel);
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(s.UserCancel);
        QCOMPARE(f.panelText(3), QStringLiteral("User Canceled"));

        // Ctrl+S travels up from a field that ignores it: one toggle per press.
        QVERIFY(s.ScopeOff);
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!s.ScopeOff);
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(s.ScopeOff);
    }

    void tvWhenChangingTabs_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("userPaused");
        QTest::addColumn<PlayState>("away");
        QTest::addColumn<PlayState>("remembered");
        QTest::addColumn<PlayState>("back");
        QTest::addColumn<bool>("starfield");
        QTest::newRow("pause") << "PauseTV" << false << PlayState::Paused << PlayState::Playing
                               << PlayState::Playing << false;
        QTest::newRow("pause, paused by the user")
            << "PauseTV" << true << PlayState::Paused << PlayState::Paused << PlayState::Paused
            << false;
        QTest::newRow("stop") << "StopTV" << false << PlayState::Stopped << PlayState::Stopped
                              << PlayState::Stopped << true;
        QTest::newRow("continue") << "ContTV" << false << PlayState::Playing << PlayState::Playing
                                  << PlayState::Playing << false;
    }
    void tvWhenChangingTabs() {
        QFETCH(QString, choice);
        QFETCH(bool, userPaused);
        QFETCH(PlayState, away);
        QFETCH(PlayState, remembered);
        QFETCH(PlayState, back);
        QFETCH(bool, starfield);
        const int startMs = 20000;

        QList<QPair<QString, QString>> settings;
        for (const char* key : {"PauseTV", "StopTV", "ContTV"})
            settings << qMakePair(QString(key), QString(key == choice ? "True" : "False"));
        Program p(settings);
        QVERIFY(p.ready);
        Form1& f = *p.form;
        p.write("clip.avi", mediafixtures::makeMjpegAvi(600)); // a minute of pictures
        StreamPlayer* player = f.player();
        player->setSource(p.env.path("clip.avi"));
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, startMs);
        if (userPaused) {
            player->pause();
            QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Paused, startMs);
        }

        f.tabs()->setCurrentIndex(8);
        QTRY_COMPARE_WITH_TIMEOUT(player->playState(), away, startMs);
        QCOMPARE(f.tvStateOnLeave(), remembered);
        QVERIFY(player->isHidden());

        f.tabs()->setCurrentIndex(0);
        QTRY_COMPARE_WITH_TIMEOUT(player->playState(), back, startMs);
        PictureBox* stars = f.tvTab()->starfieldPicture();
        if (starfield) {
            QVERIFY(p.state().StarfieldRunning);
            QVERIFY(stars->isVisible());
        } else if (back == PlayState::Playing) {
            QTRY_VERIFY(!stars->isVisible());
            QVERIFY(player->isVisible());
        }
    }

    void tvTabInTheProgram() {
        Program p;
        QVERIFY(p.ready);
        Form1& f = *p.form;
        TvTab* tv = f.tvTab();
        QSignalSpy laidOut(f.windowLayout(), &MainWindowLayout::laidOut);
        f.resize(900, 640);
        QVERIFY(laidOut.wait(2000));
        QTest::qWait(150);

        // The player's area fills the page's width but 300 twips, and reaches down to the
        // selector row; its place is the tab's own.
        const QRect area = f.player()->geometry();
        QVERIFY(qAbs(tv->width() - area.width() - 20) <= 1);
        QCOMPARE(tv->starfieldPicture()->geometry(), area);
        const QRect combo = tv->channelCombo()->geometry();
        QVERIFY(qAbs(combo.top() - (area.bottom() + 1 + 32 / 15.0)) <= 1);
        QVERIFY(combo.bottom() < tv->height());

        // The tree panel slides out at the left edge and away past it.
        QFrame* tree = tv->treePanel();
        auto* mouseTimer = tv->findChild<QTimer*>("MouseTimer");
        QVERIFY(!tree->isVisible());
        QWindow* window = f.windowHandle();
        QTest::mouseMove(window, tv->mapTo(&f, QPoint(3, tv->height() / 2)));
        QTRY_VERIFY(tree->isVisible());
        QVERIFY(mouseTimer->isActive());
        QTest::mouseMove(window, tv->mapTo(&f, QPoint(tv->width() - 40, tv->height() / 2)));
        QTRY_VERIFY(!tree->isVisible());
        QVERIFY(!mouseTimer->isActive());

        // On a desktop with GL the player shows its picture in a native window of its
        // own, which gets the pointer's moves over it directly; the offscreen platform
        // draws the picture without one, so a native child window stands in for it, over
        // the player's area: the panel still slides out at the left edge.
        auto* picture = new QWindow;
        QWidget* holder = QWidget::createWindowContainer(picture, tv);
        holder->setGeometry(f.player()->geometry());
        holder->show();
        holder->raise();
        QTRY_VERIFY(picture->isVisible() && window->isAncestorOf(picture));
        const QPoint onTabs = picture->mapFromGlobal(f.tabs()->mapToGlobal(QPoint(0, 0)));
        QVERIFY(-onTabs.x() < 210); // the picture's left edge lies in the strip
        QTest::mouseMove(picture, QPoint(2, picture->height() / 2));
        QTRY_VERIFY(tree->isVisible());
        QVERIFY(mouseTimer->isActive());
        // Further right over the picture, inside the window: it folds away.
        QTest::mouseMove(picture, QPoint(picture->width() - 10, picture->height() / 2));
        QTRY_VERIFY(!tree->isVisible());
    }

    // Every control of the program that the layout rules name is handed to the layout by
    // the part that owns it: a control the rules place cannot drop out unnoticed.
    void everyNamedControlIsHandedToTheLayout() {
        Program p;
        QVERIFY(p.ready);
        Form1& f = *p.form;
        const QStringList handed = f.windowLayout()->controlNames();
        QStringList missing;
        for (const QString& name : layout::controlNames()) {
            if (layout::frameOf(name) != layout::Frame::Window && f.findChild<QWidget*>(name) &&
                !handed.contains(name))
                missing << name;
        }
        QCOMPARE(missing, QStringList());
        for (const char* name : {"ChannelCombo", "VolumeSlider", "Picture2", "XPLV4", "WebBrowser1",
                                 "LunaBrowser", "PrefsFrame", "Picture4", "RealAudio1"})
            QVERIFY2(handed.contains(QLatin1String(name)), name);
    }

    // Controls that the main window's rule places stay out of Qt layouts: each sits where
    // the rule puts it on its tab, at any window size.
    void programTabsPlacedByTheRule_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QSize>("window");
        QTest::newRow("Prefs frame") << 8 << "PrefsFrame" << QSize(900, 640);
        QTest::newRow("Prefs frame, large") << 8 << "PrefsFrame" << QSize(1200, 900);
        QTest::newRow("countdown view") << 6 << "CountdownBrowser" << QSize(900, 640);
        QTest::newRow("ISS view") << 1 << "WebBrowser1" << QSize(900, 640);
        QTest::newRow("Luna view") << 9 << "LunaBrowser" << QSize(1100, 700);
    }
    void programTabsPlacedByTheRule() {
        QFETCH(int, tab);
        QFETCH(QString, control);
        QFETCH(QSize, window);
        Program p;
        QVERIFY(p.ready);
        Form1& f = *p.form;
        QSignalSpy laidOut(f.windowLayout(), &MainWindowLayout::laidOut);
        f.resize(window);
        f.tabs()->setCurrentIndex(tab);
        QTRY_VERIFY(!laidOut.isEmpty() && laidOut.last().at(0).toInt() == tab);
        QVERIFY(QTest::qWaitFor([&] { return !f.windowLayout()->resizeTimer()->isActive(); }));

        QWidget* page = f.tabs()->widget(tab);
        auto* w = page->findChild<QWidget*>(control);
        QVERIFY(w);
        QVERIFY(!page->layout() || page->layout()->indexOf(w) < 0);
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        const QSize pg = page->size();
        if (tab == 8 || tab == 6) {
            // Design size, centred on the tab control 120 twips low: the 24-pixel header
            // row lies above the page, so 4 pixels above the page's centre.
            const QSize design = tab == 8 ? QSize(441, 361) : QSize(417, 177);
            QCOMPARE(r.size(), design);
            QVERIFY2(qAbs(r.center().x() + 0.5 - pg.width() / 2.0) <= 1, qPrintable(control));
            QVERIFY2(qAbs(r.center().y() + 0.5 - (pg.height() / 2.0 - 4)) <= 1,
                     qPrintable(control));
        } else {
            // Left 120, the top of the tab body, 250 twips narrower than the tab control;
            // below it room for the hint line and the buttons (or the buttons only).
            const double below = tab == 1 ? 425 - 360 + 252 + 288 + 48 : 425 - 360 + 252;
            QCOMPARE(r.topLeft(), QPoint(8, 0));
            QVERIFY(qAbs(r.width() - (pg.width() - 250 / 15.0)) <= 1);
            QVERIFY2(qAbs(r.height() - (pg.height() - below / 15.0)) <= 1,
                     qPrintable(QString::number(r.height())));
        }
    }

    // At the design size the Solar tab's narrow collection list (3060 twips) shows each
    // row's date whole and the end of its file name, no column out of sight; the
    // latest-image selector lies inside the tab and shows "Select Satalite" whole.
    void solarTabReadableAtTheDesignSize() {
        Program p;
        QVERIFY(p.ready);
        Form1& f = *p.form;
        QDir().mkpath(p.env.root() + "/soho");
        for (int i = 0; i < 30; ++i) {
            QFile image(
                p.env.root() +
                QString("/soho/Soho EIT 171 Medium 20050101_%1.jpg").arg(i, 4, 10, QChar('0')));
            QVERIFY(image.open(QIODevice::WriteOnly));
        }
        QSignalSpy laidOut(f.windowLayout(), &MainWindowLayout::laidOut);
        f.tabs()->setCurrentIndex(5);
        QTRY_VERIFY(!laidOut.isEmpty() && laidOut.last().at(0).toInt() == 5);
        QVERIFY(QTest::qWaitFor([&] { return !f.windowLayout()->resizeTimer()->isActive(); }));
        QWidget* page = f.tabs()->widget(5);

        auto* list = page->findChild<QTreeWidget*>("XPLV4");
        QVERIFY(list);
        QCOMPARE(list->topLevelItemCount(), 30);
        QCOMPARE(list->width(), 204);
        QTRY_VERIFY(list->header()->length() <= list->viewport()->width());
        QVERIFY(list->header()->sectionSize(0) >=
                list->fontMetrics().horizontalAdvance(list->topLevelItem(0)->text(0)));
        QVERIFY(list->header()->sectionSize(1) >= 50);
        QCOMPARE(list->textElideMode(), Qt::ElideLeft);

        auto* combo = page->findChild<QComboBox*>("Combo1");
        QVERIFY(combo && combo->lineEdit());
        const QRect placed(combo->mapTo(page, QPoint(0, 0)), combo->size());
        QVERIFY2(page->rect().contains(placed), qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                                               .arg(placed.x())
                                                               .arg(placed.y())
                                                               .arg(placed.width())
                                                               .arg(placed.height())
                                                               .arg(page->width())
                                                               .arg(page->height())));
        QCOMPARE(combo->currentText(), QString("Select Satalite"));
        QVERIFY(combo->lineEdit()->width() >=
                combo->lineEdit()->fontMetrics().horizontalAdvance(combo->currentText()) + 4);
    }

    // Entering the Solar tab makes the save folder, one level; when that fails the rule
    // stops with a message and the file list is not pointed at the folder.
    void saveFolderOnEnteringSolar_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("made");
        QTest::newRow("parent exists") << "/soho/" << true;
        QTest::newRow("parent missing") << "/missing/soho/" << false;
    }
    void saveFolderOnEnteringSolar() {
        QFETCH(QString, folder);
        QFETCH(bool, made);
        ScriptedMessageBoxes tell;
        QTemporaryDir paths;
        QVERIFY(paths.isValid());
        const QString savePath = paths.path() + folder;
        Program p({qMakePair(QString("SohoSavePath"), savePath)}, &tell);
        QVERIFY(p.ready);
        Form1& f = *p.form;
        f.tabs()->setCurrentIndex(5);
        QCOMPARE(f.tabs()->currentIndex(), 5);
        QCOMPARE(QDir(savePath).exists(), made);
        if (made) {
            QCOMPARE(okTexts(tell), QStringList());
            QCOMPARE(f.solarTab()->File1().path(), savePath);
        } else {
            QCOMPARE(okTexts(tell).size(), 1);
            QVERIFY2(okTexts(tell).first().startsWith("An error has ocured\n"),
                     qPrintable(okTexts(tell).first()));
            QVERIFY(okTexts(tell).first().size() > QString("An error has ocured\n").size());
            QVERIFY(f.solarTab()->File1().path() != savePath);
        }
    }
};

int main(int argc, char** argv) {
    platform::prepareWebEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWindowLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_layout.moc"
