#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <functional>

class QAction;

namespace orvanel {

class SettingsModel;

// The notification-area icon and what happens to the main window when the user closes it, enters
// a game, ends the last game or quits. The window never closes itself: its close request comes
// here (requestClose) and follows "interface.closeAction": hide to the tray, quit, or ask through
// a close prompt that the window shows and answers with resolveClose. Quitting passes the quit
// guard and ends in quitRequested, after which nothing here acts again. The window is never left
// hidden without an icon to bring it back. Published to QML as "trayController". GUI thread only.
class TrayController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool closePromptVisible READ closePromptVisible NOTIFY closePromptVisibleChanged)
    Q_PROPERTY(QString closeError READ closeError NOTIFY closeErrorChanged)

public:
    using Check = std::function<bool()>;

    static constexpr int kAvailabilityIntervalMs = 2000;

    // settings: not owned. trayEnabled: false in self-test runs (no icon, never available).
    // available: whether the notification area can be used now; empty means the icon is enabled
    // and the desktop has a notification area.
    TrayController(SettingsModel *settings, bool trayEnabled, Check available = {}, QObject *parent = nullptr);
    ~TrayController() override;

    // Returns true when quitting may go ahead; installed once the interface has loaded.
    void setQuitGuard(Check guard);
    // The main window; null (or a window that goes away) makes every window operation do nothing.
    void attachWindow(QWindow *window);
    // Sets the menu texts again after a language change.
    void retranslate();
    // Brings the window back once the last game has ended.
    void restoreAfterSessions();
    // Whether entering a game may minimise the main window (true at construction); a self-test
    // run turns it off, so that the window stays where its checks look.
    void setAutoMinimizeAllowed(bool allowed) { m_autoMinimizeAllowed = allowed; }
    bool autoMinimizeAllowed() const { return m_autoMinimizeAllowed; }
    // How often the notification area is checked again; tests shorten it.
    void setAvailabilityInterval(int milliseconds);

    bool available() const { return m_available; }
    bool closePromptVisible() const { return m_closePromptVisible; }
    QString closeError() const { return m_closeError; }
    void setClosePromptVisible(bool visible);
    void setCloseError(const QString &error);

    // The icon and its menu, for the start-up code and tests.
    QSystemTrayIcon &trayIcon() { return m_trayIcon; }
    const QMenu &menu() const { return m_menu; }

    Q_INVOKABLE void onGameEntered();
    Q_INVOKABLE void showMainWindow();
    Q_INVOKABLE bool minimizeToTray();
    Q_INVOKABLE void requestClose();
    // The close prompt's answer: "cancel", "tray" or "quit"; askAgain false makes the choice the
    // action of every later close.
    Q_INVOKABLE void resolveClose(const QString &choice, bool askAgain = true);
    Q_INVOKABLE void requestQuit();

signals:
    void availableChanged();
    void closePromptVisibleChanged();
    void closeErrorChanged();
    void quitRequested();

private:
    bool windowPresent() const { return !m_window.isNull(); }
    void testAvailability();     // stores the result and matches the menu entry to it
    void updateAvailability();   // the above, then gives a hidden window back when the tray went
    void restoreWindow();
    void quitStep();
    void promptStep();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void followVisibility(QWindow::Visibility visibility);

    SettingsModel *m_settings = nullptr;
    Check m_availabilityTest;
    Check m_quitGuard;
    QPointer<QWindow> m_window;
    QMenu m_menu;
    QSystemTrayIcon m_trayIcon;
    QTimer m_availabilityTimer;
    QAction *m_showAction = nullptr;
    QAction *m_minimizeAction = nullptr;
    QAction *m_quitAction = nullptr;
    bool m_available = false;
    bool m_autoMinimizeAllowed = true;
    bool m_hiddenToTray = false;
    bool m_minimizedForGame = false;
    bool m_wasMaximized = false;
    bool m_closePromptVisible = false;
    bool m_quitting = false;
    QString m_closeError;
};

} // namespace orvanel
