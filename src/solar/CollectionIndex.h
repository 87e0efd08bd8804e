#pragma once

#include <QColor>
#include <QObject>

class QComboBox;
class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct SharedState;

namespace solar {

class CollectionDisplay;
class FileList;
class LinkHarvest;

// The index of the selected collection: the list `XPLV4` of local images (black) and
// of images still on the server (red, "New Download"), the date and count fields, and
// the flash of the new-image count.
class CollectionIndex : public QObject {
    Q_OBJECT
public:
    // The widgets are created as children of `widgetParent`; the caller places them.
    CollectionIndex(SharedState& state, LinkHarvest& harvest, FileList& files, QComboBox* satType,
                    QComboBox* size, QWidget* widgetParent);

    void setDisplay(CollectionDisplay* display) { m_display = display; }

    // Re-reads the collection from disk, harvests the link pages, parses the selected
    // collection and marks every link whose JPEG is missing. One refresh at a time: a
    // refresh asked for while one runs (a collection chosen while the harvest lets events
    // run) is taken up by the running one once its harvest is done.
    void UpdateFileList();
    // The same from the link pages as last stored, without a harvest.
    void refreshFromStoredPages();
    // The list rebuilt from the file list as last read, followed by a "New Download" row
    // for every link of the link table whose JPEG is missing; newImageCount, its field
    // and the flash follow.
    void markNewImages();
    // The list from the local images only.
    void CompileImageDetails();
    // First and last date, image count and collectionFileCount from the file list as
    // last read.
    void showCollectionCounts();

    // Rows whose date column reads `date`.
    QList<QTreeWidgetItem*> rowsWithDate(const QString& date) const;

    static QColor flashDarkRed() { return QColor(196, 0, 0); }
    static QColor newRowColour() { return QColor(255, 0, 0); }

    QTreeWidget* XPLV4;
    QLineEdit* FILabel;
    QLineEdit* LILabel;
    QLineEdit* TotIMLabel;
    QLineEdit* NewImagesLabel;
    QTimer* FlashTimer;

private:
    void refresh(bool harvest);
    void addNewImageRows();
    void addRow(const QString& date, const QString& name, const QColor& colour);
    void flashTick();

    SharedState& m_state;
    LinkHarvest& m_harvest;
    FileList& m_files;
    QComboBox* m_satType;
    QComboBox* m_size;
    CollectionDisplay* m_display = nullptr;
    bool m_flashRed = false;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

// Sets the text colour of a borderless text field.
void setTextColour(QLineEdit* field, const QColor& colour);
QColor textColour(const QLineEdit* field);

} // namespace solar
