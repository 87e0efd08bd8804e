#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The SOHO collections: eight instruments in three sizes, the names of their pages,
// link pages and image files, and the time stamps read from image names.
namespace solar {

struct Instrument {
    QString displayName; // selector text, names the collection everywhere
    QString pageCode;    // in the server page's name
    QString linkPrefix;  // of the link page file
    QString statusName;  // in "Downloading <name> Links...."
};

struct ImageSize {
    QString word; // selector text
    int pixels;   // in the server page's name
};

const QVector<Instrument>& instruments(); // selector order
const QVector<ImageSize>& imageSizes();   // selector order: Small, Medium, Large
const Instrument* findInstrument(const QString& displayName);
const ImageSize* findImageSize(const QString& word);

// Order of the harvest: instruments by display name, and the sizes within each.
QStringList harvestInstrumentOrder();
QStringList harvestSizeOrder();

// "<sohoServer>/data/realtime/realtime-<code>-<pixels>.html"; empty for an unknown pair.
QString pageAddress(const QString& sohoServer, const QString& displayName, const QString& sizeWord);
// "<prefix> <size word>.txt" as the harvest writes it (size in lower case); empty for an
// unknown pair.
QString linkPageFileName(const QString& displayName, const QString& sizeWord);

// "<display name> <size word>*.jpg"
QString collectionPattern(const QString& displayName, const QString& sizeWord);
// "<save path><display name>-<size word>-WebLink.dat" and "...-Filepath.dat"
QString webLinkListPath(const QString& savePath, const QString& displayName,
                        const QString& sizeWord);
QString filePathListPath(const QString& savePath, const QString& displayName,
                         const QString& sizeWord);

// The 13 characters after the last "/" of an image link.
QString linkStamp(const QString& link);
// A stamp that could leave the save folder or hide in a file name (a separator, "..",
// a drive, a control character) is refused.
bool isSafeStamp(const QString& stamp);
// "<save path><display name> <size word> <stamp>.gif" and the same with ".jpg".
QString gifPath(const QString& savePath, const QString& displayName, const QString& sizeWord,
                const QString& link);
QString jpgPath(const QString& savePath, const QString& displayName, const QString& sizeWord,
                const QString& link);

// "dd/mm/yyyy : hh:mm" copied from the stamp of a name ending in stamp + extension, or "N/A".
QString GetImageDate(const QString& name);
// The same for an image link.
QString GetWebDate(const QString& link);

enum class LinkError {
    None,
    MissingPage, // no link page file
    UnknownCollection,
    NoGifEnding,  // an image path without ".gif" after it
    TooManyLinks, // more than the table holds
    UnsafeName    // a link whose time stamp cannot name a file; skipped, the scan goes on
};

struct LinkScan {
    QStringList links; // absolute URLs in page order
    LinkError error = LinkError::None;
    int skipped = 0; // links refused for an unsafe stamp
};

// Scans the text for image references: every "/data/realtime/javagif/gifs" (any letter
// case) up to and including the first ".gif" after it, with `sohoServer` in front.
// Stops with the links found so far at a reference without ".gif" or past `maxLinks`.
LinkScan scanLinks(const QString& text, const QString& sohoServer, int maxLinks);

// The last line of a link page file as the parser sees it: lines end at CR (optionally
// followed by LF); a lone LF does not end a line.
QString lastLine(const QByteArray& page);

} // namespace solar
