#pragma once

#include "scope/ScopeArithmetic.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QComboBox;
class QWidget;
struct SharedState;
namespace platform {
class MessageBoxes;
}

namespace scope {

class AudioInput;
class ScopeMixedSmall;
class ScopeVU;
class VUForm;

// The audio scope: the small scope and meter (to be placed on the status bar), the large
// window, and the sound input behind them. The main window drives it:
//  - Ctrl+S: switchOn() while `ScopeOff` is true, switchOff() otherwise (or toggle());
//  - every tick of `ScreenTimer`, when tickRuns(minimised) allows: the starfield's frame,
//    then tick();
//  - at shutdown: closeLargeScope().
// The player's state sets `ScopeCapture`; this class only reads it.
class AudioScope : public QObject {
    Q_OBJECT
public:
    // `smallParent` receives the small scope and the meter (the status bar; may be null and
    // set later); the large window is a top-level window of its own.
    AudioScope(SharedState& state, AudioInput& input, platform::MessageBoxes& messages,
               QWidget* smallParent = nullptr, QObject* parent = nullptr);
    ~AudioScope() override;

    ScopeMixedSmall* smallScope() const; // `ScopeMixedSmall`
    ScopeVU* meter() const;              // `ScopeVU`
    VUForm* largeScope() const;          // `VUForm`

    enum class OpenResult {
        NoDevice,  // the message was shown; nothing records
        NotOpened, // a device is listed but did not open; the scope shows what it last had
        Recording,
    };
    // Lists the usable input devices into `list` and starts recording on the first.
    OpenResult OpenCapture(QComboBox& list);

    // Ctrl+S. On: opens the input through the large window's device list and clears
    // `ScopeOff`, which stays set when there is no input device. Off: sets `ScopeOff`,
    // ends recording (the next switch-on opens the input afresh) and clears the small
    // scope and the meter; the levels and the large window keep what they show.
    void switchOn();
    void switchOff();
    void toggle();

    // Whether a screen tick runs its routine: the main window is not minimised, or the
    // large window is shown and not minimised.
    bool tickRuns(bool mainWindowMinimised) const;
    // The scope's part of the tick: with `ScopeCapture` set and `ScopeOff` clear, the
    // newest block (or the last one again), drawn in the large window when it is shown,
    // then in the small scope, then the levels and the meter.
    void tick();

    void openLargeScope();     // a double click on the small scope or the meter
    void closeLargeScope();    // at shutdown
    bool openRecordingMixer(); // the right button on the small scope; false when none

    const ScopeLevels& levels() const { return m_levels; }
    const Block& block() const { return m_block; }

private:
    SharedState& m_state;
    AudioInput& m_input;
    platform::MessageBoxes& m_messages;
    QPointer<ScopeMixedSmall> m_small;
    QPointer<ScopeVU> m_meter;
    std::unique_ptr<VUForm> m_large;
    Block m_block = silentBlock();
    ScopeLevels m_levels;
};

} // namespace scope
