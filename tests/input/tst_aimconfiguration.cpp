/*
 * Tests the aim edits of InputBindingDocument: setAimConfiguration, defaultPointerButtons and
 * triggerBinding. Each row starts from a freshly loaded document, runs a Setup lambda that edits
 * it, then either the edit under test (Apply) or a query. A refused edit must report the expected
 * message and leave the whole document as it was. An accepted edit may change only the draft. The
 * draft is then decoded into a harlix profile against the catalog's actions, and the row's Check
 * inspects that profile and the returned manual role.
 */
#include "documentfixtures.h"
#include "inputdocumentjson.h"

#include <functional>

using namespace fixtures;
using orvanel::InputBindingDocument;
using orvanel::RoleAssignments;
using orvanel::protocol::InputDevice;

using Setup = std::function<void(InputBindingDocument &)>;
using Apply = std::function<bool(InputBindingDocument &, QString &manualRole, QString &error)>;
using Check = std::function<void(const harlix::input_profile &draft, const QString &manualRole)>;
// Qt can only put these std::function types in QTest data columns and fetch them once they are
// registered as metatypes.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Apply)
Q_DECLARE_METATYPE(Check)

namespace {

// A light gun that reports absolute coordinates and needs a host display.
InputDevice gun(quint64 id = 71, const char *key = "gun-1")
{
    // The trailing 2 sets this device apart from the window pointer's 1 and the tablet's 0 in the
    // rows below: with 2 an aim needs a display binding, with 1 it needs none, and with 0 it is
    // refused.
    return device(id, "rawinput", key, 4, {{4, 0}, {4, 1}, {1, 0}, {1, 1}}, 2);
}

// The game window's own pointer: the system cursor.
InputDevice windowPointer()
{
    // Its backend and key match the "window" role that the loaded draft already holds, so an aim
    // with this device reuses that role instead of adding one.
    return device(81, "viper-window", "main", 1, {{4, 0}, {4, 1}, {1, 0}, {1, 1}, {1, 2}}, 1);
}

// Captures everything by value, because the returned Apply runs later, inside the test function,
// after this call's arguments are gone.
Apply aimWith(const InputDevice &device, const QJsonObject &values, bool duplicate = false,
              const RoleAssignments &assignments = {}, const char *x = "p1-x", const char *y = "p1-y")
{
    return [=](InputBindingDocument &document, QString &manualRole, QString &error) {
        return document.setAimConfiguration(x, y, device, values, duplicate, assignments, manualRole, error);
    };
}

harlix::input_profile decoded(const InputBindingDocument &document)
{
    // The checks read the draft as the decoder sees it, so an edit that writes JSON the decoder
    // rejects fails here and not only in the field.
    return orvanel::inputjson::decodeProfile(document.draft, orvanel::inputjson::catalogActions(document.actions));
}

// Rows that expect a refusal have nothing to prepare or inspect.
const Setup kNoSetup = [](InputBindingDocument &) {};
const Check kNoCheck = [](const harlix::input_profile &, const QString &) {};

// The pointer points into p.roles, so it is valid only while p lives. Returns null when no role
// has that id.
const harlix::device_role *roleOf(const harlix::input_profile &p, const std::string &id)
{
    for (const auto &r : p.roles) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

int bindingsOf(const harlix::input_profile &p, const std::string &action)
{
    // Counts every binding of the action, across all roles and elements.
    return int(std::count_if(p.bindings.begin(), p.bindings.end(), [&](const auto &b) { return b.action == action; }));
}

void addRole(InputBindingDocument &document, const QJsonObject &role)
{
    // Edits the draft directly and skips the document's own checks. QJsonObject::value returns a
    // copy, so the changed array must be inserted back.
    QJsonArray roles = document.draft.value("roles").toArray();
    roles.append(role);
    document.draft.insert("roles", roles);
}

void addBinding(InputBindingDocument &document, const QJsonObject &binding)
{
    // Appends after the last binding, so the new binding's position is the old binding count.
    QJsonArray bindings = document.draft.value("bindings").toArray();
    bindings.append(binding);
    document.draft.insert("bindings", bindings);
}

QJsonObject mouseTrigger(const char *action, const char *roleId, double release = 0.25)
{
    // Release 0.25 is what triggerBinding expects of a mouse trigger. The "release changed to 0.3"
    // row shows that any other value stops the binding from being recognised.
    return binding(5, action, roleId, 1, 0, 0, 0.5, release);
}

QJsonObject triggerRole(const char *id, const char *key = "mouse-0")
{
    // Same shape as the role that setAimConfiguration creates for a mouse trigger, so rows can
    // leave such a role behind or put one in the way.
    return role(id, "pointer", key, 1, false, 5);
}

// Mode 1 is relative aiming, as the "mouse aims relatively" check shows.
const QJsonObject kRelativeMain{{"mode", 1}, {"surface", "main"}};
// Relative aim on the main screen that also asks for the player's trigger on a mouse button.
// Whether that binding is added depends on what the trigger is already bound to.
const QJsonObject kMouseTrigger{{"mode", 1}, {"surface", "main"}, {"replaceSource", true}, {"bindMouseTrigger", true}};

} // namespace

class tst_AimConfiguration : public QObject {
    Q_OBJECT

private slots:
    void setAimConfiguration_data();
    void setAimConfiguration();
    void applyingAgainKeepsOmittedResponse();
    void mouseTriggerTwiceLeavesOne();
    void defaultPointerButtons_data();
    void defaultPointerButtons();
    void triggerBinding_data();
    void triggerBinding();
};

void tst_AimConfiguration::setAimConfiguration_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Apply>("apply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Check>("check");

    // Each refusal row has no check. The runner instead verifies that the document is left
    // untouched.
    const auto refuse = [](const char *name, const Setup &setup, const Apply &apply, const char *message) {
        QTest::newRow(name) << setup << apply << QString::fromLatin1(message) << kNoCheck;
    };
    // A press of 2.0 on the coin binding makes the draft fail to decode. setAimConfiguration
    // decodes the draft first and passes on the decoder's message.
    refuse("draft that does not decode", [](InputBindingDocument &d) {
        QJsonArray bindings = d.bindings();
        QJsonObject b = bindings.at(CoinKey).toObject();
        b.insert("press", 2.0);
        bindings.replace(CoinKey, b);
        d.draft.insert("bindings", bindings);
    }, aimWith(mouse(), kRelativeMain), "Invalid calibration/threshold");
    // Each of a fraction, an out-of-range integer, a negative and a numeric string is refused. The
    // row name wraps the value in an array to print it as JSON, for example "mode [2.5]".
    for (const QJsonValue &mode : {QJsonValue(2.5), QJsonValue(4), QJsonValue(-1), QJsonValue("1")}) {
        QTest::addRow("mode %s", qPrintable(QJsonDocument(QJsonArray{mode}).toJson(QJsonDocument::Compact)))
            << kNoSetup << aimWith(mouse(), {{"mode", mode}, {"surface", "main"}}) << QStringLiteral("Invalid aim mode")
            << kNoCheck;
    }
    // 4096 is out of range for an element index.
    refuse("xIndex 4096", kNoSetup, aimWith(mouse(), {{"mode", 1}, {"xIndex", 4096}, {"surface", "main"}}),
           "Invalid aim axis");
    // A numeric string counts as invalid even though it spells a valid index.
    refuse("yIndex as text", kNoSetup, aimWith(mouse(), {{"mode", 1}, {"yIndex", "1"}, {"surface", "main"}}),
           "Invalid aim axis");
    // The device has relative axis 0 on channel 0, but axis 1 only on channel 1, so the default y
    // axis (index 1, channel 0) is missing.
    refuse("axis only on channel 1", kNoSetup, aimWith([] {
        InputDevice d = device(91, "pointer", "odd-mouse", 1, {{3, 0}});
        auto *e = d.add_elements();
        e->set_kind(3);
        e->set_index(1);
        e->set_channel(1);
        return d;
    }(), kRelativeMain), "This device does not provide the selected aim axis");
    // With no mode given, the mode is absolute (0), and the mouse has only relative axes.
    refuse("mouse asked for absolute axes", kNoSetup, aimWith(mouse(), {{"surface", "main"}}),
           "This device does not provide the selected aim axis");
    // This device has absolute axes, but its trailing 0 marks it as having no usable position.
    refuse("absolute device without a position", kNoSetup,
           aimWith(device(92, "hid", "tablet", 4, {{4, 0}, {4, 1}}, 0), {{"surface", "main"}}),
           "This source has no usable absolute position. Use the window pointer or an absolute device.");
    // A new aim must name a screen; there is no existing aim to take one from.
    refuse("new aim without a screen", kNoSetup, aimWith(mouse(), {{"mode", 1}}), "Unknown aiming station or game screen");
    refuse("screen outside the aim section", kNoSetup, aimWith(mouse(), {{"mode", 1}, {"surface", "rear"}}),
           "Unknown aiming station or game screen");
    // The x action of player 1 and the y action of player 2 belong to no single aiming station.
    refuse("actions of no player", kNoSetup, aimWith(mouse(), kRelativeMain, false, {}, "p1-x", "p2-y"),
           "Unknown aiming station or game screen");
    // Every display binding must name a screen of the aim section, even when the aim itself is on
    // a known screen.
    refuse("display binding of an unknown screen", kNoSetup,
           aimWith(gun(), {{"surface", "main"}, {"displays", QJsonArray{QJsonObject{{"surface", "rear"}, {"display", "D"}}}}}),
           "Unknown game screen display binding");
    refuse("light gun without a display", kNoSetup, aimWith(gun(), {{"surface", "main"}}),
           "Select a display for the absolute device");
    // Calibration must have exactly six numbers; the first five of the identity are not enough.
    refuse("calibration of five", kNoSetup, aimWith(mouse(), {{"mode", 1}, {"surface", "main"},
                                                              {"calibration", QJsonArray{1, 0, 0, 0, 1}}}),
           "Calibration needs six coefficients");
    // The two triples of coefficients are identical, so the mapping cannot be inverted.
    refuse("degenerate calibration", kNoSetup, aimWith(mouse(), {{"mode", 1}, {"surface", "main"},
                                                                 {"calibration", QJsonArray{1, 1, 0, 1, 1, 0}}}),
           "Degenerate aim calibration");
    refuse("sensitivity out of range", kNoSetup, aimWith(mouse(), {{"mode", 1}, {"surface", "main"}, {"sensitivityX", 2}}),
           "Invalid aim response settings");
    // The key ends in the byte 0xff, which is not valid UTF-8. The profile encoder refuses it only
    // once the gun's role is written.
    refuse("gun whose key is not UTF-8", kNoSetup,
           aimWith(gun(73, "gun-\xff"), {{"surface", "main"}, {"displays", QJsonArray{QJsonObject{{"surface", "main"}, {"display", "D"}}}}}),
           "Input profile text is not valid UTF-8");
    refuse("sensitivity as text", kNoSetup, aimWith(mouse(), {{"mode", 1}, {"surface", "main"}, {"sensitivityX", "x"}}),
           "Invalid aim response settings");

    // With only mode and screen given, the response takes its defaults (sensitivity 0.0025,
    // deadzone 0.12). The mouse, having no role yet, gets a new role "aim-device-1".
    QTest::newRow("mouse aims relatively") << kNoSetup << aimWith(mouse(), kRelativeMain) << QString()
        << Check([](const harlix::input_profile &p, const QString &manualRole) {
               QCOMPARE(p.version, 6u);
               QVERIFY(manualRole.isEmpty());
               QCOMPARE(p.aims.size(), size_t(1));
               const harlix::aim_mapping &aim = p.aims[0];
               QCOMPARE(aim.role, std::string("aim-device-1"));
               QVERIFY(aim.mode == harlix::aim_mode::relative);
               QVERIFY((aim.x == harlix::input_element{harlix::element_kind::relative, 0, 0}));
               QVERIFY((aim.y == harlix::input_element{harlix::element_kind::relative, 1, 0}));
               QCOMPARE(aim.sensitivity_x, 0.0025f);
               QCOMPARE(aim.deadzone, 0.12f);
               QCOMPARE(aim.surface, std::string("main"));
               const harlix::device_role *role = roleOf(p, "aim-device-1");
               QVERIFY(role && role->backend == "pointer" && role->key == "mouse-0" && !role->manual
                       && role->kind == harlix::device_kind::mouse);
               // The aim supersedes the coordinates' ordinary bindings; the buttons stay.
               QCOMPARE(bindingsOf(p, "p1-x") + bindingsOf(p, "p1-y"), 0);
               QCOMPARE(bindingsOf(p, "p1-fire"), 1);
           });
    // The window pointer's trailing 1 lets an absolute aim go without a display.
    QTest::newRow("window pointer needs no display") << kNoSetup << aimWith(windowPointer(), {{"surface", "main"}})
        << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(p.aims.back().role, std::string("window")); // the existing window role
               QVERIFY(p.aims.back().display.empty());
           });
    // A second display entry without a display name is kept, with an empty display. Calibration
    // index 2 carries the x offset of 0.1.
    QTest::newRow("light gun with its display") << kNoSetup
        << aimWith(gun(), {{"surface", "main"}, {"sensitivityY", 0.5}, {"calibration", QJsonArray{1, 0, 0.1, 0, 1, -0.1}},
                           {"displays", QJsonArray{QJsonObject{{"surface", "main"}, {"display", "DISPLAY2"}},
                                                   QJsonObject{{"surface", "side"}}}}})
        << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(p.displays.size(), size_t(2));
               QCOMPARE(p.displays[1].display, std::string());
               QCOMPARE(p.aims[0].display, std::string("DISPLAY2"));
               QCOMPARE(p.aims[0].sensitivity_y, 0.5f);
               QCOMPARE(p.aims[0].calibration[2], 0.1f);
               QCOMPARE(p.aims[0].role, std::string("aim-device-1"));
           });
    // A role that already holds the gun's backend and key, and is not manual, is reused as long as
    // no identical device is reported.
    const Setup sharedGunRole = [](InputBindingDocument &d) { addRole(d, role("gun-role", "rawinput", "gun-1", 4, false, 5)); };
    const QJsonObject gunValues{{"surface", "main"}, {"displays", QJsonArray{QJsonObject{{"surface", "main"}, {"display", "D"}}}}};
    QTest::newRow("existing role of the gun") << sharedGunRole << aimWith(gun(), gunValues) << QString()
        << Check([](const harlix::input_profile &p, const QString &manualRole) {
               QCOMPARE(p.aims[0].role, std::string("gun-role"));
               QVERIFY(manualRole.isEmpty());
           });
    // With duplicate set, a shared role cannot tell two identical guns apart. A new manual role is
    // made instead, and its id is returned through manualRole so the caller can assign the device.
    QTest::newRow("two identical guns pass the shared role over") << sharedGunRole << aimWith(gun(), gunValues, true)
        << QString() << Check([](const harlix::input_profile &p, const QString &manualRole) {
               QCOMPARE(p.aims[0].role, std::string("aim-device-1"));
               QCOMPARE(manualRole, QStringLiteral("aim-device-1"));
               QVERIFY(roleOf(p, "aim-device-1")->manual);
           });
    // Manual roles "aim-device-1" for this gun's key and "aim-device-3" for another key. Role
    // numbers 1 and 3 are taken, and 2 is free.
    const Setup manualGunRole = [](InputBindingDocument &d) {
        QJsonObject manual = role("aim-device-1", "rawinput", "gun-1", 4, false, 5);
        manual.insert("manual", true);
        addRole(d, manual);
        addRole(d, role("aim-device-3", "rawinput", "other-gun", 4, false, 5));
    };
    // The assignment gives "aim-device-1" to device 71, which is this gun, so that manual role is
    // reused.
    QTest::newRow("manual role of this gun") << manualGunRole
        << aimWith(gun(), gunValues, true, {{QStringLiteral("aim-device-1"), 71}}) << QString()
        << Check([](const harlix::input_profile &p, const QString &manualRole) {
               QCOMPARE(p.aims[0].role, std::string("aim-device-1"));
               QCOMPARE(manualRole, QStringLiteral("aim-device-1"));
           });
    // "aim-device-1" is assigned to device 72, so it is not this gun's. The new role takes the
    // first free number, 2, because 1 and 3 are already used.
    QTest::newRow("manual role of another gun") << manualGunRole
        << aimWith(gun(), gunValues, true, {{QStringLiteral("aim-device-1"), 72}}) << QString()
        << Check([](const harlix::input_profile &p, const QString &manualRole) {
               QCOMPARE(p.aims[0].role, std::string("aim-device-2"));
               QCOMPARE(manualRole, QStringLiteral("aim-device-2"));
           });
    QTest::newRow("an aim sharing only the y action goes") << Setup([](InputBindingDocument &d) {
        QString error;
        // Passes the same string as both the manual role and the error, since this setup only
        // needs success.
        QVERIFY(d.setAimConfiguration("p2-x", "p2-y", mouse(), {{"mode", 1}, {"surface", "side"}}, false, {}, error, error));
        QJsonArray aims = d.aims();
        // The player-2 aim is rewired to use p1-y, and the p1-y bindings are removed. Any aim that
        // shares even one action with the new aim must then give way.
        QJsonObject aim = aims.at(0).toObject();
        aim.insert("yAction", "p1-y");
        aims.replace(0, aim);
        d.draft.insert("aims", aims);
        QJsonArray bindings;
        for (const QJsonValue &b : d.bindings()) {
            if (b.toObject().value("action") != QJsonValue("p1-y"))
                bindings.append(b);
        }
        d.draft.insert("bindings", bindings);
    }) << aimWith(mouse(), kRelativeMain) << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(p.aims.size(), size_t(1));
               QCOMPARE(p.aims[0].x_action, std::string("p1-x"));
           });
    QTest::newRow("display bindings stay without displays") << Setup([](InputBindingDocument &d) {
        QString error;
        // A player-2 gun on the side screen with display D3. The new mouse aim brings no displays,
        // and the existing display binding must survive.
        QVERIFY(d.setAimConfiguration("p2-x", "p2-y", gun(72, "gun-2"),
                                      {{"surface", "side"}, {"displays", QJsonArray{QJsonObject{{"surface", "side"}, {"display", "D3"}}}}},
                                      false, {}, error, error));
    }) << aimWith(mouse(), kRelativeMain) << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(p.displays.size(), size_t(1));
               QCOMPARE(p.aims.size(), size_t(2));
               QCOMPARE(p.aims[0].display, std::string("D3"));
               QCOMPARE(p.aims[1].x_action, std::string("p1-x")); // the new aim comes last
           });

    // Mouse trigger
    QTest::newRow("trigger held by the window buttons") << kNoSetup << aimWith(mouse(), kMouseTrigger) << QString()
        << Check([](const harlix::input_profile &p, const QString &) {
               // With kMouseTrigger alone, fire is still held by the default window-pointer
               // buttons, so no trigger role is added.
               QVERIFY(!roleOf(p, "orvanel-trigger-p1-1"));
               QCOMPARE(bindingsOf(p, "p1-fire"), 1);
           });
    // Also removing the default pointer buttons drops the fire, reload and offscreen window
    // bindings. Fire then comes back as one binding on mouse button 0 through a new trigger role,
    // with release 0.25.
    QJsonObject removeButtons = kMouseTrigger;
    removeButtons.insert("removeDefaultPointerButtons", true);
    QTest::newRow("window buttons removed, mouse trigger added") << kNoSetup << aimWith(mouse(), removeButtons) << QString()
        << Check([](const harlix::input_profile &p, const QString &) {
               const harlix::device_role *role = roleOf(p, "orvanel-trigger-p1-1");
               QVERIFY(role && role->backend == "pointer" && role->kind == harlix::device_kind::mouse && !role->manual);
               QCOMPARE(bindingsOf(p, "p1-reload") + bindingsOf(p, "p1-offscreen"), 0);
               QCOMPARE(bindingsOf(p, "p1-fire"), 1);
               QCOMPARE(p.bindings.back().role, std::string("orvanel-trigger-p1-1"));
               QVERIFY((p.bindings.back().element == harlix::input_element{harlix::element_kind::button, 0, 0}));
               QCOMPARE(p.bindings.back().release, 0.25f);
           });
    // A fire binding on a keyboard key stays, and the mouse trigger is added next to it, giving
    // two fire bindings.
    QTest::newRow("trigger on a keyboard key gets the mouse too") << Setup([](InputBindingDocument &d) {
        QVERIFY(d.bindKey("p1-fire", FireButton, 44, 1.0f));
    }) << aimWith(mouse(), kMouseTrigger) << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(bindingsOf(p, "p1-fire"), 2);
               QVERIFY(roleOf(p, "orvanel-trigger-p1-1"));
           });
    // Fire bound to a gamepad button counts as a trigger the player already has, so no mouse
    // trigger is added.
    QTest::newRow("trigger on a gamepad button stays") << Setup([](InputBindingDocument &d) {
        QVERIFY(d.removeBinding(FireButton));
        addBinding(d, binding(5, "p1-fire", "pad", 1, 0, 0));
    }) << aimWith(mouse(), kMouseTrigger) << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QVERIFY(!roleOf(p, "orvanel-trigger-p1-1"));
           });
    const Setup keyTrigger = [](InputBindingDocument &d) { QVERIFY(d.bindKey("p1-fire", FireButton, 44, 1.0f)); };
    // A trigger role of the same id, left on another mouse key and bound to nothing, is reused and
    // retargeted rather than duplicated. The check shows that it ends up last among the roles.
    QTest::newRow("a left-over trigger role is reused") << Setup([keyTrigger](InputBindingDocument &d) {
        keyTrigger(d);
        addRole(d, triggerRole("orvanel-trigger-p1-1", "mouse-9")); // left by a mouse no longer used
    }) << aimWith(mouse(), kMouseTrigger) << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(std::count_if(p.roles.begin(), p.roles.end(),
                                      [](const auto &r) { return r.id == "orvanel-trigger-p1-1"; }), 1);
               QCOMPARE(p.roles.back().id, std::string("orvanel-trigger-p1-1"));
               QVERIFY(!roleOf(p, "orvanel-trigger-p1-2"));
           });
    // When "orvanel-trigger-p1-1" still drives another binding, the new trigger role takes the
    // next number, 2.
    QTest::newRow("a trigger role in use keeps its name") << Setup([keyTrigger](InputBindingDocument &d) {
        keyTrigger(d);
        addRole(d, triggerRole("orvanel-trigger-p1-1", "mouse-9"));
        addBinding(d, binding(5, "service", "orvanel-trigger-p1-1", 1, 1, 0));
    }) << aimWith(mouse(), kMouseTrigger) << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(p.bindings.back().role, std::string("orvanel-trigger-p1-2"));
           });
    // In absolute mode with the window pointer, the trigger role follows the pointer's own
    // backend.
    QJsonObject absoluteTrigger = kMouseTrigger;
    absoluteTrigger.insert("mode", 0);
    QTest::newRow("window pointer trigger in absolute mode") << keyTrigger << aimWith(windowPointer(), absoluteTrigger)
        << QString() << Check([](const harlix::input_profile &p, const QString &) {
               const harlix::device_role *role = roleOf(p, "orvanel-trigger-p1-1");
               QVERIFY(role && role->backend == "viper-window");
           });
    // With duplicate set, the aim goes to a manual role and no trigger role is made.
    QTest::newRow("no trigger for two identical mice") << keyTrigger << aimWith(mouse(), kMouseTrigger, true) << QString()
        << Check([](const harlix::input_profile &p, const QString &manualRole) {
               QVERIFY(!roleOf(p, "orvanel-trigger-p1-1"));
               QCOMPARE(manualRole, QStringLiteral("aim-device-1"));
           });
}

void tst_AimConfiguration::setAimConfiguration()
{
    QFETCH(Setup, setup);
    QFETCH(Apply, apply);
    QFETCH(QString, error);
    QFETCH(Check, check);

    // Seeded with sentinels, so the comparisons below prove that the call writes both outputs: the
    // error must equal the expected message exactly, which means empty on success.
    InputBindingDocument document = loaded();
    setup(document);
    // A QVERIFY failing inside a Setup lambda returns only from the lambda, so the failure has to
    // be checked here before the edit runs.
    if (QTest::currentTestFailed())
        return;
    const InputBindingDocument before = document;
    QString manualRole = QStringLiteral("untouched");
    QString message = QStringLiteral("stale");
    const bool accepted = apply(document, manualRole, message);
    QCOMPARE(message, error);
    QCOMPARE(accepted, error.isEmpty());
    if (!accepted) {
        // A refused edit leaves every member as it was, draft included.
        QVERIFY(document == before);
        return;
    }
    // Only the draft changes, and it holds what the encoder wrote.
    InputBindingDocument withoutDraft = document;
    // Puts the old draft back into a copy, so the comparison proves that no member other than the
    // draft changed.
    withoutDraft.draft = before.draft;
    QVERIFY(withoutDraft == before);
    check(decoded(document), manualRole);
}

void tst_AimConfiguration::applyingAgainKeepsOmittedResponse()
{
    InputBindingDocument document = loaded();
    QString manualRole;
    QString error;
    const QJsonObject first{{"surface", "main"}, {"mode", 0}, {"sensitivityY", 0.5}, {"deadzone", 0.2},
                            {"reverseX", true}, {"xIndex", 1}, {"yIndex", 0},
                            {"displays", QJsonArray{QJsonObject{{"surface", "main"}, {"display", "D"}}}}};
    QVERIFY2(document.setAimConfiguration("p1-x", "p1-y", gun(), first, false, {}, manualRole, error), qPrintable(error));
    // The second call gives only sensitivityX, with no screen or displays. Screen, display,
    // sensitivityY, deadzone and reverseX must come from the aim the first call stored for the
    // same actions.
    QVERIFY2(document.setAimConfiguration("p1-x", "p1-y", gun(), {{"sensitivityX", 0.01}}, false, {}, manualRole, error),
             qPrintable(error));
    const harlix::aim_mapping aim = decoded(document).aims.at(0);
    QCOMPARE(aim.sensitivity_x, 0.01f);
    QCOMPARE(aim.sensitivity_y, 0.5f);
    QCOMPARE(aim.deadzone, 0.2f);
    QVERIFY(aim.reverse_x);
    QCOMPARE(aim.surface, std::string("main"));
    QCOMPARE(aim.display, std::string("D"));
    // Mode and axes are not remembered: omitted, they are mode 0 on elements 0 and 1.
    QCOMPARE(int(aim.x.index), 0);
    QCOMPARE(int(aim.y.index), 1);
}

void tst_AimConfiguration::mouseTriggerTwiceLeavesOne()
{
    InputBindingDocument document = loaded();
    QVERIFY(document.bindKey("p1-fire", FireButton, 44, 1.0f));
    QString manualRole;
    QString error;
    // Running the same edit twice must reuse the trigger role and its binding, not append a second
    // mouse trigger.
    for (int run = 0; run < 2; ++run)
        QVERIFY2(document.setAimConfiguration("p1-x", "p1-y", mouse(), kMouseTrigger, false, {}, manualRole, error),
                 qPrintable(error));
    const harlix::input_profile p = decoded(document);
    QCOMPARE(bindingsOf(p, "p1-fire"), 2); // the key and one mouse trigger
    QCOMPARE(p.bindings.back().role, std::string("orvanel-trigger-p1-1"));
    // triggerBinding finds exactly that one binding, at the last position.
    QCOMPARE(document.triggerBinding("p1"), QList<int>{int(p.bindings.size()) - 1});
}

void tst_AimConfiguration::defaultPointerButtons_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("yAction");
    QTest::addColumn<QList<int>>("positions");

    // The default window-pointer bindings of player 1 are listed only while they match the
    // defaults exactly.
    const QList<int> allThree{FireButton, ReloadButton, OffscreenButton};
    QTest::newRow("draft equal to the defaults") << kNoSetup << "p1-y" << allThree;
    // Changing the reload press threshold takes reload out of the list, and fire and offscreen
    // remain.
    QTest::newRow("reload threshold changed") << Setup([](InputBindingDocument &d) {
        QString error;
        QVERIFY(d.tuneBinding(ReloadButton, {{"press", 0.6}}, error));
    }) << "p1-y" << QList<int>{FireButton, OffscreenButton};
    // p1-x with p2-y are not one player's coordinates, so nothing is listed.
    QTest::newRow("not the player's coordinates") << kNoSetup << "p2-y" << QList<int>();
    // Once the aim section names no reload action for player 1, reload is not a default pointer
    // button.
    QTest::newRow("player without reload") << Setup([](InputBindingDocument &d) {
        QJsonArray players = d.aim.value("players").toArray();
        QJsonObject p1 = players.at(0).toObject();
        p1.remove("reload");
        players.replace(0, p1);
        d.aim.insert("players", players);
    }) << "p1-y" << QList<int>{FireButton, OffscreenButton};
    // Edits role 1, the window role, in both the draft and the defaults, so the draft still equals
    // the defaults. The list empties only because the backend or key no longer names the window
    // pointer on "main".
    const auto backendOfWindowRole = [](const char *backend, const char *draftKey) {
        return Setup([=](InputBindingDocument &d) {
            const auto edit = [&](QJsonObject &profile, const char *key) {
                QJsonArray roles = profile.value("roles").toArray();
                QJsonObject window = roles.at(1).toObject();
                window.insert("backend", backend);
                window.insert("key", key);
                roles.replace(1, window);
                profile.insert("roles", roles);
            };
            edit(d.draft, draftKey);
            edit(d.defaults, "main");
        });
    };
    QTest::newRow("same bindings through a pointer role") << backendOfWindowRole("pointer", "main") << "p1-y" << QList<int>();
    QTest::newRow("window role of another key") << backendOfWindowRole("viper-window", "second") << "p1-y" << QList<int>();
    // A scale of 0 makes the draft fail to decode. The query then answers with an empty list, as
    // it has no error to report.
    QTest::newRow("draft that does not decode") << Setup([](InputBindingDocument &d) {
        QJsonArray bindings = d.bindings();
        QJsonObject b = bindings.at(CoinKey).toObject();
        b.insert("scale", 0.0);
        bindings.replace(CoinKey, b);
        d.draft.insert("bindings", bindings);
    }) << "p1-y" << QList<int>();
}

void tst_AimConfiguration::defaultPointerButtons()
{
    QFETCH(Setup, setup);
    QFETCH(QString, yAction);
    QFETCH(QList<int>, positions);
    InputBindingDocument document = loaded();
    setup(document);
    // The positions are indexes into the draft's bindings, compared in order.
    QCOMPARE(document.defaultPointerButtons("p1-x", yAction), positions);
}

void tst_AimConfiguration::triggerBinding_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("player");
    QTest::addColumn<QList<int>>("positions");

    // Replaces the fire binding with a mouse trigger through the given role. It can add a second
    // binding on the same role, or reload both draft and defaults as profile(6) and then point a
    // player-2 aim at that role.
    const auto withTrigger = [](const char *roleId, double release = 0.25, bool second = false, bool aimed = false) {
        return Setup([=](InputBindingDocument &d) {
            if (aimed)
                d = loaded(profile(6), profile(6));
            QVERIFY(d.removeBinding(FireButton));
            addRole(d, triggerRole(roleId));
            addBinding(d, mouseTrigger("p1-fire", roleId, release));
            if (second)
                addBinding(d, binding(5, "service", roleId, 1, 1, 0));
            if (aimed) {
                QString error;
                QVERIFY(d.setAimConfiguration("p2-x", "p2-y", mouse(), {{"mode", 1}, {"surface", "side"}}, false, {},
                                              error, error));
                QJsonArray aims = d.aims();
                QJsonObject aim = aims.at(0).toObject();
                aim.insert("role", roleId);
                aims.replace(0, aim);
                d.draft.insert("aims", aims);
            }
        });
    };
    // A trigger role numbered 2 is still recognised. The appended binding sits at position 7 of
    // the draft.
    QTest::newRow("trigger role number 2") << withTrigger("orvanel-trigger-p1-2") << "p1" << QList<int>{7};
    QTest::newRow("another player's role") << withTrigger("orvanel-trigger-p2-1") << "p1" << QList<int>();
    QTest::newRow("asked for the other player") << withTrigger("orvanel-trigger-p2-1") << "p2" << QList<int>();
    // A role that also drives the service binding is not the player's trigger alone.
    QTest::newRow("role shared with a second binding") << withTrigger("orvanel-trigger-p1-1", 0.25, true) << "p1" << QList<int>();
    // A role that also carries an aim does not count as a trigger.
    QTest::newRow("role used by an aim") << withTrigger("orvanel-trigger-p1-1", 0.25, false, true) << "p1" << QList<int>();
    QTest::newRow("release changed to 0.3") << withTrigger("orvanel-trigger-p1-1", 0.3) << "p1" << QList<int>();
    QTest::newRow("player without a trigger") << Setup([withTrigger](InputBindingDocument &d) {
        withTrigger("orvanel-trigger-p1-1")(d);
        QJsonArray players = d.aim.value("players").toArray();
        QJsonObject p1 = players.at(0).toObject();
        // An empty trigger action in the aim section means the player has no trigger to find.
        p1.insert("trigger", "");
        players.replace(0, p1);
        d.aim.insert("players", players);
    }) << "p1" << QList<int>();
    // A player missing from the aim section yields an empty list.
    QTest::newRow("unknown player") << withTrigger("orvanel-trigger-p1-1") << "p3" << QList<int>();
}

void tst_AimConfiguration::triggerBinding()
{
    QFETCH(Setup, setup);
    QFETCH(QString, player);
    QFETCH(QList<int>, positions);
    InputBindingDocument document = loaded();
    setup(document);
    // As in the other runner, a failed QVERIFY inside the setup only ends the lambda.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(document.triggerBinding(player), positions);
}

// Runs without a GUI application. Because the test class is declared in this file, its moc output
// is included at the end.
QTEST_GUILESS_MAIN(tst_AimConfiguration)
#include "tst_aimconfiguration.moc"
