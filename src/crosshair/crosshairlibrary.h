#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

// The stored crosshair library: one document of the frontend document store holding the custom
// profiles ("profiles": id -> profile), the crosshair saved for each game player ("games"), the
// template chosen for each game player ("assignments") and a legacy visibility table that is only
// read ("visibility"). Built-in templates are not stored: "builtin-" ids resolve to presets.
namespace orvanel::crosshair {

inline constexpr char kLibraryKey[] = "crosshairs/library";
inline constexpr char kBuiltinPrefix[] = "builtin-";
inline constexpr char kNoCrosshairId[] = "builtin-none";
inline constexpr char kDefaultTemplateId[] = "builtin-cross";
// Context of the library's own texts, the built-in labels included.
inline constexpr char kTranslationContext[] = "orvanel::CrosshairProfiles";

// The seven built-in shapes in catalogue order: "none", "cross", "ring", "ring-cross", "t",
// "corners", "dot".
QStringList crosshairShapes();

// The untranslated English label of a shape or preset name; anything unknown reads as "Dot".
const char *crosshairStyleLabel(const QString &style);

// The key of one game player: the game id, "/p" and the player number in decimal.
QString crosshairPlayerKey(const QString &game, int player);

// A member of the document as an object; a missing member or one of another type reads as empty.
QJsonObject crosshairSection(const QJsonObject &document, const char *member);

// The no-crosshair entry: the default appearance with "templateId" "builtin-none", "visibility" "off".
QVariantMap crosshairAssignment();

// A template record made from arbitrary values: the twenty appearance keys (completed with
// defaults), "name" and "templateId" when given, "sha256" and "pixels" only for style "png".
QVariantMap crosshairTemplate(const QVariantMap &values);

// The appearance of a template id in this document: the no-crosshair entry, a preset, or the
// stored custom profile completed with defaults (older profiles without "colorMode" get the values
// they were drawn with). Empty when the id names nothing.
QVariantMap crosshairProfileAppearance(const QJsonObject &library, const QString &id);

// The crosshair a game player gets from its assignment when nothing is saved for it: the
// appearance of templateId (the cross preset when that names nothing), with "templateId" and the
// legacy visibility of the key ("always" when there is none).
QVariantMap crosshairAssignedAppearance(const QJsonObject &library, const QString &key, const QString &templateId);

// The layout upgrade: every assigned game player without a saved crosshair gets one, resolved as a
// running game would have resolved it. Existing game entries are never changed; "schema" becomes 2.
void crosshairGames(QJsonObject &document);

} // namespace orvanel::crosshair
