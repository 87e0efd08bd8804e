/*
 * Holds the fixed tables of instruments and image sizes, looked up by their exact selector text,
 * and builds every name derived from them: server page addresses, link page files, list files and
 * saved image paths. An image path embeds the 13-character stamp that follows the last "/" of a
 * link, and isSafeStamp decides whether that stamp may be used as part of a file name. scanLinks
 * pulls image references out of a link page's text, and GetImageDate turns a stamp into a readable
 * date.
 */
#include "solar/Catalogue.h"

#include "platform/TextFile.h"

namespace solar {

namespace {
// Matched without regard to letter case by scanLinks.
const QString kImageFolder = QStringLiteral("/data/realtime/javagif/gifs");
const QString kGif = QStringLiteral(".gif");
constexpr int kStampLength = 13;
} // namespace

const QVector<Instrument>& instruments() {
    // A function-local static is built once on first use, so the pointers that findInstrument
    // hands out stay valid for the rest of the run.
    static const QVector<Instrument> list = {
        {QStringLiteral("Soho EIT 171"), QStringLiteral("eit_171"), QStringLiteral("eit_171"),
         QStringLiteral("EIT-171")},
        {QStringLiteral("Soho EIT 195"), QStringLiteral("eit_195"), QStringLiteral("eit_195"),
         QStringLiteral("EIT-195")},
        {QStringLiteral("Soho EIT 284"), QStringLiteral("eit_284"), QStringLiteral("eit_284"),
         QStringLiteral("EIT-284")},
        {QStringLiteral("Soho EIT 304"), QStringLiteral("eit_304"), QStringLiteral("eit_304"),
         QStringLiteral("EIT-304")},
        {QStringLiteral("MDI Continuum"), QStringLiteral("mdi_igr"),
         QStringLiteral("MDI Continuum"), QStringLiteral("MDI Continuum")},
        {QStringLiteral("MDI Magnetogram"), QStringLiteral("mdi_mag"),
         QStringLiteral("MDI Magnetogram"), QStringLiteral("MDI Magnetogram")},
        {QStringLiteral("LASCO C2"), QStringLiteral("c2"), QStringLiteral("LASCO C2"),
         QStringLiteral("LASCO C2")},
        {QStringLiteral("LASCO C3"), QStringLiteral("c3"), QStringLiteral("LASCO C3"),
         QStringLiteral("LASCO C3")},
    };
    return list;
}

const QVector<ImageSize>& imageSizes() {
    static const QVector<ImageSize> list = {
        {QStringLiteral("Small"), 256},
        {QStringLiteral("Medium"), 512},
        {QStringLiteral("Large"), 1024},
    };
    return list;
}

const Instrument* findInstrument(const QString& displayName) {
    // A linear, case-sensitive scan that returns the first entry whose display name matches
    // exactly, or null.
    for (const Instrument& i : instruments()) {
        if (i.displayName == displayName)
            return &i;
    }
    return nullptr;
}

const ImageSize* findImageSize(const QString& word) {
    for (const ImageSize& s : imageSizes()) {
        if (s.word == word)
            return &s;
    }
    return nullptr;
}

// This order differs from the selector order: EIT 304 comes before 171.
QStringList harvestInstrumentOrder() {
    return {QStringLiteral("Soho EIT 304"),  QStringLiteral("Soho EIT 171"),
            QStringLiteral("Soho EIT 195"),  QStringLiteral("Soho EIT 284"),
            QStringLiteral("MDI Continuum"), QStringLiteral("MDI Magnetogram"),
            QStringLiteral("LASCO C2"),      QStringLiteral("LASCO C3")};
}

QStringList harvestSizeOrder() {
    return {QStringLiteral("Large"), QStringLiteral("Medium"), QStringLiteral("Small")};
}

QString pageAddress(const QString& sohoServer, const QString& displayName,
                    const QString& sizeWord) {
    const Instrument* inst = findInstrument(displayName);
    const ImageSize* size = findImageSize(sizeWord);
    // Both names must be known. For example, "Soho EIT 195" with "Medium" gives the server
    // followed by "/data/realtime/realtime-eit_195-512.html".
    if (!inst || !size)
        return {};
    return sohoServer + QStringLiteral("/data/realtime/realtime-") + inst->pageCode + u'-' +
           QString::number(size->pixels) + QStringLiteral(".html");
}

QString linkPageFileName(const QString& displayName, const QString& sizeWord) {
    const Instrument* inst = findInstrument(displayName);
    // The size word is checked against the table but then used as given, in lower case: "MDI
    // Continuum" with "Large" gives "MDI Continuum large.txt".
    if (!inst || !findImageSize(sizeWord))
        return {};
    return inst->linkPrefix + u' ' + sizeWord.toLower() + QStringLiteral(".txt");
}

QString collectionPattern(const QString& displayName, const QString& sizeWord) {
    // Neither name is checked here, so an unknown pair still yields a pattern.
    return displayName + u' ' + sizeWord + QStringLiteral("*.jpg");
}

QString webLinkListPath(const QString& savePath, const QString& displayName,
                        const QString& sizeWord) {
    // The save path is joined as given, so it must already end with a separator.
    return savePath + displayName + u'-' + sizeWord + QStringLiteral("-WebLink.dat");
}

QString filePathListPath(const QString& savePath, const QString& displayName,
                         const QString& sizeWord) {
    return savePath + displayName + u'-' + sizeWord + QStringLiteral("-Filepath.dat");
}

QString linkStamp(const QString& link) {
    // When the link has no "/", lastIndexOf returns −1, so the stamp is taken from the start. When
    // fewer than 13 characters follow, the stamp is just shorter.
    return link.mid(link.lastIndexOf(u'/') + 1, kStampLength);
}

bool isSafeStamp(const QString& stamp) {
    if (stamp.isEmpty() || stamp.contains(u'/') || stamp.contains(u'\\') ||
        stamp.contains(QStringLiteral("..")))
        return false;
    // Refuses a drive prefix such as "C:".
    if (stamp.size() >= 2 && stamp.at(1) == u':' && stamp.at(0).isLetter())
        return false;
    for (const QChar c : stamp) {
        // Any control character makes the stamp unusable as part of a file name.
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

static QString imagePath(const QString& savePath, const QString& displayName,
                         const QString& sizeWord, const QString& link, const QString& ext) {
    return savePath + displayName + u' ' + sizeWord + u' ' + linkStamp(link) + ext;
}

QString gifPath(const QString& savePath, const QString& displayName, const QString& sizeWord,
                const QString& link) {
    return imagePath(savePath, displayName, sizeWord, link, kGif);
}

QString jpgPath(const QString& savePath, const QString& displayName, const QString& sizeWord,
                const QString& link) {
    return imagePath(savePath, displayName, sizeWord, link, QStringLiteral(".jpg"));
}

QString GetImageDate(const QString& name) {
    // The 17 characters are the 13-character stamp plus a 4-character extension such as ".jpg".
    // Within the stamp, characters 0–3 hold the year, 4–5 the month, 6–7 the day, 9–10 the hour
    // and 11–12 the minute; character 8 is skipped.
    const QString stamp = name.right(17).left(kStampLength);
    const QString year = stamp.mid(0, 4);
    const QString month = stamp.mid(4, 2);
    const QString day = stamp.mid(6, 2);
    const QString hour = stamp.mid(9, 2);
    const QString minute = stamp.mid(11, 2);
    // Year, month and day are all empty only when the name is empty; a short name gives partly
    // filled fields instead.
    if (year.isEmpty() && month.isEmpty() && day.isEmpty())
        return QStringLiteral("N/A");
    return day + u'/' + month + u'/' + year + QStringLiteral(" : ") + hour + u':' + minute;
}

QString GetWebDate(const QString& link) {
    // The 13-character stamp is shorter than 17, so right() returns it whole and left() keeps all
    // of it.
    return GetImageDate(linkStamp(link));
}

LinkScan scanLinks(const QString& text, const QString& sohoServer, int maxLinks) {
    LinkScan scan;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype match = text.indexOf(kImageFolder, from, Qt::CaseInsensitive);
        if (match < 0)
            break;
        // Takes the first ".gif" after the folder, even if it lies beyond a later folder
        // reference.
        const qsizetype gif = text.indexOf(kGif, match, Qt::CaseInsensitive);
        if (gif < 0) {
            scan.error = LinkError::NoGifEnding;
            break;
        }
        // The next search starts at this ".gif", past the current folder match, so each reference
        // is taken once and the loop always moves forward.
        from = gif;
        // The path runs from the folder name through ".gif" inclusive.
        const QString path = text.mid(match, gif + kGif.size() - match);
        if (!isSafeStamp(linkStamp(path))) {
            ++scan.skipped;
            // The error stays UnsafeName unless a later error replaces it; scanning carries on
            // past the skipped link.
            scan.error = LinkError::UnsafeName;
            continue;
        }
        // The limit is checked only before appending a safe link, so exactly maxLinks are kept;
        // with maxLinks 0, the first safe link ends the scan.
        if (scan.links.size() >= maxLinks) {
            scan.error = LinkError::TooManyLinks;
            break;
        }
        scan.links.append(sohoServer + path);
    }
    return scan;
}

QString lastLine(const QByteArray& page) {
    // With CR-only splitting, an empty page gives no lines and so an empty result.
    const QStringList lines = platform::splitLines(page, platform::LineEnds::CrOnly);
    return lines.isEmpty() ? QString() : lines.last();
}

} // namespace solar
