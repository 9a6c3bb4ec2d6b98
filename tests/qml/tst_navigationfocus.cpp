/*
 * Checks the navigation focus object, whose keyboardActive turns on at a Tab or Backtab press and
 * off at a mouse press or touch begin, whatever object the event is sent to. The events test sends
 * one constructed event to an unrelated receiver. It then checks the state, the count of change
 * signals, and that the receiver still got the event. The other tests check that repeated events
 * signal only once, that each QML engine gets its own singleton, and that focus moves and clicks
 * still work in a live scene.
 */
#include "kitfixture.h"
#include "navigationfocus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>

namespace {

// Counts the events it receives, to show the filter lets every event pass.
class Receiver : public QObject
{
public:
    // Counts only key presses, mouse presses and touch begins, the event types the test checks
    // delivery for.
    int received = 0;
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::TouchBegin)
            ++received;
        // Passing the event on to QObject::event keeps the receiver's normal handling, so the
        // count measures delivery only.
        return QObject::event(event);
    }
};

// Builds the event named by a data row. Any unknown name, including focus, yields a plain FocusIn
// event.
std::unique_ptr<QEvent> makeEvent(const QString &kind)
{
    if (kind == QLatin1String("tab"))
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    if (kind == QLatin1String("backtab"))
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    if (kind == QLatin1String("tab release"))
        return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    if (kind == QLatin1String("arrow"))
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    if (kind == QLatin1String("letter"))
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    if (kind == QLatin1String("enter"))
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    if (kind == QLatin1String("mouse press"))
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(), QPointF(), QPointF(),
                                             Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    if (kind == QLatin1String("mouse move"))
        return std::make_unique<QMouseEvent>(QEvent::MouseMove, QPointF(), QPointF(), QPointF(), Qt::NoButton,
                                             Qt::NoButton, Qt::NoModifier);
    if (kind == QLatin1String("mouse release"))
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, QPointF(), QPointF(), QPointF(),
                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    if (kind == QLatin1String("touch begin"))
        return std::make_unique<QTouchEvent>(QEvent::TouchBegin, QPointingDevice::primaryPointingDevice());
    return std::make_unique<QEvent>(QEvent::FocusIn);
}

} // namespace

class tst_NavigationFocus : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void events_data();
    void events();
    void notifiesOnlyRealChanges();
    void oneInstancePerEngine();
    void tabStillMovesFocusAndClicksStillArrive();
};

void tst_NavigationFocus::events_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    QTest::newRow("tab turns on") << QStringLiteral("tab") << false << true;
    QTest::newRow("backtab turns on") << QStringLiteral("backtab") << false << true;
    QTest::newRow("tab release is ignored") << QStringLiteral("tab release") << false << false;
    QTest::newRow("arrow key is ignored") << QStringLiteral("arrow") << false << false;
    QTest::newRow("letter is ignored") << QStringLiteral("letter") << false << false;
    QTest::newRow("enter keeps it on") << QStringLiteral("enter") << true << true;
    QTest::newRow("mouse press turns off") << QStringLiteral("mouse press") << true << false;
    QTest::newRow("mouse move keeps it on") << QStringLiteral("mouse move") << true << true;
    QTest::newRow("mouse release keeps it on") << QStringLiteral("mouse release") << true << true;
    QTest::newRow("touch begin turns off") << QStringLiteral("touch begin") << true << false;
    QTest::newRow("focus event is ignored") << QStringLiteral("focus") << true << true;
}

void tst_NavigationFocus::events()
{
    QFETCH(QString, event);
    QFETCH(bool, before);
    QFETCH(bool, after);

    // Created before any event is sent, so the starting state is off unless the Tab below turns it
    // on.
    orvanel::NavigationFocus focus;
    Receiver receiver;
    if (before) {
        // To start from on, a Tab press is sent first. It reaches the object the same way as the
        // event under test.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&receiver, &tab);
    }
    QCOMPARE(focus.keyboardActive(), before);
    // The spy starts after the setup Tab, so it counts only the change made by the event under
    // test: one when before and after differ, none otherwise.
    QSignalSpy changed(&focus, &orvanel::NavigationFocus::keyboardActiveChanged);
    const int receivedBefore = receiver.received;

    std::unique_ptr<QEvent> e = makeEvent(event);
    QCoreApplication::sendEvent(&receiver, e.get());

    QCOMPARE(focus.keyboardActive(), after);
    QCOMPARE(changed.count(), before != after ? 1 : 0);
    // The filter consumes nothing: the receiver still gets the event.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::TouchBegin)
        QCOMPARE(receiver.received, receivedBefore + 1);
}

void tst_NavigationFocus::notifiesOnlyRealChanges()
{
    orvanel::NavigationFocus focus;
    // A bare QObject is enough as the target, because the state follows events sent to any object.
    QObject target;
    QSignalSpy changed(&focus, &orvanel::NavigationFocus::keyboardActiveChanged);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &tab);
    }
    // Three Tabs give one signal and three clicks give one more, one per real change.
    QCOMPARE(changed.count(), 1);
    for (int i = 0; i < 3; ++i) {
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(), QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &click);
    }
    QCOMPARE(changed.count(), 2);
    QCOMPARE(focus.keyboardActive(), false);
}

void tst_NavigationFocus::oneInstancePerEngine()
{
    KitFixture first;
    KitFixture second;
    QObject *a = first.singleton("NavigationFocus");
    QVERIFY(qobject_cast<orvanel::NavigationFocus *>(a));
    QCOMPARE(first.singleton("NavigationFocus"), a);
    QObject *b = second.singleton("NavigationFocus");
    QVERIFY(b && b != a);
    // Each engine's instance watches the whole application.
    second.setKeyboardNavigation(true);
    QCOMPARE(a->property("keyboardActive").toBool(), true);
    QCOMPARE(b->property("keyboardActive").toBool(), true);
    QVERIFY(first.takeWarnings().isEmpty());
}

void tst_NavigationFocus::tabStillMovesFocusAndClicksStillArrive()
{
    KitFixture kit;
    QObject *root = kit.create(R"(
        import QtQuick
        import Orvanel
        Item {
            width: 300; height: 200
            property int clicks: 0
            AppButton { objectName: "first"; text: "First"; focus: true }
            AppButton { objectName: "second"; text: "Second"; y: 60; onClicked: parent.clicks++ }
        }
    )");
    QVERIFY(root);
    QObject *navigation = kit.singleton("NavigationFocus");
    auto *first = itemByName(root, QStringLiteral("first"));
    auto *second = itemByName(root, QStringLiteral("second"));
    // Focus starts on the first button so that the Tab press below moves it to the second.
    first->forceActiveFocus(Qt::OtherFocusReason);

    QTest::keyClick(kit.window(), Qt::Key_Tab);
    QVERIFY(second->hasActiveFocus());
    QCOMPARE(navigation->property("keyboardActive").toBool(), true);
    QCOMPARE(second->property("keyboardFocusVisible").toBool(), true);

    // The click lands 10 pixels inside the second button, mapped to window coordinates. It both
    // turns keyboardActive off and reaches onClicked, which counts it.
    QTest::mouseClick(kit.window(), Qt::LeftButton, Qt::NoModifier, second->mapToScene(QPointF(10, 10)).toPoint());
    QCOMPARE(navigation->property("keyboardActive").toBool(), false);
    QCOMPARE(root->property("clicks").toInt(), 1);
    // The button's keyboardFocusVisible tracks the singleton's state: true after Tab, false after
    // the click.
    QCOMPARE(second->property("keyboardFocusVisible").toBool(), false);
    QVERIFY(kit.takeWarnings().isEmpty());
}

QTEST_MAIN(tst_NavigationFocus)
#include "tst_navigationfocus.moc"
