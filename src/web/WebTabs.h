#pragma once

#include <QList>
#include <QObject>

class QWidget;
class WebView;

// The seven web tabs (1, 2, 3, 4, 6, 7, 9) and the eight web views, the hidden preview
// view included.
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
    static bool isWebTab(int tab);
    void firstShow(int tab); // first time a tab is shown in this run

signals:
    void tabReady(int tab); // the tab's view completed the loading page

private:
    struct Private;
    Private* d;
};
