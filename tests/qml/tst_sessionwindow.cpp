/*
 * Tests the window the shell opens for one game's session, driven only through objects published
 * under the names the QML reads. `init` publishes the tray, library and session objects, gives the
 * library two games (one titled with markup) and loads the shell. `cleanup` fails the test on any
 * unexpected QML warning. `open` marks a session running, asks the shell to open it and fetches
 * the window from the shell's `sessionWindows` map by game id. Tests then change the session
 * through `setState` and read the session object's `calls` list to see what the window asked for.
 */
#include "shellfixture.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// The session window of a game without a core window, opened through the shell over stand-ins:
// its size and texts, the stop button following the session, closing by the user or by the
// session's end, a language change, and catalogue titles shown as they are.
class tst_SessionWindow : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls a static `initMain` before it builds the application object, so the kit's
    // process setup runs first.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void layoutAndTexts();
    void stopButton_data();
    void stopButton();
    void closesWhenTheSessionEnds_data();
    void closesWhenTheSessionEnds();
    void retranslates();
    void titlesArePlainText();
    void gameTheLibraryLacks();

private:
    // The default repeats the literal of `kGame`, which is declared further down and so cannot be
    // named here.
    QQuickWindow *open(const QString &gameId = QStringLiteral("igspc.rf5-m102cn"));
    QQuickWindow *sessionWindow(const QString &gameId) const;
    // The column's four items: caption, title, note, stop button.
    QList<QQuickItem *> column(QQuickWindow *window) const;
    void setState(const QString &gameId, const QString &state, bool active);

    // Built anew by each `init` and destroyed in `cleanup`, so every test function starts with a
    // freshly loaded shell.
    std::unique_ptr<ShellFixture> m_fixture;
    // Both pointers are set by each `init` from what `publish` returns.
    QObject *m_sessions = nullptr;
    QObject *m_library = nullptr;
};

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// A press followed by a release on the same item; it sends no movement in between.
void click(QQuickItem *item)
{
    press(item);
    release(item);
}

} // namespace

void tst_SessionWindow::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    m_fixture->publish(QStringLiteral("trayController"), standins::tray);
    m_library = m_fixture->publish(QStringLiteral("gameLibraryModel"), standins::library);
    m_sessions = m_fixture->publish(QStringLiteral("sessionManager"), standins::sessions);
    QQmlEngine &engine = m_fixture->kit().engine();
    // `games` is keyed by game id and handed over as a script value made by the shell's engine.
    // The second entry's title is markup for `titlesArePlainText`; no entry exists for the id used
    // by `gameTheLibraryLacks`.
    m_library->setProperty("games", QVariant::fromValue(engine.toScriptValue(QVariantMap{
        {kGame, QVariantMap{{"id", kGame}, {"title", "Rock Fever 5"}}},
        {"igspc.markup", QVariantMap{{"id", "igspc.markup"}, {"title", "<b>x</b><img src=\"file:///nowhere/a.png\">"}}}})));
    // Loading comes last, so the shell starts with the games already in place.
    QVERIFY(m_fixture->load());
}

void tst_SessionWindow::cleanup()
{
    // The warnings are read before the fixture is reset, and checked only afterwards. A failing
    // QVERIFY2 returns at once, so this order still destroys the fixture on failure. Warnings
    // raised during teardown are not counted.
    const QString warnings = m_fixture->kit().unexpectedWarnings();
    m_fixture.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_SessionWindow::setState(const QString &gameId, const QString &state, bool active)
{
    // The window reads two things from the session: the state string for the stop button and the
    // `active` flag for closing.
    call(m_sessions, "setState", {gameId, QVariantMap{{"state", state}, {"active", active}}});
}

QQuickWindow *tst_SessionWindow::sessionWindow(const QString &gameId) const
{
    // A game with no window gives an invalid entry, so the cast returns null.
    const QVariantMap windows = plain(m_fixture->shell()->property("sessionWindows")).toMap();
    return qobject_cast<QQuickWindow *>(windows.value(gameId).value<QObject *>());
}

QQuickWindow *tst_SessionWindow::open(const QString &gameId)
{
    // The session is running and active before the shell opens the window, so the window starts
    // from a live session.
    setState(gameId, QStringLiteral("Running"), true);
    call(m_fixture->shell(), "openSession", {gameId});
    QQuickWindow *window = sessionWindow(gameId);
    // The exposure result is ignored; a null window is returned as it is and the caller's QVERIFY
    // reports it.
    if (window)
        (void)QTest::qWaitForWindowExposed(window);
    return window;
}

QList<QQuickItem *> tst_SessionWindow::column(QQuickWindow *window) const
{
    // The layout is found by class because none of its items has an object name. An empty list
    // comes back when no layout exists.
    QQuickItem *layout = childOfClass(window->contentItem(), "QQuickColumnLayout");
    return layout ? layout->childItems() : QList<QQuickItem *>();
}

void tst_SessionWindow::layoutAndTexts()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(760, 440));
    QCOMPARE(window->minimumSize(), QSize(520, 320));
    QCOMPARE(window->title(), QStringLiteral("Rock Fever 5 — Preview"));
    QCOMPARE(itemByName(window->contentItem(), "windowTitlePrimary")->property("text").toString(),
             QStringLiteral("Rock Fever 5 — Preview"));

    const QList<QQuickItem *> items = column(window);
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0)->property("text").toString(), QStringLiteral("INTERFACE PREVIEW"));
    QCOMPARE(items.at(1)->property("text").toString(), QStringLiteral("Rock Fever 5"));
    QCOMPARE(items.at(2)->property("text").toString(),
             QStringLiteral("Core integration is pending. This window previews game entry and session controls."));
    // The button text has two spaces between the square and the word.
    QCOMPARE(items.at(3)->property("text").toString(), QStringLiteral("■  Stop"));
    // Every text takes the theme's family.
    for (QQuickItem *item : items)
        QCOMPARE(item->property("font").value<QFont>().family(), window->property("font").value<QFont>().family());

    // The column stays 80 px narrower than the content and centred in it.
    window->resize(600, 380);
    QQuickItem *layout = items.at(0)->parentItem();
    // The layout only catches up with the resize after a polish, hence QTRY. At a content width of
    // 600 the column is 520 wide and starts at x = 40, half of the 80 px.
    QTRY_COMPARE(layout->width(), layout->parentItem()->width() - 80);
    QCOMPARE(layout->x(), 40.0);
    // Nothing of it is found by name.
    QCOMPARE(window->objectName(), QString());
    for (QQuickItem *item : items)
        QCOMPARE(item->objectName(), QString());
}

void tst_SessionWindow::stopButton_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("starting") << "Starting" << "■  Stop" << true;
    QTest::newRow("running") << "Running" << "■  Stop" << true;
    QTest::newRow("stopping") << "Stopping" << "Stopping…" << false;
}

void tst_SessionWindow::stopButton()
{
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QQuickWindow *window = open();
    QVERIFY(window);
    setState(kGame, state, true);
    // `value(3)` gives null instead of failing an assert when the column holds fewer than four
    // items.
    QQuickItem *button = column(window).value(3);
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), text);
    QCOMPARE(button->isEnabled(), enabled);
    // A click on the disabled "Stopping" button must record no call.
    click(button);
    QCOMPARE(plain(m_sessions->property("calls")).toStringList(),
             enabled ? QStringList{"stop:" + kGame} : QStringList());
    // In every row the window stays registered: a stop request does not close it.
    QCOMPARE(sessionWindow(kGame), window);
}

void tst_SessionWindow::closesWhenTheSessionEnds_data()
{
    QTest::addColumn<bool>("byUser"); // the title bar's close button, else the session's end
    QTest::newRow("session ended") << false;
    QTest::newRow("closed by the user") << true;
}

// Either way the game is asked to stop, `dismissed` goes out, the shell forgets the window and
// the window is destroyed; the next start makes a new one.
void tst_SessionWindow::closesWhenTheSessionEnds()
{
    QFETCH(bool, byUser);
    QPointer<QQuickWindow> window = open();
    QVERIFY(window);
    // The spy is attached before the trigger. The QPointer turns null once the window is
    // destroyed.
    QSignalSpy dismissed(window.data(), SIGNAL(dismissed(QString)));
    if (byUser)
        click(itemByName(window->contentItem(), "closeWindowButton"));
    else
        setState(kGame, QStringLiteral("Stopped"), false);
    // Both paths, the close button and the session going inactive, must emit `dismissed` once,
    // with the game id.
    QCOMPARE(dismissed.count(), 1);
    QCOMPARE(dismissed.constFirst().constFirst().toString(), kGame);
    // Even when the session itself ended, the window still sends one stop request.
    QCOMPARE(plain(m_sessions->property("calls")).toStringList(), QStringList{"stop:" + kGame});
    QCOMPARE(sessionWindow(kGame), nullptr);
    // Destruction happens later than the shell forgetting the window, so it is polled.
    QTRY_VERIFY(window.isNull());

    // Further changes of sessions reach nothing.
    setState(kGame, QStringLiteral("Stopped"), false);
    QCOMPARE(plain(m_sessions->property("calls")).toStringList().size(), 1);
    // Opening the same game again must give a new visible window, because the old map entry was
    // removed.
    QQuickWindow *again = open();
    QVERIFY(again);
    QVERIFY(again->isVisible());
}

void tst_SessionWindow::retranslates()
{
    QQuickWindow *window = open();
    QVERIFY(window);
    // The locale changes while the window is open; the texts must follow without reopening.
    QVERIFY(m_fixture->kit().translations().setLocale(QStringLiteral("zh_CN")));
    const QList<QQuickItem *> items = column(window);
    QCOMPARE(items.at(0)->property("text").toString(), QStringLiteral("界面预览"));
    QCOMPARE(items.at(3)->property("text").toString(), QStringLiteral("■  停止"));
    QCOMPARE(window->title(), QStringLiteral("Rock Fever 5 — 预览"));
    // In the Chinese locale the stopping label must also follow the state change.
    setState(kGame, QStringLiteral("Stopping"), true);
    QCOMPARE(items.at(3)->property("text").toString(), QStringLiteral("正在停止…"));
    // Switching back to English must restore the English texts on the same items.
    QVERIFY(m_fixture->kit().translations().setLocale(QStringLiteral("en")));
    QCOMPARE(items.at(0)->property("text").toString(), QStringLiteral("INTERFACE PREVIEW"));
    QCOMPARE(window->title(), QStringLiteral("Rock Fever 5 — Preview"));
}

// A catalogue title is shown as it came, in the large title and the title bar.
void tst_SessionWindow::titlesArePlainText()
{
    const QString title = QStringLiteral("<b>x</b><img src=\"file:///nowhere/a.png\">");
    QQuickWindow *window = open(QStringLiteral("igspc.markup"));
    QVERIFY(window);
    QQuickItem *large = column(window).value(1);
    QCOMPARE(large->property("text").toString(), title);
    // Qt::PlainText must be set explicitly, so the markup is shown as characters and the image is
    // never loaded.
    QCOMPARE(large->property("textFormat").toInt(), int(Qt::PlainText));
    QQuickItem *bar = itemByName(window->contentItem(), "windowTitlePrimary");
    QCOMPARE(bar->property("text").toString(), title + QStringLiteral(" — Preview"));
    QCOMPARE(bar->property("textFormat").toInt(), int(Qt::PlainText));
}

void tst_SessionWindow::gameTheLibraryLacks()
{
    QQuickWindow *window = open(QStringLiteral("igspc.unknown"));
    QVERIFY(window);
    // With no library entry the title is empty, leaving only the separator and suffix, yet the
    // window still opens.
    QCOMPARE(window->title(), QStringLiteral(" — Preview"));
    QCOMPARE(column(window).value(1)->property("text").toString(), QString());
}

QTEST_MAIN(tst_SessionWindow)
#include "tst_sessionwindow.moc"
