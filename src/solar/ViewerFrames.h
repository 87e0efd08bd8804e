#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>

// Pictures of a collection decoded for display.
namespace solar {

// Largest picture file the viewer reads.
inline constexpr qint64 kMaxPictureFileBytes = qint64(64) * 1024 * 1024;

// Decodes a picture file (a native path) for display: JPEG through TurboJPEG straight
// into a 32-bit image, any other format through Qt's image reader, chosen by content.
// A null image, with a reason in `error`, when the file is not a picture.
QImage decodePicture(const QString& path, QString* error = nullptr);

// Decoded frames of the shown collection. Frames ahead of the shown one are decoded on
// worker threads, so the animation timer only swaps pictures; decoded frames are kept
// within a memory budget, and a file changed on disk since its decode is decoded again.
class ViewerFrameCache {
public:
    ViewerFrameCache();
    ~ViewerFrameCache();
    ViewerFrameCache(const ViewerFrameCache&) = delete;
    ViewerFrameCache& operator=(const ViewerFrameCache&) = delete;

    // Bytes of decoded pictures kept at most (default 64 MiB).
    void setBudget(qint64 bytes);
    qint64 budget() const { return m_budget; }

    // The picture of the file: the kept copy when it is current, else decoded now (or
    // awaited when a worker is on it). Null when the file is missing or not a picture.
    QImage frame(const QString& path);

    // How many frames after the shown one are worth decoding ahead, by the budget and
    // the size of the frames seen so far.
    int prefetchDepth() const;

    // Decodes these files ahead, in this order; kept frames outside `paths` and the
    // last shown one may be dropped to stay within the budget.
    void prefetch(const QStringList& paths);

    void clear();
    qint64 bytesKept() const;
    int decodes() const; // pictures decoded so far, on any thread

private:
    struct Stamp {
        qint64 size = -1;
        qint64 modified = -1;
        bool operator==(const Stamp&) const = default;
    };
    enum class SlotState { Pending, Ready, Failed };
    struct Slot {
        SlotState state = SlotState::Pending;
        QImage image;
        Stamp stamp;
        quint64 lastUse = 0;
    };

    static Stamp stampOf(const QString& path);
    void workerLoop();
    // Drops kept frames until `room` more bytes fit in the budget: the least recently
    // used first, frames wanted ahead only with `dropWanted`.
    void trimLocked(qint64 room = 0, bool dropWanted = true);
    qint64 bytesKeptLocked() const;
    int pendingLocked() const;

    mutable QMutex m_mutex;
    QWaitCondition m_decoded;
    QHash<QString, Slot> m_slots;
    QList<QPair<QString, Stamp>> m_queue;
    QStringList m_keep;
    QString m_lastShown;
    quint64 m_clock = 0;
    qint64 m_budget = qint64(64) * 1024 * 1024;
    qint64 m_frameBytes = 0;
    int m_decodes = 0;
    int m_activeWorkers = 0;
    int m_maxWorkers = 2;
    QThreadPool m_pool;
};

} // namespace solar
