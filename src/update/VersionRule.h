#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The update list "ntvupdates.dat" and the rule that decides whether it offers an update.
namespace update {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// This build's major.minor.revision.
ProgramVersion programVersion();

// A version line read as its leading number: blanks are ignored, then an optional sign,
// digits and one decimal point; anything else ends the number. No leading number gives 0.
double numericPrefix(const QString& text);

struct UpdateList {
    QString major, minor, revision; // the version lines as they stand
    QString details;                // lines 4 to end, each followed by CR LF
};

// The list from its lines; nothing for a list of fewer than three lines.
std::optional<UpdateList> readUpdateList(const QStringList& lines);

// True only for a strictly newer version: the three numbers compare as an ordered
// triple, so a list 1.9.7 is no update for a program 2.0.5.
bool offersUpdate(const UpdateList& list, const ProgramVersion& program);

// The text shown with the offer: "Version X.Y.Z is now available.", CR LF, the details.
QString offerText(const UpdateList& list);

} // namespace update
