#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct SharedState;
namespace platform {
class MessageBoxes;
}

namespace channels {

// What the channel list dialog and the channel editors need from the program.
struct ChannelEditing {
    SharedState& state;
    platform::MessageBoxes& messages;
    std::function<bool()> SaveChannels;    // both tables to their files, short list refilled
    std::function<void()> reloadSelectors; // the selector loading that ends with LoadChannels
    // Shows a dialog modally and returns when it has closed; tests answer it in place.
    std::function<int(QDialog&)> runDialog = [](QDialog& dialog) { return dialog.exec(); };
};

// The fields of one channel in a "Channel Details" frame, with an action button and
// "Close": the common part of `AddChannel` and `EditChannels`. Fixed size, centred on
// the screen, without a system menu.
class ChannelDetailsForm : public QDialog {
    Q_OBJECT
public:
    QLineEdit* ChNo = nullptr;        // "Channel Number"
    QLineEdit* CHName = nullptr;      // "Channel Name"
    QPlainTextEdit* CHDesc = nullptr; // "Description"
    QLineEdit* CHLink = nullptr;      // "Link"
    QComboBox* ChanCat = nullptr;     // "Catagory", editable
    QPushButton* actionButton = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    ChannelDetailsForm(ChannelEditing& editing, const QString& name, const QString& title,
                       const QString& action, QWidget* parent);
    void fitAndCentre();
    void setFieldsEditable(bool editable);
    QLabel* numberLabel() const { return m_numberLabel; }

    ChannelEditing& m_editing;

private:
    QLabel* m_numberLabel = nullptr;
};

// "Add Channel": a new user channel after the last one.
class AddChannel : public ChannelDetailsForm {
    Q_OBJECT
public:
    explicit AddChannel(ChannelEditing& editing, QWidget* parent = nullptr);

private:
    void addClicked();
};

// "Edit Channels": the user channel at `position`. A channel whose `Locked` is not
// "False" (and a position that holds no user channel) shows read-only, without "Save".
class EditChannels : public ChannelDetailsForm {
    Q_OBJECT
public:
    EditChannels(ChannelEditing& editing, int position, QWidget* parent = nullptr);
    int position() const { return m_position; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFields();
    void saveClicked();

    int m_position = 0;
    bool m_filled = false;
};

} // namespace channels
