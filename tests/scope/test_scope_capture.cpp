// The scope on a real sound server: a private PulseAudio with a null sink whose monitor,
// remapped into an ordinary source, is the default input. A tone played into the sink must
// lift the meter. Skipped, with the reason, where no such server can run.
#include "platform/SharedState.h"
#include "scope/AudioScope.h"
#include "scope/QtAudioInput.h"
#include "scope/ScopeDrawing.h"
#include "scope/ScopeWidgets.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace scope;

namespace {

constexpr int kWaitMs = 30000; // generous: the machine may be busy with other tests

// 16-bit stereo WAV: a sine of `left` and `right` of full scale on each side.
bool writeTone(const QString& path, double seconds, double left, double right) {
    const int rate = 44100;
    const qint32 frames = qint32(seconds * rate);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    const qint32 dataBytes = frames * 4;
    out.writeRawData("RIFF", 4);
    out << qint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << qint32(16) << qint16(1) << qint16(2) << qint32(rate) << qint32(rate * 4) << qint16(4)
        << qint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (qint32 i = 0; i < frames; ++i) {
        const double s = std::sin(2 * M_PI * 440.0 * i / rate);
        out << qint16(std::lround(s * left * 32767)) << qint16(std::lround(s * right * 32767));
    }
    return out.status() == QDataStream::Ok;
}

} // namespace

class ScopeCaptureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void meterFollowsTheInput();

private:
    bool startTone();
    void stopTone();

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_player;
    QString m_serverAddress;
    QString m_paplay;
};

void ScopeCaptureTest::initTestCase() {
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    m_paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (pulseaudio.isEmpty() || m_paplay.isEmpty())
        QSKIP("pulseaudio or paplay is not installed (packages pulseaudio, pulseaudio-utils)");
    QVERIFY(m_dir.isValid());
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    const QString script = m_dir.filePath(QStringLiteral("server.pa"));
    QFile pa(script);
    QVERIFY(pa.open(QIODevice::WriteOnly));
    pa.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 "
                            "socket=%1\n"
                            "load-module module-null-sink sink_name=skyvane_tone\n"
                            "load-module module-remap-source master=skyvane_tone.monitor "
                            "source_name=skyvane_input "
                            "source_properties=device.description=SkyvaneInput\n"
                            "set-default-sink skyvane_tone\n"
                            "set-default-source skyvane_input\n")
                 .arg(socket)
                 .toUtf8());
    pa.close();
    QVERIFY(writeTone(m_dir.filePath(QStringLiteral("tone.wav")), 40, 0.8, 0.3));

    // Everything the server keeps goes to the temporary folder, apart from any session's.
    for (const char* sub : {"run", "home", "state"})
        QVERIFY(QDir(m_dir.path()).mkpath(QString::fromLatin1(sub)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(pulseaudio,
                   {QStringLiteral("-n"), QStringLiteral("-F"), script,
                    QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr")});
    if (!m_server.waitForStarted(kWaitMs))
        QSKIP("pulseaudio does not start here");

    // Up when its socket answers; a server that gives up says why.
    bool up = false;
    QLocalSocket probe;
    for (int i = 0; i < kWaitMs / 50 && !up; ++i) {
        if (m_server.state() != QProcess::Running)
            break;
        probe.connectToServer(socket);
        up = probe.waitForConnected(50);
        probe.abort();
        if (!up)
            QTest::qWait(50);
    }
    if (!up) {
        const QByteArray why = m_server.readAll().right(400);
        QSKIP(qPrintable(QStringLiteral("no private PulseAudio server can run here: %1")
                             .arg(QString::fromLocal8Bit(why))));
    }
    m_serverAddress = QStringLiteral("unix:") + socket;
    // Qt reaches the server when the first device is listed, after this.
    qputenv("PULSE_SERVER", m_serverAddress.toUtf8());
}

void ScopeCaptureTest::cleanupTestCase() {
    stopTone();
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(10000);
        }
    }
}

bool ScopeCaptureTest::startTone() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), m_serverAddress);
    m_player.setProcessEnvironment(env);
    // A short latency so that the sink hands the tone on in small steps.
    m_player.start(m_paplay, {QStringLiteral("--latency-msec=20"),
                              m_dir.filePath(QStringLiteral("tone.wav"))});
    return m_player.waitForStarted(kWaitMs);
}

void ScopeCaptureTest::stopTone() {
    if (m_player.state() == QProcess::NotRunning)
        return;
    m_player.kill();
    m_player.waitForFinished(10000);
}

void ScopeCaptureTest::meterFollowsTheInput() {
    SharedState state;
    state.ScopeOff = true;
    state.ScopeCapture = true;
    ScriptedMessageBoxes messages;
    QtAudioInput input;
    auto scope = std::make_unique<AudioScope>(state, input, messages);
    // The main window's screen timer.
    QTimer screen;
    screen.setInterval(25);
    connect(&screen, &QTimer::timeout, scope.get(), [&] {
        if (scope->tickRuns(false))
            scope->tick();
    });
    screen.start();

    scope->switchOn();
    QCOMPARE(messages.count(), 0);
    QVERIFY(!state.ScopeOff);
    QVERIFY(input.recording());
    QComboBox* list = scope->largeScope()->Combo1;
    QVERIFY(list->count() >= 1);
    QCOMPARE(list->itemText(0), QStringLiteral("SkyvaneInput"));

    // Louder on the left than on the right: 0.8 and 0.3 of full scale, about 102 and 38
    // steps above the midpoint.
    QVERIFY(startTone());
    QTRY_VERIFY_WITH_TIMEOUT(scope->levels().LevelLeft > 80, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(scope->levels().LevelRight > 20, kWaitMs);
    QVERIFY(scope->levels().LevelRight < 60);
    const QImage& meter = scope->meter()->canvas();
    const UnitScale s = meterScale(meter.size(), scope->meter()->twipsPerPixel());
    QTRY_COMPARE_WITH_TIMEOUT(meter.pixel(s.x(1), s.y(128 - 60)), LeftColour, kWaitMs);

    // Silence comes through as silence: the bars fall to nothing.
    stopTone();
    QTRY_COMPARE_WITH_TIMEOUT(scope->levels().LevelLeft, qint16(0), kWaitMs);

    // Off and on again: the input opens afresh and follows the tone again.
    scope->switchOff();
    QVERIFY(state.ScopeOff);
    QVERIFY(!input.recording());
    scope->switchOn();
    QVERIFY(!state.ScopeOff);
    QVERIFY(input.recording());
    QVERIFY(startTone());
    QTRY_VERIFY_WITH_TIMEOUT(scope->levels().LevelLeft > 80, kWaitMs);
    stopTone();

    screen.stop();
    scope.reset(); // the input is closed before the server goes
}

QTEST_MAIN(ScopeCaptureTest)
#include "test_scope_capture.moc"
