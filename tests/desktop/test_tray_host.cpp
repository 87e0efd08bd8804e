// The tray icon against a real StatusNotifier host: the test starts a private D-Bus
// session bus and a virtual X display, registers a StatusNotifierWatcher of its own, and
// drives the icon through D-Bus the way a desktop's panel does: the tray window alone, and
// the program's main window with the icon it wires.
#include "app/AppServices.h"
#include "app/DesktopIntegration.h"
#include "app/Form1.h"
#include "desktop/FrmSysTray.h"
#include "platform/SharedState.h"
#include "platform/StreamPlayer.h"
#include "platform/WebView.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

// The watcher a desktop panel runs: items register with it. It answers from a thread of
// its own, since Qt asks it questions with blocking calls from the GUI thread.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Claims a host is always registered, since no separate host object runs in this test.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // Read from the GUI thread by registeredItem while registrations arrive on the watcher thread,
    // hence the mutex and the returned copy.
    QStringList items() const {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }
    // Called before each test so registeredItem sees only the icon that test creates.
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_items.clear();
    }

public slots:
    // QtDBus fills in the trailing QDBusMessage itself; it is not part of the D-Bus signature, so
    // on the bus the method still takes one string.
    void RegisterStatusNotifierItem(const QString&, const QDBusMessage& message) {
        // The item is reached through its sender's bus name.
        QMutexLocker lock(&m_mutex);
        m_items << message.service();
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

// One entry of a dbusmenu layout: id, properties, and children each wrapped in a variant.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;
};

// Decodes the (ia{sv}av) structure, unwrapping each child from its variant and reading it the same
// way, so submenus of any depth are kept.
MenuNode readMenu(const QDBusArgument& arg) {
    MenuNode node;
    arg.beginStructure();
    arg >> node.id >> node.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        node.children << readMenu(child.variant().value<QDBusArgument>());
    }
    arg.endArray();
    arg.endStructure();
    return node;
}

// A helper program started before the application: its first output line, or empty.
QString startHelper(QProcess& process, const QString& program, const QStringList& arguments) {
    // PR_SET_PDEATHSIG has the kernel send SIGTERM to the helper if the test process dies, so a
    // crash does not leave dbus-daemon or Xvfb running.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Only stdout is read for the first line; stderr goes straight to the test's own output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return {};
    // Waits for a whole line: the arguments in main make dbus-daemon print its address and Xvfb
    // its display number on fd 1.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(30000))
            return {};
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// SIGTERM first, and SIGKILL only if the helper has not exited within 10 seconds.
void stopHelper(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

} // namespace

class TestTrayHost : public QObject {
    Q_OBJECT

private:
    // m_watcher lives on m_watcherThread once initTestCase moves it there; m_bus begins as an
    // unconnected name and becomes the private "watcher" connection, used both to serve the
    // watcher and to call items.
    QThread m_watcherThread;
    Watcher* m_watcher = nullptr;
    QDBusConnection m_bus{QStringLiteral("none")};

    // Waits for an icon to register and returns its bus name.
    QString registeredItem() {
        // Returns the first registered name, or empty if none arrives within 30 seconds; init
        // clears the list so this is the current test's icon.
        if (!QTest::qWaitFor([this] { return !m_watcher->items().isEmpty(); }, 30000))
            return {};
        return m_watcher->items().value(0);
    }

    QDBusMessage call(const QString& item, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(item, path, interface, method);
        message.setArguments(arguments);
        // The item answers on this thread, so the call must not block it.
        QDBusPendingCall pending = m_bus.asyncCall(message);
        // A call with no answer within 30 seconds is only logged; the caller's own checks then
        // fail on what comes back.
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 30000))
            qWarning("no answer to %s", qPrintable(method));
        return pending.reply();
    }

    // Properties.Get wraps the value in a D-Bus variant; the plain QVariant is returned, which for
    // structured values holds a QDBusArgument to decode.
    QVariant itemProperty(const QString& item, const QString& name) {
        const QDBusMessage reply =
            call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                 {QStringLiteral("org.kde.StatusNotifierItem"), name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    // GetLayout with parent 0, depth -1 for the whole tree and no property filter; the reply is
    // (revision, layout), so the layout is argument 1.
    MenuNode menu(const QString& item) {
        const QDBusMessage reply =
            call(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        return readMenu(reply.arguments().value(1).value<QDBusArgument>());
    }

    // Sends the clicked event a panel sends, with a zero data variant and timestamp 0.
    void click(const QString& item, int id) {
        call(item, "/MenuBar", "com.canonical.dbusmenu", "Event",
             {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    // The menu item's id by its label ("_Quit").
    int menuId(const QString& item, const QString& label) {
        // Only top-level entries are searched; -1 means no entry has that label.
        for (const MenuNode& child : menu(item).children) {
            if (child.properties.value("label").toString() == label)
                return child.id;
        }
        return -1;
    }

private slots:
    void initTestCase() {
        // A named connection of its own, apart from the default session connection.
        m_bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
        QVERIFY2(m_bus.isConnected(), "no private session bus");
        m_watcher = new Watcher;
        // The thread is running before the watcher moves to it, so its event loop is there to
        // answer the blocking reads.
        m_watcherThread.start();
        m_watcher->moveToThread(&m_watcherThread);
        QVERIFY(m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher,
                                     QDBusConnection::ExportAllSlots |
                                         QDBusConnection::ExportAllProperties));
        // Taking the well-known watcher name is what lets FrmSysTray report itself available.
        QVERIFY(m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QVERIFY(FrmSysTray::isAvailable());
    }

    // The service and object are dropped before the thread stops, and the watcher is deleted only
    // after wait(), once its thread has finished.
    void cleanupTestCase() {
        m_bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        m_watcherThread.quit();
        m_watcherThread.wait();
        delete m_watcher;
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
    }

    // Each test starts with an empty registration list.
    void init() { m_watcher->clear(); }

    void iconRegistersWithoutToolTip() {
        SharedState state;
        QWidget main;
        FrmSysTray tray(state, &main);
        const QString item = registeredItem();
        QVERIFY(!item.isEmpty());
        QCOMPARE(itemProperty(item, "Status").toString(), QStringLiteral("Active"));
        // ToolTip is (icon name, pixmaps, title, text); title and text stay empty.
        const QDBusArgument tip = itemProperty(item, "ToolTip").value<QDBusArgument>();
        QString iconName, title, text;
        // The pixmap entries are read and thrown away only to reach the title and text that follow
        // them.
        tip.beginStructure();
        tip >> iconName;
        tip.beginArray();
        while (!tip.atEnd()) {
            tip.beginStructure();
            int w = 0, h = 0;
            QByteArray bytes;
            tip >> w >> h >> bytes;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> text;
        tip.endStructure();
        QVERIFY(title.isEmpty());
        QVERIFY(text.isEmpty());
        // The icon's picture is sent as pixmaps.
        const QDBusArgument pixmaps = itemProperty(item, "IconPixmap").value<QDBusArgument>();
        // Each pixmap is (width, height, bytes) with 4 bytes per pixel, so a 16x16 one must carry
        // 1024 bytes.
        int count = 0;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            pixmaps.beginStructure();
            int w = 0, h = 0;
            QByteArray bytes;
            pixmaps >> w >> h >> bytes;
            pixmaps.endStructure();
            QVERIFY(w > 0 && h > 0);
            QCOMPARE(bytes.size(), qsizetype(w) * h * 4);
            ++count;
        }
        pixmaps.endArray();
        QVERIFY(count > 0);
    }

    void activateRestoresTheMainWindow() {
        SharedState state;
        state.LastWindowState = WindowStateKind::Maximized;
        QWidget main;
        FrmSysTray tray(state, &main);
        const QString item = registeredItem();
        QVERIFY(!item.isEmpty());

        // Context menu and secondary activation must leave the window hidden; only Activate
        // restores it, to the stored maximised state.
        call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", {5, 5});
        call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "SecondaryActivate",
             {5, 5});
        QVERIFY(!main.isVisible());

        call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {5, 5});
        QTRY_VERIFY(main.isVisible());
        QCOMPARE(main.windowState(), Qt::WindowMaximized);
    }

    void menuReachesTheProgram() {
        SharedState state;
        QWidget main;
        FrmSysTray tray(state, &main);
        const QString item = registeredItem();
        QVERIFY(!item.isEmpty());

        const MenuNode root = menu(item);
        QStringList labels;
        QHash<QString, int> ids;
        for (const MenuNode& child : root.children) {
            const bool separator =
                child.properties.value("type").toString() == QLatin1String("separator");
            const QString label =
                separator ? QStringLiteral("-") : child.properties.value("label").toString();
            labels << label;
            ids.insert(label, child.id);
        }
        // The same entries the QMenu shows, with underscore mnemonics on the bus where the QMenu
        // uses ampersands.
        QCOMPARE(labels,
                 QStringList({"About", "-", "_Open", "-", "_Check for Updates", "-", "_Quit"}));

        QSignalSpy about(&tray, &FrmSysTray::aboutRequested);
        QSignalSpy check(&tray, &FrmSysTray::checkForUpdatesRequested);
        QSignalSpy quit(&tray, &FrmSysTray::quitRequested);
        click(item, ids.value("About"));
        QTRY_COMPARE(about.size(), 1);
        click(item, ids.value("_Check for Updates"));
        QTRY_COMPARE(check.size(), 1);
        click(item, ids.value("_Quit"));
        QTRY_COMPARE(quit.size(), 1);
        click(item, ids.value("_Open"));
        QTRY_VERIFY(main.isVisible());
    }

    // The program started as the auto-start entry starts it: hidden behind its icon, which
    // brings it back; Quit while a channel plays and declined leaves program and icon.
    void programsIconAndQuit() {
        TempAppEnv env;
        QVERIFY(env.isValid());
        {
            // QSettings writes its values to the file when it goes out of scope at the closing
            // brace, before Form1 reads it.
            QSettings ini(env.settingsFile(), QSettings::IniFormat);
            ini.setValue("Data/AutoTV", "0");
            ini.setValue("Data/AutoUpdate", "0");
            ini.setValue("Data/SohoSavePath", env.root() + "/soho/");
        }
        // A WAV file the player is playing when Quit is asked.
        QFile wav(env.path("tone.wav"));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write(mediafixtures::makeWav(60000));
        wav.close();
        ScriptedMessageBoxes boxes;
        Form1Services services;
        services.settingsFile = env.settingsFile();
        // The same -quiet argument the auto-start entry passes; the test expects the form to start
        // hidden in the tray.
        services.arguments = {QStringLiteral("-quiet")};
        services.messages = &boxes;
        Form1 form(services);
        form.Form_Load();
        // Stopped so the startup timer does not fire during the test.
        form.startupTimer()->stop();
        QSignalSpy unloaded(&form, &Form1::unloaded);

        QVERIFY(form.startsInTray());
        QVERIFY(!form.isVisible());
        const QString item = registeredItem();
        QVERIFY(!item.isEmpty());
        // Set after loading so the restore is checked against a known state.
        form.sharedState().LastWindowState = WindowStateKind::Maximized;
        call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {5, 5});
        QTRY_VERIFY(form.isVisible());
        QCOMPARE(form.windowState(), Qt::WindowMaximized);

        form.player()->setSource(env.path("tone.wav"));
        form.player()->play();
        QTRY_COMPARE_WITH_TIMEOUT(form.player()->playState(), PlayState::Playing, 20000);
        const int quit = menuId(item, QStringLiteral("_Quit"));
        QVERIFY(quit >= 0);
        // The boxes answer No: "Quit?" is asked once, and the window, the playback, the icon's bus
        // name and its menu must all remain.
        boxes.defaultAnswer = false;
        click(item, quit);
        QTRY_COMPARE(boxes.count(), 1);
        QCOMPARE(boxes.lastTitle(), QStringLiteral("Quit?"));
        QVERIFY(form.isVisible());
        QCOMPARE(unloaded.count(), 0);
        QCOMPARE(form.player()->playState(), PlayState::Playing);
        QVERIFY(m_bus.interface()->isServiceRegistered(item));
        QCOMPARE(menuId(item, QStringLiteral("_Quit")), quit); // the menu still answers

        // Answering Yes: the form unloads, playback stops, and the icon must then leave the bus.
        boxes.defaultAnswer = true;
        click(item, quit);
        QTRY_COMPARE(unloaded.count(), 1);
        QCOMPARE(form.player()->playState(), PlayState::Stopped);
        // The icon goes with the main window.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bus.interface()->isServiceRegistered(item), 30000);
    }

    void iconLeavesWithTheMainWindow() {
        SharedState state;
        auto* main = new QWidget;
        FrmSysTray tray(state, main);
        const QString item = registeredItem();
        QVERIFY(!item.isEmpty());
        QVERIFY(m_bus.interface()->isServiceRegistered(item));
        // Deleting the main window must unregister the item's bus name within 30 seconds.
        delete main;
        QTRY_VERIFY_WITH_TIMEOUT(!m_bus.interface()->isServiceRegistered(item), 30000);
    }
};

int main(int argc, char** argv) {
    // The bus and the display must exist before the application connects to them.
    QProcess bus;
    QProcess display;
    const QString busAddress = startHelper(bus, QStringLiteral("dbus-daemon"),
                                           {"--session", "--nofork", "--print-address=1"});
    const QString displayNumber =
        startHelper(display, QStringLiteral("Xvfb"),
                    {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    // Either helper failing stops both, since the other may already be running.
    if (busAddress.isEmpty() || displayNumber.isEmpty()) {
        qCritical("Could not start dbus-daemon (%s) or Xvfb (%s)", qPrintable(busAddress),
                  qPrintable(displayNumber));
        stopHelper(bus);
        stopHelper(display);
        return 1;
    }
    // The QApplication reads these: the private bus address, the display as :N, and xcb so Qt uses
    // that X display.
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    qputenv("DISPLAY", ":" + displayNumber.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The inner block destroys the application before the helpers stop, so it disconnects from the
    // bus and display while they still run.
    int result = 1;
    {
        // Both are done before the QApplication exists, which AA_ShareOpenGLContexts requires.
        platform::prepareWebEngineFlags();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        TestTrayHost test;
        result = QTest::qExec(&test, argc, argv);
    }
    // Stopped after the test run whatever its result.
    stopHelper(bus);
    stopHelper(display);
    return result;
}

#include "test_tray_host.moc"
