/*
 * Implements the sound input over QAudioSource. usableDevices and start both pick each device's
 * format through chooseFormat; start opens a source with it and connects its readyRead to
 * readAvailable, which pushes everything readable into the BlockAssembler, and takeBlock hands out
 * the assembler's newest block. The source is a child of this object and is deleted in stop, which
 * start calls first and the destructor calls too, so one source at most records at a time.
 */
#include "scope/QtAudioInput.h"

#include <QAudioSource>
#include <QMediaDevices>

namespace scope {

QtAudioInput::QtAudioInput(QObject* parent) : QObject(parent) {}

QtAudioInput::~QtAudioInput() {
    stop();
}

QAudioFormat QtAudioInput::chooseFormat(const QAudioDevice& device) {
    if (device.isNull())
        return {};
    const QAudioFormat preferred = device.preferredFormat();
    // The first supported combination wins, rate first, then channels, then sample kind. Example:
    // a device taking only 48 000 Hz stereo Int16 fails every 33 075 try, then stereo UInt8 at 48
    // 000, and is given stereo Int16.
    for (const int rate : {SampleRate, preferred.sampleRate()}) {
        for (const int channels : {2, 1, preferred.channelCount()}) {
            for (const auto kind : {QAudioFormat::UInt8, QAudioFormat::Int16, QAudioFormat::Float,
                                    QAudioFormat::Int32}) {
                QAudioFormat f;
                f.setSampleRate(rate);
                f.setChannelCount(channels);
                f.setSampleFormat(kind);
                if (BlockAssembler::canConvert(f) && device.isFormatSupported(f))
                    return f;
            }
        }
    }
    return BlockAssembler::canConvert(preferred) ? preferred : QAudioFormat();
}

QList<InputDevice> QtAudioInput::usableDevices() {
    QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    const QAudioDevice preferred = QMediaDevices::defaultAudioInput();
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (devices.at(i).id() == preferred.id()) {
            // Moving the default to the front keeps it first in the list the scope shows.
            devices.move(i, 0);
            break;
        }
    }
    QList<InputDevice> usable;
    for (const QAudioDevice& d : std::as_const(devices)) {
        // Devices with no format the assembler can convert are left out of the list.
        if (chooseFormat(d).isValid())
            usable.append({d.description(), d.id()});
    }
    return usable;
}

bool QtAudioInput::start(const QByteArray& deviceId) {
    stop();
    QAudioDevice device;
    for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
        // An unknown id leaves `device` null; chooseFormat then returns an invalid format and
        // start fails.
        if (d.id() == deviceId)
            device = d;
    }
    const QAudioFormat format = chooseFormat(device);
    if (!format.isValid())
        return false;

    m_format = format;
    // Resetting here keeps frames of an earlier device out of the new ring.
    m_assembler.reset(format);
    m_source = new QAudioSource(device, format, this);
    // Small deliveries, so that each 25 ms tick finds a fresh block.
    m_source->setBufferSize(format.bytesForFrames(2 * FramesPerBlock));
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        // stop also deletes the source that failed.
        stop();
        return false;
    }
    connect(m_io, &QIODevice::readyRead, this, &QtAudioInput::readAvailable);
    return true;
}

void QtAudioInput::stop() {
    if (!m_source)
        return;
    if (m_io)
        disconnect(m_io, nullptr, this, nullptr);
    m_source->stop();
    delete m_source;
    m_source = nullptr;
    m_io = nullptr;
}

void QtAudioInput::readAvailable() {
    if (m_io)
        m_assembler.push(m_io->readAll());
}

bool QtAudioInput::takeBlock(Block& block) {
    return m_assembler.takeBlock(block);
}

} // namespace scope
