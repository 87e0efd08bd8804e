/*
 * Tests FrmSysTray's logic by emitting its icon's activated signal and triggering its menu actions
 * directly. Each test builds a SharedState, a main window and the tray; a restore reads
 * LastWindowState from that state, and the About, Check for Updates and Quit entries only emit
 * aboutRequested, checkForUpdatesRequested and quitRequested. The tests cover the menu layout,
 * which activation reasons restore the window, a quit the window declines, and the icon going away
 * when the main window is deleted.
 */
#include "desktop/FrmSysTray.h"
#include "platform/SharedState.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A main window whose close is declined, as when the user answers No to "Quit?".
class DecliningWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Maximized maps to WindowMaximized and every other kind to no state flags, so a window minimised
// before hiding is expected back un-minimised.
Qt::WindowState qtState(WindowStateKind kind) {
    return kind == WindowStateKind::Maximized ? Qt::WindowMaximized : Qt::WindowNoState;
}

} // namespace

// Lets the enum be a QTest data column.
Q_DECLARE_METATYPE(WindowStateKind)

// The tray's own logic, without a notification area (the offscreen platform has none):
// the icon's notifications are sent as the platform would send them.
class TestTray : public QObject {
    Q_OBJECT

private slots:
    void iconAndMenu() {
        SharedState state;
        QWidget main;
        FrmSysTray tray(state, &main);
        QStringList items;
        // Separators become "-" so the whole menu order, ampersand mnemonics included, is compared
        // as one list.
        for (const QAction* a : tray.mPopupMenu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items,
                 QStringList({"About", "-", "&Open", "-", "&Check for Updates", "-", "&Quit"}));
        QCOMPARE(tray.icon()->contextMenu(), tray.mPopupMenu);
        // No tooltip is set, yet the icon must still yield a 16-pixel image.
        QVERIFY(tray.icon()->toolTip().isEmpty());
        QVERIFY(!tray.icon()->icon().pixmap(16).isNull());
        QVERIFY(tray.hasIcon());
        // No notification area here: the caller keeps the window reachable itself.
        QVERIFY(!FrmSysTray::isAvailable());
    }

    // The last row checks that a window already on screen is also given the stored state.
    void leftButtonRestores_data() {
        QTest::addColumn<WindowStateKind>("last");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("hidden, was normal") << WindowStateKind::Normal << true;
        QTest::newRow("hidden, was maximised") << WindowStateKind::Maximized << true;
        QTest::newRow("visible, was maximised") << WindowStateKind::Maximized << false;
    }
    void leftButtonRestores() {
        QFETCH(WindowStateKind, last);
        QFETCH(bool, hidden);
        SharedState state;
        QWidget main;
        main.show();
        if (hidden) {
            // Minimised and then hidden, as a window sent to the tray; the restore must clear the
            // minimised flag.
            main.setWindowState(Qt::WindowMinimized);
            main.hide();
        }
        FrmSysTray tray(state, &main);
        // The spy must exist before the emit to count it.
        QSignalSpy restored(&tray, &FrmSysTray::mainWindowRestored);
        state.LastWindowState = last;

        // Trigger is the single-click activation: it must show the window, apply LastWindowState
        // and emit mainWindowRestored once.
        emit tray.icon()->activated(QSystemTrayIcon::Trigger);

        QVERIFY(main.isVisible());
        QCOMPARE(main.windowState(), qtState(last));
        QCOMPARE(restored.size(), 1);
    }

    // Every reason other than Trigger must leave the hidden window alone and emit nothing.
    void otherNotificationsDoNothing_data() {
        QTest::addColumn<int>("reason");
        QTest::newRow("right button") << int(QSystemTrayIcon::Context);
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick);
        QTest::newRow("middle button") << int(QSystemTrayIcon::MiddleClick);
        QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown);
    }
    void otherNotificationsDoNothing() {
        QFETCH(int, reason);
        SharedState state;
        QWidget main;
        FrmSysTray tray(state, &main);
        QSignalSpy restored(&tray, &FrmSysTray::mainWindowRestored);
        emit tray.icon()->activated(QSystemTrayIcon::ActivationReason(reason));
        QVERIFY(!main.isVisible());
        QCOMPARE(restored.size(), 0);
    }

    void menuCommands() {
        SharedState state;
        state.LastWindowState = WindowStateKind::Maximized;
        QWidget main;
        FrmSysTray tray(state, &main);
        QSignalSpy about(&tray, &FrmSysTray::aboutRequested);
        QSignalSpy check(&tray, &FrmSysTray::checkForUpdatesRequested);
        QSignalSpy quit(&tray, &FrmSysTray::quitRequested);
        // About and Check for Updates only emit; the window stays hidden until Open restores it,
        // to the maximised state set above.
        tray.mAbout->trigger();
        tray.CheckUpDates->trigger();
        QCOMPARE(about.size(), 1);
        QCOMPARE(check.size(), 1);
        QCOMPARE(quit.size(), 0);
        QVERIFY(!main.isVisible());
        tray.Open->trigger();
        QVERIFY(main.isVisible());
        QCOMPARE(main.windowState(), Qt::WindowMaximized);
    }

    void declinedQuitKeepsTheIcon() {
        SharedState state;
        DecliningWindow main;
        main.show();
        FrmSysTray tray(state, &main);
        // Quit is wired to close, which DecliningWindow refuses, so the window stays and the tray
        // must keep its icon.
        connect(&tray, &FrmSysTray::quitRequested, &main, &QWidget::close);
        tray.mQuit->trigger();
        QVERIFY(main.isVisible());
        QVERIFY(tray.hasIcon());
    }

    void iconGoesWithTheMainWindow() {
        SharedState state;
        auto* main = new QWidget;
        FrmSysTray tray(state, main);
        QVERIFY(tray.hasIcon());
        // Deleting the main window must take the icon with it; the following restore has no window
        // to act on.
        delete main;
        QVERIFY(!tray.hasIcon());
        tray.restoreMainWindow(); // nothing left to restore, and no crash
    }
};

QTEST_MAIN(TestTray)
#include "test_tray.moc"
