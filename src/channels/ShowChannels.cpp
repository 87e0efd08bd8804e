/*
 * Shows every channel in a four-column list inside a modal dialog and passes Add, Edit, Delete and
 * double-click on to the channel editors held in `m_editing`. BuildChannelList builds the list. It
 * runs first from the 100 ms single-shot `DoListTimer` that the constructor starts, and again
 * after each add or edit, so the dialog is on screen before its rows are filled. Edit and Delete
 * act on the name in the second column of the selected row, or of the current row when nothing is
 * selected, and look it up with userChannelPosition. A delete rebuilds the list at once and then
 * calls SaveChannels if one was given.
 */
#include "channels/ShowChannels.h"

#include "channels/ChannelEdits.h"
#include "platform/Desktop.h"
#include "platform/MessageBoxes.h"
#include "platform/SharedState.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace channels {

namespace {

// One column of the list: its header text, its starting width and the narrowest width a drag may
// leave it at.
struct Column {
    const char* header;
    int width;
    int minimum;
};

// Widths in pixels; a column never gets narrower than its minimum.
constexpr Column kColumns[] = {
    {"CH #", 40, 50},
    {"Discription", 390, 50},
    {"Catagory", 90, 70},
    {"Comments", 800, 50},
};

// Title of every message box this dialog raises, both the plain notices and the delete question.
const QString kTitle = QStringLiteral("Skyvane");

} // namespace

// The window flags keep a title bar but none of the default title-bar buttons. The dialog is
// modal, so the rest of the program waits until it is closed.
ShowChannels::ShowChannels(ChannelEditing editing, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_editing(std::move(editing)) {
    setObjectName(QStringLiteral("ShowChannels"));
    setWindowTitle(QStringLiteral("Ammend Channels"));
    setModal(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ChannelList"));
    m_list->setAccessibleName(tr("Channels"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The last column keeps its own width instead of filling what is left. The header's own floor
    // is 50 pixels, and the handler below enforces each column's larger minimum.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setMinimumSectionSize(50);
    // Snaps a column back to its minimum when it is dragged narrower: dragging Catagory to 40
    // pixels resizes it to 70. resizeSection emits sectionResized again, but the size then equals
    // the minimum, so the handler stops there.
    connect(
        m_list->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            if (column >= 0 && column < int(std::size(kColumns)) && size < kColumns[column].minimum)
                m_list->header()->resizeSection(column, kColumns[column].minimum);
        });
    // A double-click edits the row through rowActivated, which, unlike the Edit button, never
    // calls reloadSelectors.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { rowActivated(item); });

    closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    addButton = new QPushButton(tr("Add Channel"), this);
    addButton->setObjectName(QStringLiteral("AddButton"));
    editButton = new QPushButton(tr("Edit Channel"), this);
    editButton->setObjectName(QStringLiteral("EditButton"));
    deleteButton = new QPushButton(tr("Delete Channel"), this);
    deleteButton->setObjectName(QStringLiteral("DeleteButton"));
    // No button is auto-default, so pressing Enter in the list does not press Close or any other
    // button.
    for (QPushButton* b : {closeButton, addButton, editButton, deleteButton})
        b->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(addButton, &QPushButton::clicked, this, &ShowChannels::addClicked);
    connect(editButton, &QPushButton::clicked, this, &ShowChannels::editClicked);
    connect(deleteButton, &QPushButton::clicked, this, &ShowChannels::deleteClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(editButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_list, 1);
    outer->addLayout(buttons);
    resize(760, 420);

    DoListTimer = new QTimer(this);
    DoListTimer->setObjectName(QStringLiteral("DoListTimer"));
    // Single-shot: each start() after an add or edit restarts the 100 ms wait, so changes made
    // close together give a single rebuild.
    DoListTimer->setSingleShot(true);
    DoListTimer->setInterval(100);
    connect(DoListTimer, &QTimer::timeout, this, &ShowChannels::BuildChannelList);
    DoListTimer->start();
}

// Rebuilds the whole list from channelListRows. It clears the rows and sets the headers and widths
// again, so any widths the user dragged are reset. It then adds every row in one call with
// painting switched off. Stopping the timer first keeps a direct call, such as the one from
// deleteClicked, from being followed by a second rebuild.
void ShowChannels::BuildChannelList() {
    DoListTimer->stop();
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QStringList headers;
    for (const Column& c : kColumns)
        headers << QString::fromUtf8(c.header);
    m_list->setHeaderLabels(headers);
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        m_list->header()->resizeSection(i, qMax(kColumns[i].width, kColumns[i].minimum));

    QList<QTreeWidgetItem*> items;
    for (const ChannelListRow& row : channelListRows(m_editing.state))
        items << new QTreeWidgetItem(
            QStringList{QString::number(row.number), row.name, row.category, row.description});
    m_list->addTopLevelItems(items);
    m_list->setUpdatesEnabled(true);
}

// When nothing is selected it falls back to the current item. `any` tells a missing row apart from
// a row whose name is empty.
QString ShowChannels::selectedName(bool* any) const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? m_list->currentItem() : selected.first();
    if (any)
        *any = item != nullptr;
    return item ? item->text(1) : QString();
}

void ShowChannels::tell(const QString& text) {
    m_editing.messages.tellOk(this, kTitle, text, platform::MessageIcon::Information);
}

// Position 0 means no user channel has this name, so the edit is refused with a message. Pending
// events run through DoEvents before the editor runs. The list rebuild afterwards is only
// scheduled through DoListTimer.
bool ShowChannels::editRow(const QString& name) {
    const int position = userChannelPosition(m_editing.state, name);
    if (position == 0) {
        tell(QStringLiteral("This channel can not be edited"));
        return false;
    }
    EditChannels editor(m_editing, position, this);
    platform::DoEvents();
    m_editing.runDialog(editor);
    DoListTimer->start();
    return true;
}

void ShowChannels::editClicked() {
    bool any = false;
    const QString name = selectedName(&any);
    if (!any)
        return;
    // reloadSelectors is optional and runs only when an editor was actually opened.
    if (editRow(name) && m_editing.reloadSelectors)
        m_editing.reloadSelectors();
}

void ShowChannels::rowActivated(QTreeWidgetItem* item) {
    if (!item)
        return;
    m_list->setCurrentItem(item);
    editRow(item->text(1));
}

void ShowChannels::deleteClicked() {
    bool any = false;
    const QString name = selectedName(&any);
    if (!any)
        return;
    // The removal goes ahead only after a Yes; the question shows the channel's name on its own
    // line.
    if (!m_editing.messages.askYesNo(this, kTitle,
                                     QStringLiteral("Are you sure you want to remove \n\n") + name))
        return;
    // The position is looked up again from the name. A failed removal is reported, but the list is
    // still rebuilt and SaveChannels still runs.
    if (!removeUserChannel(m_editing.state, userChannelPosition(m_editing.state, name)))
        tell(QStringLiteral("This channel can not be removed"));
    BuildChannelList();
    if (m_editing.SaveChannels)
        m_editing.SaveChannels();
}

// Adding needs no selected row. The rebuild is deferred through DoListTimer, and nothing is saved
// here, unlike in deleteClicked.
void ShowChannels::addClicked() {
    AddChannel adder(m_editing, this);
    m_editing.runDialog(adder);
    DoListTimer->start();
}

} // namespace channels
