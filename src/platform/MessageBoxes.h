#pragma once

#include <QString>

class QWidget;

namespace platform {

enum class MessageIcon { None, Information, Question, Warning, Error };

// One modal message: a text under a title, with OK or with Yes and No.
struct Message {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    bool yesNo = false;     // Yes and No buttons; otherwise OK only
    bool defaultNo = false; // Enter answers No
};

// The program's one route to modal message boxes; tests answer them through it.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box and waits for it; true when it was answered Yes.
    virtual bool show(QWidget* parent, const Message& message) = 0;

    void tellOk(QWidget* parent, const QString& title, const QString& text,
                MessageIcon icon = MessageIcon::None) {
        show(parent, {title, text, icon, false, false});
    }
    bool askYesNo(QWidget* parent, const QString& title, const QString& text,
                  MessageIcon icon = MessageIcon::Question, bool defaultYes = true) {
        return show(parent, {title, text, icon, true, !defaultYes});
    }
};

// QMessageBox, its text always shown as plain text: channel descriptions and player
// errors come from outside and must not be rendered as markup.
class ModalMessageBoxes final : public MessageBoxes {
public:
    bool show(QWidget* parent, const Message& message) override;
};

} // namespace platform
