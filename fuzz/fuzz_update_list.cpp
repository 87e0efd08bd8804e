// The update list "ntvupdates.dat" as the update check takes it in: the fetched copy read
// as lines and written over the kept list, the list's records, the version rule and the
// text of the offer.
#include "FuzzSupport.h"

#include "platform/AppPaths.h"
#include "platform/TextFile.h"
#include "update/VersionRule.h"

#include <cmath>
#include <tuple>

namespace {

// Program versions around the one the list names, and this build's.
QList<update::ProgramVersion> programsFor(const update::UpdateList& list) {
    const auto whole = [](const QString& line) {
        const double v = update::numericPrefix(line);
        return std::isfinite(v) && v >= -1e6 && v <= 1e6 ? int(v) : 0;
    };
    const update::ProgramVersion listed{whole(list.major), whole(list.minor), whole(list.revision)};
    return {update::programVersion(),
            listed,
            {listed.major, listed.minor, listed.revision - 1},
            {listed.major, listed.minor, listed.revision + 1},
            {listed.major + 1, 0, 0},
            {0, 0, 0}};
}

bool lessThan(const update::ProgramVersion& a, const update::ProgramVersion& b) {
    return std::tie(a.major, a.minor, a.revision) < std::tie(b.major, b.minor, b.revision);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString temp = platform::appFile(QStringLiteral("ntvupdates.tmp"));
    const QString kept = platform::appFile(QStringLiteral("ntvupdates.dat"));
    FUZZ_CHECK(fuzz::writeAll(temp, bytes));

    // The check's copy: what is written reads back line for line.
    QStringList lines;
    FUZZ_CHECK(platform::readTextLines(temp, lines));
    FUZZ_CHECK(platform::writeTextLines(kept, lines));
    QStringList again;
    FUZZ_CHECK(platform::readTextLines(kept, again));
    FUZZ_CHECK(again == lines);

    for (const QString& line : lines) {
        const double v = update::numericPrefix(line);
        FUZZ_CHECK(!std::isnan(v));
        // Blanks never count.
        FUZZ_CHECK(update::numericPrefix(QStringLiteral(" \t") + line) == v);
    }

    const std::optional<update::UpdateList> list = update::readUpdateList(lines);
    FUZZ_CHECK(list.has_value() == (lines.size() >= 3));
    if (!list)
        return 0;
    FUZZ_CHECK(list->major == lines.at(0) && list->minor == lines.at(1) &&
               list->revision == lines.at(2));
    const QString text = update::offerText(*list);
    FUZZ_CHECK(text.startsWith(QStringLiteral("Version ")));
    FUZZ_CHECK(text.endsWith(QStringLiteral(" is now available.\r\n") + list->details));
    FUZZ_CHECK(list->details.count(QStringLiteral("\r\n")) == lines.size() - 3);

    // The rule is a strict order: a list never offers a program its own version, and an
    // offer to a program is an offer to every older one.
    const QList<update::ProgramVersion> programs = programsFor(*list);
    for (const update::ProgramVersion& p : programs) {
        if (!update::offersUpdate(*list, p))
            continue;
        for (const update::ProgramVersion& older : programs) {
            if (lessThan(older, p))
                FUZZ_CHECK(update::offersUpdate(*list, older));
        }
    }
    const double ma = update::numericPrefix(list->major);
    const double mi = update::numericPrefix(list->minor);
    const double re = update::numericPrefix(list->revision);
    if (ma == std::trunc(ma) && mi == std::trunc(mi) && re == std::trunc(re) &&
        std::abs(ma) < 1e6 && std::abs(mi) < 1e6 && std::abs(re) < 1e6)
        FUZZ_CHECK(!update::offersUpdate(*list, {int(ma), int(mi), int(re)}));
    return 0;
}
