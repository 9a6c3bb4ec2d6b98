/*
 * Resolves a setting's value by starting from its schema default and letting each applicable scope
 * layer replace it, in the order global, system, game. The overrides come from the reader passed
 * in, so callers decide how documents are fetched and cached.
 */
#include "settingsresolver.h"

#include "settingsscopedocument.h"

namespace orvanel {

SettingsResolver::SettingsResolver(OverridesReader readOverrides)
    : m_readOverrides(std::move(readOverrides))
{
}

SettingsResolver::Result SettingsResolver::resolve(const SettingDefinition &definition, const QString &systemId,
                                                   const QString &gameId, const QString &excludedScope) const
{
    struct Layer {
        QString scope;
        QString scopeId;
        QString label;
        bool present;
    };
    const Layer layers[] = {
        {QString::fromUtf16(settingsscope::kGlobal), QString(), QString::fromUtf16(kGlobal), true},
        {QString::fromUtf16(settingsscope::kSystem), systemId, QString::fromUtf16(kSystem), !systemId.isEmpty()},
        {QString::fromUtf16(settingsscope::kGame), gameId, QString::fromUtf16(kGameOverride), !gameId.isEmpty()},
    };

    // With no override found, the result is the default labelled "Default".
    Result result{definition.defaultValue, QString::fromUtf16(kDefault)};
    for (const Layer &layer : layers) {
        // A skipped layer is never read.
        if (!layer.present || layer.scope == excludedScope || !definition.scopes.contains(layer.scope))
            continue;
        const QJsonObject overrides = m_readOverrides(layer.scope, layer.scopeId);
        const auto found = overrides.constFind(definition.key);
        // Later layers overwrite earlier ones. A global override 2 with a game override 5 gives 5
        // from "Game override".
        if (found != overrides.constEnd()) {
            result.value = found->toVariant();
            result.source = layer.label;
        }
    }
    return result;
}

} // namespace orvanel
