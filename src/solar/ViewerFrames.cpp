/*
 * Turns picture files into images and keeps recently decoded ones in memory for the viewer.
 * decodePicture sends JPEG data to TurboJPEG through one decompressor per thread and all other
 * data to QImageReader, normalising the result to RGB32 or premultiplied ARGB32. ViewerFrameCache
 * maps each path to a slot stamped with file size and modification time: frame decodes on the
 * caller's thread and waits for a decode of the same path already under way, while prefetch queues
 * files for at most two pool workers. Slots, queue and budget are shared under m_mutex, m_decoded
 * wakes waiters, and trimLocked keeps decoded bytes within the budget.
 */
#include "solar/ViewerFrames.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>

#include <turbojpeg.h>

#include <algorithm>

namespace solar {

namespace {

// One decompressor per thread: creating one costs more than a small decode.
tjhandle threadDecompressor() {
    struct Handle {
        tjhandle h = tjInitDecompress();
        ~Handle() {
            if (h)
                tjDestroy(h);
        }
    };
    // thread_local gives each calling thread its own handle, destroyed when that thread ends; a
    // failed creation stays null for the thread's life.
    thread_local Handle handle;
    return handle.h;
}

// 256 MiB at 4 bytes per pixel: 8192 × 8192 is exactly the limit and passes, while 8193 × 8192 is
// refused.
constexpr qint64 kMaxPixelBytes = qint64(256) * 1024 * 1024;

QImage decodeJpeg(const QByteArray& data, QString* error) {
    tjhandle tj = threadDecompressor();
    if (!tj) {
        if (error)
            *error = QStringLiteral("The JPEG decoder could not be started");
        return {};
    }
    const auto* src = reinterpret_cast<const unsigned char*>(data.constData());
    const auto len = static_cast<unsigned long>(data.size());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    // The header is read first so the size is checked before any pixel memory is allocated.
    if (tjDecompressHeader3(tj, src, len, &width, &height, &subsamp, &colorspace) != 0 ||
        width <= 0 || height <= 0) {
        if (error)
            *error = QString::fromLocal8Bit(tjGetErrorStr2(tj));
        return {};
    }
    if (qint64(width) * height * 4 > kMaxPixelBytes) {
        if (error)
            *error = QStringLiteral("The picture is too large");
        return {};
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("Out of memory");
        return {};
    }
    // Format_RGB32 is 0xffRRGGBB in native byte order; the decoder sets X to 0xff.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    constexpr int pixelFormat = TJPF_BGRX;
#else
    constexpr int pixelFormat = TJPF_XRGB;
#endif
    // The pitch is the image's bytesPerLine, so Qt's row padding is respected; a failure the
    // library marks as a warning still returns the decoded image.
    if (tjDecompress2(tj, src, len, image.bits(), width, int(image.bytesPerLine()), height,
                      pixelFormat, 0) != 0 &&
        tjGetErrorCode(tj) != TJERR_WARNING) {
        if (error)
            *error = QString::fromLocal8Bit(tjGetErrorStr2(tj));
        return {};
    }
    return image;
}

} // namespace

QImage decodePicture(const QString& path, QString* error) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("File not found");
        return {};
    }
    // Checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kMaxPictureFileBytes) {
        if (error)
            *error = QStringLiteral("The picture file is too large");
        return {};
    }
    const QByteArray data = file.readAll();
    file.close();
    // The type is judged by content, not by file name; data without this JPEG marker goes to
    // QImageReader, which also decides by content.
    if (data.startsWith("\xFF\xD8\xFF"))
        return decodeJpeg(data, error);

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    if (image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    return image;
}

ViewerFrameCache::ViewerFrameCache() {
    // One or two decode workers, even on machines with more cores.
    m_maxWorkers = std::clamp(QThread::idealThreadCount(), 1, 2);
    m_pool.setMaxThreadCount(m_maxWorkers);
    m_pool.setExpiryTimeout(5000);
}

ViewerFrameCache::~ViewerFrameCache() {
    {
        QMutexLocker lock(&m_mutex);
        // Emptying the queue lets each worker stop after its current file, so waitForDone does not
        // wait for the rest.
        m_queue.clear();
    }
    m_pool.waitForDone();
}

void ViewerFrameCache::setBudget(qint64 bytes) {
    QMutexLocker lock(&m_mutex);
    m_budget = std::max<qint64>(bytes, 0);
    trimLocked();
}

ViewerFrameCache::Stamp ViewerFrameCache::stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QImage ViewerFrameCache::frame(const QString& path) {
    const Stamp stamp = stampOf(path);
    if (stamp.size < 0)
        return {};
    {
        QMutexLocker lock(&m_mutex);
        // Recorded first, so trimming never evicts the frame being shown.
        m_lastShown = path;
        auto it = m_slots.find(path);
        // A decode of this path by a worker or another caller is waited for rather than repeated;
        // the lookup is redone after each wake because the map may have changed.
        while (it != m_slots.end() && it->state == SlotState::Pending) {
            m_decoded.wait(&m_mutex);
            it = m_slots.find(path);
        }
        if (it != m_slots.end()) {
            // Same size and time means the kept result stands; a Failed slot answers with a null
            // image until the file changes.
            if (it->stamp == stamp) {
                it->lastUse = ++m_clock;
                return it->state == SlotState::Ready ? it->image : QImage();
            }
            m_slots.erase(it);
        }
        // Claimed, so a worker that picks this file up meanwhile leaves it alone.
        m_slots.insert(path, Slot{SlotState::Pending, {}, stamp, ++m_clock});
    }
    // Decoded off the lock, so workers and other callers keep going meanwhile.
    const QImage image = decodePicture(path);
    QMutexLocker lock(&m_mutex);
    ++m_decodes;
    if (!image.isNull())
        m_frameBytes = image.sizeInBytes();
    auto it = m_slots.find(path);
    if (it != m_slots.end()) {
        it->state = image.isNull() ? SlotState::Failed : SlotState::Ready;
        it->image = image;
        it->lastUse = ++m_clock;
    }
    m_decoded.wakeAll();
    trimLocked();
    return image;
}

int ViewerFrameCache::prefetchDepth() const {
    QMutexLocker lock(&m_mutex);
    if (m_frameBytes <= 0)
        return 2;
    // The shown frame and a spare stay within the budget too.
    const qint64 frames = m_budget / m_frameBytes - 2;
    return int(std::clamp<qint64>(frames, 0, 32));
}

void ViewerFrameCache::prefetch(const QStringList& paths) {
    QList<QPair<QString, Stamp>> wanted;
    {
        QMutexLocker lock(&m_mutex);
        // Replaced, not merged; the order matters because trimming drops wanted frames from the
        // far end first.
        m_keep = paths;
        for (const QString& p : paths) {
            const auto it = m_slots.constFind(p);
            if (it != m_slots.constEnd() && it->state == SlotState::Pending)
                continue;
            wanted.append({p, Stamp{}});
        }
    }
    // File times are read here, off the lock; a kept copy whose file is unchanged is
    // not decoded again.
    for (auto& w : wanted)
        w.second = stampOf(w.first);

    QMutexLocker lock(&m_mutex);
    // Rebuilt from this call alone, so files an earlier call wanted and no worker has started are
    // abandoned.
    m_queue.clear();
    for (const auto& w : wanted) {
        if (w.second.size < 0)
            continue;
        const auto it = m_slots.constFind(w.first);
        if (it != m_slots.constEnd() && it->stamp == w.second)
            continue;
        m_queue.append(w);
    }
    trimLocked();
    // No more workers than queued files are started, up to the maximum; a running worker keeps
    // taking from the same queue.
    while (m_activeWorkers < m_maxWorkers && m_activeWorkers < m_queue.size()) {
        ++m_activeWorkers;
        m_pool.start([this] { workerLoop(); });
    }
}

void ViewerFrameCache::workerLoop() {
    QMutexLocker lock(&m_mutex);
    while (!m_queue.isEmpty()) {
        const auto [path, stamp] = m_queue.takeFirst();
        auto it = m_slots.find(path);
        // Skipped while another decode is under way, or when the kept result, Failed included,
        // matches the stamp.
        if (it != m_slots.end() && (it->state == SlotState::Pending || it->stamp == stamp))
            continue;
        // Decoding ahead stops where the budget would be overrun, counting the
        // decodes under way at the size of the frames seen so far.
        const qint64 room = m_frameBytes * (pendingLocked() + 1);
        if (m_frameBytes > 0 && bytesKeptLocked() + room > m_budget) {
            // Frames already shown make way; frames wanted ahead do not.
            trimLocked(room, false);
            if (bytesKeptLocked() + room > m_budget) {
                m_queue.clear();
                break;
            }
        }
        // The claim makes frame wait for this decode instead of starting its own.
        m_slots.insert(path, Slot{SlotState::Pending, {}, stamp, 0});
        lock.unlock();
        const QImage image = decodePicture(path);
        lock.relock();
        ++m_decodes;
        if (!image.isNull())
            m_frameBytes = image.sizeInBytes();
        it = m_slots.find(path);
        if (it != m_slots.end() && it->state == SlotState::Pending) {
            it->state = image.isNull() ? SlotState::Failed : SlotState::Ready;
            it->image = image;
            it->lastUse = ++m_clock;
        }
        m_decoded.wakeAll();
    }
    // Decremented under the lock that prefetch holds when deciding how many workers to start.
    --m_activeWorkers;
}

void ViewerFrameCache::trimLocked(qint64 room, bool dropWanted) {
    const qint64 limit = m_budget - room;
    qint64 kept = bytesKeptLocked();
    if (kept <= limit)
        return;
    // Drop the least recently used frames that are neither wanted ahead nor shown;
    // then, if still over, wanted ones from the far end.
    QList<QPair<quint64, QString>> candidates;
    for (auto it = m_slots.cbegin(); it != m_slots.cend(); ++it) {
        // Only Ready slots hold pixels, so Pending and Failed ones are never evicted here.
        if (it->state != SlotState::Ready || it.key() == m_lastShown || m_keep.contains(it.key()))
            continue;
        candidates.append({it->lastUse, it.key()});
    }
    // Pairs sort by lastUse first, so the least recently used go first.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& c : candidates) {
        if (kept <= limit)
            return;
        kept -= m_slots.value(c.second).image.sizeInBytes();
        m_slots.remove(c.second);
    }
    // Wanted frames go from the end of m_keep backwards: with a, b, c wanted and still over the
    // limit, c is dropped before b.
    for (qsizetype i = m_keep.size() - 1; dropWanted && i >= 0 && kept > limit; --i) {
        const auto it = m_slots.find(m_keep.at(i));
        if (it == m_slots.end() || it->state != SlotState::Ready || it.key() == m_lastShown)
            continue;
        kept -= it->image.sizeInBytes();
        m_slots.erase(it);
    }
}

void ViewerFrameCache::clear() {
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_keep.clear();
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        // Pending slots stay because a worker or a frame call will still fill them and waiters
        // look them up.
        if (it->state == SlotState::Pending)
            ++it;
        else
            it = m_slots.erase(it);
    }
    m_decoded.wakeAll();
}

qint64 ViewerFrameCache::bytesKept() const {
    QMutexLocker lock(&m_mutex);
    return bytesKeptLocked();
}

int ViewerFrameCache::pendingLocked() const {
    int pending = 0;
    for (const Slot& s : m_slots)
        pending += s.state == SlotState::Pending ? 1 : 0;
    return pending;
}

qint64 ViewerFrameCache::bytesKeptLocked() const {
    qint64 total = 0;
    // A null image counts zero bytes, so Pending and Failed slots add nothing.
    for (const Slot& s : m_slots)
        total += s.image.sizeInBytes();
    return total;
}

int ViewerFrameCache::decodes() const {
    QMutexLocker lock(&m_mutex);
    return m_decodes;
}

} // namespace solar
