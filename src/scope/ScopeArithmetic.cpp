/*
 * Builds the silent block, finds each channel's loudest sample above the midpoint, and lets the
 * level bars and peaks fall one tick at a time.
 */
#include "scope/ScopeArithmetic.h"

namespace scope {

Block silentBlock() {
    Block b;
    b.fill(Silence);
    return b;
}

Maxima blockMaxima(const Block& b) {
    Maxima m;
    for (int k = 2; k <= 2 * TraceSegments; k += 2) {
        // Example: byte 200 counts as 72; samples below 128 go negative and never beat the
        // starting 0.
        m.left = qMax(m.left, b[k] - Silence);
        m.right = qMax(m.right, b[k + 1] - Silence);
    }
    return m;
}

namespace {

void fall(qint16& level, qint16& peak, int maximum) {
    // Example: level 50, peak 60, block maximum 30 gives level 45, peak 58; a maximum of 70 lifts
    // both to 70.
    if (level > 0)
        level -= 5;
    if (maximum > level)
        level = qint16(maximum);
    if (peak > 0)
        peak -= 2;
    if (peak < level)
        peak = level;
}

} // namespace

void ScopeLevels::update(const Maxima& maxima) {
    fall(LevelLeft, PeakLeft, maxima.left);
    fall(LevelRight, PeakRight, maxima.right);
}

} // namespace scope
