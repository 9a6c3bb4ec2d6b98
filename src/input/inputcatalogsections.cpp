/*
 * Validates the optional presentation, aim and position sections of a game's action catalogue
 * before the binding document keeps them. Each public check first empties its output section. It
 * then returns true with the section copied whole, or true with it left empty when the section is
 * absent or not version 1, or it reports a translatable message through `fail`. A malformed
 * presentation version is the one case of a wrong version that is refused rather than skipped.
 * Presentation groups are checked against the set of catalogue action ids, while aim and position
 * look actions up in the decoded catalogue records to require particular action kinds. Player ids
 * are limited to "p1" to "p4" everywhere through isPlayerId.
 */
#include "inputcatalogsections.h"

#include "inputdocumentjson.h"
#include "inputtexts.h"

#include <QJsonArray>

#include <cmath>

namespace orvanel::inputsections {
namespace {

using inputjson::isWholeNumberUpTo;
using inputtexts::fail;

// Caps each zone or keypad group array; one entry more refuses the whole presentation.
constexpr qsizetype kMaxGroupEntries = 64;
// Applies to the aim "players" and "surfaces" arrays separately, four entries each.
constexpr qsizetype kMaxAimEntries = 4;
// At most four head-position groups; a fifth refuses the position section.
constexpr qsizetype kMaxPositionGroups = 4;

// Keys allowed in a zones or keypads object: the whole cabinet or one player.
bool isGroupKey(const QString &key)
{
    return key == QLatin1String("cabinet") || isPlayerId(key);
}

// The kind of the first catalogue action with this UTF-8 id, or -1.
int kindOf(const std::vector<harlix::catalog_action> &actions, const QString &id)
{
    // Matching is on the UTF-8 bytes of the id against the first record with that id, so a later
    // record with the same id never decides the kind.
    const std::string text = inputjson::utf8(id);
    for (const harlix::catalog_action &action : actions) {
        if (action.id == text)
            return static_cast<int>(action.kind);
    }
    return -1;
}

// Both "zones" and "keypads" must be objects mapping a group key to an array of action id strings.
// A missing value is not an object and fails. The same action may appear in several entries or
// groups, since only membership in `actionIds` is checked.
bool checkGroups(const QJsonValue &value, const QSet<QString> &actionIds, QString &error)
{
    if (!value.isObject())
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid input presentation groups"));
    const QJsonObject groups = value.toObject();
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (!isGroupKey(it.key()) || !it.value().isArray() || it.value().toArray().size() > kMaxGroupEntries)
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid input presentation group"));
        for (const QJsonValue &entry : it.value().toArray()) {
            // An empty entry is a zone or key without an action.
            if (!entry.isString() || (!entry.toString().isEmpty() && !actionIds.contains(entry.toString())))
                return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Input presentation references an unknown action"));
        }
    }
    return true;
}

bool checkTestGeometry(const QJsonValue &value, QString &error)
{
    // A non-object test reads as an empty object and then fails the version check below.
    const QJsonObject test = value.toObject();
    const QJsonValue width = test.value(QLatin1String("width"));
    const QJsonValue height = test.value(QLatin1String("height"));
    const QJsonArray region = test.value(QLatin1String("region")).toArray();
    // Width and height must be JSON whole numbers from 1 to 8192, and the region must hold exactly
    // four entries.
    if (test.value(QLatin1String("version")) != QJsonValue(1) || !isWholeNumberUpTo(width, 8192)
        || width.toDouble() <= 0 || !isWholeNumberUpTo(height, 8192) || height.toDouble() <= 0
        || region.size() != 4) {
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid aim test geometry"));
    }
    // The checks below treat entries 0 and 1 as a start and entries 2 and 3 as a positive extent
    // within the unit square. For example, [0.25, 0.1, 0.75, 0.9] passes with both sums at 1.0,
    // while [0.5, 0, 0.6, 1] fails because 0.5 + 0.6 = 1.1.
    double r[4];
    for (int i = 0; i < 4; ++i) {
        if (!region.at(i).isDouble())
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid aim test region"));
        r[i] = region.at(i).toDouble();
        // Each entry must be a JSON number from 0 to 1 inclusive; a string such as "0.5" was
        // already refused by the isDouble test.
        if (!std::isfinite(r[i]) || r[i] < 0.0 || r[i] > 1.0)
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid aim test region"));
    }
    // A little slack for fractions that were rounded when the region was written.
    if (r[2] <= 0.0 || r[3] <= 0.0 || r[0] + r[2] > 1.000001 || r[1] + r[3] > 1.000001)
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid aim test region"));
    return true;
}

} // namespace

// Exact, case-sensitive match, so "P1" or "p5" are not player ids.
bool isPlayerId(const QString &text)
{
    return text == QLatin1String("p1") || text == QLatin1String("p2") || text == QLatin1String("p3")
        || text == QLatin1String("p4");
}

bool checkPresentation(const QJsonObject &catalog, const QSet<QString> &actionIds, QJsonObject &section,
                       QString &error)
{
    // Cleared first so that every refusal and every skipped version leaves the caller with an
    // empty section.
    section = QJsonObject();
    // An absent presentation is no error; a present one must be an object whose version is a whole
    // number from 1 to 65535.
    if (!catalog.contains(QLatin1String("presentation")))
        return true;
    const QJsonValue value = catalog.value(QLatin1String("presentation"));
    const QJsonValue version = value.toObject().value(QLatin1String("version"));
    if (!value.isObject() || !isWholeNumberUpTo(version, 65535) || version.toDouble() <= 0)
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid input presentation"));
    // For example, version 2 passes and returns true with `section` still empty, so its zones and
    // keypads are never checked.
    if (version.toDouble() != 1)
        return true; // a later layout this front end cannot show
    const QJsonObject presentation = value.toObject();
    // A missing or non-string layout reads as empty and passes; only a string longer than 64
    // characters is refused.
    if (presentation.value(QLatin1String("layout")).toString().size() > 64)
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid input presentation"));
    // checkGroups fills `error` itself, so this branch returns false without a message of its own.
    if (!checkGroups(presentation.value(QLatin1String("zones")), actionIds, error)
        || !checkGroups(presentation.value(QLatin1String("keypads")), actionIds, error)) {
        return false;
    }
    section = presentation;
    return true;
}

bool checkAim(const QJsonObject &catalog, const std::vector<harlix::catalog_action> &actions, QJsonObject &section,
              QString &error)
{
    // Any aim value that is not an object with version 1, including a malformed one, is skipped
    // without an error.
    section = QJsonObject();
    const QJsonObject aim = catalog.value(QLatin1String("aim")).toObject();
    if (aim.value(QLatin1String("version")).toInt() != 1)
        return true;
    const QJsonValue players = aim.value(QLatin1String("players"));
    const QJsonValue surfaces = aim.value(QLatin1String("surfaces"));
    // Both arrays must be present, even when empty.
    if (!players.isArray() || players.toArray().size() > kMaxAimEntries || !surfaces.isArray()
        || surfaces.toArray().size() > kMaxAimEntries) {
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid aim presentation"));
    }

    // Surfaces are read before players so that each player's "surface" can be checked against the
    // screen ids already seen.
    QSet<QString> screenIds;
    for (const QJsonValue &entry : surfaces.toArray()) {
        const QJsonObject screen = entry.toObject();
        const QJsonValue id = screen.value(QLatin1String("id"));
        const QString idText = id.toString();
        // The id must be a non-empty string of up to 128 characters and unique among surfaces. A
        // name is optional, since a non-string reads as empty, but it is capped at 128.
        if (!id.isString() || idText.isEmpty() || idText.size() > 128 || screenIds.contains(idText)
            || screen.value(QLatin1String("name")).toString().size() > 128) {
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid aim screen"));
        }
        // The test geometry is optional; when present, its own message ends loading.
        if (screen.contains(QLatin1String("test")) && !checkTestGeometry(screen.value(QLatin1String("test")), error))
            return false;
        screenIds.insert(idText);
    }

    QSet<QString> playerIds;
    QSet<QString> coordinates;
    for (const QJsonValue &entry : players.toArray()) {
        const QJsonObject player = entry.toObject();
        const QJsonValue id = player.value(QLatin1String("id"));
        const QJsonValue surface = player.value(QLatin1String("surface"));
        // Each player needs a distinct id from "p1" to "p4", a surface naming a listed screen, a
        // station and an endpoint from 0 to 3, and a slot of 0 or 1, all as JSON whole numbers.
        if (!id.isString() || !isPlayerId(id.toString()) || playerIds.contains(id.toString()) || !surface.isString()
            || !screenIds.contains(surface.toString()) || !isWholeNumberUpTo(player.value(QLatin1String("station")), 3)
            || !isWholeNumberUpTo(player.value(QLatin1String("endpoint")), 3)
            || !isWholeNumberUpTo(player.value(QLatin1String("slot")), 1)) {
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid aim station"));
        }
        playerIds.insert(id.toString());
        // `coordinates` spans all players, so x and y must differ and no two players may share a
        // coordinate action. Each of them must also be a coordinate kind.
        for (const char *axis : {"x", "y"}) {
            const QString action = player.value(QLatin1String(axis)).toString();
            if (kindOf(actions, action) != static_cast<int>(harlix::action_kind::coordinate)
                || coordinates.contains(action)) {
                return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid aim player actions"));
            }
            coordinates.insert(action);
        }
    }
    section = aim;
    return true;
}

bool checkPosition(const QJsonObject &catalog, const std::vector<harlix::catalog_action> &actions,
                   QJsonObject &section, QString &error)
{
    section = QJsonObject();
    // A missing or non-object position reads as empty and is skipped like aim.
    const QJsonObject position = catalog.value(QLatin1String("position")).toObject();
    if (position.value(QLatin1String("version")).toInt() != 1)
        return true;
    const QJsonValue groups = position.value(QLatin1String("groups"));
    if (!groups.isArray() || groups.toArray().size() > kMaxPositionGroups)
        return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid position groups"));

    // Shared across groups, so each x, y and recenter action belongs to at most one slot in the
    // whole section.
    QSet<QString> used;
    for (const QJsonValue &entry : groups.toArray()) {
        const QJsonObject group = entry.toObject();
        const QJsonValue id = group.value(QLatin1String("id"));
        // Neither the group id nor its player group has to be unique across groups; only the
        // lengths and the player id are checked.
        if (!id.isString() || id.toString().isEmpty() || id.toString().size() > 64
            || group.value(QLatin1String("label")).toString().size() > 128
            || !isPlayerId(group.value(QLatin1String("group")).toString())) {
            return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid position group"));
        }
        // x and y must be axis or pedal actions and recenter a digital action. An id missing from
        // the catalogue gives kind -1 and is refused.
        for (const char *key : {"x", "y", "recenter"}) {
            const QString action = group.value(QLatin1String(key)).toString();
            const int kind = kindOf(actions, action);
            const bool recenter = qstrcmp(key, "recenter") == 0;
            const bool kindFits = recenter ? kind == static_cast<int>(harlix::action_kind::digital)
                                           : kind == static_cast<int>(harlix::action_kind::axis)
                                                 || kind == static_cast<int>(harlix::action_kind::pedal);
            if (kind < 0 || !kindFits || used.contains(action))
                return fail(error, QT_TRANSLATE_NOOP("Orvanel", "Invalid position group actions"));
            used.insert(action);
        }
    }
    section = position;
    return true;
}

} // namespace orvanel::inputsections
