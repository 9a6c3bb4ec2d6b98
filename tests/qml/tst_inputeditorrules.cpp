/*
 * Checks the pure functions of InputEditorRules.js and ListRules.js by evaluating one JavaScript
 * expression per data row. rules() imports the two scripts as R and L through scriptJson. It
 * serialises the result to JSON and compares it with the row's expected JSON through sameJson. One
 * fixture without context objects is built in initTestCase, serves every row, and is released in
 * cleanupTestCase.
 */
#include "kitfixture.h"

#include <QTest>

// The binding editor's pure rules, called through QML as the editor calls them: device filter and
// names, chip labels, key names, the cabinet remap, the art preview and support, summaries,
// diagnostics readings, the control grid and the tuning panel's rules.
class tst_InputEditorRules : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before the application object exists.
    static void initMain() { initKitTestMain(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rules_data();
    void rules();

private:
    // Built once for all rows; each expression creates whatever objects it uses.
    std::unique_ptr<KitFixture> m_kit;
};

void tst_InputEditorRules::initTestCase()
{
    m_kit = std::make_unique<KitFixture>(KitFixture::WithoutContextObjects);
}

void tst_InputEditorRules::cleanupTestCase()
{
    m_kit.reset();
}

void tst_InputEditorRules::rules_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("expected"); // JSON of the result

    // Devices: the keyboard first with a core; virtual and diagnostic ones only on request or when
    // selected; a pointer of domain 5 counts as diagnostic while the game aims.
    const QByteArray devices = R"([{"id":"v","name":"Loop","virtual":true},{"id":"d","name":"Test","diagnostic":true},
        {"id":"p","name":"Pad","kind":2},{"id":"a","name":"Gun","kind":1,"pointerDomain":5}])";
    // With realCore the keyboard comes first with id "". Virtual v and diagnostic d stay hidden,
    // and a, of domain 5, stays because nothing aims.
    QTest::newRow("devices, core") << "R.visibleDevices(" + devices + ", {realCore: true}).map(d => d.id)"
                                   << QByteArray(R"(["","p","a"])");
    // Without realCore no keyboard entry is added, and hasAim hides a, leaving only p.
    QTest::newRow("devices, aiming hides domain 5") << "R.visibleDevices(" + devices + ", {hasAim: true}).map(d => d.id)"
                                                    << QByteArray(R"(["p"])");
    // A selected device shows even when it is virtual and was not asked for.
    QTest::newRow("devices, selected always") << "R.visibleDevices(" + devices + ", {selectedId: 'v', hasAim: true}).map(d => d.id)"
                                              << QByteArray(R"(["v","p"])");
    QTest::newRow("devices, all asked for") << "R.visibleDevices(" + devices
                                                   + ", {showVirtual: true, showDiagnostics: true, hasAim: true}).map(d => d.id)"
                                            << QByteArray(R"(["v","d","p","a"])");
    // Input that is not a list yields an empty list.
    QTest::newRow("devices, not a list") << QByteArray("R.visibleDevices(null, {})") << QByteArray("[]");
    // Two devices with the same name and kind get suffixes 2 and 3, behind the Keyboard entry in
    // first place.
    QTest::newRow("names, two of one name") << QByteArray(R"(R.deviceNames(R.visibleDevices([{"id":"1","name":"Pad","kind":2},
        {"id":"2","name":"Pad","kind":2}], {realCore: true})))")
                                            << QByteArray(R"(["Keyboard","Pad · Controller · 2","Pad · Controller · 3"])");
    // Kinds 1, 3 and 5 add Mouse, Joystick and MIDI, and a virtual device gets the Virtual MIDI
    // prefix. Kinds 4 and 9, a missing kind, and kind 1 with pointerDomain 1 show the bare name.
    QTest::newRow("names, kinds") << QByteArray(R"(R.deviceNames([{"name":"M","kind":1},{"name":"J","kind":3},
        {"name":"K","kind":5,"virtual":true},{"name":"O","kind":4},{"name":"U","kind":9},{"name":"C","kind":1,"pointerDomain":1},
        {"name":"N"}]))")
                                  << QByteArray(R"(["M · Mouse","J · Joystick","Virtual MIDI · K · MIDI","O","U","C","N"])");

    // Chip labels.
    QTest::newRow("label, keyboard") << QByteArray(R"(R.bindingLabel({keyboard: true, label: "A", available: true}))")
                                     << QByteArray(R"("Keyboard · A")");
    // The keyboard row above prefixes Keyboard. Here output -1 reads Left, and a binding not
    // marked available reads Disconnected.
    QTest::newRow("label, left and disconnected")
        << QByteArray(R"(R.bindingLabel({label: "Button 1", directional: true, output: -1}))")
        << QByteArray(R"("Button 1 · Left · Disconnected")");
    // output 1 reads Right, and virtualWindow turns the availability text into Available in game.
    QTest::newRow("label, right in game") << QByteArray(R"(R.bindingLabel({label: "B", directional: true, output: 1,
        virtualWindow: true}))")
                                          << QByteArray(R"("B · Right · Available in game")");
    // An undefined binding still yields the separator, with an empty label before it.
    QTest::newRow("label, nothing") << QByteArray("R.bindingLabel(undefined)") << QByteArray(R"(" · Disconnected")");

    // Key names by Qt key code.
    QTest::newRow("keys") << QByteArray("[0x20, 0x01000004, 0x01000005, 0x01000012, 0x01000013, 0x01000014, 0x01000015,"
                                        " 0x41, 0x5a, 0x30, 0x39, 0x01000034, 0x61, 0x01000000].map(R.keyName)")
                          << QByteArray(R"(["Space","Enter","Enter","Left","Up","Right","Down","A","Z","0","9","","",""])");

    // Chips with settings.
    QTest::newRow("canTune") << QByteArray(R"([{mode: 1}, {directional: true}, {mode: 0, elementKind: 2}, {mode: 5, elementKind: 6},
        {mode: 0, elementKind: 0}, {mode: 4, elementKind: 1}, {mode: 0, elementKind: 9}, {mode: 2}, {}].map(R.canTune))")
                             << QByteArray("[true,true,true,true,false,false,false,false,false]");

    // The cabinet remap.
    QTest::newRow("sd1 of 15") << QByteArray(R"(R.cabinetLayoutIds(["1","2","3","","","6","7","8","9","a","b","12","","14","15"], "sd1"))")
                               << QByteArray(R"(["1","2","3","a","a","6","7","","","","","12","b","14","15"])");
    // In the 15 entry sd1 row above, the a at index 9 ends at indices 3 and 4 and the b at index
    // 10 at index 12, with indices 7 to 10 emptied. Here index 12 already holds m, which stays and
    // leaves b nowhere, and the d at index 3 also fills index 4.
    QTest::newRow("sd1 entry 13 kept") << QByteArray(R"(R.cabinetLayoutIds(["","","","d","","","","","","","b","","m","",""], "sd1"))")
                                       << QByteArray(R"(["","","","d","d","","","","","","","","m","",""])");
    // The trailing comma leaves 14 entries, and this list comes back unchanged.
    QTest::newRow("sd1 of 14 unchanged") << QByteArray(R"(R.cabinetLayoutIds(["","","","d","","","","","","x","b","","","",], "sd1"))")
                                         << QByteArray(R"(["","","","d","","","","","","x","b","","",""])");
    // Any other family keeps the order but turns every entry into a string, with null becoming "".
    QTest::newRow("other family") << QByteArray(R"(R.cabinetLayoutIds(["a", 3, null], "pm2008"))") << QByteArray(R"(["a","3",""])");

    // Art preview and support.
    QTest::newRow("preview, driving") << QByteArray(R"(R.actionPreview(["gas","steer","steer"], {gas: 0.5, steer: -0.5}, true))")
                                      << QByteArray(R"({"1":0.5,"2":0.5,"3":0})");
    // Preview keys are 1-based positions. In the driving row above, steer at -0.5 gives 0.5 at its
    // first position and 0 at its second. Here a negative level reads as its size, and a string or
    // NaN reads as 0.
    QTest::newRow("preview, plain") << QByteArray(R"(R.actionPreview(["a","b","c"], {a: -0.25, b: "x", c: NaN}))")
                                    << QByteArray(R"({"1":0.25,"2":0,"3":0})");
    // The shared start of an artSupport argument: it ends in a comma with no closing brace, and
    // each row appends keypadIds and selectedId and closes it. The flags come back in the order
    // cabinet available, cabinet supported, keypad available, keypad supported.
    const QByteArray support = R"(s => { const r = R.artSupport(s); return [r.cabinetAvailable, r.cabinetSupported, r.keypadAvailable,
        r.keypadSupported] })({family: "pm2008", group: "p1", rowIds: ["a","b","k1","k2","k3","k4","k5","k6","k7","k8","k9","k10","k11",
        "k12"], cabinetIds: ["a","","b"], realCore: true, )";
    QTest::newRow("support, on the cabinet") << "(" + support + "keypadIds: [], selectedId: \"b\"})"
                                             << QByteArray("[true,true,false,false]");
    // k1 is not among cabinetIds, so the cabinet stays available but does not support it.
    QTest::newRow("support, off the art") << "(" + support + "keypadIds: [], selectedId: \"k1\"})"
                                          << QByteArray("[true,false,false,false]");
    // With twelve keypad ids the keypad is available, and k3 is supported although it is not on
    // the cabinet.
    QTest::newRow("support, keypad") << "(" + support
                                            + R"(keypadIds: ["k1","k2","k3","k4","k5","k6","k7","k8","k9","k10","k11","k12"], selectedId: "k3"}))"
                                     << QByteArray("[true,true,true,true]");
    // With eleven keypad ids the keypad is not available, and k3 is not supported either.
    QTest::newRow("support, keypad of 11") << "(" + support
                                                  + R"(keypadIds: ["k1","k2","k3","k4","k5","k6","k7","k8","k9","k10","k11"], selectedId: "k3"}))"
                                           << QByteArray("[true,false,false,false]");
    // This row, with group p3 and no realCore, reports the cabinet unavailable even though a is on
    // it.
    QTest::newRow("support, group p3") << QByteArray(R"(R.artSupport({family: "pm2008", group: "p3", rowIds: ["a"], cabinetIds: ["a"],
        selectedId: "a"}).cabinetAvailable)")
                                       << QByteArray("false");
    // With the cabinet ids a and z and no realCore, family rf reports the cabinet unavailable.
    QTest::newRow("support, unknown zone action") << QByteArray(R"(R.artSupport({family: "rf", group: "p1", rowIds: ["a"],
        cabinetIds: ["a", "z"], selectedId: "a"}).cabinetAvailable)")
                                                  << QByteArray("false");

    // Summaries.
    const QByteArray surfaces = R"([{id: 2, name: "Screen 2"}])";
    // surfaces names surface 2 for the aim summaries that follow.
    QTest::newRow("aim, unbound") << "R.aimSummary({configured: false, sourceName: 'Gun'}, " + surfaces + ")" << QByteArray(R"("Unbound")");
    QTest::newRow("aim, full") << "R.aimSummary({configured: true, sourceName: 'Gun', mode: 1, surface: 2}, " + surfaces + ")"
                               << QByteArray(R"("Gun · Move aim with mouse · Screen 2")");
    // With systemCursor the mode text is left out.
    QTest::newRow("aim, system cursor") << "R.aimSummary({configured: true, sourceName: 'Gun', mode: 1, systemCursor: true, surface: 2}, "
                                               + surfaces + ")"
                                        << QByteArray(R"("Gun · Screen 2")");
    // Without sourceName the summary is only the disconnected note, and mode 7 adds nothing.
    QTest::newRow("aim, no source, odd mode") << "R.aimSummary({configured: true, mode: 7}, " + surfaces + ")"
                                              << QByteArray(R"("Assigned device disconnected")");
    QTest::newRow("position, unbound") << QByteArray("R.positionSummary({})") << QByteArray(R"("Unbound")");
    // A sourceName without a deviceId still reads as disconnected, followed by the mode text.
    QTest::newRow("position, no device") << QByteArray("R.positionSummary({sourceName: 'Head', mode: 2})")
                                         << QByteArray("\"Assigned device disconnected · Absolute (return to center)\"");
    // With a deviceId the source name leads, followed by the mode text.
    QTest::newRow("position, incremental") << QByteArray("R.positionSummary({sourceName: 'Head', deviceId: 'd:1', mode: 1})")
                                           << QByteArray("\"Head · Incremental (hold position)\"");

    // Rows without aim and head-position axes.
    const QByteArray rows = R"([{id: "x"}, {id: "y"}, {id: "hx"}, {id: "hy"}, {id: "fire"}])";
    // With aim support the aim pair x, y and the head-position pair hx, hy are left out; without
    // it every row stays.
    QTest::newRow("rows, aiming") << "R.listedRows(" + rows + ", true, [{x: 'x', y: 'y'}], {x: 'hx', y: 'hy'}).map(r => r.id)"
                                  << QByteArray(R"(["fire"])");
    QTest::newRow("rows, no aim support") << "R.listedRows(" + rows + ", false, [{x: 'x', y: 'y'}], undefined).map(r => r.id)"
                                          << QByteArray(R"(["x","y","hx","hy","fire"])");

    // sameItems compares element by element by identity, so one shared object passes and two equal
    // literals do not.
    QTest::newRow("same items: equal lists of the same objects") << QByteArray("(o => R.sameItems([o, 1], [o, 1]))({})")
                                                                 << QByteArray("true");
    QTest::newRow("same items: equal objects are not the same") << QByteArray("R.sameItems([{}], [{}])")
                                                                << QByteArray("false");
    // A different length or order fails, and null counts the same as an empty list.
    QTest::newRow("same items: length and order")
        << QByteArray("[R.sameItems([1, 2], [1]), R.sameItems([1, 2], [2, 1]), R.sameItems(null, [])]")
        << QByteArray("[false,false,true]");

    // An object followed through a generation: equal objects keep the first.
    QTest::newRow("same entries: keys and values, by identity")
        << QByteArray("(o => [L.sameEntries({a: 1, b: o}, {b: o, a: 1}), L.sameEntries({a: 1}, {a: 2}), "
                      "L.sameEntries({a: 1}, {a: 1, b: 1}), L.sameEntries({a: 1, b: undefined}, {a: 1, c: undefined}), "
                      "L.sameEntries({a: {}}, {a: {}}), L.sameEntries({}, {})])({})")
        << QByteArray("[true,false,false,false,false,true]");
    // sameEntries counts keys holding undefined and compares values by identity. followEntries
    // increments generation only when an entry changes: an equal second object keeps generation 1
    // and the first object as value, then { e: 0.25 } gives 2 and {} gives 3.
    QTest::newRow("follow entries: a new value only when an entry changed")
        << QByteArray("(() => { const cache = { value: undefined, generation: 0 }; const first = { e: 0.5 }; "
                      "const g = [L.followEntries(cache, first), L.followEntries(cache, { e: 0.5 })]; "
                      "const kept = cache.value === first; g.push(L.followEntries(cache, { e: 0.25 }), "
                      "L.followEntries(cache, {})); return [g, kept, cache.value] })()")
        << QByteArray("[[1,1,2,3],true,{}]");

    // Diagnostics readings.
    QTest::newRow("reading, note") << QByteArray("R.readingText({kind: 6, value: 0.5}, false)") << QByteArray(R"("64/127")");
    // In the note row above, kind 6 scales 0.5 to 63.5 of 127, shown as 64/127. Here -0.004 rounds
    // to 0.00 with no minus sign.
    QTest::newRow("reading, near zero") << QByteArray("R.readingText({value: -0.004}, false)") << QByteArray(R"("0.00")");
    QTest::newRow("reading, negative") << QByteArray("R.readingText({value: -0.5}, false)") << QByteArray(R"("-0.50")");
    // With raw true the raw value is shown to four decimals, in place of value.
    QTest::newRow("reading, raw") << QByteArray("R.readingText({value: 0.1, raw: 0.5}, true)") << QByteArray(R"("0.5000")");
    QTest::newRow("reading, NaN") << QByteArray("R.readingText({value: NaN}, false)") << QByteArray(R"("0.00")");
    // The column count for a width: 230 gives 2, 100 and 0 give 1, and 1000 gives 9.
    QTest::newRow("grid columns") << QByteArray("[230, 100, 0, 1000].map(R.gridColumns)") << QByteArray("[2,1,1,9]");

    // Tuning.
    QTest::newRow("draft, none stored") << QByteArray("R.calibrationDraft(undefined)")
                                        << QByteArray(R"({"center":0,"enabled":false,"maximum":1,"minimum":-1,"unipolar":false})");
    // Missing fields are filled from the defaults of the row above: center 0, range -1 to 1,
    // disabled, not unipolar.
    QTest::newRow("draft, overlaid") << QByteArray("R.calibrationDraft({enabled: true, minimum: -0.8, maximum: 0.9})")
                                     << QByteArray(R"({"center":0,"enabled":true,"maximum":0.9,"minimum":-0.8,"unipolar":false})");
    // The draft belongs to the binding's own fields: a pad that drops and returns changes only what
    // the device inventory adds to the record, and keeps the draft; another binding does not, nor
    // the binding at the same index of another pad.
    QTest::newRow("draft source, the device's fields")
        << QByteArray(R"((() => {
            const bound = { bindingId: "core/0", role: "pad-1", keyboard: false, elementKind: 2, elementIndex: 1,
                            deviceKind: 2, mode: 1, scale: 1, calibration: { enabled: true, minimum: -0.5 }, directional: false, deadzone: 0.1,
                            press: 0, release: 0, output: 1, id: "e:2:1:0", available: true, deviceName: "Pad",
                            label: "Left stick Y", diagram: true, family: "xbox", deviceAlias: "Controller",
                            deviceId: "d:7", semantic: "left-y", bindable: true };
            const with_ = changes => R.calibrationSource(Object.assign({}, bound, changes)) === R.calibrationSource(bound);
            return [with_({ id: "core/0", available: false, deviceName: "pad-1", label: "Axis 1", diagram: false,
                            family: "none", deviceAlias: "", deviceId: "pad-1", semantic: "", bindable: false }),
                    with_({ deadzone: 0.3, press: 0.5, release: 0.2, output: -1 }),
                    with_({ calibration: { enabled: true, minimum: -0.6 } }), with_({ elementIndex: 2 }),
                    with_({ bindingId: "core/1" }), with_({ mode: 0 }), with_({ scale: -1 }),
                    with_({ role: "pad-2", deviceId: "pad-2", deviceName: "pad-2" })]
        })())")
        << QByteArray("[true,true,false,false,false,false,false,false]");
    // In the row above, calibrationSource stays equal when only device fields or deadzone, press,
    // release and output change. It differs for calibration, elementIndex, bindingId, mode, scale
    // or role. Here a unipolar draft is centred at (0.25 + 0.75) / 2 = 0.5, whatever center it
    // had, and enabled.
    QTest::newRow("apply, unipolar midpoint") << QByteArray("R.appliedCalibration({unipolar: true, minimum: 0.25, center: 0.9, maximum: 0.75})")
                                              << QByteArray(R"({"center":0.5,"enabled":true,"maximum":0.75,"minimum":0.25,"unipolar":true})");
    // An enabled calibration is reversed by swapping minimum and maximum, leaving scale alone.
    QTest::newRow("reverse, calibrated") << QByteArray("R.reverseChange({scale: 2, calibration: {enabled: true, minimum: -1, maximum: 0.5}})")
                                         << QByteArray(R"({"calibration":{"enabled":true,"maximum":-1,"minimum":0.5}})");
    // Without an enabled calibration the scale is negated instead.
    QTest::newRow("reverse, scale") << QByteArray("R.reverseChange({scale: 2, calibration: {enabled: false, minimum: -1, maximum: 1}})")
                                    << QByteArray(R"({"scale":-2})");
    // reversed holds for a negative scale only when calibration is not enabled, and for an enabled
    // calibration whose minimum is above its maximum.
    QTest::newRow("reversed") << QByteArray(R"([{scale: -1}, {scale: 1}, {scale: -1, calibration: {enabled: true, minimum: -1, maximum: 1}},
        {calibration: {enabled: true, minimum: 1, maximum: -1}}].map(R.reversed))")
                              << QByteArray("[true,false,false,true]");
    // Release is capped at half the press: 0.25 is above 0.15, half of 0.3, so it becomes 0.15.
    QTest::newRow("press, release halves") << QByteArray("R.pressChange(0.3, 0.25)") << QByteArray(R"({"press":0.3,"release":0.15})");
    // 0.1 is already under half of 0.3, so it is kept.
    QTest::newRow("press, release kept") << QByteArray("R.pressChange(0.3, 0.1)") << QByteArray(R"({"press":0.3,"release":0.1})");
    // A press of 0 or undefined shows as 0.5.
    QTest::newRow("press shown") << QByteArray("[0, undefined, 0.25].map(R.pressShown)") << QByteArray("[0.5,0.5,0.25]");
    // Only the first chip shows the press row: mode 0 on elementKind 2 with a press field present,
    // even at 0. Without the field, or with another mode, kind or a keyboard, the row is hidden.
    QTest::newRow("press row") << QByteArray(R"([{mode: 0, elementKind: 2, press: 0}, {mode: 0, elementKind: 2}, {mode: 5, elementKind: 1, press: 0.5},
        {mode: 4, elementKind: 9, press: 0.5}, {mode: 0, keyboard: true, press: 0.5}, {mode: 1, elementKind: 2, press: 0.5}].map(R.showsPress))")
                               << QByteArray("[true,false,false,false,false,false]");
    // 0.125 rounds up to 13%, and undefined reads 0%.
    QTest::newRow("percent") << QByteArray("[0.125, undefined, 0.5].map(R.percent)") << QByteArray(R"(["13%","0%","50%"])");
    // The default draft reads minimum / center / maximum, each to three decimals.
    QTest::newRow("positions") << QByteArray("R.positionsText(R.calibrationDraft())") << QByteArray(R"("-1.000 / 0.000 / 1.000")");
    // 0 counts as a reading; null and undefined do not.
    QTest::newRow("reading present") << QByteArray("[0, null, undefined, -0.5].map(R.hasReading)") << QByteArray("[true,false,false,true]");
}

void tst_InputEditorRules::rules()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, expected);

    // Compared as parsed JSON, so that key order does not matter.
    const QByteArray got = scriptJson(*m_kit,
                                      "import \"qrc:/qt/qml/Orvanel/ui/input/InputEditorRules.js\" as R\n"
                                      "import \"qrc:/qt/qml/Orvanel/ui/components/ListRules.js\" as L",
                                      expression);
    // On a mismatch the failure message is the JSON actually returned.
    QVERIFY2(sameJson(got, expected), got.constData());
}

QTEST_MAIN(tst_InputEditorRules)
#include "tst_inputeditorrules.moc"
