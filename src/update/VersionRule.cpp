/*
 * Reads the update list's lines into an UpdateList and turns its three version lines into numbers.
 * It compares them with this build's version as an ordered triple and builds the text shown with
 * the offer. numericPrefix is the lenient reader used for the list's side of the comparison.
 */
#include "update/VersionRule.h"

#include "platform/Version.h"

#include <cstdlib>
#include <tuple>

namespace update {

ProgramVersion programVersion() {
    return {platform::VersionMajor, platform::VersionMinor, platform::VersionRevision};
}

double numericPrefix(const QString& text) {
    std::string number;
    bool digits = false;
    bool point = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        // A sign counts only before anything else is collected. Blanks are skipped even between
        // digits. Examples: " -1.5x" reads "-1.5"; "1-2" stops at the second sign and reads 1; "2
        // .5b" reads 2.5.
        if ((c == u'+' || c == u'-') && number.empty()) {
            number += char(c.unicode());
        } else if (c == u'.' && !point) {
            point = true;
            number += '.';
        } else if (c >= u'0' && c <= u'9') {
            digits = true;
            number += char(c.unicode());
        } else {
            break;
        }
    }
    // Text with a sign or point but no digit, such as "-.", gives 0.
    if (!digits)
        return 0.0;
    // strtod reads the C locale's form, which is the one built here; a huge number
    // reads as infinity, which still compares.
    return std::strtod(number.c_str(), nullptr);
}

std::optional<UpdateList> readUpdateList(const QStringList& lines) {
    if (lines.size() < 3)
        return std::nullopt;
    UpdateList list{lines.at(0), lines.at(1), lines.at(2), {}};
    // Lines from the fourth on each get CR LF, so a list of exactly three lines has empty details.
    for (qsizetype i = 3; i < lines.size(); ++i)
        list.details += lines.at(i) + QStringLiteral("\r\n");
    return list;
}

bool offersUpdate(const UpdateList& list, const ProgramVersion& program) {
    const auto listed = std::make_tuple(numericPrefix(list.major), numericPrefix(list.minor),
                                        numericPrefix(list.revision));
    const auto own =
        std::make_tuple(double(program.major), double(program.minor), double(program.revision));
    // The tuple compares major, then minor, then revision. Program 2.0.5 against list 2.1.0:
    // majors tie, 0 < 1, so there is an update. Against list 2.0.5 every part ties and there is
    // none.
    return own < listed;
}

QString offerText(const UpdateList& list) {
    return QStringLiteral("Version ") + list.major + u'.' + list.minor + u'.' + list.revision +
           QStringLiteral(" is now available.\r\n") + list.details;
}

} // namespace update
