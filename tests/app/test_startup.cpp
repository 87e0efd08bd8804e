/*
 * Tests for startup and shutdown: TerminationSignals turning SIGTERM, SIGINT and SIGHUP into a Qt
 * signal; pauseBetweenPasses and WaitForBrowsers waiting on busy web views; and the built program,
 * run as a child process in bench mode. Local HTTP servers give slow or stalled pages, so the
 * waits can be timed. The helpers read /proc to find the program's child processes and check that
 * they end after SIGTERM.
 */
#include "app/AppServices.h"
#include "app/AppTestSupport.h"
#include "app/BrowserWait.h"
#include "app/Form1.h"
#include "app/TerminationSignals.h"
#include "platform/WebView.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"
#include "web/WebTabs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <ctime>

namespace {

// CPU time used by the calling thread in milliseconds; for example 1 s and 500000 ns give 1000.5.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// State letter of a process ('Z' once it has ended but is not collected), 0 when gone.
char processState(qint64 pid) {
    // Returns 0 when the stat file cannot be opened, as happens once the process is gone and
    // collected.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name is in parentheses and may itself hold spaces or ')', so the last ')' is
    // used; the state letter sits two bytes after it.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// Scans every numeric /proc entry and keeps those whose parent pid matches.
QList<qint64> childrenOf(qint64 parent) {
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // For "42 (a b) S 7 ...", the text after ") " is "S 7 ...", so field 1 is the parent pid
        // 7.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            children << pid;
    }
    return children;
}

// A zombie counts as ended, because only its own parent can collect it.
bool allEnded(const QList<qint64>& pids) {
    for (const qint64 pid : pids) {
        const char state = processState(pid);
        if (state != 0 && state != 'Z')
            return false;
    }
    return true;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void terminationSignalReachesEventLoop_data();
    void terminationSignalReachesEventLoop();
    void pauseEndsWithTheLoad();
    void waitForStalledViewSleeps();
    void benchModeRunsUntilTerminated();
};

void TestStartup::terminationSignalReachesEventLoop_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestStartup::terminationSignalReachesEventLoop() {
    QFETCH(int, signalNumber);
    struct sigaction before {};
    // The old disposition is saved to check that it is restored once TerminationSignals is gone.
    sigaction(signalNumber, nullptr, &before);
    {
        TerminationSignals termination;
        QVERIFY(termination.installed());
        QSignalSpy requested(&termination, &TerminationSignals::terminationRequested);
        QCOMPARE(::raise(signalNumber), 0); // would end the test without the handler
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), signalNumber);
        // A second signal is no longer caught: it takes the default action.
        struct sigaction now {};
        sigaction(signalNumber, nullptr, &now);
        // The handler resets the signal to its default action once the first signal has been
        // delivered.
        QVERIFY(now.sa_handler == SIG_DFL);
    }
    struct sigaction after {};
    sigaction(signalNumber, nullptr, &after);
    // Destroying TerminationSignals puts back whatever handler was installed before.
    QVERIFY(after.sa_handler == before.sa_handler);
}

void TestStartup::pauseEndsWithTheLoad() {
    TestHttpServer server;
    QVERIFY(server.listen());
    TestHttpServer::Response slow;
    slow.body = "<html><head><title>slow</title></head><body>late</body></html>";
    slow.contentType = "text/html";
    // The 400 ms delay keeps the view busy when the second pause starts.
    slow.delayMs = 400;
    server.setResponse("/slow", slow);

    WebView view;
    QElapsedTimer clock;
    clock.start();
    // With no view busy, the pause returns at once, well inside 30 s of its 60 s limit.
    app::pauseBetweenPasses({&view}, 60000);
    QVERIFY2(clock.elapsed() < 30000, "no view was busy: nothing to wait for");

    view.Navigate2(server.url("/slow"));
    QVERIFY(view.Busy());
    clock.restart();
    // Returns when the load ends, however long the pass may last.
    app::pauseBetweenPasses({&view}, 60000);
    QVERIFY(!view.Busy());
    QVERIFY(clock.elapsed() < 30000);
    QCOMPARE(view.LocationName(), QStringLiteral("slow"));
}

void TestStartup::waitForStalledViewSleeps() {
    TestHttpServer server;
    QVERIFY(server.listen());
    TestHttpServer::Response stall;
    stall.body = "<html><body>never</body></html>";
    stall.contentType = "text/html";
    // The stall lasts far longer than browserWaitLimitMs, so only the limit can end the wait.
    stall.delayMs = 600000;
    server.setResponse("/stall", stall);

    TempAppEnv env;
    RecordingAutoStart autoStart;
    Form1Services services;
    services.settingsFile = env.settingsFile();
    services.autoStart = &autoStart;
    services.browserWaitLimitMs = 1500;
    Form1 form(services);
    WebView* view = form.webTabs()->view(1);
    view->Navigate2(server.url("/stall"));
    QTRY_VERIFY(view->Busy());

    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuMs();
    form.WaitForBrowsers(false);
    const double cpu = threadCpuMs() - cpuBefore;
    const qint64 waited = wall.elapsed();
    QVERIFY(waited >= 1500); // the wait's limit, then the view is stopped
    QVERIFY(!view->Busy());
    // Polling without sleeping would keep this thread busy the whole time.
    QVERIFY2(cpu < 0.5 * double(waited),
             qPrintable(QStringLiteral("%1 ms of processor in %2 ms").arg(cpu).arg(waited)));
}

void TestStartup::benchModeRunsUntilTerminated() {
    TestHttpServer server;
    QVERIFY(server.listen());
    TempAppEnv env;
    // QFile does not create folders, so the settings folder is made first.
    QDir().mkpath(QFileInfo(env.settingsFile()).absolutePath());
    {
        QFile ini(env.settingsFile());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QByteArray text = "[Endpoints]\n";
        for (const char* id :
             {"vendorServer", "sohoServer", "kscVideoServer", "countdownServer", "trackingServer",
              "sightingsServer", "scienceServer", "heavensAboveServer", "nasaPortalServer"})
            text += QByteArray(id) + '=' + server.url(QString()).toUtf8() + '\n';
        ini.write(text);
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set in the child's environment only; with it, the program prints the report line matched
    // below.
    environment.insert(QStringLiteral("SKYVANE_BENCH_EXIT_AFTER_LOAD"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(SKYVANE_PROGRAM), {});
    QVERIFY(program.waitForStarted());

    static const QRegularExpression report(
        QStringLiteral("^skyvane-bench shown-ms=(-?\\d+) loaded-ms=(-?\\d+)$"));
    QRegularExpressionMatch match;
    QElapsedTimer clock;
    clock.start();
    // Reads stdout line by line for up to 90 s, waiting at most 1 s per try, and stops early on a
    // match or when the program exits.
    while (!match.hasMatch() && program.state() == QProcess::Running && clock.elapsed() < 90000) {
        if (!program.canReadLine() && !program.waitForReadyRead(1000))
            continue;
        while (program.canReadLine() && !match.hasMatch())
            match = report.match(QString::fromUtf8(program.readLine()).trimmed());
    }
    // On failure, the last 2000 bytes of stderr become the failure message.
    QVERIFY2(match.hasMatch(), program.readAllStandardError().right(2000).constData());
    const qint64 shown = match.captured(1).toLongLong();
    const qint64 loaded = match.captured(2).toLongLong();
    QVERIFY(shown > 0);       // the main window was painted
    QVERIFY(loaded >= shown); // and every view loaded afterwards

    // It stays to have its memory read.
    QTest::qWait(500);
    QCOMPARE(program.state(), QProcess::Running);
    // The children are listed while the program still runs, so that their ending can be checked
    // after termination.
    const QList<qint64> engineProcesses = childrenOf(program.processId());
    QVERIFY(!engineProcesses.isEmpty());

    program.terminate(); // SIGTERM
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(allEnded(engineProcesses), 15000);
}

int main(int argc, char** argv) {
    // The web engine flags and the shared OpenGL contexts attribute have to be set before the
    // QApplication is constructed.
    platform::prepareWebEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
