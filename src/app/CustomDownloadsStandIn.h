#pragma once

class QDialog;
class QWidget;

namespace app {

// `CustomDownloadsForm`, the window the hidden key sequence opens: caption, size and its
// "Close" button. The custom channel list download itself belongs to the channel
// updates and is not part of this window yet.
QDialog* createCustomDownloadsForm(QWidget* parent);

} // namespace app
