/*
 * Checks where active focus lands as pages are pushed, popped and covered by dialogs, and whether
 * the focus ring shows. init() loads the shell, compiles the button page once, and moves to the
 * settings section, so every test starts from the settings home. pushPage instantiates that
 * component with a prefix, which keeps object names such as "a:second" unique across several
 * pages. The shell's pageFocus property holds one {page, item} record per page; pageRecords drops
 * the library's record, and tests assert on what the shell remembered. Keyboard mode is switched
 * on the kit and read back through each control's keyboardFocusVisible property.
 */
#include "shellfixture.h"

#include <QQmlContext>
#include <QTest>

// Keyboard focus that goes where a person expects: the control last used on a page when the
// page comes back, the first control of a page shown for the first time, and the hand-over
// to dialogs and back; the focus ring only while the user navigates by keyboard.
class tst_ShellFocus : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before the application object is constructed.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void firstControlOfNewPage_data();
    void firstControlOfNewPage();
    void rememberedControlComesBack_data();
    void rememberedControlComesBack();
    void disabledRememberedControlFallsBack();
    void pageWithoutControlsLeavesFocus();
    void dialogFocusIsNotRecorded();
    void dialogHandOver_data();
    void dialogHandOver();
    void recordsOfDestroyedPagesAreDropped();

private:
    // Pushes without a transition by default; passing false animates the push, so focus arrives
    // only after the transition and must be polled.
    QQuickItem *pushPage(const QString &prefix, bool immediate = true);
    QQuickItem *named(const QString &name) const { return m_fixture->item(name); }
    // The shell's focus records, less the library page's: the shell starts on that page and
    // keeps it for the whole run.
    QVariantList pageRecords() const
    {
        // Each record is a map whose "page" value holds a QQuickItem pointer, compared against the
        // library page looked up by name.
        QVariantList records;
        for (const QVariant &record : plain(m_fixture->shell()->property("pageFocus")).toList()) {
            if (record.toMap().value(QStringLiteral("page")).value<QQuickItem *>() != named(QStringLiteral("libraryBrowser")))
                records.append(record);
        }
        return records;
    }
    std::unique_ptr<ShellFixture> m_fixture;
    // Compiled once per test in init() and reused by every pushPage call, so all pages share one
    // component.
    QObject *m_pageComponent = nullptr;
};

namespace {

// A page of three buttons, preceded by a hidden one and a text, so the first focusable
// control is not simply the first child.
const QByteArray buttonPage = R"(
import QtQuick
import Orvanel
Item {
    id: page
    property string prefix
    property string sectionId: "systems"
    property string pageTitle: "Buttons " + prefix
    Column {
        Text { text: "Choose" }
        AppButton { objectName: page.prefix + ":hidden"; text: "Hidden"; visible: false }
        AppButton { objectName: page.prefix + ":first"; text: "First" }
        AppButton { objectName: page.prefix + ":second"; text: "Second" }
        AppButton { objectName: page.prefix + ":third"; text: "Third" }
    }
}
)";

} // namespace

void tst_ShellFocus::init()
{
    m_fixture = std::make_unique<ShellFixture>();
    // Published so that dialogHandOver can fetch the links object from the root context and emit
    // its failed signal.
    m_fixture->publish(QStringLiteral("externalLinks"), standins::links);
    QVERIFY(m_fixture->load());
    m_pageComponent = m_fixture->component(buttonPage);
    // Starting on the settings home gives the sidebar focus target a section other than the pushed
    // pages, and avoids starting on the kept library page.
    call(m_fixture->shell(), "navigate", {"settings"});
}

void tst_ShellFocus::cleanup()
{
    const QString warnings = m_fixture->kit().unexpectedWarnings();
    m_fixture.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QQuickItem *tst_ShellFocus::pushPage(const QString &prefix, bool immediate)
{
    // The prefix is passed as an initial property, so the object names are already unique when the
    // page is created.
    return m_fixture->push(m_pageComponent, {{"prefix", prefix}}, immediate);
}

void tst_ShellFocus::firstControlOfNewPage_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("keyboard navigation: ring") << true;
    QTest::newRow("mouse: no ring") << false;
}

void tst_ShellFocus::firstControlOfNewPage()
{
    QFETCH(bool, keyboard);
    m_fixture->kit().setKeyboardNavigation(keyboard);
    // Animated push in both rows: the first control must still receive focus once the transition
    // ends.
    pushPage(QStringLiteral("a"), false);
    // The hidden button and the text come before it, so this is the first visible focusable
    // control rather than the first child.
    QQuickItem *first = named(QStringLiteral("a:first"));
    QTRY_VERIFY(first->hasActiveFocus());
    QCOMPARE(first->property("keyboardFocusVisible").toBool(), keyboard);
}

void tst_ShellFocus::rememberedControlComesBack_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("immediate");
    QTest::newRow("keyboard, animated") << true << false;
    QTest::newRow("mouse, animated") << false << false;
    QTest::newRow("keyboard, at once") << true << true;
}

void tst_ShellFocus::rememberedControlComesBack()
{
    QFETCH(bool, keyboard);
    QFETCH(bool, immediate);
    pushPage(QStringLiteral("a"));
    QQuickItem *second = named(QStringLiteral("a:second"));
    QTRY_VERIFY(named(QStringLiteral("a:first"))->hasActiveFocus());
    // The mode is set before focusing, and the focus reason matches it, so the record the shell
    // keeps reflects how the control was reached.
    m_fixture->kit().setKeyboardNavigation(keyboard);
    second->forceActiveFocus(keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);

    pushPage(QStringLiteral("b"), immediate);
    QTRY_VERIFY(named(QStringLiteral("b:first"))->hasActiveFocus());
    // The immediate row returns through finishInputNavigation with a "back" route, the path a
    // guarded page uses after approval. The other rows use the animated goBack.
    if (immediate)
        call(m_fixture->shell(), "finishInputNavigation", {QVariantMap{{"kind", "back"}}});
    else
        call(m_fixture->shell(), "goBack");
    QTRY_VERIFY(second->hasActiveFocus());
    QCOMPARE(second->property("keyboardFocusVisible").toBool(), keyboard);
}

void tst_ShellFocus::disabledRememberedControlFallsBack()
{
    pushPage(QStringLiteral("a"));
    QQuickItem *second = named(QStringLiteral("a:second"));
    QTRY_VERIFY(named(QStringLiteral("a:first"))->hasActiveFocus());
    second->forceActiveFocus(Qt::TabFocusReason);
    pushPage(QStringLiteral("b"));
    QTRY_VERIFY(named(QStringLiteral("b:first"))->hasActiveFocus());
    // Disabled while page b is on top, so on return the remembered control cannot take focus and
    // the shell must fall back to the page's first control.
    second->setEnabled(false);
    call(m_fixture->shell(), "goBack");
    QTRY_VERIFY(named(QStringLiteral("a:first"))->hasActiveFocus());
}

void tst_ShellFocus::pageWithoutControlsLeavesFocus()
{
    // A page that holds no control: focus stays on the sidebar entry that was used.
    call(m_fixture->shell(), "navigate", {"library"});
    QQuickItem *entry = named(QStringLiteral("navigation:settings"));
    entry->forceActiveFocus(Qt::TabFocusReason);
    // Pushed immediately, and the page has a sectionId but no focusable child, so the shell finds
    // nothing to focus on it.
    m_fixture->push(m_fixture->component("import QtQuick\nItem { property string sectionId: \"settings\" }"));
    QCOMPARE(m_fixture->section(), QStringLiteral("settings"));
    // Gives a deferred focus move 50 ms to happen before checking that focus stayed on the sidebar
    // entry.
    QTest::qWait(50);
    QVERIFY(entry->hasActiveFocus());
    // The settings home's first entry is its first Tab stop.
    QMetaObject::invokeMethod(entry, "clicked");
    QTRY_VERIFY(named(QStringLiteral("openFrontendSettings"))->hasActiveFocus());
    // The library page's first Tab stop is its favourites filter, at the top of the list pane.
    QMetaObject::invokeMethod(named(QStringLiteral("navigation:library")), "clicked");
    QTRY_VERIFY(named(QStringLiteral("favoriteFilter"))->hasActiveFocus());
}

void tst_ShellFocus::dialogFocusIsNotRecorded()
{
    QQuickItem *page = pushPage(QStringLiteral("a"));
    QQuickItem *third = named(QStringLiteral("a:third"));
    QTRY_VERIFY(named(QStringLiteral("a:first"))->hasActiveFocus());
    third->forceActiveFocus(Qt::TabFocusReason);
    QMetaObject::invokeMethod(named(QStringLiteral("navigation:about")), "clicked");
    QObject *about = m_fixture->object(QStringLiteral("aboutDialog"));
    QVERIFY(about);
    QTRY_VERIFY(about->property("opened").toBool());
    QTRY_VERIFY(!third->hasActiveFocus());

    // Only one record, for page a and its third button: the dialog's close button took focus but
    // the shell did not record it as page focus.
    const QVariantList records = pageRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().toMap().value(QStringLiteral("page")).value<QQuickItem *>(), page);
    QCOMPARE(records.first().toMap().value(QStringLiteral("item")).value<QQuickItem *>(), third);
    QMetaObject::invokeMethod(about, "close");
    // Closing through the popup's own close method, without Escape, still gives focus back to the
    // recorded control.
    QTRY_VERIFY(third->hasActiveFocus());
}

void tst_ShellFocus::dialogHandOver_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("about, keyboard") << "aboutDialog" << true;
    QTest::newRow("about, mouse") << "aboutDialog" << false;
    QTest::newRow("link failure, keyboard") << "linkFailureDialog" << true;
    QTest::newRow("link failure, mouse") << "linkFailureDialog" << false;
}

void tst_ShellFocus::dialogHandOver()
{
    QFETCH(QString, dialog);
    QFETCH(bool, keyboard);
    m_fixture->kit().setKeyboardNavigation(keyboard);
    QQuickItem *about = named(QStringLiteral("navigation:about"));
    about->forceActiveFocus(keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
    QCOMPARE(about->property("keyboardFocusVisible").toBool(), keyboard);

    if (dialog == QLatin1String("aboutDialog")) {
        QMetaObject::invokeMethod(about, "clicked");
    } else {
        // Not kept in a member, so the object published in init() is read back from the engine's
        // root context.
        QObject *links = m_fixture->kit().engine().rootContext()->contextProperty(QStringLiteral("externalLinks")).value<QObject *>();
        QMetaObject::invokeMethod(links, "failed", Q_ARG(QUrl, QUrl(QStringLiteral("https://example.org/notes"))));
    }
    QObject *popup = m_fixture->object(dialog);
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    // The header's close button takes focus; its ring follows the navigation mode.
    QQuickItem *closeButton = popup->property("initialFocusItem").value<QQuickItem *>();
    QTRY_VERIFY(closeButton->hasActiveFocus());
    QCOMPARE(closeButton->property("keyboardFocusVisible").toBool(), keyboard);

    QTest::keyClick(m_fixture->window(), Qt::Key_Escape);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QTRY_VERIFY(about->hasActiveFocus());
    QCOMPARE(about->property("keyboardFocusVisible").toBool(), keyboard);
    // Escape went to the dialog, not to the shell's back navigation.
    QCOMPARE(m_fixture->section(), QStringLiteral("settings"));
}

void tst_ShellFocus::recordsOfDestroyedPagesAreDropped()
{
    pushPage(QStringLiteral("a"));
    QTRY_VERIFY(named(QStringLiteral("a:first"))->hasActiveFocus());
    pushPage(QStringLiteral("b"));
    QTRY_VERIFY(named(QStringLiteral("b:first"))->hasActiveFocus());
    // One record each for pages a and b.
    QCOMPARE(pageRecords().size(), 2);
    // Both pages leave the stack and are destroyed; the next recording forgets them.
    call(m_fixture->shell(), "navigate", {"settings"});
    // Popped pages are destroyed only when deferred delete events are processed. Without this
    // flush both pages would still be alive and their records would remain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pushPage(QStringLiteral("c"));
    QTRY_VERIFY(named(QStringLiteral("c:first"))->hasActiveFocus());
    const QVariantList records = pageRecords();
    QCOMPARE(records.size(), 1);
    // Page c's first control is the only record left, so records of the destroyed pages were
    // dropped when c's focus was recorded.
    QCOMPARE(records.first().toMap().value(QStringLiteral("item")).value<QQuickItem *>(), named(QStringLiteral("c:first")));
}

QTEST_MAIN(tst_ShellFocus)
#include "tst_shellfocus.moc"
