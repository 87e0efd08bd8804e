#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;
struct SharedState;

// `FrmSysTray`: the program's icon in the desktop's notification area, for as long as the
// main window lives. The left button brings the main window back; the menu (About, Open,
// Check for Updates, Quit) opens on the right button. The commands other than Open are
// signals for the main window to act on.
class FrmSysTray : public QObject {
    Q_OBJECT
public:
    // `FSys` is the main window: restored from the tray, and the icon goes when it is
    // destroyed. The icon is added at once.
    FrmSysTray(SharedState& state, QWidget* FSys, QObject* parent = nullptr);
    ~FrmSysTray() override;

    // False where the desktop shows no notification area: the icon could not be seen,
    // so the caller must not hide the main window behind it.
    static bool isAvailable();

    // The icon's image, in several sizes.
    static QIcon trayIcon();

    // Adds the icon (again).
    void addIcon();
    // Deletes the icon, as at the main window's unload or before the installer hand-off.
    void removeIcon();
    bool hasIcon() const;

    // Main window state := LastWindowState, then visible and focused.
    void restoreMainWindow();

    QSystemTrayIcon* icon() const { return m_icon; }

    QMenu* mPopupMenu;
    QAction* mAbout;
    QAction* Open;
    QAction* CheckUpDates;
    QAction* mQuit;

signals:
    void aboutRequested();
    void checkForUpdatesRequested();
    // Quit: the main window closes the multi-collection dialog, then closes itself (which
    // may be declined).
    void quitRequested();
    void mainWindowRestored();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    SharedState& m_state;
    QPointer<QWidget> FSys;
    QSystemTrayIcon* m_icon;
};
