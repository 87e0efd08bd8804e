#pragma once

#include <QList>
#include <QObject>

class QWidget;
class WebView;

// The seven web tabs (the tab table's web rows) and the eight web views, the hidden
// preview view included.
class WebTabs : public QObject {
    Q_OBJECT
public:
    explicit WebTabs(QWidget* parentWindow);
    ~WebTabs() override;

    // In start-up order: WebBrowser1..5, CountdownBrowser, NasaPreviewBrowser, LunaBrowser.
    QList<WebView*> views() const;
    WebView* view(int tab) const; // nullptr for a tab without a view
    WebView* previewView() const; // `NasaPreviewBrowser`
    QWidget* page(int tab) const; // the page to put into the tab control
    // The controls of the web tabs that the main window's layout places.
    QList<QWidget*> placedControls() const;
    // `WebProgressBar`, for the status bar; none until the progress display is built.
    QWidget* progressBar() const;
    void firstShow(int tab); // first time a tab is shown in this run; not built yet

signals:
    void tabReady(int tab); // the tab's view completed the loading page

private:
    struct Private;
    Private* d;
};
