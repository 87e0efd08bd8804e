#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace platform {

// Per-user settings: application Skyvane, section "Data", text values only.
// Kept as an INI file, Skyvane/Skyvane.ini in the user's config folder.
class SettingsStore {
public:
    // An empty path means the default file for this user.
    explicit SettingsStore(const QString& filePath = {});
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A key never written reads as empty text.
    QString get(const QString& key) const;
    void set(const QString& key, const QString& value);
    void remove(const QString& key);
    // Writes pending changes to disk now (they are written anyway when control
    // returns to the event loop and when the store is destroyed).
    void flush();

    // Scheme and host of a remote endpoint: the override in group [Endpoints] when it
    // is a valid http(s) address, else the compiled-in default. No trailing "/".
    QString endpoint(const QString& id) const;

    // True when the file existed but Qt could read no key from it; it was set aside as
    // "<file>.bad" before anything was written over it.
    bool hadFormatError() const { return m_formatError; }
    QString fileName() const;

    static QString defaultFilePath();

private:
    std::unique_ptr<QSettings> m_settings;
    bool m_formatError = false;
};

// Compiled-in default for an endpoint identifier; empty text for an unknown one.
// `vendorServer` defaults to the shipped copy of the vendor's site (a file: address).
QString defaultEndpoint(const QString& id);

// The vendor's home page: `vendorServer` + "/", or the site's index.html when the
// server is the shipped copy.
QString vendorHomePage(const QString& vendorServer);

} // namespace platform
