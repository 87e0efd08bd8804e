#pragma once

#include "app/AppServices.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <memory>

class Form1;
class StartupForm;
class WebView;
class QWidget;

// Start-up timing for the benchmark: with SKYVANE_BENCH_EXIT_AFTER_LOAD=1 the program
// prints when the main window was first painted and when every view had loaded its start
// page, in ms since it was launched. It then keeps running until it is ended (SIGTERM),
// so the benchmark can read its memory.
class StartupBench : public QObject {
    Q_OBJECT
public:
    StartupBench();
    static bool requested();
    bool enabled() const { return m_enabled; }
    // Called as the window is about to be shown; the figure is taken at its first paint.
    void markShown(QWidget* window);
    // Watches the views' loads; reports once each has finished one.
    void watch(const QList<WebView*>& views);
    // Since the launch: the benchmark's clock reading as it started the program
    // (SKYVANE_BENCH_START_US, µs of the real-time clock), else the process start.
    static qint64 msSinceProcessStart();
    // With SKYVANE_STARTUP_TRACE=1, prints the step with the ms since the launch and the
    // processor time used so far.
    static bool tracing();
    static void trace(const char* step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(qint64 loadedMs);
    bool m_enabled;
    QPointer<QWidget> m_window;
    qint64 m_shownMs = -1;
    int m_pending = 0;
    bool m_done = false;
};

// Work the main window would otherwise wait for, done while the splash's timer runs:
// the shipped data files copied in, the web engine started.
void warmUpWhileSplashWaits();

// The start-up sequence, run once when the splash's timer fires: preview pictures
// removed, main window created and initialised, views prepared, main window shown
// (not with "-quiet"), start pages loaded, splash closed.
std::unique_ptr<Form1> runStartupSequence(StartupForm* splash, const Form1Services& services,
                                          StartupBench* bench = nullptr);
