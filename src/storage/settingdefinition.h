#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace orvanel {

// One entry of a settings schema, the frontend's or a core's, as read from its JSON object. The
// settings model never changes a definition; the values a user chooses live apart, as overrides
// per scope.
struct SettingDefinition
{
    QString key;                      // dotted, case-sensitive ("interface.theme")
    QString name;                     // English label; the key when the entry has none
    QString description;
    QString type = QStringLiteral("string"); // "bool", "enum", "int", "float", "string", "directory", "readonly", "action", ...
    QVariant defaultValue;            // as the JSON gave it, not converted by type
    QVariant minimum;                 // inclusive; invalid means no bound
    QVariant maximum;                 // inclusive; invalid means no bound
    QVariant step;                    // offered by editors, never enforced
    QVariantList values;              // the choices of an "enum", in display order
    bool required = false;
    bool advanced = false;            // listed only while the model shows advanced settings
    bool restartRequired = false;
    QString category;
    QStringList scopes;               // any of "global", "system", "game"
    bool readOnly = false;

    // Reads one schema entry. A missing key, or one of another JSON kind, falls back to the field's
    // default; flags read true only from the JSON literal true. An entry whose key comes out empty
    // is not a setting, and schema readers drop it.
    static SettingDefinition fromJson(const QJsonObject &entry, const QString &defaultCategory);

    friend bool operator==(const SettingDefinition &, const SettingDefinition &) = default;
};

} // namespace orvanel
