#include "shellfixture.h"

#include <QFile>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

// The main window: its titles and frame, the close prompt it shows for the notification-area
// controller, the test-build notice and where the title bar's update button leads.
class tst_MainWindow : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void titlesAndFrame();
    void closeRequestOnlyAsks();
    void closePrompt_data();
    void closePrompt();
    void closePromptFailureKeepsItOpen();
    void closePromptFollowsTheme();
    void closeWithoutController();
    void testBuildNotice_data();
    void testBuildNotice();
    void updateButton_data();
    void updateButton();
    void noImagePlugins();

private:
    QQuickWindow *load();
    // Looked up on each call. closeWithoutController relies on it returning null when the dialog
    // was never made.
    QObject *prompt() const { return m_fixture->object(QStringLiteral("closeWindowDialog")); }
    bool openPrompt();
    // Reads a colour token from the kit's Theme singleton, so expectations follow whichever theme
    // is in force when it is called.
    QColor token(const char *name) { return themeColor(m_fixture->kit().singleton("Theme"), name); }
    std::unique_ptr<ShellFixture> m_fixture;
    // Set by load. It stays null in a test that loads the fixture directly.
    QObject *m_tray = nullptr;
};

void tst_MainWindow::initTestCase()
{
    // Start-up gives the application its version before the interface loads.
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.4"));
}

void tst_MainWindow::init()
{
    // A new fixture for each test keeps pages, published objects and the tray's recorded calls
    // from carrying over between tests.
    m_fixture = std::make_unique<ShellFixture>();
}

void tst_MainWindow::cleanup()
{
    // The warnings are read and the fixture destroyed before the check. A failing QVERIFY returns
    // at once and would otherwise leave the fixture alive.
    const QString warnings = m_fixture->kit().unexpectedWarnings();
    m_fixture.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QQuickWindow *tst_MainWindow::load()
{
    // Published before loading so the window can find trayController while it is created.
    m_tray = m_fixture->publish(QStringLiteral("trayController"), standins::tray);
    return m_fixture->load();
}

bool tst_MainWindow::openPrompt()
{
    // A close request is what opens the prompt. The wait succeeds once the prompt reports opened,
    // and returns false after qWaitFor's default timeout.
    m_fixture->window()->close();
    return QTest::qWaitFor([this] { return prompt()->property("opened").toBool(); });
}

void tst_MainWindow::titlesAndFrame()
{
    QQuickWindow *window = load();
    QVERIFY(window);
    QVERIFY(window->flags() & Qt::FramelessWindowHint);
    QCOMPARE(window->size(), QSize(1360, 840));
    QCOMPARE(window->minimumSize(), QSize(1040, 680));
    const QString credit = QStringLiteral("by the Orvanel developers");
    // The version comes from initTestCase. The title is the primary and secondary parts joined by
    // a space.
    QCOMPARE(window->title(), QStringLiteral("orvanel multi-system emulator - v0.1.4 ") + credit);
    QCOMPARE(window->title(), window->property("titlePrimary").toString() + QLatin1Char(' ')
                                  + window->property("titleSecondary").toString());
    QCOMPARE(window->property("titleSecondary").toString(), QStringLiteral("- v0.1.4 ") + credit);
    QVERIFY(window->property("reportButtonVisible").toBool());
    QVERIFY(m_fixture->item(QStringLiteral("bugReportButton"))->isVisible());
    QCOMPARE(window->property("currentSection").toString(), QStringLiteral("library"));
}

void tst_MainWindow::closeRequestOnlyAsks()
{
    QVERIFY(load());
    QVERIFY(openPrompt());
    // The window is still visible after the request: closing only asked the tray controller, and
    // requestClose is its only recorded call.
    QVERIFY(m_fixture->window()->isVisible());
    QCOMPARE(plain(m_tray->property("calls")).toStringList(), QStringList{"requestClose"});
    // Asking about closing is not navigation: the current page is not asked to leave.
    QCOMPARE(m_fixture->section(), QStringLiteral("library"));
}

void tst_MainWindow::closePrompt_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("uncheck");
    QTest::addColumn<QString>("action"); // a button's object name, or "escape"
    QTest::addColumn<QString>("call");
    // call is the last entry the tray records: tray or quit, followed by whether the ask-again box
    // was still checked, so unchecking gives false. Cancel carries no flag.
    QTest::newRow("cancel") << true << true << "cancelCloseButton" << "cancel";
    QTest::newRow("escape is cancel") << true << false << "escape" << "cancel";
    QTest::newRow("tray, ask again") << true << false << "closeToTrayButton" << "tray:true";
    QTest::newRow("tray, remember") << true << true << "closeToTrayButton" << "tray:false";
    QTest::newRow("quit, remember") << true << true << "quitApplicationButton" << "quit:false";
    QTest::newRow("no tray, quit") << false << false << "quitApplicationButton" << "quit:true";
    QTest::newRow("no tray, cancel") << false << false << "cancelCloseButton" << "cancel";
}

void tst_MainWindow::closePrompt()
{
    QFETCH(bool, trayAvailable);
    QFETCH(bool, uncheck);
    QFETCH(QString, action);
    QFETCH(QString, call);
    QVERIFY(load());
    // Set after load but before the prompt opens, so the message text and the tray button's
    // enabled state both reflect it.
    m_tray->setProperty("available", trayAvailable);
    QVERIFY(openPrompt());

    QQuickItem *message = m_fixture->item(QStringLiteral("closeWindowMessage"));
    QCOMPARE(message->property("text").toString(),
             trayAvailable ? QStringLiteral("Keep games running in the tray, or quit and stop all games?")
                           : QStringLiteral("No system tray is available. Quitting will stop all games."));
    QCOMPARE(colorOf(message, "color"), token("text"));
    QCOMPARE(m_fixture->item(QStringLiteral("closeToTrayButton"))->isEnabled(), trayAvailable);
    QCOMPARE(m_fixture->item(QStringLiteral("closeWindowTitle"))->property("text").toString(), QStringLiteral("Close Orvanel?"));
    QQuickItem *askAgain = m_fixture->item(QStringLiteral("askBeforeCloseCheckBox"));
    QVERIFY(askAgain->property("checked").toBool());
    QVERIFY(m_fixture->item(QStringLiteral("quitApplicationButton"))->property("danger").toBool());
    QVERIFY(!m_fixture->item(QStringLiteral("closeWindowError"))->isVisible());
    if (uncheck)
        QMetaObject::invokeMethod(askAgain, "toggle");

    if (action == QLatin1String("escape"))
        QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    else
        QMetaObject::invokeMethod(m_fixture->item(action), "clicked");
    QCOMPARE(plain(m_tray->property("calls")).toStringList().last(), call);
    // After every choice the tray's closePromptVisible is false and the prompt hides, while the
    // window itself stays visible.
    QVERIFY(!m_tray->property("closePromptVisible").toBool());
    QTRY_VERIFY(!prompt()->property("visible").toBool());
    QVERIFY(m_fixture->window()->isVisible());

    // Every opening asks again, whatever was left last time.
    QVERIFY(openPrompt());
    QVERIFY(askAgain->property("checked").toBool());
}

void tst_MainWindow::closePromptFailureKeepsItOpen()
{
    QVERIFY(load());
    m_tray->setProperty("storeFails", true);
    QVERIFY(openPrompt());
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("quitApplicationButton")), "clicked");
    QQuickItem *error = m_fixture->item(QStringLiteral("closeWindowError"));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->property("text").toString(), QStringLiteral("The settings could not be saved."));
    QCOMPARE(colorOf(error, "color"), token("danger"));
    // The short wait gives the prompt time to close if it were going to, so the next check does
    // not pass on timing alone.
    QTest::qWait(50);
    QVERIFY(prompt()->property("visible").toBool());
    // Retrying works; the next request clears the error.
    m_tray->setProperty("storeFails", false);
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("quitApplicationButton")), "clicked");
    QTRY_VERIFY(!prompt()->property("visible").toBool());
    QVERIFY(!error->isVisible());
}

void tst_MainWindow::closePromptFollowsTheme()
{
    QVERIFY(load());
    QVERIFY(openPrompt());
    // The same background object is checked again after the theme changes, so it must recolour in
    // place.
    QObject *background = prompt()->property("background").value<QObject *>();
    QCOMPARE(colorOf(background, "color"), token("panel"));
    QCOMPARE(colorOf(m_fixture->item(QStringLiteral("closeWindowTitle")), "color"), token("text"));
    const QColor light = colorOf(background, "color");
    // Graphite must give a panel colour different from the starting theme's for the inequality
    // below to hold.
    m_fixture->kit().settings().setTheme(QStringLiteral("Graphite"));
    QCOMPARE(colorOf(background, "color"), token("panel"));
    QVERIFY(colorOf(background, "color") != light);
    QCOMPARE(colorOf(m_fixture->item(QStringLiteral("closeWindowMessage")), "color"), token("text"));
    // Centred over the content below the title bar, at most 440 wide.
    QCOMPARE(prompt()->property("width").toReal(), 440.0);
}

void tst_MainWindow::closeWithoutController()
{
    // Without the notification-area controller nothing else could end the program.
    QQuickWindow *window = m_fixture->load();
    QVERIFY(window);
    QSignalSpy quit(&m_fixture->kit().engine(), &QQmlEngine::quit);
    window->close();
    QTRY_COMPARE(quit.count(), 1);
    // Never shown, so never made.
    QCOMPARE(prompt(), nullptr);
}

void tst_MainWindow::testBuildNotice_data()
{
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("testBuild");
    QTest::newRow("test build") << true << true;
    QTest::newRow("release build") << true << false;
    QTest::newRow("no preferences") << false << false;
}

void tst_MainWindow::testBuildNotice()
{
    QFETCH(bool, published);
    QFETCH(bool, testBuild);
    // When published is false, no updatePreferences object exists and the notice must stay hidden.
    if (published) {
        m_fixture->publish(QStringLiteral("updatePreferences"),
                           "import QtQml\nQtObject { property bool testBuild: " + QByteArray(testBuild ? "true" : "false") + " }");
    }
    QVERIFY(load());
    QQuickItem *notice = m_fixture->item(QStringLiteral("testBuildNotice"));
    QQuickItem *shell = m_fixture->shell();
    QCOMPARE(notice->isVisible(), testBuild);
    const qreal titleBar = 40;
    // The shell's top is read before the layout settles. At the end it is checked to have started
    // below the 40-high title bar, pushed down by the notice.
    const qreal shellTop = shell->mapToScene(QPointF(0, 0)).y();
    if (!testBuild) {
        QTRY_COMPARE(shell->mapToScene(QPointF(0, 0)).y(), titleBar);
        return;
    }
    // With the notice shown, the shell starts at 40 plus the notice's height, which is at least
    // 48. Closing the notice moves the shell back to 40.
    QTRY_COMPARE(shell->mapToScene(QPointF(0, 0)).y(), titleBar + notice->height());
    QVERIFY(notice->height() >= 16 + 32);
    QCOMPARE(colorOf(notice, "color"), token("panelRaised"));
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("testBuildNoticeClose")), "clicked");
    QVERIFY(!notice->isVisible());
    QTRY_COMPARE(shell->mapToScene(QPointF(0, 0)).y(), titleBar);
    QVERIFY(shellTop > titleBar);
}

void tst_MainWindow::updateButton_data()
{
    QTest::addColumn<QString>("appVersion");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("page");
    // Both rows publish an installed core.igs with an available catalogue entry, so a core update
    // is offered either way. A non-empty application version makes the kind app and sends the
    // button to appUpdatePage; otherwise it goes to installCenterPage.
    QTest::newRow("application update") << "0.2.0" << "app" << "appUpdatePage";
    QTest::newRow("core update only") << "" << "core" << "installCenterPage";
}

void tst_MainWindow::updateButton()
{
    QFETCH(QString, appVersion);
    QFETCH(QString, kind);
    QFETCH(QString, page);
    m_fixture->publish(QStringLiteral("appUpdater"), "import QtQml\nQtObject { property string version: \""
                                                         + appVersion.toUtf8() + "\" }");
    m_fixture->publish(QStringLiteral("releaseFeed"), standins::feed)
        ->setProperty("coreCatalog", QVariantList{QVariantMap{{"status", "available"}, {"packageId", "core.igs"},
                                                              {"name", "IGS PC"}, {"packageVersion", "1.2"}}});
    m_fixture->publish(QStringLiteral("packageRegistry"), "import QtQml\nQtObject { property var installed: "
                                                              "[{ kind: \"core\", id: \"core.igs\" }] }");
    QVERIFY(load());
    QQuickWindow *window = m_fixture->window();
    QVERIFY(window->property("updateButtonVisible").toBool());
    QCOMPARE(window->property("updateKind").toString(), kind);
    QVERIFY(window->property("updateHint").toString().contains(QStringLiteral("Core update available: IGS PC 1.2")));
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("titleUpdateButton")), "clicked");
    QCOMPARE(m_fixture->currentPage()->objectName(), page);
}

void tst_MainWindow::noImagePlugins()
{
    // With the window shown and its dialogs opened, not one image format plugin is in the
    // process: the icons and the mascot are drawn by Qt SVG alone.
    QVERIFY(load());
    // The about dialog and the close prompt are opened, and the window is grabbed, so their images
    // are drawn before the process is inspected.
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("navigation:about")), "clicked");
    QTRY_VERIFY(m_fixture->object(QStringLiteral("aboutDialog"))
                && m_fixture->object(QStringLiteral("aboutDialog"))->property("opened").toBool());
    QVERIFY(openPrompt());
    QTRY_VERIFY(!m_fixture->window()->grabWindow().isNull());
    // /proc/self/maps lists the files mapped into this process, one mapping per line, and exists
    // only on Linux.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // Only the file name after the last slash is kept.
        if (line.contains("/imageformats/"))
            plugins.append(QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1)));
    }
    // A library appears on several lines, one per mapped segment, so duplicates are dropped before
    // reporting.
    plugins.removeDuplicates();
    QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(QLatin1Char(' '))));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
