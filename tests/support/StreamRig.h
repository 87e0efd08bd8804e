#pragma once

#include "support/TestHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A loopback server with the kinds of stream a channel list points at, as real servers
// send them: a clip at playing speed (also one that stalls on the way), live and
// on-demand HLS behind master playlists, Icecast-style radio with a stream title, and
// streams that fail (refused, missing, cut off, silent). Media are made at set-up.
class StreamRig {
public:
    static constexpr int ClipSeconds = 10;
    static constexpr int OnDemandSeconds = 12;
    static constexpr int LiveSeconds = 60;
    static constexpr int StallMs = 3000;
    static inline const QString RadioTitle = QStringLiteral("Comet Watch at Midnight");

    // Makes the media and starts serving; false (with the reason) when that failed.
    bool setUp(QString* error);
    TestHttpServer& server() { return m_server; }

    QString pacedClip() const;    // MP4 at playing speed, with a length
    QString stallingClip() const; // the same, silent for StallMs half way, once
    QString onDemandHls() const;  // master playlist of a finished HLS clip
    // Master playlist of a live HLS stream whose clock starts at its first request;
    // each call gives a stream of its own.
    QString liveHls();
    QString radio() const; // Icecast-style MP3, titled RadioTitle
    QString notFound() const;
    QString closedEarly() const; // the clip's first part, then the connection closes
    QString silent() const;      // headers and a little data, then nothing, for ever
    QString refused() const;     // a port nobody listens on

    qint64 clipBytes() const { return m_clip.size(); }

private:
    TestHttpServer m_server;
    QByteArray m_clip;
    QList<TestHttpServer::HlsSegment> m_live;
    quint16 m_closedPort = 0;
    int m_liveStreams = 0;
};
