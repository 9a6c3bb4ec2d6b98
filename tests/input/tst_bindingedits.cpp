/*
 * Tests the InputBindingDocument edits that write one binding at a time: bindInput from a reported
 * device element, bindKey and appendKey for keyboard usages, setKeyUsage, removeBinding and
 * tuneBinding. Each data row sets up a loaded document, makes one call and states either the exact
 * refusal message or the exact JSON binding and role expected. On refusal the document must equal
 * the copy taken before the call, and out-parameters keep their seeded values. On success every
 * other binding must stay in place, and bindInput's result must still parse as a profile.
 */
#include "documentfixtures.h"

#include <functional>
#include <limits>

using namespace fixtures;
using orvanel::InputBindingDocument;
using orvanel::RoleAssignments;
using orvanel::protocol::InputDevice;
using orvanel::protocol::InputElement;

using Setup = std::function<void(InputBindingDocument &)>;
using Bind = std::function<bool(InputBindingDocument &, QString &assignedRole, QString &error)>;
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Bind)

namespace {

// Captures every argument by value into a Bind, so a data row can store the call and run it later
// against a fresh document. The output direction defaults to 1.
Bind bind(const QString &action, int index, const InputDevice &device, const InputElement &element,
          float live = 1.0f, bool manual = false, const RoleAssignments &assignments = {}, float output = 1.0f)
{
    return [=](InputBindingDocument &document, QString &assignedRole, QString &error) {
        return document.bindInput(action, index, device, element, live, manual, assignments, assignedRole, error,
                                  output);
    };
}

// Setup that replaces the document with one loaded from a version v profile used as both draft and
// defaults.
Setup version(int v)
{
    return [v](InputBindingDocument &document) { document = loaded(profile(v), profile(v)); };
}

const Setup kNoSetup = [](InputBindingDocument &) {};

InputDevice midi()
{
    return device(31, "winmm", "midi:keys", 5, {{6, 60}, {7, 1}, {8, 0}});
}

InputDevice touchScreen()
{
    return device(41, "hid", "touch-0", 4, {{4, 0}, {4, 1}, {5, 0}}, 2);
}

InputDevice keyboardDevice()
{
    return device(51, "rawkeyboard", "kbd-1", 0, {{0, 30}});
}

// Builds the exact binding JSON. The calibration field is included only from version 4 and the
// output field only from version 5, which lets one helper describe rows at versions 3 to 5.
QJsonObject expectedBinding(const char *action, const char *roleId, int kind, int index, int mode, double scale,
                            double deadzone, double press, double release, int pulse, int version,
                            const QJsonObject &calibration = fixtures::calibration(), double output = 1.0,
                            int channel = 0)
{
    QJsonObject b{{"action", action}, {"role", roleId},
                  {"element", QJsonObject{{"kind", kind}, {"index", index}, {"channel", channel}}},
                  {"mode", mode}, {"scale", scale}, {"deadzone", deadzone}, {"press", press},
                  {"release", release}, {"pulse_us", pulse}};
    if (version >= 4)
        b.insert("calibration", calibration);
    if (version >= 5)
        b.insert("output", output);
    return b;
}

const QJsonObject kUnipolar = calibration(true, true, 0, 0, 1);

// Appends roles with the given ids, all sharing one device key, so tests can occupy role ids.
void addRoles(InputBindingDocument &document, std::initializer_list<const char *> ids)
{
    QJsonArray roles = document.draft.value("roles").toArray();
    for (const char *id : ids)
        roles.append(role(id, "xinput", "other-pad", 2, false, 5));
    document.draft.insert("roles", roles);
}

// Appends "service" keyboard bindings until there are count, cycling key index 4 to 203; a draft
// already at count is left alone.
void fillBindings(InputBindingDocument &document, int count)
{
    QJsonArray bindings = document.draft.value("bindings").toArray();
    for (int i = 0; bindings.size() < count; ++i)
        bindings.append(binding(5, "service", "keyboard", 0, 4 + i % 200, 0));
    document.draft.insert("bindings", bindings);
}

} // namespace

// Data-driven tests for the per-binding edits. Accepted rows give the position and JSON of the
// result, and refused rows give an empty or -1 marker.
class tst_BindingEdits : public QObject {
    Q_OBJECT

private slots:
    void bindInput_data();
    void bindInput();
    void bindKey_data();
    void bindKey();
    void setKeyUsageAndRemove();
    void tuneBinding_data();
    void tuneBinding();
    void invalidDraftRefusesTuning();
};

void tst_BindingEdits::bindInput_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Bind>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("position");        // where the new binding lands
    QTest::addColumn<QJsonObject>("binding"); // the binding written there
    QTest::addColumn<QJsonObject>("newRole"); // the role appended, if any
    QTest::addColumn<QString>("assignedRole");
    QTest::addColumn<int>("version");

    // Refusal rows use position -1, empty JSON and version 0, which the test never reads because
    // it returns early on refusal.
    const auto refuse = [](const char *name, const Setup &setup, const Bind &call, const char *message) {
        QTest::newRow(name) << setup << call << QString::fromLatin1(message) << -1 << QJsonObject() << QJsonObject()
                            << QString() << 0;
    };
    const int kMouse = 1;

    // Refusals, in the order they are checked
    refuse("device not connected", kNoSetup, bind("service", -1, mouse(0), element(1, 0)), "Device is unavailable");
    refuse("device without key", kNoSetup, bind("service", -1, mouse(11, ""), element(1, 0)), "Device is unavailable");
    refuse("live direction NaN", kNoSetup,
           bind("service", -1, mouse(), element(1, 0), std::numeric_limits<float>::quiet_NaN()), "Device is unavailable");
    // The 0xff byte cannot occur in UTF-8, so the key is refused before any element checks.
    refuse("device key that is not UTF-8", kNoSetup, bind("service", -1, mouse(11, "mouse-\xff"), element(1, 0)),
           "Device key is not valid UTF-8");
    refuse("element not reported", kNoSetup, bind("service", -1, mouse(), element(1, 7)),
           "Input was not reported by this device");
    // The MIDI device reports note 60 only with the channel its element list gives, so asking for
    // it with channel argument 1 is refused.
    refuse("element on another channel", kNoSetup, bind("service", -1, midi(), element(6, 60, 1)),
           "Input was not reported by this device");
    refuse("action gone", kNoSetup, bind("tilt", -1, mouse(), element(1, 0)), "Action no longer exists");
    // The loaded draft holds 8 bindings, so index 8 is past the end. Accepted appends land at
    // position 8.
    refuse("index past the end", kNoSetup, bind("p1-fire", 8, mouse(), element(1, 0)), "Binding target changed");
    // -1 means append, so any other negative index is refused as a changed target.
    refuse("index -2", kNoSetup, bind("p1-fire", -2, mouse(), element(1, 0)), "Binding target changed");
    refuse("index of another action", kNoSetup, bind("p1-fire", CoinKey, mouse(), element(1, 0)),
           "Binding target changed");
    refuse("key to a digital action", kNoSetup, bind("service", -1, keyboardDevice(), element(0, 30)),
           "Choose a button, note or wheel input");
    refuse("contact to a digital action", kNoSetup, bind("service", -1, touchScreen(), element(5, 0)),
           "Choose a button, note or wheel input");
    refuse("mouse motion to a digital action", kNoSetup, bind("service", -1, mouse(), element(3, 1)),
           "Choose a button, note or wheel input");
    // At version 4 a button cannot drive an axis; later rows accept it at version 5.
    refuse("button to an axis at version 4", version(4), bind("p1-steer", -1, pad(), element(1, 0)),
           "This core does not support continuous button bindings");
    refuse("motion to an axis", kNoSetup, bind("p1-steer", -1, mouse(), element(3, 0)),
           "Move an axis or press a button for this action");
    refuse("button to a relative action", kNoSetup, bind("p1-spin", -1, mouse(), element(1, 0)),
           "Input kind does not match this action");
    refuse("axis to a coordinate", kNoSetup, bind("p2-x", -1, pad(), element(2, 0)),
           "Input kind does not match this action");
    refuse("second source of a coordinate", kNoSetup, bind("p1-x", -1, touchScreen(), element(4, 0)),
           "Replace the existing coordinate binding instead");
    refuse("element kind no profile holds", kNoSetup,
           bind("service", -1, device(61, "hid", "odd", 3, {{12, 0}}), element(12, 0)),
           "Input kind does not match this action");
    // The pad's element kind 2 index 0 already drives p1-steer; compare the row that rebinds it at
    // its own index, SteerAxis, which is accepted.
    refuse("input already bound", kNoSetup, bind("p1-steer", -1, pad(), element(2, 0)),
           "This input is already bound to the action");
    // Adding 61 roles brings the draft to 64, so the mouse's new role would be the 65th.
    refuse("65th role", [](InputBindingDocument &d) {
        QStringList ids;
        for (int i = 0; i < 61; ++i)
            ids << QStringLiteral("extra-%1").arg(i);
        QJsonArray roles = d.draft.value("roles").toArray();
        for (const QString &id : ids)
            roles.append(role(qPrintable(id), "xinput", "other", 2, false, 5));
        d.draft.insert("roles", roles);
    }, bind("service", -1, mouse(), element(1, 0)), "Too many device roles");
    // Appending a 513th binding is refused, while the last row shows that replacing one at 512 is
    // accepted.
    refuse("513th binding", [](InputBindingDocument &d) { fillBindings(d, 512); },
           bind("service", -1, pad(), element(1, 3)), "Too many bindings");

    // Accepted bindings and the values they get
    const QJsonObject newMouseRole = role("device_1", "pointer", "mouse-0", kMouse, false, 5);
    // The live direction of -1 is stored as scale -1, and the mouse gets a new role, "device_1",
    // because no draft role matches it.
    QTest::newRow("wheel down to a button action") << kNoSetup << bind("service", -1, mouse(), element(3, 2), -1.0f)
        << QString() << 8 << expectedBinding("service", "device_1", 3, 2, 4, -1, 0, 0.01, 0, 10000, 5)
        << newMouseRole << QString() << 5;
    // Given an index, the new binding overwrites that slot instead of appending, and the fire
    // action keeps its position.
    QTest::newRow("mouse button replaces a window button") << kNoSetup
        << bind("p1-fire", FireButton, mouse(), element(1, 0)) << QString() << int(FireButton)
        << expectedBinding("p1-fire", "device_1", 1, 0, 0, 1, 0, 0.5, 0.25, 0, 5) << newMouseRole << QString() << 5;
    QTest::newRow("rebinding at its own index") << kNoSetup << bind("p1-steer", SteerAxis, pad(), element(2, 0))
        << QString() << int(SteerAxis) << expectedBinding("p1-steer", "pad", 2, 0, 1, 1, 0.1, 0.5, 0.25, 0, 5)
        << QJsonObject() << QString() << 5;
    // The output direction -1 is kept for an axis; compare the pedal row below, where the same
    // call stores output 1.
    QTest::newRow("button to an axis takes the output direction") << kNoSetup
        << bind("p1-steer", -1, pad(), element(1, 1), 1.0f, false, {}, -1.0f) << QString() << 8
        << expectedBinding("p1-steer", "pad", 1, 1, 5, 1, 0, 0.5, 0.25, 0, 5, calibration(), -1.0)
        << QJsonObject() << QString() << 5;
    QTest::newRow("button to a pedal pushes forward") << kNoSetup
        << bind("p1-gas", -1, pad(), element(1, 1), 1.0f, false, {}, -1.0f) << QString() << 8
        << expectedBinding("p1-gas", "pad", 1, 1, 5, 1, 0, 0.5, 0.25, 0, 5) << QJsonObject() << QString() << 5;
    // At version 4 a trigger bound to a pedal gets the unipolar calibration, while at version 3 no
    // calibration field is written.
    QTest::newRow("trigger to a pedal at version 4") << version(4) << bind("p1-gas", -1, pad(), element(2, 5))
        << QString() << 8 << expectedBinding("p1-gas", "pad", 2, 5, 1, 1, 0.1, 0.5, 0.25, 0, 4, kUnipolar)
        << QJsonObject() << QString() << 4;
    QTest::newRow("trigger to a pedal at version 3") << version(3) << bind("p1-gas", -1, pad(), element(2, 4))
        << QString() << 8 << expectedBinding("p1-gas", "pad", 2, 4, 1, 1, 0.1, 0.5, 0.25, 0, 3)
        << QJsonObject() << QString() << 3;
    // A stick keeps the default calibration on an axis, unlike a trigger on a pedal.
    QTest::newRow("stick to an axis keeps bipolar endpoints") << kNoSetup << bind("p1-steer", -1, pad(), element(2, 1))
        << QString() << 8 << expectedBinding("p1-steer", "pad", 2, 1, 1, 1, 0.1, 0.5, 0.25, 0, 5)
        << QJsonObject() << QString() << 5;
    const QJsonObject midiRole = role("device_1", "winmm", "midi:keys", 5, false, 5);
    QTest::newRow("MIDI note to a button action") << kNoSetup << bind("service", -1, midi(), element(6, 60))
        << QString() << 8 << expectedBinding("service", "device_1", 6, 60, 4, 1, 0, 0.007874015718698502, 0, 10000, 5)
        << midiRole << QString() << 5;
    QTest::newRow("MIDI controller to a pedal at version 5") << kNoSetup << bind("p1-gas", -1, midi(), element(7, 1))
        << QString() << 8 << expectedBinding("p1-gas", "device_1", 7, 1, 1, 1, 0.1, 0.01, 0, 0, 5, kUnipolar)
        << midiRole << QString() << 5;
    // At version 4 the controller gets the default calibration, and its new role is built in
    // version 4 form.
    QTest::newRow("MIDI controller to a pedal at version 4") << version(4) << bind("p1-gas", -1, midi(), element(7, 1))
        << QString() << 8 << expectedBinding("p1-gas", "device_1", 7, 1, 1, 1, 0.1, 0.01, 0, 0, 4)
        << role("device_1", "winmm", "midi:keys", 5, false, 4) << QString() << 4;
    QTest::newRow("mouse motion to a relative action") << kNoSetup << bind("p1-spin", -1, mouse(), element(3, 0))
        << QString() << 8 << expectedBinding("p1-spin", "device_1", 3, 0, 2, 1, 0, 0.5, 0.25, 0, 5)
        << newMouseRole << QString() << 5;
    QTest::newRow("touch position to a free coordinate") << kNoSetup << bind("p2-x", -1, touchScreen(), element(4, 0))
        << QString() << 8 << expectedBinding("p2-x", "device_1", 4, 0, 3, 1, 0, 0.5, 0.25, 0, 5)
        << role("device_1", "hid", "touch-0", 4, false, 5) << QString() << 5;
    // With "device_1" and "device_3" taken, the new role takes the lowest free number, 2.
    QTest::newRow("the free role number between two") << Setup([](InputBindingDocument &d) { addRoles(d, {"device_1", "device_3"}); })
        << bind("service", -1, mouse(), element(1, 2)) << QString() << 8
        << expectedBinding("service", "device_2", 1, 2, 0, 1, 0, 0.5, 0.25, 0, 5)
        << role("device_2", "pointer", "mouse-0", kMouse, false, 5) << QString() << 5;

    // Manual roles
    QJsonObject manualV3Role = role("device_1", "pointer", "mouse-0", kMouse, false, 3);
    manualV3Role.insert("manual", true);
    // A manual assignment raises a version 2 draft to version 3. The test then expects every older
    // role to gain "manual": false and the role id to be returned through assignedRole.
    QTest::newRow("manual assignment raises version 2") << version(2)
        << bind("service", -1, mouse(), element(1, 0), 1.0f, true) << QString() << 8
        << expectedBinding("service", "device_1", 1, 0, 0, 1, 0, 0.5, 0.25, 0, 3) << manualV3Role
        << QStringLiteral("device_1") << 3;
    QJsonObject manualRole = newMouseRole;
    manualRole.insert("manual", true);
    // An otherwise equal role for the same mouse exists, but without the manual flag, so a manual
    // bind creates its own role.
    QTest::newRow("manual flag passes over the shared role") << Setup([](InputBindingDocument &d) {
        QJsonArray roles = d.draft.value("roles").toArray();
        roles.append(role("mouse", "pointer", "mouse-0", 1, false, 5));
        d.draft.insert("roles", roles);
    }) << bind("service", -1, mouse(), element(1, 0), 1.0f, true) << QString() << 8
      << expectedBinding("service", "device_1", 1, 0, 0, 1, 0, 0.5, 0.25, 0, 5) << manualRole
      << QStringLiteral("device_1") << 5;
    const auto withManualRole = [](InputBindingDocument &d) {
        QJsonObject manual = role("gun-a", "pointer", "mouse-0", 1, false, 5);
        manual.insert("manual", true);
        QJsonArray roles = d.draft.value("roles").toArray();
        roles.append(manual);
        d.draft.insert("roles", roles);
    };
    // The assignments map gun-a to device 11, the mouse being bound, so the existing manual role
    // is reused and reported.
    QTest::newRow("manual role assigned to this device") << Setup(withManualRole)
        << bind("service", -1, mouse(), element(1, 0), 1.0f, false, {{QStringLiteral("gun-a"), 11}}) << QString() << 8
        << expectedBinding("service", "gun-a", 1, 0, 0, 1, 0, 0.5, 0.25, 0, 5) << QJsonObject()
        << QStringLiteral("gun-a") << 5;
    // When gun-a is assigned to another device, the manual role is skipped, a new shared role is
    // created and assignedRole stays empty.
    QTest::newRow("manual role assigned to another device") << Setup(withManualRole)
        << bind("service", -1, mouse(), element(1, 0), 1.0f, false, {{QStringLiteral("gun-a"), 12}}) << QString() << 8
        << expectedBinding("service", "device_1", 1, 0, 0, 1, 0, 0.5, 0.25, 0, 5) << newMouseRole << QString() << 5;
    QTest::newRow("512th binding replaces") << Setup([](InputBindingDocument &d) { fillBindings(d, 512); })
        << bind("p1-fire", FireButton, pad(), element(1, 3)) << QString() << int(FireButton)
        << expectedBinding("p1-fire", "pad", 1, 3, 0, 1, 0, 0.5, 0.25, 0, 5) << QJsonObject() << QString() << 5;
}

void tst_BindingEdits::bindInput()
{
    QFETCH(Setup, setup);
    QFETCH(Bind, call);
    QFETCH(QString, error);
    QFETCH(int, position);
    QFETCH(QJsonObject, binding);
    QFETCH(QJsonObject, newRole);
    QFETCH(QString, assignedRole);
    QFETCH(int, version);

    InputBindingDocument document = loaded();
    setup(document);
    const InputBindingDocument before = document;
    // Both out-parameters are seeded: a refusal must leave assigned alone, and success must
    // overwrite message with the expected (empty) error.
    QString assigned = QStringLiteral("untouched");
    QString message = QStringLiteral("stale");
    const bool accepted = call(document, assigned, message);
    QCOMPARE(message, error);
    QCOMPARE(accepted, error.isEmpty());
    if (!accepted) {
        QVERIFY(document == before);
        QCOMPARE(assigned, QStringLiteral("untouched"));
        return;
    }
    QCOMPARE(assigned, assignedRole);
    QCOMPARE(bindingAt(document, position), binding);
    QCOMPARE(document.draft.value("version").toInt(), version);
    const QJsonArray roles = document.roles();
    const QJsonArray oldRoles = before.roles();
    QCOMPARE(roles.size(), oldRoles.size() + (newRole.isEmpty() ? 0 : 1));
    if (!newRole.isEmpty())
        QCOMPARE(roles.last().toObject(), newRole);
    // Bindings other than the new one stay where they were.
    const QJsonArray bindings = document.bindings();
    // Old roles must stay byte for byte unless the draft's version changed; then each must carry
    // "manual": false.
    for (int i = 0; i < oldRoles.size(); ++i) {
        if (version == before.draft.value("version").toInt())
            QCOMPARE(roles.at(i), oldRoles.at(i));
        else
            QCOMPARE(roles.at(i).toObject().value("manual"), QJsonValue(false));
    }
    for (int i = 0; i < before.bindings().size(); ++i) {
        if (i != position)
            QCOMPARE(bindings.at(i), before.bindings().at(i));
    }
    // The result still reads as a profile of the document's game.
    QVERIFY(document.parseProfile(document.toJson()));
}

void tst_BindingEdits::bindKey_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("index");
    QTest::addColumn<unsigned>("usage");
    QTest::addColumn<float>("output");
    QTest::addColumn<QJsonObject>("binding"); // empty: refused
    QTest::addColumn<int>("position");

    const QJsonObject keyBinding = expectedBinding("service", "keyboard", 0, 40, 0, 1, 0, 0.5, 0.25, 0, 5);
    QTest::newRow("append a button key") << kNoSetup << "service" << -1 << 40u << 1.0f << keyBinding << 8;
    // Usages 3 and 232 are refused while 231 is accepted, which bounds the accepted usage range on
    // both sides.
    QTest::newRow("usage 3") << kNoSetup << "service" << -1 << 3u << 1.0f << QJsonObject() << -1;
    QTest::newRow("usage 232") << kNoSetup << "service" << -1 << 232u << 1.0f << QJsonObject() << -1;
    QTest::newRow("usage 231") << kNoSetup << "service" << -1 << 231u << 1.0f
                               << expectedBinding("service", "keyboard", 0, 231, 0, 1, 0, 0.5, 0.25, 0, 5) << 8;
    // For an axis, the direction -1 is stored as output -1.
    QTest::newRow("key to an axis, left") << kNoSetup << "p1-steer" << -1 << 80u << -1.0f
                                          << expectedBinding("p1-steer", "keyboard", 0, 80, 5, 1, 0, 0.5, 0.25, 0, 5,
                                                             calibration(), -1.0) << 8;
    // For a pedal, the direction -1 is not stored, so the output stays 1.
    QTest::newRow("key to a pedal") << kNoSetup << "p1-gas" << -1 << 82u << -1.0f
                                    << expectedBinding("p1-gas", "keyboard", 0, 82, 5, 1, 0, 0.5, 0.25, 0, 5) << 8;
    QTest::newRow("key to an axis at version 4") << version(4) << "p1-steer" << -1 << 80u << 1.0f << QJsonObject() << -1;
    QTest::newRow("key to a coordinate") << kNoSetup << "p1-x" << -1 << 80u << 1.0f << QJsonObject() << -1;
    // An output of 0.5 is refused, while 1 and -1 are accepted in other rows.
    QTest::newRow("output 0.5") << kNoSetup << "p1-steer" << -1 << 80u << 0.5f << QJsonObject() << -1;
    // Clearing the aggregate flag on role 0 leaves no role that key bindings can use, so the call
    // is refused.
    QTest::newRow("without a keyboard role") << Setup([](InputBindingDocument &d) {
        QJsonArray roles = d.draft.value("roles").toArray();
        QJsonObject keyboard = roles.at(0).toObject();
        keyboard.insert("aggregate", false);
        roles.replace(0, keyboard);
        d.draft.insert("roles", roles);
    }) << "service" << -1 << 40u << 1.0f << QJsonObject() << -1;
    // Key 6 already drives coin, so a second coin binding to it is refused.
    QTest::newRow("key already bound") << kNoSetup << "coin" << -1 << 6u << 1.0f << QJsonObject() << -1;
    // Rebinding an existing key binding changes only the usage; the requested direction of -1 is
    // not stored.
    QTest::newRow("on a key binding only the key changes") << kNoSetup << "coin" << int(CoinKey) << 7u << -1.0f
        << expectedBinding("coin", "keyboard", 0, 7, 0, 1, 0, 0.5, 0.25, 0, 5) << int(CoinKey);
    QTest::newRow("on a button binding a key binding replaces it") << kNoSetup << "p1-fire" << int(FireButton) << 9u
        << 1.0f << expectedBinding("p1-fire", "keyboard", 0, 9, 0, 1, 0, 0.5, 0.25, 0, 5) << int(FireButton);
    QTest::newRow("index of another action") << kNoSetup << "p1-fire" << int(CoinKey) << 9u << 1.0f << QJsonObject() << -1;
    QTest::newRow("index past the end") << kNoSetup << "p1-fire" << 8 << 9u << 1.0f << QJsonObject() << -1;
    // Unlike bindInput, bindKey refuses at 512 bindings even when it replaces rather than appends.
    QTest::newRow("512 bindings, appending") << Setup([](InputBindingDocument &d) { fillBindings(d, 512); })
                                             << "coin" << -1 << 100u << 1.0f << QJsonObject() << -1;
    QTest::newRow("512 bindings, replacing") << Setup([](InputBindingDocument &d) { fillBindings(d, 512); })
                                             << "p1-fire" << int(FireButton) << 100u << 1.0f << QJsonObject() << -1;
}

void tst_BindingEdits::bindKey()
{
    QFETCH(Setup, setup);
    QFETCH(QString, action);
    QFETCH(int, index);
    QFETCH(unsigned, usage);
    QFETCH(float, output);
    QFETCH(QJsonObject, binding);
    QFETCH(int, position);

    InputBindingDocument document = loaded();
    setup(document);
    const InputBindingDocument before = document;
    const bool accepted = document.bindKey(action, index, usage, output);
    QCOMPARE(accepted, !binding.isEmpty());
    if (!accepted) {
        QVERIFY(document == before);
        return;
    }
    QCOMPARE(bindingAt(document, position), binding);
    QCOMPARE(document.roles(), before.roles());
    // The number of bindings grows by one only when index -1 appends.
    QCOMPARE(document.bindings().size(), before.bindings().size() + (index == -1 ? 1 : 0));
}

void tst_BindingEdits::setKeyUsageAndRemove()
{
    InputBindingDocument document = loaded();
    // appendKey is bindKey with index -1 and a forward direction.
    QVERIFY(document.appendKey("p1-steer", 79));
    // appendKey stores the forward output of 1 even on an axis.
    QCOMPARE(bindingAt(document, 8).value("output"), QJsonValue(1.0));

    const InputBindingDocument before = document;
    QVERIFY(!document.setKeyUsage(FireButton, 10)); // not a key binding
    // Usage 3 lies below the accepted range, and index 9 is past the end of the 9 bindings present
    // after the append.
    QVERIFY(!document.setKeyUsage(CoinKey, 3));
    QVERIFY(!document.setKeyUsage(-1, 10));
    QVERIFY(!document.setKeyUsage(9, 10));
    QVERIFY(document == before);
    QVERIFY(document.appendKey("coin", 10));
    // Two bindings of the same action may not share a usage, so 10 is refused and 11 is accepted.
    QVERIFY(!document.setKeyUsage(CoinKey, 10)); // the other coin key already uses it
    QVERIFY(document.setKeyUsage(CoinKey, 11));
    QCOMPARE(bindingAt(document, CoinKey).value("element").toObject(),
             (QJsonObject{{"kind", 0}, {"index", 11}, {"channel", 0}}));

    const QJsonArray bindings = document.bindings();
    QVERIFY(!document.removeBinding(-1));
    QVERIFY(!document.removeBinding(bindings.size()));
    // Removal shifts later bindings down by one and removes no role, even one that no binding uses
    // any more.
    QVERIFY(document.removeBinding(SteerAxis)); // the pad's only binding
    QCOMPARE(document.bindings().size(), bindings.size() - 1);
    QCOMPARE(document.bindings().at(SteerAxis), bindings.at(SteerAxis + 1));
    QCOMPARE(document.roles(), before.roles()); // the pad's role stays
}

void tst_BindingEdits::tuneBinding_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("index");
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("error");

    // An empty change is accepted, which also makes it a check that the whole draft is valid.
    QTest::newRow("empty change of a valid draft") << 5 << int(CoinKey) << QJsonObject() << true << QString();
    QTest::newRow("deadzone of an axis") << 5 << int(SteerAxis) << QJsonObject{{"deadzone", 0.2}} << true << QString();
    QTest::newRow("press and release together") << 5 << int(CoinKey) << QJsonObject{{"press", 0.2}, {"release", 0.1}}
                                                << true << QString();
    // Release 0.7 above the default press of 0.5 is refused, while press and release changed
    // together in order are accepted.
    QTest::newRow("release above press") << 5 << int(CoinKey) << QJsonObject{{"release", 0.7}} << false
                                         << QStringLiteral("Invalid calibration/threshold");
    QTest::newRow("enabled calibration of an axis") << 5 << int(SteerAxis)
        << QJsonObject{{"calibration", calibration(true, false, -0.9, 0.05, 0.95)}} << true << QString();
    QTest::newRow("calibration missing a key") << 5 << int(SteerAxis)
        << QJsonObject{{"calibration", QJsonObject{{"enabled", true}}}} << false
        << QStringLiteral("Missing input profile field");
    // Fields the draft's version does not have are refused under the same message as unknown ones.
    QTest::newRow("calibration below version 4") << 3 << int(SteerAxis) << QJsonObject{{"calibration", calibration()}}
                                                 << false << QStringLiteral("Unknown or duplicate input profile field");
    QTest::newRow("output below version 5") << 4 << int(CoinKey) << QJsonObject{{"output", 1.0}} << false
                                            << QStringLiteral("Unknown or duplicate input profile field");
    QTest::newRow("deadzone as text") << 5 << int(SteerAxis) << QJsonObject{{"deadzone", "0.2"}} << false
                                      << QStringLiteral("Input profile number expected");
    QTest::newRow("calibration as number") << 5 << int(SteerAxis) << QJsonObject{{"calibration", 1}} << false
                                           << QStringLiteral("Input profile object expected");
    // Keys match case-sensitively. These refusals, and the mode change, give no message, so
    // message keeps its seeded value.
    QTest::newRow("key in other case") << 5 << int(CoinKey) << QJsonObject{{"Deadzone", 0.1}} << false << QString();
    // One field that cannot be tuned refuses the whole change, including the deadzone that would
    // be accepted alone.
    QTest::newRow("mode is not tunable") << 5 << int(CoinKey) << QJsonObject{{"deadzone", 0.0}, {"mode", 4}} << false
                                         << QString();
    QTest::newRow("index out of range") << 5 << 8 << QJsonObject{{"deadzone", 0.1}} << false << QString();
    // A unipolar calibration combined with a negative scale is refused with the message shown.
    QTest::newRow("negative gain on a unipolar pedal") << 5 << int(SteerAxis)
        << QJsonObject{{"scale", -1.0}, {"calibration", calibration(true, true, 0, 0, 1)}} << false
        << QStringLiteral("Invert a pedal using its rest/full endpoints, not negative gain");
    // A version 7 draft accepts a negative scale.
    QTest::newRow("version 7 draft") << 7 << int(SteerAxis) << QJsonObject{{"scale", -2.0}} << true << QString();
}

void tst_BindingEdits::tuneBinding()
{
    QFETCH(int, version);
    QFETCH(int, index);
    QFETCH(QJsonObject, changes);
    QFETCH(bool, accepted);
    QFETCH(QString, error);

    InputBindingDocument document = loaded(profile(version), profile(version));
    const InputBindingDocument before = document;
    QString message = QStringLiteral("stale");
    QCOMPARE(document.tuneBinding(index, changes, message), accepted);
    if (!accepted) {
        // A refusal either sets the expected message or leaves the seed "stale" untouched.
        QCOMPARE(message, error.isEmpty() ? QStringLiteral("stale") : error);
        QVERIFY(document == before);
        return;
    }
    QVERIFY(message.isEmpty());
    QJsonObject expected = bindingAt(before, index);
    // The result must be the old binding with each changed key overwritten and nothing else added
    // or removed.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        expected.insert(it.key(), it.value());
    QCOMPARE(bindingAt(document, index), expected);
}

void tst_BindingEdits::invalidDraftRefusesTuning()
{
    // The edits leave the full profile rules to the codec; a draft they made invalid refuses every
    // tuning, of any binding, until the fault is gone.
    InputBindingDocument document = loaded();
    // Gives the fire binding key 6, and renaming its action to coin below makes it an exact
    // duplicate of the coin binding, which none of these edits would create on its own.
    QVERIFY(document.bindKey("p1-fire", FireButton, 6, 1.0f)); // the coin's key for the trigger too
    QJsonObject copy = bindingAt(document, FireButton);
    copy.insert("action", "coin");
    QJsonArray bindings = document.bindings();
    bindings.replace(FireButton, copy);
    document.draft.insert("bindings", bindings);
    QString error;
    // Tuning an unrelated binding with an empty change still checks the whole draft, so the
    // duplicate makes it fail.
    QVERIFY(!document.tuneBinding(SteerAxis, QJsonObject(), error));
    QCOMPARE(error, QStringLiteral("Duplicate input binding"));
    QVERIFY(document.removeBinding(FireButton));
    // After the removal, the bindings that followed FireButton move down one place, so SteerAxis -
    // 1 is used here, and tuning succeeds again.
    QVERIFY(document.tuneBinding(SteerAxis - 1, QJsonObject{{"deadzone", 0.3}}, error));
    QVERIFY(error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_BindingEdits)
#include "tst_bindingedits.moc"
