/*
 * Turns key presses into main-window actions: typedCharacters maps a key event to the characters
 * it types, KeyBuffer::feed watches them for the code(), Esc and Ctrl+S, and scopeToggle says how
 * to flip the small scope.
 */
#include "app/KeyRules.h"

KeyBuffer::Actions KeyBuffer::feed(char16_t ch) {
    Actions a;
    if (ch == Escape)
        a.userCancel = true;

    const QString secret = code();
    // Typing 'b' or the code's first letter restarts the match, so the code is recognised whatever
    // was typed before it.
    if (ch == u'b' || ch == secret.at(0).unicode())
        m_buffer.clear();
    m_buffer.append(QChar(ch));
    if (m_buffer == secret) {
        m_buffer.clear();
        a.openCustomDownloads = true;
    }
    if (m_buffer.size() > MaxLength)
        m_buffer.clear();

    if (ch == CtrlS)
        a.toggleScope = true;
    return a;
}

KeyBuffer::Actions KeyBuffer::feed(const QString& text) {
    Actions all;
    for (QChar c : text) {
        const Actions a = feed(c.unicode());
        all.userCancel |= a.userCancel;
        all.openCustomDownloads |= a.openCustomDownloads;
        all.toggleScope |= a.toggleScope;
    }
    return all;
}

QString typedCharacters(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // Example: Ctrl+S gives Key_S - Key_A + 1 = 19, which is KeyBuffer::CtrlS; Ctrl together with
    // Alt or Meta falls through to the event's text.
    const bool ctrlOnly = modifiers.testFlag(Qt::ControlModifier) &&
                          !modifiers.testFlag(Qt::AltModifier) &&
                          !modifiers.testFlag(Qt::MetaModifier);
    // Ctrl with a letter types a control character; platforms differ in whether the
    // event's text already says so.
    if (ctrlOnly && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(char16_t(key - Qt::Key_A + 1)));
    if (key == Qt::Key_Escape)
        return QString(QChar(KeyBuffer::Escape));
    return text;
}

ScopeToggle scopeToggle(bool scopeOff) {
    ScopeToggle t;
    if (scopeOff) {
        t.startAudioInput = true;
        t.scopeOff = false;
    } else {
        t.clearSmallPictures = true;
        t.scopeOff = true;
    }
    return t;
}
