/*
 * Points the application's home and configuration environment variables at folders inside a
 * temporary directory for the lifetime of one object, and restores the previous values when it is
 * destroyed. Accessors derive every path from the temporary directory, and write places fixture
 * files into the application folder.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Gives a test its own application folder and settings folder, and puts the
// environment back as it was afterwards.
class TempAppEnv {
public:
    // The temporary directory member is built before this body runs, so home() and config()
    // already point inside it.
    TempAppEnv() {
        m_oldHome = qgetenv("SKYVANE_HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Whether each variable was set is recorded separately, since qgetenv gives an empty value
        // both for unset and for set-but-empty.
        m_hadHome = qEnvironmentVariableIsSet("SKYVANE_HOME");
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        QDir().mkpath(home());
        QDir().mkpath(config());
        qputenv("SKYVANE_HOME", home().toUtf8());
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
    }
    // Variables that were unset before are unset again rather than left empty.
    ~TempAppEnv() {
        if (m_hadHome)
            qputenv("SKYVANE_HOME", m_oldHome);
        else
            qunsetenv("SKYVANE_HOME");
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    // Copying is refused because two copies would each restore the environment and share one
    // directory.
    TempAppEnv(const TempAppEnv&) = delete;
    TempAppEnv& operator=(const TempAppEnv&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + QStringLiteral("/app"); }
    QString config() const { return m_dir.path() + QStringLiteral("/config"); }
    QString settingsFile() const { return config() + QStringLiteral("/Skyvane/Skyvane.ini"); }
    QString path(const QString& name) const { return home() + u'/' + name; }
    // Puts a file into the application folder, as a fixture of the test.
    bool write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        // True only when the file opened and every byte was written.
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
    bool m_hadHome = false, m_hadConfig = false;
};
