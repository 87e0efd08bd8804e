#include "channels/PictureBox.h"
#include "channels/Starfield.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"

#include <QLabel>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace channels;

namespace {

constexpr QRgb Black = 0xff000000;

// A repeatable uniform source.
struct Lcg {
    quint32 state = 12345;
    double operator()() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 24);
    }
};

bool allBlack(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != Black)
                return false;
    return true;
}

// `Picture3` at its design size with the starfield over it, running as at start-up.
struct StarRig {
    SharedState state;
    QWidget host; // the TV tab
    PictureBox& picture = *new PictureBox(&host);
    std::unique_ptr<Starfield> stars;

    explicit StarRig(StarfieldRules::Random random = Lcg()) {
        host.resize(1000, 700);
        state.prefs.ShowStarField = true;
        const double tpp = platform::twips::perPixel(&picture);
        picture.resize(platform::twips::toPixels(9488, tpp), platform::twips::toPixels(4960, tpp));
        stars = std::make_unique<Starfield>(state, picture, std::move(random));
        stars->seed();
        stars->ScreenSaver(true);
    }
    const StarfieldRules& rules() const { return stars->rules(); }
    // A point in the picture's units, as a pixel.
    QPoint pixel(double x, double y) const {
        const double tpp = platform::twips::perPixel(&picture);
        return {int(std::floor(x * StarUnitX / tpp + 0.5)),
                int(std::floor(y * StarUnitY / tpp + 0.5))};
    }
    QRgb at(double x, double y) {
        const QPoint p = pixel(x, y);
        return picture.canvas().pixel(p);
    }
};

} // namespace

class StarfieldTest : public QObject {
    Q_OBJECT
private slots:
    void startupSeeding();
    void showStarFieldOffStaysBlack();
    void frameLook();
    void cometTrailIsNotErased();
    void resizeReseedsAndRecentres();
    void hiddenResizeFollowsOnTheNextFrame();
    void minimisedDrawsNothing();
    void starsLeavingRespawnNearTheCentre();
    void messageStaysOnTheStarfield();
};

void StarfieldTest::startupSeeding() {
    StarRig rig([] { return 0.5; });
    const QSizeF units = rig.stars->scaleSize();
    QCOMPARE(rig.rules().W(), int(std::lround(units.width())));
    QCOMPARE(rig.rules().H(), int(std::lround(units.height())));
    QCOMPARE(rig.rules().cx(), int(std::lround(units.width() / 2)));
    QCOMPARE(rig.rules().cy(), int(std::lround(units.height() / 2)));
    QCOMPARE(rig.rules().radius(0), 1280.0);
    QCOMPARE(rig.rules().radius(2800), 1280.0);
    QCOMPARE(rig.rules().speed(2800), 980.0);
    QCOMPARE(rig.rules().radius(2801), 0.0);
    QCOMPARE(rig.rules().u(), 0.0);
    QCOMPARE(rig.rules().v(), 1.57075);
    QVERIFY(rig.state.StarfieldRunning);
    QVERIFY(allBlack(rig.picture.canvas()));
}

void StarfieldTest::showStarFieldOffStaysBlack() {
    StarRig rig;
    rig.state.prefs.ShowStarField = false;
    for (int i = 0; i < 50; ++i)
        rig.stars->frame(false);
    QVERIFY(allBlack(rig.picture.canvas()));
    QVERIFY(rig.state.StarfieldRunning);

    // With the setting on, the same picture fills with stars.
    rig.state.prefs.ShowStarField = true;
    rig.stars->frame(false);
    QVERIFY(!allBlack(rig.picture.canvas()));

    // Switched off, the field is cleared and stays so.
    rig.stars->ScreenSaver(false);
    QVERIFY(!rig.state.StarfieldRunning);
    for (int i = 0; i < 5; ++i)
        rig.stars->frame(false);
    QVERIFY(allBlack(rig.picture.canvas()));

    // On again: the picture is shown again, even when it was hidden.
    rig.picture.hide();
    rig.stars->ScreenSaver(true);
    QVERIFY(!rig.picture.isHidden());
}

void StarfieldTest::frameLook() {
    // Every random number 0.5: each star red 145, green 145, and blue its speed + 90.
    StarRig rig([] { return 0.5; });
    rig.stars->frame(false);
    const StarfieldRules& r = rig.rules();
    const double speed = r.speed(1); // 980: blue is limited to 255
    QCOMPARE(speed, 980.0);
    const QRgb star = qRgb(145, 145, 255);
    // Star 1 goes straight down from the drifting centre.
    const int qx = int(std::lround(r.cx() / 4.0));
    const int qy = int(std::lround(r.cy() / 4.0));
    const double x1 = r.cx() + std::sin(r.u()) * qx;
    const double y1 = 2260 + r.cy() + std::cos(r.v()) * qy; // radius 1280 + 980
    QCOMPARE(r.starX(1), x1);
    QCOMPARE(r.starY(1), y1);
    QCOMPARE(rig.at(x1, y1), star);

    // The next frame moves it on and sets its old dot black.
    rig.stars->frame(false);
    QVERIFY(r.starY(1) > y1 + 900);
    if (rig.pixel(r.starX(1), r.starY(1)) != rig.pixel(x1, y1))
        QCOMPARE(rig.at(x1, y1), Black);
    QCOMPARE(rig.at(r.starX(1), r.starY(1)), star);
}

void StarfieldTest::cometTrailIsNotErased() {
    StarRig rig;
    const StarfieldRules& r = rig.rules();
    auto trailPoint = [&](int k) {
        const double a = 0.0032 * (k + 1);
        const double b = 0.0025 * (k + 1);
        return QPointF(r.cx() + std::sin(a + r.p()) * r.cx() * 1.4,
                       r.cy() + std::cos(b + r.q()) * r.cy() * 1.4);
    };
    auto inside = [&](QPointF p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() < r.W() - 1 && p.y() < r.H() - 1;
    };
    // The trail sweeps a curve larger than the picture: wait until its ends are in view.
    QPointF head, tail;
    for (int f = 0; f < 400; ++f) {
        rig.stars->frame(false);
        head = trailPoint(128);
        tail = trailPoint(5);
        if (inside(head) && inside(tail))
            break;
    }
    QVERIFY(inside(head) && inside(tail));
    QCOMPARE(rig.at(head.x(), head.y()), qRgb(128, 128, 128));
    QCOMPARE(rig.at(tail.x(), tail.y()), qRgb(5, 5, 5));

    // One frame on, the old head lies under the new trail's darker part and the old tail
    // behind the new one: both stay, nothing erases them.
    rig.stars->frame(false);
    QCOMPARE(rig.at(head.x(), head.y()), qRgb(118, 118, 118));
    QCOMPARE(rig.at(tail.x(), tail.y()), qRgb(5, 5, 5));
    const QPointF newHead = trailPoint(128);
    QCOMPARE(rig.at(newHead.x(), newHead.y()), qRgb(128, 128, 128));
}

void StarfieldTest::resizeReseedsAndRecentres() {
    StarRig rig([] { return 0.25; });
    rig.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.host));
    rig.stars->frame(false);
    QVERIFY(!allBlack(rig.picture.canvas()));
    const int oldCx = rig.rules().cx();

    rig.picture.resize(800, 500);
    QVERIFY(allBlack(rig.picture.canvas()));
    const QSizeF units = rig.stars->scaleSize();
    const double tpp = platform::twips::perPixel(&rig.picture);
    QCOMPARE(units.width(), 800 * tpp / StarUnitX);
    QCOMPARE(rig.rules().W(), int(std::lround(units.width())));
    QCOMPARE(rig.rules().cx(), int(std::lround(units.width() / 2)));
    QCOMPARE(rig.rules().cy(), int(std::lround(units.height() / 2)));
    QVERIFY(rig.rules().cx() > oldCx);
    for (int i : {0, 1, 315, 2800}) {
        QCOMPARE(rig.rules().radius(i), 2510.0); // 10 + r · 10000
        QCOMPARE(rig.rules().speed(i), 100.0);   // 80 + r · 80
    }

    // The next frame draws around the new centre.
    rig.stars->frame(false);
    const StarfieldRules& r = rig.rules();
    const int qx = int(std::lround(r.cx() / 4.0));
    QCOMPARE(r.starX(1), r.cx() + std::sin(r.u()) * qx);
    QCOMPARE(rig.at(r.starX(1), r.starY(1)), qRgb(93, 93, 190));
}

void StarfieldTest::hiddenResizeFollowsOnTheNextFrame() {
    // A hidden picture hears of its new size only when shown; the field does not wait.
    StarRig rig;
    rig.picture.resize(400, 300);
    rig.stars->frame(false);
    QCOMPARE(rig.rules().W(), int(std::lround(rig.stars->scaleSize().width())));
    QVERIFY(rig.rules().radius(0) <= 10010 + 160);
    QCOMPARE(rig.picture.canvas().size(), QSize(400, 300));
}

void StarfieldTest::minimisedDrawsNothing() {
    StarRig rig;
    const double radius = rig.rules().radius(7);
    for (int i = 0; i < 10; ++i)
        rig.stars->frame(true);
    QVERIFY(allBlack(rig.picture.canvas()));
    QCOMPARE(rig.rules().radius(7), radius);
    QVERIFY(qAbs(rig.rules().u() - 0.2) < 1e-9);
    QVERIFY(qAbs(rig.rules().v() - (1.57075 + 0.22)) < 1e-9);
    QCOMPARE(rig.rules().p(), 0.0);

    rig.stars->frame(false);
    QVERIFY(!allBlack(rig.picture.canvas()));
    QVERIFY(qAbs(rig.rules().u() - 0.22) < 1e-9);
}

void StarfieldTest::starsLeavingRespawnNearTheCentre() {
    StarRig rig;
    const StarfieldRules& r = rig.rules();
    rig.picture.resize(640, 330); // re-seeded: radii up to 10 010, most stars leave soon
    int respawned = 0;
    QList<int> fresh;
    for (int f = 0; f < 40; ++f) {
        rig.stars->frame(false);
        const int qx = int(std::lround(r.cx() / 4.0));
        fresh.clear();
        for (int n = 1; n <= StarfieldRules::Stars; ++n) {
            if (r.starX(n) != -1000)
                continue;
            // Left the picture this frame: it starts again close to the centre.
            ++respawned;
            fresh << n;
            QVERIFY(r.radius(n) >= 100 && r.radius(n) <= 100 + qx);
            QVERIFY(r.speed(n) >= 80 && r.speed(n) < 160);
        }
    }
    QVERIFY2(respawned > 300, qPrintable(QString::number(respawned)));
    QVERIFY(!fresh.isEmpty());

    // The next frame draws them near the drifting centre, well inside the picture.
    rig.stars->frame(false);
    const int qx = int(std::lround(r.cx() / 4.0));
    const int qy = int(std::lround(r.cy() / 4.0));
    for (int n : std::as_const(fresh)) {
        QVERIFY(std::hypot(r.starX(n) - r.cx(), r.starY(n) - r.cy()) <=
                100 + qx + 160 + std::hypot(qx, qy));
        QVERIFY(r.starX(n) > 0 && r.starX(n) < r.W() && r.starY(n) > 0 && r.starY(n) < r.H());
    }
}

void StarfieldTest::messageStaysOnTheStarfield() {
    StarRig rig;
    auto* MessLabel = new QLabel(QStringLiteral("Skyvane"), &rig.picture);
    MessLabel->setAttribute(Qt::WA_TranslucentBackground);
    MessLabel->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
    QFont font = MessLabel->font();
    font.setPointSize(20);
    MessLabel->setFont(font);
    MessLabel->setGeometry(0, rig.picture.height() / 2, rig.picture.width(),
                           MessLabel->sizeHint().height());
    rig.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.host));
    for (int i = 0; i < 20; ++i)
        rig.stars->frame(false);
    const QImage shown = rig.picture.grab().toImage();
    int text = 0;
    const QRect area = MessLabel->geometry();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 30 && c.green() < 30)
                ++text;
        }
    QVERIFY2(text > 30, qPrintable(QString::number(text)));
}

QTEST_MAIN(StarfieldTest)
#include "test_channels_starfield.moc"
