/*
 * Tests TrayController's handling of close requests, the close prompt and the answer it stores,
 * the quit guard, moving the main window out of the way when a game starts and restoring its shape
 * afterwards, and the tray menu and icon. makeTray builds each controller with an availability
 * check that reads m_trayAvailable, re-checked at a short interval, so a test that flips that flag
 * sees the controller react once QTRY_COMPARE has waited for it. The same helper attaches the
 * QWindow shown in init and installs a quit guard that counts its calls and returns m_guardAllows.
 * Stored choices are read back through SettingsModel, and nothingStored confirms that no database
 * file was written.
 */
#include "traycontroller.h"

#include "documentstoresupport.h"
#include "offscreennoise.h"

#include "storage/settingsmodel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QWindow>

using orvanel::SettingsModel;
using orvanel::TrayController;

namespace {

// Translates the menu as a language would, to show that retranslate reads the catalogues again.
class MarkingTranslator : public QTranslator
{
public:
    // Loads no file, so it reports itself non-empty to act like a loaded catalogue.
    bool isEmpty() const override { return false; }
    // Wraps every "Orvanel" source in brackets, so "Quit Orvanel" becomes "[Quit Orvanel]". For
    // any other context it returns a null string, which leaves the lookup untranslated.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return QByteArray(context) == "Orvanel" ? QStringLiteral("[%1]").arg(QString::fromUtf8(source)) : QString();
    }
};

// Separators appear as "---", so the menu order can be compared as one list.
QStringList menuTexts(const TrayController &tray)
{
    QStringList texts;
    for (const QAction *action : tray.menu().actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Index 1 relies on the order Show, Minimize, separator, Quit that menuAndTooltip asserts.
const QAction *minimizeAction(const TrayController &tray)
{
    return tray.menu().actions().at(1);
}

} // namespace

// Every test function gets a fresh settings database, a shown main window and a tray whose
// availability the test decides.
class tst_TrayController : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshConfigRoot> m_root;
    std::unique_ptr<SettingsModel> m_settings;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<TrayController> m_tray;
    // Read by the availability lambda on each check; tests flip it to make the notification area
    // appear or vanish.
    bool m_trayAvailable = true;
    // Return value of the quit guard that makeTray installs.
    bool m_guardAllows = true;
    // Counts guard calls, to show when quitting consults the guard and when it does not.
    int m_guardCalls = 0;

    // trayEnabled is passed straight to the controller. With withAvailabilityTest false an empty
    // Check is passed and the controller has no lambda to ask, which withoutNotificationArea uses.
    // The guard is installed after the window is attached.
    void makeTray(bool trayEnabled = true, bool withAvailabilityTest = true)
    {
        m_tray = std::make_unique<TrayController>(m_settings.get(), trayEnabled,
                                                  withAvailabilityTest ? TrayController::Check([this] { return m_trayAvailable; })
                                                                       : TrayController::Check());
        m_tray->setAvailabilityInterval(10);
        m_tray->attachWindow(m_window.get());
        m_tray->setQuitGuard([this] {
            ++m_guardCalls;
            return m_guardAllows;
        });
    }

    // The window manager may apply the change later, so the helper waits until visibility reports
    // the requested state.
    void showWindow(bool maximized)
    {
        if (maximized)
            m_window->showMaximized();
        else
            m_window->showNormal();
        QTRY_COMPARE(m_window->visibility(), maximized ? QWindow::Maximized : QWindow::Windowed);
    }

    // True only while the settings database file does not exist, meaning nothing was ever written
    // to it.
    bool nothingStored() const { return !QFile::exists(m_root->databasePath()); }

private slots:
    void initTestCase()
    {
        dropOffscreenPlatformNoise();
    }

    void init()
    {
        m_root = std::make_unique<FreshConfigRoot>();
        m_settings = std::make_unique<SettingsModel>();
        m_window = std::make_unique<QWindow>();
        // A fixed, known geometry, so each test starts from the same normal window.
        m_window->setGeometry(100, 100, 400, 300);
        m_trayAvailable = true;
        m_guardAllows = true;
        m_guardCalls = 0;
        showWindow(false);
    }

    void cleanup()
    {
        // The tray is destroyed before the window it is attached to, and the settings model before
        // its root.
        m_tray.reset();
        m_window.reset();
        m_settings.reset();
        m_root.reset();
    }

    void requestClose_data()
    {
        // Each row gives the stored close action, whether the notification area exists and the
        // guard's answer, and then the expected prompt, window visibility and number of quit
        // signals. With "tray" but no notification area, the prompt opens and the window stays.
        // With "quit", the guard is asked exactly once; a refusal means no quit and no prompt.
        QTest::addColumn<QString>("action"); // stored "interface.closeAction"; empty stores nothing
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("guardAllows");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<bool>("windowVisible");
        QTest::addColumn<int>("quits");
        QTest::newRow("nothing stored asks") << QString() << true << true << true << true << 0;
        QTest::newRow("ask") << QStringLiteral("ask") << true << true << true << true << 0;
        QTest::newRow("tray") << QStringLiteral("tray") << true << true << false << false << 0;
        QTest::newRow("tray without notification area asks") << QStringLiteral("tray") << false << true << true << true << 0;
        QTest::newRow("quit") << QStringLiteral("quit") << true << true << false << true << 1;
        QTest::newRow("quit refused by the guard") << QStringLiteral("quit") << true << false << false << true << 0;
        QTest::newRow("quit without notification area") << QStringLiteral("quit") << false << true << false << true << 1;
    }

    void requestClose()
    {
        QFETCH(QString, action);
        QFETCH(bool, available);
        QFETCH(bool, guardAllows);
        QFETCH(bool, prompt);
        QFETCH(bool, windowVisible);
        QFETCH(int, quits);
        if (!action.isEmpty())
            QVERIFY(m_settings->setCloseAction(action));
        m_trayAvailable = available;
        m_guardAllows = guardAllows;
        makeTray();
        QSignalSpy quitRequested(m_tray.get(), &TrayController::quitRequested);
        QSignalSpy promptChanged(m_tray.get(), &TrayController::closePromptVisibleChanged);

        m_tray->requestClose();
        QCOMPARE(m_tray->closePromptVisible(), prompt);
        QCOMPARE(promptChanged.count(), prompt ? 1 : 0);
        QCOMPARE(m_window->isVisible(), windowVisible);
        QCOMPARE(quitRequested.count(), quits);
        // Only the "quit" action consults the guard; asking and hiding never do.
        QCOMPARE(m_guardCalls, action == QLatin1String("quit") ? 1 : 0);
    }

    // The window is hidden in the tray while maximized. Opening the prompt must show it again in
    // its maximized shape, since the prompt belongs to that window.
    void promptBringsTheWindowBack()
    {
        makeTray();
        showWindow(true);
        QVERIFY(m_tray->minimizeToTray());
        QVERIFY(!m_window->isVisible());
        m_tray->requestClose();
        QVERIFY(m_tray->closePromptVisible());
        QTRY_COMPARE(m_window->visibility(), QWindow::Maximized);
    }

    // Each row answers an open prompt with a choice and an askAgain flag, then checks prompt,
    // window, quit count and what was stored. "tray, ask again" hides the window but stores "ask".
    // "quit, remember" stores "quit" even without a notification area. "tray" without one cannot
    // be carried out, so the prompt stays and nothing is stored. "Quit" (differing case) and an
    // empty answer are ignored the same way.
    void resolveClose_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("askAgain");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("stored"); // empty: nothing written
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<bool>("windowVisible");
        QTest::addColumn<int>("quits");
        QTest::newRow("cancel") << QStringLiteral("cancel") << false << true << QString() << false << true << 0;
        QTest::newRow("tray, remember") << QStringLiteral("tray") << false << true << QStringLiteral("tray") << false << false << 0;
        QTest::newRow("tray, ask again") << QStringLiteral("tray") << true << true << QStringLiteral("ask") << false << false << 0;
        QTest::newRow("tray without notification area")
            << QStringLiteral("tray") << false << false << QString() << true << true << 0;
        QTest::newRow("quit, ask again") << QStringLiteral("quit") << true << true << QStringLiteral("ask") << false << true << 1;
        QTest::newRow("quit, remember") << QStringLiteral("quit") << false << false << QStringLiteral("quit") << false << true << 1;
        QTest::newRow("unknown answer") << QStringLiteral("Quit") << false << true << QString() << true << true << 0;
        QTest::newRow("empty answer") << QString() << false << true << QString() << true << true << 0;
    }

    void resolveClose()
    {
        QFETCH(QString, choice);
        QFETCH(bool, askAgain);
        QFETCH(bool, available);
        QFETCH(QString, stored);
        QFETCH(bool, prompt);
        QFETCH(bool, windowVisible);
        QFETCH(int, quits);
        m_trayAvailable = available;
        makeTray();
        // resolveClose is meant to answer an open prompt, so one is opened and checked first.
        m_tray->requestClose();
        QVERIFY(m_tray->closePromptVisible());
        QSignalSpy quitRequested(m_tray.get(), &TrayController::quitRequested);

        m_tray->resolveClose(choice, askAgain);
        QCOMPARE(m_tray->closePromptVisible(), prompt);
        QCOMPARE(m_window->isVisible(), windowVisible);
        QCOMPARE(quitRequested.count(), quits);
        if (stored.isEmpty())
            QVERIFY(nothingStored());
        else
            QCOMPARE(m_settings->closeAction(), stored);
        QVERIFY(m_tray->closeError().isEmpty());
    }

    void rememberedTrayChoiceSkipsThePrompt()
    {
        makeTray();
        m_tray->requestClose();
        // Called by name through the meta-object, as QML would, which requires resolveClose to be
        // invokable.
        QVERIFY(QMetaObject::invokeMethod(m_tray.get(), "resolveClose", Q_ARG(QString, QStringLiteral("tray")),
                                          Q_ARG(bool, false)));
        QVERIFY(!m_window->isVisible());
        m_tray->showMainWindow();
        QVERIFY(m_window->isVisible());

        QSignalSpy promptChanged(m_tray.get(), &TrayController::closePromptVisibleChanged);
        // With "tray" remembered, a close hides the window at once and never opens the prompt.
        m_tray->requestClose();
        QVERIFY(!m_window->isVisible());
        QCOMPARE(promptChanged.count(), 0);
    }

    void oneArgumentAnswerAsksAgain()
    {
        QVERIFY(m_settings->setCloseAction(QStringLiteral("tray")));
        makeTray();
        // Flipped after construction, so the stored "tray" cannot be used and requestClose must
        // open the prompt.
        m_trayAvailable = false;
        m_tray->requestClose();
        // QML's one-argument form keeps asking.
        QVERIFY(QMetaObject::invokeMethod(m_tray.get(), "resolveClose", Q_ARG(QString, QStringLiteral("quit"))));
        // The one-argument call leaves askAgain at its default, which stores "ask" over the
        // earlier "tray".
        QCOMPARE(m_settings->closeAction(), QStringLiteral("ask"));
    }

    void failedStoreKeepsThePromptAndShowsTheError()
    {
        makeTray();
        // From here every settings write fails with this message until allowWrites.
        refuseWrites(QStringLiteral("disk refuses writes"));
        QSignalSpy quitRequested(m_tray.get(), &TrayController::quitRequested);
        QSignalSpy errorChanged(m_tray.get(), &TrayController::closeErrorChanged);
        m_tray->requestClose();

        m_tray->resolveClose(QStringLiteral("quit"), false);
        // When the choice cannot be stored it is not carried out: no quit signal, and the prompt
        // stays open with the model's error.
        QVERIFY2(m_tray->closeError().contains(QLatin1String("disk refuses writes")), qPrintable(m_tray->closeError()));
        QCOMPARE(m_tray->closeError(), m_settings->lastError());
        QCOMPARE(errorChanged.count(), 1);
        QVERIFY(m_tray->closePromptVisible());
        QCOMPARE(quitRequested.count(), 0);

        // The same failure again changes nothing visible.
        m_tray->resolveClose(QStringLiteral("tray"), true);
        QCOMPARE(errorChanged.count(), 1);
        QVERIFY(m_window->isVisible());
        QVERIFY(m_tray->closePromptVisible());

        // The next close clears the error; a store that works again carries the choice out.
        m_tray->requestClose();
        QVERIFY(m_tray->closeError().isEmpty());
        // The error signal counts changes: 1 on the first failure, none for the identical second
        // one, 2 when the next close clears it, 3 on a new failure, and 4 when a working store
        // clears it again.
        QCOMPARE(errorChanged.count(), 2);
        m_tray->resolveClose(QStringLiteral("quit"), false);
        QCOMPARE(errorChanged.count(), 3);
        allowWrites();
        m_tray->resolveClose(QStringLiteral("tray"), false);
        QVERIFY(m_tray->closeError().isEmpty());
        QCOMPARE(errorChanged.count(), 4);
        QVERIFY(!m_window->isVisible());
        QVERIFY(!m_tray->closePromptVisible());
        QCOMPARE(m_settings->closeAction(), QStringLiteral("tray"));
    }

    void refusingGuardClosesThePrompt()
    {
        makeTray();
        m_guardAllows = false;
        m_tray->requestClose();
        QSignalSpy quitRequested(m_tray.get(), &TrayController::quitRequested);
        // The guard is asked while the prompt is open. A refusal still closes the prompt, because
        // the user has answered.
        m_tray->requestQuit();
        QCOMPARE(m_guardCalls, 1);
        QVERIFY(!m_tray->closePromptVisible());
        QCOMPARE(quitRequested.count(), 0);
        // Once the user has decided, quitting goes ahead.
        m_guardAllows = true;
        m_tray->requestQuit();
        QCOMPARE(quitRequested.count(), 1);
    }

    void quittingIsFinal()
    {
        makeTray();
        m_tray->requestClose();
        QSignalSpy quitRequested(m_tray.get(), &TrayController::quitRequested);
        QSignalSpy promptChanged(m_tray.get(), &TrayController::closePromptVisibleChanged);
        QSignalSpy availableChanged(m_tray.get(), &TrayController::availableChanged);
        // After the first accepted quit, every later entry point does nothing: no second quit
        // signal, prompt change, guard call, shown window or stored setting.
        m_tray->requestQuit();
        QCOMPARE(quitRequested.count(), 1);
        QVERIFY(!m_tray->closePromptVisible());
        QCOMPARE(promptChanged.count(), 1);

        m_tray->requestQuit();
        m_tray->requestClose();
        m_tray->resolveClose(QStringLiteral("quit"), false);
        m_tray->resolveClose(QStringLiteral("tray"), false);
        QVERIFY(!m_tray->minimizeToTray());
        m_tray->onGameEntered();
        m_window->hide();
        m_tray->showMainWindow();
        m_tray->restoreAfterSessions();
        // Emitting the icon's signal directly stands in for a click on the icon.
        emit m_tray->trayIcon().activated(QSystemTrayIcon::Trigger);
        QCOMPARE(quitRequested.count(), 1);
        QCOMPARE(promptChanged.count(), 1);
        QCOMPARE(m_guardCalls, 1);
        QVERIFY(!m_window->isVisible());
        QVERIFY(nothingStored());

        // The notification area is still watched.
        m_trayAvailable = false;
        QTRY_COMPARE(availableChanged.count(), 1);
        QVERIFY(!m_window->isVisible());
    }

    void gameEntryAndExit_data()
    {
        // With a notification area the window is hidden into it; without one it is minimised to
        // the task bar. Both shapes must come back afterwards.
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("to the tray, normal") << true << false;
        QTest::newRow("to the tray, maximized") << true << true;
        QTest::newRow("to the task bar, normal") << false << false;
        QTest::newRow("to the task bar, maximized") << false << true;
    }

    void gameEntryAndExit()
    {
        QFETCH(bool, available);
        QFETCH(bool, maximized);
        m_trayAvailable = available;
        makeTray();
        showWindow(maximized);

        m_tray->onGameEntered();
        if (available) {
            QVERIFY(!m_window->isVisible());
        } else {
            QTRY_COMPARE(m_window->visibility(), QWindow::Minimized);
        }
        // A second game entered while the first runs keeps the shape to come back to.
        m_tray->onGameEntered();

        // One restore call brings the window back even after two game entries.
        m_tray->restoreAfterSessions();
        QTRY_COMPARE(m_window->visibility(), maximized ? QWindow::Maximized : QWindow::Windowed);
    }

    // The window starts maximized and minimised to the task bar. When the tray appears, the next
    // game hides it there, and the restore must still use the shape saved at the first entry, not
    // the minimised state.
    void shapeSurvivesMovingFromTaskBarToTray()
    {
        m_trayAvailable = false;
        makeTray();
        showWindow(true);
        m_tray->onGameEntered();
        QTRY_COMPARE(m_window->visibility(), QWindow::Minimized);
        // The notification area appears; the next game moves the minimised window into it.
        m_trayAvailable = true;
        m_tray->onGameEntered();
        QVERIFY(!m_window->isVisible());
        m_tray->restoreAfterSessions();
        QTRY_COMPARE(m_window->visibility(), QWindow::Maximized);
    }

    // Each row names one case where game entry must leave the window alone: the setting is off,
    // the close prompt is open, no window is attached, or automatic minimising is disallowed with
    // or without a tray.
    void gameEntryLeavesTheWindow_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("setting off") << QStringLiteral("setting off");
        QTest::newRow("close prompt visible") << QStringLiteral("prompt");
        QTest::newRow("no window") << QStringLiteral("no window");
        QTest::newRow("minimising not allowed, with a tray") << QStringLiteral("not allowed");
        QTest::newRow("minimising not allowed, no tray") << QStringLiteral("not allowed, no tray");
    }

    void gameEntryLeavesTheWindow()
    {
        QFETCH(QString, situation);
        m_trayAvailable = situation != QLatin1String("not allowed, no tray");
        makeTray();
        if (situation.startsWith(QLatin1String("not allowed")))
            m_tray->setAutoMinimizeAllowed(false);
        else if (situation == QLatin1String("setting off"))
            QVERIFY(m_settings->writeOverride(QStringLiteral("interface.minimizeOnGameEntry"), false, false, QStringLiteral("global")));
        else if (situation == QLatin1String("prompt"))
            m_tray->requestClose();
        else
            m_tray->attachWindow(nullptr);
        m_tray->onGameEntered();
        // A short wait gives any late visibility change a chance to appear before the window is
        // checked as unchanged.
        QTest::qWait(20);
        QCOMPARE(m_window->visibility(), QWindow::Windowed);
        QVERIFY(m_window->isVisible());
    }

    // Restore with no game in between keeps a normal window as it is. A window the user minimised
    // is brought back to normal shape.
    void restoreAfterSessionsLeavesAShownWindow()
    {
        makeTray();
        showWindow(false);
        m_window->setGeometry(50, 60, 300, 200);
        m_tray->restoreAfterSessions();
        QTest::qWait(20);
        QCOMPARE(m_window->visibility(), QWindow::Windowed);
        // A window the user minimised during the game comes back too.
        m_window->showMinimized();
        QTRY_COMPARE(m_window->visibility(), QWindow::Minimized);
        m_tray->restoreAfterSessions();
        QTRY_COMPARE(m_window->visibility(), QWindow::Windowed);
    }

    // Game entry saves the maximized shape. The user's own restore to normal and minimise during
    // the game replaces it, so the restore ends Windowed.
    void usersOwnRestoreResetsTheShape()
    {
        m_trayAvailable = false;
        makeTray();
        showWindow(true);
        m_tray->onGameEntered();
        QTRY_COMPARE(m_window->visibility(), QWindow::Minimized);
        // The user brings it back in normal shape and minimises it again during the game.
        showWindow(false);
        m_window->showMinimized();
        QTRY_COMPARE(m_window->visibility(), QWindow::Minimized);
        m_tray->restoreAfterSessions();
        QTRY_COMPARE(m_window->visibility(), QWindow::Windowed);
    }

    // When the timer sees the notification area vanish, the hidden window returns maximized,
    // availableChanged fires once and the Minimize action is disabled.
    void vanishingTrayGivesTheWindowBack()
    {
        makeTray();
        showWindow(true);
        QVERIFY(m_tray->minimizeToTray());
        QVERIFY(!m_window->isVisible());
        QSignalSpy availableChanged(m_tray.get(), &TrayController::availableChanged);
        m_trayAvailable = false;
        QTRY_COMPARE(m_window->visibility(), QWindow::Maximized);
        QCOMPARE(availableChanged.count(), 1);
        QVERIFY(!m_tray->available());
        QVERIFY(!minimizeAction(*m_tray)->isEnabled());
        // Now the "tray" action asks instead.
        QVERIFY(m_settings->setCloseAction(QStringLiteral("tray")));
        m_tray->requestClose();
        QVERIFY(m_tray->closePromptVisible());
        QVERIFY(m_window->isVisible());
    }

    void minimizeToTrayWithoutNotificationArea()
    {
        makeTray();
        // The first call succeeds while the lambda still reports a tray.
        QVERIFY(m_tray->minimizeToTray());
        m_trayAvailable = false;
        // Asked directly before the timer noticed: false, and the window is given back at once.
        QVERIFY(!m_tray->minimizeToTray());
        QVERIFY(m_window->isVisible());
    }

    // Both rows leave the controller with no availability check. With trayEnabled false the icon
    // stays hidden; with true it is shown although nothing can display it.
    void withoutNotificationArea_data()
    {
        QTest::addColumn<bool>("trayEnabled");
        QTest::newRow("self-test run") << false;
        // The offscreen platform, like a desktop without a panel, has no notification area.
        QTest::newRow("no notification area on the desktop") << true;
    }

    void withoutNotificationArea()
    {
        QFETCH(bool, trayEnabled);
        QVERIFY(m_settings->setCloseAction(QStringLiteral("tray")));
        makeTray(trayEnabled, false);
        QVERIFY(!m_tray->available());
        // The icon's visibility follows trayEnabled even though available() is false in both rows.
        QCOMPARE(m_tray->trayIcon().isVisible(), trayEnabled);
        QVERIFY(!minimizeAction(*m_tray)->isEnabled());
        m_tray->requestClose();
        QVERIFY(m_tray->closePromptVisible());
        QVERIFY(m_window->isVisible());
        QVERIFY(!m_tray->minimizeToTray());
    }

    void menuAndTooltip()
    {
        makeTray();
        QCOMPARE(menuTexts(*m_tray),
                 (QStringList{"Show main window", "Minimize to tray", "---", "Quit Orvanel"}));
        QCOMPARE(m_tray->trayIcon().toolTip(), QStringLiteral("Orvanel Emulator"));
        QVERIFY(!m_tray->trayIcon().icon().isNull());
        QVERIFY(minimizeAction(*m_tray)->isEnabled());

        MarkingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // retranslate reads the menu texts again through the installed translator. The translator
        // is removed right after, yet the bracketed texts stay, because the actions keep the
        // strings set at that moment.
        m_tray->retranslate();
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(menuTexts(*m_tray),
                 (QStringList{"[Show main window]", "[Minimize to tray]", "---", "[Quit Orvanel]"}));
        // The tooltip is expected to be unchanged by retranslate.
        QCOMPARE(m_tray->trayIcon().toolTip(), QStringLiteral("Orvanel Emulator"));
    }

    void menuEntries()
    {
        makeTray();
        QSignalSpy quitRequested(m_tray.get(), &TrayController::quitRequested);
        const QList<QAction *> actions = m_tray->menu().actions();
        // Indices follow the menu order: 1 hides into the tray, 0 shows the window again, and 3
        // quits (2 is the separator). The guard allows, so one quit signal results.
        actions.at(1)->trigger();
        QVERIFY(!m_window->isVisible());
        actions.at(0)->trigger();
        QVERIFY(m_window->isVisible());
        actions.at(3)->trigger();
        QCOMPARE(quitRequested.count(), 1);
    }

    void iconActivation_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("restores");
        // Only a click or a double click on the hidden icon shows the window; the context menu and
        // a middle click leave it hidden.
        QTest::newRow("click") << QSystemTrayIcon::Trigger << true;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << true;
        QTest::newRow("context menu") << QSystemTrayIcon::Context << false;
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false;
    }

    void iconActivation()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, restores);
        makeTray();
        QVERIFY(m_tray->minimizeToTray());
        emit m_tray->trayIcon().activated(reason);
        QCOMPARE(m_window->isVisible(), restores);
    }

    void closePromptFromQml()
    {
        makeTray();
        QQmlEngine engine;
        // Exposed as a context property, so the QML bindings below follow the controller's
        // properties through their change signals.
        engine.rootContext()->setContextProperty(QStringLiteral("trayController"), m_tray.get());
        QQmlComponent component(&engine);
        component.setData(R"qml(
            import QtQml
            QtObject {
                property bool promptOpen: trayController.closePromptVisible
                property bool trayOffered: trayController.available
                property string error: trayController.closeError
                function cancel() { trayController.resolveClose("cancel") }
                function hideAndRemember() { trayController.resolveClose("tray", false) }
            }
        )qml", QUrl());
        std::unique_ptr<QObject> prompt(component.create());
        QVERIFY2(prompt, qPrintable(component.errorString()));
        QVERIFY(prompt->property("trayOffered").toBool());

        m_tray->requestClose();
        QVERIFY(prompt->property("promptOpen").toBool());
        // cancel uses the one-argument form, and a cancel stores nothing whatever askAgain is.
        QVERIFY(QMetaObject::invokeMethod(prompt.get(), "cancel"));
        QVERIFY(!prompt->property("promptOpen").toBool());
        QVERIFY(nothingStored());

        m_tray->requestClose();
        // hideAndRemember passes false, so "tray" is stored and the window hides.
        QVERIFY(QMetaObject::invokeMethod(prompt.get(), "hideAndRemember"));
        QVERIFY(!prompt->property("promptOpen").toBool());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_settings->closeAction(), QStringLiteral("tray"));
        QVERIFY(prompt->property("error").toString().isEmpty());
    }

    void windowThatGoesAway()
    {
        makeTray();
        // The window is destroyed while still attached. Every call after this must return without
        // touching it.
        m_window.reset();
        QVERIFY(!m_tray->minimizeToTray());
        m_tray->showMainWindow();
        m_tray->onGameEntered();
        m_tray->restoreAfterSessions();
        emit m_tray->trayIcon().activated(QSystemTrayIcon::Trigger);
        // The prompt still opens; there is just no window to bring forward.
        m_tray->requestClose();
        QVERIFY(m_tray->closePromptVisible());
    }
};

// Creates the QApplication the tray icon and menu need, and runs the test functions.
QTEST_MAIN(tst_TrayController)
#include "tst_traycontroller.moc"
