// The binding editor's model on a real input core: orvanel_mock_core as the input service of the
// "igspc" family, configured as the start-up code configures "--input-core". Opening, rows and
// key names from the core, learning a key and a device element, saving, and the device choice
// kept in the view preferences.

#include "fakerunningcore.h"
#include "frontenddocumentstore.h"
#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputservicefixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace orvanel;

namespace {

const QString kGame = QStringLiteral("igspc.gun-game");

QJsonObject learningPad(int id)
{
    QJsonObject device = inputtest::pad(id);
    device.insert("captured", true);
    device.insert("learn", QJsonObject{{"state", 2}, {"element", inputtest::element(1, 2)}, {"value", 1.0}});
    return device;
}

// The model with the mock core configured for "igspc" and its own preferences database.
class CoreModel
{
public:
    CoreModel()
        : service({{"ORVANEL_MOCK_SYSTEM", "igspc"}})
    {
        model.inputSession().client().setTimings(inputtest::testTimings());
        model.inputSession().live().setCatalogIntervalMs(50);
        model.setDocumentStorePath(folder.filePath(QStringLiteral("orvanel.db")));
        model.configureCore(service.program(), service.package(), service.state(), false, QStringLiteral("igspc"),
                            QString());
    }

    // Opens the game and waits until the editor is available; fails the test otherwise.
    void open()
    {
        QVERIFY(model.openPreview(kGame));
        QVERIFY(model.busy());
        QTRY_VERIFY_WITH_TIMEOUT(model.available() && !model.busy(), 20000);
        QVERIFY2(model.coreError().isEmpty(), qPrintable(model.coreError()));
    }

    void save()
    {
        QSignalSpy finished(&model, &InputBindingModel::saveFinished);
        model.savePreview();
        QVERIFY2(finished.wait(20000), qPrintable(model.coreError()));
        QVERIFY(!model.dirty());
    }

    QJsonArray savedBindings() const
    {
        QFile file(service.savedProfile(QStringLiteral("gun_game")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("bindings").toArray();
    }

    QTemporaryDir folder;
    inputtest::InputService service;
    InputBindingModel model;
};

bool hasBinding(const QJsonArray &bindings, const char *action, int kind, int index)
{
    for (const QJsonValue &value : bindings) {
        const QJsonObject binding = value.toObject();
        const QJsonObject element = binding.value("element").toObject();
        if (binding.value("action").toString() == QLatin1String(action) && element.value("kind").toInt() == kind
            && element.value("index").toInt() == index)
            return true;
    }
    return false;
}

// The payload stored under `key`, read with SQLite itself rather than through the store.
QJsonObject storedDocument(const QString &database, const QString &key)
{
    sqlite3 *db = nullptr;
    QJsonObject document;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT payload FROM documents WHERE key = ?1", -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray utf8 = key.toUtf8();
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                document = QJsonDocument::fromJson(
                               QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                          sqlite3_column_bytes(statement, 0)))
                               .object();
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return document;
}

} // namespace

class tst_InputBindingModelCore : public QObject
{
    Q_OBJECT

private slots:
    void opensThroughTheService();
    void learnsAKeyAndSaves();
    void refusedAndStaleKeys();
    void learnsADeviceElementAndSaves();
    void deviceControlsFollowTheirSources();
    void midiPort();
    void editorLifecycle();
    void liveRuntime();
    void liveRuntimeRefusesADevice();
    void storedDeviceChoice();
    void manualRoles();
    void eachOpeningFailureShowsItsOwnReason();
};

void tst_InputBindingModelCore::opensThroughTheService()
{
    CoreModel fixture;
    InputBindingModel &model = fixture.model;
    QVERIFY(model.realCore());
    QVERIFY(model.supportsPreview(kGame));
    QVERIFY(!model.supportsPreview("konami-viper.game"));
    fixture.open();
    QCOMPARE(model.gameId(), kGame);
    QCOMPARE(model.title(), QStringLiteral("GUN"));
    QCOMPARE(model.availableGroups().size(), 3);
    // "service" has no group: it is a player-one action, and the first of that group.
    QCOMPARE(model.group(), QStringLiteral("p1"));
    QCOMPARE(model.selectedId(), QStringLiteral("service"));
    model.setGroup("cabinet");
    QCOMPARE(model.selectedId(), QStringLiteral("coin"));
    QCOMPARE(model.selectedKey(), QStringLiteral("5"));
    QCOMPARE(model.selectedBindings(), QStringList({"core/0"}));
    QCOMPARE(model.selectedKind(), 0);
    QVERIFY(model.canSetKey());
    const QVariantList choices = model.keyChoices();
    QCOMPARE(choices.first().toMap().value("name").toString(), QStringLiteral("Unbound"));
    const QVariantMap coin = model.bindingDetails().value(0).toMap();
    QCOMPARE(coin.value("label").toString(), QStringLiteral("5"));
    QCOMPARE(coin.value("keyboard").toBool(), true);
    QCOMPARE(coin.value("available").toBool(), true);

    model.setGroup("p1");
    model.select("p1-fire");
    const QVariantMap fire = model.bindingDetails().value(0).toMap();
    QCOMPARE(fire.value("deviceName").toString(), QStringLiteral("System cursor"));
    QCOMPARE(fire.value("label").toString(), QStringLiteral("Left mouse button"));
    QCOMPARE(fire.value("virtualWindow").toBool(), true);
    QVERIFY(model.canUseWindowMouse());
    model.select("p1-x");
    QCOMPARE(model.bindingDetails().value(0).toMap().value("label").toString(), QStringLiteral("Aim X"));
    QCOMPARE(model.selectedKind(), 3);
    QVERIFY(!model.canSetKey());
    QCOMPARE(model.deviceName(), QStringLiteral("Keyboard"));
}

void tst_InputBindingModelCore::learnsAKeyAndSaves()
{
    CoreModel fixture;
    InputBindingModel &model = fixture.model;
    fixture.open();
    model.setGroup("cabinet");
    QSignalSpy captured(&model, &InputBindingModel::bindingCaptured);
    QVERIFY(model.beginBinding(0));
    QVERIFY(model.listening());
    QVERIFY(model.capturePhysicalKey(4));
    QCOMPARE(captured.size(), 1);
    QVERIFY(!model.listening());
    QCOMPARE(model.selectedKey(), QStringLiteral("A"));
    QVERIFY(model.dirty());
    QVERIFY(!model.closeEditor());
    fixture.save();
    QVERIFY(hasBinding(fixture.savedBindings(), "coin", 0, 4));
    QVERIFY(!hasBinding(fixture.savedBindings(), "coin", 0, 34));

    // Appending a second key through learning.
    model.setGroup("p2");
    QCOMPARE(model.selectedId(), QStringLiteral("p2-fire"));
    QVERIFY(model.setPhysicalKey(0));
    QCOMPARE(model.selectedKey(), QString());
    model.beginLearning();
    QVERIFY(model.capturePhysicalKey(5));
    QCOMPARE(model.selectedKey(), QStringLiteral("B"));

    QSignalSpy closed(&model, &InputBindingModel::editorClosed);
    fixture.save();
    QVERIFY(hasBinding(fixture.savedBindings(), "p2-fire", 0, 5));
    QVERIFY(!model.closeEditor());
    QVERIFY(closed.wait(20000));
}

void tst_InputBindingModelCore::refusedAndStaleKeys()
{
    CoreModel fixture;
    InputBindingModel &model = fixture.model;
    fixture.open();
    model.setGroup("cabinet");
    model.beginLearning();
    QVERIFY(!model.capturePhysicalKey(0));
    QVERIFY(model.listening());
    QCOMPARE(model.keyCaptureHint(), QStringLiteral("This key is unavailable. Try another key; Esc cancels."));
    QVERIFY(!model.capturePhysicalKey(240)); // not among the core's keys
    QVERIFY(model.listening());

    // A draft that changed under the capture ends it without binding.
    QVERIFY(model.inputSession().addKey(QStringLiteral("service"), 6));
    QVERIFY(model.listening());
    QVERIFY(!model.capturePhysicalKey(7));
    QVERIFY(!model.listening());
    QCOMPARE(model.selectedKey(), QStringLiteral("5"));

    // Another action selected meanwhile ends it too.
    model.beginLearning();
    model.setGroup("p1");
    QVERIFY(!model.listening());
    QVERIFY(!model.capturePhysicalKey(7));
}

void tst_InputBindingModelCore::learnsADeviceElementAndSaves()
{
    CoreModel fixture;
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{learningPad(7)}}});
    InputBindingModel &model = fixture.model;
    fixture.open();
    model.setEditorFocus(true);
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 1, 10000);
    QCOMPARE(model.devices().first().toMap().value("id").toString(), QStringLiteral("d:7"));
    QCOMPARE(model.deviceId(), QString());

    QSignalSpy liveState(&model, &InputBindingModel::liveStateChanged);
    model.selectDevice("d:7");
    QVERIFY(liveState.size() >= 1);
    QCOMPARE(model.deviceName(), QStringLiteral("Pad"));
    QTRY_VERIFY_WITH_TIMEOUT(model.deviceReady(), 10000);
    QCOMPARE(model.deviceControls().size(), 10);
    const QJsonObject preference =
        FrontendDocumentStore(fixture.folder.filePath(QStringLiteral("orvanel.db"))).read("input-view/" + kGame);
    QCOMPARE(preference.value("backend").toString(), QStringLiteral("xinput"));
    QCOMPARE(preference.value("key").toString(), QStringLiteral("pad-0"));

    model.select("p1-fire");
    QSignalSpy captured(&model, &InputBindingModel::bindingCaptured);
    QVERIFY(model.beginBinding(-1));
    QVERIFY(model.listening()); // the action takes keys as well
    QTRY_COMPARE_WITH_TIMEOUT(captured.size(), 1, 10000);
    QVERIFY(!model.listening());
    QCOMPARE(model.selectedBindings().size(), 2);
    QCOMPARE(model.bindingIndex(), 1);
    const QVariantMap learned = model.bindingDetails().value(1).toMap();
    QCOMPARE(learned.value("label").toString(), QStringLiteral("Button 2"));
    QCOMPARE(learned.value("available").toBool(), true);
    QCOMPARE(model.selectedControl(), QStringLiteral("e:1:2:0"));
    QVERIFY(model.conflicts().isEmpty());

    // Binding a control directly, then the live values of the selected device.
    QTRY_VERIFY_WITH_TIMEOUT(model.deviceReady(), 10000);
    QVERIFY(!model.bindControl("e:2:9:0"));
    QVERIFY(model.bindControl("e:1:3:0", true));
    QCOMPARE(model.selectedBindings().size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(model.rawLiveValues().contains("e:2:0:0"), 10000);
    QCOMPARE(model.rawLiveValues().value("e:2:0:0").toFloat(), 0.25f);

    fixture.save();
    QVERIFY(hasBinding(fixture.savedBindings(), "p1-fire", 1, 2));
    QVERIFY(hasBinding(fixture.savedBindings(), "p1-fire", 1, 3));

    // The keyboard choice is remembered as such.
    model.selectDevice(QString());
    QCOMPARE(model.deviceName(), QStringLiteral("Keyboard"));
    QVERIFY(FrontendDocumentStore(fixture.folder.filePath(QStringLiteral("orvanel.db")))
                .read("input-view/" + kGame)
                .value("keyboard")
                .toBool());
}

// The model's own runtime: built once the focused session runs, reused on steady readings, rebuilt
// for another selected device or draft, fed the readings and keys, and gone without focus.
// The device's controls are kept between reads; they follow the selected action's kind and the
// device's details as they are fetched again.
void tst_InputBindingModelCore::deviceControlsFollowTheirSources()
{
    CoreModel fixture;
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{inputtest::pad(7)}}});
    InputBindingModel &model = fixture.model;
    fixture.open();
    model.setEditorFocus(true);
    model.select("p1-fire");
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 1, 10000);
    model.selectDevice("d:7");
    QTRY_VERIFY_WITH_TIMEOUT(model.deviceReady(), 10000);
    const auto bindable = [](const QVariantList &controls) {
        int count = 0;
        for (const QVariant &control : controls)
            count += control.toMap().value("bindable").toBool() ? 1 : 0;
        return count;
    };
    const QVariantList digital = model.deviceControls();
    QCOMPARE(digital.size(), 10);
    QCOMPARE(bindable(digital), 10);
    QCOMPARE(bindable(model.extraControls()), model.extraControls().size());

    // A position axis takes none of a pad's buttons and axes; the fire button takes them again.
    model.select("p1-x");
    QCOMPARE(model.deviceControls().size(), 10);
    QCOMPARE(bindable(model.deviceControls()), 0);
    QCOMPARE(bindable(model.extraControls()), 0);
    model.select("p1-fire");
    QCOMPARE(model.deviceControls(), digital);

    // The pad unplugged and plugged in again with two more buttons: its details are new.
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{}}});
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().isEmpty(), 10000);
    QJsonObject bigger = inputtest::pad(7);
    QJsonArray elements = bigger.value("elements").toArray();
    elements.append(inputtest::element(1, 4));
    elements.append(inputtest::element(1, 5));
    bigger.insert("elements", elements);
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{bigger}}});
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 1 && model.deviceReady(), 10000);
    QCOMPARE(model.deviceId(), QStringLiteral("d:7"));
    QCOMPARE(model.deviceControls().size(), 12);
    QCOMPARE(bindable(model.deviceControls()), 12);
}

void tst_InputBindingModelCore::liveRuntime()
{
    CoreModel fixture;
    QJsonObject device = learningPad(7);
    device.remove("learn");
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{device}}});
    InputBindingModel &model = fixture.model;
    InputBindingModelProbe probe{model};
    fixture.open();
    QVERIFY(!probe.hasLiveRuntime()); // not focused yet
    model.setEditorFocus(true);
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 1, 10000);
    QVERIFY(probe.hasLiveRuntime());

    // No device selected: only the keyboard keys of the keyboard-wide role move the actions.
    QCOMPARE(model.previewActionValues().value("coin").toFloat(), 0.0f);
    model.injectKey(34, true);
    QCOMPARE(model.previewActionValues().value("coin").toFloat(), 1.0f);
    QCOMPARE(model.previewActionValues().value("p2-fire").toFloat(), 0.0f);
    model.injectKey(34, false);
    QCOMPARE(model.previewActionValues().value("coin").toFloat(), 0.0f);

    // Another selected device rebuilds; steady polling of it reuses the runtime; a draft edit
    // rebuilds.
    int builds = probe.liveBuilds();
    model.selectDevice("d:7");
    QTRY_VERIFY_WITH_TIMEOUT(model.deviceReady(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(model.rawLiveValues().contains("e:2:0:0"), 10000);
    QVERIFY(probe.liveBuilds() > builds);
    builds = probe.liveBuilds();
    {
        QSignalSpy observations(&model, &InputBindingModel::observationChanged);
        QTRY_VERIFY_WITH_TIMEOUT(observations.size() >= 4, 10000);
    }
    QCOMPARE(probe.liveBuilds(), builds);
    model.select("p1-fire");
    builds = probe.liveBuilds();
    QVERIFY(model.bindControl("e:1:2:0", true));
    QVERIFY(probe.liveBuilds() > builds);
    builds = probe.liveBuilds();

    // The pad's readings are fed: pressing the bound button fires the action, through the pad's
    // own role only; a reading changing rebuilds nothing.
    device.insert("values", QJsonArray{QJsonObject{{"element", inputtest::element(1, 2)}, {"value", 1.0}}});
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{device}}});
    QTRY_COMPARE_WITH_TIMEOUT(model.previewActionValues().value("p1-fire").toFloat(), 1.0f, 10000);
    device.insert("values", QJsonArray{QJsonObject{{"element", inputtest::element(1, 2)}, {"value", 0.0}}});
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{device}}});
    QTRY_COMPARE_WITH_TIMEOUT(model.previewActionValues().value("p1-fire").toFloat(), 0.0f, 10000);
    QCOMPARE(probe.liveBuilds(), builds);

    // A device that stops reporting lets go of what it held.
    device.insert("values", QJsonArray{QJsonObject{{"element", inputtest::element(1, 2)}, {"value", 1.0}}});
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{device}}});
    QTRY_COMPARE_WITH_TIMEOUT(model.previewActionValues().value("p1-fire").toFloat(), 1.0f, 10000);
    device.insert("captured", false);
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{device}}});
    QTRY_COMPARE_WITH_TIMEOUT(model.previewActionValues().value("p1-fire").toFloat(), 0.0f, 10000);

    // Tuning the aim test holds the runtime still, empties the preview and holds every pad button
    // back until it has been seen released.
    {
        QWindow window;
        probe.setAimTestWindow(&window);
        model.setAimTestModal(true);
        QVERIFY(probe.hasLiveRuntime());
        QVERIFY(model.previewActionValues().isEmpty());
        for (int button = 0; button < 4; ++button)
            QVERIFY(probe.liveButtonKeys().contains(QStringLiteral("7/e:1:%1:0").arg(button)));
        model.syncLiveRuntime(34, 1);
        QVERIFY(model.previewActionValues().isEmpty());
        model.setAimTestModal(false);
        probe.setAimTestWindow(nullptr);
    }
    model.setEditorFocus(true);
    QTRY_VERIFY_WITH_TIMEOUT(probe.hasLiveRuntime(), 10000);

    // Without focus there is no runtime and nothing to show.
    model.setEditorFocus(false);
    QVERIFY(!probe.hasLiveRuntime());
    QVERIFY(model.previewActionValues().isEmpty());
    model.setEditorFocus(true);
    QVERIFY(probe.hasLiveRuntime());
    model.resetLiveRuntime();
    QVERIFY(!probe.hasLiveRuntime());
    QVERIFY(model.previewActionValues().isEmpty());
}

// A device the runtime refuses (here: an element listed twice) takes the action preview away and
// nothing else; the next sync without it builds again.
void tst_InputBindingModelCore::liveRuntimeRefusesADevice()
{
    CoreModel fixture;
    QJsonObject device = learningPad(7);
    device.remove("learn");
    QJsonArray elements = device.value("elements").toArray();
    elements.append(inputtest::element(1, 0));
    device.insert("elements", elements);
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{device}}});
    InputBindingModel &model = fixture.model;
    InputBindingModelProbe probe{model};
    fixture.open();
    model.setEditorFocus(true);
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 1, 10000);
    model.selectDevice("d:7");
    QTRY_VERIFY_WITH_TIMEOUT(model.deviceReady(), 10000);
    QVERIFY(!probe.hasLiveRuntime());
    model.injectKey(34, true);
    QVERIFY(model.previewActionValues().isEmpty());
    QVERIFY(model.available());
    QVERIFY(model.coreError().isEmpty());

    // The next sync tries a whole build again: without the device it succeeds.
    model.selectDevice(QString());
    QVERIFY(probe.hasLiveRuntime());
    model.injectKey(34, true);
    QCOMPARE(model.previewActionValues().value("coin").toFloat(), 1.0f);
}

// The device remembered for the game is chosen again once it shows up, and a new choice is
// stored as the device's identity.
void tst_InputBindingModelCore::storedDeviceChoice()
{
    CoreModel fixture;
    const QString database = fixture.folder.filePath(QStringLiteral("orvanel.db"));
    QVERIFY(FrontendDocumentStore(database).update("input-view/" + kGame, [](QJsonObject &document) {
        document = QJsonObject{{"backend", "xinput"}, {"key", "pad-1"}, {"kind", 2}, {"midi", false}};
    }));
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{inputtest::pad(7), inputtest::pad(8, "pad-1")}}});
    InputBindingModel &model = fixture.model;
    fixture.open();
    model.setEditorFocus(true);
    QTRY_COMPARE_WITH_TIMEOUT(model.deviceId(), QStringLiteral("d:8"), 10000);
    QCOMPARE(model.inputSession().live().selectedDevice(), 8ull);

    model.selectDevice("d:7");
    const QJsonObject stored = storedDocument(database, "input-view/" + kGame);
    QCOMPARE(stored.value("backend").toString(), QStringLiteral("xinput"));
    QCOMPARE(stored.value("key").toString(), QStringLiteral("pad-0"));
    QCOMPARE(stored.value("kind").toInt(), 2);
    QCOMPARE(stored.value("midi").toBool(true), false);
    model.selectDevice(QString());
    QCOMPARE(storedDocument(database, "input-view/" + kGame).value("keyboard").toBool(), true);
}

// Two identical pads need a role each; a role the service lists for the other pad can be handed
// to the selected one.
void tst_InputBindingModelCore::manualRoles()
{
    CoreModel fixture;
    const QJsonArray pads{learningPad(21), learningPad(22)};
    fixture.service.writeInventory(QJsonObject{{"devices", pads}});
    InputBindingModel &model = fixture.model;
    fixture.open();
    model.setEditorFocus(true);
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 2, 10000);
    model.select("p1-fire");
    QStringList roles;
    for (const char *device : {"d:21", "d:22"}) {
        model.selectDevice(device);
        QTRY_VERIFY_WITH_TIMEOUT(model.deviceReady(), 10000);
        QVERIFY(model.bindControl(device == QLatin1String("d:21") ? "e:1:0:0" : "e:1:1:0", true));
        for (const QJsonValue &value : model.inputSession().document().roles()) {
            const QJsonObject role = value.toObject();
            if (role.value("manual").toBool() && !roles.contains(role.value("id").toString()))
                roles.append(role.value("id").toString());
        }
    }
    QCOMPARE(roles.size(), 2);
    const RoleAssignments assigned = model.inputSession().devices();
    const QString first = assigned.key(21);
    const QString second = assigned.key(22);
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);

    // Roles the service does not list cannot be assigned.
    QVERIFY(model.manualRoles().isEmpty());
    QVERIFY(!model.assignRole(first));

    QJsonObject inventory{{"devices", pads},
                          {"roles", QJsonArray{QJsonObject{{"id", first}, {"kind", 2}, {"deviceId", 21}},
                                               QJsonObject{{"id", second}, {"kind", 2}, {"deviceId", 22}}}}};
    fixture.service.writeInventory(inventory);
    // The selected pad (22) is offered the other pad's role, never its own.
    QTRY_COMPARE_WITH_TIMEOUT(model.manualRoles(), QVariantList{first}, 10000);
    QVERIFY(!model.assignRole(second));
    QVERIFY(model.assignRole(first));
    QTRY_VERIFY_WITH_TIMEOUT(fixture.service.operations().contains("ASSIGN"), 10000);
    // The service now routes that role to the selected pad.
    const auto routed = [&model, &first]() -> quint64 {
        for (const protocol::InputRole &role : model.inputSession().live().inventory().roles()) {
            if (QString::fromStdString(role.id()) == first)
                return role.device_id();
        }
        return 0;
    };
    QTRY_COMPARE_WITH_TIMEOUT(routed(), 22ull, 10000);
}

void tst_InputBindingModelCore::midiPort()
{
    CoreModel fixture;
    fixture.service.writeInventory(
        QJsonObject{{"devices", QJsonArray{inputtest::pad(7)}},
                    {"midiPorts", QJsonArray{QJsonObject{{"key", "port-a"}, {"name", "Drum kit"}}}}});
    InputBindingModel &model = fixture.model;
    fixture.open();
    model.setEditorFocus(true);
    QTRY_COMPARE_WITH_TIMEOUT(model.devices().size(), 2, 10000);
    const QVariantMap port = model.devices().at(1).toMap();
    QCOMPARE(port.value("id").toString(), QStringLiteral("p:cG9ydC1h")); // "port-a", base64url
    QVERIFY(!model.canOpenMidi());
    model.selectDevice(port.value("id").toString());
    QCOMPARE(model.deviceName(), QStringLiteral("Drum kit"));
    QTRY_VERIFY_WITH_TIMEOUT(model.canOpenMidi(), 10000);
    QVERIFY(!model.deviceReady()); // a port is never learned from
    QVERIFY(!model.beginDeviceLearning(false));
    QVERIFY(model.openMidi());
    QCOMPARE(model.liveStatus(), QStringLiteral("Opening MIDI input"));
    QTRY_VERIFY_WITH_TIMEOUT(model.liveStatus() != QLatin1String("Opening MIDI input"), 10000);

    // A pad the user picks while the editor has no focus is not ready.
    model.selectDevice("d:7");
    model.setEditorFocus(false);
    QTest::qWait(200);
    QVERIFY(!model.deviceReady());
    QVERIFY(!model.canOpenMidi());
}

void tst_InputBindingModelCore::editorLifecycle()
{
    CoreModel fixture;
    InputBindingModel &model = fixture.model;
    fixture.open();
    model.setGroup("cabinet");
    QVERIFY(model.setPhysicalKey(9));
    QVERIFY(model.dirty());
    // A dirty editor keeps its game.
    QVERIFY(!model.openPreview(kGame));
    model.discard();
    QTRY_VERIFY_WITH_TIMEOUT(!model.dirty(), 10000);
    QCOMPARE(model.selectedKey(), QStringLiteral("5"));

    // Saving with nothing changed finishes at once.
    QSignalSpy finished(&model, &InputBindingModel::saveFinished);
    model.savePreview();
    QCOMPARE(finished.size(), 1);

    QVERIFY(model.holdsCore());
    QSignalSpy closed(&model, &InputBindingModel::editorClosed);
    QVERIFY(!model.closeEditor());
    QVERIFY(closed.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!model.holdsCore(), 10000);
    QVERIFY(!model.available());

    // A family under maintenance does not open.
    model.setMaintenance("igspc", true);
    QVERIFY(!model.openPreview(kGame));
    model.setMaintenance("igspc", false);
    fixture.open();
}

// One model opened again and again, each time failing in its own way: the pages read the reason
// from `coreError`, and `serviceMissing` (which puts a note about the core's installation in its
// place) only while the service's program is what is missing.
void tst_InputBindingModelCore::eachOpeningFailureShowsItsOwnReason()
{
    QTemporaryDir folder;
    InputBindingModel model;
    const auto configure = [&](const QString &program) {
        model.configureCore(program, folder.filePath(QStringLiteral("package")), folder.filePath(QStringLiteral("state")),
                            false, QStringLiteral("igspc"), QString());
    };
    // A core installed without its input program.
    const auto openWithoutService = [&] {
        configure(folder.filePath(QStringLiteral("no-input-program")));
        QVERIFY(!model.openPreview(kGame));
        QCOMPARE(model.coreError(), QStringLiteral("Input service executable is unavailable"));
        QVERIFY(model.serviceMissing());
    };

    openWithoutService();
    if (QTest::currentTestFailed())
        return;

    // A core that needs a newer front end; its manifest is refused before its program is looked at.
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("newer"))));
    QFile manifest(folder.filePath(QStringLiteral("newer/manifest.json")));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(QJsonDocument(QJsonObject{{"kind", "core"},
                                             {"services", QJsonObject{{"input", "input-service"}}},
                                             {"hostRequirements", QJsonObject{{"minVersion", "99.0.0"},
                                                                              {"capabilities", QJsonObject()}}}})
                       .toJson());
    manifest.close();
    configure(folder.filePath(QStringLiteral("newer/input-service")));
    QVERIFY(!model.openPreview(kGame));
    QCOMPARE(model.coreError(), QStringLiteral("This core requires Orvanel 99.0.0 or later"));
    QVERIFY(!model.serviceMissing());

    // A running game whose core is busy with another command, right after a missing service.
    openWithoutService();
    if (QTest::currentTestFailed())
        return;
    inputtest::FakeRunningCore busy;
    busy.acceptRead = false;
    QVERIFY(!model.inputSession().openRunning(&busy));
    QCOMPARE(model.coreError(),
             QStringLiteral("Running core cannot read input settings; try again when the current command completes"));
    QVERIFY(!model.serviceMissing());
}

QTEST_MAIN(tst_InputBindingModelCore)
#include "tst_inputbindingmodel_core.moc"
