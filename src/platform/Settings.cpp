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

// QSettings reads almost anything as INI; a file with other content would be written
// over at the first change, so anything that is not sections, keys and comments counts
// as unreadable.
bool looksLikeIni(const QByteArray& bytes) {
    if (bytes.contains('\0'))
        return false;
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']'))
            continue;
        if (line.indexOf('=') > 0)
            continue;
        return false;
    }
    return true;
}

const QString kDataGroup = QStringLiteral("Data");
const QString kEndpointsGroup = QStringLiteral("Endpoints");
} // namespace

QString defaultEndpoint(const QString& id) {
    // The vendor's server has no public address yet: ".invalid" never resolves.
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("vendorServer"), QStringLiteral("http://www.skyvane.invalid")},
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

QString SettingsStore::defaultFilePath() {
    return configFolder() + QStringLiteral("/Skyvane.ini");
}

SettingsStore::SettingsStore(const QString& filePath) {
    const QString path = filePath.isEmpty() ? defaultFilePath() : filePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool readable = true;
    QFile existing(path);
    if (existing.exists()) {
        if (existing.open(QIODevice::ReadOnly))
            readable = looksLikeIni(existing.readAll());
        existing.close();
    }
    if (readable) {
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        readable = m_settings->status() != QSettings::FormatError;
    }
    if (!readable) {
        // Keep the unreadable file for the user instead of writing over it.
        m_formatError = true;
        m_settings.reset();
        const QString bad = path + QStringLiteral(".bad");
        QFile::remove(bad);
        QFile::rename(path, bad);
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::flush() { m_settings->sync(); }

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
