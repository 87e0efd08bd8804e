#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// The data files' text form: a line ends at CR, optionally followed by LF; a lone LF
// does not end a line. Lines are written with CR LF, in UTF-8. On reading, a line that
// is valid UTF-8 is taken as UTF-8, any other line as Windows-1252.
namespace platform {

enum class LineEnds {
    CrOnly, // CR or CR LF end a line; a lone LF stays inside the line
    Any     // CR, CR LF or a lone LF end a line (for files written elsewhere)
};

QStringList splitLines(const QByteArray& bytes, LineEnds ends = LineEnds::CrOnly);
QString decodeLine(const QByteArray& bytes);
QByteArray encodeLines(const QStringList& lines);

// Reads a file through the case-insensitive resolver. Returns false (and leaves `lines`
// empty) when the file cannot be opened; an empty file gives true and no lines.
bool readTextLines(const QString& path, QStringList& lines, LineEnds ends = LineEnds::CrOnly);

// Replaces a file as a whole: the content goes to a temporary file in the same folder,
// which is renamed over the target only once everything was written. If `writer`
// returns false or a write fails, the old file is left as it was.
bool atomicReplace(const QString& path, const std::function<bool(QIODevice&)>& writer);
bool atomicReplace(const QString& path, const QByteArray& content);
bool writeTextLines(const QString& path, const QStringList& lines);

} // namespace platform
