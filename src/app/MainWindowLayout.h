#pragma once

#include "app/Layout.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTabWidget;
class QTimer;
class QWidget;
class StatusBar;
struct SharedState;

// Keeps the main window's controls fitted to it: reacts to size and state changes,
// lets the layout wait until resizing has settled (`ResizeTimer`), lays out the current
// tab by the rules of layout::resizeControls, and hides the window into the tray when
// it is minimised.
//
// The tabs hand it the controls it places (addControls); the rules know each by its
// design name, which is the control's objectName. Only the current tab's controls and
// those on the status bar are moved. A control that a Qt layout manages is left to that
// layout.
class MainWindowLayout : public QObject {
    Q_OBJECT
public:
    MainWindowLayout(QWidget& window, QTabWidget& tabs, StatusBar& statusBar, SharedState& state,
                     QObject* parent = nullptr);
    ~MainWindowLayout() override;

    // Controls to place from now on, each known by its objectName, which must be a name
    // the layout rules know (a control of another name is refused with a warning).
    void addControls(const QList<QWidget*>& controls);
    // The names of the controls handed so far.
    QStringList controlNames() const;

    // Restarts `ResizeTimer`: the current tab is laid out 100 ms after the last call.
    void StartResize();
    void ResizeControls();
    QTimer* resizeTimer() const { return ResizeTimer; }

    // The small status pictures' place on the status bar; also done by every layout.
    void placeStatusPictures();

    // `RealAudio1`: hidden on every tab but the TV tab.
    void setPlayer(QWidget* player) { m_player = player; }
    // Whether a tray icon can bring the window back; without one a minimised window stays
    // in the task bar. Without this callback there is none.
    void setTrayAvailable(std::function<bool()> available) {
        m_trayAvailable = std::move(available);
    }

    // The twips per pixel of the window's screen.
    double twipsPerPixel() const;
    // What the current page measures, as the rules take it.
    layout::Input currentInput() const;

signals:
    // The starfield's centre, in its own units, given before its picture is resized.
    void starfieldCentre(QPoint centre);
    void laidOut(int tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowResized();
    void apply(const layout::Result& result);
    QWidget* control(const QString& name) const;
    QWidget* frameWidget(layout::Frame frame, QWidget* control) const;
    void updateMinimumSize();
    bool trayAvailable() const;

    QWidget& m_window;
    QTabWidget& m_tabs;
    StatusBar& m_statusBar;
    SharedState& m_state;
    QTimer* ResizeTimer;
    QHash<QString, QPointer<QWidget>> m_controls;
    QPointer<QWidget> m_player;
    std::function<bool()> m_trayAvailable;
};
