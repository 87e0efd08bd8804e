// The demo end to end: the local sky server, and the program started as the demo starts
// it (its own settings, application and home folders, every endpoint pointed at the
// server). The Solar tab is shown, its new images downloaded, and a live channel of the
// demo list played until its pictures appear.
#include "SkyServerProcess.h"
#include "app/AppServices.h"
#include "app/AppTestSupport.h"
#include "app/Form1.h"
#include "app/MainTabs.h"
#include "app/Startup.h"
#include "channels/TvTab.h"
#include "imaging/JpegBridge.h"
#include "imaging/cDIBSection.h"
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/PlayState.h"
#include "platform/SharedState.h"
#include "platform/StreamPlayer.h"
#include "platform/TabTable.h"
#include "platform/WebView.h"
#include "solar/CollectionIndex.h"
#include "solar/ImageDownloads.h"
#include "solar/SolarTab.h"
#include "solar/SolarViewer.h"
#include "solar/ViewerPicture.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Sets environment variables for the test's life and puts them back afterwards.
class EnvironmentOverride {
public:
    void set(const char* name, const QString& value) {
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value.toUtf8());
    }
    ~EnvironmentOverride() {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestDemoProgram : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    SkyServerProcess m_server;

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        const QString why = m_server.start(m_root.filePath(QStringLiteral("server")));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The server makes its streams with ffmpeg as it starts; the playlist answers once
        // they are ready. A loaded machine may take longer than one fetch waits.
        platform::HttpFetcher fetcher;
        QTRY_VERIFY_WITH_TIMEOUT(
            fetcher.DownloadFile(m_server.base() + QStringLiteral("/demo/tv/live.m3u8"),
                                 m_root.filePath(QStringLiteral("live.m3u8")),
                                 platform::TextListMaxBytes),
            150000);
    }

    void solarDownloadAndLiveChannel() {
        TempAppEnv env;
        QVERIFY(env.isValid());
        EnvironmentOverride environment;
        // "C:\" stands for the home folder, and the web engine keeps its profile in the
        // data and cache folders: all of them the test's own.
        environment.set("HOME", env.root() + QStringLiteral("/home"));
        environment.set("XDG_DATA_HOME", env.root() + QStringLiteral("/data"));
        environment.set("XDG_CACHE_HOME", env.root() + QStringLiteral("/cache"));
        QDir().mkpath(env.root() + QStringLiteral("/home"));

        // The settings the demo starts with: every endpoint at the server, the pictures
        // in a folder of the test's own, the delayed update checks left out.
        const QString soho = env.root() + QStringLiteral("/Soho/");
        QVERIFY(writeAll(env.settingsFile(), "[Data]\nSohoSavePath=" + soho.toUtf8() +
                                                 "\nAutoTV=False\nAutoUpdate=False\n\n" +
                                                 m_server.endpointsGroup()));
        // The demo's channel and site lists, fetched as the demo start fetches them.
        {
            platform::HttpFetcher fetcher;
            const QString vendor = m_server.base() + QStringLiteral("/download/skyvane/");
            for (const auto& [remote, local] : {std::pair{"channels.dat", "Channels.dat"},
                                                std::pair{"User channels.dat", "User Channels.dat"},
                                                std::pair{"sites.dat", "sites.dat"}}) {
                QVERIFY2(fetcher.DownloadFile(vendor + QLatin1String(remote),
                                              env.path(QLatin1String(local)),
                                              platform::TextListMaxBytes),
                         remote);
            }
        }

        ScriptedMessageBoxes boxes;
        boxes.defaultAnswer = true;
        RecordingAutoStart autoStart;
        Form1Services services;
        services.settingsFile = env.settingsFile();
        services.messages = &boxes;
        services.autoStart = &autoStart;
        services.trayAvailable = [] { return false; };

        // The program's own start: shipped files, web engine, main window, start pages.
        warmUpWhileSplashWaits();
        std::unique_ptr<Form1> form = runStartupSequence(nullptr, services);
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), 60000));

        // The Solar tab, as a click on its header shows it: the collection refresh
        // harvests the server's link pages and finds the last 48 hours' pictures new.
        QTabBar* bar = form->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs::Solar).center());
        QCOMPARE(form->tabs()->currentIndex(), int(tabs::Solar));
        SolarTab* solar = form->solarTab();
        QCOMPARE(solar->SatTypeCombo->currentText(), QStringLiteral("Soho EIT 171"));
        QCOMPARE(solar->SizeCombo->currentText(), QStringLiteral("Medium"));
        SharedState& state = form->sharedState();
        QCOMPARE(state.newImageCount, 48);
        QVERIFY(boxes.shown.isEmpty());

        // "Download New Images": every new picture fetched, converted and listed.
        QPushButton* download = solar->downloads().XPButton205;
        QCOMPARE(download->text(), QStringLiteral("Download New Images"));
        QTest::mouseClick(download, Qt::LeftButton);
        QCOMPARE(download->text(), QStringLiteral("Download New Images"));
        const QStringList jpegs =
            QDir(soho).entryList({QStringLiteral("Soho EIT 171 Medium *.jpg")}, QDir::Files);
        QCOMPARE(jpegs.size(), 48);
        QVERIFY(QDir(soho).entryList({QStringLiteral("*.gif")}, QDir::Files).isEmpty());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.lastText(), QStringLiteral("%1 New images downloaded").arg(jpegs.size()));
        QCOMPARE(state.collectionFileCount, int(jpegs.size()));
        QCOMPARE(solar->index().XPLV4->topLevelItemCount(),
                 int(jpegs.size()) + state.newImageCount);
        cDIBSection dib;
        QVERIFY(ReadJpegFile(dib, soho + jpegs.last()));
        QCOMPARE(dib.Width(), 512);
        QCOMPARE(solar->viewer().Picture2->picture().size(), QSize(512, 512));

        // Back on the TV tab, a live channel of the demo list picked from the selector.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs::OnlineTv).center());
        QCOMPARE(form->tabs()->currentIndex(), int(tabs::OnlineTv));
        QComboBox* channel = form->tvTab()->channelCombo();
        const int nasaTv = channel->findText(QStringLiteral("Nasa TV"));
        QVERIFY(nasaTv >= 0);
        emit channel->activated(nasaTv);
        StreamPlayer* player = form->player();
        QCOMPARE(player->source(), m_server.base() + QStringLiteral("/demo/tv/live.m3u8"));
        QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 60000);
        QVERIFY(player->hasVideo() != 0);
        QCOMPARE(player->length(), 0); // live: no length
        QTRY_VERIFY_WITH_TIMEOUT(player->framesShown() > 10, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(player->bandwidth() > 0, 60000);
        QCOMPARE(boxes.count(), 1);

        // Closed as a user closes it: asked, then the shutdown.
        QSignalSpy unloaded(form.get(), &Form1::unloaded);
        QVERIFY(form->close());
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.lastTitle(), QStringLiteral("Quit?"));
        QCOMPARE(unloaded.count(), 1);
        QCOMPARE(player->playState(), PlayState::Stopped);
        form.reset();
    }
};

int main(int argc, char** argv) {
    // As the program's own main() prepares the web engine and the application.
    platform::prepareWebEngineFlags();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Skyvane"));
    TestDemoProgram test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_demo_program.moc"
