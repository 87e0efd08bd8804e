#pragma once

#include <QObject>

namespace solar {

// Who works on the shared link table right now: link harvests, the Solar tab's download
// run and the multi-collection dialog's run. Both runs parse their collections into that
// one table and harvest into the same page files, so a control that would start a second
// user stays off until the first is done. The owners of those controls follow changed().
class CollectionRuns : public QObject {
    Q_OBJECT
public:
    enum class TabRun {
        Idle,
        Running, // "Download New Images" reads "Stop"
        Stopping // Stop was pressed; the run ends after its current image
    };

    explicit CollectionRuns(QObject* parent = nullptr) : QObject(parent) {}

    // Harvests may run inside one another (a harvest lets events run); counted.
    void harvestStarted();
    void harvestEnded();
    bool harvesting() const { return m_harvests > 0; }

    TabRun tabRun() const { return m_tabRun; }
    void setTabRun(TabRun run);

    bool dialogRunning() const { return m_dialogRun; }
    void setDialogRunning(bool running);

    // "Download New Images": off during a harvest, while the dialog's run goes, and from
    // Stop to the end of the run it stops.
    bool tabButtonEnabled() const {
        return !harvesting() && !m_dialogRun && m_tabRun != TabRun::Stopping;
    }
    // The instrument and size selectors of the Solar tab.
    bool selectorsEnabled() const { return m_tabRun == TabRun::Idle && !m_dialogRun; }
    // The step buttons and "More".
    bool collectionButtonsEnabled() const { return !harvesting(); }
    // The dialog's "Download Selected" may start a run.
    bool dialogRunAllowed() const {
        return m_tabRun == TabRun::Idle && !harvesting() && !m_dialogRun;
    }

signals:
    void changed();

private:
    int m_harvests = 0;
    TabRun m_tabRun = TabRun::Idle;
    bool m_dialogRun = false;
};

} // namespace solar
