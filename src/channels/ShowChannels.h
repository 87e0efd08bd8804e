#pragma once

#include "channels/ChannelEditors.h"

#include <QDialog>

class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace channels {

// "Ammend Channels": every channel in a list of four columns, with Add, Edit, Delete and
// Close. Only user channels can be edited or removed; each change is saved at once.
class ShowChannels : public QDialog {
    Q_OBJECT
public:
    explicit ShowChannels(ChannelEditing editing, QWidget* parent = nullptr);

    void BuildChannelList();

    QTreeWidget* list() const { return m_list; }
    QTimer* DoListTimer = nullptr; // builds the list 100 ms after the dialog opens or changes
    QPushButton* closeButton = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* deleteButton = nullptr;

private:
    void editClicked();
    void rowActivated(QTreeWidgetItem* item);
    void deleteClicked();
    void addClicked();
    bool editRow(const QString& name); // false when no user channel has the name
    QString selectedName(bool* any = nullptr) const;
    void tell(const QString& text);

    ChannelEditing m_editing;
    QTreeWidget* m_list = nullptr;
};

} // namespace channels
