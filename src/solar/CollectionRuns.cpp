/*
 * Counts nested harvests and keeps the tab and dialog run states, emitting changed() on each
 * harvest start or end and each real state change.
 */
#include "solar/CollectionRuns.h"

namespace solar {

void CollectionRuns::harvestStarted() {
    ++m_harvests;
    emit changed();
}

void CollectionRuns::harvestEnded() {
    // An unmatched end leaves the count at zero.
    if (m_harvests > 0)
        --m_harvests;
    emit changed();
}

void CollectionRuns::setTabRun(TabRun run) {
    if (m_tabRun == run)
        return;
    m_tabRun = run;
    emit changed();
}

void CollectionRuns::setDialogRunning(bool running) {
    if (m_dialogRun == running)
        return;
    m_dialogRun = running;
    emit changed();
}

} // namespace solar
