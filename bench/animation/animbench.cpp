// Collection animation benchmark helper.
//   animbench generate DIR COUNT [SIZE]  writes COUNT solar-like JPEGs (SIZE x SIZE, q80)
//   animbench decode DIR                 decodes every JPEG once on one thread, as the
//                                        viewer does; prints "decode <files> <s> <per s>"
//   animbench timer SECONDS              ticks per second of a bare 20 ms timer
//   animbench play DIR SECONDS [BUDGET_MIB]
//                                        plays the collection in the solar viewer and
//                                        prints what was shown and how the window kept up

#include "platform/MessageBoxes.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "solar/CollectionViewer.h"
#include "solar/SolarViewer.h"
#include "solar/ViewerFrames.h"
#include "solar/ViewerPicture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QString kPrefix = QStringLiteral("LASCO C2 Large ");

// A disc with limb darkening, a corona, bright regions that drift from frame to frame,
// and sensor noise: about the entropy of the real images.
QImage solarFrame(int size, int frame) {
    // Format_RGB888 holds three bytes per pixel, written below as R, G, B at 3 * x; rows are
    // reached through scanLine because a row may be padded beyond size * 3 bytes.
    QImage image(size, size, QImage::Format_RGB888);
    // Each frame gets its own seed, so one frame's noise is the same on every run but differs
    // between frames.
    quint32 seed = 0x9e3779b9u ^ quint32(frame * 7919);
    // A three-shift xorshift step; the low four bits give noise from -8 to 7.
    auto noise = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return int(seed & 15) - 8;
    };
    // c is the centre and r the disc radius; for size 1024, c is 512 and r is about 389.1.
    const double c = size / 2.0, r = size * 0.38;
    // The bright spot moves around the centre with different rates in x and y, within half the
    // radius across and 0.4 of it down, so neighbouring frames differ a little.
    const double spotX = c + std::cos(frame * 0.05) * r * 0.5;
    const double spotY = c + std::sin(frame * 0.07) * r * 0.4;
    for (int y = 0; y < size; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const double dx = x - c, dy = y - c;
            // d is the distance from the centre in disc radii; below 1.0 the pixel lies on the
            // disc.
            const double d = std::sqrt(dx * dx + dy * dy) / r;
            double v;
            if (d < 1.0) {
                // Limb darkening: 200 at the centre (d = 0), falling towards 80 at the edge.
                v = 200.0 * (0.4 + 0.6 * std::sqrt(1.0 - d * d));
                const double sx = x - spotX, sy = y - spotY;
                // A Gaussian bump of up to 55; for size 1024 the divisor is 2048, so 45 px from
                // the spot it adds about 55 * exp(-2025 / 2048) ≈ 20.
                v += 55.0 * std::exp(-(sx * sx + sy * sy) / (size * 2.0));
            } else {
                // Outside the disc the corona fades from 90 at the limb; at d = 1.25 it is 90 *
                // exp(-1) ≈ 33.
                v = 90.0 * std::exp(-(d - 1.0) * 4.0);
            }
            // Noise is added before clamping, so the result stays in 0..255 even at the brightest
            // or darkest pixels.
            const int g = std::clamp(int(v) + noise(), 0, 255);
            line[3 * x] = uchar(g);
            // Green and blue are 0.75 and 0.35 of the grey level, which gives the orange tint.
            line[3 * x + 1] = uchar(g * 0.75);
            line[3 * x + 2] = uchar(g * 0.35);
        }
    }
    return image;
}

// One compressor handle serves every frame; the first failed encode or write returns 1, and a full
// pass returns 0.
int generate(const QString& dir, int count, int size) {
    QDir().mkpath(dir);
    tjhandle tj = tjInitCompress();
    for (int i = 0; i < count; ++i) {
        const QImage image = solarFrame(size, i);
        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        // The pitch is passed as bytesPerLine, so padded rows are read correctly; TJSAMP_420 and
        // 80 give 4:2:0 chroma at quality 80.
        if (tjCompress2(tj, image.constBits(), size, int(image.bytesPerLine()), size, TJPF_RGB,
                        &jpeg, &jpegSize, TJSAMP_420, 80, 0) != 0) {
            std::fprintf(stderr, "encode failed: %s\n", tjGetErrorStr2(tj));
            return 1;
        }
        // Stamps a minute apart, so the names sort in time order.
        const QString stamp = QStringLiteral("20050101_%1%2")
                                  .arg(i / 60, 2, 10, QLatin1Char('0'))
                                  .arg(i % 60, 2, 10, QLatin1Char('0'));
        // With i = 75 the stamp is 0115, so the file is named kPrefix + "20050101_0115.jpg".
        QFile f(dir + u'/' + kPrefix + stamp + QStringLiteral(".jpg"));
        // Both a failed open and a short write end the whole run with 1.
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(jpeg), qint64(jpegSize)) != qint64(jpegSize))
            return 1;
        // tjCompress2 allocated the buffer because jpeg started out null, so each pass frees its
        // own.
        tjFree(jpeg);
    }
    tjDestroy(tj);
    return 0;
}

// Only names with kPrefix and a .jpg ending are listed, sorted by name, which for generated files
// means by stamp.
QStringList collection(const QString& dir) {
    return QDir(dir).entryList({kPrefix + QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
}

// Decodes run one after another on this thread, and file reads are included in the time; the first
// file that fails to decode returns 1.
int decode(const QString& dir) {
    const QStringList files = collection(dir);
    QElapsedTimer t;
    t.start();
    for (const QString& f : files) {
        if (solar::decodePicture(dir + u'/' + f).isNull())
            return 1;
    }
    const double s = t.nsecsElapsed() / 1e9;
    // Prints the file count, the seconds taken and the files per second.
    std::printf("decode %lld %.3f %.1f\n", qlonglong(files.size()), s, files.size() / s);
    return 0;
}

// Drops every panel text, so the viewer's status updates cost nothing here.
class NoStatus : public StatusPanels {
public:
    void setPanelText(int, const QString&) override {}
    QString panelText(int) const override { return {}; }
};

// Times the viewer's tick and Picture2's paint on the GUI thread.
class CostMeter : public QObject {
public:
    // tickMs holds, for each playback tick, the time from the timer event to the timeout lambda in
    // play; paintMs holds how long each paint of Picture2 took.
    std::vector<double> tickMs, paintMs;
    // Restarted by every PlaybackTimer timer event and read by the timeout lambda that play
    // connects.
    QElapsedTimer tick;

    // Objects are matched by objectName, so only objects named exactly PlaybackTimer and Picture2
    // are measured.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter returns false, so the timer still gets the event and emits timeout; the span
        // then ends in play's lambda.
        if (event->type() == QEvent::Timer && watched->objectName() == "PlaybackTimer") {
            tick.start();
            return false;
        }
        if (event->type() == QEvent::Paint && watched->objectName() == "Picture2") {
            QElapsedTimer t;
            t.start();
            // The paint is delivered here so it can be timed; returning its result of true stops
            // Qt from delivering the same event again.
            const bool done = watched->event(event);
            paintMs.push_back(t.nsecsElapsed() / 1e6);
            return done;
        }
        return false;
    }
};

// v is taken by value, so sorting leaves the caller's data alone; the index is rounded to the
// nearest rank, and an empty vector gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // With 21 values and p = 0.95, 0.95 * 20 + 0.5 = 19.5 truncates to index 19; p = 1.0 gives the
    // maximum.
    return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

// An empty vector gives 0, not a division by zero.
double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0 : s / v.size();
}

// Ticks per second of a bare 20 ms timer on this machine right now: the ceiling the
// animation can reach under the current load.
double bareTimerRate(double seconds) {
    // A precise 20 ms timer can reach at most about 50 ticks per second; the count is divided by
    // the time actually elapsed.
    QTimer timer;
    timer.setInterval(20);
    timer.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&ticks] { ++ticks; });
    QElapsedTimer clock;
    clock.start();
    timer.start();
    // A nested loop that a single-shot timer quits after the given seconds, so the timer runs
    // inside it.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return ticks / (clock.nsecsElapsed() / 1e9);
}

int timer(double seconds) {
    std::printf("timer %.1f\n", bareTimerRate(seconds));
    return 0;
}

// Plays the collection for the given seconds and prints ticks, frames shown, paints, decodes,
// cache use, tick and paint times, and event latency.
int play(const QString& dir, double seconds, qint64 budgetMiB) {
    QTemporaryDir config;
    // Both variables point at a temporary directory, set before SettingsStore is built, so
    // settings from the run stay out of the user's configuration; the directory is removed when
    // config goes out of scope.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("SKYVANE_HOME", config.path().toUtf8());
    SharedState state;
    platform::SettingsStore settings;
    NoStatus status;

    platform::ModalMessageBoxes messages;

    QWidget window;
    // The window is the page's parent and deletes it.
    auto* page = new SolarViewer(state, settings, status, messages, {}, &window);
    solar::CollectionViewer* viewer = &page->collection();
    // A budget is set only when positive; 512 MiB becomes 536870912 bytes.
    if (budgetMiB > 0)
        viewer->setFrameCacheBudget(budgetMiB * 1024 * 1024);
    const QStringList files = collection(dir);
    solar::CollectionViewer::Collection c;
    // The lambdas hold copies of dir and files, so they stay valid after this function's locals
    // are gone.
    c.folder = [dir] { return dir; };
    c.entries = [files] { return files; };
    viewer->setCollection(c);
    // The scroll maximum is the last index; 100 files give 99.
    viewer->setScrollMaximum(int(files.size()) - 1);
    window.resize(1400, 1150);
    page->resize(window.size());
    window.show();

    CostMeter meter;
    // One meter filters both objects and keeps the measurements apart by object name.
    viewer->PlaybackTimer->installEventFilter(&meter);
    page->Picture2->installEventFilter(&meter);
    QObject::connect(viewer->PlaybackTimer, &QTimer::timeout, &meter,
                     [&meter] { meter.tickMs.push_back(meter.tick.nsecsElapsed() / 1e6); });
    int shown = 0;
    QHash<int, int> seen;
    // shown counts every frame shown; seen counts showings per frame number, so its size is the
    // number of distinct frames.
    QObject::connect(viewer, &solar::CollectionViewer::frameShown, viewer, [&](int n) {
        ++shown;
        ++seen[n];
    });

    // Responsiveness: a queued call every 50 ms, and how long it waits for its turn.
    std::vector<double> latencyMs;
    QTimer probe;
    probe.setInterval(50);
    // Each probe posts a queued call that carries a copy of a started timer; the time until that
    // call runs is the event latency.
    QObject::connect(&probe, &QTimer::timeout, &probe, [&latencyMs] {
        QElapsedTimer queued;
        queued.start();
        QMetaObject::invokeMethod(
            qApp, [&latencyMs, queued] { latencyMs.push_back(queued.nsecsElapsed() / 1e6); },
            Qt::QueuedConnection);
    });

    // 300 ms for the window to show and settle before measuring starts.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    // Counters are read before the run, so only the run's paints and decodes are reported.
    const quint64 paintedBefore = page->Picture2->picturesPainted();
    const int decodesBefore = viewer->frameCache().decodes();
    QElapsedTimer clock;
    clock.start();
    viewer->playCollection();
    // The probe starts with playback, so latency is sampled only while the collection plays.
    probe.start();
    QEventLoop run;
    QTimer::singleShot(int(seconds * 1000), &run, &QEventLoop::quit);
    run.exec();
    viewer->playCollection();
    probe.stop();
    // This one elapsed time is the divisor for every rate printed below.
    const double elapsed = clock.nsecsElapsed() / 1e9;

    const quint64 painted = page->Picture2->picturesPainted() - paintedBefore;
    std::printf("play seconds %.2f\n", elapsed);
    std::printf("play timer_ticks %zu (%.1f per s; owed ticks are made up besides)\n",
                meter.tickMs.size(), meter.tickMs.size() / elapsed);
    std::printf("play frames_shown %d (%.1f per s), painted %llu (%.1f per s), distinct %lld\n",
                shown, shown / elapsed, static_cast<unsigned long long>(painted), painted / elapsed,
                qlonglong(seen.size()));
    // Shifting by 20 and dividing by 1048576 both turn bytes into MiB.
    std::printf("play decodes %d, cache budget %lld MiB, kept %.1f MiB\n",
                viewer->frameCache().decodes() - decodesBefore,
                qlonglong(viewer->frameCache().budget() >> 20),
                viewer->frameCache().bytesKept() / 1048576.0);
    std::printf("play tick_ms mean %.2f p50 %.2f p95 %.2f max %.2f\n", mean(meter.tickMs),
                percentile(meter.tickMs, 0.5), percentile(meter.tickMs, 0.95),
                percentile(meter.tickMs, 1.0));
    std::printf("play paint_ms mean %.2f p50 %.2f p95 %.2f max %.2f\n", mean(meter.paintMs),
                percentile(meter.paintMs, 0.5), percentile(meter.paintMs, 0.95),
                percentile(meter.paintMs, 1.0));
    std::printf("play event_latency_ms mean %.2f p95 %.2f max %.2f (%zu probes)\n", mean(latencyMs),
                percentile(latencyMs, 0.95), percentile(latencyMs, 1.0), latencyMs.size());
    // The headline figure: pictures painted per second.
    std::printf("play result %.1f\n", painted / elapsed);
    return 0;
}

} // namespace

// Dispatches on the first argument; missing arguments fall through to the usage text with exit
// code 2, SIZE defaults to 1024, and BUDGET_MIB defaults to 0, which keeps the viewer's own
// budget.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("generate"))
        return generate(args.at(2), args.at(3).toInt(),
                        args.size() > 4 ? args.at(4).toInt() : 1024);
    if (args.size() >= 3 && args.at(1) == QLatin1String("decode"))
        return decode(args.at(2));
    if (args.size() >= 3 && args.at(1) == QLatin1String("timer"))
        return timer(args.at(2).toDouble());
    if (args.size() >= 4 && args.at(1) == QLatin1String("play"))
        return play(args.at(2), args.at(3).toDouble(),
                    args.size() > 4 ? args.at(4).toLongLong() : 0);
    std::fprintf(stderr, "usage: animbench generate DIR COUNT [SIZE] | decode DIR | "
                         "timer SECONDS | play DIR SECONDS [BUDGET_MIB]\n");
    return 2;
}
