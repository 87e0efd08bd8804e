#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// `UpdatesForm`: offers a newer version. "Yes" and "No" close it; `UpdateAccepted` tells
// which was pressed.
class UpdatesForm : public QDialog {
    Q_OBJECT
public:
    // `text` is shown in `UPText`; its CR LF line ends are kept as line breaks.
    explicit UpdatesForm(const QString& text, QWidget* parent = nullptr);

    bool UpdateAccepted() const { return m_accepted; }

    QFrame* Frame1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPlainTextEdit* UPText;
    QPushButton* Command1; // "Yes"
    QPushButton* Command2; // "No"

private:
    bool m_accepted = false;
};

namespace update {

// The question put to the user when an update is found; true to update now.
class UpdateOffer {
public:
    virtual ~UpdateOffer() = default;
    virtual bool offer(QWidget* parent, const QString& text) = 0;
};

// Shows `UpdatesForm` modally, centred on the screen.
class UpdatesFormOffer final : public UpdateOffer {
public:
    bool offer(QWidget* parent, const QString& text) override;
};

} // namespace update
