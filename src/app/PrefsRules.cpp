/*
 * Converts preferences between the settings store's text values and run-time values. flagKeys is
 * the fixed table of "1"/"0" preferences that LoadConfig and SaveConfig walk. The readers share
 * trimSpaces and parseNumber, and every missing, blank or unreadable value is turned into a set
 * result.
 */
#include "app/PrefsRules.h"

#include "platform/SharedState.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace app {

// The table is built once, on the first call. Eight keys default to on; KeepOnTop and
// AutoStartWithWindows default to off.
const QList<FlagKey>& flagKeys() {
    static const QList<FlagKey> keys = {
        {QStringLiteral("AutoTV"), true, &Preferences::AutoTV, QStringLiteral("AutoTVCheck")},
        {QStringLiteral("AutoUpdate"), true, &Preferences::AutoUpdate,
         QStringLiteral("AutoUpdateCheck")},
        {QStringLiteral("Aspect"), true, &Preferences::Aspect, QStringLiteral("AspectCheck")},
        {QStringLiteral("AutoDownloadChannels"), true, &Preferences::AutoDownloadChannels,
         QStringLiteral("AutoDownloadChannelsCheck")},
        {QStringLiteral("ConvertToJPG"), true, &Preferences::ConvertToJPG,
         QStringLiteral("ConvertToJPGCheck")},
        {QStringLiteral("MinToTray"), true, &Preferences::MinToTray,
         QStringLiteral("MinToTrayCheck")},
        {QStringLiteral("ShowStarField"), true, &Preferences::ShowStarField,
         QStringLiteral("ShowStarfieldCheck")},
        {QStringLiteral("ShowToolTips"), true, &Preferences::ShowToolTips,
         QStringLiteral("ShowToolTipsCheck")},
        {QStringLiteral("KeepOnTop"), false, &Preferences::KeepOnTop,
         QStringLiteral("KeepOnTopCheck")},
        {QStringLiteral("AutoStartWithWindows"), false, &Preferences::AutoStartWithWindows,
         QStringLiteral("AutoStartWithWindowsCheck")},
    };
    return keys;
}

QString trimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only U+0020 is stripped: "\t5 " becomes "\t5", which then fails to parse as a number.
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> parseNumber(const QString& text) {
    const QString t = trimSpaces(text);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale is used whatever the user's locale is: "1.5" reads as a number, "1,5" does not.
    const double value = QLocale::c().toDouble(t, &ok);
    // A NaN result counts as not a number, so the callers never receive NaN.
    if (!ok || std::isnan(value))
        return std::nullopt;
    return value;
}

NumericFlag readNumericFlag(const QString& stored, bool defaultOn) {
    if (stored.isEmpty())
        return {defaultOn, defaultOn};
    const std::optional<double> n = parseNumber(stored);
    if (!n)
        return {true, std::nullopt};
    // Only an exact 1 counts as on: " 1 " and "1.0" are on; "2", "0.5" and "-1" are off.
    const bool on = *n == 1.0;
    return {on, on};
}

std::optional<bool> readBooleanWord(const QString& text) {
    const QString t = trimSpaces(text);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // The number fallback makes "-1" and "2" true and "0.0" false.
    if (const std::optional<double> n = parseNumber(t))
        return *n != 0.0;
    return std::nullopt;
}

QString booleanWord(bool on) {
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

qint16 volumeFromSetting(const QString& stored) {
    // Example traces: "150" clamps to 100, "-3" to 0, and "49.5" rounds half away from zero to 50;
    // "abc" gives 0.
    const QString text = stored.isEmpty() ? QStringLiteral("50") : stored;
    const std::optional<double> n = parseNumber(text);
    if (!n)
        return 0;
    const double clamped = std::clamp(*n, 0.0, 100.0);
    return static_cast<qint16>(std::lround(clamped));
}

QString savePathFromSetting(const QString& stored) {
    // A path of spaces only also takes the default; any other text is returned with its spaces
    // kept.
    if (trimSpaces(stored).isEmpty())
        return QStringLiteral("C:\\Soho\\");
    return stored;
}

QString savePathAfterEdit(const QString& boxText) {
    const QString trimmed = trimSpaces(boxText);
    if (trimmed.endsWith(u'\\') || trimmed.endsWith(u'/'))
        return boxText;
    return trimmed + u'\\';
}

QString startChannelFromSetting(const QString& stored) {
    // Only a truly empty value gives the placeholder; text of spaces only is returned as it is.
    return stored.isEmpty() ? QStringLiteral("Select Channel...") : stored;
}

} // namespace app
