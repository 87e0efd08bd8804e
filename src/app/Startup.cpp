#include "app/Startup.h"

#include "app/Form1.h"
#include "app/NoticeWindows.h"
#include "platform/AppPaths.h"
#include "platform/Paths.h"
#include "platform/WebView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#ifdef Q_OS_LINUX
#include <ctime>
#include <unistd.h>
#endif

namespace {

// Falls back to the time since main() started where the process start is unknown.
QElapsedTimer& sinceMain() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

StartupBench::StartupBench() : m_enabled(requested()) {
    sinceMain();
}

bool StartupBench::requested() {
    return qEnvironmentVariable("SKYVANE_BENCH_EXIT_AFTER_LOAD") == QLatin1String("1");
}

qint64 StartupBench::msSinceProcessStart() {
#ifdef Q_OS_LINUX
    // Finer than the process start time, which is kept in clock ticks.
    static const qint64 launchedUs = qgetenv("SKYVANE_BENCH_START_US").toLongLong();
    timespec realNow{};
    if (launchedUs > 0 && clock_gettime(CLOCK_REALTIME, &realNow) == 0) {
        const qint64 us = qint64(realNow.tv_sec) * 1000000 + realNow.tv_nsec / 1000 - launchedUs;
        if (us >= 0 && us < qint64(3600) * 1000000)
            return us / 1000;
    }
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // Fields after the command name, which is in parentheses and may hold blanks.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const long ticks = sysconf(_SC_CLK_TCK);
        timespec now{};
        if (fields.size() > 19 && ticks > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            const qint64 startMs = fields.at(19).toLongLong() * 1000 / ticks;
            const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
            const qint64 ms = nowMs - startMs;
            if (ms >= 0 && ms < 3600 * 1000)
                return ms;
        }
    }
#endif
    return sinceMain().elapsed();
}

bool StartupBench::tracing() {
    static const bool on = qEnvironmentVariable("SKYVANE_STARTUP_TRACE") == QLatin1String("1");
    return on;
}

void StartupBench::trace(const char* step) {
    if (!tracing())
        return;
    // Processor time of the whole process and of this thread alone, next to the wall time.
    double processMs = -1;
    double threadMs = -1;
#ifdef Q_OS_LINUX
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0)
        processMs = t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        threadMs = t.tv_sec * 1e3 + t.tv_nsec / 1e6;
#endif
    std::fprintf(stderr, "skyvane-trace %5lld ms (cpu %6.1f ms, this thread %6.1f ms) %s\n",
                 static_cast<long long>(msSinceProcessStart()), processMs, threadMs, step);
}

void warmUpWhileSplashWaits() {
    StartupBench::trace("warm-up");
    platform::installShippedData();
    // Starting the web engine is most of what the first web view costs.
    WebView::sharedProfile();
    StartupBench::trace("web engine started");
}

void StartupBench::markShown(QWidget* window) {
    if ((!m_enabled && !tracing()) || !window || m_window)
        return;
    m_window = window;
    qApp->installEventFilter(this);
}

bool StartupBench::eventFilter(QObject* watched, QEvent* event) {
    // The first paint of the window or of any widget in it.
    if (event->type() == QEvent::Paint && m_window && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == m_window) {
        m_shownMs = msSinceProcessStart();
        trace("main window painted");
        qApp->removeEventFilter(this);
    }
    return false;
}

void StartupBench::watch(const QList<WebView*>& views) {
    if (!m_enabled)
        return;
    for (WebView* v : views) {
        QWebEngineView* engine = v->view();
        if (!engine)
            continue;
        ++m_pending;
        auto counted = std::make_shared<bool>(false);
        connect(engine, &QWebEngineView::loadFinished, this, [this, counted] {
            if (*counted)
                return;
            *counted = true;
            if (--m_pending == 0)
                finish(msSinceProcessStart());
        });
    }
    // A page that never loads must not keep the benchmark waiting.
    QTimer::singleShot(120000, this, [this] { finish(-1); });
}

void StartupBench::finish(qint64 loadedMs) {
    if (m_done)
        return;
    m_done = true;
    trace("every view loaded");
    std::printf("skyvane-bench shown-ms=%lld loaded-ms=%lld\n", static_cast<long long>(m_shownMs),
                static_cast<long long>(loadedMs));
    std::fflush(stdout);
}

std::unique_ptr<Form1> runStartupSequence(StartupForm* splash, const Form1Services& services,
                                          StartupBench* bench) {
    StartupBench::trace("splash timer fired");
    if (splash)
        splash->timer()->stop();
    for (int i = 1; i <= 8; ++i) {
        // A picture that cannot be deleted is left; the preview wall writes over it.
        const QString name = QStringLiteral("\\preview%1.jpg").arg(i);
        if (platform::FileExists(platform::appFile(name)))
            platform::DeleteFile(platform::appFile(name));
    }

    auto form = std::make_unique<Form1>(services);
    StartupBench::trace("main window created");
    form->setSplash(splash);
    form->Form_Load();
    StartupBench::trace("main window initialised");
    form->prepareViews();
    if (!form->isQuiet()) {
        if (bench)
            bench->markShown(form.get());
        form->show();
        StartupBench::trace("main window shown");
    }
    if (bench)
        bench->watch(form->webViews());
    form->loadStartPages();
    if (form->isQuiet() && !form->startsInTray()) {
        // Nothing would bring a hidden window back. Shown only now: the first web view
        // to come up makes Qt recreate the native window, which loses a minimised state.
        form->showMinimized();
    }
    if (splash && splash->isVisible())
        splash->close();
    return form;
}
