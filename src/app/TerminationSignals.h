#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the process's termination signals (SIGTERM, SIGINT, SIGHUP) into a Qt signal on
// the user-interface thread, so the program can leave its event loop and end as after a
// normal run: windows and web engine processes closed, settings written. A second
// signal while the first is being handled ends the process at once. The handlers that
// were there before come back when the object is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    bool installed() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};
