/*
 * Turns a collection's tick into a settings key and value and back, and builds the texts of the
 * row cells, status panel 3 and the total message.
 */
#include "solar/DownloadsFormRules.h"

#include "solar/DownloadRun.h"

namespace solar {

QString tickKey(const QString& instrument, const QString& size) {
    return instrument + u'-' + size;
}

// Trimmed and case-insensitive: " true " reads as true. Any number also counts, so "-1" is ticked
// and "0" is not; other text gives nullopt.
std::optional<bool> readTick(const QString& stored) {
    const QString t = stored.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool number = false;
    const double n = t.toDouble(&number);
    if (number)
        return n != 0.0;
    return std::nullopt;
}

QString tickText(bool ticked) {
    return ticked ? QStringLiteral("True") : QStringLiteral("False");
}

QString rowProgressText(int handled, int wanted) {
    return QStringLiteral("Downloading %1 of %2").arg(handled).arg(wanted);
}

QString panelProgressText(int handled, int wanted) {
    return QStringLiteral("Downloading ") + QString::number(handled) + QStringLiteral(" of") +
           signedCount(wanted) + QStringLiteral(" images");
}

QString panelCheckingText(int position, int total) {
    return QStringLiteral("Checking ") + QString::number(position) + QStringLiteral(" of ") +
           signedCount(total) + QStringLiteral(" images");
}

QString rowEndText(bool cancelled, int failed) {
    // The trailing blank of "Canceled " separates it from the failures; "Completed" gets its blank
    // only when failures follow.
    QString text = cancelled ? QStringLiteral("Canceled ") : QStringLiteral("Completed");
    if (failed > 0)
        text += (cancelled ? QString() : QStringLiteral(" ")) +
                QStringLiteral("(%1 failed)").arg(failed);
    return text;
}

QString totalMessage(int saved, int failed) {
    QString text = QStringLiteral("Total Images Downloaded: ") + QString::number(saved);
    if (failed > 0)
        text += QStringLiteral(", %1 failed").arg(failed);
    return text;
}

} // namespace solar
