#pragma once

#include <QList>
#include <QString>

#include <optional>

struct Preferences;

// How preferences are read from and written to the settings store's text values.
namespace app {

// A "1"/"0" preference: its key, its value when the key is empty, its run-time flag and
// the objectName of its check box on the Prefs tab (PrefsTab::checkBoxFor finds the box).
struct FlagKey {
    QString key;
    bool defaultOn;
    bool Preferences::*flag;
    QString checkBox;
};

// The "1"/"0" keys in the order LoadConfig and SaveConfig handle them.
const QList<FlagKey>& flagKeys();

// A "1"/"0" key as read: `checked` is empty when the check box keeps its state.
struct NumericFlag {
    bool flag = false;
    std::optional<bool> checked;
    bool operator==(const NumericFlag&) const = default;
};

// Empty text takes the default; 1 is on, any other number off; text that is not a
// number reads as on and leaves the check box as it is.
NumericFlag readNumericFlag(const QString& stored, bool defaultOn);

// "True"/"False" in any letter case, or a number (0 false, else true); empty otherwise.
std::optional<bool> readBooleanWord(const QString& text);
QString booleanWord(bool on); // "True" / "False"
QString flagText(bool on);    // "1" / "0"

// A number in the text, spaces around it allowed; empty when it is not one.
std::optional<double> parseNumber(const QString& text);

// "Volume": empty gives 50, text that is not a number 0; rounded, kept within 0..100.
qint16 volumeFromSetting(const QString& stored);

// Removes leading and trailing spaces only (tabs and other blanks stay).
QString trimSpaces(const QString& text);

// "SohoSavePath" as loaded: empty or only spaces gives "C:\Soho\".
QString savePathFromSetting(const QString& stored);

// The save path box when it loses the focus: a text whose trimmed form does not end in
// a folder separator gets the trimmed text plus "\"; one that does stays as typed.
QString savePathAfterEdit(const QString& boxText);

// "StartChannel" as shown: empty gives "Select Channel...".
QString startChannelFromSetting(const QString& stored);

} // namespace app
