/*
 * Resolves template ids and assignments into appearance maps and upgrades a library document to
 * schema 2. crosshairProfileAppearance is the single resolver for the no-crosshair id, builtin
 * preset ids and stored profiles. crosshairAssignedAppearance builds on it with a fallback and the
 * legacy visibility, and crosshairGames applies that to every assignment missing from "games".
 * Every map crosshairAssignedAppearance returns passes through normalizeAppearance, so it carries
 * all twenty appearance keys.
 */
#include "crosshairlibrary.h"

#include "crosshairappearance.h"

namespace orvanel::crosshair {
namespace {

// Keys that assignment records carry beside the appearance keys; normalizeAppearance leaves them
// as given.
const QString kTemplateIdKey = QStringLiteral("templateId");
const QString kVisibilityKey = QStringLiteral("visibility");

} // namespace

QStringList crosshairShapes()
{
    return {QStringLiteral("none"), QStringLiteral("cross"), QStringLiteral("ring"), QStringLiteral("ring-cross"),
            QStringLiteral("t"), QStringLiteral("corners"), QStringLiteral("dot")};
}

// Linear search over the nine labelled names. "dot" and every unknown text fall through to the
// "Dot" label. QT_TRANSLATE_NOOP only marks the texts for the catalogue, so the returned pointer
// is the English source, and the static array keeps it valid.
const char *crosshairStyleLabel(const QString &style)
{
    struct Label {
        const char *style;
        const char *label;
    };
    static constexpr Label labels[] = {
        {"none", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "No crosshair")},
        {"cross", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "Cross")},
        {"split-cross", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "Split cross")},
        {"cross-dot", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "Cross with dot")},
        {"ring", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "Ring")},
        {"ring-dot", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "Ring with dot")},
        {"ring-cross", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "Ring with cross")},
        {"t", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "T-shape")},
        {"corners", QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "Corner brackets")},
    };
    for (const Label &entry : labels) {
        if (style == QLatin1String(entry.style))
            return entry.label;
    }
    return QT_TRANSLATE_NOOP("orvanel::CrosshairProfiles", "Dot");
}

QString crosshairPlayerKey(const QString &game, int player)
{
    // The number is not checked: game "arcade" with player 2 gives "arcade/p2", and player 0 gives
    // "arcade/p0".
    return game + QLatin1String("/p") + QString::number(player);
}

QJsonObject crosshairSection(const QJsonObject &document, const char *member)
{
    return document.value(QLatin1String(member)).toObject();
}

QVariantMap crosshairAssignment()
{
    // The two extra keys are passed in and the defaults are filled in around them.
    return normalizeAppearance({{kTemplateIdKey, QString::fromLatin1(kNoCrosshairId)},
                                {kVisibilityKey, QStringLiteral("off")}});
}

// Copies only the listed keys, so any other key in values is dropped. "sha256" and "pixels" are
// removed before completion whenever style is missing or not "png", so a record that defaults to
// "cross" never carries image fields.
QVariantMap crosshairTemplate(const QVariantMap &values)
{
    QVariantMap record;
    for (const QString &key : styleKeys) {
        if (values.contains(key))
            record.insert(key, values.value(key));
    }
    for (const char *key : {"sha256", "pixels", "name", "templateId"}) {
        const QString name = QString::fromLatin1(key);
        if (values.contains(name))
            record.insert(name, values.value(name));
    }
    const auto style = record.constFind(QStringLiteral("style"));
    if (style == record.constEnd() || style->toString() != QLatin1String("png")) {
        record.remove(QStringLiteral("sha256"));
        record.remove(QStringLiteral("pixels"));
    }
    return normalizeAppearance(record);
}

QVariantMap crosshairProfileAppearance(const QJsonObject &library, const QString &id)
{
    // This check must precede the prefix test, because "builtin-none" also starts with the builtin
    // prefix and presetAppearance does not know "none".
    if (id == QLatin1String(kNoCrosshairId))
        return crosshairAssignment();
    if (id.startsWith(QLatin1String(kBuiltinPrefix)))
        return presetAppearance(id.mid(int(qstrlen(kBuiltinPrefix))));

    // A missing id or a stored value that is not an object reads as an empty map.
    QVariantMap values = crosshairSection(library, "profiles").value(id).toObject().toVariantMap();
    if (values.isEmpty())
        return {};
    // Profiles stored before colour modes existed were drawn in their own colours with long, thin,
    // unoutlined lines; they keep that look.
    if (!values.contains(QStringLiteral("colorMode"))) {
        // Applied only when "colorMode" is absent altogether. These inserts overwrite any tint,
        // outline, thickness or lengths the old profile stored.
        values.insert(QStringLiteral("colorMode"), QStringLiteral("custom"));
        values.insert(QStringLiteral("tint"), QStringLiteral("original"));
        values.insert(QStringLiteral("outline"), false);
        values.insert(QStringLiteral("thickness"), 1);
        values.insert(QStringLiteral("lengthX"), 28);
        values.insert(QStringLiteral("lengthY"), 28);
    }
    return normalizeAppearance(values);
}

QVariantMap crosshairAssignedAppearance(const QJsonObject &library, const QString &key, const QString &templateId)
{
    QVariantMap values = crosshairProfileAppearance(library, templateId);
    // A template that names nothing, such as a deleted profile, falls back to the cross preset,
    // but the original templateId is still written into the result.
    if (values.isEmpty())
        values = presetAppearance(QStringLiteral("cross"));
    values.insert(kTemplateIdKey, templateId);
    const QJsonValue legacy = crosshairSection(library, "visibility").value(key);
    // The legacy value is used only when it is a string; a number or an object there gives
    // "always".
    values.insert(kVisibilityKey, legacy.isString() ? legacy.toString() : QStringLiteral("always"));
    return normalizeAppearance(values);
}

// The document serves as the library, so profiles and visibility are read from the same document
// being upgraded. Players already in "games" are skipped, and a non-string assignment resolves
// with an empty templateId. "games" is written back even when nothing was added.
void crosshairGames(QJsonObject &document)
{
    QJsonObject games = crosshairSection(document, "games");
    const QJsonObject assignments = crosshairSection(document, "assignments");
    for (auto it = assignments.begin(); it != assignments.end(); ++it) {
        if (games.contains(it.key()))
            continue;
        const QString templateId = it.value().isString() ? it.value().toString() : QString();
        games.insert(it.key(), QJsonObject::fromVariantMap(crosshairAssignedAppearance(document, it.key(), templateId)));
    }
    document.insert(QStringLiteral("games"), games);
    document.insert(QStringLiteral("schema"), 2);
}

} // namespace orvanel::crosshair
