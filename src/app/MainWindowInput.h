#pragma once

#include "app/KeyRules.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QTabWidget;
class QWidget;
class StatusPanels;
struct SharedState;

// Sees every character typed in the main window before the focused control does, and
// the pointer's moves over the TV tab, through an application-wide event filter. It
// never takes an event away: the focused control still gets every key.
class MainWindowInput : public QObject {
    Q_OBJECT
public:
    MainWindowInput(QWidget& window, SharedState& state, StatusPanels& status,
                    QObject* parent = nullptr);
    ~MainWindowInput() override;

    // Pointer moves over this page of the tab control go to `sidebar` with x in the tab
    // control's pixels, once the pointer is below the header row.
    void setSidebar(QTabWidget* tabs, QWidget* tvPage, std::function<void(int)> sidebar);

    const KeyBuffer& keys() const { return m_keys; }

signals:
    void customDownloadsRequested(); // the hidden key sequence was typed
    void scopeStartRequested();      // Ctrl+S with the scope off
    void smallScopeCleared();        // Ctrl+S with the scope on: it pauses

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyPressed(QObject* receiver, QEvent* event);
    void pointerMoved(QObject* receiver, QEvent* event);

    QWidget& m_window;
    SharedState& m_state;
    StatusPanels& m_status;
    KeyBuffer m_keys;
    const QEvent* m_lastKey = nullptr; // the key press being passed up the parents
    QPointer<QWidget> m_lastReceiver;

    QPointer<QTabWidget> m_tabs;
    QPointer<QWidget> m_tvPage;
    std::function<void(int)> m_sidebar;
};
