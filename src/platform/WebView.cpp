#include "platform/WebView.h"

#include "platform/Http.h"
#include "platform/Paths.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace platform {

void prepareWebEngineFlags() {
    useSystemProxies();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QByteArray wanted = "--process-per-site";
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").trimmed();
    if (!flags.split(' ').contains(wanted)) {
        flags = flags.isEmpty() ? wanted : flags + ' ' + wanted;
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

} // namespace platform

namespace {

// A navigation that has not started after this long never will (refused, or a jump
// inside the same document); the view stops counting as busy.
constexpr int kNavigationStartGuardMs = 5000;
// A print job that has not finished by then is given up.
constexpr int kPrintTimeoutMs = 120000;

QUrl targetUrl(const QString& target) {
    const QString text = target.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:([\\\\/]|$)"));
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    if (text.startsWith(u'/') || text.startsWith(u'\\') || drive.match(text).hasMatch())
        return QUrl::fromLocalFile(platform::resolveText(text));
    if (scheme.match(text).hasMatch())
        return QUrl(text, QUrl::TolerantMode);
    return QUrl::fromUserInput(text);
}

// The page keeps its dialogs to itself while the view is silent, and opens the windows
// it asks for in its own view while the view is registered as a browser.
class ViewPage : public QWebEnginePage {
public:
    ViewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    if (silent)
                        setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [this](const QUrl&, QAuthenticator* auth) {
                    if (silent)
                        *auth = QAuthenticator(); // cancels the request
                });
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [this](const QUrl&, QAuthenticator* auth, const QString&) {
                    if (silent)
                        *auth = QAuthenticator();
                });
        // An untrusted certificate is refused, never offered to the user.
        connect(this, &QWebEnginePage::certificateError, this,
                [](const QWebEngineCertificateError& error) {
                    QWebEngineCertificateError e = error;
                    e.rejectCertificate();
                });
    }

    bool silent = false;
    bool registerAsBrowser = false;

protected:
    void javaScriptAlert(const QUrl& origin, const QString& msg) override {
        if (!silent)
            QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override {
        return silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override {
        return silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
    QWebEnginePage* createWindow(WebWindowType) override {
        return registerAsBrowser ? this : nullptr;
    }
};

// The titles the engine makes up for a page without one.
bool isStandInTitle(const QString& title, const QUrl& url) {
    if (title.isEmpty())
        return true;
    const QString withoutScheme =
        url.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo).mid(2); // drops "//"
    const QString hostPort =
        url.port() >= 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
    return title == url.toString() || title == url.toDisplayString() || title == withoutScheme ||
           title == url.host() || title == hostPort;
}

} // namespace

struct WebView::Private {
    WebView* q;
    QWebEngineView* view = nullptr;
    ViewPage* page = nullptr;
    bool loading = false;   // between the engine's start and end of a load
    bool pending = false;   // asked to navigate, the engine has not started yet
    bool succeeded = false; // how the last load ended
    QTimer startGuard;

    void expectLoad(const QUrl& url);
    void finishLoad(bool ok);
};

void WebView::Private::expectLoad(const QUrl& url) {
    const QUrl current = view->url();
    if (url.hasFragment() &&
        url.adjusted(QUrl::RemoveFragment) == current.adjusted(QUrl::RemoveFragment))
        return; // a jump inside the page loads nothing
    pending = true;
    startGuard.start();
}

void WebView::Private::finishLoad(bool ok) {
    loading = false;
    succeeded = ok;
    pending = false;
    startGuard.stop();
    emit q->ProgressChange(-1, 100);
    emit q->DownloadComplete();
    emit q->DocumentComplete(view->url().toString());
}

WebView::WebView(QWidget* parent) : QWidget(parent), d(new Private) {
    d->q = this;
    d->view = new QWebEngineView(this);
    d->page = new ViewPage(sharedProfile(), d->view);
    d->view->setPage(d->page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
    setFocusProxy(d->view);

    d->startGuard.setSingleShot(true);
    d->startGuard.setInterval(kNavigationStartGuardMs);
    connect(&d->startGuard, &QTimer::timeout, this, [this] { d->pending = false; });

    connect(d->page, &QWebEnginePage::loadStarted, this, [this] {
        d->pending = false;
        d->startGuard.stop();
        d->loading = true;
        emit DownloadBegin();
    });
    connect(d->page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (d->loading)
            emit ProgressChange(progress, 100);
    });
    connect(d->page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A load given up by Stop() has been reported already.
        if (d->loading)
            d->finishLoad(ok);
    });
    connect(d->page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        // The engine sends no end for the load a crashed renderer was doing.
        d->pending = false;
        if (d->loading)
            d->finishLoad(false);
    });
}

WebView::~WebView() {
    d->page->disconnect(this);
    delete d->view; // and its page, while our state still exists
    delete d;
}

void WebView::Navigate2(const QString& target) {
    const QUrl url = targetUrl(target);
    if (!url.isValid() || url.isEmpty())
        return;
    // A script address would run in whatever page the view shows.
    if (url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
        return;
    d->expectLoad(url);
    d->view->setUrl(url);
}

void WebView::Navigate(const QString& url) {
    Navigate2(url);
}

void WebView::Refresh2() {
    if (d->view->url().isEmpty())
        return;
    d->pending = true;
    d->startGuard.start();
    d->view->reload();
}

bool WebView::GoBack() {
    if (!d->view->history()->canGoBack())
        return false;
    d->expectLoad(d->view->history()->backItem().url());
    d->view->back();
    return true;
}

bool WebView::PrintPage() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    return printTo(printer);
}

bool WebView::printTo(QPrinter& printer) {
    if (!printer.isValid())
        return false;
    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    const auto connection =
        connect(d->view, &QWebEngineView::printFinished, &loop, [&](bool success) {
            finished = true;
            ok = success;
            loop.quit();
        });
    QTimer::singleShot(kPrintTimeoutMs, &loop, &QEventLoop::quit);
    d->view->print(&printer);
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(connection);
    return finished && ok;
}

void WebView::Stop() {
    d->view->stop();
    d->pending = false;
    d->startGuard.stop();
    if (d->loading)
        d->finishLoad(false);
}

bool WebView::Busy() const {
    return d->loading || d->pending;
}

QString WebView::LocationName() const {
    const QUrl url = d->view->url();
    const QString title = d->view->title();
    if (url.isEmpty())
        return title;
    // A local page without a title goes by its file name, a web page by its address.
    if (url.isLocalFile())
        return isStandInTitle(title, url) || title == url.fileName() ? url.fileName() : title;
    return isStandInTitle(title, url) ? url.toString() : title;
}

bool WebView::LoadSucceeded() const {
    return d->succeeded;
}

QString WebView::LocationURL() const {
    return d->view->url().toString();
}

void WebView::setSilent(bool on) {
    d->page->silent = on;
}

bool WebView::Silent() const {
    return d->page->silent;
}

void WebView::setRegisterAsBrowser(bool on) {
    d->page->registerAsBrowser = on;
}

bool WebView::RegisterAsBrowser() const {
    return d->page->registerAsBrowser;
}

QWebEngineView* WebView::view() const {
    return d->view;
}

QWebEngineProfile* WebView::sharedProfile() {
    // Off the record: nothing of the pages is kept on disk, and a second instance of
    // the program never meets this one's files.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        platform::useSystemProxies(); // the pages go where the fetches go
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    }
    return profile;
}
