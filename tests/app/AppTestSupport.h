#pragma once

#include "platform/AutoStart.h"

// Start with the desktop, as the tests see it: counts the calls and changes nothing.
class RecordingAutoStart : public platform::AutoStart {
public:
    bool EnableAutoStart() override {
        ++enabled;
        return true;
    }
    bool DisableAutoStart() override {
        ++disabled;
        return true;
    }
    int enabled = 0;
    int disabled = 0;
};
