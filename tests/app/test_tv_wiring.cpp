// The TV tab's preview wall, channel editors and channel list updates as the main window
// wires them, over a loopback server that stands in for the vendor and the KSC stills.
#include "app/Form1.h"
#include "app/MainTabs.h"
#include "app/PrefsTab.h"
#include "channels/ChannelCatalogue.h"
#include "channels/ChannelListUpdate.h"
#include "channels/ChannelTree.h"
#include "channels/CustomDownloadsForm.h"
#include "channels/PreviewPanel.h"
#include "channels/TvTab.h"
#include "platform/Desktop.h"
#include "platform/Http.h"
#include "platform/StreamPlayer.h"
#include "platform/WebView.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "web/WebTabs.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Fixed clock handed to the form through Form1Services::now, so the wall's "Last Updated" label
// can be checked against platform::generalDateText of this same value.
const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 0, 0));

// Writes each field of each "a|b|c" string as its own CR LF line, in order, so an empty field
// becomes a bare CR LF; "x|Y||True|Z" gives five lines, the third empty. Unlike channelFile it
// does not pad a record to five fields.
QByteArray records(const QStringList& list) {
    QByteArray out;
    for (const QString& r : list)
        for (const QString& field : r.split(u'|'))
            out += field.toUtf8() + "\r\n";
    return out;
}

// An unreadable or missing file yields an empty array rather than an error, so a missing file
// compares equal to records of an empty list.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small solid image encoded as JPEG in memory; every preview still is served with it, so each
// wall picture decodes to a non-null image.
QByteArray jpeg() {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The standard list on disk: the middle record is the preview entry with an empty link, and the
// third is the channel that wall cell 3 is expected to start.
const QStringList kStandard = {"https://a.example/1|Nasa TV|news|True|Nasa",
                               "|--Nasa Channels Preview--||True|--Nasa Channels Preview--",
                               "https://a.example/3|Nasa LC39 (Channel 3)|pad|True|Nasa"};

// The main window over its own folders, the loopback server as vendor and still server.
struct Program {
    // Temporary folders for the settings file and channel files; write() and path() resolve inside
    // it.
    TempAppEnv env;
    // Loopback server that answers both as vendor, for channel lists, and as still server, for the
    // preview wall.
    TestHttpServer server;
    // Scripted answers for the form's message boxes; tests set answers before load() and read
    // shown afterwards.
    ScriptedMessageBoxes boxes;
    // Null until load(); the destructor only tears down a form that was actually created.
    std::unique_ptr<Form1> form;

    // Files, still responses and settings are all in place before load(), because Form_Load reads
    // them. Both endpoints point at the loopback root with its last character dropped by
    // chopped(1).
    Program() {
        write("loading.htm", "<html><head><title>loading</title></head></html>");
        write("nasapreview.htm", "<html><head><title>previews</title></head></html>");
        write("Channels.dat", records(kStandard));
        write("User Channels.dat", {});
        server.listen();
        TestHttpServer::Response still;
        still.contentType = "image/jpeg";
        still.body = jpeg();
        for (const channels::PreviewCell& cell : channels::previewCells())
            server.setResponse(QString::fromUtf8(cell.stillPath), still);
        QSettings ini(env.settingsFile(), QSettings::IniFormat);
        ini.setValue("Data/AutoTV", "0");
        ini.setValue("Data/AutoUpdate", "1");
        ini.setValue("Data/AutoDownloadChannels", "1");
        ini.setValue("Endpoints/vendorServer", server.url(QString()).chopped(1));
        ini.setValue("Endpoints/kscVideoServer", server.url(QString()).chopped(1));
    }
    // Stops the player before hiding and destroying the form, so playback is halted before the
    // window goes away.
    ~Program() {
        if (form) {
            form->player()->stop();
            form->hide();
            form.reset();
        }
    }
    void write(const QString& name, const QByteArray& bytes) const { env.write(name, bytes); }
    // Builds the form over injected services: the temporary settings file, the scripted boxes, the
    // fixed clock and no tray. Form_Load must run before the startup timer exists to be stopped.
    Form1& load() {
        Form1Services s;
        s.settingsFile = env.settingsFile();
        s.messages = &boxes;
        s.now = [] { return kNow; };
        s.trayAvailable = [] { return false; };
        form = std::make_unique<Form1>(s);
        form->Form_Load();
        form->startupTimer()->stop(); // the tests run the delayed checks themselves
        form->show();
        return *form;
    }
    // Sums requests across every preview cell's still path; the wall test expects 8 after one
    // refresh and 16 after two.
    int stillRequests() const {
        int n = 0;
        for (const channels::PreviewCell& cell : channels::previewCells())
            n += server.requestCount(QString::fromUtf8(cell.stillPath));
        return n;
    }
    // Exact, recursive match, so a channel is found under any group of the TV tab's tree.
    bool inTree(const QString& name) const {
        return !form->tvTab()
                    ->treeView()
                    ->findItems(name, Qt::MatchExactly | Qt::MatchRecursive)
                    .isEmpty();
    }
};

// Runs `act` on the modal dialog the next call opens, then closes it.
void whenModal(QStringList& seen, std::function<void(QWidget*)> act = {}) {
    // The zero-delay shot is queued, so it runs only once the next call enters its modal loop. It
    // logs the dialog's objectName, or "none" if nothing is modal, then runs act and closes the
    // dialog. seen is captured by reference and must outlive that call.
    QTimer::singleShot(0, qApp, [&seen, act] {
        QWidget* modal = QApplication::activeModalWidget();
        seen << (modal ? modal->objectName() : QStringLiteral("none"));
        if (modal && act)
            act(modal);
        if (modal)
            modal->close();
    });
}

} // namespace

class TestTvWiring : public QObject {
    Q_OBJECT
private slots:
    void previewWallInTheProgram();
    void editChannelListRebuildsTheTree();
    void f12OpensTheEditor();
    void delayedChecksUpdateTheStandardList_data();
    void delayedChecksUpdateTheStandardList();
    void keySequenceOpensCustomDownloads();
};

// Drives the wall through the main window: selector entry, hidden preview view, then a cell click.
void TestTvWiring::previewWallInTheProgram() {
    Program p;
    Form1& f = p.load();
    channels::PreviewPanel* wall = f.previewWall();
    QVERIFY(wall);
    QCOMPARE(wall->parentWidget(), f.tvTab());
    // Start-up enables the timer; its first tick finds the wall closed.
    QVERIFY(wall->refreshTimer()->isActive());
    // The wall refreshes itself every 20 seconds once shown.
    QCOMPARE(wall->refreshTimer()->interval(), 20000);

    // The selector's preview entry opens the wall over the player's area.
    QSignalSpy refreshed(wall, &channels::PreviewPanel::refreshed);
    QComboBox* combo = f.tvTab()->channelCombo();
    const int preview = combo->findText(channels::PreviewEntry);
    QVERIFY(preview >= 0);
    combo->setCurrentIndex(preview);
    // setCurrentIndex does not emit activated, so the test emits it itself to stand for the user's
    // choice.
    emit combo->activated(preview);
    QVERIFY(f.sharedState().PreviewShown);
    QVERIFY(wall->isVisible());
    // Stills arrive over HTTP, so the refresh is awaited with a generous timeout rather than
    // checked at once.
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, 30000);
    QCOMPARE(p.stillRequests(), 8);
    QVERIFY(!wall->picture(1)->picture().isNull());
    QCOMPARE(wall->updateLabel()->text(),
             QStringLiteral("Last Updated ") + platform::generalDateText(kNow));

    // The hidden preview view's completed downloads refresh it.
    emit f.webTabs()->previewView()->DownloadComplete();
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 2, 30000);
    QCOMPARE(p.stillRequests(), 16);

    // A cell starts its channel and the wall closes.
    QTest::mouseClick(wall->picture(3), Qt::LeftButton);
    QCOMPARE(combo->currentText(), QStringLiteral("Nasa LC39 (Channel 3)"));
    QCOMPARE(f.player()->source(), QStringLiteral("https://a.example/3"));
    QVERIFY(!wall->isVisible());
    QVERIFY(!f.sharedState().PreviewShown);
}

// The channel list dialog is modal. The user file is rewritten while it is open, and the tree
// shows the new channel afterwards, so the tree is rebuilt from disk after the dialog closes.
void TestTvWiring::editChannelListRebuildsTheTree() {
    Program p;
    Form1& f = p.load();
    QVERIFY(!p.inTree("Added Meanwhile"));
    QStringList seen;
    whenModal(seen, [&p](QWidget* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Ammend Channels"));
        p.write("User Channels.dat", records({"https://u.example|Added Meanwhile||False|Radio"}));
    });
    // This Prefs-tab button opens the "ShowChannels" dialog, which whenModal records and closes.
    QTest::mouseClick(f.prefsTab()->findChild<QPushButton*>("XPButton2017"), Qt::LeftButton);
    QCOMPARE(seen, QStringList{"ShowChannels"});
    QVERIFY(p.inTree("Added Meanwhile"));
}

void TestTvWiring::f12OpensTheEditor() {
    Program p;
    Form1& f = p.load();
    f.tabs()->setCurrentWidget(f.prefsTab());
    QStringList seen;
    whenModal(seen);
    // F12 released on a Prefs-tab child opens the stand-alone "EditChannels" editor.
    QTest::keyRelease(f.prefsTab()->findChild<QCheckBox*>("KeepOnTopCheck"), Qt::Key_F12);
    QCOMPARE(seen, QStringList{"EditChannels"});
}

// Only when both settings are "1" do the delayed checks fetch and install the published channel
// list.
void TestTvWiring::delayedChecksUpdateTheStandardList_data() {
    QTest::addColumn<QString>("autoUpdate");
    QTest::addColumn<QString>("autoDownloadChannels");
    QTest::addColumn<bool>("updated");
    QTest::newRow("both on") << "1"
                             << "1" << true;
    QTest::newRow("channel downloads off") << "1"
                                           << "0" << false;
    QTest::newRow("updates off") << "0"
                                 << "1" << false;
}

void TestTvWiring::delayedChecksUpdateTheStandardList() {
    QFETCH(QString, autoUpdate);
    QFETCH(QString, autoDownloadChannels);
    QFETCH(bool, updated);
    Program p;
    {
        QSettings ini(p.env.settingsFile(), QSettings::IniFormat);
        ini.setValue("Data/AutoUpdate", autoUpdate);
        ini.setValue("Data/AutoDownloadChannels", autoDownloadChannels);
    }
    // The published list is the current standard list plus one new record, so a successful update
    // changes Channels.dat.
    const QStringList published = kStandard + QStringList{"https://a.example/4|Jazz||True|Radio"};
    TestHttpServer::Response list;
    list.body = records(published);
    p.server.setResponse("/download/skyvane/channels.dat", list);
    // The first message box is answered yes; in the update case it is the "New Channels" prompt,
    // parented to the main window.
    p.boxes.answers = {true};
    Form1& f = p.load();
    // Two manual ticks stand in for the stopped startup timer; the check below expects exactly one
    // list download across them.
    f.StartupTimer_Timer();
    f.StartupTimer_Timer();
    if (!updated) {
        QCOMPARE(p.server.requestCount("/download/skyvane/channels.dat"), 0);
        QVERIFY(p.boxes.shown.isEmpty());
        QCOMPARE(readAll(p.env.path("Channels.dat")), records(kStandard));
        return;
    }
    QCOMPARE(p.server.requestCount("/download/skyvane/channels.dat"), 1);
    QCOMPARE(p.boxes.shown.value(0).message.title, QStringLiteral("New Channels"));
    QCOMPARE(p.boxes.shown.value(0).parent.data(), static_cast<QWidget*>(&f));
    QVERIFY(f.sharedState().ChannelUpdateOk);
    QCOMPARE(readAll(p.env.path("Channels.dat")), records(published));
    // The download goes through a channels.tmp file, which must be gone once the update has been
    // installed.
    QVERIFY(!QFile::exists(p.env.path("channels.tmp")));
}

void TestTvWiring::keySequenceOpensCustomDownloads() {
    Program p;
    TestHttpServer::Response list;
    // The custom downloads form fetches this user list; its one record should reach both the tree
    // and the Prefs start-channel combo.
    list.body = records({"https://u.example/club|Club Radio|talks|False|Radio"});
    p.server.setResponse("/download/skyvane/User channels.dat", list);
    p.boxes.answers = {true};
    Form1& f = p.load();
    QLineEdit* edit = f.tvTab()->channelCombo()->lineEdit();
    edit->setFocus();
    // Typing this word into the selector's editable line opens the custom downloads form.
    QTest::keyClicks(edit, "quokka");
    auto* form = qobject_cast<channels::CustomDownloadsForm*>(f.customDownloadsForm());
    QVERIFY(form);
    // The form appears asynchronously after typing, so visibility is polled.
    QTRY_VERIFY(form->isVisible());
    QTest::mouseClick(form->downloadButton, Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(p.inTree("Club Radio"));
    QVERIFY(f.prefsTab()->startChannelCombo()->findText("Club Radio") >= 0);
    QCOMPARE(p.boxes.shown.last().message.text,
             QStringLiteral("New Channels Downloaded Successfully"));
    // Downloading custom channels leaves a .bak copy of the previous user file beside it.
    QVERIFY(QFile::exists(p.env.path("User Channels.dat.bak")));
}

int main(int argc, char** argv) {
    // Web engine flags and OpenGL context sharing must be set before the QApplication is
    // constructed.
    platform::prepareWebEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestTvWiring test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_tv_wiring.moc"
