/*
 * Names and edits the document that holds one scope's overrides. documentKey builds the store key
 * from the scope and a scope id that sanitizeScopeId has reduced to letters, digits, "-", "." and
 * "_". overridesOf reads the override map back. applyOverride changes one override and restamps
 * the bookkeeping members. applyOverride edits the caller's object in place, so members it does
 * not set are left as they were.
 */
#include "settingsscopedocument.h"

#include <QJsonValue>

#include <cmath>

namespace orvanel::settingsscope {
namespace {

bool keepsInScopeId(QChar c)
{
    const char16_t u = c.unicode();
    // Below 0x80 only the listed characters pass, so a separator such as "/" becomes "_" and
    // cannot add a level to the key.
    if (u < 0x80) {
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '-' || u == '.' || u == '_';
    }
    return c.isLetterOrNumber();
}

// The previous revision counts only when it is a whole number; anything else restarts at 0.
qint64 previousRevision(const QJsonObject &document)
{
    const QJsonValue revision = document.value(QLatin1StringView("revision"));
    if (!revision.isDouble())
        return 0;
    const double number = revision.toDouble();
    // Values such as 3.5, NaN or an infinity fall back to 0, so the next revision written is 1.
    if (!std::isfinite(number) || number != std::trunc(number))
        return 0;
    return revision.toInteger();
}

} // namespace

QString sanitizeScopeId(const QString &scopeId)
{
    QString sanitized = scopeId;
    for (QChar &c : sanitized) {
        if (!keepsInScopeId(c))
            c = QLatin1Char('_');
    }
    return sanitized;
}

QString documentKey(const QString &scope, const QString &scopeId)
{
    // For example, scope "game" with id "a/b c" gives "settings/game/a_b_c".
    return QStringLiteral("settings/") + scope + QLatin1Char('/') + sanitizeScopeId(scopeId);
}

QJsonObject overridesOf(const QJsonObject &document)
{
    return document.value(QLatin1StringView("overrides")).toObject();
}

void applyOverride(QJsonObject &document, const QString &scope, const QString &scopeId,
                   const QString &key, const QVariant &value, bool remove)
{
    // Works on a copy of the map, which is written back whole by the last insert.
    QJsonObject overrides = overridesOf(document);
    if (remove)
        overrides.remove(key);
    else
        overrides.insert(key, QJsonValue::fromVariant(value));
    document.insert(QLatin1StringView("formatVersion"), 1);
    document.insert(QLatin1StringView("scope"), scope);
    if (!scopeId.isEmpty())
        document.insert(QLatin1StringView("scopeId"), scopeId);
    // Read while "revision" still holds the stored value: a stored 3 becomes 4, and a stored text
    // "3" counts as absent and becomes 1.
    document.insert(QLatin1StringView("revision"), previousRevision(document) + 1);
    document.insert(QLatin1StringView("overrides"), overrides);
}

} // namespace orvanel::settingsscope
