/*
 * Drives a real InputBindingSurface against a QML model published as inputBindingModel. The tests
 * present conflicts by setting the model's pointerConflicts and emitting changed(), and read its
 * calls array to see what the surface asked for. init gives every test a fresh fixture and
 * surface. cleanup collects unexpected warnings before it frees them. Clicks are real mouse events
 * at a visible, enabled item's centre, so a hidden or disabled button fails the test instead of
 * silently ignoring the click.
 */
#include "controllerart.h"
#include "kitfixture.h"

#include <QJSValue>
#include <QTest>

// The binding surface's question about overlapping mouse input, over a stand-in of the binding
// model whose conflicts the test sets: when it is asked, once per set of conflicts, deferred while
// something else is in the way, closed when the conflicts go; and its three answers.
class tst_InputPointerConflicts : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void askedOncePerSet();
    void deferredWhileAsking();
    void closesWhenConflictsGo();
    void clearAnswer_data();
    void clearAnswer();
    void setUpDevice();

private:
    void setConflicts(const QStringList &groups);
    QObject *dialog() const { return findByName(m_surface, QStringLiteral("pointerConflictDialog")); }
    QQuickItem *item(const QString &name) const { return itemByName(m_kit->window()->contentItem()->parentItem(), name); }
    void click(const QString &name);

    std::unique_ptr<KitFixture> m_kit;
    // The model object built from kModel; it lives in the fixture and is gone once m_kit is reset.
    QObject *m_model = nullptr;
    QQuickItem *m_surface = nullptr;
};

namespace {

// The model as far as the surface and an editor without rows use it; `conflicts` is what the
// test sets, `clearResult` what clearing answers.
const QByteArray kModel = R"(import QtQml
QtObject {
    property bool dirty: false
    property bool available: true
    property bool busy: false
    property bool realCore: true
    property bool listening: false
    property string group: "p1"
    property string deviceId: "d:1"
    property var bindingGroups: [{ id: "cabinet", name: "Cabinet" }, { id: "p1", name: "Player 1" },
                                 { id: "p2", name: "Player 2" }, { id: "p3", name: "Player 3" }]
    property var pointerConflicts: []
    property bool clearResult: true
    property var calls: []
    signal changed()
    signal saveFinished()
    signal editorClosed()
    signal regionalCopyFinished()
    signal liveStateChanged()
    signal observationChanged()
    signal bindingCaptured()
    function record(call) { calls = calls.concat([call]) }
    function cancelLearning() { record("cancelLearning") }
    function setEditorFocus(focused) {}
    function discard() { dirty = false; changed() }
    function setGroup(id) { group = id; record("setGroup:" + id); changed() }
    function selectDevice(id) { deviceId = id; record("selectDevice:" + id); changed() }
    function clearConflictingSystemPointers(groups) {
        record("clear:" + groups.join(","))
        return clearResult
    }
})";

} // namespace

void tst_InputPointerConflicts::init()
{
    m_kit = std::make_unique<KitFixture>();
    // The model and the controller image provider are set up before the surface is created, so
    // both exist when its QML first loads.
    m_model = m_kit->publish(QStringLiteral("inputBindingModel"), kModel);
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
    m_surface = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
InputBindingSurface { anchors.fill: parent; gameId: "igspc.gun-game" })",
                                                         QSize(1100, 760)));
    QVERIFY(m_surface);
}

void tst_InputPointerConflicts::cleanup()
{
    m_surface = nullptr;
    // The warnings are read before the fixture is reset and checked afterwards, so the fixture is
    // freed even when the check fails and returns early.
    const QString warnings = m_kit ? m_kit->unexpectedWarnings() : QString();
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_InputPointerConflicts::setConflicts(const QStringList &groups)
{
    QVariantList conflicts;
    for (const QString &group : groups)
        conflicts.append(QVariantMap{{"id", group}, {"player", group.mid(1).toInt()}});
    m_model->setProperty("pointerConflicts", conflicts);
    // Setting the list and then emitting changed() is the sequence every test uses to hand the
    // surface a new set of conflicts.
    QMetaObject::invokeMethod(m_model, "changed");
}

void tst_InputPointerConflicts::click(const QString &name)
{
    QQuickItem *target = item(name);
    QVERIFY2(target && target->isVisible() && target->isEnabled(), qPrintable(name));
    QTest::mouseClick(target->window(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

void tst_InputPointerConflicts::askedOncePerSet()
{
    setConflicts({"p1", "p3"});
    // The key joins the game id and the conflicting group ids with "|" and commas.
    // presentedPointerConflict later holds the same key once the question is shown.
    QCOMPARE(m_surface->property("pointerConflictKey").toString(), QStringLiteral("igspc.gun-game|p1,p3"));
    // Not at once: 80 ms after the change.
    QVERIFY(!dialog()->property("visible").toBool());
    QTRY_VERIFY(dialog()->property("opened").toBool());
    QCOMPARE(item("pointerConflictText")->property("text").toString(),
             QStringLiteral("System-cursor bindings for P1, P3 may also respond to independent mice."));
    QCOMPARE(m_surface->property("presentedPointerConflict").toString(), QStringLiteral("igspc.gun-game|p1,p3"));
    QVERIFY(m_surface->property("confirmationVisible").toBool());

    click(QStringLiteral("keepConflictingPointers"));
    QTRY_VERIFY(!dialog()->property("visible").toBool());
    // The same set is not asked about again, whatever else changes.
    QMetaObject::invokeMethod(m_model, "changed");
    QMetaObject::invokeMethod(m_surface, "activateEditor");
    // Waiting 200 ms, longer than the 80 ms delay, gives a repeated question time to appear if one
    // were coming.
    QTest::qWait(200);
    QVERIFY(!dialog()->property("visible").toBool());

    // Another set is.
    setConflicts({"p1"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
    click(QStringLiteral("keepConflictingPointers"));
    QTRY_VERIFY(!dialog()->property("visible").toBool());

    // Gone and back: asked again.
    setConflicts({});
    // Clearing the conflicts empties presentedPointerConflict at once, which is why the same set
    // is asked about again afterwards.
    QCOMPARE(m_surface->property("presentedPointerConflict").toString(), QString());
    setConflicts({"p1"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
}

void tst_InputPointerConflicts::deferredWhileAsking()
{
    m_model->setProperty("dirty", true);
    // With a dirty model, leaving opens the save prompt, and the conflict question must wait
    // behind it.
    QMetaObject::invokeMethod(m_surface, "requestLeave", Q_ARG(QVariant, QVariantMap{{"kind", "back"}}));
    QObject *prompt = findByName(m_surface, QStringLiteral("inputSavePrompt"));
    QTRY_VERIFY(prompt->property("opened").toBool());
    setConflicts({"p2"});
    QTest::qWait(200);
    QVERIFY(!dialog()->property("visible").toBool());
    QCOMPARE(m_surface->property("presentedPointerConflict").toString(), QString());
    // Asked once the prompt is answered.
    QMetaObject::invokeMethod(m_surface, "resolvePreview", Q_ARG(QVariant, QStringLiteral("keep")));
    QTRY_VERIFY(dialog()->property("opened").toBool());
    // And never while it shows, a leave is ignored.
    QMetaObject::invokeMethod(m_surface, "requestLeave", Q_ARG(QVariant, QVariantMap{{"kind", "back"}}));
    QVERIFY(!prompt->property("visible").toBool());
}

void tst_InputPointerConflicts::closesWhenConflictsGo()
{
    setConflicts({"p1"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
    setConflicts({});
    QTRY_VERIFY(!dialog()->property("visible").toBool());
}

void tst_InputPointerConflicts::clearAnswer_data()
{
    QTest::addColumn<bool>("result");
    QTest::newRow("cleared, closes") << true;
    QTest::newRow("refused, stays") << false;
}

void tst_InputPointerConflicts::clearAnswer()
{
    QFETCH(bool, result);
    // clearResult is what the model's clearConflictingSystemPointers returns; the dialog is
    // expected to close only when it is true.
    m_model->setProperty("clearResult", result);
    setConflicts({"p1", "p3"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
    click(QStringLiteral("clearConflictingSystemPointers"));
    // calls holds a JavaScript array, so it is read through QJSValue and converted to a string
    // list; the clear call carries the ids joined with commas.
    QVERIFY(m_model->property("calls").value<QJSValue>().toVariant().toStringList().contains(QStringLiteral("clear:p1,p3")));
    QTRY_COMPARE(dialog()->property("visible").toBool(), !result);
}

void tst_InputPointerConflicts::setUpDevice()
{
    setConflicts({"p2", "p3"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
    // The log is emptied after the dialog opens, so only calls made by the configure button are
    // checked.
    m_model->setProperty("calls", QVariantList());
    click(QStringLiteral("configureConflictingPointer"));
    QTRY_VERIFY(!dialog()->property("visible").toBool());
    const QStringList calls = m_model->property("calls").value<QJSValue>().toVariant().toStringList();
    // Configuring picks the first conflicting group, p2, and then selects an empty device id.
    QVERIFY2(calls.contains(QStringLiteral("setGroup:p2")) && calls.contains(QStringLiteral("selectDevice:")),
             qPrintable(calls.join(",")));
    QCOMPARE(m_model->property("group").toString(), QStringLiteral("p2"));
    QCOMPARE(m_model->property("deviceId").toString(), QString());
    // The aiming dialog is made on the next turn.
    QTRY_VERIFY(m_surface->property("aimingDialog").value<QObject *>());
}

QTEST_MAIN(tst_InputPointerConflicts)
#include "tst_inputpointerconflicts.moc"
