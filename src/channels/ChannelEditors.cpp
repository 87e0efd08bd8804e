/*
 * Builds the modal dialogs that add a user channel and edit one, on top of a shared form.
 * ChannelDetailsForm lays out the five channel fields, an action button and Close, which only
 * rejects. Each subclass connects the action button and calls fitAndCentre last, once its own
 * widgets are set. AddChannel appends a new record to the user table, while EditChannels fills its
 * fields from the record at its position when first shown and writes them back in place; both turn
 * line breaks into blanks, call SaveChannels when it is set, then accept.
 */
#include "channels/ChannelEditors.h"

#include "channels/ChannelEdits.h"
#include "platform/MessageBoxes.h"
#include "platform/SharedState.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace channels {

namespace {

// CustomizeWindowHint drops the default title bar hints and only the title hint is set again, so
// no system menu or close button hint is requested.
constexpr Qt::WindowFlags kNoSystemMenu =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

QLabel* buddyLabel(const QString& text, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

} // namespace

ChannelDetailsForm::ChannelDetailsForm(ChannelEditing& editing, const QString& name,
                                       const QString& title, const QString& action, QWidget* parent)
    : QDialog(parent, kNoSystemMenu), m_editing(editing) {
    setObjectName(name);
    setWindowTitle(title);
    setModal(true);

    auto* frame = new QGroupBox(tr("Channel Details"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    ChNo = new QLineEdit(frame);
    ChNo->setObjectName(QStringLiteral("ChNo"));
    ChNo->setReadOnly(true); // only informative
    CHName = new QLineEdit(frame);
    CHName->setObjectName(QStringLiteral("CHName"));
    CHDesc = new QPlainTextEdit(frame);
    CHDesc->setObjectName(QStringLiteral("CHDesc"));
    // Tab moves on to the next field instead of putting a tab character into the description.
    CHDesc->setTabChangesFocus(true);
    CHDesc->setFixedHeight(CHName->sizeHint().height() * 3);
    CHLink = new QLineEdit(frame);
    CHLink->setObjectName(QStringLiteral("CHLink"));
    ChanCat = new QComboBox(frame);
    ChanCat->setObjectName(QStringLiteral("ChanCat"));
    ChanCat->setEditable(true);
    // Typed categories are used as text but never added to the list; index -1 with empty edit text
    // starts the box blank rather than on the first category.
    ChanCat->setInsertPolicy(QComboBox::NoInsert);
    ChanCat->addItems(editorCategories());
    ChanCat->setCurrentIndex(-1);
    ChanCat->setEditText(QString());

    auto* form = new QFormLayout(frame);
    m_numberLabel = buddyLabel(tr("Channel Number"), ChNo, frame);
    form->addRow(m_numberLabel, ChNo);
    form->addRow(buddyLabel(tr("Channel Name"), CHName, frame), CHName);
    form->addRow(buddyLabel(tr("Description"), CHDesc, frame), CHDesc);
    form->addRow(buddyLabel(tr("Link"), CHLink, frame), CHLink);
    form->addRow(buddyLabel(tr("Catagory"), ChanCat, frame), ChanCat);

    actionButton = new QPushButton(action, this);
    actionButton->setObjectName(QStringLiteral("ActionButton"));
    closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(actionButton);
    buttons->addWidget(closeButton);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame);
    outer->addLayout(buttons);
    // Set last so the size hint that fitAndCentre fixes already includes this width.
    CHName->setMinimumWidth(CHName->fontMetrics().averageCharWidth() * 48);
}

void ChannelDetailsForm::fitAndCentre() {
    // Fixes the size at the current size hint, so it must run after every widget is added or
    // hidden; the dialog's centre then goes to the centre of the available screen area, and with
    // no screen it stays put.
    setFixedSize(sizeHint());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void ChannelDetailsForm::setFieldsEditable(bool editable) {
    // ChNo is left alone since it is always read-only; the combo box has no read-only state so it
    // is disabled, and disabling the action button keeps a locked channel from being saved.
    for (QLineEdit* field : {CHName, CHLink})
        field->setReadOnly(!editable);
    CHDesc->setReadOnly(!editable);
    ChanCat->setEnabled(editable);
    actionButton->setEnabled(editable);
}

// ---- AddChannel ----

AddChannel::AddChannel(ChannelEditing& editing, QWidget* parent)
    : ChannelDetailsForm(editing, QStringLiteral("AddChannel"), tr("Add Channel"),
                         tr("Add Channel"), parent) {
    // The position the new channel takes when appended, e.g. 7 user channels gives 8.
    ChNo->setText(QString::number(editing.state.UserChannelCount + 1));
    CHName->setFocus(); // the number before it is only informative
    actionButton->setDefault(true);
    connect(actionButton, &QPushButton::clicked, this, &AddChannel::addClicked);
    fitAndCentre();
}

void AddChannel::addClicked() {
    // Name, description and link are required, and without them the dialog simply stays open; the
    // category may be empty.
    if (CHName->text().isEmpty() || CHDesc->toPlainText().isEmpty() || CHLink->text().isEmpty())
        return;
    ChannelRecord r;
    r.Link = singleLineField(CHLink->text());
    r.Name = singleLineField(CHName->text());
    r.Description = singleLineField(CHDesc->toPlainText());
    r.Locked = QStringLiteral("False");
    r.Category = singleLineField(ChanCat->currentText());
    // When the table is full nothing is stored and the dialog stays open after the message.
    if (!appendUserChannel(m_editing.state, r)) {
        m_editing.messages.tellOk(
            this, QStringLiteral("Skyvane"),
            tr("The channel list is full: it holds %1 channels of your own. Remove one before "
               "adding another.")
                .arg(SharedState::MaxChannels),
            platform::MessageIcon::Information);
        return;
    }
    // The result of SaveChannels is not checked; the dialog closes either way.
    if (m_editing.SaveChannels)
        m_editing.SaveChannels();
    accept();
}

// ---- EditChannels ----

EditChannels::EditChannels(ChannelEditing& editing, int position, QWidget* parent)
    : ChannelDetailsForm(editing, QStringLiteral("EditChannels"), tr("Edit Channels"), tr("Save"),
                         parent),
      m_position(position) {
    ChNo->setText(QString::number(position));
    // Hidden before fitAndCentre, so the fixed size leaves this row's space out.
    ChNo->hide();
    numberLabel()->hide();
    actionButton->setDefault(true);
    connect(actionButton, &QPushButton::clicked, this, &EditChannels::saveClicked);
    fitAndCentre();
}

void EditChannels::showEvent(QShowEvent* event) {
    // Filled when it first comes up, from the record as it is then.
    if (!m_filled) {
        // Only the first show fills the fields, so hiding and showing again keeps what was typed.
        m_filled = true;
        fillFields();
    }
    ChannelDetailsForm::showEvent(event);
}

void EditChannels::fillFields() {
    const SharedState& state = m_editing.state;
    // Positions are 1-based, and the position must lie within both the count and the vector.
    const bool exists = m_position >= 1 && m_position <= state.UserChannelCount &&
                        m_position < state.UserChannels.size();
    // A missing channel shows blank fields, made read-only below.
    const ChannelRecord r = exists ? state.UserChannels.at(m_position) : ChannelRecord{};
    CHLink->setText(r.Link);
    CHName->setText(r.Name);
    CHDesc->setPlainText(r.Description);
    // A category not in the list gives index -1; setEditText still shows its text.
    ChanCat->setCurrentIndex(ChanCat->findText(r.Category));
    ChanCat->setEditText(r.Category);
    setFieldsEditable(exists && isEditableChannel(r));
}

void EditChannels::saveClicked() {
    SharedState& state = m_editing.state;
    if (m_position < 1 || m_position > state.UserChannelCount ||
        m_position >= state.UserChannels.size())
        return;
    ChannelRecord& r = state.UserChannels[m_position];
    if (!isEditableChannel(r))
        return;
    // Fields are written straight into the shared record and Locked is kept; without a
    // SaveChannels callback only memory changes.
    r.Link = singleLineField(CHLink->text());
    r.Name = singleLineField(CHName->text());
    r.Description = singleLineField(CHDesc->toPlainText());
    r.Category = singleLineField(ChanCat->currentText());
    if (m_editing.SaveChannels)
        m_editing.SaveChannels();
    accept();
}

} // namespace channels
