// The desktop parts as the program wires them: the tray icon and its menu over the main
// window, the About box, the update check with its hand-off, and the auto-start entry
// behind the preference. The offscreen platform has no notification area, so the tests
// say whether one is there.
#include "../update/MinisignTestSigner.h"
#include "app/AboutForm.h"
#include "app/AppServices.h"
#include "app/DesktopIntegration.h"
#include "app/Form1.h"
#include "app/PrefsTab.h"
#include "app/StartupRules.h"
#include "desktop/AutoStartEntry.h"
#include "desktop/FrmSysTray.h"
#include "platform/Desktop.h"
#include "platform/Settings.h"
#include "platform/StreamPlayer.h"
#include "platform/WebView.h"
#include "solar/CollectionViewer.h"
#include "solar/SolarTab.h"
#include "solar/SolarViewer.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "update/UpdateCheck.h"
#include "update/UpdatesForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The fixed clock handed to the program through services(); it makes the Last Update text checked
// in updateThroughTheProgram predictable.
const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 0, 0));
// Server paths for the update list, the installer and its minisign signature; each test row sets
// what the loopback server answers on them.
const QString kList = QStringLiteral("/download/skyvane/ntvupdates.dat");
const QString kInstaller = QStringLiteral("/download/skyvane/update.exe");
const QString kSignature = QStringLiteral("/download/skyvane/update.exe.minisig");

// Empty for a file that is missing, so the retrying compare of the installer's output keeps
// waiting until the script has written it.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A canned server answer; the status defaults to success.
TestHttpServer::Response body(const QByteArray& bytes, int status = 200) {
    TestHttpServer::Response r;
    r.status = status;
    r.body = bytes;
    return r;
}

// The user's answer to `UpdatesForm`.
class Answer final : public update::UpdateOffer {
public:
    // Records each offer text and answers with `yes`, so UpdatesForm asks this object rather than
    // showing a question.
    bool offer(QWidget*, const QString& text) override {
        offered << text;
        return yes;
    }
    QStringList offered;
    bool yes = true;
};

// Stands in for the user's browser.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must stay a slot: QDesktopServices calls it by the name "open" given at registration.
    void open(const QUrl& url) { opened << url; }
};

// The program's main window with its own services, over its own folders and a loopback
// server as the vendor's.
struct Program {
    // Holds the temporary folders and settings file; the form is reset in the destructor before
    // this and the server go.
    TempAppEnv env;
    TestHttpServer server;
    ScriptedMessageBoxes boxes;
    bool trayAvailable = true;
    std::unique_ptr<Form1> form;

    // Writes the local pages the program loads, then a settings file with the automatic TV and
    // channel downloads off, automatic updates on, the save path inside the temporary root and the
    // vendor server pointed at the loopback server.
    Program() {
        write("loading.htm", "<html><head><title>loading</title></head></html>");
        write("nasapreview.htm", "<html><head><title>previews</title></head></html>");
        // Listening comes before server.url is read at the end, so the stored address is the one
        // that answers.
        server.listen();
        QSettings ini(env.settingsFile(), QSettings::IniFormat);
        ini.setValue("Data/AutoTV", "0");
        ini.setValue("Data/AutoUpdate", "1");
        ini.setValue("Data/AutoDownloadChannels", "0");
        ini.setValue("Data/SohoSavePath", env.root() + "/soho/");
        ini.setValue("Endpoints/vendorServer", server.url(QString()));
    }
    // Stops playback and destroys the form while the folders, server and message boxes it uses
    // still exist.
    ~Program() {
        if (form) {
            form->player()->stop();
            form->hide();
            form.reset();
        }
    }
    void write(const QString& name, const QByteArray& bytes) const { env.write(name, bytes); }
    // A null value removes the key, so a test can make the program fall back to its default; the
    // QSettings object writes the file when it goes out of scope, before the form is loaded.
    void setIni(const QString& key, const QVariant& value) const {
        QSettings ini(env.settingsFile(), QSettings::IniFormat);
        if (value.isNull())
            ini.remove(key);
        else
            ini.setValue(key, value);
    }
    Form1Services services(const QStringList& arguments = {}) {
        Form1Services s;
        s.settingsFile = env.settingsFile();
        s.arguments = arguments;
        s.messages = &boxes;
        s.now = [] { return kNow; };
        // Read at each call rather than copied, so a test may change trayAvailable after load; the
        // capture of `this` is why the form must go before the Program.
        s.trayAvailable = [this] { return trayAvailable; };
        return s;
    }
    // Runs the program's own start-up, then stops the start-up timer so no delayed check fires on
    // its own during a test.
    Form1& load(const QStringList& arguments = {}) {
        form = std::make_unique<Form1>(services(arguments));
        form->Form_Load();
        form->startupTimer()->stop(); // the tests run the delayed checks themselves
        return *form;
    }
    FrmSysTray* tray() const { return form->desktop()->tray(); }
    // Plays a generated tone and waits up to 20 seconds for the Playing state, giving later steps
    // a player that quitting or updating must stop.
    bool play() {
        write("tone.wav", mediafixtures::makeWav(60000));
        form->player()->setSource(env.path("tone.wav"));
        form->player()->play();
        return QTest::qWaitFor([this] { return form->player()->playState() == PlayState::Playing; },
                               20000);
    }
    // Titles of the yes/no questions shown so far; notices() gives the texts of the other boxes.
    QStringList questions() const {
        QStringList out;
        for (const ScriptedMessageBoxes::Shown& box : boxes.shown) {
            if (box.message.yesNo)
                out << box.message.title;
        }
        return out;
    }
    QStringList notices() const {
        QStringList out;
        for (const ScriptedMessageBoxes::Shown& box : boxes.shown) {
            if (!box.message.yesNo)
                out << box.message.text;
        }
        return out;
    }
};

// Normal maps to no state at all, the state a restored window is expected to show.
Qt::WindowStates expectedState(WindowStateKind kind) {
    return kind == WindowStateKind::Maximized ? Qt::WindowMaximized : Qt::WindowNoState;
}

// Lets every event posted so far run, the layout's own reactions among them.
bool postedEventsRan() {
    bool ran = false;
    QTimer::singleShot(0, qApp, [&ran] { ran = true; });
    return QTest::qWaitFor([&ran] { return ran; }, 10000);
}

} // namespace

// Lets the `last` column carry the enum.
Q_DECLARE_METATYPE(WindowStateKind)

class TestDesktopWiring : public QObject {
    Q_OBJECT

private slots:
    void trayRestoresTheMainWindow_data();
    void trayRestoresTheMainWindow();
    void withoutTrayMinimiseStaysInTheTaskBar();
    void quitFromTheTray();
    void updateThroughTheProgram_data();
    void updateThroughTheProgram();
    void aboutFromTheTray();
    void autoStartThroughThePreference();
};

void TestDesktopWiring::trayRestoresTheMainWindow_data() {
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<WindowStateKind>("last");
    QTest::newRow("started -quiet") << true << WindowStateKind::Normal;
    QTest::newRow("minimised to the tray from normal") << false << WindowStateKind::Normal;
    QTest::newRow("minimised to the tray from maximised") << false << WindowStateKind::Maximized;
}

// With MinToTray on, a quiet start puts the window straight behind the tray icon; otherwise the
// window is shown in the row's state, that state must be recorded, and minimising must hide it.
// The icon's activation then brings the window back in the recorded state and makes it active.
void TestDesktopWiring::trayRestoresTheMainWindow() {
    QFETCH(bool, quiet);
    QFETCH(WindowStateKind, last);
    Program p;
    p.setIni("Data/MinToTray", "1");
    Form1& f = p.load(quiet ? QStringList{"-quiet"} : QStringList{});
    QVERIFY(p.tray());
    QVERIFY(p.tray()->hasIcon());
    QVERIFY(p.tray()->icon()->toolTip().isEmpty());
    if (quiet) {
        QVERIFY(f.startsInTray());
        QVERIFY(!f.isVisible());
    } else {
        QVERIFY(!f.startsInTray());
        if (last == WindowStateKind::Maximized)
            f.showMaximized();
        else
            f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Retried because the state is recorded only once the window system's change arrives.
        QTRY_COMPARE(f.sharedState().LastWindowState, last);
        f.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!f.isVisible()); // hidden behind the icon
    }

    // Emitting the activation signal stands in for a click on the icon, which the offscreen
    // platform cannot give.
    emit p.tray()->icon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(f.isVisible());
    QCOMPARE(f.windowState(), expectedState(last));
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(p.tray()->hasIcon());
}

void TestDesktopWiring::withoutTrayMinimiseStaysInTheTaskBar() {
    Program p;
    p.trayAvailable = false;
    p.setIni("Data/MinToTray", "1");
    Form1& f = p.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.setWindowState(Qt::WindowMinimized);
    // Gives any hiding reaction its chance to run first, so the visibility check that follows is
    // not passed merely by coming too early.
    QVERIFY(postedEventsRan());
    QVERIFY(f.isVisible());
    QVERIFY(f.isMinimized());

    // With a tray the same minimise hides the window.
    f.setWindowState(Qt::WindowNoState);
    // The availability is asked at each minimise, not only at load, so the same window now hides.
    p.trayAvailable = true;
    f.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!f.isVisible());
}

// Quit closes the multi-collection dialog first, then asks through the main window's
// close; declined, the program and its icon stay.
void TestDesktopWiring::quitFromTheTray() {
    // The dialog is opened by its button and found by object name; the scripted answer decides
    // each quit question.
    Program p;
    Form1& f = p.load();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(p.play());
    QTest::mouseClick(f.solarTab()->viewer().collection().XPButton207, Qt::LeftButton);
    auto* downloads = f.findChild<QDialog*>(QStringLiteral("DownloadsForm"));
    QVERIFY(downloads && downloads->isVisible());
    QSignalSpy unloaded(&f, &Form1::unloaded);

    p.boxes.defaultAnswer = false;
    p.tray()->mQuit->trigger();
    // The dialog is closed even though the quit is then declined.
    QVERIFY(!downloads->isVisible());
    QCOMPARE(p.questions(), QStringList{"Quit?"});
    QVERIFY(f.isVisible());
    QCOMPARE(unloaded.count(), 0);
    QCOMPARE(f.player()->playState(), PlayState::Playing);
    QVERIFY(p.tray()->hasIcon());

    p.boxes.defaultAnswer = true;
    p.tray()->mQuit->trigger();
    QCOMPARE(p.questions().size(), 2);
    // Accepted, the second question unloads the form exactly once.
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.player()->playState(), PlayState::Stopped);
    QVERIFY(!p.tray()->hasIcon()); // the icon goes with the main window
}

// Altered signs bytes other than the served installer; OtherKey signs the right bytes with a key
// the program is not given; NoUpdate serves a list with nothing newer.
enum Signature { Good, Altered, OtherKey, NoUpdate };

// The signature column is an int, since the enum has no registered metatype.
void TestDesktopWiring::updateThroughTheProgram_data() {
    QTest::addColumn<bool>("fromTray");
    QTest::addColumn<int>("signature");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("notice");
    const QString refused = QStringLiteral("The update was not installed: ");
    QTest::newRow("delayed check, signed") << false << int(Good) << true << QString();
    QTest::newRow("tray, signed") << true << int(Good) << true << QString();
    QTest::newRow("delayed check, installer altered")
        << false << int(Altered) << false
        << refused + "the downloaded file does not match its signature.";
    QTest::newRow("tray, signed with another key")
        << true << int(OtherKey) << false
        << refused + "it was signed with a key this program does not trust.";
    QTest::newRow("tray, nothing newer")
        << true << int(NoUpdate) << false << QStringLiteral("No Updates available at present");
}

// The whole update path through the main window's wiring: a verified installer is started
// with the program's name, the player stops, the icon goes and the program's event loop
// ends without the shutdown; anything else starts nothing and the program goes on.
void TestDesktopWiring::updateThroughTheProgram() {
    // Only the first signer's public key goes into the settings, so the second one's signatures
    // are not trusted.
    QFETCH(bool, fromTray);
    QFETCH(int, signature);
    QFETCH(bool, ends);
    QFETCH(QString, notice);
    MinisignTestSigner signer;
    MinisignTestSigner other;
    QVERIFY(signer.isReady() && other.isReady());

    Program p;
    p.setIni("Update/PublicKey", signer.publicKeyLine());
    const QString ran = p.env.root() + QStringLiteral("/installer-ran.txt");
    // A shell script that writes its argument count and then each argument to a file, so the test
    // can see that it ran and with what.
    const QByteArray installer =
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + ran.toUtf8() + "'\n";
    p.server.setResponse(kList, body(signature == NoUpdate ? "1\r\n1\r\n10\r\n"
                                                           : "1\r\n1\r\n11\r\nSharper suns.\r\n"));
    p.server.setResponse(kInstaller, body(installer));
    // Altered signs the installer plus an extra line, so the signature cannot match the served
    // bytes.
    p.server.setResponse(kSignature,
                         body(signature == Altered    ? signer.sign(installer + "# changed\n")
                              : signature == OtherKey ? other.sign(installer)
                                                      : signer.sign(installer)));

    Form1& f = p.load();
    Answer answer;
    // With the default yes answer, every offered update is accepted.
    f.desktop()->updates().setOffer(&answer);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(p.play());
    QSignalSpy unloaded(&f, &Form1::unloaded);
    // The delayed path calls the start-up timer's handler directly, twice in a row, as load
    // stopped the timer.
    const auto check = [&] {
        if (fromTray) {
            p.tray()->CheckUpDates->trigger();
        } else {
            f.StartupTimer_Timer();
            f.StartupTimer_Timer();
        }
    };

    if (ends) {
        // As in the program: the check runs inside the application's event loop, which
        // the hand-off ends.
        QTimer::singleShot(0, &f, check);
        // Ends the loop with 7 after two minutes, so a hand-off that never ends it fails the
        // compare below instead of hanging the run.
        QTimer failsafe;
        failsafe.setSingleShot(true);
        connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        failsafe.start(120000);
        // The hand-off must end the event loop with code 0.
        QCOMPARE(QCoreApplication::exec(), 0);
        // The expected text is an argument count of one followed by that argument; the long
        // timeout covers the script running as a separate process.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(ran), QByteArray("1\n\\test_desktop_wiring\n"), 30000);
        QCOMPARE(f.player()->playState(), PlayState::Stopped);
        QVERIFY(!p.tray()->hasIcon());
        QVERIFY(!f.isVisible());
        // Ended without the shutdown: no unload, no closing animation.
        QCOMPARE(unloaded.count(), 0);
        // No fold ran, since the program ended without its shutdown.
        QVERIFY(!f.sharedState().Folding);
        // The handed-off update stores the fixed clock's time as the last update.
        QCOMPARE(f.settings().get("Last Update"), app::lastUpdateText(kNow));
        QVERIFY(p.notices().isEmpty());
    } else {
        // Refused and empty updates run synchronously, with no event loop needed.
        check();
        QCOMPARE(p.notices(), QStringList{notice});
        // No installer is left in the program's folder, and the script never ran.
        QVERIFY(!QFile::exists(p.env.path("Update.exe")));
        QVERIFY(!QFile::exists(ran));
        QCOMPARE(f.player()->playState(), PlayState::Playing);
        QVERIFY(p.tray()->hasIcon());
        QVERIFY(f.isVisible());
        QCOMPARE(unloaded.count(), 0);
        // Last Update stays unset when nothing was installed, so the checks remain due.
        QVERIFY(f.settings().get("Last Update").isEmpty());
    }
    // The offer is asked once for each row that has an update; the fetch itself succeeds in every
    // row.
    QCOMPARE(answer.offered.size(), signature == NoUpdate ? 0 : 1);
    QCOMPARE(f.sharedState().UpdateAvailable, signature != NoUpdate);
    QVERIFY(f.sharedState().UpdateFetchOk);
}

// The tray's About opens one About window; its link goes to the vendor's home page, the
// shipped site's index page when the vendor's server is the local copy.
void TestDesktopWiring::aboutFromTheTray() {
    // With the vendor server key removed, the program uses its default endpoint, which must be a
    // local file address.
    Program p;
    p.setIni("Endpoints/vendorServer", QVariant());
    Form1& f = p.load({"-quiet"});
    p.tray()->mAbout->trigger();
    AboutForm* about = f.desktop()->about().window();
    QVERIFY(about && about->isVisible());
    // A second trigger brings up the same window instead of making another.
    p.tray()->mAbout->trigger();
    QCOMPARE(f.desktop()->about().window(), about);
    QCOMPARE(f.findChildren<AboutForm*>().size(), 1);

    const QString vendor = platform::defaultEndpoint(QStringLiteral("vendorServer"));
    QVERIFY(QUrl(vendor).isLocalFile());
    Browser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    QTest::mouseClick(about->Label27, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(browser.opened.size(), 1);
    // The link is the local folder with index.html added, and that page must exist on disk.
    QCOMPARE(browser.opened.first().toLocalFile(),
             QUrl(vendor).toLocalFile() + QStringLiteral("/index.html"));
    QVERIFY(QFile::exists(browser.opened.first().toLocalFile()));

    // The window goes when the main window unloads.
    QPointer<AboutForm> watched = about;
    QVERIFY(f.close());
    // The guarded pointer clears when the window is deleted, which may happen later, hence the
    // retry.
    QTRY_VERIFY(!watched);
}

// The preference's tick writes the desktop's auto-start entry; clearing it removes it.
void TestDesktopWiring::autoStartThroughThePreference() {
    // The autostart entry lives under the temporary config folder, so the real desktop's entries
    // are untouched.
    Program p;
    Form1& f = p.load();
    QCheckBox* tick =
        f.prefsTab()->findChild<QCheckBox*>(QStringLiteral("AutoStartWithWindowsCheck"));
    QVERIFY(tick);
    const QString entry = p.env.config() + QStringLiteral("/autostart/Skyvane.desktop");
    QVERIFY(!QFile::exists(entry));

    tick->click();
    QVERIFY(tick->isChecked());
    QVERIFY(QFile::exists(entry));
    const QByteArray text = readAll(entry);
    // The entry starts the program with -quiet, the one argument list the start-up rules read as a
    // quiet start.
    QVERIFY2(text.contains("\nExec=" +
                           desktop::execArgument(QCoreApplication::applicationFilePath()).toUtf8() +
                           " -quiet\n"),
             text.constData());

    tick->click();
    QVERIFY(!tick->isChecked());
    QVERIFY(!QFile::exists(entry));
}

// The web engine flags and the shared GL contexts are set before QApplication is built, as Qt
// WebEngine needs; that is why the standard QTest main macro is not used.
int main(int argc, char** argv) {
    platform::prepareWebEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestDesktopWiring test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_wiring.moc"
