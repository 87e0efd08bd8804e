/*
 * Ties the sound input to the three scope pictures and the shared on/off state. The constructor
 * creates the small scope and the meter under `smallParent` and the large window it owns, and
 * wires double clicks on either small picture to the large window and the small scope's right
 * button to the mixer. switchOn fills the large window's device list through OpenCapture and
 * starts recording. Each tick then pulls the newest block from the input and feeds it to the large
 * window, the small scope, the levels and the meter, in that order. switchOff and the destructor
 * stop the input.
 */
#include "scope/AudioScope.h"

#include "platform/Desktop.h"
#include "platform/MessageBoxes.h"
#include "platform/SharedState.h"
#include "scope/AudioInput.h"
#include "scope/ScopeWidgets.h"

#include <QComboBox>

namespace scope {

namespace {

// The recording mixer and its tab of input devices.
const QString MixerProgram = QStringLiteral("pavucontrol");
// Only started when programAvailable finds the program, so a missing mixer makes the right click
// do nothing.
const QStringList MixerArguments = {QStringLiteral("--tab=4")};

} // namespace

AudioScope::AudioScope(SharedState& state, AudioInput& input, platform::MessageBoxes& messages,
                       QWidget* smallParent, QObject* parent)
    : QObject(parent), m_state(state), m_input(input), m_messages(messages),
      m_small(new ScopeMixedSmall(smallParent)), m_meter(new ScopeVU(smallParent)),
      m_large(std::make_unique<VUForm>()) {
    connect(m_small, &ScopeSurface::doubleClicked, this, &AudioScope::openLargeScope);
    connect(m_meter, &ScopeSurface::doubleClicked, this, &AudioScope::openLargeScope);
    connect(m_small, &ScopeSurface::rightButtonPressed, this, &AudioScope::openRecordingMixer);
}

AudioScope::~AudioScope() {
    // Recording ends before the pictures go, so no block is left waiting in the input.
    m_input.stop();
    // The small pictures belong to whoever holds them; unplaced ones are ours.
    for (QWidget* w : {static_cast<QWidget*>(m_small), static_cast<QWidget*>(m_meter)}) {
        // A QPointer reads null once a parent has deleted its widget, and a widget with a parent
        // is left for that parent to delete.
        if (w && !w->parent())
            delete w;
    }
}

ScopeMixedSmall* AudioScope::smallScope() const {
    return m_small;
}
ScopeVU* AudioScope::meter() const {
    return m_meter;
}
VUForm* AudioScope::largeScope() const {
    return m_large.get();
}

AudioScope::OpenResult AudioScope::OpenCapture(QComboBox& list) {
    list.clear();
    for (const InputDevice& d : m_input.usableDevices())
        list.addItem(d.name, d.id);
    if (list.count() == 0) {
        // The scope stays off; the program goes on.
        QWidget* owner = m_small && m_small->parentWidget() ? m_small->window() : nullptr;
        m_messages.tellOk(owner, QStringLiteral("Ack!"),
                          QStringLiteral("You have no audio input devices!"),
                          platform::MessageIcon::Error);
        return OpenResult::NoDevice;
    }
    // The first entry is the system's default, since usableDevices lists it first.
    list.setCurrentIndex(0);
    return m_input.start(list.currentData().toByteArray()) ? OpenResult::Recording
                                                           : OpenResult::NotOpened;
}

void AudioScope::switchOn() {
    // Only NoDevice keeps `ScopeOff` set; NotOpened clears it, so ticks run and keep redrawing the
    // last block held.
    m_state.ScopeOff = OpenCapture(*m_large->Combo1) == OpenResult::NoDevice;
}

void AudioScope::switchOff() {
    m_state.ScopeOff = true;
    m_input.stop();
    if (m_small)
        m_small->clear();
    if (m_meter)
        m_meter->clear();
}

void AudioScope::toggle() {
    if (m_state.ScopeOff)
        switchOn();
    else
        switchOff();
}

bool AudioScope::tickRuns(bool mainWindowMinimised) const {
    // Example: with the main window minimised and the large window shown and not minimised, ticks
    // still run; with both minimised they stop.
    return !mainWindowMinimised || (m_large->isVisible() && !m_large->isMinimized());
}

void AudioScope::tick() {
    if (!m_state.ScopeCapture || m_state.ScopeOff)
        return;
    // The return is ignored on purpose; `m_block` starts silent, so before the first block arrives
    // every picture shows silence.
    m_input.takeBlock(m_block); // no new block: the last one again
    // The large meter shows the levels before this block: they are worked out below.
    if (m_large->isVisible())
        m_large->drawFrame(m_block, m_levels);
    if (m_small)
        m_small->drawBlock(m_block);
    // A repeated block feeds the same maxima again, which holds each bar at that block's loudest
    // sample instead of letting it fall.
    m_levels.update(blockMaxima(m_block));
    if (m_meter)
        m_meter->drawLevels(m_levels);
}

void AudioScope::openLargeScope() {
    m_large->openLarge();
}

void AudioScope::closeLargeScope() {
    m_large->close();
}

bool AudioScope::openRecordingMixer() {
    if (!platform::programAvailable(MixerProgram))
        return false;
    // Also false when the program is found but does not start.
    return platform::startDetached(MixerProgram, MixerArguments);
}

} // namespace scope
