#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace orvanel {

// What the configuration snapshot reads of one game core client: the game it serves, the snapshot
// its core last reported, its state and its CPU policy report.
struct ReportCoreClientView {
    std::function<QString()> gameId;
    std::function<QVariantMap()> snapshot;
    std::function<QString()> state;
    std::function<QVariantMap()> cpuPolicyReport;
};

// The objects a problem report's configuration snapshot reads, as the main function hands them
// over (the settings model, the package manager, window placement, the game library model and the
// "igspc" and "konami-viper" game core clients). A missing function leaves its value out (a null
// value in the JSON).
struct ReportConfigurationSources {
    std::function<QString()> language;
    std::function<QString()> theme;
    std::function<QVariantMap()> statistics;
    std::function<QString()> captureDirectory;
    std::function<QString()> gameInstallDirectory;
    std::function<QJsonObject(const QString &gameId)> windowPlacement;
    std::function<QVariantMap(const QString &gameId)> selectedVariant;
    ReportCoreClientView igspcClient;
    ReportCoreClientView viperClient;
};

// How the front end is configured for one game, for a report that includes the environment:
// language, theme, statistics, storage folders, window placement, the library's variant choice and,
// when the game's core client serves this game, the options its core last reported. Sends nothing
// to a core.
QVariantMap reportConfigurationSnapshot(const ReportConfigurationSources &sources, const QString &gameId);

// The snapshot as the report manager's configuration provider.
std::function<QVariantMap(const QString &)> reportConfigurationProvider(ReportConfigurationSources sources);

} // namespace orvanel
