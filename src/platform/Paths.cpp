#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace platform {

QString nativePath(const QString& text) {
    if (text.isEmpty())
        return {};
    QString p = text;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()) {
        QString rest = p.mid(2);
        QString home = QDir::homePath();
        if (rest.isEmpty())
            return home;
        if (!rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        return home + rest;
    }
    return p;
}

namespace {

// What identifies a folder's state on disk, as far as stat tells.
struct FolderStamp {
    bool valid = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool sameFolder(const FolderStamp& o) const {
        return valid && o.valid && device == o.device && inode == o.inode;
    }
    bool operator==(const FolderStamp& o) const {
        return sameFolder(o) && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
};

FolderStamp stampOf(const QString& dir) {
    FolderStamp s;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return s;
    s.valid = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
#ifdef Q_OS_LINUX
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#else
    s.modifiedNs = qint64(st.st_mtime) * 1000000000;
    s.changedNs = qint64(st.st_ctime) * 1000000000;
#endif
#else
    const QFileInfo info(dir);
    if (!info.isDir())
        return s;
    s.valid = true;
    s.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    s.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#endif
    return s;
}

// A folder changed within this long before it was listed may change again without its
// time stamp moving (coarse clocks; FAT keeps two-second times).
constexpr qint64 kRacyNs = qint64(2) * 1000000000;

bool onNetworkFileSystem(const QString& dir) {
#ifdef Q_OS_LINUX
    struct statfs fs {};
    if (::statfs(QFile::encodeName(dir).constData(), &fs) != 0)
        return true;
    switch (quint32(fs.f_type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE (sshfs and the like)
    case 0x00C36400: // Ceph
    case 0x5346414F: // AFS
    case 0x01021997: // 9P
    case 0x73757245: // Coda
    case 0x01161970: // GFS2
    case 0x7461636F: // OCFS2
    case 0x0BD00BD0: // Lustre
        return true;
    default:
        return false;
    }
#else
    Q_UNUSED(dir);
    return true;
#endif
}

// The names of one folder by their case-folded form, in order.
struct FolderIndex {
    QMap<QString, QStringList> names;
    FolderStamp stamp;
    bool racy = false;  // listed too soon after a change to trust the stamp
    bool stale = false; // changes were lost: list again
    int watch = -1;     // inotify watch; -1 when the stamp rule decides

    void add(const QString& name) {
        QStringList& spellings = names[name.toCaseFolded()];
        if (!spellings.contains(name)) {
            spellings.append(name);
            std::sort(spellings.begin(), spellings.end());
        }
    }
    void remove(const QString& name) {
        const auto it = names.find(name.toCaseFolded());
        if (it == names.end())
            return;
        it->removeAll(name);
        if (it->isEmpty())
            names.erase(it);
    }
};

// Listing a folder of 12 000 names for every missing name froze the window; the index
// of a folder is kept instead and is exact at every look-up. Local folders are watched
// (inotify): the kernel queues each change before the call that made it returns, so
// reading the queue at a look-up sees everything done before it, by anyone on this
// machine. Where there is no watch (other systems, network folders, no watches left),
// an index counts only while the folder's time stamp is unchanged and was already two
// seconds old when the folder was listed: two changes within one tick of a coarse
// clock leave the stamp as it was.
class FolderIndexCache {
public:
    ~FolderIndexCache() {
#ifdef Q_OS_LINUX
        if (m_inotify >= 0)
            ::close(m_inotify);
#endif
    }

    void setWatching(bool on) {
        QMutexLocker lock(&m_mutex);
        clear();
        m_watching = on;
    }

    // The spelling of an entry of `dir` that matches `name` without regard to case;
    // empty when there is none.
    QString find(const QString& dir, const QString& name) {
        QMutexLocker lock(&m_mutex);
        readChanges();
        const std::shared_ptr<FolderIndex> index = current(dir);
        if (!index)
            return {};
        const QStringList spellings = index->names.value(name.toCaseFolded());
        if (spellings.isEmpty())
            return {};
        return spellings.contains(name) ? name : spellings.first();
    }

    // The names in `dir` that match the wildcard `pattern` without regard to case and
    // do not start with a dot.
    QStringList matching(const QString& dir, const QString& pattern) {
        const QRegularExpression re =
            QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
        static const QRegularExpression wildcard(QStringLiteral("[*?\\[]"));
        const QString prefix = pattern.left(pattern.indexOf(wildcard)).toCaseFolded();
        QMutexLocker lock(&m_mutex);
        readChanges();
        const std::shared_ptr<FolderIndex> index = current(dir);
        if (!index)
            return {};
        QStringList out;
        // Only the names that begin with the pattern's fixed start are looked at.
        for (auto it = index->names.lowerBound(prefix);
             it != index->names.end() && it.key().startsWith(prefix); ++it) {
            for (const QString& name : it.value()) {
                if (!name.startsWith(u'.') && re.match(name).hasMatch())
                    out.append(name);
            }
        }
        return out;
    }

private:
    static constexpr int kMaxFolders = 32;

    std::shared_ptr<FolderIndex> current(const QString& dir) {
        const FolderStamp now = stampOf(dir);
        if (!now.valid) {
            forget(dir);
            return {};
        }
        std::shared_ptr<FolderIndex> index = m_byPath.value(dir);
        const bool fresh = index && !index->stale &&
                           (index->watch >= 0 ? index->stamp.sameFolder(now)
                                              : !index->racy && index->stamp == now);
        if (fresh) {
            m_recent.removeOne(dir);
            m_recent.append(dir);
            return index;
        }
        // A listing during which the kernel's queue overflowed is made once more.
        for (int attempt = 0; attempt < 3; ++attempt) {
            forget(dir);
            index = build(dir, now);
            m_byPath.insert(dir, index);
            if (!index->stale)
                break;
        }
        m_recent.append(dir);
        while (m_recent.size() > kMaxFolders)
            forget(m_recent.first());
        return index;
    }

    std::shared_ptr<FolderIndex> build(const QString& dir, const FolderStamp& stamp) {
        int watch = addWatch(dir);
        if (watch >= 0) {
            // One folder reached by two paths shares its watch, and so its index.
            for (const auto& other : std::as_const(m_byPath)) {
                if (other->watch == watch && !other->stale && other->stamp.sameFolder(stamp))
                    return other;
            }
        }
        auto index = std::make_shared<FolderIndex>();
        index->stamp = stamp;
        index->watch = watch;
        index->racy = QDateTime::currentMSecsSinceEpoch() * 1000000 - stamp.modifiedNs < kRacyNs;
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            index->add(it.fileName());
        }
        // Changes made while the folder was listed are applied over the listing.
        if (watch >= 0) {
            m_byWatch.insert(watch, index);
            readChanges();
        }
        return index;
    }

    void forget(const QString& dir) {
        const std::shared_ptr<FolderIndex> index = m_byPath.take(dir);
        m_recent.removeAll(dir);
        if (!index || index->watch < 0)
            return;
        for (const auto& other : std::as_const(m_byPath)) {
            if (other == index)
                return; // still in use under another path
        }
        m_byWatch.remove(index->watch);
#ifdef Q_OS_LINUX
        if (m_inotify >= 0)
            ::inotify_rm_watch(m_inotify, index->watch);
#endif
    }

    void clear() {
        const QStringList dirs = m_byPath.keys();
        for (const QString& d : dirs)
            forget(d);
    }

    int addWatch(const QString& dir) {
#ifdef Q_OS_LINUX
        if (!m_watching || onNetworkFileSystem(dir))
            return -1;
        if (m_inotify < 0)
            m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0)
            return -1;
        const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF | IN_ONLYDIR;
        return ::inotify_add_watch(m_inotify, QFile::encodeName(dir).constData(), mask);
#else
        Q_UNUSED(dir);
        return -1;
#endif
    }

    // Applies every change the kernel has queued for the watched folders.
    void readChanges() {
#ifdef Q_OS_LINUX
        if (m_inotify < 0)
            return;
        alignas(struct inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                return;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
                at += ssize_t(sizeof(struct inotify_event)) + e->len;
                apply(*e);
            }
        }
#endif
    }

#ifdef Q_OS_LINUX
    void apply(const struct inotify_event& e) {
        if (e.mask & IN_Q_OVERFLOW) {
            for (const auto& index : std::as_const(m_byWatch))
                index->stale = true;
            return;
        }
        const std::shared_ptr<FolderIndex> index = m_byWatch.value(e.wd);
        if (!index)
            return;
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
            // The path now names another folder, or none.
            index->watch = -1;
            index->racy = true;
            m_byWatch.remove(e.wd);
            return;
        }
        if (e.len == 0)
            return;
        const QString name = QFile::decodeName(e.name);
        if (e.mask & (IN_CREATE | IN_MOVED_TO))
            index->add(name);
        else if (e.mask & (IN_DELETE | IN_MOVED_FROM))
            index->remove(name);
    }
#endif

    QMutex m_mutex;
    bool m_watching = true;
    int m_inotify = -1;
    QHash<QString, std::shared_ptr<FolderIndex>> m_byPath;
    QHash<int, std::shared_ptr<FolderIndex>> m_byWatch;
    QStringList m_recent; // least recently used first
};

FolderIndexCache& folderIndexes() {
    static FolderIndexCache cache;
    return cache;
}

QString matchEntry(const QString& dir, const QString& name) {
    const QString candidate = dir.endsWith(QLatin1Char('/')) ? dir + name : dir + u'/' + name;
    if (name == QLatin1String(".") || name == QLatin1String("..") || QFileInfo::exists(candidate))
        return name;
    const QString folder = dir.isEmpty() ? QStringLiteral(".") : dir;
    return folderIndexes().find(QDir::isAbsolutePath(folder) ? folder : QDir(folder).absolutePath(),
                                name);
}

} // namespace

QStringList matchingFiles(const QString& folder, const QString& pattern) {
    QString dir = folder;
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    if (!QDir::isAbsolutePath(dir))
        dir = QDir(dir).absolutePath();
    QStringList files = folderIndexes().matching(dir, pattern);
    const QString base = dir.endsWith(u'/') ? dir : dir + u'/';
    files.removeIf([&](const QString& name) { return !QFileInfo(base + name).isFile(); });
    // The order of a folder listing sorted by name without regard to case.
    std::stable_sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const int c = a.toLower().compare(b.toLower());
        return c != 0 ? c < 0 : a < b;
    });
    return files;
}

void resolverUsesFolderWatches(bool on) {
    folderIndexes().setWatching(on);
}

QString resolvePath(const QString& path) {
    if (path.isEmpty())
        return {};
    if (QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const bool trailing = path.endsWith(QLatin1Char('/')) && path.size() > 1;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool found = true;
    for (int i = 0; i < parts.size(); ++i) {
        QString name = parts.at(i);
        if (found) {
            const QString match =
                matchEntry(current.isEmpty() ? QStringLiteral(".") : current, name);
            if (match.isEmpty())
                found = false;
            else
                name = match;
        }
        if (current.isEmpty() || current.endsWith(QLatin1Char('/')))
            current += name;
        else
            current += u'/' + name;
    }
    if (trailing && !current.endsWith(QLatin1Char('/')))
        current += u'/';
    return current;
}

QString resolveText(const QString& text) {
    return resolvePath(nativePath(text));
}

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(resolveText(path));
}

bool DeleteFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString resolved = resolveText(path);
    QFileInfo info(resolved);
    if (!info.exists() || info.isDir())
        return false;
    return QFile::remove(resolved);
}

} // namespace platform
