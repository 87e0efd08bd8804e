#pragma once

#include "scope/AudioInput.h"

#include <QList>

// A sound input fed by the test: no device can run headless on every machine.
class FakeAudioInput : public scope::AudioInput {
public:
    QList<scope::InputDevice> devices;
    bool opens = true;
    QList<scope::Block> arrived; // blocks delivered since the last take, oldest first
    int starts = 0;
    int stops = 0;
    int takes = 0;
    QByteArray startedId;
    bool recording = false;

    QList<scope::InputDevice> usableDevices() override { return devices; }
    bool start(const QByteArray& id) override {
        ++starts;
        startedId = id;
        recording = opens;
        return opens;
    }
    void stop() override {
        ++stops;
        recording = false;
    }
    bool takeBlock(scope::Block& block) override {
        ++takes;
        if (!recording || arrived.isEmpty())
            return false;
        block = arrived.last();
        arrived.clear();
        return true;
    }
};
