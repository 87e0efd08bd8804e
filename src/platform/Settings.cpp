#include "platform/Settings.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QUrl>

namespace platform {

namespace {

// True when the file holds lines other than blanks, comments and section headers. Qt
// passes over such lines without a word; when it found no key at all, the file was
// something else (another encoding, another format) and is not written over.
bool hasUnreadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Lines as QSettings reads them: a lone CR ends one too.
    bytes.replace('\r', '\n');
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
            continue;
        return true;
    }
    return false;
}

const QString kDataGroup = QStringLiteral("Data");
const QString kEndpointsGroup = QStringLiteral("Endpoints");
} // namespace

QString defaultEndpoint(const QString& id) {
    if (id == QLatin1String("vendorServer")) {
        // The copy of the vendor's site shipped with the program, so its pages and lists
        // work offline; ".invalid" never resolves, should the copy be missing.
        const QString site = shippedSiteFolder();
        return site.isEmpty() ? QStringLiteral("http://www.skyvane.invalid")
                              : QUrl::fromLocalFile(site).toString(QUrl::FullyEncoded);
    }
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("sohoServer"), QStringLiteral("https://soho.nascom.nasa.gov")},
        {QStringLiteral("kscVideoServer"), QStringLiteral("https://science.ksc.nasa.gov")},
        {QStringLiteral("countdownServer"), QStringLiteral("https://science.ksc.nasa.gov")},
        {QStringLiteral("trackingServer"), QStringLiteral("https://spaceflight.nasa.gov")},
        {QStringLiteral("sightingsServer"), QStringLiteral("https://spaceflight.nasa.gov")},
        {QStringLiteral("scienceServer"), QStringLiteral("https://science.nasa.gov")},
        {QStringLiteral("heavensAboveServer"), QStringLiteral("https://www.heavens-above.com")},
        {QStringLiteral("nasaPortalServer"), QStringLiteral("https://www.nasa.gov")},
    };
    return defaults.value(id);
}

QString vendorHomePage(const QString& vendorServer) {
    // A folder has no index page of its own outside a web server.
    if (QUrl(vendorServer).isLocalFile())
        return vendorServer + QStringLiteral("/index.html");
    return vendorServer + u'/';
}

QString SettingsStore::defaultFilePath() {
    return configFolder() + QStringLiteral("/Skyvane.ini");
}

SettingsStore::SettingsStore(const QString& filePath) {
    const QString path = filePath.isEmpty() ? defaultFilePath() : filePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // Qt reads past what it does not understand (a byte-order mark, a stray line) and
    // keeps every key it found. Only a file it could take no key from is set aside, so
    // that the first change does not write over it.
    if (m_settings->allKeys().isEmpty() &&
        (m_settings->status() == QSettings::FormatError || hasUnreadLines(path))) {
        m_formatError = true;
        m_settings.reset();
        const QString bad = path + QStringLiteral(".bad");
        QFile::remove(bad);
        QFile::rename(path, bad);
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::flush() {
    m_settings->sync();
}

QString SettingsStore::fileName() const {
    return m_settings->fileName();
}

QString SettingsStore::get(const QString& key) const {
    if (key.isEmpty())
        return {};
    const QVariant v = m_settings->value(kDataGroup + u'/' + key);
    // A list-like value ("a, b") comes back as a string list: join it as it was written.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

void SettingsStore::set(const QString& key, const QString& value) {
    if (key.isEmpty())
        return;
    // QSettings writes the file when control returns to the event loop and on
    // destruction; a sync per key made SaveConfig rewrite the file twenty times.
    m_settings->setValue(kDataGroup + u'/' + key, value);
}

void SettingsStore::remove(const QString& key) {
    m_settings->remove(kDataGroup + u'/' + key);
}

QString SettingsStore::endpoint(const QString& id) const {
    const QString configured = m_settings->value(kEndpointsGroup + u'/' + id).toString().trimmed();
    if (!configured.isEmpty()) {
        const QUrl url(configured, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            QString s = configured;
            while (s.endsWith(u'/'))
                s.chop(1);
            return s;
        }
    }
    return defaultEndpoint(id);
}

} // namespace platform
