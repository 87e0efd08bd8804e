/*
 * Rules on the SharedState channel tables for the list dialog and the editors. Tables are 1-based
 * with slot 0 unused, and each loop stops at the count or the vector's end, whichever comes first.
 */
#include "channels/ChannelEdits.h"

#include "channels/ChannelCatalogue.h"

namespace channels {

QList<ChannelListRow> channelListRows(const SharedState& state) {
    QList<ChannelListRow> rows;
    int number = 0;
    for (int i = 1; i <= state.StandardChannelCount && i < state.StandardChannels.size(); ++i) {
        const ChannelRecord& r = state.StandardChannels.at(i);
        // Counted before the preview test, so the hidden preview entry still uses a number:
        // preview at 2 gives rows 1, 3, 4.
        ++number;
        if (r.Name != PreviewEntry)
            rows.append({number, r.Name, r.Category, r.Description});
    }
    for (int i = 1; i <= state.UserChannelCount && i < state.UserChannels.size(); ++i) {
        const ChannelRecord& r = state.UserChannels.at(i);
        // User numbers continue after the last standard number.
        rows.append({++number, r.Name, r.Category, r.Description});
    }
    return rows;
}

int userChannelPosition(const SharedState& state, const QString& name) {
    for (int i = 1; i <= state.UserChannelCount && i < state.UserChannels.size(); ++i) {
        if (state.UserChannels.at(i).Name == name)
            return i;
    }
    return 0;
}

bool removeUserChannel(SharedState& state, int position) {
    // The count is clipped to the slots the vector really has.
    const int count = qMin(state.UserChannelCount, int(state.UserChannels.size()) - 1);
    if (position < 1 || position > count)
        return false;
    // Removing position 1 of 3: slots 1 and 2 take the records of 2 and 3, slot 3 is cleared, and
    // the count becomes 2.
    for (int i = position; i < count; ++i)
        state.UserChannels[i] = state.UserChannels.at(i + 1);
    state.UserChannels[count] = ChannelRecord{};
    state.UserChannelCount = count - 1;
    return true;
}

bool appendUserChannel(SharedState& state, const ChannelRecord& record) {
    if (state.UserChannelCount >= SharedState::MaxChannels ||
        state.UserChannelCount + 1 >= state.UserChannels.size())
        return false;
    state.UserChannels[++state.UserChannelCount] = record;
    return true;
}

bool isEditableChannel(const ChannelRecord& record) {
    return record.Locked == QLatin1String("False");
}

QString singleLineField(const QString& text) {
    QString out = text;
    // CRLF is replaced first, so one such break gives one blank, not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    out.replace(QChar::LineSeparator, u' ');
    out.replace(QChar::ParagraphSeparator, u' ');
    return out;
}

QStringList editorCategories() {
    return {QStringLiteral("Nasa"), QStringLiteral("Sky at Night"), QStringLiteral("Radio"),
            QStringLiteral("Favorites")};
}

} // namespace channels
