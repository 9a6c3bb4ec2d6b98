// The binding editor's model without an input core: its QML surface, the editor lifecycle and
// the preview on built-in data (rows, selection, edits, conflicts, key learning and devices).

#include "frontenddocumentstore.h"
#include "inputbindingmodel.h"

#include <QMetaMethod>
#include <QTranslator>
#include <QSignalSpy>
#include <QtTest>

using namespace orvanel;

namespace {

// The game covered by the built-in preview data; openPreview refuses other "igspc" ids such as
// "igspc.other".
const QString kPreviewGame = QStringLiteral("igspc.pm2008-m203cn");

// Collects the "id" value of each map in order; a map without an id contributes an empty string.
QStringList ids(const QVariantList &maps)
{
    QStringList result;
    for (const QVariant &map : maps)
        result << map.toMap().value(QStringLiteral("id")).toString();
    return result;
}

// A model showing the preview game with the default sample device.
struct PreviewModel {
    // The filter must be set before openPreview, because the preview's device list is built from
    // it. The default shows only "sample-xbox"; an empty list shows all four samples. `opened`
    // keeps openPreview's result for the tests to check.
    explicit PreviewModel(const QStringList &filter = {QStringLiteral("sample-xbox")})
    {
        model.setPreviewDevices(filter);
        opened = model.openPreview(kPreviewGame);
    }

    InputBindingModel model;
    bool opened = false;
};

} // namespace

class tst_InputBindingModel : public QObject
{
    Q_OBJECT

private slots:
    void qmlSurface();
    void coresAndModes();
    void titles_data();
    void titles();
    void previewOpening();
    void previewSaveDiscardRestore();
    void groupsAndSelection();
    void previewBindControl();
    void previewRemoveAndConflicts();
    void previewKeyLearning_data();
    void previewKeyLearning();
    void previewDevices();
    void deviceCatalogueLoading();
    void overlongGameIdOnlyWarns();
    void textsAreInTheChineseCatalogue();
};

void tst_InputBindingModel::qmlSurface()
{
    const QMetaObject &meta = InputBindingModel::staticMetaObject;
    // Starting at methodOffset leaves out QObject's own slots and signals, so only the model's
    // methods are counted.
    const int firstMethod = meta.methodOffset();
    QStringList signalNames;
    QStringList methodNames;
    // Signals are listed by name, other methods by full signature. An invokable with a default
    // argument appears as two entries, e.g. "bindControl(QString,bool)" and
    // "bindControl(QString)".
    for (int i = firstMethod; i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal)
            signalNames << QString::fromLatin1(method.name());
        else
            methodNames << QString::fromLatin1(method.methodSignature());
    }
    // The signal names are checked in declaration order.
    QCOMPARE(signalNames,
             QStringList({"regionalCopyFinished", "changed", "saveFinished", "editorClosed", "liveStateChanged",
                          "observationChanged", "aimTestChanged", "aimTestShortcut", "bindingCaptured"}));
    // The count and the checked positions pin the declaration order. Adding, removing or
    // reordering an invokable moves these indexes and fails the test.
    QCOMPARE(methodNames.size(), 54);
    QCOMPARE(methodNames.first(), QStringLiteral("applyAllRegions()"));
    QCOMPARE(methodNames.mid(12, 3), QStringList({"aimTestPointer(double,double,bool,bool)",
                                                  "aimTestPointer(double,double,bool)",
                                                  "setPositionConfiguration(QVariantMap)"}));
    QCOMPARE(methodNames.mid(36, 6),
             QStringList({"bindControl(QString,bool)", "bindControl(QString)", "removePad()", "beginLearning()",
                          "beginBinding(int,float)", "beginBinding(int)"}));
    QCOMPARE(methodNames.last(), QStringLiteral("pressedFor(QString,QString)"));

    QStringList properties;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties << QString::fromLatin1(meta.property(i).name());
    // Properties are pinned in the same way: 67 in all, with pointerAccess at 23 and busy at 34.
    QCOMPARE(properties.size(), 67);
    QCOMPARE(properties.mid(0, 6), QStringList({"dirty", "available", "regionalTargetCount", "canCopyRegions",
                                                "regionalCopyResults", "gameId"}));
    QCOMPARE(properties.at(23), QStringLiteral("pointerAccess"));
    QCOMPARE(properties.at(34), QStringLiteral("busy"));
    QCOMPARE(properties.mid(35, 2), QStringList({"coreError", "serviceMissing"}));
    QCOMPARE(properties.last(), QStringLiteral("manualRoles"));
    // pointerAccess is a constant property, so QML reads it once; the check after configureCore
    // confirms it stays the same object.
    const QMetaProperty pointer = meta.property(meta.propertyOffset() + 23);
    QVERIFY(pointer.isConstant());
    // busy announces its changes through liveStateChanged, not through the general changed signal.
    QCOMPARE(QString::fromLatin1(meta.property(meta.propertyOffset() + 34).notifySignal().name()),
             QStringLiteral("liveStateChanged"));

    InputBindingModel model;
    QObject *access = model.property("pointerAccess").value<QObject *>();
    QVERIFY(access);
    model.configureCore("a", "b", "c", true, "igspc", QString());
    // configureCore keeps the existing pointer-access object instead of making a new one.
    QCOMPARE(model.property("pointerAccess").value<QObject *>(), access);
    // QML writes go through the setters, which refuse what they refuse.
    QVERIFY(model.setProperty("selectedId", QStringLiteral("nothing")));
    // setProperty returns true because the property exists and is writable, but the setter refuses
    // the unknown id, so the selection stays empty.
    QCOMPARE(model.selectedId(), QString());
}

void tst_InputBindingModel::coresAndModes()
{
    InputBindingModel model;
    QSignalSpy changed(&model, &InputBindingModel::changed);
    // A fresh model starts in preview mode, and closing an editor that holds nothing succeeds.
    QVERIFY(!model.realCore());
    QVERIFY(model.closeEditor());
    QVERIFY(!model.available());

    model.configureCore("prog-a", "pkg", "state", true, "igspc", QString());
    model.configureCore("prog-b", "pkg", "state", true, "igspc", QString());
    // Each configureCore call emits changed once, even when it only swaps the program.
    QCOMPARE(changed.size(), 2);
    QVERIFY(model.realCore());
    // Preview support needs the "igspc" family followed by a dot: "igspcx.game" is refused, and so
    // is a Viper game.
    QVERIFY(model.supportsPreview("igspc.other-game"));
    QVERIFY(!model.supportsPreview("konami-viper.p9112-japan"));
    QVERIFY(!model.supportsPreview("igspcx.game"));

    model.setNativeGameId("konami-viper.a-b", "native-a");
    model.updateGameTitles({QVariantMap{{"id", "konami-viper.c"}, {"title", "C"}, {"nativeGameId", "n-c"}}});
    model.removeCore("konami-viper");
    // These three calls together bring the count from 2 to 4. Dropping the Viper core keeps
    // real-core mode, because the "igspc" core is still configured.
    QCOMPARE(changed.size(), 4);
    QVERIFY(model.realCore());
    model.removeCore("igspc");
    // Removing the last configured core returns the model to preview mode.
    QVERIFY(!model.realCore());
    QVERIFY(model.closeEditor());

    model.setMaintenance("igspc", true);
    // removeCore and setMaintenance together bring the count from 4 to 6.
    QCOMPARE(changed.size(), 6);
    // While "igspc" is in maintenance the preview refuses to open; ending maintenance lets it open
    // again.
    QVERIFY(!model.openPreview(kPreviewGame));
    model.setMaintenance("igspc", false);
    QVERIFY(model.openPreview(kPreviewGame));

    // Managed cores never return to the preview.
    model.setManagedCores(true);
    // setManagedCores(true) forces real-core mode, and setting it back to false does not leave
    // that mode.
    QVERIFY(model.realCore());
    model.setManagedCores(false);
    QVERIFY(model.realCore());
    QVERIFY(!model.holdsCore());
}

void tst_InputBindingModel::titles_data()
{
    // A catalogue entry's title wins, even an empty one, as the entry without a title shows.
    // Otherwise a built-in title is used where one exists. Failing that, the title is the
    // upper-cased code between the family dot and the first dash, e.g. "igspc.abc-def" gives
    // "ABC". An id with no dot uses its start: "xyz-1" gives "XYZ".
    QTest::addColumn<QVariantList>("games");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("title");
    QTest::newRow("catalogue title") << QVariantList{QVariantMap{{"id", "igspc.rf4-e201cn"}, {"title", "Mine"}}}
                                     << "igspc.rf4-e201cn" << "Mine";
    QTest::newRow("catalogue without title") << QVariantList{QVariantMap{{"id", "igspc.rf4-e201cn"}}}
                                             << "igspc.rf4-e201cn" << "";
    QTest::newRow("keisatsukan") << QVariantList() << "konami-viper.p9112-japan" << "The Keisatsukan 2";
    QTest::newRow("canonical") << QVariantList() << "igspc.rf4-e201cn" << "Rock Fever 4";
    QTest::newRow("code") << QVariantList() << "igspc.abc-def" << "ABC";
    QTest::newRow("viper code") << QVariantList() << "konami-viper.abc-def" << "ABC";
    QTest::newRow("no dot") << QVariantList() << "xyz-1" << "XYZ";
    QTest::newRow("empty") << QVariantList() << "" << "";
}

void tst_InputBindingModel::titles()
{
    QFETCH(QVariantList, games);
    QFETCH(QString, game);
    QFETCH(QString, title);
    InputBindingModel model;
    model.updateGameTitles(games);
    // Preview mode resets the edited game even for a game it cannot show.
    model.openPreview(game);
    // The game id is set whatever openPreview returned.
    QCOMPARE(model.gameId(), game);
    QCOMPARE(model.title(), title);
}

void tst_InputBindingModel::previewOpening()
{
    InputBindingModel model;
    QSignalSpy changed(&model, &InputBindingModel::changed);
    QVERIFY(!model.supportsPreview("igspc.other"));
    // A refused preview still emits changed once and leaves no rows.
    QVERIFY(!model.openPreview("igspc.other"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(model.rows().isEmpty());

    PreviewModel preview;
    InputBindingModel &shown = preview.model;
    QVERIFY(preview.opened);
    QVERIFY(shown.available());
    QVERIFY(!shown.dirty());
    // The default filter leaves only the Xbox sample.
    QCOMPARE(ids(shown.devices()), QStringList({"sample-xbox"}));
    QCOMPARE(shown.deviceId(), QStringLiteral("sample-xbox"));
    // The first "p1" row is selected, and the selected device's control is shown. Binding ids are
    // "<device>/<control>", and the detail's label is the device's own name for that control, here
    // "A".
    QCOMPARE(shown.selectedId(), QStringLiteral("p1.face.left"));
    QCOMPARE(shown.group(), QStringLiteral("p1"));
    QCOMPARE(shown.selectedName(), QStringLiteral("Left drum head"));
    QCOMPARE(shown.selectedKey(), QStringLiteral("F"));
    QCOMPARE(shown.selectedBindings(), QStringList({"sample-xbox/south"}));
    QCOMPARE(shown.selectedControl(), QStringLiteral("south"));
    QCOMPARE(shown.rows().size(), 6);
    const QVariantList details = shown.bindingDetails();
    QCOMPARE(details.size(), 1);
    QCOMPARE(details[0].toMap().value("label").toString(), QStringLiteral("A"));
    QCOMPARE(details[0].toMap().value("bindingId").toString(), QStringLiteral("sample-xbox/south"));
    // Preview mode has no live core, so the kind is -1 and aiming, window pointers and key setting
    // are all off.
    QCOMPARE(shown.selectedKind(), -1);
    QVERIFY(!shown.deviceLearning());
    QVERIFY(!shown.aimSupported());
    QVERIFY(!shown.windowPointerSelected());
    QVERIFY(!shown.canSetKey());
    QVERIFY(!shown.playerHasBindings());
    // True only when the row has a binding on the selected device with that control; an empty
    // control or an unknown row gives false.
    QVERIFY(shown.pressedFor("p1.face.left", "south"));
    QVERIFY(!shown.pressedFor("p1.face.left", ""));
    QVERIFY(!shown.pressedFor("missing", "south"));

    PreviewModel all(QStringList{});
    // An empty filter lists all four samples in their built-in order.
    QCOMPARE(ids(all.model.devices()), QStringList({"sample-xbox", "sample-ps", "sample-switch", "sample-raw"}));
}

void tst_InputBindingModel::previewSaveDiscardRestore()
{
    PreviewModel preview;
    InputBindingModel &model = preview.model;
    QSignalSpy changed(&model, &InputBindingModel::changed);
    QSignalSpy saved(&model, &InputBindingModel::saveFinished);
    // Clearing the key makes the preview differ from its saved state.
    model.clearKey();
    QVERIFY(model.dirty());
    // Unsaved preview edits keep the editor on its game.
    QVERIFY(!model.openPreview(kPreviewGame));
    // Reopening is refused while edits are unsaved. The preview save clears the dirty flag but
    // never emits saveFinished, as the spy's count of 0 shows.
    model.savePreview();
    QVERIFY(!model.dirty());
    QCOMPARE(saved.size(), 0);

    // After the save, only the preview game reopens, and the cleared key survives the reopening.
    QVERIFY(!model.openPreview("igspc.other"));
    QVERIFY(model.openPreview(kPreviewGame));
    QCOMPARE(model.selectedKey(), QString());

    model.bindControl("east", true);
    QVERIFY(model.dirty());
    // Discard drops the added east binding and returns to the saved single south binding.
    model.discard();
    QVERIFY(!model.dirty());
    QCOMPARE(model.selectedBindings(), QStringList({"sample-xbox/south"}));
    // restoreDefaults brings back the built-in key "F". This differs from the saved empty key, so
    // the model turns dirty again.
    model.restoreDefaults();
    QCOMPARE(model.selectedKey(), QStringLiteral("F"));
    QVERIFY(model.dirty());
    // Only a lower bound is checked, since the exact number of changed signals is not pinned.
    QVERIFY(changed.size() >= 5);
}

void tst_InputBindingModel::groupsAndSelection()
{
    PreviewModel preview;
    InputBindingModel &model = preview.model;
    // Groups are listed as cabinet, p1 and p2, each with its display name.
    QCOMPARE(model.availableGroups(),
             QVariantList({QVariantMap{{"id", "cabinet"}, {"name", "Cabinet"}},
                           QVariantMap{{"id", "p1"}, {"name", "Player 1"}},
                           QVariantMap{{"id", "p2"}, {"name", "Player 2"}}}));
    QSignalSpy changed(&model, &InputBindingModel::changed);
    // "coin" belongs to the cabinet group, so selecting it from "p1" is refused, and so is an
    // unknown group; neither emits changed.
    model.select("coin");
    QCOMPARE(model.selectedId(), QStringLiteral("p1.face.left"));
    QCOMPARE(changed.size(), 0);
    model.setGroup("p5");
    QCOMPARE(model.group(), QStringLiteral("p1"));
    QCOMPARE(changed.size(), 0);

    model.setGroup("cabinet");
    // Switching groups selects the new group's first row, here "coin".
    QCOMPARE(model.selectedId(), QStringLiteral("coin"));
    QCOMPARE(ids(model.rows()), QStringList({"coin", "service", "test"}));
    model.select("test");
    QCOMPARE(model.selectedId(), QStringLiteral("test"));
    QCOMPARE(changed.size(), 2);

    model.setGroup("p1");
    // Appending selects the new binding, so the index becomes 1. An out-of-range index such as 5
    // is refused, and selecting another row resets the index to 0.
    model.bindControl("east", true);
    QCOMPARE(model.bindingIndex(), 1);
    model.setBindingIndex(5);
    QCOMPARE(model.bindingIndex(), 1);
    model.setBindingIndex(0);
    QCOMPARE(model.bindingIndex(), 0);
    model.select("p1.side.left");
    QCOMPARE(model.bindingIndex(), 0);
}

void tst_InputBindingModel::previewBindControl()
{
    PreviewModel preview;
    InputBindingModel &model = preview.model;
    model.select("p1.side.left");
    QCOMPARE(model.selectedBindings(), QStringList({"sample-xbox/leftshoulder"}));
    // Unknown names and a malformed raw id are refused before anything changes.
    QVERIFY(!model.bindControl("nothing"));
    QVERIFY(!model.bindControl("raw/21x"));

    // Replacing the selected binding, then adding, then finding an existing one.
    QVERIFY(model.bindControl("north"));
    // Without append the selected binding is replaced, leaving one.
    QCOMPARE(model.selectedBindings(), QStringList({"sample-xbox/north"}));
    QVERIFY(model.bindControl("west", true));
    QCOMPARE(model.bindingIndex(), 1);
    // Appending a control the row already has selects that binding (index 0) instead of adding a
    // copy, so two remain.
    QVERIFY(model.bindControl("north", true));
    QCOMPARE(model.bindingIndex(), 0);
    QCOMPARE(model.selectedBindings().size(), 2);

    for (const char *control : {"dpup", "dpdown", "dpleft", "dpright", "start", "back"})
        QVERIFY(model.bindControl(control, true));
    // Six appends bring the row to eight bindings. A further append of "guide" is then refused,
    // and neither the list nor the index moves.
    QCOMPARE(model.selectedBindings().size(), 8);
    const int index = model.bindingIndex();
    QVERIFY(!model.bindControl("guide", true));
    QCOMPARE(model.selectedBindings().size(), 8);
    QCOMPARE(model.bindingIndex(), index);

    // An empty row takes the control whatever `append` says.
    model.select("p1.face.right");
    // Removing the only binding leaves the row empty with index 0; bindControl without append then
    // adds rather than replaces.
    model.removeBinding(0);
    QVERIFY(model.selectedBindings().isEmpty());
    QCOMPARE(model.bindingIndex(), 0);
    QVERIFY(model.bindControl("lefttrigger"));
    QCOMPARE(model.selectedBindings(), QStringList({"sample-xbox/lefttrigger"}));
}

void tst_InputBindingModel::previewRemoveAndConflicts()
{
    PreviewModel preview;
    InputBindingModel &model = preview.model;
    QVERIFY(model.conflicts().isEmpty());
    // East is already bound on p1.face.right, so appending it here makes that row a conflict.
    model.bindControl("east", true); // p1.face.right's pad
    QCOMPARE(model.conflicts(), QStringList({"p1.face.right"}));
    // removePad takes away the binding that caused the conflict and resets the index to 0.
    model.removePad();
    QCOMPARE(model.bindingIndex(), 0);
    QVERIFY(model.conflicts().isEmpty());

    // Equal keys conflict; an empty key does not.
    model.setGroup("p2");
    // Key conflicts span groups: "F" on p2.face.left collides with p1.face.left in group "p1".
    model.select("p2.face.left");
    QVERIFY(model.conflicts().isEmpty());
    model.beginLearning();
    QVERIFY(model.captureKey("F"));
    QCOMPARE(model.conflicts(), QStringList({"p1.face.left"}));
    // With no system pointer bindings there is nothing to clear, so the call reports false.
    QVERIFY(model.pointerConflicts().isEmpty());
    QVERIFY(!model.clearConflictingSystemPointers({"p1", "p2"}));
}

void tst_InputBindingModel::previewKeyLearning_data()
{
    // Upper-case letters, digits, Space and arrow names are accepted. Function keys, Tab,
    // lower-case letters and the empty string are refused.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("bound");
    QTest::newRow("letter") << "Q" << true;
    QTest::newRow("digit") << "7" << true;
    QTest::newRow("space") << "Space" << true;
    QTest::newRow("arrow") << "Left" << true;
    QTest::newRow("function key") << "F1" << false;
    QTest::newRow("tab") << "Tab" << false;
    QTest::newRow("lower case") << "q" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_InputBindingModel::previewKeyLearning()
{
    QFETCH(QString, key);
    QFETCH(bool, bound);
    PreviewModel preview;
    InputBindingModel &model = preview.model;
    // A key is refused while nothing is listening; beginBinding with its default arguments starts
    // listening in preview mode.
    QVERIFY(!model.captureKey(key));
    QVERIFY(model.beginBinding());
    QVERIFY(model.listening());
    // An accepted key ends listening and becomes the selected key. A refused key leaves listening
    // on and the key at "F".
    QCOMPARE(model.captureKey(key), bound);
    QCOMPARE(model.listening(), !bound);
    QCOMPARE(model.selectedKey(), bound ? key : QStringLiteral("F"));
    // Physical keys are never taken in preview mode.
    QVERIFY(!model.capturePhysicalKey(4));
    if (!bound) {
        // rejectKey sets the hint shown while listening continues.
        model.rejectKey();
        QCOMPARE(model.keyCaptureHint(), QStringLiteral("This key is unavailable. Try another key; Esc cancels."));
        QSignalSpy changed(&model, &InputBindingModel::changed);
        // cancelLearning clears the hint and emits changed once. A second cancel, with nothing
        // left to cancel, emits nothing.
        model.cancelLearning();
        QVERIFY(!model.listening());
        QVERIFY(model.keyCaptureHint().isEmpty());
        QCOMPARE(changed.size(), 1);
        model.cancelLearning();
        QCOMPARE(changed.size(), 1);
    }
}

void tst_InputBindingModel::previewDevices()
{
    PreviewModel preview(QStringList{});
    InputBindingModel &model = preview.model;
    // The unfiltered list starts with the Xbox sample. It has 20 controls on the drawing and four
    // more kept aside.
    QCOMPARE(model.deviceName(), QStringLiteral("Extended gamepad sample"));
    QCOMPARE(model.layoutFamily(), QStringLiteral("xbox"));
    QCOMPARE(model.deviceControls().size(), 20);
    // Guide, the paddles and raw/21 have no place on the drawing.
    QCOMPARE(ids(model.extraControls()), QStringList({"guide", "paddle1", "paddle2", "raw/21"}));

    QSignalSpy changed(&model, &InputBindingModel::changed);
    // Selecting the current device or an unknown one emits nothing.
    model.selectDevice("sample-xbox");
    model.selectDevice("missing");
    QCOMPARE(changed.size(), 0);
    model.selectDevice("sample-ps");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.layoutFamily(), QStringLiteral("playstation"));
    // The row's binding is on the Xbox sample, so on the PlayStation sample no control is shown
    // and "south" is not pressed.
    QCOMPARE(model.selectedControl(), QString());
    QVERIFY(!model.pressedFor("p1.face.left", "south"));
    // The appended binding is made on the selected device, and its label comes from that device.
    QVERIFY(model.bindControl("touchpad", true));
    QCOMPARE(model.selectedBindings(), QStringList({"sample-xbox/south", "sample-ps/touchpad"}));
    QCOMPARE(model.bindingDetails()[1].toMap().value("label").toString(), QStringLiteral("Touchpad click"));

    // Choosing a binding shows its device.
    model.setBindingIndex(0);
    // Choosing a binding switches the shown device back to the binding's device.
    QCOMPARE(model.deviceId(), QStringLiteral("sample-xbox"));
    QCOMPARE(model.selectedControl(), QStringLiteral("south"));
    // The preview has no live device, so device readiness, MIDI and device learning are all
    // refused.
    QVERIFY(!model.deviceReady());
    QVERIFY(!model.canOpenMidi());
    QVERIFY(!model.openMidi());
    QVERIFY(!model.beginDeviceLearning(true));
}

void tst_InputBindingModel::deviceCatalogueLoading()
{
    InputBindingModel model;
    QVERIFY(model.openPreview(kPreviewGame));
    const QVariantMap a{{"id", "a"}, {"name", "A"}};
    const QVariantMap b{{"id", "b"}, {"name", "B"}};
    // The entry with id "a/b" and no name is left out of the list, and the first remaining device
    // is selected.
    model.loadDeviceCatalog({a, QVariantMap{{"id", "a/b"}}, b});
    QCOMPARE(ids(model.devices()), QStringList({"a", "b"}));
    QCOMPARE(model.deviceId(), QStringLiteral("a"));
    model.selectDevice("b");
    model.beginLearning();
    QVERIFY(model.listening());
    // Reloading keeps the selected device when it is still listed, but stops key learning.
    model.loadDeviceCatalog({a, b});
    QCOMPARE(model.deviceId(), QStringLiteral("b"));
    QVERIFY(!model.listening());
    // An empty catalogue clears the device, its name and its layout; the layout reads "none".
    model.loadDeviceCatalog({});
    QVERIFY(model.devices().isEmpty());
    QCOMPARE(model.deviceId(), QString());
    QCOMPARE(model.deviceName(), QString());
    QCOMPARE(model.layoutFamily(), QStringLiteral("none"));
}

void tst_InputBindingModel::overlongGameIdOnlyWarns()
{
    // A game id the document store cannot take as a key: the view preference is neither read nor
    // written, which only the log tells; the editor goes on.
    QTemporaryDir folder;
    // Writing the "other" document first gives the store an existing database to work with. The
    // game id is "igspc." plus 600 letters, 606 characters in all.
    const QString database = folder.filePath(QStringLiteral("orvanel.db"));
    QVERIFY(FrontendDocumentStore(database).update(QStringLiteral("other"), [](QJsonObject &document) {
        document.insert(QStringLiteral("kept"), true);
    }));
    InputBindingModel model;
    model.setDocumentStorePath(database);
    model.configureCore(QStringLiteral("/nowhere"), QString(), QString(), false, QStringLiteral("igspc"), QString());
    const QString game = QStringLiteral("igspc.") + QString(600, QLatin1Char('a'));
    // ignoreMessage must come before the call that logs. QTest also fails the test when the
    // expected warning never arrives, so the warning itself is checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot load input view preference:")));
    model.openPreview(game);
    QCOMPARE(model.gameId(), game);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot save input view preference:")));
    // Changing the device writes the view preference, which logs the save warning; the selection
    // still ends empty.
    model.selectDevice(QString());
    QCOMPARE(model.deviceId(), QString());
}

void tst_InputBindingModel::textsAreInTheChineseCatalogue()
{
    // The texts the model shows or stores for the pages, all in the "Orvanel" context.
    QTranslator translator;
    // translate returns an empty string when the catalogue has no entry for that context and text,
    // so every text must be present under exactly the context checked.
    QVERIFY(translator.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    for (const char *text : {"System cursor", "Keyboard", "Device disconnected",
                             "Stop the running game before editing another game's input settings",
                             "This key is unavailable. Try another key; Esc cancels.", "Disconnected",
                             "Not assigned", "Display %1", "Display %1 \u00B7 %2", "Crosshair settings are unavailable.",
                             "The selected display cannot be matched. Select its display binding again."})
        QVERIFY2(!translator.translate("Orvanel", text).isEmpty(), text);
    // The device access texts are translated where they are made, in their class's context.
    for (const char *text : {"Device access allowed until it is unplugged.", "Device authorization was cancelled.",
                             "Could not authorize this device. Check the system authorization dialog.",
                             "Could not open system authorization."})
        QVERIFY2(!translator.translate("orvanel::PointerAccess", text).isEmpty(), text);
}

QTEST_MAIN(tst_InputBindingModel)
#include "tst_inputbindingmodel.moc"
