/*
 * Checks, row by row, the naming helpers for input devices. layoutOf turns a protocol InputDevice
 * into a ControllerLayout (id, label, glyph family, diagram, identified flag). controllerModel
 * shortens a reported name to a model name. paddlePosition and familyHasElement answer per-layout
 * questions about one semantic element name. resolveDeviceId picks one entry's id from a device
 * list by identity and token. The helpers in the anonymous namespace build devices, layouts and
 * list entries, so each data row states only what it varies; each _data slot fills the table that
 * its twin slot fetches with QFETCH and compares with QTEST.
 */
#include "inputnames.h"
#include "orvanel_protocol.pb.h"

#include <QtTest>

namespace InputNames = orvanel::InputNames;
using InputNames::ControllerLayout;
using orvanel::protocol::InputDevice;

// Both types are used as QTest column types, so they must be registered with the meta-type system
// for QFETCH to read them back out of the row's QVariant.
Q_DECLARE_METATYPE(ControllerLayout)
Q_DECLARE_METATYPE(InputDevice)

namespace {

// Fills only the fields the classification rows vary or need: backend defaults to "sdl3" and kind
// is fixed at 2, the kind every accepted row uses, while the mouse row overrides it with 1 to be
// rejected.
InputDevice gamepad(quint32 vendor, quint32 product, const char *reported, const char *backend = "sdl3")
{
    InputDevice device;
    device.set_backend(backend);
    device.set_kind(2);
    device.set_vendor_id(vendor);
    device.set_product_id(product);
    device.set_reported_type(reported);
    return device;
}

// Takes the device by value and returns the copy with one element appended, so one base device
// (left, right) serves several rows with different element kind/index pairs.
InputDevice withElement(InputDevice device, quint32 kind, quint32 index)
{
    auto *element = device.add_elements();
    element->set_kind(kind);
    element->set_index(index);
    return device;
}

// Sets only id, glyph family and diagram; every other field keeps its default, which the paddle
// and element rows don't read back.
ControllerLayout layout(const char *id, const char *glyphFamily, const char *diagram)
{
    ControllerLayout result;
    result.id = QLatin1String(id);
    result.glyphFamily = QLatin1String(glyphFamily);
    result.diagram = QLatin1String(diagram);
    return result;
}

// One device-list entry in the map shape that deviceIdentity and resolveDeviceId take: backend
// "sdl3", kind 2, midi false, and the token as text, empty unless given.
QVariantMap entry(const char *id, const char *key, const char *token = "")
{
    return {{"id", id}, {"backend", "sdl3"}, {"key", key}, {"kind", 2}, {"midi", false}, {"token", token}};
}

} // namespace

class tst_ControllerLayouts : public QObject {
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void nullDevice();
    void models_data();
    void models();
    void paddles_data();
    void paddles();
    void elements_data();
    void elements();
    void resolve_data();
    void resolve();
};

void tst_ControllerLayouts::classify_data()
{
    QTest::addColumn<InputDevice>("device");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("glyphFamily");
    QTest::addColumn<QString>("diagram");
    QTest::addColumn<bool>("identified");

    // The same ids with reported type "ps5", "unknown" or empty all resolve to "dualsense" with
    // identified true, but a type naming another model ("xbox360") wins over the ids and
    // identified turns false.
    QTest::newRow("DualSense by its ids") << gamepad(0x054C, 0x0CE6, "ps5") << "dualsense" << "DualSense"
                                          << "playstation" << "playstation" << true;
    QTest::newRow("DualSense, type unknown") << gamepad(0x054C, 0x0CE6, "unknown") << "dualsense" << "DualSense"
                                             << "playstation" << "playstation" << true;
    QTest::newRow("DualSense, no type") << gamepad(0x054C, 0x0CE6, "") << "dualsense" << "DualSense"
                                        << "playstation" << "playstation" << true;
    QTest::newRow("DualSense ids, other type") << gamepad(0x054C, 0x0CE6, "xbox360") << "xbox360" << "Xbox 360"
                                               << "xbox" << "xbox" << false;
    // Here the diagram ("steam-deck") differs from the glyph family ("xbox"), so both columns are
    // checked separately.
    QTest::newRow("Steam Deck by its ids") << gamepad(0x28DE, 0x1205, "standard") << "steam-deck" << "Steam Deck"
                                           << "xbox" << "steam-deck" << true;
    // Unknown ids with a generic type ("standard" or "xinput") give id "standard", an empty label
    // and "xbox" glyphs, while an unrecognised type name ("arcadestick") falls to "none" glyphs
    // and diagram.
    QTest::newRow("standard pad") << gamepad(0x1234, 0x0001, "standard") << "standard" << "" << "xbox" << "xbox"
                                  << false;
    QTest::newRow("xinput pad") << gamepad(0x1234, 0x0001, "xinput") << "standard" << "" << "xbox" << "xbox" << false;
    // A known type name with unknown ids still yields that model and its label, but identified
    // stays false: only matching ids set it.
    QTest::newRow("xboxone type, unknown ids") << gamepad(0x1234, 0x0001, "xboxone") << "xbox-one" << "Xbox One"
                                               << "xbox" << "xbox" << false;
    QTest::newRow("ps5 type, unknown ids") << gamepad(0x1234, 0x0001, "ps5") << "dualsense" << "DualSense"
                                           << "playstation" << "playstation" << false;
    QTest::newRow("unknown type name") << gamepad(0x1234, 0x0001, "arcadestick") << "standard" << "" << "none"
                                       << "none" << false;
    QTest::newRow("Elite 2 ids") << gamepad(0x045E, 0x0B22, "xboxone") << "elite2" << "Elite 2" << "xbox" << "xbox"
                                 << true;
    // A backend other than "sdl3", or kind 1, gives "unmapped" with "none" glyphs even when the
    // ids and type would match a model.
    QTest::newRow("other backend") << gamepad(0x054C, 0x0CE6, "ps5", "xinput") << "unmapped" << "" << "none"
                                   << "none" << false;
    InputDevice mouse = gamepad(0x054C, 0x0CE6, "ps5");
    mouse.set_kind(1);
    QTest::newRow("mouse") << mouse << "unmapped" << "" << "none" << "none" << false;

    // Same ids, different elements: an element of kind 1 at index 0 keeps the sideways diagram,
    // kind 1 at index 4 switches the left one to "joycon-left-vertical"; for the right one kind 2
    // at index 2 gives the upright form.
    const InputDevice left = gamepad(0x057E, 0x2006, "joyconleft");
    QTest::newRow("left Joy-Con sideways") << withElement(left, 1, 0) << "joycon-left" << "Joy-Con L" << "switch"
                                           << "joycon-left" << true;
    QTest::newRow("left Joy-Con upright") << withElement(left, 1, 4) << "joycon-left" << "Joy-Con L" << "switch"
                                          << "joycon-left-vertical" << true;
    const InputDevice right = gamepad(0x057E, 0x2007, "joyconright");
    QTest::newRow("right Joy-Con sideways") << withElement(right, 1, 0) << "joycon-right" << "Joy-Con R" << "switch"
                                            << "joycon-right" << true;
    QTest::newRow("right Joy-Con upright") << withElement(right, 2, 2) << "joycon-right" << "Joy-Con R" << "switch"
                                           << "joycon-right-vertical" << true;
    // Ids 1/1 match nothing, yet the type alone still gives the model and the element still picks
    // the upright diagram; identified is false.
    QTest::newRow("right Joy-Con by type only") << withElement(gamepad(1, 1, "joyconright"), 2, 2) << "joycon-right"
                                                << "Joy-Con R" << "switch" << "joycon-right-vertical" << false;
}

void tst_ControllerLayouts::classify()
{
    QFETCH(InputDevice, device);
    // layoutOf takes a pointer, so each row passes the address of its fetched copy.
    const ControllerLayout result = InputNames::layoutOf(&device);
    QTEST(result.id, "id");
    QTEST(result.label, "label");
    QTEST(result.glyphFamily, "glyphFamily");
    QTEST(result.diagram, "diagram");
    QTEST(result.identified, "identified");
}

void tst_ControllerLayouts::nullDevice()
{
    // A null device classifies like an unmapped one; label and identified are not checked here.
    const ControllerLayout result = InputNames::layoutOf(nullptr);
    QCOMPARE(result.id, QStringLiteral("unmapped"));
    QCOMPARE(result.glyphFamily, QStringLiteral("none"));
    QCOMPARE(result.diagram, QStringLiteral("none"));
}

void tst_ControllerLayouts::models_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("model");

    // Matching ignores case; the row order shows "Elite 2" names are told apart from plain "Elite"
    // names.
    QTest::newRow("Elite 2, long") << "Microsoft Xbox One Elite Series 2 Wireless Controller" << "Elite 2";
    QTest::newRow("Elite 2, lower case") << "xbox elite 2 controller" << "Elite 2";
    QTest::newRow("Elite") << "Xbox Elite Wireless Controller" << "Elite";
    QTest::newRow("Series X|S") << "Xbox Series X|S Controller" << "Xbox Series";
    QTest::newRow("Series X / S") << "Xbox Series X / S Wireless Controller" << "Xbox Series";
    QTest::newRow("One S") << "Xbox One S Controller" << "Xbox One";
    QTest::newRow("360 pad") << "Xbox 360 Pad" << "Xbox 360";
    // A matched name is reduced to its model, surrounding blanks included, while the two unmatched
    // rows below come back exactly as given, blanks and all.
    QTest::newRow("DualSense, padded") << "  DualSense Wireless Controller  " << "DualSense";
    QTest::newRow("DualSense Edge") << "Sony Interactive Entertainment DualSense Edge Wireless Controller"
                                    << "DualSense Edge";
    // "DualShock4" without a blank still maps to "DS4".
    QTest::newRow("DS4 without blank") << "Sony DualShock4 Controller" << "DS4";
    QTest::newRow("DS3") << "DualShock 3 Controller" << "DS3";
    QTest::newRow("Switch Pro") << "Nintendo Switch Pro Controller" << "Switch Pro";
    QTest::newRow("unmatched stays") << "Joy-Con (L)" << "Joy-Con (L)";
    QTest::newRow("unmatched keeps its blanks") << " Arcade Stick " << " Arcade Stick ";
    // Text before the model stops the match, so this name is returned unchanged.
    QTest::newRow("anchored") << "My Xbox 360 Controller clone" << "My Xbox 360 Controller clone";
}

void tst_ControllerLayouts::models()
{
    QFETCH(QString, name);
    QTEST(InputNames::controllerModel(name), "model");
}

void tst_ControllerLayouts::paddles_data()
{
    QTest::addColumn<ControllerLayout>("layout");
    QTest::addColumn<QString>("semantic");
    QTest::addColumn<QString>("position");

    // One layout serves three rows: the function and back buttons map to different positions.
    const auto edge = layout("dualsense-edge", "playstation", "playstation");
    QTest::newRow("Edge function button") << edge << "paddle4" << "front-left";
    QTest::newRow("Edge function button, right") << edge << "paddle3" << "front-right";
    QTest::newRow("Edge back button") << edge << "paddle2" << "rear-left-upper";
    // The position depends on the diagram too: the upright left layout below gives the same
    // "rail-left-lower" as "switch-pro", not an outer position.
    QTest::newRow("sideways Joy-Con") << layout("joycon-right", "switch", "joycon-right") << "paddle3"
                                      << "outer-right-lower";
    QTest::newRow("Switch Pro") << layout("switch-pro", "switch", "switch") << "paddle4" << "rail-left-lower";
    QTest::newRow("upright Joy-Con") << layout("joycon-left", "switch", "joycon-left-vertical") << "paddle4"
                                     << "rail-left-lower";
    QTest::newRow("Xbox 360") << layout("xbox360", "xbox", "xbox") << "paddle1" << "rear-right-upper";
    // A semantic that isn't a paddle gets an empty position.
    QTest::newRow("not a paddle") << layout("xbox360", "xbox", "xbox") << "misc1" << "";
}

void tst_ControllerLayouts::paddles()
{
    QFETCH(ControllerLayout, layout);
    QFETCH(QString, semantic);
    QTEST(InputNames::paddlePosition(layout, semantic), "position");
}

void tst_ControllerLayouts::elements_data()
{
    QTest::addColumn<ControllerLayout>("layout");
    QTest::addColumn<QString>("semantic");
    QTest::addColumn<bool>("has");

    // A default-constructed layout, used for the unmapped row: it has no elements at all.
    const ControllerLayout unmapped;
    const auto bare = layout("standard", "none", "none");
    const auto ds4 = layout("ds4", "playstation", "playstation");
    const auto deck = layout("steam-deck", "xbox", "steam-deck");
    const auto xbox = layout("xbox-one", "xbox", "xbox");
    const auto joycon = layout("joycon-left", "switch", "joycon-left");
    QTest::newRow("unmapped south") << unmapped << "south" << false;
    QTest::newRow("bare paddle") << bare << "paddle1" << false;
    // The same "gamecube" family lacks "back" but has "start".
    QTest::newRow("GameCube back") << layout("gamecube", "gamecube", "gamecube") << "back" << false;
    QTest::newRow("GameCube start") << layout("gamecube", "gamecube", "gamecube") << "start" << true;
    QTest::newRow("Xbox paddle") << xbox << "paddle3" << true;
    QTest::newRow("PlayStation touchpad") << ds4 << "touchpad" << true;
    QTest::newRow("Steam Deck touchpad") << deck << "touchpad" << true;
    QTest::newRow("Xbox touchpad") << xbox << "touchpad" << false;
    QTest::newRow("Joy-Con guide") << joycon << "guide" << true;
    QTest::newRow("Steam Deck guide") << deck << "guide" << true;
    QTest::newRow("Xbox guide") << xbox << "guide" << false;
    QTest::newRow("Steam Deck misc2") << deck << "misc2" << true;
    QTest::newRow("Joy-Con misc2") << joycon << "misc2" << false;
    QTest::newRow("PlayStation misc1") << ds4 << "misc1" << false;
    QTest::newRow("Xbox right stick y") << xbox << "righty" << true;
}

void tst_ControllerLayouts::elements()
{
    QFETCH(ControllerLayout, layout);
    QFETCH(QString, semantic);
    QTEST(InputNames::familyHasElement(layout, semantic), "has");
}

void tst_ControllerLayouts::resolve_data()
{
    QTest::addColumn<QVariantList>("devices");
    QTest::addColumn<QVariantMap>("identity");
    QTest::addColumn<quint64>("token");
    QTest::addColumn<QString>("id");

    // The identity is built from an entry through deviceIdentity itself, so it is compared under
    // the same rules as the list entries.
    const QVariantMap pad = InputNames::deviceIdentity(entry("d1", "pad-a"));
    // Two entries share key "pad-a", so identity alone can't tell them apart; only their token
    // texts "11" and "12" differ.
    const QVariantList two{entry("d1", "pad-a", "11"), entry("d2", "pad-a", "12")};
    // The copy differs only by "keyboard" set to true, and its row expects no match even though d1
    // has the same key.
    QVariantMap keyboard = pad;
    keyboard.insert("keyboard", true);

    // Traced rows: one entry with the identity gives "d1"; two equal ones with token 0 give "";
    // token 12 picks "d2" by its token text; an identity matching none with token 11 still picks
    // "d1"; an empty list gives "" whatever the token; token text "abc" never equals token 1.
    QTest::newRow("unique identity") << QVariantList{entry("d1", "pad-a"), entry("d2", "pad-b")} << pad << quint64(0)
                                     << "d1";
    QTest::newRow("keyboard identity") << QVariantList{entry("d1", "pad-a")} << keyboard << quint64(0) << "";
    QTest::newRow("two equal, no token") << two << pad << quint64(0) << "";
    QTest::newRow("two equal, token of the second") << two << pad << quint64(12) << "d2";
    QTest::newRow("no match, token") << two << InputNames::deviceIdentity(entry("x", "other")) << quint64(11) << "d1";
    QTest::newRow("empty list") << QVariantList() << pad << quint64(11) << "";
    QTest::newRow("token text not a number") << QVariantList{entry("d1", "", "abc")} << QVariantMap() << quint64(1)
                                             << "";
}

void tst_ControllerLayouts::resolve()
{
    QFETCH(QVariantList, devices);
    QFETCH(QVariantMap, identity);
    QFETCH(quint64, token);
    // The result is the chosen entry's id, or an empty string when no single entry is chosen.
    QTEST(InputNames::resolveDeviceId(devices, identity, token), "id");
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_ControllerLayouts)
#include "tst_controllerlayouts.moc"
