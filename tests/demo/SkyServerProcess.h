#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The local sky server (scripts/sky-server) as a child process on a free port of
// 127.0.0.1, keeping its drawn pictures and media in `dataDir`.
class SkyServerProcess {
public:
    ~SkyServerProcess() {
        m_process.kill();
        m_process.waitForFinished(30000);
    }

    // Starts the server and waits until it listens. Empty on success, else why not.
    QString start(const QString& dataDir) {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return QStringLiteral("python3 is needed for the sky server");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, {QStringLiteral(SKY_SERVER_SCRIPT), QStringLiteral("--port"),
                                 QStringLiteral("0"), QStringLiteral("--data-dir"), dataDir});
        if (!m_process.waitForStarted(30000))
            return QStringLiteral("the sky server did not start: ") + m_process.errorString();
        static const QRegularExpression listening(
            QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        QByteArray said;
        while (!listening.match(QString::fromUtf8(said)).hasMatch() &&
               m_process.waitForReadyRead(60000))
            said += m_process.readAllStandardOutput();
        const auto m = listening.match(QString::fromUtf8(said));
        if (!m.hasMatch())
            return QStringLiteral("the sky server did not listen: ") + QString::fromUtf8(said);
        m_base = m.captured(1);
        return {};
    }

    // "http://127.0.0.1:<port>"
    QString base() const { return m_base; }

    // The settings file's group that points every endpoint at the server.
    QByteArray endpointsGroup() const {
        QByteArray ini = "[Endpoints]\n";
        for (const char* id :
             {"vendorServer", "sohoServer", "kscVideoServer", "countdownServer", "trackingServer",
              "sightingsServer", "scienceServer", "heavensAboveServer", "nasaPortalServer"})
            ini += QByteArray(id) + '=' + m_base.toUtf8() + '\n';
        return ini;
    }

private:
    QProcess m_process;
    QString m_base;
};
