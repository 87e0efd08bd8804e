/*
 * Tests desktop::AutoStartEntry, which writes and removes a desktop entry in the XDG autostart
 * folder, and desktop::execArgument, which quotes a program path for that entry's Exec line.
 * TempAppEnv gives each test a throwaway configuration folder. The round-trip test checks the
 * written file with desktop-file-validate, starts it through gio launch, and checks the program
 * received exactly the argument -quiet; enabling twice must write identical bytes and disabling
 * twice must both succeed.
 */
#include "desktop/AutoStartEntry.h"
#include "support/TempAppEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Returns empty when the file cannot be opened, so a missing file compares unequal to the expected
// content instead of failing here.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// desktop-file-validate's verdict: empty when the file passes.
QString validationErrors(const QString& path) {
    // A missing tool or a run that does not end within 60 seconds is returned as a message, so the
    // test fails with the reason rather than passing silently.
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        return QStringLiteral("desktop-file-validate (desktop-file-utils) is not installed");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(validator, {path});
    if (!p.waitForFinished(60000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString out = QString::fromUtf8(p.readAll());
    // Passes only on exit code 0 with no word "error" in the merged output, so warnings alone do
    // not fail the test.
    return p.exitCode() == 0 && !out.contains(QLatin1String("error")) ? QString() : out;
}

} // namespace

class TestAutoStart : public QObject {
    Q_OBJECT

private slots:
    void defaultPlace() {
        TempAppEnv env;
        desktop::AutoStartEntry entry;
        // The entry path follows env.config(), and a default-built entry points at the running
        // test binary.
        QCOMPARE(entry.entryPath(), env.config() + QStringLiteral("/autostart/Skyvane.desktop"));
        QCOMPARE(entry.programPath(), QCoreApplication::applicationFilePath());
        // The same entry object then reports a path under ~/.config, so the path is worked out at
        // each call, not fixed at construction.
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(entry.entryPath(),
                 QDir::homePath() + QStringLiteral("/.config/autostart/Skyvane.desktop"));
    }

    void execArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written"); // as it stands in the file
        QTest::newRow("plain") << "/usr/bin/skyvane"
                               << "\"/usr/bin/skyvane\"";
        QTest::newRow("spaces") << "/opt/Sky Vane/skyvane"
                                << "\"/opt/Sky Vane/skyvane\"";
        // Inside the double quotes a quote, dollar, backtick or backslash gets a backslash, and
        // every backslash is then doubled again, so /a"b is written in the file as quote, /a, two
        // backslashes, quote, b, quote; a percent is doubled instead, since % starts a field code
        // in Exec.
        QTest::newRow("double quote") << "/a\"b"
                                      << "\"/a\\\\\"b\"";
        QTest::newRow("dollar and backtick") << "/a$b`c"
                                             << "\"/a\\\\$b\\\\`c\"";
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\"";
        QTest::newRow("percent") << "/50%/x"
                                 << "\"/50%%/x\"";
    }
    void execArgument() {
        QFETCH(QString, argument);
        QFETCH(QString, written);
        QCOMPARE(desktop::execArgument(argument), written);
    }

    // Ticking writes an entry that a desktop starts the program from; unticking removes it.
    void tickAndUntick_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain folder") << "bin";
        QTest::newRow("folder with spaces") << "Sky Vane/my programs";
        // Quote, dollar, backtick, backslash, semicolon, ampersand and pipe in the folder name
        // must all reach the program unchanged.
        QTest::newRow("shell characters") << "it's \"$HOME\" `x` a\\b; &|";
    }
    void tickAndUntick() {
        QFETCH(QString, folder);
        TempAppEnv env;
        QVERIFY(env.isValid());
        const QString programDir = env.root() + u'/' + folder;
        QVERIFY(QDir().mkpath(programDir));
        const QString program = programDir + QStringLiteral("/skyvane");
        const QString ran = env.root() + QStringLiteral("/ran.txt");
        {
            // Stands in for the program: writes the arguments it was given.
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes its argument count and then each argument on its own line, so 1
            // then -quiet means exactly one argument arrived.
            script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + ran.toUtf8() + "'\n");
            script.close();
            // Owner execute permission is needed for the entry's Exec to run the script.
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }

        desktop::AutoStartEntry entry(program);
        QVERIFY(entry.EnableAutoStart());
        const QString path = env.config() + QStringLiteral("/autostart/Skyvane.desktop");
        QVERIFY(QFile::exists(path));
        const QByteArray first = readAll(path);
        const QString errors = validationErrors(path);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        // How a desktop session starts it: GLib parses Exec= without a shell.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        QVERIFY2(!gio.isEmpty(), "gio (libglib2.0-bin) is not installed");
        QProcess launch;
        launch.setProcessChannelMode(QProcess::MergedChannels);
        launch.start(gio, {QStringLiteral("launch"), path});
        QVERIFY(launch.waitForFinished(60000));
        QVERIFY2(launch.exitCode() == 0, launch.readAll().constData());
        // gio may return before the script has written its file, so the file is polled for up to
        // 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(ran), QByteArray("1\n-quiet\n"), 30000);

        // Enabling over an existing entry must rewrite it byte for byte the same.
        QVERIFY(entry.EnableAutoStart());
        QCOMPARE(readAll(path), first);

        QVERIFY(entry.DisableAutoStart());
        QVERIFY(!QFile::exists(path));
        // Removing an entry that is already gone still reports success.
        QVERIFY(entry.DisableAutoStart());
    }
};

QTEST_GUILESS_MAIN(TestAutoStart)
#include "test_autostart.moc"
