#pragma once

namespace platform {

// The program's entry in the desktop's auto-start list.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    virtual void EnableAutoStart() = 0;
    virtual void DisableAutoStart() = 0;
};

} // namespace platform
