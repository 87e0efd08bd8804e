#pragma once

#include "platform/AutoStart.h"

// Start with the desktop, as the tests see it: counts the calls and changes nothing.
class RecordingAutoStart : public platform::AutoStart {
public:
    void EnableAutoStart() override { ++enabled; }
    void DisableAutoStart() override { ++disabled; }
    int enabled = 0;
    int disabled = 0;
};
