#pragma once

#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/StatusPanels.h"
#include "solar/Catalogue.h"
#include "support/ClosedPort.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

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
    return QStringLiteral("http://127.0.0.1:%1%2").arg(closedPort()).arg(path);
}

// Points the program's solar server at `root` in the settings file, before they are read.
inline bool pointSohoServerAt(const TempAppEnv& env, const QString& root) {
    QDir().mkpath(env.config() + QStringLiteral("/Skyvane"));
    return writeFile(env.settingsFile(), "[Endpoints]\nsohoServer=" + root.toUtf8() + "\n");
}

// Every instrument and size page of the server answers this HTML.
inline void answerEveryPage(TestHttpServer& server, const QByteArray& html) {
    TestHttpServer::Response r;
    r.contentType = "text/html";
    r.body = html;
    for (const auto& inst : solar::instruments())
        for (const auto& size : solar::imageSizes())
            server.setResponse(solar::pageAddress({}, inst.displayName, size.word), r);
}

// Own application folder, a loopback server and the program's fetcher with a short
// time-out. Torn down bottom-up: the fetcher before its settings, the server before the folder.
struct FetchRig {
    TempAppEnv env;
    TestHttpServer server;
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<platform::HttpFetcher> fetcher;

    // "http://127.0.0.1:<port>", without the closing "/".
    QString root() const { return server.url(QString()).chopped(1); }

    // With `sohoEndpoint` the solar pages are fetched from this server.
    bool start(bool sohoEndpoint, const QString& timeoutSeconds = QStringLiteral("2")) {
        if (!env.isValid() || !server.listen())
            return false;
        if (sohoEndpoint && !pointSohoServerAt(env, root()))
            return false;
        settings = std::make_unique<platform::SettingsStore>();
        settings->set(QStringLiteral("FetchTimeout"), timeoutSeconds);
        fetcher = std::make_unique<platform::HttpFetcher>(settings.get());
        return true;
    }
};
