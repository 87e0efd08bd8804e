/*
 * Creates the web views and the tab pages that hold them, with their hint lines, buttons, the
 * countdown loading panel and the status-bar progress bar. It connects each view's events to the
 * rules in WebTabRules. The constructor creates the views in kViewOrder, then builds one page for
 * each web row of the tab table, matching views by name. Private holds the maps from tab to view,
 * page and hint, and the held Heavens Above location that firstShow and documentComplete re-read
 * from the settings. Widgets listed in `owned` are deleted by the destructor only while their
 * QPointer is still set.
 */
#include "web/WebTabs.h"

#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/TabTable.h"
#include "platform/Twips.h"
#include "platform/WebView.h"
#include "web/WebTabRules.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using platform::twips::toPixels;

// Where the controls start out on their page (twips from the page's top left) until the
// main window lays the tab out; the layout then sets tops and sizes, the lefts stay.
struct StartPlace {
    tabs::Tab tab;
    double left, top, width, height;
};
// Only these three tabs have their own start place; every other tab uses kCommonViewPlace.
constexpr StartPlace kViewPlaces[] = {
    {tabs::ShuttleCountdown, 1768, 1312, 6252, 2652},
    {tabs::UsefullLinks, 120, 0, 9538, 5030},
    {tabs::Luna, 120, 0, 9538, 5078},
};
constexpr QRectF kCommonViewPlace(120, 0, 9538, 4742);
constexpr double kButtonTop = 5095;
// The hint line sits between the common view (0 to 4742) and the button row at 5095, running from
// 4759 to 5047 twips.
constexpr QRectF kHintPlace(120, 4759, 9538, 288);
// The countdown tab's loading panel, cover box, caption and bar.
constexpr QRectF kPicture6Place(1768, 1312, 6252, 2652);
// The cover box spans 7768 to 8140, over the countdown view's right edge at 1768 + 6252 = 8020.
constexpr QRectF kPicture5Place(7768, 1312, 372, 2652);
constexpr QRectF kLabel5Place(1768, 4312, 6252, 300);
// The bar spans 4028 to 4280, below the countdown view's bottom at 1312 + 2652 = 3964 and above
// Label5 at 4312.
constexpr QRectF kProgressBar201Place(1768, 4028, 6252, 252);
// On the status bar.
constexpr QRectF kWebProgressBarPlace(1487, 42, 1500, 300);

// The start-up order of the views.
constexpr const char* kViewOrder[] = {"WebBrowser1",        "WebBrowser2", "WebBrowser3",
                                      "WebBrowser4",        "WebBrowser5", "CountdownBrowser",
                                      "NasaPreviewBrowser", "LunaBrowser"};

const QColor kPanelBlue(0, 0, 64);
const QColor kYellow(255, 255, 0);
const QColor kCoverGrey(224, 224, 224);

// The first matching entry wins; any other tab gets the common place.
QRectF viewPlace(int tab) {
    for (const StartPlace& p : kViewPlaces) {
        if (p.tab == tab)
            return QRectF(p.left, p.top, p.width, p.height);
    }
    return kCommonViewPlace;
}

// Without autoFillBackground a plain frame would not paint the Window colour.
void paintGround(QWidget* w, const QColor& colour) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

// Yellow text on the panel's dark blue ground.
QLabel* panelLabel(QWidget* parent, const QString& text, double points) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(QFont(QStringLiteral("Arial"), points));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kYellow);
    label->setPalette(p);
    return label;
}

// The 0..100 range at value 0 matches the default BarState, so a fresh bar reads back as
// BarState{}.
QProgressBar* newProgressBar(QWidget* parent, const char* name, const QString& accessibleName) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setAccessibleName(accessibleName);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// The rules start from the bar's current widget state on every progress event.
web::BarState barState(const QProgressBar* bar) {
    return {bar->minimum(), bar->maximum(), bar->value()};
}

// A range that leaves out the bar's value resets it: the value is set afterwards.
void applyBar(QProgressBar* bar, const web::BarState& s) {
    bar->setRange(s.minimum, s.maximum);
    bar->setValue(s.value);
}

} // namespace

struct WebTabs::Private {
    WebTabs* q;
    SharedState& state;
    platform::SettingsStore& settings;
    StatusPanels& status;

    QList<WebView*> views;
    QMap<int, WebView*> viewOfTab;
    QMap<int, QWidget*> pageOfTab;
    QMap<int, QLineEdit*> hintOfTab;
    QList<QWidget*> placed; // besides the views
    WebView* preview = nullptr;
    QProgressBar* WebProgressBar = nullptr;
    // The countdown tab.
    QFrame* Picture6 = nullptr;
    QFrame* Picture5 = nullptr;
    QLabel* Label5 = nullptr;
    QProgressBar* ProgressBar201 = nullptr;

    QString heldLocation;
    // setPrintAction replaces this; the Print buttons call `print` when clicked, so the
    // replacement also holds for buttons already built.
    PrintAction print = [](WebView& view) { return view.PrintPage(); };
    QList<QPointer<QWidget>> owned; // pages, the preview and the bar, until others take them

    Private(WebTabs* owner, SharedState& s, platform::SettingsStore& st, StatusPanels& p)
        : q(owner), state(s), settings(st), status(p) {}

    // Read from the settings on each call, so a changed server setting applies to the next
    // navigation.
    web::WebEndpoints endpoints() const { return web::WebEndpoints::fromSettings(settings); }
    void readHeldLocation() {
        heldLocation = web::heldLocationFrom(settings.get(web::heavensLocationKey()));
    }
    // The bounds check lets NoTab (-1) read as not shown without indexing state.shownBefore.
    bool shownBefore(int tab) const {
        return tab >= 0 && tab < tabs::kTabCount && state.shownBefore[tab];
    }

    void buildPage(const tabs::TabInfo& info, WebView* view, QWidget* window);
    void buildCountdownPanel(QWidget* page, double tpp);
    void addButton(const web::WebButton& b, QWidget* page, WebView* view, double tpp);
    void connectView(int tab, WebView* view);
    void documentComplete(int tab, WebView* view);
    void showCountdownPanel(const web::CountdownPanelState& s);
};

WebTabs::WebTabs(SharedState& state, platform::SettingsStore& settings, StatusPanels& status,
                 QWidget* parentWindow)
    : QObject(parentWindow), d(new Private(this, state, settings, status)) {
    setObjectName(QStringLiteral("WebTabs"));
    // Twips per pixel of the parent window, used to place every control.
    const double tpp = platform::twips::perPixel(parentWindow);
    QMap<QString, WebView*> byName;
    // byName lets each tab-table row find its view by the name in info.view.
    for (const char* name : kViewOrder) {
        auto* view = new WebView(parentWindow);
        view->setObjectName(QString::fromLatin1(name));
        byName.insert(view->objectName(), view);
        d->views << view;
    }

    // The bar stays hidden here; progress events still update its range and value.
    d->WebProgressBar = newProgressBar(parentWindow, "WebProgressBar", tr("Page loading progress"));
    d->WebProgressBar->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #7a7a7a; background: #f0f0f0; }"
                       "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #9cc3ff, stop:0.5 #2f6fe0, stop:1 #0a3a9e); }"));
    d->WebProgressBar->setGeometry(toPixels(kWebProgressBarPlace, tpp));
    d->WebProgressBar->hide();
    d->owned << d->WebProgressBar;

    // The preview wall's view loads its page but is never shown; its progress shows.
    d->preview = byName.value(QStringLiteral("NasaPreviewBrowser"));
    d->preview->hide();
    d->owned << d->preview;
    // Connected as NoTab, the preview's progress goes to WebProgressBar, since progressDisplayFor
    // sends NoTab to the status bar.
    d->connectView(web::NoTab, d->preview);

    for (const tabs::TabInfo& info : tabs::mainTabs()) {
        if (info.kind == tabs::TabKind::Web)
            d->buildPage(info, byName.value(QString::fromLatin1(info.view)), parentWindow);
    }
}

// Builds a tab's page: the view is moved into it and the page is recorded in `owned`, so the
// destructor deletes it, and its children with it, if it still exists.
void WebTabs::Private::buildPage(const tabs::TabInfo& info, WebView* view, QWidget* window) {
    const double tpp = platform::twips::perPixel(window);
    const int tab = info.tab;
    auto* page = new QWidget(window);
    page->setObjectName(QStringLiteral("WebTabPage%1").arg(tab));
    page->setAccessibleName(tabs::tabCaption(tab));
    view->setAccessibleName(tabs::tabCaption(tab));
    view->setParent(page);
    view->setGeometry(toPixels(viewPlace(tab), tpp));
    viewOfTab.insert(tab, view);
    pageOfTab.insert(tab, page);
    owned << page;

    // Only tabs with a hint name get a hint line.
    if (const char* hintName = web::hintLineName(tab)) {
        auto* hint = new QLineEdit(page);
        hint->setObjectName(QLatin1String(hintName));
        hint->setReadOnly(true);
        hint->setAlignment(Qt::AlignCenter);
        QFont bold = hint->font();
        bold.setBold(true);
        hint->setFont(bold);
        hint->setAccessibleName(WebTabs::tr("%1 hint").arg(tabs::tabCaption(tab)));
        // ClickFocus keeps the read-only hint out of the Tab order.
        hint->setFocusPolicy(Qt::ClickFocus);
        hint->setGeometry(toPixels(kHintPlace, tpp));
        hintOfTab.insert(tab, hint);
        placed << hint;
    }
    for (const web::WebButton& b : web::webButtons(tab))
        addButton(b, page, view, tpp);
    // The panel is built after the buttons, and buildCountdownPanel raises its boxes over the
    // view.
    if (tab == tabs::ShuttleCountdown)
        buildCountdownPanel(page, tpp);
    // Connected last, once the page, hint line and countdown panel it may touch exist.
    connectView(tab, view);
}

void WebTabs::Private::buildCountdownPanel(QWidget* page, double tpp) {
    Picture5 = new QFrame(page);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    paintGround(Picture5, kCoverGrey);
    Picture5->setGeometry(toPixels(kPicture5Place, tpp));

    Picture6 = new QFrame(page);
    Picture6->setObjectName(QStringLiteral("Picture6"));
    paintGround(Picture6, kPanelBlue);
    Picture6->setGeometry(toPixels(kPicture6Place, tpp));
    auto* column = new QVBoxLayout(Picture6);
    column->addStretch(1);
    column->addWidget(panelLabel(
        Picture6, WebTabs::tr("Please Wait. Loading Shuttle Countdown timer from Nasa"), 13.8));
    column->addWidget(
        panelLabel(Picture6, WebTabs::tr("You must click Run in the Popup window"), 12));
    column->addStretch(1);

    Label5 = new QLabel(WebTabs::tr("Loading - Please Wait..."), page);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setFont(QFont(QStringLiteral("Arial"), 10.2));
    Label5->setGeometry(toPixels(kLabel5Place, tpp));

    ProgressBar201 =
        newProgressBar(page, "ProgressBar201", WebTabs::tr("Countdown loading progress"));
    ProgressBar201->setGeometry(toPixels(kProgressBar201Place, tpp));

    // Over the view: the cover box on its right edge, the panel over all of it.
    Picture5->raise();
    // Picture6 is raised last, so it ends up above the cover box and the view.
    Picture6->raise();
    placed << Picture5 << Picture6 << Label5 << ProgressBar201;
}

// Each button uses its table left and width with the shared top kButtonTop and height of 252
// twips.
void WebTabs::Private::addButton(const web::WebButton& b, QWidget* page, WebView* view,
                                 double tpp) {
    const QString caption = QString::fromLatin1(b.caption);
    auto* button = new QPushButton(caption, page);
    button->setObjectName(QLatin1String(b.name));
    button->setToolTip(QString::fromLatin1(b.toolTip));
    // Trimmed so " Print   " is announced as "Print".
    button->setAccessibleName(caption.trimmed());
    button->setFocusPolicy(Qt::TabFocus);
    button->setGeometry(toPixels(QRectF(b.left, kButtonTop, b.width, web::kWebButtonHeight), tpp));
    placed << button;

    const int tab = b.tab;
    switch (b.action) {
    case web::WebAction::Back:
        // Without an earlier page nothing happens.
        QObject::connect(button, &QPushButton::clicked, view, [view] { view->GoBack(); });
        break;
    case web::WebAction::Refresh:
        QObject::connect(button, &QPushButton::clicked, view, [view] { view->Refresh2(); });
        break;
    case web::WebAction::Home:
        // The home page is worked out at click time from the current settings and held location;
        // an empty home page does nothing.
        QObject::connect(button, &QPushButton::clicked, view, [this, view, tab] {
            const QString home = web::homePage(tab, endpoints(), heldLocation);
            if (!home.isEmpty())
                view->Navigate2(home);
        });
        break;
    case web::WebAction::Print:
        // Greyed for the time of the call; a failed print (no printer) says nothing.
        QObject::connect(button, &QPushButton::clicked, view, [this, view, button] {
            // The button is greyed only while the print call runs; the call's result is ignored.
            button->setEnabled(false);
            print(*view);
            button->setEnabled(true);
        });
        break;
    case web::WebAction::SaveLocation:
        // The held location stays: the stored page is used from the next first showing.
        QObject::connect(button, &QPushButton::clicked, view, [this, view] {
            settings.set(web::heavensLocationKey(), view->LocationURL());
        });
        break;
    case web::WebAction::Load:
        // The table entry is captured by value for use at click time.
        QObject::connect(button, &QPushButton::clicked, view, [this, view, b] {
            const QString target = web::buttonPage(b, endpoints());
            if (!target.isEmpty())
                view->Navigate2(target);
        });
        break;
    }
}

void WebTabs::Private::connectView(int tab, WebView* view) {
    // Heavens Above falls under None, so no progress connection is made for it.
    switch (web::progressDisplayFor(tab)) {
    case web::ProgressDisplay::StatusBar:
        QObject::connect(view, &WebView::ProgressChange, q, [this](qint32 progress, qint32 max) {
            applyBar(WebProgressBar,
                     web::statusBarProgress(barState(WebProgressBar), progress, max));
        });
        break;
    case web::ProgressDisplay::Countdown:
        QObject::connect(view, &WebView::ProgressChange, q, [this](qint32 progress, qint32 max) {
            applyBar(ProgressBar201,
                     web::countdownProgress(barState(ProgressBar201), progress, max));
        });
        break;
    case web::ProgressDisplay::None:
        break;
    }
    // Only the countdown view shows the loading panel when a download begins.
    if (tab == tabs::ShuttleCountdown) {
        QObject::connect(view, &WebView::DownloadBegin, q,
                         [this] { showCountdownPanel(web::countdownPanelLoading()); });
    }
    // Views not on a web tab get no document handling.
    if (tabs::isWebTab(tab)) {
        QObject::connect(view, &WebView::DocumentComplete, q,
                         [this, tab, view] { documentComplete(tab, view); });
    }
}

// The event's own address may be a frame's: the view is asked instead.
void WebTabs::Private::documentComplete(int tab, WebView* view) {
    // The plan is taken from the view's state as the event arrives; the steps then run in order:
    // panel, location, load, hint.
    const web::DocumentCompletePlan plan = web::planDocumentComplete(
        tab, web::showsLoadingPage(view->LocationName(), view->LoadSucceeded()), shownBefore(tab));
    if (plan.finishCountdownPanel)
        showCountdownPanel(web::countdownPanelReady());
    if (plan.reloadHeldLocation)
        readHeldLocation();
    // Navigate2 here; firstShow uses Navigate for the same page.
    if (plan.loadFirstPage)
        view->Navigate2(web::firstPage(tab, endpoints(), heldLocation));
    if (plan.showPredictionsHint) {
        // The hint is set even when the load above failed to start.
        if (QLineEdit* hint = hintOfTab.value(tabs::SatPredictions))
            hint->setText(web::predictionsHint());
    }
    // Asked again: a first page on its way does not count.
    if (web::enableTabAfterDocument(
            tab, web::showsLoadingPage(view->LocationName(), view->LoadSucceeded())))
        emit q->tabReady(tab);
}

// Label5 is shown for the loading state but never hidden, so in the ready state it stays visible
// with its new caption while the bar and panel hide.
void WebTabs::Private::showCountdownPanel(const web::CountdownPanelState& s) {
    if (s.panelVisible)
        Label5->show();
    ProgressBar201->setVisible(s.panelVisible);
    Picture6->setVisible(s.panelVisible);
    // Status panel 3 receives the state's status text.
    status.setPanelText(3, s.statusText);
    Label5->setText(s.caption);
}

// A QPointer that is null for a widget already deleted by its parent makes delete a no-op; d goes
// last because the QPointers live in it.
WebTabs::~WebTabs() {
    for (const QPointer<QWidget>& widget : std::as_const(d->owned))
        delete widget.data();
    delete d;
}

QList<WebView*> WebTabs::views() const {
    return d->views;
}

// nullptr for a tab without a page, including NoTab.
WebView* WebTabs::view(int tab) const {
    return d->viewOfTab.value(tab, nullptr);
}

WebView* WebTabs::previewView() const {
    return d->preview;
}

QWidget* WebTabs::page(int tab) const {
    return d->pageOfTab.value(tab, nullptr);
}

// Views come first in tab-number order, since QMap iterates by key, then the other controls in
// creation order; the preview is not included.
QList<QWidget*> WebTabs::placedControls() const {
    QList<QWidget*> controls;
    for (WebView* view : std::as_const(d->viewOfTab))
        controls << view;
    return controls + d->placed;
}

QProgressBar* WebTabs::progressBar() const {
    return d->WebProgressBar;
}

// The shown flag is set before the load starts, so the documentComplete for this load already sees
// the tab as shown.
void WebTabs::firstShow(int tab) {
    const web::FirstShowPlan plan = web::planFirstShow(tab, d->shownBefore(tab));
    if (plan.setShownFlag)
        d->state.shownBefore[tab] = true;
    if (plan.reloadHeldLocation)
        d->readHeldLocation();
    if (plan.loadFirstPage) {
        // A tab without a view does nothing.
        if (WebView* v = view(tab))
            v->Navigate(web::firstPage(tab, d->endpoints(), d->heldLocation));
    }
}

// Empty until the settings are first read by firstShow or documentComplete.
QString WebTabs::heldLocation() const {
    return d->heldLocation;
}

void WebTabs::setPrintAction(PrintAction print) {
    d->print = std::move(print);
}
