/*
 * Data-driven tests for setPositionConfiguration, plus checks of repeated configuration and
 * resetPosition, on a catalogue with two position groups. Each row carries a Setup that edits the
 * loaded document, then a group object, a device, a values object and a duplicate flag. A rejected
 * call must return the row's exact error, leave the document equal to its copy and leave
 * manualRole alone. An accepted call's draft is decoded into a harlix::input_profile and handed to
 * the row's Check. Setup and Check are std::function types, registered as metatypes so QTest
 * columns can carry them.
 */
#include "documentfixtures.h"
#include "inputdocumentjson.h"

#include <functional>

using namespace fixtures;
using orvanel::InputBindingDocument;
using orvanel::RoleAssignments;
using orvanel::protocol::InputDevice;

using Setup = std::function<void(InputBindingDocument &)>;
using Check = std::function<void(const harlix::input_profile &draft, const QString &manualRole)>;
// QFETCH and addColumn need these declarations to store the lambdas and the protobuf device in
// test data.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(InputDevice)

namespace {

// Second group for p2. Its axes and recenter reuse existing catalogue actions, so it can be
// configured alongside the head group.
QJsonObject secondGroup()
{
    return QJsonObject{{"id", "seat"}, {"group", "p2"}, {"x", "p1-steer"}, {"y", "p1-gas"}, {"recenter", "service"}};
}

// Replaces the catalogue's position section with version 1 and both groups, in this order.
// resetPosition's checks rely on that order.
QJsonObject catalogWithTwoGroups()
{
    QJsonObject c = catalog();
    c.insert("position", QJsonObject{{"version", 1}, {"groups", QJsonArray{headGroup(), secondGroup()}}});
    return c;
}

// Decodes against the catalogue's actions. This is the same view the document's later consumers
// see, so Check tests the effective profile rather than raw JSON.
harlix::input_profile decoded(const InputBindingDocument &document)
{
    return orvanel::inputjson::decodeProfile(document.draft, orvanel::inputjson::catalogActions(document.actions));
}

// Returns the first mapping for the action, or nullptr if there is none.
const harlix::position_mapping *positionOf(const harlix::input_profile &p, const std::string &action)
{
    for (const auto &position : p.positions) {
        if (position.action == action)
            return &position;
    }
    return nullptr;
}

const Setup kNoSetup = [](InputBindingDocument &) {};
const Check kNoCheck = [](const harlix::input_profile &, const QString &) {};

// Device for the row where the crouch axis is missing.
InputDevice singleAxisPad()
{
    return device(23, "xinput", "pad-2", 2, {{2, 0}, {1, 0}});
}

// Pad with id 22. configuringTwice assigns the manual role to this id.
InputDevice secondPad()
{
    return pad(22, "pad-1");
}

// QJsonObject::value returns a copy, so the roles array is modified and inserted back.
void addRole(InputBindingDocument &document, const QJsonObject &role)
{
    QJsonArray roles = document.draft.value("roles").toArray();
    roles.append(role);
    document.draft.insert("roles", roles);
}

} // namespace

class tst_PositionConfiguration : public QObject {
    Q_OBJECT

private slots:
    void setPositionConfiguration_data();
    void setPositionConfiguration();
    void configuringTwice();
    void resetPosition();
};

void tst_PositionConfiguration::setPositionConfiguration_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QJsonObject>("group");
    QTest::addColumn<InputDevice>("device");
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Check>("check");

    // Group objects must match the catalogue exactly. Both a changed label and an extra key are
    // rejected as unknown.
    const QJsonObject head = headGroup();
    QJsonObject relabelled = head;
    relabelled.insert("label", "Lean");
    QJsonObject extended = head;
    extended.insert("extra", 1);
    // A scale of 0 on the coin binding makes the draft fail to decode.
    const Setup undecodable = [](InputBindingDocument &d) {
        QJsonArray bindings = d.bindings();
        QJsonObject b = bindings.at(CoinKey).toObject();
        b.insert("scale", 0.0);
        bindings.replace(CoinKey, b);
        d.draft.insert("bindings", bindings);
    };
    // This row combines the undecodable draft with a relabelled group, yet expects the group
    // error. So the group is checked before the draft is decoded.
    QTest::newRow("group with a changed label") << undecodable << relabelled << pad() << QJsonObject() << false
                                                << QStringLiteral("Unknown position group") << kNoCheck;
    QTest::newRow("group with an extra key") << kNoSetup << extended << pad() << QJsonObject() << false
                                             << QStringLiteral("Unknown position group") << kNoCheck;
    QTest::newRow("draft that does not decode") << undecodable << head << pad() << QJsonObject() << false
                                                << QStringLiteral("Invalid calibration/threshold") << kNoCheck;
    // Rejected modes here are a fraction, a negative number, 3 and a string. Each row is named
    // from the compact JSON, e.g. "mode [1.5]".
    for (const QJsonValue &mode : {QJsonValue(1.5), QJsonValue(-1), QJsonValue(3), QJsonValue("1")}) {
        QTest::addRow("mode %s", qPrintable(QJsonDocument(QJsonArray{mode}).toJson(QJsonDocument::Compact)))
            << kNoSetup << head << pad() << QJsonObject{{"mode", mode}} << false << QStringLiteral("Invalid position mode")
            << kNoCheck;
    }
    QTest::newRow("xIndex 4096") << kNoSetup << head << pad() << QJsonObject{{"xIndex", 4096}} << false
                                 << QStringLiteral("Invalid position axis") << kNoCheck;
    QTest::newRow("crouch axis missing") << kNoSetup << head << singleAxisPad() << QJsonObject() << false
                                         << QStringLiteral("This device does not provide the selected position axis")
                                         << kNoCheck;
    // This device adds an element at index 1 on channel 1. The crouch axis defaults to index 1 on
    // channel 0, so a matching index on another channel still counts as absent.
    InputDevice channelOne = device(24, "xinput", "pad-3", 2, {{2, 0}});
    auto *element = channelOne.add_elements();
    element->set_kind(2);
    element->set_index(1);
    element->set_channel(1);
    QTest::newRow("crouch axis on channel 1") << kNoSetup << head << channelOne << QJsonObject() << false
                                              << QStringLiteral("This device does not provide the selected position axis")
                                              << kNoCheck;
    // The deadzone of 1 is invalid too, but the same-axis error wins. So axes are checked before
    // response settings.
    QTest::newRow("one axis for both, checked before the response")
        << kNoSetup << head << pad() << QJsonObject{{"xIndex", 2}, {"yIndex", 2}, {"deadzone", 1}} << false
        << QStringLiteral("Choose different horizontal and crouch axes") << kNoCheck;
    QTest::newRow("deadzone 1") << kNoSetup << head << pad() << QJsonObject{{"deadzone", 1}} << false
                                << QStringLiteral("Invalid position response settings") << kNoCheck;
    QTest::newRow("speed as text") << kNoSetup << head << pad() << QJsonObject{{"speedY", "fast"}} << false
                                   << QStringLiteral("Invalid position response settings") << kNoCheck;
    // The device key is not valid UTF-8, and the call rejects it before writing anything.
    QTest::newRow("pad whose key is not UTF-8") << kNoSetup << head << pad(25, "pad-\xc3") << QJsonObject() << false
                                                << QStringLiteral("Input profile text is not valid UTF-8") << kNoCheck;
    // Fills the roles up to exactly 64, whatever the fixture started with. secondPad then needs a
    // new role, which would be the 65th.
    QTest::newRow("65th role") << Setup([](InputBindingDocument &d) {
        for (int i = 0; d.roles().size() < 64; ++i)
            addRole(d, role(qPrintable(QStringLiteral("r%1").arg(i)), "xinput", "other", 2, false, 5));
    }) << head << secondPad() << QJsonObject() << false << QStringLiteral("Input profile exceeds limits") << kNoCheck;

    // A pad that already has the "pad" role reuses it, and no manual role is reported. The
    // defaults are an absolute axis 0 for lean and 1 for crouch, sensitivity 0.0025 and deadzone
    // 0.12, and the result is a version 7 profile.
    QTest::newRow("controller defaults to absolute axes") << kNoSetup << head << pad() << QJsonObject() << false << QString()
        << Check([](const harlix::input_profile &p, const QString &manualRole) {
               QCOMPARE(p.version, 7u);
               QVERIFY(manualRole.isEmpty());
               QCOMPARE(p.positions.size(), size_t(2));
               const harlix::position_mapping &lean = p.positions[0];
               const harlix::position_mapping &crouch = p.positions[1];
               QCOMPARE(lean.action, std::string("p1-lean"));
               QCOMPARE(crouch.action, std::string("p1-crouch"));
               QCOMPARE(lean.role, std::string("pad")); // the existing role of this pad
               QCOMPARE(lean.recenter, std::string("p1-recenter"));
               QVERIFY(lean.mode == harlix::position_mode::axis_absolute);
               QVERIFY((lean.element == harlix::input_element{harlix::element_kind::axis, 0, 0}));
               QVERIFY((crouch.element == harlix::input_element{harlix::element_kind::axis, 1, 0}));
               QCOMPARE(lean.sensitivity, 0.0025f);
               QCOMPARE(lean.deadzone, 0.12f);
           });
    // A mouse gets relative incremental motion and a new role, position-device-1.
    QTest::newRow("mouse defaults to incremental motion") << kNoSetup << head << mouse() << QJsonObject() << false
        << QString() << Check([](const harlix::input_profile &p, const QString &) {
               const harlix::position_mapping *lean = positionOf(p, "p1-lean");
               QVERIFY(lean->mode == harlix::position_mode::relative_incremental);
               QVERIFY(lean->element.kind == harlix::element_kind::relative);
               QCOMPARE(lean->role, std::string("position-device-1"));
           });
    // X settings go to the lean mapping and Y settings to the crouch mapping: speedX 2 to lean,
    // speedY 3 to crouch, and only crouch is reversed. The deviceId key in values has no effect.
    QTest::newRow("response values per axis") << kNoSetup << head << pad()
        << QJsonObject{{"mode", 1}, {"xIndex", 2}, {"yIndex", 3}, {"speedX", 2}, {"speedY", 3}, {"deadzone", 0.3},
                       {"exponent", 2}, {"reverseY", true}, {"deviceId", "ignored"}}
        << false << QString() << Check([](const harlix::input_profile &p, const QString &) {
               const harlix::position_mapping *lean = positionOf(p, "p1-lean");
               const harlix::position_mapping *crouch = positionOf(p, "p1-crouch");
               QCOMPARE(lean->speed, 2.0f);
               QCOMPARE(crouch->speed, 3.0f);
               QCOMPARE(crouch->deadzone, 0.3f);
               QCOMPARE(lean->exponent, 2.0f);
               QVERIFY(!lean->reverse && crouch->reverse);
               QCOMPARE(int(crouch->element.index), 3);
           });
    // The whole document is replaced by a version 3 load. Configuring it yields a version 7
    // profile with both mappings.
    QTest::newRow("version 3 draft comes back as version 7") << Setup([](InputBindingDocument &d) {
        d = loaded(profile(3), profile(3));
    }) << head << pad() << QJsonObject() << false << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(p.version, 7u);
               QCOMPARE(p.positions.size(), size_t(2));
           });
    // With numbers 1 and 3 already taken, the new role takes the lowest free number, 2, and is
    // appended last to roles.
    QTest::newRow("free role numbers") << Setup([](InputBindingDocument &d) {
        addRole(d, role("position-device-1", "xinput", "other", 2, false, 5));
        addRole(d, role("position-device-3", "xinput", "other", 2, false, 5));
    }) << head << secondPad() << QJsonObject() << false << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(p.positions[0].role, std::string("position-device-2"));
               QCOMPARE(p.roles.back().id, std::string("position-device-2"));
           });
    // With duplicate set, the new role is marked manual and its id is returned through manualRole
    // for the caller to assign.
    QTest::newRow("two identical pads pass the shared role over") << kNoSetup << head << pad() << QJsonObject() << true
        << QString() << Check([](const harlix::input_profile &p, const QString &manualRole) {
               QCOMPARE(manualRole, QStringLiteral("position-device-1"));
               QCOMPARE(p.positions[0].role, std::string("position-device-1"));
               QVERIFY(p.roles.back().manual);
           });
    // Configuring removes ordinary key bindings of the axis actions but keeps the recenter
    // binding.
    QTest::newRow("ordinary bindings of the axes go, recenter stays") << Setup([](InputBindingDocument &d) {
        QVERIFY(d.bindKey("p1-recenter", -1, 21, 1.0f));
        QVERIFY(d.bindKey("p1-lean", -1, 22, 1.0f));
    }) << head << pad() << QJsonObject() << false << QString() << Check([](const harlix::input_profile &p, const QString &) {
               QCOMPARE(std::count_if(p.bindings.begin(), p.bindings.end(), [](const auto &b) { return b.action == "p1-lean"; }), 0);
               QCOMPARE(std::count_if(p.bindings.begin(), p.bindings.end(), [](const auto &b) { return b.action == "p1-recenter"; }), 1);
           });
}

void tst_PositionConfiguration::setPositionConfiguration()
{
    QFETCH(Setup, setup);
    QFETCH(QJsonObject, group);
    QFETCH(InputDevice, device);
    QFETCH(QJsonObject, values);
    QFETCH(bool, duplicate);
    QFETCH(QString, error);
    QFETCH(Check, check);

    // Every row starts from the two-group catalogue, so rows can only reach groups that exist in
    // it.
    InputBindingDocument document = loaded(profile(), profile(), catalogWithTwoGroups());
    setup(document);
    // A failed QVERIFY inside Setup only returns from the lambda, so the test stops here
    // explicitly.
    if (QTest::currentTestFailed())
        return;
    const InputBindingDocument before = document;
    // Sentinel values show which outputs the call writes. A success clears the message, and a
    // failure must keep "untouched".
    QString manualRole = QStringLiteral("untouched");
    QString message = QStringLiteral("stale");
    const bool accepted = document.setPositionConfiguration(group, device, values, duplicate, {}, manualRole, message);
    QCOMPARE(message, error);
    QCOMPARE(accepted, error.isEmpty());
    if (!accepted) {
        QVERIFY(document == before);
        QCOMPARE(manualRole, QStringLiteral("untouched"));
        return;
    }
    check(decoded(document), manualRole);
}

// The first call uses duplicate, so it creates position-device-1 and reports it as a manual role.
void tst_PositionConfiguration::configuringTwice()
{
    InputBindingDocument document = loaded(profile(), profile(), catalogWithTwoGroups());
    QString manualRole;
    QString error;
    QVERIFY2(document.setPositionConfiguration(headGroup(), secondPad(), {{"sensitivityX", 0.5}, {"reverseX", true}},
                                               true, {}, manualRole, error), qPrintable(error));
    QCOMPARE(manualRole, QStringLiteral("position-device-1"));
    const int roles = document.roles().size();

    // The session now assigns the manual role to this pad; the second call finds it again.
    const RoleAssignments assignments{{QStringLiteral("position-device-1"), 22}};
    // With that role assigned to device 22, the second call finds it instead of adding a role, so
    // the role count is unchanged.
    QVERIFY2(document.setPositionConfiguration(headGroup(), secondPad(), {{"deadzone", 0.2}}, true, assignments,
                                               manualRole, error), qPrintable(error));
    QCOMPARE(manualRole, QStringLiteral("position-device-1"));
    QCOMPARE(document.roles().size(), roles);
    const harlix::input_profile p = decoded(document);
    const harlix::position_mapping *lean = positionOf(p, "p1-lean");
    // sensitivity keeps the earlier 0.5 when omitted, but reverse is reset to false when omitted.
    QCOMPARE(lean->sensitivity, 0.5f); // omitted: kept
    QVERIFY(!lean->reverse);           // omitted: not reversed
    QCOMPARE(lean->deadzone, 0.2f);
    QCOMPARE(p.positions.size(), size_t(2));
}

void tst_PositionConfiguration::resetPosition()
{
    // On a draft without "positions", resetPosition returns true and creates nothing.
    InputBindingDocument document = loaded(profile(), profile(), catalogWithTwoGroups());
    // A draft without "positions" gains none.
    InputBindingDocument untouched = document;
    QVERIFY(untouched.resetPosition(headGroup()));
    QVERIFY(untouched == document);

    QString manualRole;
    QString error;
    QVERIFY2(document.setPositionConfiguration(headGroup(), pad(), {}, false, {}, manualRole, error), qPrintable(error));
    QVERIFY2(document.setPositionConfiguration(secondGroup(), secondPad(), {}, false, {}, manualRole, error),
             qPrintable(error));
    const QJsonArray positions = document.draft.value("positions").toArray();
    // Two groups of two axes each give 4 entries, with the head group's pair first.
    QCOMPARE(positions.size(), 4);
    const QJsonArray roles = document.roles();

    // Resetting the head group leaves exactly the second group's pair. Roles survive both resets.
    QVERIFY(document.resetPosition(headGroup()));
    QCOMPARE(document.draft.value("positions").toArray(), (QJsonArray{positions.at(2), positions.at(3)}));
    QCOMPARE(document.roles(), roles);
    QVERIFY(document.resetPosition(secondGroup()));
    QCOMPARE(document.draft.value("positions").toArray(), QJsonArray());
    QCOMPARE(document.roles(), roles); // the position device's role stays
}

QTEST_GUILESS_MAIN(tst_PositionConfiguration)
#include "tst_positionconfiguration.moc"
