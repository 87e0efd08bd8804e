#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// Start-up and shutdown rules that need no window.
namespace app {

// True when the command line (without the program's name) is exactly "-quiet".
bool isQuietCommandLine(const QStringList& arguments);

// "Last Update" is written in the locale's short date and time form, with a four-digit
// year and seconds, so that it reads back unambiguously.
QString lastUpdateFormat(const QLocale& locale = QLocale());
QString lastUpdateText(const QDateTime& when, const QLocale& locale = QLocale());
// Reads what lastUpdateText wrote, and common date-and-time forms written elsewhere.
std::optional<QDateTime> parseLastUpdate(const QString& text, const QLocale& locale = QLocale());

// The delayed checks run unless "Last Update" names a moment of the same calendar day
// as `now`; empty text or text that is not a date lets them run.
bool startupChecksDue(const QString& lastUpdate, const QDateTime& now,
                      const QLocale& locale = QLocale());

// The closing animation's window rectangles, in twips: the width shrinks in steps of
// 512 down to the last value that is not negative, the left edge moving 256 each step;
// then the height likewise, with the top edge.
QList<QRect> foldSteps(const QRect& twips);

} // namespace app
