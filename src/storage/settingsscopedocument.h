#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

// The document that holds one scope's overrides in the frontend document store, under
// "settings/<scope>/<sanitised scope id>":
//   { "formatVersion": 1, "scope": "game", "scopeId": "igspc.x", "revision": 3,
//     "overrides": { "video.vsync": false } }
// Only "overrides" is read back; the other members are bookkeeping, and members this code does not
// know survive every change.
namespace orvanel::settingsscope {

inline constexpr char16_t kGlobal[] = u"global";
inline constexpr char16_t kSystem[] = u"system";
inline constexpr char16_t kGame[] = u"game";

// Keeps ASCII letters and digits, "-", "." and "_" and non-ASCII letters and numbers; every other
// UTF-16 code unit becomes "_" (so a character outside the BMP becomes two).
QString sanitizeScopeId(const QString &scopeId);

// "settings/" + scope + "/" + the sanitised id; the global scope's key ends with the slash.
QString documentKey(const QString &scope, const QString &scopeId);

// The document's "overrides" member, empty when it is absent or not an object.
QJsonObject overridesOf(const QJsonObject &document);

// One change of a scope document, done inside the store's write transaction: sets (or, with
// `remove`, removes) one override and stamps "formatVersion", "scope", "scopeId" (only when not
// empty) and the next "revision". The value is stored in its JSON form, not converted to the
// setting's type.
void applyOverride(QJsonObject &document, const QString &scope, const QString &scopeId,
                   const QString &key, const QVariant &value, bool remove);

} // namespace orvanel::settingsscope
