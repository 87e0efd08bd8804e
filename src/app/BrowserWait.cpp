#include "app/BrowserWait.h"

#include "platform/WebView.h"

#include <QEventLoop>
#include <QTimer>

namespace app {

void pauseBetweenPasses(const QList<WebView*>& views, int ms) {
    bool busy = false;
    for (const WebView* v : views)
        busy = busy || v->Busy();
    if (!busy)
        return; // ended while the pass let events run
    // A plain sleep would hold back the views' own events (a local page then takes
    // seconds), and polling processEvents() would keep a processor busy: wait in an
    // event loop, woken by the end of a load or by the pass's time.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    for (WebView* v : views)
        QObject::connect(v, &WebView::DownloadComplete, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace app
