/*
 * Wraps Qt's desktop services: event pumping, opening addresses, detached program starts and
 * lookups, and a per-user lock file that tells the first running instance from later ones.
 */
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

void DoEvents() {
    // Does nothing before the application object exists, so early startup code may call it.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool openUrl(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

bool startDetached(const QString& program, const QStringList& arguments) {
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

bool programAvailable(const QString& program) {
    if (program.isEmpty())
        return false;
    // A name with a slash is taken as a path, a relative one from the current folder; a bare name
    // is looked up on the PATH.
    if (program.contains(u'/'))
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

InstanceLock::InstanceLock(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // Tests give each run its own config folder; the lock follows it so runs do not meet.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QString key = name;
    if (!config.isEmpty())
        key += u'-' + QString::number(qHash(config), 16);
    m_lock = std::make_unique<QLockFile>(dir + u'/' + key + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    // True whenever tryLock cannot take the lock at once, whatever the cause.
    m_other = !m_lock->tryLock(0);
}

InstanceLock::~InstanceLock() = default;

} // namespace platform
