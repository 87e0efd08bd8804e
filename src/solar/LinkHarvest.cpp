/*
 * Fetches every instrument and size link page of the catalogue into the application folder and
 * turns one stored page into the shared link table. LoadLinkPages disables the collection buttons
 * and shows the LoadingWeblinks form. It then starts all fetches together and waits on them in
 * catalogue order, recording which failed. GetLinks parses a stored page through readLinks and
 * fills imageLinks from slot 1. It then writes the two list files through SaveFileList and
 * SaveWebLink, which use the collection it last parsed.
 */
#include "solar/LinkHarvest.h"

#include "platform/AppPaths.h"
#include "platform/Desktop.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/TextFile.h"
#include "solar/FileList.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace solar {

LoadingWeblinks::LoadingWeblinks(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("LoadingWeblinks"));
    setModal(false);
    QFont big(QStringLiteral("Arial"));
    big.setPointSize(14);
    big.setBold(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Loading Solar Web Links"), this);
    auto* wait = new QLabel(QStringLiteral("Please Wait ...."), this);
    for (QLabel* l : {title, wait}) {
        l->setFont(big);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    ProgressBar201 = new QProgressBar(this);
    ProgressBar201->setObjectName(QStringLiteral("ProgressBar201"));
    ProgressBar201->setTextVisible(false);
    layout->addWidget(ProgressBar201);
    // The form is at least 320 pixels wide and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void LoadingWeblinks::centreOnScreen() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

LinkHarvest::LinkHarvest(SharedState& state, platform::SettingsStore& settings,
                         StatusPanels& status, platform::HttpFetcher& fetcher, QObject* parent)
    : QObject(parent), m_state(state), m_settings(settings), m_status(status), m_fetcher(fetcher) {}

LinkHarvest::~LinkHarvest() {
    // The form is created without a parent, so only this delete frees it.
    delete m_form;
}

void LinkHarvest::setCollectionButtons(std::function<void(bool)> setEnabled) {
    m_setButtons = std::move(setEnabled);
}

LoadingWeblinks* LinkHarvest::loadingForm() {
    if (!m_form)
        m_form = new LoadingWeblinks;
    return m_form;
}

void LinkHarvest::LoadLinkPages() {
    if (m_setButtons)
        m_setButtons(false);
    LoadingWeblinks* form = loadingForm();
    form->centreOnScreen();
    form->show();
    // The maximum is fixed at 24 while the loop adds one step per page, so the bar fills exactly
    // only for 24 pages.
    form->ProgressBar201->setMaximum(24);
    form->ProgressBar201->setValue(0);
    form->repaint();
    // Lets the form paint before the fetches start.
    platform::DoEvents();

    // Every page is asked for at once; each is stored only when its turn comes below.
    const QString server = m_settings.endpoint(QStringLiteral("sohoServer"));
    struct Page {
        QString instrument;
        QString size;
        std::unique_ptr<platform::FetchJob> job;
    };
    std::vector<Page> pages;
    for (const QString& instrument : harvestInstrumentOrder()) {
        for (const QString& size : harvestSizeOrder()) {
            const QString file = platform::appFile(linkPageFileName(instrument, size));
            pages.push_back({instrument, size,
                             m_fetcher.start(pageAddress(server, instrument, size), file,
                                             platform::TextListMaxBytes)});
        }
    }

    QString shownInstrument;
    QStringList failed;
    for (Page& page : pages) {
        // The panel text changes only when the instrument does, so it is set once for each group
        // of pages of the same instrument.
        if (page.instrument != shownInstrument) {
            shownInstrument = page.instrument;
            // findInstrument is dereferenced without a check, so every name in
            // harvestInstrumentOrder must be in the catalogue.
            m_status.setPanelText(3, QStringLiteral("Downloading ") +
                                         findInstrument(page.instrument)->statusName +
                                         QStringLiteral(" Links...."));
        }
        // The form may have been closed by a harvest that ran inside this one.
        form = loadingForm();
        form->ProgressBar201->setValue(form->ProgressBar201->value() + 1);
        platform::DoEvents();
        // A failed page leaves the earlier file for the parser, and is named below.
        if (!page.job->wait())
            failed.append(findInstrument(page.instrument)->statusName + u' ' + page.size);
    }

    loadingForm()->hide();
    // Both are updated even when every page failed, so pagesAgeMs counts from this attempt.
    m_failed = failed;
    m_harvested.start();
    m_status.setPanelText(3, harvestOutcome(failed, int(pages.size())));
    if (m_setButtons)
        m_setButtons(true);
}

qint64 LinkHarvest::pagesAgeMs() const {
    return m_harvested.isValid() ? m_harvested.elapsed() : -1;
}

QString harvestOutcome(const QStringList& failed, int total) {
    if (failed.isEmpty())
        return QStringLiteral("Download Complete");
    if (failed.size() >= total)
        return QStringLiteral("Download Failed: no link page arrived, the earlier ones are kept");
    // With 24 pages and 3 failures the text reads "Download Complete, 3 of 24 link pages failed: "
    // followed by their names.
    return QStringLiteral("Download Complete, %1 of %2 link pages failed: %3")
        .arg(failed.size())
        .arg(total)
        .arg(failed.join(QStringLiteral(", ")));
}

LinkError LinkHarvest::readLinks(const QString& ImageSize, const QString& SatType,
                                 QStringList& links) const {
    links.clear();
    const Instrument* inst = findInstrument(SatType);
    // Both the instrument and the size must be known before any file is opened.
    if (!inst || !findImageSize(ImageSize))
        return LinkError::UnknownCollection;
    QFile page(platform::appFile(inst->linkPrefix + u' ' + ImageSize + QStringLiteral(".txt")));
    if (!page.open(QIODevice::ReadOnly))
        return LinkError::MissingPage;
    const QString text = lastLine(page.readAll());
    page.close();
    const LinkScan scan = scanLinks(text, m_settings.endpoint(QStringLiteral("sohoServer")),
                                    SharedState::MaxImageLinks);
    links = scan.links;
    return scan.error;
}

LinkError LinkHarvest::GetLinks(const QString& ImageSize, const QString& SatType) {
    QStringList links;
    const LinkError error = readLinks(ImageSize, SatType, links);
    // Only these two errors empty the table and skip the list files. Any other error still stores
    // what was found and saves it.
    if (error == LinkError::UnknownCollection || error == LinkError::MissingPage) {
        m_state.imageLinkCount = 0;
        return error;
    }
    m_state.imageLinkCount = int(links.size());
    // The table is 1-based: links[0] goes to imageLinks[1], matching saveTable, which writes slots
    // 1..count.
    for (int i = 0; i < links.size(); ++i)
        m_state.imageLinks[i + 1] = links.at(i);
    // Recorded only for a usable parse, so the Save methods write this collection's files.
    m_parsedType = SatType;
    m_parsedSize = ImageSize;
    SaveFileList();
    SaveWebLink();
    return error;
}

static bool saveTable(const QString& path, const QVector<QString>& table, int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(table.value(i));
    return platform::writeTextLines(path, lines);
}

bool LinkHarvest::SaveFileList() {
    // Before any usable GetLinks there is no collection, so nothing is written and the method
    // returns false.
    if (m_parsedType.isEmpty())
        return false;
    const QString folder = folderWithSeparator(m_state.SohoSavePath);
    return saveTable(filePathListPath(folder, m_parsedType, m_parsedSize), m_state.imageFilePaths,
                     m_state.imageLinkCount);
}

bool LinkHarvest::SaveWebLink() {
    if (m_parsedType.isEmpty())
        return false;
    const QString folder = folderWithSeparator(m_state.SohoSavePath);
    return saveTable(webLinkListPath(folder, m_parsedType, m_parsedSize), m_state.imageLinks,
                     m_state.imageLinkCount);
}

} // namespace solar
