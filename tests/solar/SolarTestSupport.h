#pragma once

#include "platform/StatusPanels.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTcpServer>

#include <functional>

// Status bar of the tests: keeps every text written, panel by panel and in one log.
class RecordingStatus : public StatusPanels {
public:
    void setPanelText(int panel, const QString& text) override {
        m_panels[panel] = text;
        log.append(QString::number(panel) + u':' + text);
        if (onWrite)
            onWrite(panel, text);
    }
    QString panelText(int panel) const override { return m_panels.value(panel); }
    QStringList texts(int panel) const {
        QStringList out;
        const QString prefix = QString::number(panel) + u':';
        for (const QString& entry : log) {
            if (entry.startsWith(prefix))
                out.append(entry.mid(prefix.size()));
        }
        return out;
    }

    QStringList log;
    std::function<void(int, const QString&)> onWrite;

private:
    QHash<int, QString> m_panels;
};

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(bytes) == bytes.size();
}

// An address on 127.0.0.1 where nothing listens.
inline QString unreachableUrl(const QString& path = QStringLiteral("/file")) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}
