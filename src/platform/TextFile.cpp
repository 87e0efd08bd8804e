#include "platform/TextFile.h"

#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace platform {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString decodeCp1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0)
            out.append(QChar(kCp1252High[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

} // namespace

QString decodeLine(const QByteArray& bytes) {
    // A U+FEFF inside the text is text; only the file's first bytes may be a byte order
    // mark (splitLines drops it), so what is written reads back unchanged.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeCp1252(bytes);
}

QStringList splitLines(const QByteArray& bytes, LineEnds ends) {
    QStringList lines;
    // A byte order mark opens the file, not its first line.
    qsizetype start = bytes.startsWith(kUtf8Bom) ? 3 : 0;
    const qsizetype n = bytes.size();
    qsizetype i = start;
    while (i < n) {
        const char c = bytes.at(i);
        if (c == '\r' || (c == '\n' && ends == LineEnds::Any)) {
            lines.append(decodeLine(bytes.mid(start, i - start)));
            if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(decodeLine(bytes.mid(start)));
    return lines;
}

QByteArray encodeLines(const QStringList& lines) {
    QByteArray out;
    // A first line that begins with U+FEFF would lose it to the reader's rule above.
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        out += kUtf8Bom;
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

bool readTextLines(const QString& path, QStringList& lines, LineEnds ends) {
    lines.clear();
    if (path.isEmpty())
        return false;
    QFile f(resolveText(path));
    if (QFileInfo(f.fileName()).isDir() || !f.open(QIODevice::ReadOnly))
        return false;
    lines = splitLines(f.readAll(), ends);
    return true;
}

bool atomicReplace(const QString& path, const std::function<bool(QIODevice&)>& writer) {
    if (path.isEmpty())
        return false;
    QSaveFile f(resolveText(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!writer(f)) {
        f.cancelWriting();
        f.commit();
        return false;
    }
    return f.commit();
}

bool atomicReplace(const QString& path, const QByteArray& content) {
    return atomicReplace(
        path, [&content](QIODevice& dev) { return dev.write(content) == content.size(); });
}

bool writeTextLines(const QString& path, const QStringList& lines) {
    return atomicReplace(path, encodeLines(lines));
}

} // namespace platform
