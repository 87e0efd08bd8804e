/*
 * Start-up and closing rules that work on plain values and need no widgets. The "Last Update"
 * stamp is written in one locale-derived format. Reading tries that exact format first, then
 * looser locale, Qt and fixed forms. So startupChecksDue treats any stamp it cannot read as
 * "checks due". foldSteps only computes rectangles; whoever runs the animation applies them.
 */
#include "app/StartupRules.h"

namespace app {

bool isQuietCommandLine(const QStringList& arguments) {
    return arguments.size() == 1 && arguments.first() == QLatin1String("-quiet");
}

QString lastUpdateFormat(const QLocale& locale) {
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year such as "dd/MM/yy" becomes "dd/MM/yyyy"; a format already holding "yyyy" is
    // skipped, since replacing in it would give eight y's.
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // A time without seconds, such as "HH:mm", gets ":ss" right after its minutes, giving
    // "HH:mm:ss"; a format with no "mm" stays as it is.
    if (!time.contains(u's')) {
        const qsizetype minutes = time.indexOf(QLatin1String("mm"));
        if (minutes >= 0)
            time.insert(minutes + 2, QLatin1String(":ss"));
    }
    return date + u' ' + time;
}

QString lastUpdateText(const QDateTime& when, const QLocale& locale) {
    return locale.toString(when, lastUpdateFormat(locale));
}

std::optional<QDateTime> parseLastUpdate(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QDateTime dt = locale.toDateTime(t, lastUpdateFormat(locale));
    if (dt.isValid())
        return dt;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        dt = locale.toDateTime(t, type);
        // Dates before 1970 are refused here, so a two-digit year that Qt reads into the 1900s
        // does not pass for a stamp.
        if (dt.isValid() && dt.date().year() >= 1970)
            return dt;
    }
    for (const Qt::DateFormat f : {Qt::ISODate, Qt::RFC2822Date, Qt::TextDate}) {
        dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    static const char* const common[] = {
        "yyyy-MM-dd HH:mm:ss",
        "d/M/yyyy H:mm:ss",
        "M/d/yyyy h:mm:ss AP",
        "d.M.yyyy H:mm:ss",
        "yyyy-MM-dd",
        "d/M/yyyy",
        "M/d/yyyy",
    };
    for (const char* f : common) {
        // The fixed forms are read with the C locale, so AM/PM markers do not depend on the user's
        // language.
        dt = QLocale::c().toDateTime(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

bool startupChecksDue(const QString& lastUpdate, const QDateTime& now, const QLocale& locale) {
    if (lastUpdate.isEmpty())
        return true;
    const std::optional<QDateTime> last = parseLastUpdate(lastUpdate, locale);
    if (!last)
        return true;
    // Only the calendar dates are compared: a stamp from 23:59 yesterday makes the checks due at
    // 00:01 today, while one from earlier today does not.
    return last->date() != now.date();
}

QList<QRect> foldSteps(const QRect& twips) {
    QList<QRect> steps;
    int left = twips.left();
    int top = twips.top();
    int width = twips.width();
    int height = twips.height();
    // The first step already moves the left edge by 256 at full width; e.g. width 1200 gives
    // widths 1200, 688, 176 at left +256, +512, +768, then stops at -336.
    for (int w = width; w >= 0; w -= 512) {
        width = w;
        left += 256;
        steps << QRect(left, top, width, height);
    }
    // The height steps keep the last width and left edge; a height of 0 still yields one step.
    for (int h = height; h >= 0; h -= 512) {
        height = h;
        top += 256;
        steps << QRect(left, top, width, height);
    }
    return steps;
}

} // namespace app
