#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class StatusPanels;
class WebView;
struct SharedState;
namespace platform {
class SettingsStore;
}

// The seven web tabs (the tab table's web rows) and the eight web views, the hidden
// preview view included: each tab's page with its view, hint line and buttons, the
// countdown tab's loading panel, and the web progress bar for the status bar. The
// decisions are the rules of WebTabRules.h; this class carries them out.
class WebTabs : public QObject {
    Q_OBJECT
public:
    // The shown-before flags live in `state`; the endpoints and "Heavens Location" are
    // read from `settings`; the countdown's texts go to panel 3 of `status`.
    WebTabs(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
            QWidget* parentWindow);
    ~WebTabs() override;

    // In start-up order: WebBrowser1..5, CountdownBrowser, NasaPreviewBrowser, LunaBrowser.
    QList<WebView*> views() const;
    WebView* view(int tab) const; // nullptr for a tab without a view
    WebView* previewView() const; // `NasaPreviewBrowser`
    QWidget* page(int tab) const; // the page to put into the tab control
    // The controls of the web tabs that the main window's layout places.
    QList<QWidget*> placedControls() const;
    // `WebProgressBar`, hidden at start, for the status bar; the main window shows it
    // while a web tab is current.
    QProgressBar* progressBar() const;

    // The tab switch calls this for the tab just selected, after it has waited for the
    // views: the first showing of a web tab in this run loads the tab's first page.
    void firstShow(int tab);
    // The Heavens Above location held since the tab was first shown; empty for none.
    QString heldLocation() const;

    // How Print prints a view: by default to the default printer without a dialog.
    using PrintAction = std::function<bool(WebView&)>;
    void setPrintAction(PrintAction print);

signals:
    void tabReady(int tab); // the tab's view completed the loading page

private:
    struct Private;
    Private* d;
};
