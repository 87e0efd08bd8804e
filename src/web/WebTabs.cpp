#include "web/WebTabs.h"

#include "platform/Twips.h"
#include "platform/WebView.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

namespace {

struct WebTabInfo {
    int tab;
    const char* view;
    const char* caption;
    // Where the view starts out on its page (twips), until the main window lays the tab out.
    double left, top, width, height;
};

// Tab, view and caption of each web tab.
constexpr WebTabInfo kWebTabs[] = {
    {1, "WebBrowser1", "ISS Tracking", 120, 0, 9538, 4742},
    {2, "WebBrowser4", "Heavens Above", 120, 0, 9538, 4742},
    {3, "WebBrowser3", "Sat Predictions", 120, 0, 9538, 4742},
    {4, "WebBrowser2", "Sat Tracking", 120, 0, 9538, 4742},
    {6, "CountdownBrowser", "Shuttle Countdown", 1768, 1312, 6252, 2652},
    {7, "WebBrowser5", "Usefull Links", 120, 0, 9538, 5030},
    {9, "LunaBrowser", "Luna", 120, 0, 9538, 5078},
};

// The start-up order of the views.
constexpr const char* kViewOrder[] = {"WebBrowser1",        "WebBrowser2", "WebBrowser3",
                                      "WebBrowser4",        "WebBrowser5", "CountdownBrowser",
                                      "NasaPreviewBrowser", "LunaBrowser"};

const QString kLoadingPrefix = QStringLiteral("loading");

} // namespace

struct WebTabs::Private {
    QList<WebView*> views;
    QMap<int, WebView*> viewOfTab;
    QMap<int, QWidget*> pageOfTab;
    WebView* preview = nullptr;
    QList<QPointer<QWidget>> owned; // pages and the preview, until a window takes them
};

WebTabs::WebTabs(QWidget* parentWindow) : QObject(parentWindow), d(new Private) {
    setObjectName(QStringLiteral("WebTabs"));
    QMap<QString, WebView*> byName;
    for (const char* name : kViewOrder) {
        auto* view = new WebView(parentWindow);
        view->setObjectName(QString::fromLatin1(name));
        byName.insert(view->objectName(), view);
        d->views << view;
    }

    // The preview wall's view loads its page but is never shown.
    d->preview = byName.value(QStringLiteral("NasaPreviewBrowser"));
    d->preview->hide();
    d->owned << d->preview;

    for (const WebTabInfo& info : kWebTabs) {
        WebView* view = byName.value(QString::fromLatin1(info.view));
        auto* page = new QWidget(parentWindow);
        page->setObjectName(QStringLiteral("WebTabPage%1").arg(info.tab));
        page->setAccessibleName(tr(info.caption));
        view->setAccessibleName(tr(info.caption));
        view->setParent(page);
        view->setGeometry(
            platform::twips::toPixels(QRectF(info.left, info.top, info.width, info.height),
                                      platform::twips::perPixel(parentWindow)));
        d->viewOfTab.insert(info.tab, view);
        d->pageOfTab.insert(info.tab, page);
        d->owned << page;

        const int tab = info.tab;
        connect(view, &WebView::DocumentComplete, this, [this, view, tab] {
            // Asked again: the event's own address may be a frame's.
            if (view->LocationName().startsWith(kLoadingPrefix))
                emit tabReady(tab);
        });
    }
}

WebTabs::~WebTabs() {
    for (const QPointer<QWidget>& widget : std::as_const(d->owned))
        delete widget.data();
    delete d;
}

QList<WebView*> WebTabs::views() const {
    return d->views;
}

WebView* WebTabs::view(int tab) const {
    return d->viewOfTab.value(tab, nullptr);
}

WebView* WebTabs::previewView() const {
    return d->preview;
}

QWidget* WebTabs::page(int tab) const {
    return d->pageOfTab.value(tab, nullptr);
}

bool WebTabs::isWebTab(int tab) {
    for (const WebTabInfo& info : kWebTabs) {
        if (info.tab == tab)
            return true;
    }
    return false;
}

void WebTabs::firstShow(int) {}
