/*
 * Provides the JSON plumbing behind the input binding document: reading size-limited texts into
 * objects, a structural check of profile objects, catalogue lookups, and conversion to and from
 * the strict profile codec. decodeProfile and encodeProfile go through compact text in both
 * directions, so the codec only sees and produces serialized JSON. encodeProfile reuses the same
 * 256 KiB read limit as loading. The number helpers work as a pair: numberOr yields NaN for a
 * wrong type so that isWholeInRange refuses it instead of falling back.
 */
#include "inputdocumentjson.h"

#include "input_profile_codec.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvanel::inputjson {

bool parseJsonObject(const QByteArray &text, QJsonObject &object)
{
    // The length test runs before parsing, so an empty or oversized text never reaches the parser.
    if (text.isEmpty() || text.size() > kMaxTextBytes)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A well-formed text whose top level is not an object, such as "[1]", is refused here and
    // leaves `object` as it was.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    object = document.object();
    return true;
}

bool isWholeNumberUpTo(const QJsonValue &value, int maximum)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Example with maximum 5: 3 and 3.0 pass, 3.5 fails the floor test, and 6 fails the range.
    return number >= 0.0 && number <= maximum && number == std::floor(number);
}

bool checkProfileObject(const QJsonObject &profile, const QSet<QString> &actionIds)
{
    const QJsonValue versionValue = profile.value(QLatin1String("version"));
    // Versions 2 to 7 pass; several keys below are required only from a given version onward.
    if (!isWholeNumberUpTo(versionValue, 7) || versionValue.toDouble() < 2)
        return false;
    const int version = static_cast<int>(versionValue.toDouble());
    const QJsonValue game = profile.value(QLatin1String("game"));
    if (!game.isString() || game.toString().isEmpty())
        return false;
    const QJsonValue rolesValue = profile.value(QLatin1String("roles"));
    const QJsonValue bindingsValue = profile.value(QLatin1String("bindings"));
    if (!rolesValue.isArray() || !bindingsValue.isArray())
        return false;
    const QJsonArray roles = rolesValue.toArray();
    const QJsonArray bindings = bindingsValue.toArray();
    if (roles.size() > 64 || bindings.size() > 512)
        return false;

    // Roles are collected first because every binding's "role" must name one of them.
    QSet<QString> roleIds;
    for (const QJsonValue &entry : roles) {
        const QJsonObject role = entry.toObject();
        const QJsonValue id = role.value(QLatin1String("id"));
        // A non-object role reads as an empty object and fails here.
        if (!id.isString() || id.toString().isEmpty() || roleIds.contains(id.toString()))
            return false;
        if (!isWholeNumberUpTo(role.value(QLatin1String("kind")), 5))
            return false;
        if (!role.value(QLatin1String("backend")).isString() || !role.value(QLatin1String("key")).isString())
            return false;
        if (!role.value(QLatin1String("aggregate")).isBool())
            return false;
        // A version 2 role may omit "manual", while a version 3 role without a boolean "manual"
        // refuses the profile.
        if (version >= 3 && !role.value(QLatin1String("manual")).isBool())
            return false;
        roleIds.insert(id.toString());
    }

    for (const QJsonValue &entry : bindings) {
        const QJsonObject binding = entry.toObject();
        const QJsonObject element = binding.value(QLatin1String("element")).toObject();
        const QJsonObject calibration = binding.value(QLatin1String("calibration")).toObject();
        const QJsonValue action = binding.value(QLatin1String("action"));
        if (!action.isString() || !actionIds.contains(action.toString()))
            return false;
        const QJsonValue role = binding.value(QLatin1String("role"));
        if (!role.isString() || !roleIds.contains(role.toString()))
            return false;
        // Mode 5 is accepted only from version 5, so a version 4 binding with mode 5 is refused.
        if (!isWholeNumberUpTo(binding.value(QLatin1String("mode")), version >= 5 ? 5 : 4))
            return false;
        if (!isWholeNumberUpTo(element.value(QLatin1String("kind")), 11)
            || !isWholeNumberUpTo(element.value(QLatin1String("index")), 4095)
            || !isWholeNumberUpTo(element.value(QLatin1String("channel")), 15)) {
            return false;
        }
        if (!isWholeNumberUpTo(binding.value(QLatin1String("pulse_us")), 250000))
            return false;
        // Only the type of these four values is checked here, not their range.
        for (const char *key : {"scale", "deadzone", "press", "release"}) {
            if (!binding.value(QLatin1String(key)).isDouble())
                return false;
        }
        // From version 5, the output direction must be exactly 1 or -1.
        if (version >= 5) {
            const QJsonValue output = binding.value(QLatin1String("output"));
            if (!output.isDouble() || (output.toDouble() != 1.0 && output.toDouble() != -1.0))
                return false;
        }
        // Calibration is required from version 4; a version 2 or 3 profile may omit it entirely.
        if (version >= 4) {
            if (!calibration.value(QLatin1String("enabled")).isBool()
                || !calibration.value(QLatin1String("unipolar")).isBool()) {
                return false;
            }
            for (const char *key : {"minimum", "center", "maximum"}) {
                if (!calibration.value(QLatin1String(key)).isDouble())
                    return false;
            }
        }
    }
    return true;
}

std::vector<harlix::catalog_action> catalogActions(const QJsonArray &actions)
{
    std::vector<harlix::catalog_action> catalog;
    // One record is made per entry even for non-objects, which read with an empty id and kind 0,
    // so record positions line up with `actions`.
    catalog.reserve(static_cast<std::size_t>(actions.size()));
    for (const QJsonValue &entry : actions) {
        const QJsonObject action = entry.toObject();
        // The kind is read with toInt and truncated to 8 bits, so 257 becomes 1 and -1 becomes
        // 255.
        catalog.push_back({utf8(action.value(QLatin1String("id")).toString()),
                           static_cast<harlix::action_kind>(static_cast<std::uint8_t>(
                               action.value(QLatin1String("kind")).toInt()))});
    }
    return catalog;
}

int actionKind(const QJsonArray &actions, const QString &id)
{
    for (const QJsonValue &entry : actions) {
        const QJsonObject action = entry.toObject();
        // Comparing QJsonValues means an id stored as anything other than a string never matches.
        if (action.value(QLatin1String("id")) == QJsonValue(id))
            return action.value(QLatin1String("kind")).toInt();
    }
    return -1;
}

harlix::input_profile decodeProfile(const QJsonObject &profile, const std::vector<harlix::catalog_action> &catalog)
{
    // The codec parses this compact serialization of the object; no size limit is applied on this
    // path.
    const QByteArray text = QJsonDocument(profile).toJson(QJsonDocument::Compact);
    return harlix::decode_input_profile(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                        catalog);
}

QJsonObject encodeProfile(const harlix::input_profile &profile, const std::vector<harlix::catalog_action> &catalog)
{
    const std::string text = harlix::encode_input_profile(profile, catalog);
    QJsonObject object;
    // Besides a malformed result, an empty encoding or one over 256 KiB also throws here, since it
    // passes through the same limits as loaded texts.
    if (!parseJsonObject(QByteArray::fromStdString(text), object))
        throw std::invalid_argument("Encoded input profile could not be read back");
    return object;
}

double numberOrNaN(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

double numberOr(const QJsonObject &values, const char *key, double fallback)
{
    const QLatin1String name(key);
    // For example, {"scale": "2"} gives NaN rather than the fallback, so a wrongly typed value is
    // refused rather than ignored.
    return values.contains(name) ? numberOrNaN(values.value(name)) : fallback;
}

bool isWholeInRange(double value, double maximum)
{
    // A NaN from numberOr fails the isfinite test, so a wrongly typed value counts as out of
    // range.
    return std::isfinite(value) && value >= 0.0 && value <= maximum && value == std::floor(value);
}

std::string nextFreeRoleId(const std::vector<harlix::device_role> &roles, const std::string &prefix)
{
    // The loop ends after at most roles.size() + 1 tries. With "pad1" and "pad3" taken and prefix
    // "pad", it returns "pad2".
    for (int n = 1;; ++n) {
        const std::string id = prefix + std::to_string(n);
        const bool taken = std::any_of(roles.begin(), roles.end(), [&](const harlix::device_role &r) { return r.id == id; });
        if (!taken)
            return id;
    }
}

QString utf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString &text)
{
    // QString::toStdString yields UTF-8 bytes, the counterpart of the fromUtf8 overload above.
    return text.toStdString();
}

} // namespace orvanel::inputjson
