// What the self-test step functions share, on the real pages: the shell's state and checks, each
// passing on the interface as it is and failing on one injected fault, the window's forwarders,
// and the binding editor's layout checks on the real editor over the model's preview.
#include "controllerart.h"
#include "gamelibrarymodel.h"
#include "inputbindingmodel.h"
#include "kitfixture.h"
#include "librarytestsupport.h"
#include "settingsmodel.h"
#include "settingstestsupport.h"
#include "shellfixture.h"
#include "shellscenarios.h"
#include "systemmodel.h"

#include <QElapsedTimer>
#include <QQmlContext>
#include <QTest>

using namespace orvanel;
using namespace librarytest;
using orvanel::selftest::sendPointerActions;
using orvanel::selftest::smokePointerActions;

namespace {

// Real controls beside the step utilities. "outlinedOnClick" draws its outline for any focus,
// a mouse click included; "stuckFrame" gets its focus frame forced on by the test.
const QByteArray kControls = R"(
import QtQuick
import QtQuick.Layouts
import Orvanel
Item {
    id: root
    property alias steps: steps
    function findItem(item, name) { return null }
    SelfTestSteps { id: steps; shell: root }
    // Away from the corner, where the pointer rests.
    ColumnLayout {
        x: 40
        y: 40
        AppButton { objectName: "button"; text: "Button" }
        AppCheckBox { objectName: "checkBox"; text: "Check box" }
        AppSwitch { objectName: "switch"; text: "Switch" }
        AppSlider { objectName: "slider" }
        AppComboBox { objectName: "comboBox"; model: ["One", "Two", "Three", "Four"] }
        AppButton {
            id: outlined
            objectName: "outlinedOnClick"
            text: "Outlined"
            background: Rectangle { border.width: outlined.activeFocus ? 2 : 1; border.color: "gray" }
        }
        AppCheckBox { objectName: "stuckFrame"; text: "Stuck" }
    }
}
)";

QVariant callSteps(QObject *root, const char *function, const QVariantList &arguments)
{
    return call(qvariant_cast<QObject *>(root->property("steps")), function, arguments);
}

} // namespace

class tst_SelfTestSteps : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    // The shell carries the state of the steps under the names the scenarios use, at their
    // starting values.
    void stateProperties_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("initial");
        const QVariant empty = QVariantMap();
        const QVariant none = QVariant::fromValue(nullptr);
        const QList<std::pair<const char *, QVariant>> rows{
            {"smokeFavoriteBefore", false}, {"smokeMinimizeBefore", true}, {"smokeVolumeBefore", 0.8},
            {"smokeSpeedBefore", 100}, {"smokeListScroll", 0.0}, {"expandedDeviceSectionHeight", 0.0},
            {"captureDeviceSectionHeight", 0.0}, {"firstUseCheckInstallation", false}, {"firstUseCheckHotkeys", false},
            {"inputSummaryChecks", empty}, {"coreRefreshChecks", none}, {"entryFlashChecks", none},
            {"toolsPollChecks", none}, {"viperLaunchCheck", empty}, {"settingsPollCheck", none},
            {"sd1InputReadyAt", 0.0}, {"cardSmoke", empty}, {"cardPerf", empty}, {"racingSmoke", empty},
            {"navigationStateChecks", none}, {"gridCheck", empty}, {"overlaySmokeEditor", none}};
        for (const auto &[name, initial] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << initial;
    }

    void stateProperties()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, initial);
        ShellFixture fixture;
        QVERIFY(fixture.load());
        const QVariant value = plain(fixture.shell()->property(name.toLatin1()));
        if (initial.metaType() == QMetaType::fromType<std::nullptr_t>())
            QVERIFY2(value.isNull(), qPrintable(name));
        else
            QCOMPARE(value.toString(), initial.toString());
        if (initial.typeId() == QMetaType::QVariantMap)
            QCOMPARE(value.toMap(), QVariantMap());
        // The steps write it through the shell.
        const QVariant written = initial.typeId() == QMetaType::Bool ? QVariant(!initial.toBool()) : QVariant(7);
        QVERIFY(fixture.shell()->setProperty(name.toLatin1(), written));
        QCOMPARE(plain(fixture.shell()->property(name.toLatin1())).toString(), written.toString());
    }

    // The focus decoration follows the keyboard-navigation policy on the kit's controls, in both
    // navigation modes; an outline drawn on a mouse focus, or a frame that stays on, fails.
    void focusDecorations_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<bool>("valid");
        for (const bool keyboard : {false, true}) {
            const char *mode = keyboard ? "keyboard" : "pointer";
            for (const char *control : {"button", "checkBox", "switch", "slider", "comboBox"})
                QTest::addRow("%s, %s", control, mode) << control << keyboard << true;
            QTest::addRow("outline on a click, %s", mode) << "outlinedOnClick" << keyboard << false;
            QTest::addRow("frame stuck on, %s", mode) << "stuckFrame" << keyboard << false;
        }
    }

    void focusDecorations()
    {
        QFETCH(QString, control);
        QFETCH(bool, keyboard);
        QFETCH(bool, valid);
        KitFixture kit;
        QObject *root = kit.create(kControls, QSize(500, 500));
        QVERIFY(root);
        kit.setKeyboardNavigation(keyboard);
        QCOMPARE(kit.singleton("Theme")->property("keyboardNavigation").toBool(), keyboard);
        QQuickItem *item = itemByName(root, control);
        QVERIFY(item);
        if (control == QLatin1String("stuckFrame"))
            itemByName(item, QStringLiteral("keyboardFocusFrame"))->setVisible(true);
        QCOMPARE(callSteps(root, "smokeFocusControl", {QVariant::fromValue<QObject *>(item)}).toBool(), valid);
        QVERIFY(!callSteps(root, "smokeFocusControl", {QVariant::fromValue<QObject *>(nullptr)}).toBool());
    }

    // The programmatic user actions set the control's state, then emit its user signal, once,
    // so that a page reacts as to a person.
    void userActions_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("click") << QByteArray("Steps.click(button)") << "clicked";
        QTest::newRow("trigger an action") << QByteArray("Steps.click(action)") << "triggered";
        QTest::newRow("toggle") << QByteArray("Steps.toggle(check, true)") << "clicked:true";
        QTest::newRow("choose") << QByteArray("Steps.choose(combo, 2)") << "activated:2:2";
        QTest::newRow("slide") << QByteArray("Steps.slide(slider, 0.25)") << "moved:0.25";
        QTest::newRow("edit, finished") << QByteArray("Steps.edit(field, \"Rock\")") << "finished:Rock";
        QTest::newRow("edit, typed") << QByteArray("Steps.edit(field, \"Ro\", false)") << "edited:Ro";
        QTest::newRow("zone") << QByteArray("Steps.clickZone(diagram, \"start\")") << "zone:start";
        QTest::newRow("keyboard focus") << QByteArray("Steps.focusBy(field, true)") << "focus:true";
    }

    void userActions()
    {
        QFETCH(QByteArray, action);
        QFETCH(QString, expected);
        KitFixture kit;
        QObject *root = kit.create(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "qrc:/qt/qml/Orvanel/ui/selftest/StepUtilities.js" as Steps
Item {
    id: root
    anchors.fill: parent
    property var log: []
    function note(entry) { log = log.concat([entry]) }
    function run() { )" + action + R"( }
    Action { id: action; onTriggered: root.note("triggered") }
    ColumnLayout {
        x: 40
        y: 40
        AppButton { id: button; text: "Button"; onClicked: root.note("clicked") }
        AppCheckBox { id: check; text: "Check"; onClicked: root.note("clicked:" + checked) }
        AppComboBox { id: combo; model: ["A", "B", "C"]; onActivated: index => root.note("activated:" + index + ":" + currentIndex) }
        AppSlider { id: slider; onMoved: root.note("moved:" + value) }
        AppTextField {
            id: field
            onEditingFinished: root.note("finished:" + text)
            onTextEdited: root.note("edited:" + text)
            onActiveFocusChanged: if (activeFocus) root.note("focus:" + (focusReason === Qt.TabFocusReason))
        }
        Item { id: diagram; signal zoneClicked(string zone); onZoneClicked: zone => root.note("zone:" + zone) }
    }
})",
                                   QSize(500, 500));
        QVERIFY(root);
        call(root, "run");
        QCOMPARE(plain(root->property("log")).toStringList(), QStringList{expected});
    }

    // The smoke run presses a spin box's up indicator at one tick and releases it at the next, and
    // how long that lasts is the machine's business: with the event loop running meanwhile, the
    // box's own repeat makes one step, none or several, and the check holds for each. A value the
    // steps cannot have made fails it.
    void spinSteps_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("setAfter"); // 0: left as the box made it
        QTest::addColumn<bool>("passes");
        for (const int hold : {0, 150, 350, 450, 700})
            QTest::addRow("held %d ms", hold) << hold << 0 << true;
        QTest::newRow("below the start") << 0 << 95 << false;
        QTest::newRow("between two steps") << 700 << 103 << false;
    }

    void spinSteps()
    {
        QFETCH(int, holdMs);
        QFETCH(int, setAfter);
        QFETCH(bool, passes);
        KitFixture kit;
        QObject *root = kit.create(R"(
import QtQuick
import Orvanel
import "qrc:/qt/qml/Orvanel/ui/selftest/StepUtilities.js" as Steps
Item {
    anchors.fill: parent
    function check() { return Steps.spinSteppedUp(spin, 100) }
    AppSpinBox { id: spin; objectName: "spin"; x: 40; y: 40; from: 5; to: 500; stepSize: 5; value: 100 }
}
)",
                                   QSize(400, 300));
        QVERIFY(root);
        QQuickItem *spin = itemByName(root, QStringLiteral("spin"));
        QVERIFY(spin);
        auto *up = qvariant_cast<QObject *>(spin->property("up"));
        auto *indicator = up ? qvariant_cast<QQuickItem *>(up->property("indicator")) : nullptr;
        QVERIFY(indicator);
        const QPoint point = indicator->mapToScene(QPointF(indicator->width() / 2, indicator->height() / 2)).toPoint();
        QTest::mousePress(kit.window(), Qt::LeftButton, {}, point);
        QVERIFY(up->property("pressed").toBool());
        QTest::qWait(holdMs);
        QTest::mouseRelease(kit.window(), Qt::LeftButton, {}, point);
        if (setAfter)
            spin->setProperty("value", setAfter);
        QCOMPARE(call(root, "check").toBool(), passes);
    }

    // The smoke run's speed-limit round (its phases 16 to 18, global steps 159 to 161) on the
    // settings page over the real settings model, each phase followed by the pointer actions the
    // run sends after it: a press on the increase button after phase 16, the release after phase
    // 17. The release comes when the machine gets to it, with the event loop running meanwhile:
    // before the box's first repeat, or after it, when the repeat's write has rebuilt the row and
    // the box that phase 17 finds is a new one that no press holds. A box that nothing pressed
    // and nothing stepped, or one showing a value the steps cannot make, fails phase 17.
    void speedLimitRound_data()
    {
        QTest::addColumn<bool>("press");
        QTest::addColumn<int>("releaseMs");
        QTest::addColumn<int>("shownBefore"); // a value the box shows before phase 17; 0: its own
        QTest::addColumn<bool>("passes");
        for (const int release : {150, 450, 700})
            QTest::addRow("released %d ms after the press", release) << true << release << 0 << true;
        QTest::newRow("never pressed") << false << 450 << 0 << false;
        QTest::newRow("off the step grid") << true << 150 << 103 << false;
        QTest::newRow("below the start") << true << 150 << 95 << false;
    }

    void speedLimitRound()
    {
        QFETCH(bool, press);
        QFETCH(int, releaseMs);
        QFETCH(int, shownBefore);
        QFETCH(bool, passes);
        // The run's own tick: the next phase is called one interval after the last.
        constexpr int kTickMs = 180;
        constexpr int kRound = 143;
        const QString spinName = QStringLiteral("settingInput:emulation.speedLimit");
        FreshConfigRoot config;
        SettingsModel settings;
        QQmlEngine::setObjectOwnership(&settings, QQmlEngine::CppOwnership);
        ShellFixture fixture;
        fixture.kit().engine().rootContext()->setContextProperty(QStringLiteral("settingsModel"), &settings);
        QVERIFY(fixture.load());
        // Where phase 15 leaves the round: the settings page on its emulation rows.
        call(fixture.shell(), "navigate", {QStringLiteral("settings")});
        call(fixture.shell(), "openFixtureSettings");
        settings.setCurrentCategory(QStringLiteral("Emulation"));
        QTRY_VERIFY(fixture.item(spinName + QStringLiteral(":increase"))
                    && fixture.item(spinName + QStringLiteral(":increase"))->isVisible());
        // The run's pointer waits for the page's push transition too: the stack drops presses.
        QTRY_VERIFY(!call(fixture.shell(), "pageStackBusy").toBool());
        const auto phase = [&](int k) { return call(fixture.shell(), "smokeControlsStep", {k, false}).toBool(); };
        const auto actionsAfter = [&](int k) { return sendPointerActions(fixture.window(), smokePointerActions(kRound + k)); };

        QVERIFY(phase(16));
        QElapsedTimer clock;
        clock.start();
        if (press)
            QVERIFY(actionsAfter(16));
        while (clock.elapsed() < releaseMs)
            QTest::qWait(10);
        if (shownBefore)
            fixture.item(spinName)->setProperty("value", shownBefore);
        QCOMPARE(phase(17), passes);
        if (!passes)
            return;
        QVERIFY(actionsAfter(17));
        const qint64 released = clock.elapsed();
        while (clock.elapsed() < released + kTickMs)
            QTest::qWait(10);
        const QVariant stepped = fixture.item(spinName)->property("value");
        QVERIFY2(phase(18), qPrintable(stepped.toString()));
        QVERIFY(stepped.toInt() > 100);
        QVERIFY(actionsAfter(18));
        QCOMPARE(fixture.kit().unexpectedWarnings(), QString());
    }

    // The library as the smoke scenario leaves it (one favourite IGS game found by "Rock") on the
    // real shell and library, and its list's scroll-bar gutter.
    void libraryChecks()
    {
        LibraryEnvironment environment;
        environment.replaceSampleCores();
        std::unique_ptr<CoreManager> cores = environment.manager();
        QVariantList igs{entry("igspc.rf4-e201cn", "Rock Fighters 4"), entry("igspc.rf5", "Raiden Fighters")};
        for (int i = 0; i < 30; ++i)
            igs << entry(QStringLiteral("igspc.filler-%1").arg(i), QStringLiteral("Filler %1").arg(i));
        cores->useNativeSystem("igspc", igs);
        cores->useNativeSystem("konami-viper", {entry("konami-viper.wcombat", "World Combat")});
        SystemModel systems(cores.get());
        GameLibraryModel library(cores.get());
        ShellFixture fixture;
        QQmlContext *context = fixture.kit().engine().rootContext();
        for (QObject *object : {static_cast<QObject *>(cores.get()), static_cast<QObject *>(&systems),
                                static_cast<QObject *>(&library)})
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty("coreManager", cores.get());
        context->setContextProperty("systemModel", &systems);
        context->setContextProperty("gameLibraryModel", &library);
        QVERIFY(fixture.load());
        QQuickItem *browser = fixture.item("libraryBrowser");
        QTRY_VERIFY(!browser->property("selectedGameId").toString().isEmpty());

        // The gutter holds with a list long enough to scroll; a wider bar covers the rows.
        QTRY_VERIFY(fixture.item("gameList")->property("count").toInt() > 20);
        QVERIFY(call(fixture.shell(), "gameListGutterValid").toBool());
        QQuickItem *bar = fixture.item("gameListScrollBar");
        bar->setWidth(20);
        QVERIFY(!call(fixture.shell(), "gameListGutterValid").toBool());
        bar->setWidth(12);
        QVERIFY(call(fixture.shell(), "gameListGutterValid").toBool());

        QVERIFY(!call(fixture.shell(), "libraryMemoryIntact").toBool());
        library.toggleFavorite("igspc.rf4-e201cn");
        QQuickItem *picker = fixture.item("systemPicker");
        int igsIndex = -1;
        QVERIFY(QMetaObject::invokeMethod(picker, "indexOfValue", Q_RETURN_ARG(int, igsIndex), Q_ARG(QVariant, "igspc")));
        picker->setProperty("currentIndex", igsIndex);
        QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, igsIndex));
        fixture.item("favoriteFilter")->setProperty("checked", true);
        call(fixture.shell(), "setSearch", {"Rock"});
        call(browser, "selectGame", {"igspc.rf4-e201cn"});
        QTRY_COMPARE(fixture.item("gameList")->property("count").toInt(), 1);
        QVERIFY(call(fixture.shell(), "libraryMemoryIntact").toBool());
        fixture.item("favoriteFilter")->setProperty("checked", false);
        QVERIFY(!call(fixture.shell(), "libraryMemoryIntact").toBool());
        fixture.item("favoriteFilter")->setProperty("checked", true);

        // The system picker's popup rows, open and then faded.
        QVERIFY(!call(fixture.shell(), "popupRowsIntact", {"systemPicker"}).toBool());
        QVERIFY(call(fixture.window(), "openCombo", {"systemPicker"}).toBool());
        QTRY_VERIFY(call(fixture.shell(), "popupRowsIntact", {"systemPicker"}).toBool());
        QObject *list = qvariant_cast<QObject *>(qvariant_cast<QObject *>(picker->property("popup"))->property("contentItem"));
        QQuickItem *row = nullptr;
        QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 1)));
        row->setOpacity(0.5);
        QVERIFY(!call(fixture.shell(), "popupRowsIntact", {"systemPicker"}).toBool());
        QCOMPARE(fixture.kit().unexpectedWarnings(), QString());
    }

    // The fixture settings page opens with the asked scope, past the guards of ordinary routes.
    void fixtureSettings_data()
    {
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("scopeId");
        QTest::newRow("defaults") << QVariantList() << "global" << "";
        QTest::newRow("a system") << QVariantList{"system", "konami-viper"} << "system" << "konami-viper";
    }

    void fixtureSettings()
    {
        QFETCH(QVariantList, arguments);
        QFETCH(QString, scope);
        QFETCH(QString, scopeId);
        ShellFixture fixture;
        QVERIFY(fixture.load());
        call(fixture.shell(), "openFixtureSettings", arguments);
        QTRY_COMPARE(fixture.currentPage()->objectName(), QStringLiteral("settingsPage"));
        QCOMPARE(fixture.currentPage()->property("settingScope").toString(), scope);
        QCOMPARE(fixture.currentPage()->property("settingScopeId").toString(), scopeId);
        QCOMPARE(fixture.section(), QStringLiteral("settings"));
    }

    // The window's step functions forward to the shell's; one the shell lacks fails with a line
    // naming it. The navigation-state steps 3, 6, 11 and 14 first ask the window to close (the
    // step itself fails here: the fixture has no library).
    void windowForwarders_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("trayCalls");
        QTest::newRow("step 2: no close") << 2 << QStringList();
        QTest::newRow("step 3: close first") << 3 << QStringList{"requestClose"};
        QTest::newRow("step 14: close first") << 14 << QStringList{"requestClose"};
    }

    void windowForwarders()
    {
        QFETCH(int, step);
        QFETCH(QStringList, trayCalls);
        ShellFixture fixture;
        QObject *tray = fixture.publish("trayController", standins::tray);
        QVERIFY(fixture.load());
        QCOMPARE(call(fixture.window(), "navigationStateSmokeStep", {step}), QVariant(false));
        QCOMPARE(plain(tray->property("calls")).toStringList(), trayCalls);

        QVariant answer;
        QTest::ignoreMessage(QtWarningMsg, "Self-test step function missing from this build: noSuchSmokeStep");
        QVERIFY(QMetaObject::invokeMethod(fixture.window(), "__step", Q_RETURN_ARG(QVariant, answer),
                                          Q_ARG(QVariant, "noSuchSmokeStep"), Q_ARG(QVariant, QVariantList())));
        QCOMPARE(answer, QVariant(false));

        // A function the shell has answers through the same forwarding.
        QVERIFY(QMetaObject::invokeMethod(fixture.window(), "__step", Q_RETURN_ARG(QVariant, answer),
                                          Q_ARG(QVariant, "currentObjectName"), Q_ARG(QVariant, QVariantList())));
        QCOMPARE(answer.toString(), fixture.currentPage()->objectName());
    }

    // The update presentation steps judge the title bar's status item: the real one passes every
    // step that sets its inputs, one that counts an uninstalled core, keeps a current core or
    // lets the application update hide the cores' fails where it shows.
    void updatePresentation_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("failsAt"); // -1: passes

        QTest::newRow("the real status") << QByteArray("UpdateStatus {}") << -1;
        QTest::newRow("an uninstalled core counts")
            << QByteArray("UpdateStatus { readonly property bool visible: appUpdate || catalog.length > 0 }") << 0;
        QTest::newRow("the application hides the cores")
            << QByteArray("UpdateStatus { readonly property var coreUpdates: appUpdate || installed.length === 0 ? [] "
                          ": catalog.filter(row => row.status === \"available\") }")
            << 2;
        QTest::newRow("a current core stays listed")
            << QByteArray("UpdateStatus { readonly property var coreUpdates: installed.length === 0 ? [] "
                          ": catalog.filter(row => row.status !== \"staleSource\") }")
            << 3;
    }

    void updatePresentation()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, failsAt);
        KitFixture kit;
        QObject *root = kit.create(R"(
import QtQuick
import Orvanel
Item {
    id: root
    property alias steps: steps
    property alias status: status
    readonly property Item currentPage: null
    function findItem(item, name) { return null }
    UpdateSteps { id: steps; shell: root; appUpdatePage: null; packageManagerPage: null }
    )" + status.replace("UpdateStatus {", "UpdateStatus { id: status; ") + R"(
})");
        QVERIFY2(root, qPrintable(kit.unexpectedWarnings()));
        QObject *statusItem = qvariant_cast<QObject *>(root->property("status"));
        int failed = -1;
        for (int step : {0, 1, 2, 3, 4, 9}) {
            if (callSteps(root, "updatePresentationCheckStep", {step, QVariant::fromValue(statusItem)}).toInt() != 1) {
                failed = step;
                break;
            }
        }
        QCOMPARE(failed, failsAt);
    }

    // The release notes the update page renders: seven blocks with the bold label, and no image
    // from outside; a page whose notes view ignores its updater fails.
    void updateNotes_data()
    {
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<int>("result");
        QTest::newRow("the page's notes") << QByteArray("page.updater ? page.updater.notes : \"\"") << 1;
        QTest::newRow("notes of their own") << QByteArray("\"## Notes\"") << 0;
    }

    void updateNotes()
    {
        QFETCH(QByteArray, notes);
        QFETCH(int, result);
        KitFixture kit;
        QObject *root = kit.create(R"(
import QtQuick
import Orvanel
Item {
    id: root
    property alias steps: steps
    readonly property Item currentPage: page
    function findItem(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findItem(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    UpdateSteps { id: steps; shell: root; appUpdatePage: null; packageManagerPage: null }
    Item {
        id: page
        objectName: "appUpdatePage"
        property var updater: null
        width: 400
        ReleaseNotes { objectName: "applicationReleaseNotes"; width: 400; notes: )" + notes + R"( }
    }
})");
        QVERIFY2(root, qPrintable(kit.unexpectedWarnings()));
        QCOMPARE(callSteps(root, "updatePresentationCheckStep", {6, QVariant::fromValue(root)}).toInt(), result);
    }

    // The editor's layout checks on the real binding editor over the model's preview: they
    // pass as it lays out, wide and narrow, and fail when one part is moved out of place.
    void editorChecks_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("property"); // grown by 90 pixels
        QTest::newRow("device header") << "inputDeviceHeaderValid" << "inputDeviceHeading" << QByteArray("height");
        QTest::newRow("rows") << "inputRowsValid" << "inputDeviceSelector" << QByteArray("height");
        QTest::newRow("toolbar") << "bindingToolbarValid" << "inputAppend" << QByteArray("height");
        QTest::newRow("columns") << "inputColumnsValid" << "inputActionsColumn" << QByteArray("width");
        QTest::newRow("columns: a badge beyond its flow") << "inputColumnsValid" << "inputActionBinding:p1.face.left:0"
                                                          << QByteArray("width");
    }

    void editorChecks()
    {
        QFETCH(QString, check);
        QFETCH(QString, fault);
        QFETCH(QByteArray, property);
        InputBindingModel model;
        // Two devices, as the scenarios' private pads give: the device picker shows.
        model.setPreviewDevices({QStringLiteral("sample-xbox"), QStringLiteral("sample-ps")});
        QVERIFY(model.openPreview(QStringLiteral("igspc.pm2008-m203cn")));
        KitFixture kit;
        kit.engine().rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), &model);
        kit.engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
        QObject *root = kit.create(R"(
import QtQuick
import Orvanel
Item {
    id: root
    anchors.fill: parent
    property alias steps: steps
    property alias page: page
    function findItem(item, name) { return null }
    SelfTestSteps { id: steps; shell: root }
    Item {
        id: page
        anchors.fill: parent
        InputBindingEditor { anchors.fill: parent; bindingModel: inputBindingModel }
    }
})",
                                   QSize(1100, 800));
        QVERIFY(root);
        QObject *page = qvariant_cast<QObject *>(root->property("page"));
        const QByteArray function = check.toLatin1();
        QTRY_VERIFY2(callSteps(root, function.constData(), {QVariant::fromValue(page)}).toBool(), function.constData());
        QQuickItem *moved = itemByName(page, fault);
        QVERIFY(moved);
        // Laid out again at the next polish; checked before it.
        moved->setProperty(property.constData(), moved->property(property.constData()).toReal() + 90);
        QVERIFY(!callSteps(root, function.constData(), {QVariant::fromValue(page)}).toBool());
        QCOMPARE(kit.unexpectedWarnings(), QString());
    }

    // The detail check on the binding page the shell opens for the PM2008 cabinet: it holds as
    // the page lays out and fails when one of the parts it watches is out of shape.
    void detailLayoutOnPage_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("sound") << QString() << QByteArray() << QVariant();
        QTest::newRow("group rail too wide") << "inputGroupRail" << QByteArray("width") << QVariant(230);
        QTest::newRow("scroll bar too wide") << "inputScrollBar" << QByteArray("width") << QVariant(16);
        QTest::newRow("binding button too tall") << "inputLearn" << QByteArray("height") << QVariant(40);
        QTest::newRow("binding buttons unequal") << "inputRemove" << QByteArray("width") << QVariant(20);
        QTest::newRow("device label not elided") << "inputBindingDevice:0" << QByteArray("elide") << QVariant(0);
        QTest::newRow("device label too wide") << "inputBindingDevice:0" << QByteArray("width") << QVariant(140);
        QTest::newRow("chip shows another label") << "inputBinding:0" << QByteArray("text") << QVariant("North");
    }

    void detailLayoutOnPage()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        InputBindingModel model;
        QQmlEngine::setObjectOwnership(&model, QQmlEngine::CppOwnership);
        ShellFixture fixture;
        fixture.kit().engine().rootContext()->setContextProperty(QStringLiteral("inputBindingModel"), &model);
        fixture.kit().engine().addImageProvider(QStringLiteral("controller"), new ControllerArt);
        QVERIFY(fixture.load());
        QCOMPARE(call(fixture.shell(), "openInput", {QStringLiteral("igspc.pm2008-m203cn")}), QVariant(true));
        model.selectDevice(QStringLiteral("sample-xbox"));
        QQuickItem *page = fixture.currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("inputBindingPage"));
        const QVariant pageArgument = QVariant::fromValue<QObject *>(page);
        QTRY_VERIFY(call(fixture.shell(), "inputDetailLayoutValid", {pageArgument}).toBool());
        if (!fault.isEmpty()) {
            QQuickItem *item = itemByName(page, fault);
            QVERIFY2(item, qPrintable(fault));
            // Laid out again at the next polish; checked before it.
            QVERIFY(item->setProperty(property.constData(), value));
            QVERIFY(!call(fixture.shell(), "inputDetailLayoutValid", {pageArgument}).toBool());
        }
        QCOMPARE(fixture.kit().unexpectedWarnings(), QString());
    }
};

QTEST_MAIN(tst_SelfTestSteps)
#include "tst_selfteststeps.moc"
