#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace platform {

// Lets pending events run, user input included: the program's fixed pumping points.
void DoEvents();

// Opens a web address in the user's browser.
bool openUrl(const QString& address);

// Starts a program without waiting and without a shell: arguments are passed as they are.
bool startDetached(const QString& program, const QStringList& arguments = {});

// True when the program is on the PATH or is an executable file.
bool programAvailable(const QString& program);

// Tells whether another instance of the program runs for this user. The first instance
// holds a lock in the runtime folder for as long as this object lives.
class InstanceLock {
public:
    explicit InstanceLock(const QString& name = QStringLiteral("Skyvane"));
    ~InstanceLock();
    bool anotherInstanceRunning() const { return m_other; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_other = false;
};

} // namespace platform
