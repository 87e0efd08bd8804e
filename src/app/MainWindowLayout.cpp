/*
 * Connects the layout rules to the real widgets of the main window. Resize and state-change events
 * of the window become a ResizeReaction; a layout request restarts a 100 ms single-shot timer, so
 * a burst of resizes ends in one pass. That pass measures present geometry in twips
 * (currentInput), runs layout::resizeControls, converts the placements back to pixels on the
 * current tab only, places the status pictures and raises the window's minimum size. Controls must
 * first be registered with addControls under names the rules know; frameWidget maps each frame to
 * the widget its coordinates are measured from.
 */
#include "app/MainWindowLayout.h"

#include "app/StatusBar.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

using layout::Frame;

namespace {

// These are moved to their design left and top on the status bar by placeStatusPictures, both
// after each layout pass and on resize reactions.
const char* const kStatusPictures[] = {"ScopeMixedSmall", "ScopeVU", "Picture1", "Picture4"};

// A Qt layout that owns the control's geometry would undo ours at its next pass.
bool managedByLayout(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    // indexOf is non-negative only when the widget is an item of its parent's layout.
    return parent && parent->layout() && parent->layout()->indexOf(w) >= 0;
}

} // namespace

MainWindowLayout::MainWindowLayout(QWidget& window, QTabWidget& tabs, StatusBar& statusBar,
                                   SharedState& state, QObject* parent)
    : QObject(parent), m_window(window), m_tabs(tabs), m_statusBar(statusBar), m_state(state),
      ResizeTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("MainWindowLayout"));
    ResizeTimer->setObjectName(QStringLiteral("ResizeTimer"));
    // Single-shot, restarted by StartResize, so the layout runs 100 ms after the latest request.
    ResizeTimer->setSingleShot(true);
    ResizeTimer->setTimerType(Qt::PreciseTimer);
    ResizeTimer->setInterval(100);
    connect(ResizeTimer, &QTimer::timeout, this, [this] {
        ResizeTimer->stop();
        ResizeControls();
    });
    // Only the window's own events are watched; eventFilter ignores every other object.
    m_window.installEventFilter(this);
}

MainWindowLayout::~MainWindowLayout() {
    m_window.removeEventFilter(this);
}

// A name with no design place is warned about and dropped, so control() never returns it; a later
// widget with the same name replaces the earlier one.
void MainWindowLayout::addControls(const QList<QWidget*>& controls) {
    for (QWidget* w : controls) {
        if (!w)
            continue;
        const QString name = w->objectName();
        if (!layout::designPlace(name)) {
            qWarning("MainWindowLayout: no layout rule knows a control named \"%s\"",
                     qPrintable(name));
            continue;
        }
        m_controls.insert(name, w);
    }
}

// Names whose stored widget is null are left out; sorting gives a stable order.
QStringList MainWindowLayout::controlNames() const {
    QStringList names;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        if (it.value())
            names << it.key();
    }
    names.sort();
    return names;
}

// Stopping and restarting pushes the pass 100 ms past the most recent call.
void MainWindowLayout::StartResize() {
    ResizeTimer->stop();
    ResizeTimer->setInterval(100);
    ResizeTimer->start();
}

bool MainWindowLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window &&
        (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange))
        windowResized();
    // Events are only observed, never consumed.
    return false;
}

void MainWindowLayout::windowResized() {
    // onWindowResized decides what happens; this method only carries out its flags.
    const layout::ResizeReaction r = layout::onWindowResized(
        m_state.Folding, windowStateKind(m_window.windowState()), m_state.prefs.MinToTray);
    if (r.placeStatusPictures)
        placeStatusPictures();
    if (r.startResize)
        StartResize();
    if (r.recordMaximised)
        m_state.LastWindowState = WindowStateKind::Maximized;
    // A tray request is ignored when no tray callback is set or the callback reports false.
    if (r.hideToTray && trayAvailable()) {
        // Not from inside the state change itself; and only if it is still minimised.
        QTimer::singleShot(0, &m_window, [w = &m_window] {
            if (w->isMinimized())
                w->hide();
        });
    }
}

bool MainWindowLayout::trayAvailable() const {
    // An unset callback counts as no tray.
    return m_trayAvailable && m_trayAvailable();
}

double MainWindowLayout::twipsPerPixel() const {
    return platform::twips::perPixel(&m_window);
}

// Controls of every tab are known, not only the current one's: a tab may borrow a
// measure from another (the web tabs' button height).
QWidget* MainWindowLayout::control(const QString& name) const {
    // Window-frame names never resolve to a widget, so currentInput and apply both skip them.
    if (layout::frameOf(name) == Frame::Window)
        return nullptr; // the tab control itself fills the window
    return m_controls.value(name);
}

QWidget* MainWindowLayout::frameWidget(Frame frame, QWidget* control) const {
    switch (frame) {
    case Frame::TabControl:
        // A TabControl coordinate is measured from the page that holds the control; a control on
        // no page gets no origin and is skipped.
        for (int i = 0; i < m_tabs.count(); ++i) {
            QWidget* page = m_tabs.widget(i);
            if (page->isAncestorOf(control))
                return page;
        }
        return nullptr;
    case Frame::Parent:
        return control->parentWidget();
    case Frame::StatusBar:
        return &m_statusBar;
    case Frame::Window:
        return &m_window;
    }
    return nullptr;
}

layout::Input MainWindowLayout::currentInput() const {
    layout::Input in;
    const double tpp = twipsPerPixel();
    in.twipsPerPixel = tpp;
    in.tab = m_tabs.currentIndex();
    // A status bar of zero height, such as one not yet laid out, keeps the design height.
    if (m_statusBar.height() > 0)
        in.statusBarHeight = platform::twips::toTwips(m_statusBar.height(), tpp);
    // The tab control's size stands in only when there is no current page; outerSizeForPage then
    // makes the rules' page exactly this page.
    QSizeF page(platform::twips::toTwips(m_tabs.width(), tpp),
                platform::twips::toTwips(m_tabs.height(), tpp));
    if (const QWidget* current = m_tabs.currentWidget())
        page = QSizeF(platform::twips::toTwips(current->width(), tpp),
                      platform::twips::toTwips(current->height(), tpp));
    in.window = layout::outerSizeForPage(page, in.statusBarHeight);
    in.panel4Width = m_statusBar.panelWidth(4);
    in.panel5Width = m_statusBar.panelWidth(5);
    if (const QWidget* wall = control(QStringLiteral("XPFrame201")))
        in.previewWallVisible = wall->isVisible();

    for (const QString& name : layout::controlNames()) {
        const Frame frame = layout::frameOf(name);
        QWidget* w = control(name);
        QWidget* origin = w ? frameWidget(frame, w) : nullptr;
        if (!origin)
            continue;
        // Mapping to the origin measures controls nested deeper from their frame; Parent-frame
        // controls use their own geometry. At 15 twips per pixel, a control 10 pixels below its
        // page's top measures 150 twips, becoming 510 after the header shift.
        QRectF r = platform::twips::toTwips(QRect(w->mapTo(origin, QPoint(0, 0)), w->size()), tpp);
        if (frame == Frame::Parent)
            r = platform::twips::toTwips(w->geometry(), tpp);
        if (frame == Frame::TabControl)
            r.translate(0, layout::kTabHeaderHeight);
        in.current.insert(name, r);
    }
    return in;
}

void MainWindowLayout::ResizeControls() {
    // The closing animation shrinks the window below every minimum; leave it alone.
    if (m_state.Folding)
        return;
    // The minimum size is updated only after the placements are applied, so it sees the new page
    // size.
    const layout::Result result = layout::resizeControls(currentInput());
    apply(result);
    updateMinimumSize();
    emit laidOut(m_tabs.currentIndex());
}

void MainWindowLayout::apply(const layout::Result& result) {
    emit starfieldCentre(result.starfieldCentre);
    const double tpp = twipsPerPixel();
    QWidget* page = m_tabs.currentWidget();
    for (const layout::Placement& p : result.placements) {
        QWidget* w = control(p.name);
        // A control inside a Qt layout is left to that layout.
        if (!w || managedByLayout(w))
            continue;
        // Only the current tab is laid out; other tabs keep their last layout.
        if (p.frame != Frame::StatusBar && (!page || !page->isAncestorOf(w)))
            continue;
        QWidget* origin = frameWidget(p.frame, w);
        QWidget* parent = w->parentWidget();
        if (!origin || !parent)
            continue;
        // rect merges the present or design geometry with the placement, so members the placement
        // leaves empty keep their values.
        QRectF r = result.rect(p.name);
        // Removes the header offset to get back to page coordinates.
        if (p.frame == Frame::TabControl)
            r.translate(0, -layout::kTabHeaderHeight);
        const QRect px = platform::twips::toPixels(r, tpp);
        const QPoint topLeft =
            p.frame == Frame::Parent ? px.topLeft() : parent->mapFrom(origin, px.topLeft());
        const QRect target(topLeft, px.size());
        // setGeometry is called only on a change, so unchanged controls get no move or resize
        // events.
        if (w->geometry() != target)
            w->setGeometry(target);
    }

    if (result.panel3Width)
        m_statusBar.setPanelWidth(3, *result.panel3Width);
    if (m_player) {
        // The hidden flag is checked first; with neither flag set the player is left as it is.
        if (result.playerHidden)
            m_player->hide();
        else if (result.playerVisible)
            m_player->show();
    }
    if (result.repaintPreviewWall) {
        // The eight preview pictures and the close button are repainted once the wall is laid out.
        for (int i = 1; i <= 8; ++i) {
            if (QWidget* pic = control(QStringLiteral("PreviewPic%1").arg(i)))
                pic->update();
        }
        if (QWidget* close = control(QStringLiteral("XPButton2018")))
            close->update();
    }
    // Runs after every pass so the status pictures stay at their places on the status bar.
    placeStatusPictures();
}

void MainWindowLayout::placeStatusPictures() {
    const double tpp = twipsPerPixel();
    for (const char* name : kStatusPictures) {
        QWidget* w = control(QLatin1String(name));
        const auto design = layout::designPlace(QLatin1String(name));
        if (!w || !design || !w->parentWidget() || managedByLayout(w))
            continue;
        // The design place is in twips on the status bar; it becomes pixels and is mapped into
        // each picture's own parent.
        const QPoint at(platform::twips::toPixels(design->left(), tpp),
                        platform::twips::toPixels(design->top(), tpp));
        w->move(w->parentWidget()->mapFrom(&m_statusBar, at));
    }
}

void MainWindowLayout::updateMinimumSize() {
    const QWidget* page = m_tabs.currentWidget();
    // A hidden window or a page of no size would give a wrong chrome measure, so nothing is
    // changed then.
    if (!page || !m_window.isVisible() || page->width() <= 0 || page->height() <= 0)
        return;
    // The frame, header row and status bar around the page, as this style draws them.
    const QSize chrome = m_window.size() - page->size();
    // A window of 800 by 600 around a page of 780 by 500 gives chrome of 20 by 100, added to the
    // minimum page size.
    const QSize minimum = layout::minimumPageSize(twipsPerPixel()) + chrome;
    if (m_window.minimumSize() != minimum)
        m_window.setMinimumSize(minimum);
}
