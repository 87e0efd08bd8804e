#include "app/BrowserWait.h"

#include "platform/WebView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace app {

void pauseBetweenPasses(const QList<WebView*>& views, int ms) {
    const QByteArray mode = qgetenv("SKYVANE_WAIT_MODE"); // TMP experiment
    if (mode == "loop") {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return;
    }
    if (mode == "spin") {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, ms);
        return;
    }
    if (mode == "sleep") {
        QThread::msleep(ms);
        return;
    }
    bool busy = false;
    for (const WebView* v : views)
        busy = busy || v->Busy();
    if (!busy)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    for (WebView* v : views)
        QObject::connect(v, &WebView::DownloadComplete, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace app
