#pragma once

#include "scope/ScopeArithmetic.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace scope {

struct InputDevice {
    QString name;
    QByteArray id;
};

// The sound input as the scope sees it. Nothing here waits for the device: blocks are
// collected as they arrive and the scope takes the newest one on its tick.
class AudioInput {
public:
    virtual ~AudioInput() = default;
    // The input devices that can deliver something the scope can show, the system's
    // default first.
    virtual QList<InputDevice> usableDevices() = 0;
    // Opens the device and starts recording, ending any recording before; false when
    // the device does not open.
    virtual bool start(const QByteArray& deviceId) = 0;
    // Ends recording and releases the device; start() may follow.
    virtual void stop() = 0;
    // The newest complete block that arrived since the last call; false (and `block`
    // unchanged) when none did.
    virtual bool takeBlock(Block& block) = 0;
};

} // namespace scope
