#pragma once

#include "platform/SharedState.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the channel list dialog and the channel editors, on the tables in
// SharedState. Only user channels change; standard channels are listed, never edited.
namespace channels {

// One row of the channel list: its running number and three of the channel's fields.
struct ChannelListRow {
    int number = 0;
    QString name;
    QString category;
    QString description;

    bool operator==(const ChannelListRow&) const = default;
};

// Every standard channel but the preview entry, then every user channel, numbered in
// table order; the hidden preview entry still takes its number.
QList<ChannelListRow> channelListRows(const SharedState& state);

// The user channel a row of the list stands for, found by name: the lowest position
// whose `Name` equals it exactly, or 0 when no user channel has that name.
int userChannelPosition(const SharedState& state, const QString& name);

// Removes the user channel at `position`, moving the later ones down; false when there
// is none there.
bool removeUserChannel(SharedState& state, int position);

// Appends a user channel; false (and nothing stored) when the table is full.
bool appendUserChannel(SharedState& state, const ChannelRecord& record);

// A user channel the editor may change: its `Locked` is exactly "False".
bool isEditableChannel(const ChannelRecord& record);

// A field is one line of its file: line breaks typed into a field become blanks.
QString singleLineField(const QString& text);

// The categories the editors offer.
QStringList editorCategories();

} // namespace channels
