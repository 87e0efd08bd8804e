#pragma once

#include "platform/Http.h"
#include "platform/StatusPanels.h"
#include "solar/CollectionViewer.h"
#include "solar/FileList.h"
#include "solar/SiteList.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// A JPEG of one colour, so a test can tell which file a picture came from.
inline QByteArray jpegOf(const QColor& colour, QSize size = QSize(48, 32)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// True when the picture's centre is close to the colour (JPEG is lossy).
inline bool showsColour(const QImage& picture, const QColor& colour) {
    if (picture.isNull())
        return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return qAbs(c.red() - colour.red()) < 12 && qAbs(c.green() - colour.green()) < 12 &&
           qAbs(c.blue() - colour.blue()) < 12;
}

inline TestHttpServer::Response reply(int status, const QByteArray& body,
                                      const QByteArray& contentType) {
    TestHttpServer::Response r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

// The program's fetch helpers, as the solar tab hands them to the viewer.
inline solar::SiteFetch fetchThrough(platform::HttpFetcher& fetcher, StatusPanels& status) {
    solar::SiteFetch fetch;
    fetch.downloadFile = [&fetcher](const QString& url, const QString& file) {
        return fetcher.DownloadFile(url, file, platform::TextListMaxBytes);
    };
    fetch.downloadImage = [&fetcher, &status](const QString& url, const QString& file) {
        fetcher.DownloadImage(url, file, &status);
    };
    return fetch;
}

// The collection file list, as the solar tab hands it to the viewer.
inline solar::CollectionViewer::Collection collectionOf(solar::FileList& files) {
    solar::CollectionViewer::Collection c;
    c.folder = [&files] { return files.path(); };
    c.entries = [&files] { return files.entries(); };
    c.setPattern = [&files](const QString& pattern) { files.setPattern(pattern); };
    return c;
}

int runSiteListTests(int argc, char** argv);
int runViewerTests(int argc, char** argv);
