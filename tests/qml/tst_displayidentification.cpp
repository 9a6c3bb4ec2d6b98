/*
 * Each test publishes a QML object as windowPlacement, whose identify records each id it gets,
 * returns false for refused ids and otherwise shows the window. It then creates a
 * DisplayIdentification owned by the fixture window. Tests fill the published displays and refused
 * lists, call begin, and inspect the badge windows, the expiry timer and the owner's activation.
 * init builds everything again for each test, and cleanup fails the test on any unexpected warning
 * before it drops the fixture.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include <QTest>
#include <QWindow>

// The display badges over a stand-in window placement whose `identify` shows the badge as the
// real one does (or refuses): one badge per available display, refused ones destroyed, the
// expiry, a second begin, and clear() handing the activation back to the owner.
class tst_DisplayIdentification : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void badgesPerDisplay_data();
    void badgesPerDisplay();
    void beginTwiceReplaces();
    void clearReactivatesOwner();

private:
    // Reads the windows list again on each call, so it reflects the state after begin or clear.
    QList<QWindow *> badges() const;

    std::unique_ptr<KitFixture> m_kit;
    // These do not own anything; they point into the fixture made in init and are valid only until
    // cleanup.
    QObject *m_placement = nullptr;
    QObject *m_identification = nullptr;
};

void tst_DisplayIdentification::init()
{
    m_kit = std::make_unique<KitFixture>();
    // identified is only appended to; it is never read back by these tests.
    m_placement = m_kit->publish(QStringLiteral("windowPlacement"), R"(
import QtQml
QtObject {
    property var displays: []
    property var refused: []
    property var identified: []
    function identify(window, id) {
        identified = identified.concat([id])
        if (refused.indexOf(id) >= 0)
            return false
        window.visible = true
        return true
    }
})");
    // The Window attached property gives the window that holds the parent item, with null while
    // there is no parent.
    auto *root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    property alias identification: identification
    DisplayIdentification { id: identification; ownerWindow: parent ? parent.Window.window : null }
})"));
    QVERIFY(root);
    m_identification = root->property("identification").value<QObject *>();
}

void tst_DisplayIdentification::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

QList<QWindow *> tst_DisplayIdentification::badges() const
{
    QList<QWindow *> found;
    for (const QVariant &entry : m_identification->property("windows").toList())
        found << entry.value<QWindow *>();
    return found;
}

void tst_DisplayIdentification::badgesPerDisplay_data()
{
    QTest::addColumn<QVariantList>("displays");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("result");

    const QVariantMap one{{"id", "display:a"}, {"number", 1}, {"name", "Dell <b>U2720Q</b>"}, {"available", true}};
    const QVariantMap two{{"id", "display:b"}, {"number", 2}, {"name", "Side"}, {"available", true}};
    // This entry has an empty id and is marked unavailable, so no badge is expected for it.
    const QVariantMap unavailable{{"id", ""}, {"number", 3}, {"name", "Duplicate"}, {"available", false}};
    QTest::newRow("one display") << QVariantList{one} << QStringList{} << QStringList{"displayIdentifier:1"} << true;
    QTest::newRow("two and an unavailable one") << QVariantList{one, unavailable, two} << QStringList{}
                                                << QStringList{"displayIdentifier:1", "displayIdentifier:2"} << true;
    // Display a is refused, and the one remaining badge is named after display b's number, 2, not
    // after its position.
    QTest::newRow("one refused") << QVariantList{one, two} << QStringList{"display:a"} << QStringList{"displayIdentifier:2"}
                                 << true;
    // With no display available, begin returns false and shows nothing.
    QTest::newRow("nothing available") << QVariantList{unavailable} << QStringList{} << QStringList{} << false;
}

void tst_DisplayIdentification::badgesPerDisplay()
{
    QFETCH(QVariantList, displays);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, shown);
    QFETCH(bool, result);

    m_placement->setProperty("displays", displays);
    m_placement->setProperty("refused", refused);
    QCOMPARE(call(m_identification, "begin").toBool(), result);
    QStringList names;
    for (QWindow *badge : badges()) {
        names << badge->objectName();
        QVERIFY(badge->isVisible());
        const Qt::WindowFlags flags = badge->flags();
        for (Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                    Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput})
            QVERIFY(flags.testFlag(flag));
        // Every badge is transient for the fixture's window, which is the owner.
        QCOMPARE(badge->transientParent(), m_kit->window());
    }
    QCOMPARE(names, shown);
    // A refused badge is gone at once, not merely hidden.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int live = 0;
    for (QWindow *window : QGuiApplication::allWindows())
        live += window->objectName().startsWith(QLatin1String("displayIdentifier:")) ? 1 : 0;
    QCOMPARE(live, shown.size());
    QObject *expiry = m_identification->property("expiry").value<QObject *>();
    QCOMPARE(expiry->property("interval").toInt(), 3500);
    // The timer runs only after a begin that succeeded.
    QCOMPARE(expiry->property("running").toBool(), result);
    if (result) {
        // Emitting triggered by hand stands for the timer firing, without waiting 3500; it must
        // clear the badges and stop the timer.
        QMetaObject::invokeMethod(expiry, "triggered");
        QVERIFY(badges().isEmpty());
        QVERIFY(!expiry->property("running").toBool());
    }
}

void tst_DisplayIdentification::beginTwiceReplaces()
{
    m_placement->setProperty("displays", QVariantList{QVariantMap{{"id", "display:a"}, {"number", 1}, {"name", "A"}, {"available", true}}});
    QVERIFY(call(m_identification, "begin").toBool());
    // QPointer turns null once the first badge is deleted, which the QTRY below waits for.
    QPointer<QWindow> first = badges().value(0);
    QVERIFY(call(m_identification, "begin").toBool());
    QCOMPARE(badges().size(), 1);
    QTRY_VERIFY(first.isNull());
    QVERIFY(m_identification->property("expiry").value<QObject *>()->property("running").toBool());
}

void tst_DisplayIdentification::clearReactivatesOwner()
{
    m_placement->setProperty("displays", QVariantList{QVariantMap{{"id", "display:a"}, {"number", 1}, {"name", "A"}, {"available", true}}});
    QVERIFY(call(m_identification, "begin").toBool());
    QWindow *badge = badges().value(0);
    // The offscreen platform activates a badge on request despite its flag (and says so).
    badge->requestActivate();
    QTRY_VERIFY(badge->isActive());
    // Drops the platform's warning about the activation so that cleanup does not count it.
    m_kit->takeWarnings();
    call(m_identification, "clear");
    // clear must hand activation back to the owner window.
    QTRY_VERIFY(m_kit->window()->isActive());
    QVERIFY(badges().isEmpty());
}

QTEST_MAIN(tst_DisplayIdentification)
#include "tst_displayidentification.moc"
