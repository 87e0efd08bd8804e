// The smallest Qt program that shows one web view on a local page. Prints, like Skyvane
// under SKYVANE_BENCH_EXIT_AFTER_LOAD=1, when its window was first painted and when the
// page had loaded, in ms since the process started; then waits to be ended by the
// benchmark.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

QElapsedTimer sinceMain;

qint64 msSinceProcessStart() {
    // The benchmark's clock reading as it started the program (µs, real-time clock) is
    // finer than the process start time, which is kept in clock ticks.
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
            return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - startMs;
        }
    }
    return sinceMain.elapsed();
}

// "Shown" is the first paint of the window or of any widget in it, as Skyvane takes it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    qint64 ms = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ms < 0 && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            ms = msSinceProcessStart();
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

int main(int argc, char** argv) {
    sinceMain.start();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: minimal_webview PAGE\n");
        return 2;
    }

    QWebEngineView view;
    view.resize(657, 437); // Skyvane's main window at its design size
    FirstPaint shown(&view);
    bool reported = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&](bool) {
        if (reported)
            return;
        reported = true;
        std::printf("skyvane-bench shown-ms=%lld loaded-ms=%lld\n",
                    static_cast<long long>(shown.ms),
                    static_cast<long long>(msSinceProcessStart()));
        std::fflush(stdout);
    });
    view.setUrl(QUrl::fromLocalFile(args.at(1)));
    view.show();
    // The benchmark ends the program once it has measured it; this is only a backstop.
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}
