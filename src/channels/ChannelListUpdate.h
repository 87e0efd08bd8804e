#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
struct SharedState;
namespace platform {
class HttpFetcher;
class MessageBoxes;
class SettingsStore;
} // namespace platform

// The vendor's channel lists: the standard list, checked once a day after start-up, and
// a user channel list the custom downloads form fetches on request.
namespace channels {

// Where a list comes from and where it goes (names in the application folder).
struct ChannelListFiles {
    QString remotePath; // after `vendorServer`
    QString tempName;
    QString localName;
    QString backupName; // the previous local file is kept here; empty: no backup
};
const ChannelListFiles& standardListFiles();
const ChannelListFiles& userListFiles();

// The lines of a fetched file when it is a channel list: one or more whole five-line
// records, each with a name, and no control characters; blank lines after the last
// record are dropped. Nothing when it is not one.
std::optional<QStringList> channelListLines(const QStringList& lines);

// True when the two files give the same table: compared record by record as the
// catalogue reads them (for the standard list, with its default category), so a list
// the program has rewritten equals the one it came from.
bool sameChannelList(const QStringList& local, const QStringList& remote, bool standard);

enum class ListUpdateResult {
    FetchFailed,     // no answer, an error status, a cut-off body
    NotAChannelList, // the server's file is no channel list
    Unchanged,       // the lists are the same
    Declined,        // the user kept the local list
    Replaced,        // the local list is the server's now
    Failed           // a local file could not be read, written or deleted
};

// True for the results that leave `ChannelUpdateOk` set.
bool updateSucceeded(ListUpdateResult result);

// One update run: fetch the server's list to the temporary file, compare it with the
// local one and, when they differ and the user agrees, put it in place of the local
// file in one step (keeping the old file first where the list names a backup). The
// temporary file never outlives the run. Sets `ChannelUpdateOk`.
class ChannelListUpdate {
public:
    ChannelListUpdate(SharedState& state, const platform::SettingsStore& settings,
                      platform::HttpFetcher& fetcher, platform::MessageBoxes& messages);

    // `UpdateChannels`: the standard list; the catalogue is not reloaded.
    ListUpdateResult UpdateChannels(QWidget* parent);
    // The user channel list, its previous file kept as "User Channels.dat.bak".
    ListUpdateResult updateUserChannels(QWidget* parent);

private:
    ListUpdateResult run(const ChannelListFiles& files, bool standard, QWidget* parent);

    SharedState& m_state;
    const platform::SettingsStore& m_settings;
    platform::HttpFetcher& m_fetcher;
    platform::MessageBoxes& m_messages;
};

} // namespace channels
