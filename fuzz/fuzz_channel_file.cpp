// Channel files: read, kept in the tables, written back. A file the program wrote once
// must come back unchanged through every later load and save.
#include "FuzzSupport.h"

#include "channels/ChannelCatalogue.h"
#include "platform/SharedState.h"
#include "platform/TextFile.h"

// Runs once before any input; ReplayMain calls it only after every path has been collected, so the
// setup in fuzz::init cannot change which files are read.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

namespace {

// What a field becomes when written: one line.
QString written(QString field) {
    // The CRLF pair is replaced before the lone characters, so a Windows break becomes one blank:
    // "a\r\nb" gives "a b", where replacing '\r' and '\n' separately would give "a  b".
    field.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    field.replace(u'\r', u' ');
    field.replace(u'\n', u' ');
    return field;
}

// Parses the lines, lays the records into a 1-based table, writes them out, and then encodes,
// splits and parses the result again, as a save and a later load would; each field must come back
// as its one-line written form.
void checkParse(const QStringList& lines, bool standard) {
    const channels::ParsedChannelFile parsed = channels::parseChannelLines(lines, standard);
    // Each record takes FieldsPerRecord lines, so the record count can exceed neither the table's
    // capacity nor the lines available, and overflow can only be non-empty when the input holds
    // more lines than a full table takes.
    FUZZ_CHECK(parsed.records.size() <= SharedState::MaxChannels);
    FUZZ_CHECK(parsed.records.size() * channels::FieldsPerRecord <= lines.size());
    FUZZ_CHECK(lines.size() > SharedState::MaxChannels * channels::FieldsPerRecord ||
               parsed.overflow.isEmpty());

    // Slot 0 stays empty and records go into slots 1..count, the same 1-based layout that the loop
    // over state.StandardChannels below relies on.
    QVector<ChannelRecord> table(SharedState::MaxChannels + 1);
    for (int i = 0; i < parsed.records.size(); ++i)
        table[i + 1] = parsed.records.at(i);
    const QStringList out =
        channels::channelFileLines(table, int(parsed.records.size()), parsed.overflow);
    // The text goes through the byte encoding and the line splitting, so a line break hidden
    // inside a field is seen as it would be on disk.
    const QByteArray bytes = platform::encodeLines(out);
    const QStringList again = platform::splitLines(bytes);
    const channels::ParsedChannelFile reparsed = channels::parseChannelLines(again, standard);
    FUZZ_CHECK(reparsed.records.size() == parsed.records.size());
    for (int i = 0; i < parsed.records.size(); ++i) {
        const ChannelRecord& a = parsed.records.at(i);
        const ChannelRecord& b = reparsed.records.at(i);
        FUZZ_CHECK(b.Link == written(a.Link));
        FUZZ_CHECK(b.Name == written(a.Name));
        FUZZ_CHECK(b.Description == written(a.Description));
        FUZZ_CHECK(b.Locked == written(a.Locked));
        FUZZ_CHECK(b.Category == written(a.Category));
    }
    // Overflow lines are written back as they are and must reparse to exactly the same list.
    FUZZ_CHECK(reparsed.overflow == parsed.overflow);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString standardPath = fuzz::appFolderPath() + QStringLiteral("/Channels.dat");
    const QString userPath = fuzz::appFolderPath() + QStringLiteral("/User Channels.dat");
    // The same bytes serve as both the standard and the user file, so one input exercises both
    // tables of the catalogue.
    FUZZ_CHECK(fuzz::writeAll(standardPath, bytes));
    FUZZ_CHECK(fuzz::writeAll(userPath, bytes));

    QStringList lines;
    FUZZ_CHECK(channels::readChannelFile(standardPath, lines));
    // The parse is checked with the flag both true and false, because the same lines are read as
    // either kind of file.
    checkParse(lines, true);
    checkParse(lines, false);

    // The catalogue itself: the first save settles the files (a line break inside a
    // field becomes a blank); from then on load and save change nothing.
    SharedState state;
    channels::ChannelCatalogue catalogue(state);
    catalogue.load();
    FUZZ_CHECK(state.StandardChannelCount <= SharedState::MaxChannels);
    FUZZ_CHECK(state.UserChannelCount <= SharedState::MaxChannels);
    FUZZ_CHECK(catalogue.save());
    // The first save may still normalise the files; the bytes it leaves become the reference that
    // every later save must reproduce exactly.
    const QByteArray savedStandard = fuzz::readAll(standardPath);
    const QByteArray savedUser = fuzz::readAll(userPath);
    catalogue.load();
    // A copy taken after the second load, compared field by field with the state after one more
    // save and load.
    const SharedState settled = state;
    FUZZ_CHECK(catalogue.save());
    FUZZ_CHECK(fuzz::readAll(standardPath) == savedStandard);
    FUZZ_CHECK(fuzz::readAll(userPath) == savedUser);
    catalogue.load();
    FUZZ_CHECK(state.StandardChannelCount == settled.StandardChannelCount);
    FUZZ_CHECK(state.UserChannelCount == settled.UserChannelCount);
    FUZZ_CHECK(state.StandardChannels == settled.StandardChannels);
    FUZZ_CHECK(state.UserChannels == settled.UserChannels);

    // For each standard name, the lookup must land in the standard table at or before slot i; with
    // duplicate names it may find an earlier one, so the check is "<= i", not "== i".
    for (int i = 1; i <= state.StandardChannelCount; ++i) {
        const auto ref = channels::findChannel(state, state.StandardChannels.at(i).Name);
        FUZZ_CHECK(ref && ref->table == channels::ChannelTable::Standard && ref->position <= i);
    }
    return 0;
}
