// The frame gate of the step drivers: a step waits for the layout its predecessor changed, at
// most a bounded number of ticks, and a window that cannot render holds nothing.
#include "framegate.h"
#include "interfaceautomation.h"
#include "scriptedwindow.h"

#include <QQuickItem>
#include <QTest>

using namespace orvanel::selftest;
using namespace selftesttest;

namespace {

// A column whose rows a step adds: their positions exist only once the column has laid out.
const QByteArray kScene = R"(
    property int rows: 1
    Column {
        objectName: "column"
        Repeater { model: rows; Rectangle { objectName: "row:" + index; width: 40; height: 20 } }
    }
)";

} // namespace

class tst_FrameGate : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheNextStepUntilTheWindowHasLaidOut();
    void holdsAStepAtMostTheBound();
    void holdsNothingWithoutAWindowThatRenders();
};

void tst_FrameGate::holdsTheNextStepUntilTheWindowHasLaidOut()
{
    ScriptedWindow scene(kScene);
    QVERIFY2(scene.errors().isEmpty(), qPrintable(scene.errors()));
    QQuickWindow *window = scene.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    FrameGate gate(window);
    QVERIFY(gate.ready());

    // The step: five rows more. The last row has no place until the column's next polish.
    window->setProperty("rows", 6);
    gate.stepTaken();
    QVERIFY(!gate.ready());
    QTRY_VERIFY(gate.ready());
    const QQuickItem *last = findNamedItem(window->contentItem(), QStringLiteral("row:5"));
    QVERIFY(last);
    QCOMPARE(last->y(), 100.0);
}

void tst_FrameGate::holdsAStepAtMostTheBound()
{
    ScriptedWindow scene(kScene);
    QQuickWindow *window = scene.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    FrameGate gate(window);
    gate.stepTaken();
    // No event is processed between the calls, so no frame can come.
    for (int held = 1; held < FrameGate::kMaxHeldTicks; ++held)
        QVERIFY2(!gate.ready(), qPrintable(QString::number(held)));
    QVERIFY(gate.ready());
    // The next step has the whole bound again.
    gate.stepTaken();
    QVERIFY(!gate.ready());
}

void tst_FrameGate::holdsNothingWithoutAWindowThatRenders()
{
    ScriptedWindow scene(kScene);
    scene.window()->hide();
    QObject plain;
    for (QObject *target : {static_cast<QObject *>(scene.window()), &plain, static_cast<QObject *>(nullptr)}) {
        FrameGate gate(target);
        gate.stepTaken();
        QVERIFY(gate.ready());
    }
}

QTEST_MAIN(tst_FrameGate)
#include "tst_framegate.moc"
