/*
 * Loads the standard and user channel files into SharedState tables whose records start at index
 * 1, with a separate count giving the last filled slot. Each channel is FieldsPerRecord
 * consecutive lines (link, name, description, locked, category). Lines beyond the room for
 * MaxChannels records are kept as overflow per file and written back after the records, so a save
 * keeps them. A file that exists but cannot be read is marked unreadable, and save then leaves it
 * untouched. The list-entry helpers build their entries from the same tables and counts.
 */
#include "channels/ChannelCatalogue.h"

#include "platform/AppPaths.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace channels {

namespace {

QString oneLine(QString field) {
    // "\r\n" is replaced first so that a CR-LF pair becomes one blank, not two; any break left in
    // a field would split it over two lines and shift every later record.
    field.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    field.replace(u'\r', u' ');
    field.replace(u'\n', u' ');
    return field;
}

QVector<ChannelRecord>& tableOf(SharedState& state, bool standard) {
    return standard ? state.StandardChannels : state.UserChannels;
}

int& countOf(SharedState& state, bool standard) {
    return standard ? state.StandardChannelCount : state.UserChannelCount;
}

QStringList names(const SharedState& state, bool standard) {
    const auto& table = standard ? state.StandardChannels : state.UserChannels;
    const int count = standard ? state.StandardChannelCount : state.UserChannelCount;
    QStringList out;
    // The bound on table.size() keeps a count larger than the table from reading past its end.
    for (int i = 1; i <= count && i < table.size(); ++i)
        out << table.at(i).Name;
    return out;
}

} // namespace

ParsedChannelFile parseChannelLines(const QStringList& lines, bool standardDefaults) {
    ParsedChannelFile out;
    const qsizetype room = qsizetype(SharedState::MaxChannels) * FieldsPerRecord;
    const qsizetype complete = qMin(lines.size() / FieldsPerRecord * FieldsPerRecord, room);
    for (qsizetype i = 0; i < complete; i += FieldsPerRecord) {
        ChannelRecord r;
        r.Link = lines.at(i);
        r.Name = lines.at(i + 1);
        r.Description = lines.at(i + 2);
        r.Locked = lines.at(i + 3);
        r.Category = lines.at(i + 4);
        // Only the standard file fills an empty category with DefaultCategory; user channels keep
        // theirs empty.
        if (standardDefaults && r.Category.isEmpty())
            r.Category = DefaultCategory;
        out.records.append(r);
    }
    // Everything from the room onwards, a part-record included, is kept line for line for
    // channelFileLines to append.
    if (lines.size() > room)
        out.overflow = lines.mid(room);
    return out;
}

QStringList channelFileLines(const QVector<ChannelRecord>& table, int count,
                             const QStringList& overflow) {
    QStringList lines;
    for (int i = 1; i <= count && i < table.size(); ++i) {
        const ChannelRecord& r = table.at(i);
        lines << oneLine(r.Link) << oneLine(r.Name) << oneLine(r.Description) << oneLine(r.Locked)
              << oneLine(r.Category);
    }
    // Overflow goes after the records, so lines that did not fit in the table survive a save.
    lines << overflow;
    return lines;
}

bool readChannelFile(const QString& path, QStringList& lines) {
    lines.clear();
    QFile f(platform::resolvePath(path));
    // A directory at the path fails like a file that will not open; lines stays empty either way.
    if (QFileInfo(f.fileName()).isDir() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    const auto ends = bytes.contains('\r') ? platform::LineEnds::CrOnly : platform::LineEnds::Any;
    lines = platform::splitLines(bytes, ends);
    return true;
}

std::optional<ChannelRef> findChannel(const SharedState& state, const QString& name) {
    // Standard channels are searched first, so a name found in both tables resolves to the
    // standard one; within a table the first match wins.
    for (int i = 1; i <= state.StandardChannelCount && i < state.StandardChannels.size(); ++i) {
        if (state.StandardChannels.at(i).Name == name)
            return ChannelRef{ChannelTable::Standard, i};
    }
    for (int i = 1; i <= state.UserChannelCount && i < state.UserChannels.size(); ++i) {
        if (state.UserChannels.at(i).Name == name)
            return ChannelRef{ChannelTable::User, i};
    }
    return std::nullopt;
}

const ChannelRecord& channelAt(const SharedState& state, const ChannelRef& ref) {
    const auto& table =
        ref.table == ChannelTable::Standard ? state.StandardChannels : state.UserChannels;
    // The position is not checked here beyond at()'s own range assertion; a ref from findChannel
    // on the same, unchanged state is in range.
    return table.at(ref.position);
}

QStringList shortListEntries(const SharedState& state, int count) {
    QStringList out;
    // The result always has count entries plus MoreEntry: slots past the standard count become
    // empty strings, e.g. count 10 with 3 standard channels gives 3 names, 7 blanks, then
    // MoreEntry.
    for (int i = 1; i <= count; ++i) {
        if (i <= state.StandardChannelCount && i < state.StandardChannels.size())
            out << state.StandardChannels.at(i).Name;
        else
            out << QString();
    }
    out << MoreEntry;
    return out;
}

QStringList fullListEntries(const SharedState& state) {
    // CustomSeparator appears even when there are no user channels.
    return names(state, true) + QStringList{CustomSeparator} + names(state, false);
}

QStringList startChannelEntries(const SharedState& state) {
    // LastChannelEntry comes first, then standard and user names with no separator between them.
    return QStringList{LastChannelEntry} + names(state, true) + names(state, false);
}

QString ChannelCatalogue::standardFilePath() {
    return platform::appFile("Channels.dat");
}
QString ChannelCatalogue::userFilePath() {
    return platform::appFile("User Channels.dat");
}

void ChannelCatalogue::loadTable(const QString& createName, const QString& readName,
                                 bool standard) {
    FileState& fs = standard ? m_standard : m_user;
    {
        // A missing file is created empty; an existing one is left as it is.
        QFile create(platform::appFile(createName));
        if (create.open(QIODevice::Append))
            create.close();
    }
    auto& table = tableOf(m_state, standard);
    int& count = countOf(m_state, standard);
    // The table is cleared before reading, so a failed read leaves it empty with count 0 rather
    // than holding the previous load.
    count = 0;
    for (auto& r : table)
        r = ChannelRecord{};

    const QString path = platform::appFile(readName);
    QStringList lines;
    fs.overflow.clear();
    fs.unreadable = false;
    if (!readChannelFile(path, lines)) {
        // A missing file counts as readable and empty, so a later save may create it; an existing
        // file that failed to read is marked so that save skips it.
        fs.unreadable = QFileInfo::exists(path);
        return;
    }
    ParsedChannelFile parsed = parseChannelLines(lines, standard);
    for (const ChannelRecord& r : parsed.records) {
        // Records stop once the last slot is filled, since slot 0 is not used; records that do not
        // fit are not moved to overflow.
        if (count + 1 >= table.size())
            break;
        table[++count] = r;
    }
    fs.overflow = parsed.overflow;
}

void ChannelCatalogue::load() {
    loadTable(QStringLiteral("channels.dat"), QStringLiteral("Channels.dat"), true);
    loadTable(QStringLiteral("User channels.dat"), QStringLiteral("User Channels.dat"), false);
}

bool ChannelCatalogue::saveTable(const QString& name, bool standard) {
    const FileState& fs = standard ? m_standard : m_user;
    // An unreadable file is not overwritten with an empty table; save() then reports failure.
    if (fs.unreadable)
        return false;
    const QStringList lines =
        channelFileLines(tableOf(m_state, standard), countOf(m_state, standard), fs.overflow);
    return platform::writeTextLines(platform::appFile(name), lines);
}

bool ChannelCatalogue::save() {
    // Both files are written even if the first fails; the result is true only when both succeeded.
    const bool standardOk = saveTable(QStringLiteral("Channels.dat"), true);
    const bool userOk = saveTable(QStringLiteral("User Channels.dat"), false);
    return standardOk && userOk;
}

} // namespace channels
