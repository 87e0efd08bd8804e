#pragma once

#include "platform/SharedState.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The channel catalogue: two tables of five-line records ("Channels.dat" for the
// standard channels, "User Channels.dat" for the user's), mirrored in SharedState.
namespace channels {

inline constexpr int FieldsPerRecord = 5;

// Literal selector entries.
inline const QString MoreEntry = QStringLiteral("More...");
inline const QString CustomSeparator = QStringLiteral("---Custom Channels---");
inline const QString PreviewEntry = QStringLiteral("--Nasa Channels Preview--");
inline const QString SelectChannelEntry = QStringLiteral("Select Channel...");
inline const QString LastChannelEntry = QStringLiteral("Last Channel Played");
inline const QString DefaultCategory = QStringLiteral("Sky at Night");

// One channel file as read: the records that fit the table (at most 100), and the raw
// lines past them that the table has no room for. A trailing incomplete record of a
// file that fits is dropped.
struct ParsedChannelFile {
    QVector<ChannelRecord> records;
    QStringList overflow;
};

// `standardDefaults` puts "Sky at Night" in place of an empty category.
ParsedChannelFile parseChannelLines(const QStringList& lines, bool standardDefaults);

// The file's lines for positions 1..count of `table`, followed by `overflow`. A line
// break inside a field would split the record, so it is written as a blank.
QStringList channelFileLines(const QVector<ChannelRecord>& table, int count,
                             const QStringList& overflow = {});

// Reads a channel file as text lines. Files written by the program end lines at CR; a
// file without any CR comes from elsewhere and its lines end at LF.
bool readChannelFile(const QString& path, QStringList& lines);

enum class ChannelTable { Standard, User };

struct ChannelRef {
    ChannelTable table = ChannelTable::Standard;
    int position = 0; // 1-based

    bool operator==(const ChannelRef&) const = default;
};

// Exact, case-sensitive match; the lowest standard position wins, then the user table.
std::optional<ChannelRef> findChannel(const SharedState& state, const QString& name);
const ChannelRecord& channelAt(const SharedState& state, const ChannelRef& ref);

// Entries of the selectors.
QStringList shortListEntries(const SharedState& state, int names); // names + "More..."
QStringList fullListEntries(const SharedState& state);
QStringList startChannelEntries(const SharedState& state);

// Owns the two files behind the tables in SharedState.
class ChannelCatalogue {
public:
    explicit ChannelCatalogue(SharedState& state) : m_state(state) {}

    // Both files into the tables; a missing file is created empty.
    void load();
    // Both tables into their files, each replaced as a whole. Records a file had past
    // the table's room are written back after the table. A file that existed but could
    // not be read at the last load is left alone. False when a file was not written.
    bool save();

    static QString standardFilePath();
    static QString userFilePath();

private:
    struct FileState {
        QStringList overflow;
        bool unreadable = false;
    };
    void loadTable(const QString& createName, const QString& readName, bool standard);
    bool saveTable(const QString& name, bool standard);

    SharedState& m_state;
    FileState m_standard;
    FileState m_user;
};

} // namespace channels
