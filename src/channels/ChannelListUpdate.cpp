/*
 * Fetches a vendor channel list, checks it and puts it in place of the local file. Both lists go
 * through run, differing only in file names and whether a backup is kept. The temporary file is
 * removed before the fetch and after the outcome. ChannelUpdateOk is cleared first and set from
 * the result only at the end, so the two early exits leave it false.
 */
#include "channels/ChannelListUpdate.h"

#include "channels/ChannelCatalogue.h"
#include "platform/AppPaths.h"
#include "platform/Http.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/TextFile.h"

#include <QFile>

namespace channels {

namespace {

bool hasControlCharacter(const QString& line) {
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        // Tab passes; any other code below 0x20, CR and LF included, and DEL mark the line as no
        // list text.
        if ((u < 0x20 && u != u'\t') || u == 0x7F)
            return true;
    }
    return false;
}

// Reads the whole file; false when it exists but cannot be read.
bool readBytes(const QString& path, QByteArray& bytes) {
    QFile f(platform::resolvePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    // Checked after readAll so a read that fails partway is not taken as the whole file.
    return f.error() == QFileDevice::NoError;
}

} // namespace

const ChannelListFiles& standardListFiles() {
    // No backup name: the old standard list is not kept.
    static const ChannelListFiles files{QStringLiteral("/download/skyvane/channels.dat"),
                                        QStringLiteral("channels.tmp"),
                                        QStringLiteral("channels.dat"), QString()};
    return files;
}

const ChannelListFiles& userListFiles() {
    static const ChannelListFiles files{
        QStringLiteral("/download/skyvane/User channels.dat"), QStringLiteral("User channels.tmp"),
        QStringLiteral("User channels.dat"), QStringLiteral("User Channels.dat.bak")};
    return files;
}

std::optional<QStringList> channelListLines(const QStringList& lines) {
    QStringList out = lines;
    // Trailing blanks are dropped only until the count is a multiple of five: 7 lines ending in
    // two blanks give 5, but 10 lines ending in a blank keep it as the last field.
    while (!out.isEmpty() && out.size() % FieldsPerRecord != 0 && out.last().isEmpty())
        out.removeLast();
    if (out.isEmpty() || out.size() % FieldsPerRecord != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (hasControlCharacter(out.at(i)))
            return std::nullopt;
        if (i % FieldsPerRecord == 1 && out.at(i).trimmed().isEmpty())
            return std::nullopt;
    }
    return out;
}

bool sameChannelList(const QStringList& local, const QStringList& remote, bool standard) {
    // Parsed rather than raw lines, so a dropped incomplete record or a filled-in default category
    // counts as no difference.
    const ParsedChannelFile a = parseChannelLines(local, standard);
    const ParsedChannelFile b = parseChannelLines(remote, standard);
    return a.records == b.records && a.overflow == b.overflow;
}

bool updateSucceeded(ListUpdateResult result) {
    // Unchanged and Declined count as success too; FetchFailed, NotAChannelList and Failed do not.
    return result == ListUpdateResult::Unchanged || result == ListUpdateResult::Declined ||
           result == ListUpdateResult::Replaced;
}

ChannelListUpdate::ChannelListUpdate(SharedState& state, const platform::SettingsStore& settings,
                                     platform::HttpFetcher& fetcher,
                                     platform::MessageBoxes& messages)
    : m_state(state), m_settings(settings), m_fetcher(fetcher), m_messages(messages) {}

ListUpdateResult ChannelListUpdate::UpdateChannels(QWidget* parent) {
    return run(standardListFiles(), true, parent);
}

ListUpdateResult ChannelListUpdate::updateUserChannels(QWidget* parent) {
    return run(userListFiles(), false, parent);
}

ListUpdateResult ChannelListUpdate::run(const ChannelListFiles& files, bool standard,
                                        QWidget* parent) {
    m_state.ChannelUpdateOk = false;
    const QString temp = platform::appFile(files.tempName);
    const QString local = platform::appFile(files.localName);
    // A leftover temporary file is removed first; when it cannot be, nothing is fetched.
    if (platform::FileExists(temp) && !platform::DeleteFile(temp))
        return ListUpdateResult::Failed;

    const QString url = m_settings.endpoint(QStringLiteral("vendorServer")) + files.remotePath;
    // The fetch stores only a complete body; a failed one leaves no temporary file.
    if (!m_fetcher.DownloadFile(url, temp, platform::TextListMaxBytes))
        return ListUpdateResult::FetchFailed;

    // Run as a lambda so each outcome after the download reaches the clean-up below.
    const auto outcome = [&]() -> ListUpdateResult {
        QStringList fetched;
        if (!readChannelFile(temp, fetched))
            return ListUpdateResult::Failed;
        const std::optional<QStringList> lines = channelListLines(fetched);
        if (!lines)
            return ListUpdateResult::NotAChannelList;
        QStringList current;
        // Without a local file the list compares as empty, so a fetched list with any record
        // differs and the user is asked.
        const bool hasLocal = platform::FileExists(local);
        if (hasLocal && !readChannelFile(local, current))
            return ListUpdateResult::Failed;
        if (sameChannelList(current, *lines, standard))
            return ListUpdateResult::Unchanged;
        if (!m_messages.askYesNo(
                parent, QStringLiteral("New Channels"),
                QStringLiteral(
                    "New channels are available. Do you want to update your channel list?")))
            return ListUpdateResult::Declined;
        // The backup is written before the local file is touched; a failed backup stops the run
        // with the old list in place.
        if (hasLocal && !files.backupName.isEmpty()) {
            QByteArray previous;
            if (!readBytes(local, previous) ||
                !platform::atomicReplace(platform::appFile(files.backupName), previous))
                return ListUpdateResult::Failed;
        }
        // In one step: a failure leaves the old list whole.
        if (!platform::writeTextLines(local, *lines))
            return ListUpdateResult::Failed;
        return ListUpdateResult::Replaced;
    }();

    ListUpdateResult result = outcome;
    // A temporary file that cannot be deleted turns any outcome, even Replaced, into Failed.
    if (platform::FileExists(temp) && !platform::DeleteFile(temp))
        result = ListUpdateResult::Failed;
    m_state.ChannelUpdateOk = updateSucceeded(result);
    return result;
}

} // namespace channels
