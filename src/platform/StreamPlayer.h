#pragma once

#include "platform/PlayState.h"

#include <QString>
#include <QWidget>

#include <memory>

class QMediaPlayer;
class QAudioOutput;
class QVideoWidget;

// The embedded stream player, over Qt Multimedia. The widget itself is the picture
// area ("Imagewindow": the program draws every other control itself).
//
// Play states: see PlayState.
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
    qint32 length() const;   // ms; 0 or less for a live stream
    // Bits per second. The backend counts no bytes, so these are the rate the stream
    // declares (its bit-rate tags) and the clip's average (size over duration); each
    // stands in for the other when only one is known, and both are 0 when neither is.
    qint32 bandwidth() const;        // the declared rate; shown as text
    qint32 bandwidthAverage() const; // the average rate; plotted
    int hasVideo() const;            // non-zero when the clip shows a picture
    QString title() const;           // read once when buffering completes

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
