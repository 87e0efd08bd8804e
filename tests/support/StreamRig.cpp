/*
 * Prepares the streaming test rig: setUp makes every medium first and returns false if any of them
 * came back empty, then registers paced, stalling, on-demand HLS, radio and broken routes on the
 * shared test server. The URL getters only build addresses, so they give usable streams only after
 * a successful setUp. liveHls is the only getter that changes state, registering a fresh live
 * stream on each call.
 */
#include "support/StreamRig.h"

#include "support/ClosedPort.h"
#include "support/MediaFixtures.h"

bool StreamRig::setUp(QString* error) {
    // The server must listen first, because the URLs and the refused port are meaningful only once
    // it has a port.
    if (!m_server.listen()) {
        *error = QStringLiteral("the test server did not start");
        return false;
    }
    m_clip = mediafixtures::makeMp4(ClipSeconds, {160, 120}, 10, error);
    const QList<TestHttpServer::HlsSegment> onDemand =
        mediafixtures::makeHlsSegments(OnDemandSeconds, 2, {160, 120}, 10, error);
    m_live = mediafixtures::makeHlsSegments(LiveSeconds, 1, {160, 120}, 10, error);
    const QByteArray mp3 = mediafixtures::makeMp3(6, 32, error);
    // The rig is usable only when every medium was made; the routes below are not set up
    // otherwise.
    if (m_clip.isEmpty() || onDemand.isEmpty() || m_live.isEmpty() || mp3.isEmpty())
        return false;

    // Playing speed: the clip's own average rate with a quarter to spare (key frames are
    // larger than the average), after a first second's worth, as streaming servers send.
    TestHttpServer::Pacing pacing;
    // A 100000-byte clip over 10 s gives 100000 * 5 / 4 / 10 = 12500 bytes per second, and a first
    // burst of the same size.
    pacing.bytesPerSecond = m_clip.size() * 5 / 4 / ClipSeconds;
    pacing.burstBytes = pacing.bytesPerSecond;
    m_server.servePaced("/paced.mp4", m_clip, "video/mp4", pacing);
    // The stalling copy uses the same pacing but pauses for StallMs after two fifths of the clip,
    // 40000 bytes in the example above.
    pacing.stallAfterBytes = m_clip.size() * 2 / 5;
    pacing.stallMs = StallMs;
    m_server.servePaced("/stalling.mp4", m_clip, "video/mp4", pacing);

    m_server.serveHlsOnDemand("/vod", onDemand);
    // 32 kbit/s is 32000 / 8 = 4000 bytes per second, matching the MP3's bit rate.
    m_server.serveIcecast("/radio", mp3, "audio/mpeg", 32000 / 8, RadioTitle);

    TestHttpServer::Response cut;
    cut.body = m_clip;
    cut.contentType = "video/mp4";
    cut.fault = TestHttpServer::Fault::CloseEarly;
    // One eighth of the clip is sent before the connection closes.
    cut.faultAfterBytes = m_clip.size() / 8;
    m_server.setResponse("/closed-early.mp4", cut);
    TestHttpServer::Response stall = cut;
    stall.fault = TestHttpServer::Fault::StallMidBody;
    // The stalling answer sends headers and 4096 bytes, then nothing more.
    stall.faultAfterBytes = 4096;
    m_server.setResponse("/silent.mp4", stall);
    // Taken once, so refused() keeps giving the same unused port.
    m_closedPort = closedPort();
    return true;
}

QString StreamRig::pacedClip() const {
    return m_server.url("/paced.mp4");
}

QString StreamRig::stallingClip() const {
    return m_server.url("/stalling.mp4");
}

QString StreamRig::onDemandHls() const {
    return m_server.url("/vod/master.m3u8");
}

QString StreamRig::liveHls() {
    // Each call registers a new prefix, "/live1", then "/live2" and so on, so every caller gets a
    // live clock starting at its own first request.
    const QString prefix = QStringLiteral("/live%1").arg(++m_liveStreams);
    m_server.serveHlsLive(prefix, m_live);
    return m_server.url(prefix + QStringLiteral("/master.m3u8"));
}

QString StreamRig::radio() const {
    return m_server.url("/radio");
}

QString StreamRig::notFound() const {
    return m_server.url("/no-such-channel.mp4");
}

QString StreamRig::closedEarly() const {
    return m_server.url("/closed-early.mp4");
}

QString StreamRig::silent() const {
    return m_server.url("/silent.mp4");
}

QString StreamRig::refused() const {
    return QStringLiteral("http://127.0.0.1:%1/channel.mp4").arg(m_closedPort);
}
