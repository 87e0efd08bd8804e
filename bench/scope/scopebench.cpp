// Screen tick benchmark helper: the starfield frame, the small scope and the meter (and the
// large scope window), as the main window's 25 ms screen timer runs them.
//   scopebench tick TICKS     CPU time of one tick, median and 95th percentile, in four
//                             setups; one line each: "tick <setup> <draw ms> <draw+paint ms>
//                             <p95 draw+paint ms>"
//   scopebench idle SECONDS   the process's CPU share of one core with the starfield running
//                             on a 25 ms timer (scope off, as at start), and the same for a
//                             bare 25 ms timer: "idle <starfield %> <bare timer %>"

#include "channels/PictureBox.h"
#include "channels/Starfield.h"
#include "platform/MessageBoxes.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"
#include "scope/AudioInput.h"
#include "scope/AudioScope.h"
#include "scope/ScopeWidgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A device that always has a fresh block: two tones, as live sound would give. The samples
// are made beforehand: a real device's data arrives outside the tick.
class ToneInput : public scope::AudioInput {
public:
    ToneInput() {
        for (int i = 0; i < Period; ++i) {
            m_tone[2 * i] = quint8(128 + 100 * std::sin(i * 2 * M_PI * 11 / Period));
            m_tone[2 * i + 1] = quint8(128 + 60 * std::sin(i * 2 * M_PI * 4 / Period));
        }
    }
    QList<scope::InputDevice> usableDevices() override {
        return {{QStringLiteral("Tone"), QByteArrayLiteral("tone")}};
    }
    bool start(const QByteArray&) override { return true; }
    void stop() override {}
    bool takeBlock(scope::Block& block) override {
        std::copy_n(m_tone.begin() + 2 * m_at, scope::BlockBytes, block.begin());
        m_at = (m_at + 97) % (Period - scope::FramesPerBlock);
        return true;
    }

private:
    static constexpr int Period = 1024;
    std::array<quint8, 2 * Period> m_tone{};
    int m_at = 0;
};

class NoMessages : public platform::MessageBoxes {
public:
    bool show(QWidget*, const platform::Message&) override { return false; }
};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5))];
}

// The TV tab's player area and the status strip, in a window of the given size.
struct Screen {
    SharedState state;
    QWidget window;
    PictureBox* Picture3 = new PictureBox(&window);
    QLabel* MessLabel = new QLabel(QStringLiteral("Skyvane"), Picture3);
    ToneInput input;
    NoMessages messages;
    std::unique_ptr<channels::Starfield> stars;
    std::unique_ptr<scope::AudioScope> audio;

    Screen(QSize picture, bool large) {
        state.prefs.ShowStarField = true;
        state.ScopeOff = true;
        state.ScopeCapture = true;
        const double tpp = platform::twips::perPixel(&window);
        const int strip = platform::twips::toPixels(324, tpp);
        window.resize(picture.width() + 20, picture.height() + 60 + strip);
        Picture3->setGeometry(8, 30, picture.width(), picture.height());
        MessLabel->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
        QFont font = MessLabel->font();
        font.setPointSize(20);
        MessLabel->setFont(font);
        MessLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        MessLabel->setGeometry(0, picture.height() / 2, picture.width(),
                               MessLabel->sizeHint().height());
        stars = std::make_unique<channels::Starfield>(state, *Picture3);
        audio = std::make_unique<scope::AudioScope>(state, input, messages, &window);
        const int stripTop = window.height() - strip - 4;
        audio->smallScope()->move(0, stripTop);
        audio->meter()->move(platform::twips::toPixels(1540, tpp), stripTop);
        window.show();
        stars->seed();
        stars->ScreenSaver(true);
        if (large) {
            audio->openLargeScope();
            scope::VUForm* form = audio->largeScope();
            form->resize(1920, form->height());
        }
        QCoreApplication::processEvents();
    }

    void tick() {
        // As the main window's screen timer does it.
        const bool minimised = window.isMinimized();
        stars->frame(minimised);
        if (audio->tickRuns(minimised))
            audio->tick();
    }
};

int runTicks(int ticks) {
    const double tpp = platform::twips::perPixel(static_cast<QWidget*>(nullptr));
    const QSize design(platform::twips::toPixels(9488, tpp), platform::twips::toPixels(4960, tpp));
    const QSize maximised(1900, 900); // a 1920 × 1080 screen less the frame, tabs and strip
    struct Setup {
        const char* name;
        QSize picture;
        bool large;
    };
    const Setup setups[] = {{"design", design, false},
                            {"design+large", design, true},
                            {"maximised", maximised, false},
                            {"maximised+large", maximised, true}};
    for (const Setup& s : setups) {
        Screen screen(s.picture, s.large);
        screen.audio->switchOn();
        for (int i = 0; i < 50; ++i) { // warm up
            screen.tick();
            QCoreApplication::processEvents();
        }
        std::vector<double> draw, total;
        draw.reserve(ticks);
        total.reserve(ticks);
        for (int i = 0; i < ticks; ++i) {
            const double t0 = threadCpuMs();
            screen.tick();
            const double t1 = threadCpuMs();
            QCoreApplication::processEvents(); // the paint the tick asked for
            const double t2 = threadCpuMs();
            draw.push_back(t1 - t0);
            total.push_back(t2 - t0);
        }
        std::printf("tick %s %.4f %.4f %.4f\n", s.name, percentile(draw, 0.5),
                    percentile(total, 0.5), percentile(total, 0.95));
        screen.audio->closeLargeScope();
    }
    return 0;
}

double cpuShare(int seconds, const std::function<void()>& onTick) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(25);
    QObject::connect(&timer, &QTimer::timeout, onTick);
    QElapsedTimer wall;
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double cpu0 = processCpuMs();
    wall.start();
    timer.start();
    loop.exec();
    const double cpu = processCpuMs() - cpu0;
    return 100.0 * cpu / double(wall.elapsed());
}

int runIdle(int seconds) {
    const double tpp = platform::twips::perPixel(static_cast<QWidget*>(nullptr));
    const QSize design(platform::twips::toPixels(9488, tpp), platform::twips::toPixels(4960, tpp));
    Screen screen(design, false);
    const double starfield = cpuShare(seconds, [&] { screen.tick(); });
    screen.stars->ScreenSaver(false);
    const double bare = cpuShare(seconds, [] {});
    std::printf("idle %.2f %.2f\n", starfield, bare);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("tick"))
        return runTicks(args.at(2).toInt());
    if (args.size() >= 3 && args.at(1) == QLatin1String("idle"))
        return runIdle(args.at(2).toInt());
    std::fprintf(stderr, "usage: scopebench tick TICKS | idle SECONDS\n");
    return 2;
}
