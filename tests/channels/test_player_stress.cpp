#include "ChannelTestSupport.h"
#include "channels/PictureBox.h"
#include "support/StreamRig.h"

#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kStartMs = 20000;
constexpr int kDefaultRounds = 80; // CI; scripts/stress-player.sh runs the long version

} // namespace

// Channel changes and stops in quick succession, across every kind of stream a channel
// list can point at, good and bad: the program must neither crash nor lose its way.
// SKYVANE_STRESS_ROUNDS sets the number of steps, SKYVANE_STRESS_SEED the order.
class PlayerStressTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void channelChangesAndStops();

private:
    StreamRig m_rig;
};

void PlayerStressTest::initTestCase() {
    QString error;
    QVERIFY2(m_rig.setUp(&error), qPrintable(error));
}

void PlayerStressTest::channelChangesAndStops() {
    const int rounds = qEnvironmentVariableIsSet("SKYVANE_STRESS_ROUNDS")
                           ? qEnvironmentVariableIntValue("SKYVANE_STRESS_ROUNDS")
                           : kDefaultRounds;
    const quint32 seed = qEnvironmentVariableIsSet("SKYVANE_STRESS_SEED")
                             ? quint32(qEnvironmentVariableIntValue("SKYVANE_STRESS_SEED"))
                             : 20240601u;
    qInfo("%d steps, seed %u", rounds, seed);

    const QList<QPair<QString, QString>> channels{
        {QStringLiteral("Refused"), m_rig.refused()},
        {QStringLiteral("Missing"), m_rig.notFound()},
        {QStringLiteral("Cut off"), m_rig.closedEarly()},
        {QStringLiteral("Silent"), m_rig.silent()},
        {QStringLiteral("Stalling"), m_rig.stallingClip()},
        {QStringLiteral("Clip"), m_rig.pacedClip()},
        {QStringLiteral("Live"), m_rig.liveHls()},
        {QStringLiteral("On demand"), m_rig.onDemandHls()},
        {QStringLiteral("Radio"), m_rig.radio()},
    };
    QStringList records;
    for (const auto& [name, link] : channels)
        records << link + u'|' + name + QStringLiteral("||True|Nasa");

    TvFixture f;
    f.writeChannels(records, {});
    f.tab->LoadChannels();
    f.tab->resize(700, 450);
    f.tab->show();
    f.tab->setVolume(0);
    f.player->setContactTimeout(3000); // the silent server is given up now and then
    QSignalSpy errors(f.player, &StreamPlayer::errorOccurred);
    auto* stop = f.tab->findChild<QPushButton*>(QStringLiteral("XPButton202"));
    QVERIFY(stop);

    QRandomGenerator random(seed);
    int changes = 0;
    int stops = 0;
    for (int step = 0; step < rounds; ++step) {
        if (random.bounded(5) == 0) {
            QTest::mouseClick(stop, Qt::LeftButton);
            ++stops;
        } else {
            f.combo()->setEditText(channels.at(int(random.bounded(channels.size()))).first);
            f.tab->PlayVideo();
            ++changes;
        }
        // Mostly quick changes; now and then the stream is let run for a while, so
        // every phase (connecting, buffering, playing, failing) gets interrupted.
        QTest::qWait(random.bounded(8) == 0 ? 1500 : int(random.bounded(250)));
    }
    qInfo("%d channel changes, %d stops, %lld errors shown", changes, stops,
          qlonglong(errors.size()));
    QVERIFY(changes > 0 && stops > 0);

    // The tab still works as before: a good channel plays with its picture, a stop stops.
    f.combo()->setEditText(QStringLiteral("Clip"));
    f.tab->PlayVideo();
    QTRY_COMPARE_WITH_TIMEOUT(f.player->playState(), PlayState::Playing, kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(f.player->framesShown() > 0, kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.tab->starfieldPicture()->isVisibleTo(f.tab.get()), 5000);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(f.player->playState(), PlayState::Stopped);
    QTRY_COMPARE(f.panels.panelText(3), QStringLiteral("Ready"));
    QTRY_VERIFY(f.tab->starfieldPicture()->isVisibleTo(f.tab.get()));
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(PlayerStressTest)
#include "test_player_stress.moc"
