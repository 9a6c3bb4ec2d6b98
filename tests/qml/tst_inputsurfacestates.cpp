/*
 * Drives the binding surface from a QML model that the test publishes as inputBindingModel; the
 * model appends the name of each method it runs to its calls list. For every test, init publishes
 * the model, registers the controller image provider and creates the surface for one game id. Each
 * test then sets model properties, emits the model's changed signal or invokes surface functions,
 * and reads back named items, dialogs and surface properties. The model's save and close report
 * before they return, so their effects are checked right after the call, while the conflict
 * question opens after a delay and needs QTRY or a wait. cleanup fails any test that left
 * unexpected warnings.
 */
#include "controllerart.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include <QJSValue>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;

// The binding surface over a stand-in of the binding model whose states the test sets: a model
// that reports within the call, the busy and failed prompt, the player limit, the running game's
// texts, clearing one player's bindings; and the question about overlapping mouse input: when it
// is asked, once per set of conflicts, deferred while something else is in the way, closed when
// the conflicts go, and its three answers.
class tst_InputSurfaceStates : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application.
    static void initMain() { initKitTestMain(); }

private slots:
    void init();
    void cleanup();
    void reportsWithinTheCall();
    void busyAndFailedPrompt();
    void playerLimit_data();
    void playerLimit();
    void runningGame_data();
    void runningGame();
    void clearPlayer();
    void askedOncePerSet();
    void deferredWhileAsking();
    void closesWhenConflictsGo();
    void clearAnswer_data();
    void clearAnswer();
    void setUpDevice();

private:
    void setConflicts(const QStringList &groups);
    // Looked up under the surface by object name; item instead searches from the window's scene
    // root.
    QObject *dialog() const { return findByName(m_surface, QStringLiteral("pointerConflictDialog")); }
    QQuickItem *item(const QString &name) const { return itemByName(sceneRoot(m_kit->window()), name); }
    void click(const QString &name);

    // Owns the engine and the window that the model and the surface live in; the two raw pointers
    // below point into it and are not owned.
    std::unique_ptr<KitFixture> m_kit;
    // Valid only between init and cleanup.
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
    // A model that answers within the call, as a finished save or close may.
    property string coreError
    property string title: "Gun game"
    property bool runningCore: false
    property bool runningLearningSupported: false
    property bool playerHasBindings: true
    property int regionalTargetCount: 0
    property bool canCopyRegions: false
    property bool saveFails: false
    function savePreview() {
        record("savePreview")
        if (saveFails) {
            coreError = "<b>Input service stopped</b>"
            changed()
            return
        }
        dirty = false
        changed()
        saveFinished()
    }
    function closeEditor() { record("closeEditor"); editorClosed(); return true }
    function clearPlayerBindings(group) { record("clearPlayer:" + group); return clearResult }
    // What the aiming dialog reads when "Set up device" opens it.
    property var devices: [{ id: "d:1", name: "Light gun", kind: 1, diagnostic: false, pointerDomain: 2, backend: "raw" }]
    property var deviceControls: []
    readonly property bool deviceReady: deviceId !== ""
    property var aimSurfaces: [{ id: "main", name: "Main screen" }]
    property var aimDisplays: [{ id: "display:a", label: "Display 1", available: true }]
    property var aimPlayers: [{}, {}]
    property var aimConfiguration: ({ player: {}, configured: false, surface: "main", deviceId: "" })
    property bool aimTestSupported: false
    property bool windowPointerSelected: false
    property var rawLiveValues: ({})
    property var aimPosition: ({ x: 0.5, y: 0.5, valid: false, outside: false })
    signal aimTestChanged()
    signal aimTestShortcut(int action, int steps)
    function draftCrosshairSize(player) { return 0 }
    function endAimPreview() {}
})";

} // namespace

void tst_InputSurfaceStates::init()
{
    // A new kit for every test function, because every test changes the model and the surface and
    // must not see another test's state.
    m_kit = std::make_unique<KitFixture>();
    // Published before the surface is created; a null result means the model's QML did not load,
    // and the unexpected warnings are shown as the reason.
    m_model = m_kit->publish(QStringLiteral("inputBindingModel"), kModel);
    QVERIFY2(m_model, qPrintable(m_kit->unexpectedWarnings()));
    // Images requested under the controller id come from ControllerArt; the engine takes ownership
    // of the provider.
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
    // The window is 1100 by 760, the width at which playerLimit expects the wide label.
    m_surface = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
InputBindingSurface { anchors.fill: parent; gameId: "igspc.gun-game" })",
                                                         QSize(1100, 760)));
    QVERIFY2(m_surface, qPrintable(m_kit->unexpectedWarnings()));
}

void tst_InputSurfaceStates::cleanup()
{
    // Cleared first so that nothing reaches the surface after the kit that owns it is gone.
    m_surface = nullptr;
    // Warnings are read before the reset because the fixture holds them, and checked after it, so
    // the kit is freed even when the check fails and returns early.
    const QString warnings = m_kit ? m_kit->unexpectedWarnings() : QString();
    m_kit.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_InputSurfaceStates::setConflicts(const QStringList &groups)
{
    QVariantList conflicts;
    // Each group becomes {id, player}, where player is the number after the first letter: "p3"
    // gives 3.
    for (const QString &group : groups)
        conflicts.append(QVariantMap{{"id", group}, {"player", group.mid(1).toInt()}});
    m_model->setProperty("pointerConflicts", conflicts);
    // Emits changed, as the model's own methods do after each change they make.
    QMetaObject::invokeMethod(m_model, "changed");
}

void tst_InputSurfaceStates::click(const QString &name)
{
    QQuickItem *target = item(name);
    // A hidden or disabled target fails the test with its name, instead of a click that does
    // nothing.
    QVERIFY2(target && target->isVisible() && target->isEnabled(), qPrintable(name));
    clickItem(target);
}

QStringList callsOf(QObject *model)
{
    // calls is a JavaScript array held in a var property, so it is converted before it is read as
    // a string list.
    return plain(model->property("calls")).toStringList();
}

// The flags are set before the model is called: a save and a close that the model reports within
// the call lead to the approval all the same.
void tst_InputSurfaceStates::reportsWithinTheCall()
{
    // The spy exists before the leave request, so an approval emitted during the save call is
    // counted.
    QSignalSpy approved(m_surface, SIGNAL(leaveApproved(QVariant)));
    // Dirty, so a leave first asks whether to save.
    m_model->setProperty("dirty", true);
    QMetaObject::invokeMethod(m_surface, "requestLeave", Q_ARG(QVariant, QVariant(QVariantMap{{"kind", "quit"}})));
    QObject *prompt = findByName(m_surface, QStringLiteral("inputSavePrompt"));
    QTRY_VERIFY(prompt->property("opened").toBool());
    QCOMPARE(item(QStringLiteral("inputSavePromptMessage"))->property("text").toString(),
             QStringLiteral("Save to this game's input profile."));
    // savePreview emits saveFinished and closeEditor emits editorClosed before they return, so the
    // approval is counted without any wait.
    QMetaObject::invokeMethod(m_surface, "resolvePreview", Q_ARG(QVariant, QStringLiteral("save")));
    QStringList calls = callsOf(m_model);
    // cancelLearning may appear anywhere in the list; only the save followed by the close is
    // checked.
    calls.removeAll(QStringLiteral("cancelLearning"));
    QCOMPARE(calls, (QStringList{"savePreview", "closeEditor"}));
    QCOMPARE(approved.count(), 1);
    // The approval carries the request that was made, of kind quit.
    QCOMPARE(plain(approved.first().first()).toMap().value("kind").toString(), QStringLiteral("quit"));
    QVERIFY(!prompt->property("visible").toBool());
    QVERIFY(!m_surface->property("waitingSave").toBool());
    // Not reset on approval: the host removes the surface.
    QVERIFY(m_surface->property("closingCore").toBool());
    // The pending route is cleared once the leave is approved.
    QVERIFY(routeKind(m_surface).isEmpty());
}

void tst_InputSurfaceStates::busyAndFailedPrompt()
{
    m_model->setProperty("dirty", true);
    QMetaObject::invokeMethod(m_surface, "requestLeave", Q_ARG(QVariant, QVariant(QVariantMap{{"kind", "back"}})));
    QObject *prompt = findByName(m_surface, QStringLiteral("inputSavePrompt"));
    QTRY_VERIFY(prompt->property("opened").toBool());
    QQuickItem *message = item(QStringLiteral("inputSavePromptMessage"));

    // Busy: the message says so, every answer waits, and so does any other leave.
    m_model->setProperty("busy", true);
    // With busy set, the prompt's message switches at once, with no wait.
    QCOMPARE(message->property("text").toString(), QStringLiteral("Saving, please wait."));
    for (const char *name : {"inputDiscard", "inputKeep", "inputSave"})
        QVERIFY(!item(QLatin1String(name))->isEnabled());
    // A keep answer and Escape are both ignored while busy: the prompt is still visible
    // afterwards.
    QMetaObject::invokeMethod(m_surface, "resolvePreview", Q_ARG(QVariant, QStringLiteral("keep")));
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QVERIFY(prompt->property("visible").toBool());
    // Busy is cleared before the save, because click requires an enabled button.
    m_model->setProperty("busy", false);

    // A failed save: the error in the prompt as plain text, the route kept, the wait over.
    m_model->setProperty("saveFails", true);
    // With saveFails set, savePreview writes coreError with markup and returns without emitting
    // saveFinished.
    click(QStringLiteral("inputSave"));
    QCOMPARE(message->property("text").toString(), QStringLiteral("<b>Input service stopped</b>"));
    // Plain text, so the markup is shown as characters and not rendered.
    QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(!m_surface->property("waitingSave").toBool());
    // The route stays back, so a later answer can still leave the page.
    QCOMPARE(routeKind(m_surface), QStringLiteral("back"));
    QCOMPARE(item(QStringLiteral("inputStatusText"))->property("text").toString(), QStringLiteral("<b>Input service stopped</b>"));
    // The same error appears in the status line, in the warning colour.
    QCOMPARE(colorOf(item(QStringLiteral("inputStatusText")), "color"), themeColor(m_kit->singleton("Theme"), "warning"));
    // Escape keeps editing.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    // Escape now closes the prompt and drops the pending route.
    QTRY_VERIFY(!prompt->property("visible").toBool());
    QVERIFY(routeKind(m_surface).isEmpty());
}

void tst_InputSurfaceStates::playerLimit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("realCore");
    QTest::addColumn<QString>("shownIn"); // the label that shows, or ""

    // p1 and p3 without p2: the limit follows the highest player, 3.
    QTest::newRow("wide, 3 players") << 1100 << QStringList{"cabinet", "p1", "p3"} << true << "inputPlayerLimit";
    // At 1000 wide the compact label is used instead of the wide one.
    QTest::newRow("narrow, 2 players") << 1000 << QStringList{"cabinet", "p1", "p2"} << true << "inputCompactPlayerLimit";
    QTest::newRow("one player") << 1100 << QStringList{"cabinet", "p1"} << true << "";
    // With realCore false both labels stay hidden, even with two players.
    QTest::newRow("preview") << 1100 << QStringList{"cabinet", "p1", "p2"} << false << "";
}

void tst_InputSurfaceStates::playerLimit()
{
    QFETCH(int, width);
    QFETCH(QStringList, groups);
    QFETCH(bool, realCore);
    QFETCH(QString, shownIn);

    // The window is resized before the model changes, so the label choice follows the new width.
    m_kit->window()->resize(QSize(width, 760));
    QVariantList entries;
    for (const QString &group : groups)
        entries.append(QVariantMap{{"id", group}, {"name", group}});
    m_model->setProperty("bindingGroups", entries);
    m_model->setProperty("realCore", realCore);
    QMetaObject::invokeMethod(m_model, "changed");
    // Both labels are checked in every row: only the named one shows, or neither when shownIn is
    // empty.
    for (const char *label : {"inputPlayerLimit", "inputCompactPlayerLimit"}) {
        QQuickItem *shown = item(QLatin1String(label));
        // QTRY, because visibility follows the resize and the model change and may settle later.
        QTRY_COMPARE(shown->isVisible(), shownIn == QLatin1String(label));
        // The expected number is the digits of the last group, so each row lists its highest group
        // last: "p3" gives 3P.
        if (shown->isVisible())
            QCOMPARE(shown->property("text").toString(),
                     QStringLiteral("Current configuration: up to %1P").arg(groups.last().mid(1)));
    }
}

void tst_InputSurfaceStates::runningGame_data()
{
    QTest::addColumn<bool>("learning");
    QTest::addColumn<QString>("footer");
    QTest::newRow("learning in the overlay") << true
                                             << "Save to apply bindings. Use the in-game overlay to learn controller inputs.";
    QTest::newRow("no learning") << false
                                 << "Save to apply bindings to the running game. Stop the game to learn a controller input.";
}

void tst_InputSurfaceStates::runningGame()
{
    QFETCH(bool, learning);
    QFETCH(QString, footer);

    // Before the game runs, the footer asks the user to save or discard on leaving.
    QCOMPARE(item(QStringLiteral("inputFooterHint"))->property("text").toString(),
             QStringLiteral("Save or discard your changes when leaving this page."));
    // The footer text follows these property changes at once; no wait is needed before reading it.
    m_model->setProperty("runningCore", true);
    m_model->setProperty("runningLearningSupported", learning);
    // Two regional targets, so the copy button is present; below it is expected visible but
    // disabled while the game runs.
    m_model->setProperty("regionalTargetCount", 2);
    QCOMPARE(item(QStringLiteral("inputFooterHint"))->property("text").toString(), footer);
    QQuickItem *restore = item(QStringLiteral("restoreInputDefaults"));
    QQuickItem *regions = item(QStringLiteral("applyAllRegions"));
    QVERIFY(restore->isVisible() && !restore->isEnabled());
    QVERIFY(regions->isVisible() && !regions->isEnabled());
    // The disabled buttons explain themselves on hover.
    hover(restore);
    QTRY_COMPARE(shownToolTip(m_kit->window()), QStringLiteral("Stop the game before restoring all input settings."));
    hover(regions);
    QTRY_COMPARE(shownToolTip(m_kit->window()), QStringLiteral("Save your changes and stop the game before copying bindings."));
    // The pointer is moved off the buttons so no tooltip stays open.
    moveAway(m_kit->window());
}

void tst_InputSurfaceStates::clearPlayer()
{
    // The cabinet group has no player number, so the clear button is hidden.
    m_model->setProperty("group", "cabinet");
    QVERIFY(!item(QStringLiteral("clearPlayerBindings"))->isVisible());
    m_model->setProperty("group", "p2");
    QQuickItem *button = item(QStringLiteral("clearPlayerBindings"));
    QVERIFY(button->isVisible());
    // P2 comes from the group id p2.
    QCOMPARE(button->property("text").toString(), QStringLiteral("Clear P2 bindings…"));
    click(QStringLiteral("clearPlayerBindings"));
    QObject *dialog = findByName(m_surface, QStringLiteral("clearPlayerBindingsDialog"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Clear P2 bindings?"));
    // Another group meanwhile: the dialog refuses.
    m_model->setProperty("group", "p3");
    QVERIFY(!item(QStringLiteral("confirmClearPlayerBindings"))->isEnabled());
    m_model->setProperty("group", "p2");
    // A refused clear leaves the dialog open, although the model is still called.
    m_model->setProperty("clearResult", false);
    click(QStringLiteral("confirmClearPlayerBindings"));
    QVERIFY(dialog->property("visible").toBool());
    m_model->setProperty("clearResult", true);
    click(QStringLiteral("confirmClearPlayerBindings"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    // Two calls, both for p2, one per confirm.
    QCOMPARE(callsOf(m_model).filter(QStringLiteral("clearPlayer:")), (QStringList{"clearPlayer:p2", "clearPlayer:p2"}));
}

void tst_InputSurfaceStates::askedOncePerSet()
{
    setConflicts({"p1", "p3"});
    // The key is built from the surface's gameId and is ready at once, before the dialog appears.
    QCOMPARE(m_surface->property("pointerConflictKey").toString(), QStringLiteral("igspc.gun-game|p1,p3"));
    // Not at once: 80 ms after the change.
    QVERIFY(!dialog()->property("visible").toBool());
    // QTRY waits out the delay before the question opens.
    QTRY_VERIFY(dialog()->property("opened").toBool());
    QCOMPARE(item("pointerConflictText")->property("text").toString(),
             QStringLiteral("System-cursor bindings for P1, P3 may also respond to independent mice."));
    // presentedPointerConflict holds the key of the set last asked about.
    QCOMPARE(m_surface->property("presentedPointerConflict").toString(), QStringLiteral("igspc.gun-game|p1,p3"));
    QVERIFY(m_surface->property("confirmationVisible").toBool());

    click(QStringLiteral("keepConflictingPointers"));
    QTRY_VERIFY(!dialog()->property("visible").toBool());
    // The same set is not asked about again, whatever else changes.
    QMetaObject::invokeMethod(m_model, "changed");
    QMetaObject::invokeMethod(m_surface, "activateEditor");
    // 200 ms is well past the 80 ms delay, so a second question would have opened by now.
    QTest::qWait(200);
    QVERIFY(!dialog()->property("visible").toBool());

    // Another set is.
    setConflicts({"p1"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
    click(QStringLiteral("keepConflictingPointers"));
    QTRY_VERIFY(!dialog()->property("visible").toBool());

    // Gone and back: asked again.
    setConflicts({});
    // With no conflicts the presented key empties at once, so the same set counts as new when it
    // returns.
    QCOMPARE(m_surface->property("presentedPointerConflict").toString(), QString());
    setConflicts({"p1"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
}

void tst_InputSurfaceStates::deferredWhileAsking()
{
    m_model->setProperty("dirty", true);
    QMetaObject::invokeMethod(m_surface, "requestLeave", Q_ARG(QVariant, QVariant(QVariantMap{{"kind", "back"}})));
    QObject *prompt = findByName(m_surface, QStringLiteral("inputSavePrompt"));
    QTRY_VERIFY(prompt->property("opened").toBool());
    // The conflicts arrive while the save prompt is still open.
    setConflicts({"p2"});
    // Waits past the delay: the question must not open, and no key is marked as presented, so the
    // question is not lost.
    QTest::qWait(200);
    QVERIFY(!dialog()->property("visible").toBool());
    QCOMPARE(m_surface->property("presentedPointerConflict").toString(), QString());
    // Asked once the prompt is answered.
    QMetaObject::invokeMethod(m_surface, "resolvePreview", Q_ARG(QVariant, QStringLiteral("keep")));
    // The deferred question opens once the prompt has been answered.
    QTRY_VERIFY(dialog()->property("opened").toBool());
    // And never while it shows, a leave is ignored.
    QMetaObject::invokeMethod(m_surface, "requestLeave", Q_ARG(QVariant, QVariant(QVariantMap{{"kind", "back"}})));
    QVERIFY(!prompt->property("visible").toBool());
}

void tst_InputSurfaceStates::closesWhenConflictsGo()
{
    setConflicts({"p1"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
    setConflicts({});
    // Emptying the set closes the open question with no answer given.
    QTRY_VERIFY(!dialog()->property("visible").toBool());
}

void tst_InputSurfaceStates::clearAnswer_data()
{
    QTest::addColumn<bool>("result");
    QTest::newRow("cleared, closes") << true;
    QTest::newRow("refused, stays") << false;
}

void tst_InputSurfaceStates::clearAnswer()
{
    QFETCH(bool, result);
    // Set before the question opens, so the clear call returns this value.
    m_model->setProperty("clearResult", result);
    setConflicts({"p1", "p3"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
    click(QStringLiteral("clearConflictingSystemPointers"));
    // The button passes every conflicting group to the model in one call.
    QVERIFY(plain(m_model->property("calls")).toStringList().contains(QStringLiteral("clear:p1,p3")));
    // A true result closes the dialog; a false one leaves it open.
    QTRY_COMPARE(dialog()->property("visible").toBool(), !result);
}

void tst_InputSurfaceStates::setUpDevice()
{
    setConflicts({"p2", "p3"});
    QTRY_VERIFY(dialog()->property("opened").toBool());
    // Calls are emptied after the dialog opens, so only the calls the button makes are checked.
    m_model->setProperty("calls", QVariantList());
    click(QStringLiteral("configureConflictingPointer"));
    QTRY_VERIFY(!dialog()->property("visible").toBool());
    const QStringList calls = plain(m_model->property("calls")).toStringList();
    // The first conflicting group, p2, is selected, and the device selection is reset with an
    // empty id.
    QVERIFY2(calls.contains(QStringLiteral("setGroup:p2")) && calls.contains(QStringLiteral("selectDevice:")),
             qPrintable(calls.join(",")));
    QCOMPARE(m_model->property("group").toString(), QStringLiteral("p2"));
    // deviceId is empty afterwards, so the model's deviceReady is false.
    QCOMPARE(m_model->property("deviceId").toString(), QString());
    // The aiming dialog is made on the next turn.
    QTRY_VERIFY(m_surface->property("aimingDialog").value<QObject *>());
}

QTEST_MAIN(tst_InputSurfaceStates)
#include "tst_inputsurfacestates.moc"
