#pragma once

#include "settingdefinition.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvanel {

// What the settings model learns about one installed or developer core.
struct SettingsCoreInfo
{
    QString coreId;
    QString systemId;
    QString systemName;                // the "name" of the core's system, for page titles
    QList<SettingDefinition> settings; // the core's settings schema, in file order

    friend bool operator==(const SettingsCoreInfo &, const SettingsCoreInfo &) = default;
};

// What the settings model learns about one game of a core's catalogue.
struct SettingsGameInfo
{
    QString gameId;
    QString title;
    QString systemId;
    QString coreId;

    friend bool operator==(const SettingsGameInfo &, const SettingsGameInfo &) = default;
};

// The settings model's view of the cores, systems and games. The core manager answers it; the model
// keeps nothing it returns beyond one call. Ids are compared exactly.
class SettingsCoreLookup
{
public:
    virtual ~SettingsCoreLookup() = default;

    // The first core, in the core manager's order, that serves the system.
    virtual std::optional<SettingsCoreInfo> lookupCoreForSystem(const QString &systemId) const = 0;
    // The first core with that id.
    virtual std::optional<SettingsCoreInfo> lookupCore(const QString &coreId) const = 0;
    // The first game with that id, searched through every core's games.
    virtual std::optional<SettingsGameInfo> lookupGame(const QString &gameId) const = 0;

    // The settings of the core that serves the system; empty when none does.
    virtual QList<SettingDefinition> lookupCoreSettings(const QString &systemId) const
    {
        const std::optional<SettingsCoreInfo> core = lookupCoreForSystem(systemId);
        return core ? core->settings : QList<SettingDefinition>();
    }

protected:
    SettingsCoreLookup() = default;
    SettingsCoreLookup(const SettingsCoreLookup &) = default;
    SettingsCoreLookup &operator=(const SettingsCoreLookup &) = default;
};

} // namespace orvanel
