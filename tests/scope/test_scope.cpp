#include "FakeAudioInput.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"
#include "scope/AudioScope.h"
#include "scope/BlockAssembler.h"
#include "scope/QtAudioInput.h"
#include "scope/ScopeDrawing.h"
#include "scope/ScopeWidgets.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <QScopeGuard>

#include <functional>

namespace scope {
char* toString(const ScopeLevels& l) {
    return QTest::toString(QStringLiteral("level %1/%2 peak %3/%4")
                               .arg(l.LevelLeft)
                               .arg(l.LevelRight)
                               .arg(l.PeakLeft)
                               .arg(l.PeakRight));
}
} // namespace scope

using namespace scope;

namespace {

constexpr QRgb Yellow = 0xffffff00;

Block blockOf(const std::function<quint8(int frame, bool right)>& sample) {
    Block b;
    for (int i = 0; i < FramesPerBlock; ++i) {
        b[2 * i] = sample(i, false);
        b[2 * i + 1] = sample(i, true);
    }
    return b;
}

Block constantBlock(quint8 left, quint8 right) {
    return blockOf([=](int, bool r) { return r ? right : left; });
}

bool anyPixel(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

bool allBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != Black)
                return false;
    return true;
}

// The scope as the main window holds it, over a fake input with one device.
struct ScopeRig {
    SharedState state;
    FakeAudioInput input;
    ScriptedMessageBoxes messages;
    std::unique_ptr<AudioScope> scope;

    ScopeRig() {
        state.ScopeOff = true;
        state.ScopeCapture = true;
        input.devices = {{QStringLiteral("Line In"), QByteArrayLiteral("line-in")},
                         {QStringLiteral("Microphone"), QByteArrayLiteral("mic")}};
        scope = std::make_unique<AudioScope>(state, input, messages);
    }
    void tickWith(const Block& block) {
        input.arrived.append(block);
        scope->tick();
    }
};

// One frame in a given sample format, as the device would deliver it.
QByteArray frameBytes(QAudioFormat::SampleFormat kind, const QList<double>& samples) {
    QByteArray out;
    for (double s : samples) {
        switch (kind) {
        case QAudioFormat::UInt8:
            out.append(char(quint8(s)));
            break;
        case QAudioFormat::Int16: {
            const qint16 v = qint16(s);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case QAudioFormat::Int32: {
            const qint32 v = qint32(s);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case QAudioFormat::Float: {
            const float v = float(s);
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

QAudioFormat formatOf(int rate, int channels, QAudioFormat::SampleFormat kind) {
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(kind);
    return f;
}

using Frames = QList<QPair<int, int>>;

} // namespace

class ScopeTest : public QObject {
    Q_OBJECT
private slots:
    void levels_data();
    void levels();
    void maxima_data();
    void maxima();
    void silenceLetsLevelsFall();
    void fullScaleMeter();
    void tracesFromKnownBuffer();
    void surfacesRepaintFromTheirImage();
    void conversion_data();
    void conversion();
    void splitDeliveries();
    void newestCompleteBlock();
    void deviceThatStopsFreezesTraces();
    void captureGates();
    void switchOffThenOn();
    void noInputDevice();
    void noInputDeviceOnTheRealInput();
    void largeScopeOpensOnDoubleClick();
    void largeScopeDrawing();
    void layoutRule_data();
    void layoutRule();
    void tickRuns_data();
    void tickRuns();
    void recordingMixer();
};

void ScopeTest::levels_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("peak");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("newLevel");
    QTest::addColumn<int>("newPeak");
    QTest::newRow("silence at rest") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("silence from the top") << 127 << 127 << 0 << 122 << 125;
    QTest::newRow("silence near the floor") << 3 << 3 << 0 << 0 << 1;
    QTest::newRow("peak falls slower") << 40 << 60 << 0 << 35 << 58;
    QTest::newRow("peak never below the bar") << 40 << 41 << 0 << 35 << 39;
    QTest::newRow("louder block lifts both") << 20 << 40 << 100 << 100 << 100;
    QTest::newRow("quieter block") << 100 << 110 << 50 << 95 << 108;
    QTest::newRow("full scale") << 0 << 0 << 127 << 127 << 127;
}

void ScopeTest::levels() {
    QFETCH(int, level);
    QFETCH(int, peak);
    QFETCH(int, maximum);
    QFETCH(int, newLevel);
    QFETCH(int, newPeak);
    // Each side on its own, the other silent at rest.
    ScopeLevels left{qint16(level), 0, qint16(peak), 0};
    left.update({maximum, 0});
    QCOMPARE(left, (ScopeLevels{qint16(newLevel), 0, qint16(newPeak), 0}));
    ScopeLevels right{0, qint16(level), 0, qint16(peak)};
    right.update({0, maximum});
    QCOMPARE(right, (ScopeLevels{0, qint16(newLevel), 0, qint16(newPeak)}));
}

void ScopeTest::maxima_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::newRow("silence") << 2 << 128 << 0 << 0;
    QTest::newRow("255 on the left") << 2 << 255 << 127 << 0;
    QTest::newRow("255 on the right") << 3 << 255 << 0 << 127;
    QTest::newRow("below the midpoint") << 100 << 0 << 0 << 0;
    QTest::newRow("first frame not counted") << 0 << 255 << 0 << 0;
    QTest::newRow("last counted right sample") << 441 << 200 << 0 << 72;
    QTest::newRow("past the traces") << 442 << 255 << 0 << 0;
}

void ScopeTest::maxima() {
    QFETCH(int, byte);
    QFETCH(int, value);
    QFETCH(int, left);
    QFETCH(int, right);
    Block b = silentBlock();
    b[byte] = quint8(value);
    const Maxima m = blockMaxima(b);
    QCOMPARE(m.left, left);
    QCOMPARE(m.right, right);

    // The whole lower half of the wave never lifts a bar.
    const Block low = blockOf([](int i, bool) { return quint8(i % 128); });
    QCOMPARE(blockMaxima(low).left, 0);
    QCOMPARE(blockMaxima(low).right, 0);
}

void ScopeTest::silenceLetsLevelsFall() {
    ScopeRig rig;
    rig.scope->switchOn();
    rig.tickWith(constantBlock(255, 255));
    QCOMPARE(rig.scope->levels(), (ScopeLevels{127, 127, 127, 127}));
    for (int t = 1; t <= 70; ++t) {
        rig.tickWith(silentBlock());
        const qint16 level = qint16(qMax(0, 127 - 5 * t));
        const qint16 peak = qint16(qMax<int>(level, 127 - 2 * t));
        QCOMPARE(rig.scope->levels(), (ScopeLevels{level, level, peak, peak}));
    }
    QCOMPARE(rig.scope->levels(), ScopeLevels{});

    // Silence draws both traces flat at the midpoint, mixed where they lie on each other.
    const QImage& traces = rig.scope->smallScope()->canvas();
    const UnitScale s = traceScale(traces.size());
    QCOMPARE(traces.pixel(traces.width() / 2, s.y(128)), Yellow);
    QCOMPARE(traces.pixel(traces.width() / 2, s.y(128) - 3), Black);
    QVERIFY(!anyPixel(rig.scope->meter()->canvas(), LeftColour));
}

void ScopeTest::fullScaleMeter() {
    ScopeRig rig;
    rig.scope->switchOn();
    rig.tickWith(constantBlock(255, 100));
    const ScopeLevels& l = rig.scope->levels();
    QCOMPARE(l.LevelLeft, qint16(127));
    QCOMPARE(l.PeakLeft, qint16(127));

    const QImage& meter = rig.scope->meter()->canvas();
    const UnitScale s = meterScale(meter.size(), rig.scope->meter()->twipsPerPixel());
    // The left peak line lies on the top edge, the bar right under it to the bottom.
    QCOMPARE(meter.pixel(s.x(1), 0), PeakColour);
    QCOMPARE(meter.pixel(s.x(1), 1), LeftColour);
    QCOMPARE(meter.pixel(s.x(1), meter.height() - 1), LeftColour);
    // The right bar, at 100 - 128 = level 0, shows nothing.
    QVERIFY(!anyPixel(meter, RightColour));

    for (int t = 0; t < 10; ++t)
        rig.tickWith(silentBlock());
    // Ten quiet ticks: bar 77, peak 107, the line well below the top now.
    QCOMPARE(rig.scope->levels().LevelLeft, qint16(77));
    QCOMPARE(rig.scope->levels().PeakLeft, qint16(107));
    QCOMPARE(meter.pixel(s.x(1), s.y(127 - 107)), PeakColour);
    QCOMPARE(meter.pixel(s.x(1), 0), Black);
    QCOMPARE(meter.pixel(s.x(1), meter.height() - 1), LeftColour);
}

void ScopeTest::tracesFromKnownBuffer() {
    // One pixel to a unit: the left side stays at 60; the right side joins it for the
    // first 110 frames, then jumps to 180.
    QImage image(218, 255, QImage::Format_RGB32);
    image.fill(Black);
    const Block b = blockOf([](int i, bool right) { return quint8(right && i >= 110 ? 180 : 60); });
    drawTraces(image, b, 1);

    QCOMPARE(image.pixel(10, 60), Yellow);        // the traces on each other
    QCOMPARE(image.pixel(150, 60), LeftColour);   // green alone
    QCOMPARE(image.pixel(150, 180), RightColour); // red alone
    QCOMPARE(image.pixel(150, 120), Black);
    QCOMPARE(image.pixel(109, 90), RightColour);  // the jump, down the segment's first column
    QCOMPARE(image.pixel(110, 170), RightColour); // and its second
    QCOMPARE(image.pixel(0, 60), Yellow);         // the first segment starts at 0
    QCOMPARE(image.pixel(217, 180), RightColour); // segments reach past the right edge

    // A wider pen doubles each trace; where the two cross they still mix.
    image.fill(Black);
    drawTraces(image, b, 2);
    QCOMPARE(image.pixel(150, 60), LeftColour);
    QCOMPARE(image.pixel(150, 61), LeftColour);
    QCOMPARE(image.pixel(10, 61), Yellow);
    QCOMPARE(image.pixel(150, 62), Black);
}

void ScopeTest::surfacesRepaintFromTheirImage() {
    ScopeRig rig;
    rig.scope->switchOn();
    ScopeMixedSmall* small = rig.scope->smallScope();
    small->resize(220 + 2 * ScopeSurface::Edge, 255 + 2 * ScopeSurface::Edge);
    small->show();
    QVERIFY(QTest::qWaitForWindowExposed(small));
    const Block b = blockOf([](int i, bool right) { return quint8(right ? 200 : 40 + i % 2); });
    rig.tickWith(b);
    QCOMPARE(small->toolTip(), QStringLiteral("Double-Click For Large Scope"));
    QCOMPARE(rig.scope->meter()->toolTip(), QStringLiteral("Double-Click For Large Scope"));

    // Covered and uncovered: a paint shows the last frame again, not a blank picture.
    small->hide();
    small->show();
    const QImage shown = small->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& canvas = small->canvas();
    const UnitScale s = traceScale(canvas.size());
    const QPoint green(s.x(100), s.y(40));
    const QPoint red(s.x(100), s.y(200));
    QCOMPARE(canvas.pixel(green), LeftColour);
    QCOMPARE(canvas.pixel(red), RightColour);
    const QPoint edge(ScopeSurface::Edge, ScopeSurface::Edge);
    QCOMPARE(shown.pixel(green + edge), LeftColour);
    QCOMPARE(shown.pixel(red + edge), RightColour);

    // Stopped, the picture keeps its last frame until it is cleared.
    rig.state.ScopeCapture = false;
    rig.tickWith(silentBlock());
    QCOMPARE(small->canvas().pixel(red), RightColour);
}

void ScopeTest::conversion_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<QList<double>>>("input"); // frames
    QTest::addColumn<Frames>("output");              // left, right
    using S = QList<QList<double>>;
    QTest::newRow("8-bit stereo as it is") << 33075 << 2 << int(QAudioFormat::UInt8)
                                           << S{{10, 20}, {30, 40}} << Frames{{10, 20}, {30, 40}};
    QTest::newRow("16-bit stereo")
        << 33075 << 2 << int(QAudioFormat::Int16) << S{{-32768, 32767}, {0, -1}, {256, -256}}
        << Frames{{0, 255}, {128, 127}, {129, 127}};
    QTest::newRow("32-bit stereo")
        << 33075 << 2 << int(QAudioFormat::Int32) << S{{-2147483648.0, 2147483647.0}, {0, 16777216}}
        << Frames{{0, 255}, {128, 129}};
    QTest::newRow("float mono on both sides")
        << 33075 << 1 << int(QAudioFormat::Float) << S{{1.0}, {-1.0}, {0.0}, {-0.001}, {0.5}}
        << Frames{{255, 255}, {0, 0}, {128, 128}, {127, 127}, {192, 192}};
    QTest::newRow("first two of four channels")
        << 33075 << 4 << int(QAudioFormat::Int16) << S{{2560, 5120, 32767, -32768}}
        << Frames{{138, 148}};
    QTest::newRow("twice the rate drops every other frame")
        << 66150 << 2 << int(QAudioFormat::UInt8) << S{{1, 2}, {3, 4}, {5, 6}, {7, 8}}
        << Frames{{3, 4}, {7, 8}};
    QTest::newRow("a third of the rate repeats frames")
        << 11025 << 1 << int(QAudioFormat::UInt8) << S{{50}, {60}}
        << Frames{{50, 50}, {50, 50}, {50, 50}, {60, 60}, {60, 60}, {60, 60}};
    QTest::newRow("44.1 kHz keeps three frames of four")
        << 44100 << 1 << int(QAudioFormat::UInt8) << S{{1}, {2}, {3}, {4}}
        << Frames{{2, 2}, {3, 3}, {4, 4}};
}

void ScopeTest::conversion() {
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, kind);
    QFETCH(QList<QList<double>>, input);
    QFETCH(Frames, output);
    const auto format = QAudioFormat::SampleFormat(kind);
    BlockAssembler a;
    a.reset(formatOf(rate, channels, format));
    // The pattern again and again, until a block is complete; its last frames end the
    // converted pattern.
    Frames expected;
    while (expected.size() < FramesPerBlock) {
        for (const QList<double>& frame : input)
            a.push(frameBytes(format, frame));
        expected += output;
    }
    Block b{};
    QVERIFY(a.takeBlock(b));
    expected = expected.mid(expected.size() - FramesPerBlock);
    for (int i = 0; i < FramesPerBlock; ++i) {
        const QPair<int, int> got(b[2 * i], b[2 * i + 1]);
        QCOMPARE(got, expected.at(i));
    }
}

void ScopeTest::splitDeliveries() {
    // A device may cut a delivery in the middle of a frame.
    const QAudioFormat f = formatOf(33075, 2, QAudioFormat::Int16);
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += frameBytes(QAudioFormat::Int16, {double(i * 64), double(-i * 64)});
    BlockAssembler whole;
    whole.reset(f);
    whole.push(bytes);
    BlockAssembler pieces;
    pieces.reset(f);
    for (qsizetype at = 0; at < bytes.size(); at += 3)
        pieces.push(bytes.mid(at, 3));
    Block a{}, b{};
    QVERIFY(whole.takeBlock(a));
    QVERIFY(pieces.takeBlock(b));
    QCOMPARE(b, a);
    QCOMPARE(a[0], quint8(((44 * 64) >> 8) + 128)); // frame 44 is the oldest of the last 256
}

void ScopeTest::newestCompleteBlock() {
    BlockAssembler a;
    a.reset(formatOf(33075, 2, QAudioFormat::UInt8));
    auto pushFrames = [&](int from, int count) {
        QByteArray bytes;
        for (int i = from; i < from + count; ++i)
            bytes += frameBytes(QAudioFormat::UInt8, {double(i % 256), double(255 - i % 256)});
        a.push(bytes);
    };
    Block b = silentBlock();
    pushFrames(0, 100);
    QVERIFY(!a.takeBlock(b));
    QCOMPARE(b, silentBlock()); // left as it was
    pushFrames(100, 156);
    QVERIFY(a.takeBlock(b));
    QCOMPARE(b[0], quint8(0));
    QCOMPARE(b[511], quint8(0)); // right of frame 255
    QVERIFY(!a.takeBlock(b));    // nothing new
    pushFrames(256, 200);
    QVERIFY(!a.takeBlock(b)); // not a whole block of new frames yet
    pushFrames(456, 300);
    QVERIFY(a.takeBlock(b)); // the newest 256: frames 500 to 755
    QCOMPARE(b[0], quint8(500 % 256));
    QCOMPARE(b[2 * 255], quint8(755 % 256));
}

void ScopeTest::deviceThatStopsFreezesTraces() {
    ScopeRig rig;
    rig.scope->switchOn();
    const Block wave = blockOf([](int i, bool right) { return quint8(right ? 255 - i : i); });
    rig.tickWith(wave);
    const QImage first = rig.scope->smallScope()->canvas().copy();
    // Nothing more arrives: each tick shows the same block again, at once.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20; ++i)
        rig.scope->tick();
    QVERIFY2(clock.elapsed() < 2000, "a tick waited for the device");
    QCOMPARE(rig.scope->smallScope()->canvas(), first);
    QCOMPARE(rig.scope->block(), wave);
    // Held by the same block: its loudest counted left sample is 220, 92 above the midpoint.
    QCOMPARE(rig.scope->levels().LevelLeft, qint16(92));
}

void ScopeTest::captureGates() {
    ScopeRig rig;
    const Block loud = constantBlock(250, 250);
    // Off at start: nothing is taken or drawn.
    rig.tickWith(loud);
    QCOMPARE(rig.input.takes, 0);
    QVERIFY(allBlack(rig.scope->smallScope()->canvas()));

    rig.scope->switchOn();
    rig.state.ScopeCapture = false; // the player shows its seek bar instead
    rig.tickWith(loud);
    QCOMPARE(rig.input.takes, 0);
    QCOMPARE(rig.scope->levels(), ScopeLevels{});

    rig.state.ScopeCapture = true;
    rig.tickWith(loud);
    QCOMPARE(rig.input.takes, 1);
    QCOMPARE(rig.scope->levels().LevelLeft, qint16(122));
}

void ScopeTest::switchOffThenOn() {
    ScopeRig rig;
    rig.scope->toggle();
    QVERIFY(!rig.state.ScopeOff);
    QCOMPARE(rig.input.starts, 1);
    QCOMPARE(rig.input.startedId, QByteArrayLiteral("line-in")); // the first usable device
    QComboBox* list = rig.scope->largeScope()->Combo1;
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(1), QStringLiteral("Microphone"));
    rig.tickWith(constantBlock(200, 220));
    QVERIFY(anyPixel(rig.scope->meter()->canvas(), LeftColour));
    const ScopeLevels before = rig.scope->levels();

    rig.scope->toggle();
    QVERIFY(rig.state.ScopeOff);
    QVERIFY(!rig.input.recording);
    QVERIFY(allBlack(rig.scope->smallScope()->canvas()));
    QVERIFY(allBlack(rig.scope->meter()->canvas()));
    QCOMPARE(rig.scope->levels(), before); // the levels keep their values

    rig.scope->toggle();
    QVERIFY(!rig.state.ScopeOff);
    QCOMPARE(rig.input.starts, 2);
    QVERIFY(rig.input.recording);
    rig.tickWith(constantBlock(128, 200));
    QCOMPARE(rig.scope->levels().LevelRight, qint16(87)); // 92 kept while off, less 5
    QVERIFY(anyPixel(rig.scope->smallScope()->canvas(), RightColour));
    QCOMPARE(rig.messages.count(), 0);
}

void ScopeTest::noInputDevice() {
    ScopeRig rig;
    rig.input.devices.clear();
    rig.scope->switchOn();
    QCOMPARE(rig.messages.count(), 1);
    const platform::Message& m = rig.messages.shown.last().message;
    QCOMPARE(m.text, QStringLiteral("You have no audio input devices!"));
    QCOMPARE(m.title, QStringLiteral("Ack!"));
    QCOMPARE(m.icon, platform::MessageIcon::Error);
    QVERIFY(!m.yesNo);
    QVERIFY(rig.state.ScopeOff);
    QCOMPARE(rig.input.starts, 0);
    rig.tickWith(constantBlock(255, 255));
    QVERIFY(allBlack(rig.scope->smallScope()->canvas()));

    // The program goes on: a device plugged in later is found by the next Ctrl+S.
    rig.input.devices = {{QStringLiteral("USB"), QByteArrayLiteral("usb")}};
    rig.scope->switchOn();
    QVERIFY(!rig.state.ScopeOff);
    QCOMPARE(rig.messages.count(), 1);
    rig.tickWith(constantBlock(255, 255));
    QCOMPARE(rig.scope->levels().LevelLeft, qint16(127));
}

void ScopeTest::noInputDeviceOnTheRealInput() {
    // This program talks to a sound server that is not there (see main()).
    SharedState state;
    state.ScopeOff = true;
    state.ScopeCapture = true;
    QtAudioInput input;
    ScriptedMessageBoxes messages;
    AudioScope scope(state, input, messages);
    scope.switchOn();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.lastText(), QStringLiteral("You have no audio input devices!"));
    QVERIFY(state.ScopeOff);
    QVERIFY(!input.recording());
    QCOMPARE(scope.largeScope()->Combo1->count(), 0);
    // Still running: events are handled as before.
    bool ran = false;
    QTimer::singleShot(0, this, [&] { ran = true; });
    QTRY_VERIFY(ran);
    QVERIFY(!QCoreApplication::closingDown());
}

void ScopeTest::largeScopeOpensOnDoubleClick() {
    ScopeRig rig;
    VUForm* large = rig.scope->largeScope();
    QVERIFY(!large->isVisible());
    QTest::mouseDClick(rig.scope->smallScope(), Qt::LeftButton);
    QVERIFY(large->isVisible());
    QCOMPARE(large->windowTitle(), QStringLiteral("Scope"));
    const QRect area = large->screen()->availableGeometry();
    QCOMPARE(large->frameGeometry().width(), area.width());
    QCOMPARE(large->frameGeometry().left(), area.left());
    QCOMPARE(large->frameGeometry().bottom(), area.bottom());
    // The traces fill the width less the meters, as the resize rule says.
    const double tpp = platform::twips::perPixel(large);
    const VUFormLayout l = vuFormLayout(large->width() * tpp, large->height() * tpp);
    QCOMPARE(large->ScopeLeft->width(), platform::twips::toPixels(l.scopeWidth, tpp));
    QCOMPARE(large->Picture5->x(), platform::twips::toPixels(l.picture5Left, tpp));

    // Closed by the user it is only hidden; the meter's double click brings it back.
    large->close();
    QVERIFY(!large->isVisible());
    QTest::mouseDClick(rig.scope->meter(), Qt::LeftButton);
    QVERIFY(large->isVisible());
    rig.scope->closeLargeScope();
    QVERIFY(!large->isVisible());
}

void ScopeTest::largeScopeDrawing() {
    ScopeRig rig;
    rig.scope->switchOn();
    rig.scope->openLargeScope();
    VUForm* large = rig.scope->largeScope();
    QImage& left = large->Picture4->canvas();
    // Beside the bar nothing is ever drawn: the bars are not cleared.
    left.setPixel(0, 0, RightColour);

    rig.tickWith(constantBlock(255, 128));
    const UnitScale s = meterScale(left.size(), large->Picture4->twipsPerPixel());
    // The large bars show the levels of the tick before: still 0 here.
    QCOMPARE(left.pixel(s.x(2), 1), Black);
    // 255 plots on the bottom edge, just outside; the silent right side runs across.
    QVERIFY(anyPixel(large->ScopeLeft->canvas(), RightColour));

    rig.tickWith(constantBlock(255, 128));
    QCOMPARE(left.pixel(s.x(2), 0), PeakColour); // peak 127: the top edge
    QCOMPARE(left.pixel(s.x(2), 1), LeftColour);
    QCOMPARE(left.pixel(s.x(2), left.height() - 1), LeftColour);
    QCOMPARE(large->Picture5->canvas().pixel(s.x(2), 1), Black); // the right side is silent
    QCOMPARE(left.pixel(0, 0), RightColour);

    // Quieter: the black box wipes what lay above the falling bar.
    rig.tickWith(silentBlock());
    rig.tickWith(silentBlock());
    QCOMPARE(rig.scope->levels().LevelLeft, qint16(117));
    QCOMPARE(left.pixel(s.x(2), 1), Black);
    QCOMPARE(left.pixel(s.x(2), s.y(127 - 122)), LeftColour); // last tick's bar: 122
}

void ScopeTest::layoutRule_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("scopeWidth");
    QTest::addColumn<double>("scopeHeight");
    QTest::addColumn<double>("picture4Left");
    QTest::addColumn<double>("picture5Left");
    // Client sizes in twips; the rule counts the outer size, 120 × 480 more.
    QTest::newRow("design") << 9732.0 << 2868.0 << 8820.0 << 2736.0 << 8924.0 << 9288.0;
    QTest::newRow("1920 pixels") << 28800.0 << 2868.0 << 27888.0 << 2736.0 << 27992.0 << 28356.0;
    QTest::newRow("too small") << 600.0 << 60.0 << -312.0 << -72.0 << -208.0 << 156.0;
}

void ScopeTest::layoutRule() {
    QFETCH(double, width);
    QFETCH(double, height);
    const VUFormLayout l = vuFormLayout(width, height);
    QTEST(l.scopeWidth, "scopeWidth");
    QTEST(l.scopeHeight, "scopeHeight");
    QTEST(l.meterHeight, "scopeHeight");
    QTEST(l.picture4Left, "picture4Left");
    QTEST(l.picture5Left, "picture5Left");

    // A negative size is not applied: the surface keeps the one it had.
    VUForm form;
    const double tpp = platform::twips::perPixel(&form);
    const QSize before = form.ScopeLeft->size();
    form.resize(platform::twips::toPixels(width, tpp), platform::twips::toPixels(height, tpp));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (l.scopeWidth < 0)
        QCOMPARE(form.ScopeLeft->width(), before.width());
    else
        QCOMPARE(form.ScopeLeft->width(), platform::twips::toPixels(l.scopeWidth, tpp));
    if (l.scopeHeight < 0)
        QCOMPARE(form.Picture4->height(), before.height());
    else
        QCOMPARE(form.Picture4->height(), platform::twips::toPixels(l.meterHeight, tpp));
    QCOMPARE(form.Picture4->x(), platform::twips::toPixels(l.picture4Left, tpp));
}

void ScopeTest::tickRuns_data() {
    QTest::addColumn<bool>("mainMinimised");
    QTest::addColumn<int>("large"); // 0 hidden, 1 shown, 2 minimised
    QTest::addColumn<bool>("runs");
    QTest::newRow("main shown") << false << 0 << true;
    QTest::newRow("main minimised") << true << 0 << false;
    QTest::newRow("main minimised, large shown") << true << 1 << true;
    QTest::newRow("both minimised") << true << 2 << false;
    QTest::newRow("main shown, large minimised") << false << 2 << true;
}

void ScopeTest::tickRuns() {
    QFETCH(bool, mainMinimised);
    QFETCH(int, large);
    QFETCH(bool, runs);
    ScopeRig rig;
    if (large == 1)
        rig.scope->openLargeScope();
    if (large == 2)
        rig.scope->largeScope()->showMinimized();
    QCOMPARE(rig.scope->tickRuns(mainMinimised), runs);
}

void ScopeTest::recordingMixer() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray oldPath = qgetenv("PATH");
    auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
    // Not installed: nothing happens.
    qputenv("PATH", QFile::encodeName(dir.path()));
    ScopeRig rig;
    QVERIFY(!rig.scope->openRecordingMixer());

    // Installed: started on its tab of input devices, without waiting.
    const QString mixer = dir.filePath(QStringLiteral("pavucontrol"));
    QFile script(mixer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" "
                 "\"$0.args\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
    QTest::mousePress(rig.scope->smallScope(), Qt::RightButton);
    QFile args(mixer + QStringLiteral(".args"));
    QTRY_VERIFY_WITH_TIMEOUT(args.exists(), 20000);
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(args.readAll(), QByteArrayLiteral("--tab=4\n"));
}

int main(int argc, char** argv) {
    // No sound server answers here: the real input finds no device.
    qputenv("PULSE_SERVER", "unix:/nonexistent/skyvane-test/native");
    QApplication app(argc, argv);
    ScopeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scope.moc"
