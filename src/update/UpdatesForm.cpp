/*
 * Builds the modal question put when an update is found, and the UpdatesFormOffer that sizes,
 * centres and runs it. The dialog is a framed column of three centred labels, a read-only details
 * box and Yes/No buttons. Only the Yes button sets m_accepted to true, and it does so before the
 * dialog closes. UpdateAccepted therefore reads the answer once exec returns, and any other way of
 * closing leaves it false.
 */
#include "update/UpdatesForm.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

UpdatesForm::UpdatesForm(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("UpdatesForm"));
    setWindowTitle(QStringLiteral("Update Available"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(Frame1);
    auto* layout = new QVBoxLayout(Frame1);

    const QFont labelFont(QStringLiteral("Arial"), 10.2);
    const auto label = [&](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, Frame1);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setFont(labelFont);
        layout->addWidget(l);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("Updates are available for this product. "));
    Label2 = label("Label2", QStringLiteral("Do you want to update this software now?"));
    Label3 = label("Label3", QStringLiteral("Update Details"));

    UPText = new QPlainTextEdit(Frame1);
    UPText->setObjectName(QStringLiteral("UPText"));
    UPText->setReadOnly(true);
    UPText->setFont(QFont(QStringLiteral("Arial"), 9));
    // The box takes its accessible name from the "Update Details" heading above it.
    UPText->setAccessibleName(Label3->text());
    QString shown = text;
    // The details arrive with CR LF after each line (see readUpdateList); each pair becomes one
    // LF, so every pair gives a single line break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    UPText->setPlainText(shown);
    UPText->setMinimumSize(360, 140);
    layout->addWidget(UPText);

    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("Yes"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("No"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(Command1);
    buttons->addStretch();
    buttons->addWidget(Command2);
    layout->addLayout(buttons);

    // The flag is set before accept() so the answer is already stored when exec returns.
    connect(Command1, &QPushButton::clicked, this, [this] {
        m_accepted = true;
        accept();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        m_accepted = false;
        reject();
    });
    // Yes is the default button, so Enter answers Yes.
    Command1->setDefault(true);
}

namespace update {

bool UpdatesFormOffer::offer(QWidget* parent, const QString& text) {
    UpdatesForm form(text, parent);
    // The dialog is sized first so frameGeometry has its final size before it is centred.
    form.adjustSize();
    // Falls back to the primary screen; with neither, the dialog keeps the position Qt gives it.
    if (const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen()) {
        QRect r = form.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form.move(r.topLeft());
    }
    form.exec();
    // False for No, Escape or any close other than Yes.
    return form.UpdateAccepted();
}

} // namespace update
