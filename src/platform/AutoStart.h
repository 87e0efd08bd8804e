#pragma once

namespace platform {

// The program's entry in the desktop's auto-start list.
class AutoStart {
public:
    virtual ~AutoStart() = default;
    // True when the entry is as asked afterwards. Callers need not look: a failure
    // changes nothing else, and the preference keeps the user's choice.
    virtual bool EnableAutoStart() = 0;
    virtual bool DisableAutoStart() = 0;
};

} // namespace platform
