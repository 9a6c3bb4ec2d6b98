#pragma once

#include "input_profile.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <vector>

// JSON helpers shared by the input binding document and its edits: reading the three texts,
// the structural profile check, and the bridge to the strict profile codec.
namespace orvanel::inputjson {

// Every profile text, catalogue text and encoded profile is 1 to 256 KiB.
inline constexpr qsizetype kMaxTextBytes = 262144;

// True when `text` is 1 to 256 KiB of JSON whose top level is an object, then stored in `object`;
// otherwise `object` is left untouched.
bool parseJsonObject(const QByteArray &text, QJsonObject &object);

// A JSON number from 0 to `maximum` that equals its own floor (numbers written as text never are).
bool isWholeNumberUpTo(const QJsonValue &value, int maximum);

// The structural check of a profile object: version, game, roles and bindings with the keys
// every version has, bindings naming catalogue actions and the profile's own roles.
bool checkProfileObject(const QJsonObject &profile, const QSet<QString> &actionIds);

// One catalogue record per entry of `actions`, in order: the id as UTF-8, the kind read as an
// integer (0 when missing) in 8 bits.
std::vector<harlix::catalog_action> catalogActions(const QJsonArray &actions);

// The catalogue's kind of `id` (first entry with that id), or -1 when there is none.
int actionKind(const QJsonArray &actions, const QString &id);

// Decodes a profile object through its compact text with the strict codec (which migrates and
// validates). Throws std::invalid_argument with the codec's message.
harlix::input_profile decodeProfile(const QJsonObject &profile, const std::vector<harlix::catalog_action> &catalog);

// Encodes a record with the strict codec (which validates first) and reads the text back as an
// object. Throws std::invalid_argument with the codec's message.
QJsonObject encodeProfile(const harlix::input_profile &profile, const std::vector<harlix::catalog_action> &catalog);

// `value` as a double when it is a JSON number, otherwise NaN.
double numberOrNaN(const QJsonValue &value);

// The number under `key` (NaN when it holds anything else), or `fallback` when there is no key.
double numberOr(const QJsonObject &values, const char *key, double fallback);

// True when `value` is a finite whole number from 0 to `maximum`.
bool isWholeInRange(double value, double maximum);

// "<prefix>1", "<prefix>2", ...: the first that no role of `roles` has as its id.
std::string nextFreeRoleId(const std::vector<harlix::device_role> &roles, const std::string &prefix);

QString utf8(const std::string &text);
std::string utf8(const QString &text);

} // namespace orvanel::inputjson
