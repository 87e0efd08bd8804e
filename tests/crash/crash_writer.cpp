// Rewrites one kind of data file the program keeps, the way the program does, for the
// crash test: "<kind> <folder> A|B" writes that version once; "<kind> <folder> loop"
// writes B, A, B, ... until it is killed. It prints "looping" once the first write is
// done, then "<" before and ">" after every rewrite, so the test can tell whether its
// kill landed inside one. The folder holds the application folder (app/) and the
// settings (config/).
//
// To cover another data file, add a writer to writers() and a row to the test.
#include "channels/ChannelCatalogue.h"
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/TextFile.h"
#include "solar/SiteList.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TestHttpServer.h"
#include "update/UpdateCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// Long enough that a rewrite takes a while, different in every version.
QString filler(char version, int i, int length) {
    return QString(length, QChar(version == 'A' ? u'a' : u'b')) + QString::number(i);
}

void writeChannels(char version) {
    SharedState state;
    const int count = version == 'A' ? SharedState::MaxChannels : SharedState::MaxChannels / 2;
    for (auto* table : {&state.StandardChannels, &state.UserChannels}) {
        for (int i = 1; i <= count; ++i) {
            (*table)[i] = ChannelRecord{
                QStringLiteral("http://127.0.0.1/%1/%2").arg(version).arg(i),
                QStringLiteral("Channel %1%2").arg(version).arg(i), filler(version, i, 2000),
                QStringLiteral("False"), QStringLiteral("Radio")};
        }
    }
    state.StandardChannelCount = count;
    state.UserChannelCount = count;
    channels::ChannelCatalogue(state).save();
}

void writeSites(char version) {
    // The site list is rewritten from a fetched copy; the fetch is the local file here.
    QStringList lines;
    const int count = version == 'A' ? solar::kMaxSiteRecords : solar::kMaxSiteRecords / 3;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("http://127.0.0.1/%1.jpg").arg(i) << QStringLiteral(".jpg")
              << QStringLiteral("Site %1%2").arg(version).arg(i) << filler(version, i, 4000);
    const QByteArray fetched = platform::encodeLines(lines);
    SharedState state;
    solar::updateSiteList(
        state, QStringLiteral("http://127.0.0.1"), [&](const QString&, const QString& temp) {
            QFile f(temp);
            return f.open(QIODevice::WriteOnly) && f.write(fetched) == fetched.size();
        });
}

// The update list is rewritten by the update check from the copy it fetches from the
// vendor's server, here a loopback server of the writer's own. Neither version offers an
// update, so nothing but the list is touched.
struct UpdateRig {
    TestHttpServer server;
    std::unique_ptr<platform::SettingsStore> settings;
    std::unique_ptr<platform::HttpFetcher> fetcher;
    ScriptedMessageBoxes boxes;
    SharedState state;
    std::unique_ptr<update::UpdateCheck> check;
};

// Made at the first rewrite; main() ends it before the application object goes.
std::unique_ptr<UpdateRig>& updateRig() {
    static std::unique_ptr<UpdateRig> rig;
    return rig;
}

void writeUpdateList(char version) {
    std::unique_ptr<UpdateRig>& rig = updateRig();
    if (!rig) {
        rig = std::make_unique<UpdateRig>();
        UpdateRig* r = rig.get();
        if (!r->server.listen())
            std::exit(3);
        const QString ini = platform::SettingsStore::defaultFilePath();
        QDir().mkpath(QFileInfo(ini).absolutePath());
        platform::atomicReplace(
            ini, "[Endpoints]\nvendorServer=" + r->server.url({}).chopped(1).toUtf8() + '\n');
        r->settings = std::make_unique<platform::SettingsStore>();
        r->fetcher = std::make_unique<platform::HttpFetcher>(r->settings.get());
        r->check = std::make_unique<update::UpdateCheck>(*r->fetcher, *r->settings, r->boxes,
                                                         r->state, update::HandOff{});
    }
    QStringList lines = version == 'A' ? QStringList{"1", "1", "10"} : QStringList{"1", "0", "9"};
    for (int i = 0; i < (version == 'A' ? 300 : 200); ++i)
        lines << filler(version, i, 3000);
    TestHttpServer::Response list;
    list.contentType = "text/plain";
    list.body = platform::encodeLines(lines);
    rig->server.setResponse(QStringLiteral("/download/skyvane/ntvupdates.dat"), list);
    rig->check->CheckForUpdates();
    if (!rig->state.UpdateFetchOk || rig->state.UpdateAvailable || rig->boxes.count() > 0)
        std::exit(4);
}

void writeSettings(char version) {
    platform::SettingsStore store;
    const int count = version == 'A' ? 60 : 40;
    for (int i = 0; i < 60; ++i) {
        const QString key = QStringLiteral("Key%1").arg(i);
        if (i < count)
            store.set(key, filler(version, i, 3000));
        else
            store.remove(key);
    }
    store.flush();
}

void writeTextFile(char version) {
    QStringList lines;
    for (int i = 0; i < (version == 'A' ? 400 : 250); ++i)
        lines << filler(version, i, 2500);
    platform::writeTextLines(platform::appFile(QStringLiteral("data.txt")), lines);
}

// A plain truncate-and-write, as a check that the test sees a torn file when there is one.
void writeUnsafely(char version) {
    QFile f(platform::appFile(QStringLiteral("unsafe.txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (int i = 0; i < (version == 'A' ? 400 : 250); ++i)
            f.write(filler(version, i, 2500).toUtf8() + "\r\n");
    }
}

const QHash<QString, std::function<void(char)>>& writers() {
    static const QHash<QString, std::function<void(char)>> table = {
        {QStringLiteral("channels"), writeChannels}, {QStringLiteral("sites"), writeSites},
        {QStringLiteral("settings"), writeSettings}, {QStringLiteral("updates"), writeUpdateList},
        {QStringLiteral("textfile"), writeTextFile}, {QStringLiteral("unsafe"), writeUnsafely},
    };
    return table;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    qputenv("SKYVANE_HOME", (folder + QStringLiteral("/app")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/config")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    const auto writer = writers().value(QString::fromLocal8Bit(argv[1]));
    const QByteArray mode = argv[3];
    if (!writer)
        return 2;
    if (mode == "A" || mode == "B") {
        writer(mode.at(0));
        updateRig().reset();
        return 0;
    }
    if (mode != "loop")
        return 2;
    writer('B');
    std::printf("looping\n");
    std::fflush(stdout);
    // Unbuffered: a mark must be out before the rewrite it announces begins.
    const auto mark = [](char c) { return ::write(STDOUT_FILENO, &c, 1) == 1; };
    for (char version = 'A';; version = version == 'A' ? 'B' : 'A') {
        if (!mark('<'))
            return 1;
        writer(version);
        if (!mark('>'))
            return 1;
    }
}
