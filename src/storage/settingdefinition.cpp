#include "settingdefinition.h"

#include <QJsonArray>
#include <QJsonValue>

namespace orvanel {
namespace {

QString textOr(const QJsonObject &entry, QLatin1StringView name, const QString &fallback)
{
    const QJsonValue value = entry.value(name);
    return value.isString() ? value.toString() : fallback;
}

bool flag(const QJsonObject &entry, QLatin1StringView name)
{
    // A text such as "true" or a number is not a flag: only the JSON literal counts.
    return entry.value(name) == QJsonValue(true);
}

QVariant variantOf(const QJsonObject &entry, QLatin1StringView name)
{
    const QJsonValue value = entry.value(name);
    return value.isUndefined() ? QVariant() : value.toVariant();
}

} // namespace

SettingDefinition SettingDefinition::fromJson(const QJsonObject &entry, const QString &defaultCategory)
{
    SettingDefinition d;
    d.key = textOr(entry, QLatin1StringView("key"), QString());
    d.name = textOr(entry, QLatin1StringView("name"), d.key);
    d.description = textOr(entry, QLatin1StringView("description"), QString());
    d.type = textOr(entry, QLatin1StringView("type"), QStringLiteral("string"));
    d.defaultValue = variantOf(entry, QLatin1StringView("default"));
    d.minimum = variantOf(entry, QLatin1StringView("min"));
    d.maximum = variantOf(entry, QLatin1StringView("max"));
    d.step = variantOf(entry, QLatin1StringView("step"));
    const QJsonValue values = entry.value(QLatin1StringView("values"));
    if (values.isArray())
        d.values = values.toArray().toVariantList();
    d.required = flag(entry, QLatin1StringView("required"));
    d.advanced = flag(entry, QLatin1StringView("advanced"));
    d.restartRequired = flag(entry, QLatin1StringView("restartRequired"));
    d.category = textOr(entry, QLatin1StringView("category"), defaultCategory);
    const QJsonValue scopes = entry.value(QLatin1StringView("scopes"));
    if (scopes.isArray()) {
        // An element that is not a text stays in the list as an empty text, which matches no scope.
        for (const QJsonValue &scope : scopes.toArray())
            d.scopes.append(scope.toString());
    }
    // A "readonly" type cannot be edited whatever the flag says.
    d.readOnly = flag(entry, QLatin1StringView("readonly")) || d.type == QLatin1StringView("readonly");
    return d;
}

} // namespace orvanel
