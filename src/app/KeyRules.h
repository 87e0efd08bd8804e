#pragma once

#include <QChar>
#include <QString>

#include <Qt>

// The keys the main window handles itself. Every typed character goes through these
// rules and on to the focused control: nothing is taken away.
class KeyBuffer {
public:
    static constexpr int MaxLength = 32;
    static constexpr char16_t Escape = 27;
    static constexpr char16_t CtrlS = 19;
    static QString code() { return QStringLiteral("quokka"); }

    struct Actions {
        bool userCancel = false;          // panel 3 "User Canceled", `UserCancel` set
        bool openCustomDownloads = false; // `CustomDownloadsForm`, not modal
        bool toggleScope = false;         // see scopeToggle()
    };

    // One typed character, by its character code.
    Actions feed(char16_t ch);
    // Every character of a key press's text.
    Actions feed(const QString& text);

    const QString& text() const { return m_buffer; }

private:
    QString m_buffer;
};

// The character code a key press types, as a character-based keyboard handler sees it:
// the event's text, else Esc as 27 and Ctrl with a letter as 1 to 26. Empty for keys
// that type nothing (arrows, modifiers alone).
QString typedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// Ctrl+S: the small scope runs or pauses.
struct ScopeToggle {
    bool startAudioInput = false;    // with the large scope window's device selector
    bool clearSmallPictures = false; // `ScopeMixedSmall` and `ScopeVU`
    bool scopeOff = false;           // the new `ScopeOff`
};
ScopeToggle scopeToggle(bool scopeOff);
