// Nothing lost under a crash: a helper rewrites a data file over and over and is killed
// (SIGKILL) at random moments; every file must then hold one whole version.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

constexpr int kRounds = 40;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The writer's environment. Under AddressSanitizer it unwinds quickly and skips the leak
// check: it is killed, and full stacks at every allocation made it forty times slower.
QProcessEnvironment writerEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("ASAN_OPTIONS"))) {
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) +
                       QStringLiteral(":fast_unwind_on_malloc=1:detect_leaks=0"));
    }
    return env;
}

bool runOnce(const QString& kind, const QString& folder, const QString& version) {
    QProcess p;
    p.setProcessEnvironment(writerEnvironment());
    p.start(QStringLiteral(CRASH_WRITER), {kind, folder, version});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct KillRun {
    int rounds = 0;
    int midWrite = 0; // kills that landed inside a rewrite
    QString torn;     // first file found with neither version, with the round
};

// Starts the looping writer `rounds` times and kills it at a random moment after its
// first full write; checks every file against the two versions after each kill.
KillRun killRepeatedly(const QString& kind, const QString& root, const QStringList& files,
                       const QHash<QString, QByteArray>& versionA,
                       const QHash<QString, QByteArray>& versionB, int rounds, bool stopAtTorn) {
    KillRun run;
    QRandomGenerator rng(quint32(qHash(kind)));
    for (int round = 0; round < rounds; ++round) {
        QProcess writer;
        writer.setProcessEnvironment(writerEnvironment());
        writer.start(QStringLiteral(CRASH_WRITER), {kind, root, QStringLiteral("loop")});
        if (!writer.waitForStarted(30000))
            return run;
        QByteArray said;
        while (!said.contains("looping") && writer.waitForReadyRead(60000))
            said += writer.readAllStandardOutput();
        if (!said.contains("looping"))
            return run;
        // The moment of the crash: anywhere in the next few rewrites.
        QThread::usleep(rng.bounded(0, 30000));
        writer.kill();
        writer.waitForFinished(30000);
        ++run.rounds;
        said += writer.readAllStandardOutput();
        if (said.endsWith('<'))
            ++run.midWrite;

        for (const QString& f : files) {
            const QByteArray now = readFile(root + u'/' + f);
            if (now != versionA.value(f) && now != versionB.value(f) && run.torn.isEmpty())
                run.torn =
                    QStringLiteral("%1 after kill %2 (%3 bytes)").arg(f).arg(round).arg(now.size());
        }
        if (stopAtTorn && !run.torn.isEmpty())
            break;
    }
    return run;
}

QHash<QString, QByteArray> snapshot(const QString& root, const QStringList& files) {
    QHash<QString, QByteArray> out;
    for (const QString& f : files)
        out.insert(f, readFile(root + u'/' + f));
    return out;
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void rewriteSurvivesKill_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("channel lists")
            << "channels" << QStringList{"app/Channels.dat", "app/User Channels.dat"};
        QTest::newRow("site list") << "sites" << QStringList{"app/sites.dat"};
        QTest::newRow("settings") << "settings" << QStringList{"config/Skyvane/Skyvane.ini"};
        QTest::newRow("update list") << "updates" << QStringList{"app/ntvupdates.dat"};
        QTest::newRow("atomic replace") << "textfile" << QStringList{"app/data.txt"};
    }
    void rewriteSurvivesKill() {
        QFETCH(QString, kind);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        QVERIFY(runOnce(kind, root, QStringLiteral("B")));
        const auto versionB = snapshot(root, files);
        QVERIFY(runOnce(kind, root, QStringLiteral("A")));
        const auto versionA = snapshot(root, files);
        for (const QString& f : files) {
            QVERIFY2(!versionA.value(f).isEmpty() && versionA.value(f) != versionB.value(f),
                     qPrintable(f));
        }

        const KillRun run = killRepeatedly(kind, root, files, versionA, versionB, kRounds, false);
        qInfo("%s: %d kills, %d inside a rewrite", qPrintable(kind), run.rounds, run.midWrite);
        QCOMPARE(run.rounds, kRounds);
        QVERIFY2(run.torn.isEmpty(), qPrintable(run.torn));
        // The crashes did land inside rewrites, not only between them.
        QVERIFY2(run.midWrite > 0, "no kill landed while a file was being written");
    }

    // The check itself: a writer that truncates and writes in place is caught.
    void tornWriteIsSeen() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        const QStringList files{"app/unsafe.txt"};
        QVERIFY(runOnce(QStringLiteral("unsafe"), root, QStringLiteral("B")));
        const auto versionB = snapshot(root, files);
        QVERIFY(runOnce(QStringLiteral("unsafe"), root, QStringLiteral("A")));
        const auto versionA = snapshot(root, files);
        const KillRun run =
            killRepeatedly(QStringLiteral("unsafe"), root, files, versionA, versionB, 200, true);
        QVERIFY2(!run.torn.isEmpty(), "200 kills of an unsafe writer left no torn file");
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
