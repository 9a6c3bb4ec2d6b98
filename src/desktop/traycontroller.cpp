/*
 * Keeps the main window's hide, minimise and restore state in flags that every path shares.
 * minimizeToTray and onGameEntered record whether the window was maximised before they hide or
 * minimise it, and restoreWindow uses that record. followVisibility clears the flags whenever the
 * window shows again, by any means. Tray availability is tested at construction and then on a
 * timer, and each test also enables or disables the menu's minimise entry. Close requests go
 * through requestClose or resolveClose into minimizeToTray, the prompt or quitStep; quitStep sets
 * m_quitting, after which window operations and close handling do nothing.
 */
#include "traycontroller.h"

#include "storage/settingsmodel.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>

namespace orvanel {
namespace {

// Translation context for the menu texts; it has to match the context given to QT_TRANSLATE_NOOP
// below, so that extraction and lookup agree.
const char *const kContext = "Orvanel";

} // namespace

// A check passed in by the caller replaces the default check entirely; trayEnabled then only
// decides whether the icon is shown and the timer runs.
TrayController::TrayController(SettingsModel *settings, bool trayEnabled, Check available, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_availabilityTest(available ? std::move(available)
                                   : Check([trayEnabled] { return trayEnabled && QSystemTrayIcon::isSystemTrayAvailable(); }))
{
    m_trayIcon.setIcon(QIcon(QStringLiteral(":/branding/orvanel.svg")));
    // The actions start with empty text; retranslate, called below, fills it in.
    m_showAction = m_menu.addAction(QString());
    m_minimizeAction = m_menu.addAction(QString());
    m_menu.addSeparator();
    m_quitAction = m_menu.addAction(QString());
    m_trayIcon.setContextMenu(&m_menu);

    connect(m_showAction, &QAction::triggered, this, &TrayController::showMainWindow);
    connect(m_minimizeAction, &QAction::triggered, this, &TrayController::minimizeToTray);
    connect(m_quitAction, &QAction::triggered, this, &TrayController::requestQuit);
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this, &TrayController::iconActivated);
    connect(&m_availabilityTimer, &QTimer::timeout, this, &TrayController::updateAvailability);

    retranslate();
    // Runs before the icon is shown, so available and the minimise entry are set even when
    // trayEnabled is false and the timer never starts.
    updateAvailability();
    if (trayEnabled) {
        m_trayIcon.setVisible(true);
        m_availabilityTimer.start(kAvailabilityIntervalMs);
    }
}

TrayController::~TrayController()
{
    // The icon points at the menu; take it away before the menu, declared first, goes.
    m_trayIcon.setContextMenu(nullptr);
}

void TrayController::setQuitGuard(Check guard)
{
    m_quitGuard = std::move(guard);
}

void TrayController::attachWindow(QWindow *window)
{
    // Removes every connection from the previous window to this object, so its visibility changes
    // no longer reset the flags.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &TrayController::followVisibility);
}

void TrayController::retranslate()
{
    m_showAction->setText(QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("Orvanel", "Show main window")));
    m_minimizeAction->setText(QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("Orvanel", "Minimize to tray")));
    m_quitAction->setText(QCoreApplication::translate(kContext, QT_TRANSLATE_NOOP("Orvanel", "Quit Orvanel")));
    // The product's name, the same in every language.
    m_trayIcon.setToolTip(QStringLiteral("Orvanel Emulator"));
}

void TrayController::setAvailabilityInterval(int milliseconds)
{
    m_availabilityTimer.setInterval(milliseconds);
}

void TrayController::setClosePromptVisible(bool visible)
{
    if (m_closePromptVisible == visible)
        return;
    m_closePromptVisible = visible;
    emit closePromptVisibleChanged();
}

void TrayController::setCloseError(const QString &error)
{
    if (m_closeError == error)
        return;
    m_closeError = error;
    emit closeErrorChanged();
}

void TrayController::testAvailability()
{
    const bool available = m_availabilityTest();
    // availableChanged fires only on a change, but the menu entry is updated on every test.
    if (available != m_available) {
        m_available = available;
        emit availableChanged();
    }
    m_minimizeAction->setEnabled(m_available);
}

void TrayController::updateAvailability()
{
    testAvailability();
    // Without an icon nothing could bring a hidden window back.
    if (!m_available && m_hiddenToTray && windowPresent() && !m_quitting)
        restoreWindow();
}

void TrayController::restoreWindow()
{
    bool maximized = false;
    // While hidden or minimised, the window's own state no longer shows whether it was maximised,
    // so the value recorded before hiding is used; for a window shown normally the current state
    // is read. Example: a maximised window hidden to the tray has m_wasMaximized true, so it comes
    // back through showMaximized.
    if (m_hiddenToTray || m_minimizedForGame || m_window->visibility() == QWindow::Minimized)
        maximized = m_wasMaximized;
    else
        maximized = m_window->windowStates().testFlag(Qt::WindowMaximized);
    m_hiddenToTray = false;
    m_minimizedForGame = false;
    if (maximized)
        m_window->showMaximized();
    else
        m_window->showNormal();
    // Raising and requesting activation also bring forward a window that was already visible but
    // behind others.
    m_window->raise();
    m_window->requestActivate();
}

void TrayController::showMainWindow()
{
    if (windowPresent() && !m_quitting)
        restoreWindow();
}

bool TrayController::minimizeToTray()
{
    testAvailability();
    // With no tray the window cannot be hidden; a window already hidden is shown again so it is
    // not stranded, and false tells the caller nothing was hidden.
    if (!m_available) {
        if (m_hiddenToTray && windowPresent() && !m_quitting)
            restoreWindow();
        return false;
    }
    if (!windowPresent() || m_quitting)
        return false;
    // Only the first hide or minimise records the maximised state; a second one would read the
    // state of a window that is no longer shown normally.
    if (!m_hiddenToTray && !m_minimizedForGame)
        m_wasMaximized = m_window->windowStates().testFlag(Qt::WindowMaximized);
    m_hiddenToTray = true;
    m_window->hide();
    return true;
}

void TrayController::quitStep()
{
    if (m_quitting)
        return;
    // A guard that refuses leaves m_quitting false, so a quit can be requested again; the prompt
    // is hidden in both cases.
    if (m_quitGuard && !m_quitGuard()) {
        setClosePromptVisible(false);
        return;
    }
    m_quitting = true;
    setClosePromptVisible(false);
    emit quitRequested();
}

void TrayController::promptStep()
{
    // Refreshes availability first, so available is current when the prompt appears, and shows the
    // window so the prompt is seen with it.
    updateAvailability();
    if (windowPresent())
        restoreWindow();
    setClosePromptVisible(true);
}

void TrayController::requestClose()
{
    if (m_quitting)
        return;
    setCloseError(QString());
    // Without a settings model the prompt is always used. A "tray" setting falls through to the
    // prompt when minimizeToTray refuses, for example with no notification area; any unknown value
    // also prompts.
    const QString action = m_settings ? m_settings->closeAction() : QStringLiteral("ask");
    if (action == QLatin1String("quit"))
        quitStep();
    else if (action == QLatin1String("tray") && minimizeToTray())
        return;
    else
        promptStep();
}

void TrayController::resolveClose(const QString &choice, bool askAgain)
{
    if (m_quitting)
        return;
    if (choice == QLatin1String("cancel")) {
        setClosePromptVisible(false);
        return;
    }
    // Any other answer is ignored, and the prompt stays open.
    if (choice != QLatin1String("tray") && choice != QLatin1String("quit"))
        return;
    if (choice == QLatin1String("tray")) {
        updateAvailability();
        // With the tray gone, nothing is stored and the prompt stays open.
        if (!m_available)
            return;
    }
    // With askAgain true the stored action is reset to "ask"; otherwise the choice itself is
    // stored. Storing comes before acting, so a failed write shows the error, leaves the prompt
    // open, and neither quits nor hides.
    if (!m_settings || !m_settings->setCloseAction(askAgain ? QStringLiteral("ask") : choice)) {
        setCloseError(m_settings ? m_settings->lastError() : QString());
        return;
    }
    setCloseError(QString());
    // A "tray" answer closes the prompt only when hiding succeeded.
    if (choice == QLatin1String("quit"))
        quitStep();
    else if (minimizeToTray())
        setClosePromptVisible(false);
}

void TrayController::requestQuit()
{
    quitStep();
}

void TrayController::onGameEntered()
{
    if (!m_autoMinimizeAllowed || !m_settings || !m_settings->minimizeOnGameEntry())
        return;
    // An open close prompt keeps the window where it is, so the prompt stays in view.
    if (!windowPresent() || m_quitting || m_closePromptVisible)
        return;
    // The tray is tried first; when hiding is not possible the window is minimised instead, and
    // only the first such minimise records the maximised state.
    if (minimizeToTray())
        return;
    if (!m_minimizedForGame)
        m_wasMaximized = m_window->windowStates().testFlag(Qt::WindowMaximized);
    m_minimizedForGame = true;
    m_window->showMinimized();
}

void TrayController::restoreAfterSessions()
{
    if (!windowPresent() || m_quitting)
        return;
    // A window minimised by the user rather than by this controller is restored too, since its
    // visibility is checked directly.
    if (m_hiddenToTray || m_minimizedForGame || m_window->visibility() == QWindow::Minimized)
        restoreWindow();
}

void TrayController::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a click or a double click restores; a context or middle click does nothing here.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    if (windowPresent() && !m_quitting)
        restoreWindow();
}

void TrayController::followVisibility(QWindow::Visibility visibility)
{
    // Whatever brought the window back (this controller or the user's own restore), it is shown.
    if (visibility != QWindow::Windowed && visibility != QWindow::Maximized)
        return;
    m_hiddenToTray = false;
    m_minimizedForGame = false;
    // Keeps m_wasMaximized in step with the last shown state, so restoreWindow after an outside
    // minimise (flags clear, visibility Minimized) reuses it.
    m_wasMaximized = visibility == QWindow::Maximized;
}

} // namespace orvanel
