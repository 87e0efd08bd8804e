/*
 * Checks the vendor server for a newer version, offers it, downloads and verifies its installer,
 * and hands the process over to it. `CheckForUpdates` downloads the update list into a temporary
 * file, keeps a copy, parses it and asks the offer. On acceptance, `fetchVerifiedInstaller`
 * downloads the installer and its signature and checks them with `verifyFile`, and `handOver`
 * starts the installer and ends the program through the HandOff callbacks. The results reach other
 * code through `UpdateFetchOk` and `UpdateAvailable` in the shared state, and `m_running` keeps a
 * second check from starting inside a running one.
 */
#include "update/UpdateCheck.h"

#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/TextFile.h"
#include "update/UpdatesForm.h"
#include "update/VersionRule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>

namespace update {

namespace {

const QString kTitle = QStringLiteral("Skyvane");
const QString kListPath = QStringLiteral("/download/skyvane/ntvupdates.dat");
const QString kInstallerPath = QStringLiteral("/download/skyvane/update.exe");
const QString kSignaturePath = QStringLiteral("/download/skyvane/update.exe.minisig");
// An installer may be large, but not without bound; a signature file is a few lines.
constexpr qint64 kInstallerMaxBytes = qint64(512) << 20;
constexpr qint64 kSignatureMaxBytes = qint64(64) << 10;

void deleteIfPresent(const QString& path) {
    if (platform::FileExists(path))
        platform::DeleteFile(path);
}

} // namespace

QString builtInPublicKey() {
    return QStringLiteral(SKYVANE_UPDATE_PUBLIC_KEY);
}

// A non-empty `Update/PublicKey` in the settings file wins over the fallback; both are trimmed, so
// blanks alone count as no key.
QString configuredPublicKey(const platform::SettingsStore& settings, const QString& fallback) {
    // The store's own accessors serve the [Data] group; the key has a group of its own.
    const QSettings file(settings.fileName(), QSettings::IniFormat);
    const QString key = file.value(QStringLiteral("Update/PublicKey")).toString().trimmed();
    return key.isEmpty() ? fallback.trimmed() : key;
}

// Verified gives an empty text; the final return only serves values outside the enum.
QString refusalText(SignatureCheck check) {
    const QString lead = QStringLiteral("The update was not installed: ");
    switch (check) {
    case SignatureCheck::Verified:
        return {};
    case SignatureCheck::NoKey:
        return lead + QStringLiteral("no public key for checking its signature is set.");
    case SignatureCheck::BadKey:
        return lead + QStringLiteral("the public key for checking its signature is not valid.");
    case SignatureCheck::Malformed:
        return lead + QStringLiteral("its signature file is not valid.");
    case SignatureCheck::WrongKey:
        return lead + QStringLiteral("it was signed with a key this program does not trust.");
    case SignatureCheck::BadSignature:
        return lead + QStringLiteral("the downloaded file does not match its signature.");
    case SignatureCheck::BadTrustedComment:
        return lead + QStringLiteral("the trusted comment of its signature was altered.");
    case SignatureCheck::Unreadable:
        return lead + QStringLiteral("the downloaded file could not be read.");
    }
    return lead;
}

UpdateCheck::UpdateCheck(platform::HttpFetcher& fetcher, platform::SettingsStore& settings,
                         platform::MessageBoxes& messages, SharedState& state, HandOff handOff,
                         QWidget* parent)
    : m_fetcher(fetcher), m_settings(settings), m_messages(messages), m_state(state),
      m_handOff(std::move(handOff)), m_parent(parent),
      m_ownOffer(std::make_unique<UpdatesFormOffer>()), m_offer(m_ownOffer.get()),
      m_programFile(QCoreApplication::applicationFilePath()), m_defaultKey(builtInPublicKey()) {}

UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::setOffer(UpdateOffer* offer) {
    m_offer = offer ? offer : m_ownOffer.get();
}

void UpdateCheck::setProgramFile(const QString& path) {
    m_programFile = path;
}

void UpdateCheck::setDefaultPublicKey(const QString& key) {
    m_defaultKey = key;
}

void UpdateCheck::setParentWidget(QWidget* parent) {
    m_parent = parent;
}

void UpdateCheck::CheckForUpdatesFromTray() {
    if (m_running)
        return;
    // The message appears whenever `UpdateAvailable` is false afterwards, which includes a failed
    // download while the flag was already false.
    CheckForUpdates();
    if (!m_state.UpdateAvailable)
        m_messages.tellOk(m_parent, kTitle, QStringLiteral("No Updates available at present"));
}

void UpdateCheck::CheckForUpdates() {
    // The fetches let events run, so a tray command may arrive while a check runs.
    if (m_running)
        return;
    m_running = true;
    // The guard clears `m_running` on every return path below.
    const auto done = qScopeGuard([this] { m_running = false; });

    const QString temp = platform::appFile(QStringLiteral("ntvupdates.tmp"));
    // A leftover temporary file from an earlier run is removed before downloading over it.
    deleteIfPresent(temp);
    const QString vendor = m_settings.endpoint(QStringLiteral("vendorServer"));
    if (!m_fetcher.DownloadFile(vendor + kListPath, temp, platform::TextListMaxBytes)) {
        m_state.UpdateFetchOk = false;
        return;
    }
    QStringList lines;
    // The kept copy is written only when the temporary file was read.
    const bool copied =
        platform::readTextLines(temp, lines) &&
        platform::writeTextLines(platform::appFile(QStringLiteral("ntvupdates.dat")), lines);
    deleteIfPresent(temp);
    if (!copied) {
        m_state.UpdateFetchOk = false;
        return;
    }
    m_state.UpdateFetchOk = true;
    // Cleared here so that an earlier run's true doesn't outlive a list that offers nothing.
    m_state.UpdateAvailable = false;

    const std::optional<UpdateList> list = readUpdateList(lines);
    if (!list) {
        m_state.UpdateFetchOk = false;
        return;
    }
    if (!offersUpdate(*list, programVersion()))
        return;
    m_state.UpdateAvailable = true;
    if (!m_offer->offer(m_parent, offerText(*list)))
        return;

    if (fetchVerifiedInstaller())
        handOver();
}

bool UpdateCheck::fetchVerifiedInstaller() {
    // Removing old copies first means a failed download can't leave an earlier installer or
    // signature behind.
    deleteIfPresent(platform::appFile(QStringLiteral("Update.exe")));
    const QString signatureFile = platform::appFile(QStringLiteral("Update.exe.minisig"));
    deleteIfPresent(signatureFile);

    // Without a usable key nothing could be started, so nothing is fetched.
    const QString key = configuredPublicKey(m_settings, m_defaultKey);
    // Verified stands for "no key problem" here.
    const SignatureCheck keyProblem = key.isEmpty()          ? SignatureCheck::NoKey
                                      : !parsePublicKey(key) ? SignatureCheck::BadKey
                                                             : SignatureCheck::Verified;
    if (keyProblem != SignatureCheck::Verified) {
        m_messages.tellOk(m_parent, kTitle, refusalText(keyProblem),
                          platform::MessageIcon::Warning);
        return false;
    }

    const QString vendor = m_settings.endpoint(QStringLiteral("vendorServer"));
    const QString target = platform::appFile(QStringLiteral("Update.exe"));
    if (!m_fetcher.DownloadFile(vendor + kInstallerPath, target, kInstallerMaxBytes)) {
        m_state.UpdateFetchOk = false;
        m_messages.tellOk(m_parent, kTitle, QStringLiteral("Unable to download Update."));
        return false;
    }

    QByteArray signature;
    // A signature that downloads but can't be opened counts as not downloaded.
    bool haveSignature =
        m_fetcher.DownloadFile(vendor + kSignaturePath, signatureFile, kSignatureMaxBytes);
    if (haveSignature) {
        QFile f(platform::resolvePath(signatureFile));
        haveSignature = f.open(QIODevice::ReadOnly);
        signature = f.readAll();
    }
    // The signature file is removed in every case; its text is already in memory.
    deleteIfPresent(signatureFile);

    const SignatureCheck check =
        haveSignature ? verifyFile(target, signature, key) : SignatureCheck::Malformed;
    if (check != SignatureCheck::Verified) {
        deleteIfPresent(target);
        // Only a failed signature download marks the fetch as failed; a failed verification leaves
        // `UpdateFetchOk` as it was.
        if (!haveSignature)
            m_state.UpdateFetchOk = false;
        const QString why =
            haveSignature
                ? refusalText(check)
                : QStringLiteral("The update was not installed: its signature could not be "
                                 "downloaded.");
        m_messages.tellOk(m_parent, kTitle, why, platform::MessageIcon::Warning);
        return false;
    }
    // Only its owner may run or change it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

void UpdateCheck::handOver() {
    if (m_handOff.stopPlayer)
        m_handOff.stopPlayer();
    if (m_handOff.waitForBrowsers)
        m_handOff.waitForBrowsers();

    const QString installer = platform::appFile(QStringLiteral("Update.exe"));
    // The one argument is a backslash before the program file's name without its last suffix, e.g.
    // ".../app.exe" gives "\app".
    const QStringList arguments{u'\\' + QFileInfo(m_programFile).completeBaseName()};
    // Started with the program's folder as working directory, and not tied to this process.
    if (!QProcess::startDetached(installer, arguments, platform::appFolder())) {
        // Ending now would leave the user with neither the program nor the update.
        m_messages.tellOk(m_parent, kTitle, QStringLiteral("The update could not be started."),
                          platform::MessageIcon::Warning);
        return;
    }

    // The HandOff callback may supply the text; otherwise the current local time in ISO form is
    // used.
    const QString stamp = m_handOff.lastUpdateText
                              ? m_handOff.lastUpdateText()
                              : QDateTime::currentDateTime().toString(Qt::ISODate);
    m_settings.set(QStringLiteral("Last Update"), stamp);
    // The process ends without the usual shutdown, which would have written it.
    m_settings.flush();

    // Events keep running for one second before the tray icon goes and the process ends.
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();

    // Each HandOff callback is optional and skipped when unset.
    if (m_handOff.removeTrayIcon)
        m_handOff.removeTrayIcon();
    if (m_handOff.endProcess)
        m_handOff.endProcess();
}

} // namespace update
