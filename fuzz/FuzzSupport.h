#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: one application object and one scratch folder for the
// whole run, with the application and settings folders inside it.
namespace fuzz {

// A broken promise of the code under test: report it as a crash so libFuzzer keeps
// the input.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// In memory where the system offers it: the targets write and replace files at every
// input, and a replace waits for the disk.
inline QTemporaryDir& scratch() {
    static QTemporaryDir dir((QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                  ? QStringLiteral("/dev/shm")
                                  : QDir::tempPath()) +
                             QStringLiteral("/skyvane-fuzz-XXXXXX"));
    return dir;
}

// Creates the application object and points SKYVANE_HOME / XDG_CONFIG_HOME into the
// scratch folder. Call from LLVMFuzzerInitialize.
inline void init(int* argc, char*** argv) {
    static QCoreApplication* app = nullptr;
    if (app)
        return;
    const QString root = scratch().path();
    QDir().mkpath(root + QStringLiteral("/app"));
    QDir().mkpath(root + QStringLiteral("/config"));
    qputenv("SKYVANE_HOME", (root + QStringLiteral("/app")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    app = new QCoreApplication(*argc, *argv);
}

inline QString appFolderPath() {
    return scratch().path() + QStringLiteral("/app");
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace fuzz
