#include "web/WebTabs.h"

#include "platform/TabTable.h"
#include "platform/Twips.h"
#include "platform/WebView.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

namespace {

// Where a web tab's view starts out on its page (twips), until the main window lays the
// tab out, where it differs from the common place below. Tab, caption and view name
// come from the tab table.
struct StartPlace {
    tabs::Tab tab;
    double left, top, width, height;
};
constexpr StartPlace kStartPlaces[] = {
    {tabs::ShuttleCountdown, 1768, 1312, 6252, 2652},
    {tabs::UsefullLinks, 120, 0, 9538, 5030},
    {tabs::Luna, 120, 0, 9538, 5078},
};

// The start-up order of the views.
constexpr const char* kViewOrder[] = {"WebBrowser1",        "WebBrowser2", "WebBrowser3",
                                      "WebBrowser4",        "WebBrowser5", "CountdownBrowser",
                                      "NasaPreviewBrowser", "LunaBrowser"};

const QString kLoadingPrefix = QStringLiteral("loading");

QRectF startPlace(int tab) {
    for (const StartPlace& p : kStartPlaces) {
        if (p.tab == tab)
            return QRectF(p.left, p.top, p.width, p.height);
    }
    return QRectF(120, 0, 9538, 4742);
}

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

    for (const tabs::TabInfo& info : tabs::mainTabs()) {
        if (info.kind != tabs::TabKind::Web)
            continue;
        WebView* view = byName.value(QString::fromLatin1(info.view));
        auto* page = new QWidget(parentWindow);
        page->setObjectName(QStringLiteral("WebTabPage%1").arg(info.tab));
        page->setAccessibleName(tabs::tabCaption(info.tab));
        view->setAccessibleName(tabs::tabCaption(info.tab));
        view->setParent(page);
        view->setGeometry(platform::twips::toPixels(startPlace(info.tab),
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

QList<QWidget*> WebTabs::placedControls() const {
    QList<QWidget*> controls;
    for (WebView* view : std::as_const(d->viewOfTab))
        controls << view;
    return controls;
}

QWidget* WebTabs::progressBar() const {
    return nullptr;
}

void WebTabs::firstShow(int) {}
