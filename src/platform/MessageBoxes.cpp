/*
 * Turns a Message into a modal QMessageBox with OK or Yes and No, maps its icon kind, and reports
 * whether the answer was Yes.
 */
#include "platform/MessageBoxes.h"

#include <QMessageBox>

namespace platform {

namespace {

// None, and any value outside the listed cases, ends as NoIcon.
QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        break;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

bool ModalMessageBoxes::show(QWidget* parent, const Message& message) {
    const QMessageBox::StandardButtons buttons =
        message.yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(boxIcon(message.icon), message.title, message.text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (message.yesNo)
        box.setDefaultButton(message.defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // An OK-only box always returns false, as does a Yes/No box closed with No or Escape.
    return box.exec() == QMessageBox::Yes;
}

} // namespace platform
