#pragma once

#include "settingdefinition.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace orvanel {

// The effective value of one setting across the scopes: its default, replaced in turn by an
// override at the global, the system and the game scope, the narrowest one winning.
class SettingsResolver
{
public:
    // Source labels: where a resolved value comes from.
    static constexpr char16_t kDefault[] = u"Default";
    static constexpr char16_t kGlobal[] = u"Global";
    static constexpr char16_t kSystem[] = u"System";
    static constexpr char16_t kGameOverride[] = u"Game override";

    struct Result {
        QVariant value;
        QString source;
    };

    // Returns the "overrides" of a scope's document (empty when it has none).
    using OverridesReader = std::function<QJsonObject(const QString &scope, const QString &scopeId)>;

    explicit SettingsResolver(OverridesReader readOverrides);

    // The system layer applies only with a system id, the game layer only with a game id; a layer
    // whose scope the definition does not list, or which equals excludedScope, is skipped unread.
    Result resolve(const SettingDefinition &definition, const QString &systemId, const QString &gameId,
                   const QString &excludedScope = QString()) const;

private:
    OverridesReader m_readOverrides;
};

} // namespace orvanel
