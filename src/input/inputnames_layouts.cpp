/*
 * Maps a reported input device to a controller layout and answers questions about that layout's
 * controls. layoutOf first matches the device's vendor and product ids against kControllerIds and
 * resolves each row's family through familyById. If that fails, it matches on the reported mapping
 * type alone, and after that it falls back to a generic layout. layoutFromFamily builds the layout
 * and can switch to an upright diagram based on the device's elements. paddlePosition and
 * familyHasElement work from a layout's id, glyph family and diagram. controllerModel shortens a
 * device name to a model label, and resolveDeviceId finds a device again in a list by its identity
 * map or its token.
 */
#include "inputnames.h"

#include "orvanel_protocol.pb.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace orvanel::InputNames {

namespace {

// Order matters: the first family with a matching gamepad type wins.
constexpr ControllerFamily kFamilies[] = {
    {"xbox360", "Xbox 360", "xbox360", "xbox", "xbox"},
    {"xbox-one", "Xbox One", "xboxone", "xbox", "xbox"},
    {"xbox-series", "Xbox Series", "xboxone", "xbox", "xbox"},
    {"elite1", "Elite", "xboxone", "xbox", "xbox"},
    {"elite2", "Elite 2", "xboxone", "xbox", "xbox"},
    {"ds3", "DS3", "ps3", "playstation", "playstation"},
    {"ds4", "DS4", "ps4", "playstation", "playstation"},
    {"dualsense", "DualSense", "ps5", "playstation", "playstation"},
    {"dualsense-edge", "DualSense Edge", "ps5", "playstation", "playstation"},
    {"switch-pro", "Switch Pro", "switchpro", "switch", "switch"},
    {"joycon-pair", "Joy-Con L+R", "joyconpair", "switch", "switch"},
    {"joycon-left", "Joy-Con L", "joyconleft", "switch", "joycon-left"},
    {"joycon-right", "Joy-Con R", "joyconright", "switch", "joycon-right"},
    {"gamecube", "GameCube", "gamecube", "gamecube", "gamecube"},
    {"steam-deck", "Steam Deck", "standard", "xbox", "steam-deck"},
};

// One row of the id table: a vendor and product pair, plus the id of the kFamilies entry it
// belongs to. A familyId that names no family makes layoutOf skip the row.
struct ControllerId {
    std::uint32_t vendorId;
    std::uint32_t productId;
    const char *familyId;
};

// Several product ids can share a family. layoutOf scans every row with the device's pair in this
// order, so a pair listed twice is tried again with the next family when the first family's
// mapping type disagrees.
constexpr ControllerId kControllerIds[] = {
    {0x045E, 0x028E, "xbox360"},     {0x045E, 0x028F, "xbox360"},     {0x045E, 0x02D1, "xbox-one"},
    {0x045E, 0x02DD, "xbox-one"},    {0x045E, 0x02EA, "xbox-one"},    {0x045E, 0x02E0, "xbox-one"},
    {0x045E, 0x02FD, "xbox-one"},    {0x045E, 0x0B20, "xbox-one"},    {0x045E, 0x02E3, "elite1"},
    {0x045E, 0x0B00, "elite2"},      {0x045E, 0x0B05, "elite2"},      {0x045E, 0x0B22, "elite2"},
    {0x045E, 0x0B12, "xbox-series"}, {0x045E, 0x0B13, "xbox-series"}, {0x054C, 0x0268, "ds3"},
    {0x054C, 0x05C4, "ds4"},         {0x054C, 0x09CC, "ds4"},         {0x054C, 0x0BA0, "ds4"},
    {0x054C, 0x0CE6, "dualsense"},   {0x054C, 0x0DF2, "dualsense-edge"}, {0x28DE, 0x1205, "steam-deck"},
    {0x057E, 0x2009, "switch-pro"},  {0x057E, 0x2008, "joycon-pair"}, {0x057E, 0x200E, "joycon-pair"},
    {0x057E, 0x2006, "joycon-left"}, {0x057E, 0x2007, "joycon-right"}, {0x057E, 0x0337, "gamecube"},
};

// Linear search over kFamilies by id string; it returns nullptr when no family has that id, and
// layoutOf treats that as a non-matching row.
const ControllerFamily *familyById(const char *id)
{
    for (const ControllerFamily &family : kFamilies) {
        if (qstrcmp(family.id, id) == 0)
            return &family;
    }
    return nullptr;
}

// Builds a fallback layout with an empty label and identified left false, for devices no family
// describes.
ControllerLayout layout(const char *id, const char *glyphFamily, const char *diagram)
{
    return {QLatin1String(id), {}, QLatin1String(glyphFamily), QLatin1String(diagram), false};
}

// True when any element of the device has the given kind and an index in the closed range [lowest,
// highest]. For example, hasElement(device, 2, 2, 2) asks for index 2 only, and a device with no
// elements always gives false.
bool hasElement(const protocol::InputDevice &device, std::uint32_t kind, std::uint32_t lowest, std::uint32_t highest)
{
    return std::any_of(device.elements().begin(), device.elements().end(), [&](const protocol::InputElement &e) {
        return e.kind() == kind && e.index() >= lowest && e.index() <= highest;
    });
}

} // namespace

// Copies the family's strings into the layout and leaves identified false, so the caller decides
// whether the match counts as an identification.
ControllerLayout layoutFromFamily(const ControllerFamily &family, const protocol::InputDevice &device)
{
    ControllerLayout result{QString::fromUtf8(family.id), QString::fromUtf8(family.label),
                            QString::fromUtf8(family.glyphFamily), QString::fromUtf8(family.diagram), false};
    // A single Joy-Con held upright lacks the face buttons (left) or reports the second stick axis
    // (right); it is then drawn standing.
    bool upright = false;
    // Only the two ids tested here can turn upright; every other family keeps its diagram
    // unchanged.
    if (result.id == QLatin1String("joycon-left"))
        upright = !hasElement(device, 1, 0, 3);
    else if (result.id == QLatin1String("joycon-right"))
        upright = hasElement(device, 2, 2, 2);
    // The suffix is appended to the family's diagram, so a diagram named d becomes d-vertical.
    if (upright)
        result.diagram += QLatin1String("-vertical");
    return result;
}

ControllerLayout layoutOf(const protocol::InputDevice *device)
{
    // A null device, any kind other than 2, or any backend other than sdl3 gets a
    // default-constructed layout.
    if (device == nullptr || device->kind() != 2 || device->backend() != "sdl3")
        return {};
    const std::string &reported = device->reported_type();
    // An empty, standard or unknown reported type says nothing about the model, so any id match is
    // accepted for it; any other reported type must equal the family's mappingType.
    const bool generic = reported.empty() || reported == "standard" || reported == "unknown";
    for (const ControllerId &row : kControllerIds) {
        if (row.vendorId != device->vendor_id() || row.productId != device->product_id())
            continue;
        const ControllerFamily *family = familyById(row.familyId);
        if (family != nullptr && (generic || reported == family->mappingType)) {
            ControllerLayout result = layoutFromFamily(*family, *device);
            // Only a match through the id table marks the layout identified; the type-only pass
            // below leaves it false.
            result.identified = true;
            return result;
        }
    }
    // Type-only pass in kFamilies order: when several families share a mappingType, the earliest
    // one listed is returned.
    for (const ControllerFamily &family : kFamilies) {
        // A Steam Deck reports the generic type; only its ids can tell it apart.
        if (qstrcmp(family.id, "steam-deck") != 0 && reported == family.mappingType)
            return layoutFromFamily(family, *device);
    }
    // Generic and xinput types without a family get the standard id with a fixed glyph family and
    // diagram. Any other type gets "none", which familyHasElement reads as a layout with no
    // controls.
    if (generic || reported == "xinput")
        return layout("standard", "xbox", "xbox");
    return layout("standard", "none", "none");
}

// Returns the label of the first case-insensitive pattern that matches the trimmed name. The
// patterns are anchored at both ends, so a name with extra words matches none of them and is
// returned as given.
QString controllerModel(const QString &name)
{
    struct Model {
        QRegularExpression pattern;
        QString label;
    };
    // Built once, on the first call, by an immediately invoked lambda, so the ten regexes are
    // compiled a single time and reused by later calls.
    static const std::array<Model, 10> models = [] {
        const auto rule = [](const char *pattern, const char *label) {
            return Model{QRegularExpression(QLatin1String(pattern), QRegularExpression::CaseInsensitiveOption),
                         QLatin1String(label)};
        };
        return std::array<Model, 10>{
            rule("^(?:Microsoft )?Xbox (?:One )?Elite (?:Series )?2(?: Wireless)? Controller$", "Elite 2"),
            rule("^(?:Microsoft )?Xbox (?:One )?Elite(?: Wireless)? Controller$", "Elite"),
            rule("^(?:Microsoft )?Xbox (?:Series [XS](?:[ /|]+[XS])?)(?: Wireless)? Controller$", "Xbox Series"),
            rule("^(?:Microsoft )?Xbox One(?: S)?(?: Wireless)? Controller$", "Xbox One"),
            rule("^(?:Microsoft )?Xbox 360(?: Wireless)? (?:Controller|Pad)$", "Xbox 360"),
            rule("^(?:Sony (?:Interactive Entertainment )?)?DualSense Edge(?: Wireless)? Controller$", "DualSense Edge"),
            rule("^(?:Sony (?:Interactive Entertainment )?)?DualSense(?: Wireless)? Controller$", "DualSense"),
            rule("^(?:Sony )?DualShock ?4(?: Wireless)? Controller$", "DS4"),
            rule("^(?:Sony )?DualShock ?3(?: Wireless)? Controller$", "DS3"),
            rule("^(?:Nintendo )?Switch Pro Controller$", "Switch Pro"),
        };
    }();
    // Trimming is only for matching: the fallback returns the original name, surrounding
    // whitespace included.
    const QString trimmed = name.trimmed();
    for (const Model &model : models) {
        if (model.pattern.match(trimmed).hasMatch())
            return model.label;
    }
    return name;
}

// Maps paddle1 to paddle4 onto a group name plus a suffix from places; any other semantic gives an
// empty string. For example, paddle3 on a layout outside the special cases gives i = 2 and
// "rear-right-lower".
QString paddlePosition(const ControllerLayout &layout, const QString &semantic)
{
    static const QStringList paddles = {QStringLiteral("paddle1"), QStringLiteral("paddle2"), QStringLiteral("paddle3"),
                                        QStringLiteral("paddle4")};
    static const char *const places[] = {"-right-upper", "-left-upper", "-right-lower", "-left-lower"};
    const qsizetype i = paddles.indexOf(semantic);
    // The empty result is what familyHasElement reads as "not a paddle".
    if (i < 0)
        return {};
    // The Edge's two function buttons sit on the front, not on the back.
    if (layout.id == QLatin1String("dualsense-edge") && i >= 2)
        return i == 2 ? QStringLiteral("front-right") : QStringLiteral("front-left");
    QString group = QStringLiteral("rear");
    // The diagram is tested before the glyph family. An upright diagram carries the -vertical
    // suffix, so it fails these equality tests and is grouped by its glyph family instead.
    if (layout.diagram == QLatin1String("joycon-left") || layout.diagram == QLatin1String("joycon-right"))
        group = QStringLiteral("outer");
    else if (layout.glyphFamily == QLatin1String("switch"))
        group = QStringLiteral("rail");
    return group + QLatin1String(places[i]);
}

// Answers through ordered checks. A "none" glyph family has nothing, then a per-id exclusion
// applies, then every paddle name is accepted, then the per-id extras, then the touchpad by glyph
// family, and last the fixed standard list. As a result, every layout whose glyph family is not
// "none" reports all four paddles.
bool familyHasElement(const ControllerLayout &layout, const QString &semantic)
{
    // Names assumed present on every layout that has a glyph family; static, so the list is built
    // once.
    static const QStringList standard = {
        QStringLiteral("south"),        QStringLiteral("east"),          QStringLiteral("west"),
        QStringLiteral("north"),        QStringLiteral("back"),          QStringLiteral("start"),
        QStringLiteral("leftstick"),    QStringLiteral("rightstick"),    QStringLiteral("leftshoulder"),
        QStringLiteral("rightshoulder"), QStringLiteral("lefttrigger"),  QStringLiteral("righttrigger"),
        QStringLiteral("dpup"),         QStringLiteral("dpdown"),        QStringLiteral("dpleft"),
        QStringLiteral("dpright"),      QStringLiteral("leftx"),         QStringLiteral("lefty"),
        QStringLiteral("rightx"),       QStringLiteral("righty")};
    if (layout.glyphFamily == QLatin1String("none"))
        return false;
    // This exclusion must run before the standard list, which contains "back".
    if (layout.id == QLatin1String("gamecube") && semantic == QLatin1String("back"))
        return false;
    if (!paddlePosition(layout, semantic).isEmpty())
        return true;
    if (layout.id.startsWith(QLatin1String("joycon-"))
        && (semantic == QLatin1String("guide") || semantic == QLatin1String("misc1")))
        return true;
    if (layout.id == QLatin1String("steam-deck")
        && QStringList{QStringLiteral("guide"), QStringLiteral("misc1"), QStringLiteral("misc2"),
                       QStringLiteral("touchpad")}
               .contains(semantic))
        return true;
    // A touchpad reaches this check only when the per-id extras above did not already accept it.
    if (semantic == QLatin1String("touchpad"))
        return layout.glyphFamily == QLatin1String("playstation");
    return standard.contains(semantic);
}

// Reduces a device map to the four fields resolveDeviceId compares. Missing fields become an empty
// string, 0 or false, so two maps missing the same fields compare equal.
QVariantMap deviceIdentity(const QVariantMap &device)
{
    return {{QStringLiteral("backend"), device.value(QStringLiteral("backend")).toString()},
            {QStringLiteral("key"), device.value(QStringLiteral("key")).toString()},
            {QStringLiteral("kind"), device.value(QStringLiteral("kind")).toInt()},
            {QStringLiteral("midi"), device.value(QStringLiteral("midi")).toBool()}};
}

// Finds the device's id in two steps. First, if the identity has a non-empty key and exactly one
// device matches it, that device's id is returned. Otherwise the token decides, and the result is
// empty when neither step finds a device. For example, two devices sharing backend, key, kind and
// midi give matches == 2, so the token is used. The identity comparison covers the whole map, so
// an identity holding any other field never matches.
QString resolveDeviceId(const QVariantList &devices, const QVariantMap &identity, std::uint64_t token)
{
    // A keyboard identity never resolves to a device id.
    if (identity.value(QStringLiteral("keyboard")).toBool())
        return {};
    if (!identity.value(QStringLiteral("key")).toString().isEmpty()) {
        QString match;
        int matches = 0;
        for (const QVariant &entry : devices) {
            const QVariantMap device = entry.toMap();
            if (deviceIdentity(device) == identity) {
                match = device.value(QStringLiteral("id")).toString();
                ++matches;
            }
        }
        if (matches == 1)
            return match;
    }
    // Token 0 means no token and skips the second search.
    if (token != 0) {
        for (const QVariant &entry : devices) {
            const QVariantMap device = entry.toMap();
            bool ok = false;
            // The token is stored as a decimal string. A failed parse returns 0 with ok false, so
            // ok is checked along with the value.
            if (device.value(QStringLiteral("token")).toString().toULongLong(&ok) == token && ok)
                return device.value(QStringLiteral("id")).toString();
        }
    }
    return {};
}

} // namespace orvanel::InputNames
