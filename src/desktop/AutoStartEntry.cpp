/*
 * Writes and removes an XDG autostart desktop file that starts the program with "-quiet". The free
 * functions build the file's text: `stringValue` escapes a value, `execArgument` quotes a path for
 * the Exec line, and `autostartEntry` fills the fixed template. `AutoStartEntry` works out the
 * program path and the entry's location, then writes the file atomically or deletes it.
 */
#include "desktop/AutoStartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace desktop {

namespace {

// A string value of a desktop file: backslash and control characters escaped.
QString stringValue(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// Two layers of escaping. For example, `/a/$x` first becomes `"/a/\$x"`, then `stringValue`
// doubles the backslash, giving `"/a/\\$x"` in the file.
QString execArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return stringValue(quoted);
}

QByteArray autostartEntry(const QString& programPath) {
    // Only Exec gets the quoted form and the trailing "-quiet". TryExec takes the bare path with
    // only string-value escaping.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Skyvane\n"
                                        "Comment=Starts Skyvane in the notification area\n"
                                        "Exec=%1 -quiet\n"
                                        "TryExec=%2\n"
                                        "Icon=skyvane\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(programPath), stringValue(programPath));
    return text.toUtf8();
}

AutoStartEntry::AutoStartEntry(const QString& programPath, const QString& folder)
    : m_program(programPath), m_folder(folder) {}

QString AutoStartEntry::defaultFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored just like an unset one. For example, XDG_CONFIG_HOME=conf gives
    // ~/.config/autostart.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString AutoStartEntry::programPath() const {
    const QString program =
        m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
    // A relative path given to the constructor is resolved against the current directory at each
    // call.
    return QFileInfo(program).absoluteFilePath();
}

QString AutoStartEntry::entryPath() const {
    return (m_folder.isEmpty() ? defaultFolder() : m_folder) + QStringLiteral("/Skyvane.desktop");
}

bool AutoStartEntry::EnableAutoStart() {
    const QString path = entryPath();
    // The autostart folder may not exist yet on a fresh account, so it is created first.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // A native path, so QSaveFile itself rather than the data files' path-text helpers.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray content = autostartEntry(programPath());
    // On a short write, cancelWriting makes commit drop the temporary file, so any earlier entry
    // stays as it was.
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

bool AutoStartEntry::DisableAutoStart() {
    const QString path = entryPath();
    // The result of remove is not used. Success means no file is left afterwards, so an entry that
    // was never there also counts as success.
    QFile::remove(path);
    return !QFileInfo::exists(path);
}

} // namespace desktop
