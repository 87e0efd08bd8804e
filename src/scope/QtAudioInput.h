#pragma once

#include "scope/AudioInput.h"
#include "scope/BlockAssembler.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>

class QAudioSource;
class QIODevice;

namespace scope {

// The sound input over Qt Multimedia (PulseAudio or PipeWire). Data is read when the
// device signals it, on the thread this object lives in, and never waited for.
class QtAudioInput : public QObject, public AudioInput {
    Q_OBJECT
public:
    explicit QtAudioInput(QObject* parent = nullptr);
    ~QtAudioInput() override;

    QList<InputDevice> usableDevices() override;
    bool start(const QByteArray& deviceId) override;
    void stop() override;
    bool takeBlock(Block& block) override;

    // The scope's own format when the device takes it, else the nearest one it offers
    // that can be converted; invalid when there is none.
    static QAudioFormat chooseFormat(const QAudioDevice& device);

    bool recording() const { return m_source != nullptr; }
    QAudioFormat format() const { return m_format; } // what the device delivers
    qint64 framesAssembled() const { return m_assembler.framesAssembled(); }

private:
    void readAvailable();

    QAudioSource* m_source = nullptr;
    QIODevice* m_io = nullptr;
    QAudioFormat m_format;
    BlockAssembler m_assembler;
};

} // namespace scope
