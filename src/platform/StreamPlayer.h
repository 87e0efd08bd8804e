#pragma once

#include "platform/PlayState.h"

#include <QString>
#include <QWidget>

#include <memory>

// The embedded stream player, over libmpv (network stack, HLS, Icecast, RTSP and the
// codecs of FFmpeg). The widget itself is the picture area ("Imagewindow": the program
// draws every other control itself); video is drawn into it through libmpv's render
// API, with OpenGL where the program's windows have it and in software otherwise
// (SKYVANE_VIDEO_OUTPUT=software chooses software rendering everywhere).
//
// Every engine event is handled on the GUI thread, and no call here waits for the
// network: a stop or a new source returns at once and the engine winds the old stream
// down on its own threads.
//
// Play states: see PlayState. Connecting lasts until the stream's container is open,
// buffering until the first picture or sound is out, and again whenever playback waits
// for data; only those phases raise buffering events.
class StreamPlayer : public QWidget {
    Q_OBJECT
public:
    explicit StreamPlayer(QWidget* parent = nullptr);
    ~StreamPlayer() override;

    // Source: a channel's link (an http(s) address, a local path or a file: URL);
    // played by the next play() unless auto-start is on.
    void setSource(const QString& link);
    QString source() const;
    void setAutoStart(bool on);
    bool autoStart() const;
    void setControls(const QString& controls); // "Imagewindow"

    void play(); // also resumes after pause
    void pause();
    void stop();
    void fullScreen();
    void setMaintainAspect(bool keep);
    void setVolume(qint16 volume); // 0..100
    qint16 volume() const;
    void seek(qint32 positionMs);

    PlayState playState() const;
    qint32 position() const; // ms
    qint32 length() const;   // ms; 0 or less for a live stream (no duration, no seeking)
    // Bits per second, from the bytes the engine receives. bandwidth(): what arrives now
    // (over the last second or two), else the rate the stream declares; shown as text.
    // bandwidthAverage(): bytes received since the stream was started over the time
    // since then; plotted.
    qint32 bandwidth() const;
    qint32 bandwidthAverage() const;
    int hasVideo() const;  // non-zero when the clip shows a picture
    QString title() const; // the stream's own title (a radio stream's current title)
    // Frames drawn into the visible picture area since the source was last loaded.
    int framesShown() const;

    // A stream that stays connecting or buffering this long without any progress is
    // given up with an error event, so a silent server cannot hang the player.
    void setContactTimeout(int ms);
    int contactTimeout() const;

signals:
    void playStateChanged(PlayState newState);
    void bufferingProgress(int flags, int percent);
    void errorOccurred(int severity, int code, int userCode, const QString& source,
                       const QString& moreInfoUrl, const QString& errorText);
    void textNotification(const QString& text);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
