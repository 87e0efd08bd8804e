#pragma once

#include "app/AppServices.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

class Form1;
class StartupForm;
class WebView;

// Start-up timing for the benchmark: with SKYVANE_BENCH_EXIT_AFTER_LOAD=1 the program
// prints when the main window was shown and when every view had loaded its start page,
// in ms since the process started, and quits.
class StartupBench : public QObject {
    Q_OBJECT
public:
    StartupBench();
    static bool requested();
    bool enabled() const { return m_enabled; }
    void markShown();
    // Watches the views' loads; reports and quits once each has finished one.
    void watch(const QList<WebView*>& views);
    static qint64 msSinceProcessStart();

private:
    void finish(qint64 loadedMs);
    bool m_enabled;
    qint64 m_shownMs = -1;
    int m_pending = 0;
    bool m_done = false;
};

// The start-up sequence, run once when the splash's timer fires: preview pictures
// removed, main window created and initialised, views prepared, main window shown
// (not with "-quiet"), start pages loaded, splash closed.
std::unique_ptr<Form1> runStartupSequence(StartupForm* splash, const Form1Services& services,
                                          StartupBench* bench = nullptr);
