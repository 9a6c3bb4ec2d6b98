/*
 * Drives the loaded shell from C++ through ShellFixture, and asserts on the shell's dialogs and on
 * its reactions to back-end signals. Each test publishes named back-end objects from the standins
 * namespace before load(). It then invokes QML methods and signals on items found by object name
 * and reads their properties back. Dialogs are looked up with object(), which the tests expect to
 * be null until the shell first needs a dialog; that is how lazy creation is proven. init() builds
 * a fresh fixture for every test function, and cleanup() fails the test if the kit logged any
 * unexpected warning while it ran.
 */
#include "shellfixture.h"

#include <QQmlContext>
#include <QTest>

// The shell's own dialogs and its reactions to back-end signals: the one-time installation
// hint, the dialog for a link or folder that failed to open, a package the release feed has
// prepared, and the developer glyph preview.
class tst_ShellDialogs : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it constructs the application object, so initKitTestMain
    // runs before any Qt object exists.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void installationHintWhen_data();
    void installationHintWhen();
    void installationHintOnlyOnce();
    void installationHintClosing_data();
    void installationHintClosing();
    void linkFailure_data();
    void linkFailure();
    void preparedPackageOpensInstallDialog();
    void dialogsAreMadeOnFirstUse();
    void glyphPreviewLoader_data();
    void glyphPreviewLoader();

private:
    // The four flags must be in place before load(), because they are set on the fixture and on
    // published objects that the shell reads as it is built.
    QQuickWindow *loadForHint(bool hintsEnabled, bool coreInstalled, bool due, bool notice = true);
    // Looked up again on every call, because the hint is only made when it is first shown. Returns
    // null until then.
    QObject *hint() const { return m_fixture->object(QStringLiteral("installationHint")); }
    void clickSection(const char *section);
    // Recreated for every test function by init() and destroyed in cleanup(), so no shell state
    // carries over between rows.
    std::unique_ptr<ShellFixture> m_fixture;
    // Assigned only by loadForHint, and read only later in the same test.
    QObject *m_startup = nullptr;
};

void tst_ShellDialogs::init()
{
    m_fixture = std::make_unique<ShellFixture>();
}

void tst_ShellDialogs::cleanup()
{
    // The warnings are read first because the kit belongs to the fixture. The fixture is reset
    // before QVERIFY2 because a failing QVERIFY2 returns at once, and teardown must happen either
    // way.
    const QString warnings = m_fixture->kit().unexpectedWarnings();
    m_fixture.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QQuickWindow *tst_ShellDialogs::loadForHint(bool hintsEnabled, bool coreInstalled, bool due, bool notice)
{
    m_fixture->setFlag(QStringLiteral("firstUseHintsEnabled"), hintsEnabled);
    m_fixture->setFlag(QStringLiteral("dailyNoticeAtStartup"), notice);
    // Kept in m_startup so the test can later read the "shown" list the shell writes back to it.
    m_startup = m_fixture->publish(QStringLiteral("startupNavigation"), standins::startup);
    QObject *cores = m_fixture->publish(QStringLiteral("coreManager"), standins::cores);
    if (coreInstalled)
        cores->setProperty("settingsCores", QVariantList{QVariantMap{{"id", "igs"}, {"systemId", "igspc"}}});
    if (!due)
        m_startup->setProperty("due", QVariantMap{{"installation", false}});
    return m_fixture->load();
}

void tst_ShellDialogs::clickSection(const char *section)
{
    // Sidebar entries are named "navigation:<section>". Invoking clicked directly skips pointer
    // delivery, so no coordinates are involved.
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("navigation:") + QLatin1String(section)), "clicked");
}

void tst_ShellDialogs::installationHintWhen_data()
{
    QTest::addColumn<bool>("hintsEnabled");
    QTest::addColumn<bool>("coreInstalled");
    QTest::addColumn<bool>("due");
    QTest::addColumn<bool>("fromNotice");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("shown");
    // Only the first two rows expect the hint. Hints are on, no core is installed, the hint is
    // due, the run started on the notice, and the click leaves the notice for another section.
    // Each later row breaks exactly one of these conditions.
    QTest::newRow("first step out of the notice") << true << false << true << true << QByteArray("library") << true;
    QTest::newRow("to the systems") << true << false << true << true << QByteArray("systems") << true;
    QTest::newRow("hints off in this run") << false << false << true << true << QByteArray("library") << false;
    QTest::newRow("a core is installed") << true << true << true << true << QByteArray("library") << false;
    QTest::newRow("already shown") << true << false << false << true << QByteArray("library") << false;
    QTest::newRow("notice again") << true << false << true << true << QByteArray("announcements") << false;
    QTest::newRow("not from the notice") << true << false << true << false << QByteArray("systems") << false;
}

void tst_ShellDialogs::installationHintWhen()
{
    QFETCH(bool, hintsEnabled);
    QFETCH(bool, coreInstalled);
    QFETCH(bool, due);
    QFETCH(bool, fromNotice);
    QFETCH(QByteArray, to);
    QFETCH(bool, shown);
    QVERIFY(loadForHint(hintsEnabled, coreInstalled, due, fromNotice));
    // The notice flag doubles as the start page: with fromNotice false the shell starts on the
    // library instead of the announcements.
    QCOMPARE(m_fixture->section(), fromNotice ? QStringLiteral("announcements") : QStringLiteral("library"));
    clickSection(to);
    // The section shows first, then the hint over it.
    QCOMPARE(m_fixture->section(), QString::fromLatin1(to));
    // The positive case polls with QTRY. The negative case waits a fixed 100 ms so that a delayed
    // hint would have had time to appear.
    if (shown)
        QTRY_VERIFY(hint() && hint()->property("opened").toBool());
    else
        QTest::qWait(100);
    // A hint that is not shown is not even made.
    QCOMPARE(hint() != nullptr, shown);
    // The startup object records each hint the shell showed, so a shown hint must leave exactly
    // one "installation" entry and a suppressed one none.
    QCOMPARE(plain(m_startup->property("shown")).toStringList(), shown ? QStringList{"installation"} : QStringList());
}

void tst_ShellDialogs::installationHintOnlyOnce()
{
    // Default notice flag, so the run starts on the announcements and the first click on the
    // library qualifies for the hint.
    QVERIFY(loadForHint(true, false, true));
    clickSection("library");
    QTRY_VERIFY(hint() && hint()->property("opened").toBool());
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("installationHintDismiss")), "clicked");
    // After dismissal the hint object still exists, so the checks below read visible rather than
    // testing for null.
    QTRY_VERIFY(!hint()->property("visible").toBool());
    // Leaving for the notice and coming back repeats the exact step that first showed the hint;
    // after dismissal it must not show again.
    clickSection("announcements");
    clickSection("library");
    QTest::qWait(100);
    QVERIFY(!hint()->property("visible").toBool());
    // The three steps are three lines.
    QCOMPARE(m_fixture->item(QStringLiteral("installationHintSteps"))->property("text").toString().count(QLatin1Char('\n')), 2);
}

void tst_ShellDialogs::installationHintClosing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("page");
    // Only the outside click keeps the hint open. The install button also moves the shell to the
    // install centre page, which the page column checks.
    QTest::newRow("escape") << "escape" << true << "libraryBrowser";
    QTest::newRow("click outside") << "outside" << false << "libraryBrowser";
    QTest::newRow("got it") << "installationHintDismiss" << true << "libraryBrowser";
    QTest::newRow("install packages") << "installationHintInstall" << true << "installCenterPage";
}

void tst_ShellDialogs::installationHintClosing()
{
    QFETCH(QString, action);
    QFETCH(bool, closes);
    QFETCH(QString, page);
    QVERIFY(loadForHint(true, false, true));
    clickSection("library");
    QTRY_VERIFY(hint() && hint()->property("opened").toBool());
    if (action == QLatin1String("escape"))
        QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    else if (action == QLatin1String("outside"))
        QTest::mouseClick(m_fixture->window(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
    else
        QMetaObject::invokeMethod(m_fixture->item(action), "clicked");
    if (closes)
        QTRY_VERIFY(!hint()->property("visible").toBool());
    else
        QTest::qWait(100);
    QCOMPARE(hint()->property("visible").toBool(), !closes);
    // QTRY, because the install centre push may still be in progress when the hint has closed.
    QTRY_COMPARE(m_fixture->currentPage()->objectName(), page);
}

void tst_ShellDialogs::linkFailure_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("target");
    // The percent-encoded space in the file URL must appear decoded as a local path. The web
    // link's angle brackets must stay percent-encoded in the shown text.
    QTest::newRow("folder") << QUrl(QStringLiteral("file:///srv/My%20Games")) << "Unable to open directory" << "Copy path"
                            << "/srv/My Games";
    QTest::newRow("web link") << QUrl(QStringLiteral("https://example.org/?q=<b>bold</b>")) << "Unable to open link"
                              << "Copy link" << "https://example.org/?q=%3Cb%3Ebold%3C/b%3E";
}

void tst_ShellDialogs::linkFailure()
{
    QFETCH(QUrl, url);
    QFETCH(QString, title);
    QFETCH(QString, copy);
    QFETCH(QString, target);
    QObject *links = m_fixture->publish(QStringLiteral("externalLinks"), standins::links);
    QVERIFY(m_fixture->load());
    // failed is a signal on the published object; invokeMethod emits it as the back end would.
    QMetaObject::invokeMethod(links, "failed", Q_ARG(QUrl, url));
    // Checked at once after the signal, so the dialog is expected to be made while the signal is
    // handled, before any event loop turn.
    QObject *dialog = m_fixture->object(QStringLiteral("linkFailureDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(), title);
    QCOMPARE(dialog->property("closePolicy").toInt(), 0x10 | 0x1); // Escape or a press outside
    QQuickItem *shown = m_fixture->item(QStringLiteral("linkFailureTarget"));
    QCOMPARE(shown->property("text").toString(), target);
    // Plain text format keeps the markup in the web link row from being rendered as rich text.
    QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
    QQuickItem *copyButton = m_fixture->item(QStringLiteral("linkFailureCopy"));
    QCOMPARE(copyButton->property("text").toString(), copy);
    // Copying leaves the dialog open.
    QMetaObject::invokeMethod(copyButton, "clicked");
    // The links object records each copy request, so exactly one entry equal to the shown target
    // proves the button copied what the dialog displays.
    QCOMPARE(plain(links->property("copied")).toStringList(), QStringList{target});
    // Gives a close that the copy might trigger 50 ms to take effect before visibility is checked.
    QTest::qWait(50);
    QVERIFY(dialog->property("visible").toBool());
    QMetaObject::invokeMethod(m_fixture->item(QStringLiteral("linkFailureClose")), "clicked");
    QTRY_VERIFY(!dialog->property("visible").toBool());
}

void tst_ShellDialogs::preparedPackageOpensInstallDialog()
{
    // Published before load() so the shell can connect to the feed's packageReady signal as it is
    // built.
    QObject *feed = m_fixture->publish(QStringLiteral("releaseFeed"), standins::feed);
    QVERIFY(m_fixture->load());
    // The dialog object attached here records the calls the shell makes on it and exposes the mode
    // flags the shell sets.
    QObject *install = m_fixture->attachDialog("installDialog");
    // Last used for a folder of game packages.
    QVERIFY(install->property("gamesOnly").toBool() && install->property("folderMode").toBool());
    QMetaObject::invokeMethod(feed, "packageReady", Q_ARG(QString, QStringLiteral("/cache/core.ocore")),
                              Q_ARG(QString, QStringLiteral("token")));
    // Both flags start true, as the line above verifies, so these checks prove that packageReady
    // reset them before opening.
    QVERIFY(!install->property("gamesOnly").toBool());
    QVERIFY(!install->property("folderMode").toBool());
    // Exactly one "open" call: the prepared package opens the install dialog once, in single-file
    // mode.
    QCOMPARE(plain(install->property("calls")).toStringList(), QStringList{"open"});
}

void tst_ShellDialogs::dialogsAreMadeOnFirstUse()
{
    QObject *links = m_fixture->publish(QStringLiteral("externalLinks"), standins::links);
    m_fixture->publish(QStringLiteral("trayController"), standins::tray);
    // Published inline as a minimal QtObject that carries only a version string.
    m_fixture->publish(QStringLiteral("appUpdater"), "import QtQml\nQtObject { property string version: \"0.2.0\" }");
    QVERIFY(m_fixture->load());
    // Nothing hidden is built for the first frame.
    for (const char *name : {"aboutDialog", "installationHint", "linkFailureDialog", "closeWindowDialog", "titleUpdateHint"})
        QVERIFY2(!m_fixture->object(QString::fromLatin1(name)), name);

    // Made when first opened, then kept: a second opening shows the same dialog.
    QQuickItem *aboutEntry = m_fixture->item(QStringLiteral("navigation:about"));
    QMetaObject::invokeMethod(aboutEntry, "clicked");
    QObject *about = m_fixture->object(QStringLiteral("aboutDialog"));
    QVERIFY(about);
    QTRY_VERIFY(about->property("opened").toBool());
    QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    QTRY_VERIFY(!about->property("visible").toBool());
    QMetaObject::invokeMethod(aboutEntry, "clicked");
    QTRY_VERIFY(about->property("opened").toBool());
    // The same pointer after reopening shows the dialog was kept, not rebuilt.
    QCOMPARE(m_fixture->object(QStringLiteral("aboutDialog")), about);
    QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    QTRY_VERIFY(!about->property("visible").toBool());

    // A later failure reuses the dialog with the new address.
    QMetaObject::invokeMethod(links, "failed", Q_ARG(QUrl, QUrl(QStringLiteral("https://example.org/a"))));
    QObject *failure = m_fixture->object(QStringLiteral("linkFailureDialog"));
    QVERIFY(failure);
    QTRY_VERIFY(failure->property("opened").toBool());
    QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    QTRY_VERIFY(!failure->property("visible").toBool());
    // A file URL on the second failure switches the kept dialog to the directory title and to the
    // decoded local path.
    QMetaObject::invokeMethod(links, "failed", Q_ARG(QUrl, QUrl(QStringLiteral("file:///srv/games"))));
    QTRY_VERIFY(failure->property("opened").toBool());
    QCOMPARE(m_fixture->object(QStringLiteral("linkFailureDialog")), failure);
    QCOMPARE(failure->property("title").toString(), QStringLiteral("Unable to open directory"));
    QCOMPARE(m_fixture->item(QStringLiteral("linkFailureTarget"))->property("text").toString(), QStringLiteral("/srv/games"));
}

void tst_ShellDialogs::glyphPreviewLoader_data()
{
    QTest::addColumn<bool>("flag");
    QTest::newRow("developer option given") << true;
    QTest::newRow("ordinary run") << false;
}

void tst_ShellDialogs::glyphPreviewLoader()
{
    QFETCH(bool, flag);
    // Set before load(), since the loader's active binding is expected to follow this flag.
    m_fixture->setFlag(QStringLiteral("inputGlyphPreviewEnabled"), flag);
    QVERIFY(m_fixture->load());
    QQuickItem *loader = m_fixture->item(QStringLiteral("inputGlyphPreviewLoader"));
    QCOMPARE(loader->property("active").toBool(), flag);
    // Both rows check z and size, so the developer flag is expected to change only whether the
    // loader is active.
    QCOMPARE(loader->z(), 1000.0);
    QCOMPARE(loader->size(), m_fixture->shell()->size());
}

QTEST_MAIN(tst_ShellDialogs)
#include "tst_shelldialogs.moc"
