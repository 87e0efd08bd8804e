#include "app/MainWindowInput.h"

#include "channels/SidebarRules.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QWidget>
#include <QWindow>

namespace {

// The receiver is part of the main window: one of its controls, or a pop-up list that
// one of them opened.
bool inWindow(const QWidget* w, const QWidget& window) {
    if (!w)
        return false;
    const QWidget* top = w->window();
    if (top == &window)
        return true;
    return top->windowType() == Qt::Popup && top->parentWidget() &&
           top->parentWidget()->window() == &window;
}

} // namespace

MainWindowInput::MainWindowInput(QWidget& window, SharedState& state, StatusPanels& status,
                                 QObject* parent)
    : QObject(parent), m_window(window), m_state(state), m_status(status) {
    setObjectName(QStringLiteral("MainWindowInput"));
    qApp->installEventFilter(this);
}

MainWindowInput::~MainWindowInput() {
    qApp->removeEventFilter(this);
}

void MainWindowInput::setSidebar(QTabWidget* tabs, QWidget* tvPage,
                                 std::function<void(int)> sidebar) {
    m_tabs = tabs;
    m_tvPage = tvPage;
    m_sidebar = std::move(sidebar);
}

bool MainWindowInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        keyPressed(watched, event);
        break;
    case QEvent::KeyRelease:
        m_lastKey = nullptr;
        break;
    case QEvent::MouseMove:
        pointerMoved(watched, event);
        break;
    default:
        break;
    }
    return false; // nothing is taken away
}

void MainWindowInput::keyPressed(QObject* receiver, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!inWindow(w, m_window))
        return;
    // A key the focused control leaves alone travels on to its parents, through this
    // filter again: it counts once.
    if (event == m_lastKey && m_lastReceiver && w->isAncestorOf(m_lastReceiver)) {
        m_lastReceiver = w;
        return;
    }
    m_lastKey = event;
    m_lastReceiver = w;

    const auto* key = static_cast<QKeyEvent*>(event);
    const KeyBuffer::Actions a =
        m_keys.feed(typedCharacters(key->key(), key->modifiers(), key->text()));
    if (a.userCancel) {
        m_status.setPanelText(3, QStringLiteral("User Canceled"));
        m_state.UserCancel = true;
    }
    if (a.openCustomDownloads)
        emit customDownloadsRequested();
    if (a.toggleScope) {
        const ScopeToggle t = scopeToggle(m_state.ScopeOff);
        m_state.ScopeOff = t.scopeOff;
        if (t.startAudioInput)
            emit scopeStartRequested();
        if (t.clearSmallPictures)
            emit smallScopeCleared();
    }
}

void MainWindowInput::pointerMoved(QObject* receiver, QEvent* event) {
    if (!m_tabs || !m_tvPage || !m_sidebar || m_tabs->currentWidget() != m_tvPage)
        return;
    const auto* move = static_cast<QMouseEvent*>(event);
    QPoint onTabs;
    if (auto* w = qobject_cast<QWidget*>(receiver)) {
        if (w != m_tvPage && !m_tvPage->isAncestorOf(w))
            return;
        onTabs = w->mapTo(m_tabs.data(), move->position().toPoint());
    } else if (auto* win = qobject_cast<QWindow*>(receiver)) {
        // A native window embedded in the page (the player's picture) gets the moves over
        // it itself; the main window's own window hands its moves on to the widgets.
        const QWindow* own = m_window.windowHandle();
        if (!own || win == own || !own->isAncestorOf(win))
            return;
        const QPoint global = move->globalPosition().toPoint();
        const QPoint onPage = m_tvPage->mapFromGlobal(global);
        if (!m_tvPage->rect().contains(onPage))
            return;
        onTabs = m_tvPage->mapTo(m_tabs.data(), onPage);
    } else {
        return;
    }
    if (channels::sidebarFromTabPointer(onTabs).has_value())
        m_sidebar(onTabs.x());
}
