/*
 * Builds the configuration map that a report stores for one game, from a set of optional
 * callbacks. valueOf turns a missing callback into an invalid QVariant, and the storage roots come
 * straight from the platform. The library selection and the native options are filtered through
 * fixed key lists. The core client is picked by the game id's prefix, and its cached options are
 * added only when that client says it serves the same game. reportConfigurationProvider moves the
 * sources into a callable that builds a fresh snapshot on every call.
 */
#include "reportconfigurationsnapshot.h"

#include "platform/storageroots.h"

namespace orvanel {
namespace {

// Calls the function with the given arguments and wraps its result. An empty std::function gives
// an invalid QVariant instead of a call, so a missing source becomes an empty value rather than an
// error.
template<typename Result, typename... Arguments>
QVariant valueOf(const std::function<Result(Arguments...)> &function, const Arguments &...arguments)
{
    return function ? QVariant::fromValue(function(arguments...)) : QVariant();
}

// Only these keys of the library's variant map reach the report. Any other key the variant carries
// is dropped.
const char *const kSelectionKeys[] = {"gameId", "region", "configuration", "version"};
const char *const kNativeOptionKeys[] = {"region", "configuration", "scale", "emulationMode",
                                         "linkedCabinets", "separateWindows", "activeViews", "windowFullscreen"};
// Unlike the native option keys, these are inserted whether or not the snapshot has them, so a key
// missing from the snapshot still appears, with an invalid value.
const char *const kGameOptionKeys[] = {"volume", "muted", "output", "startupFullscreen",
                                       "sd1View", "readersEnabled", "readersActive"};

// Copies the keys the source has; absent keys stay absent.
QVariantMap presentKeys(const QVariantMap &source, const auto &keys)
{
    QVariantMap result;
    for (const char *key : keys) {
        const auto found = source.constFind(QLatin1String(key));
        if (found != source.cend())
            result.insert(found.key(), found.value());
    }
    return result;
}

// The prefix decides the client: "igspc.x" gives igspcClient and "konami-viper.x" gives
// viperClient. Any other id gives no client, so that game gets no gameOptions and no cpuPolicy.
const ReportCoreClientView *clientFor(const ReportConfigurationSources &sources, const QString &gameId)
{
    if (gameId.startsWith(QStringLiteral("igspc.")))
        return &sources.igspcClient;
    if (gameId.startsWith(QStringLiteral("konami-viper.")))
        return &sources.viperClient;
    return nullptr;
}

} // namespace

QVariantMap reportConfigurationSnapshot(const ReportConfigurationSources &sources, const QString &gameId)
{
    QVariantMap result{
        {QStringLiteral("game"), gameId},
        {QStringLiteral("language"), valueOf(sources.language)},
        {QStringLiteral("theme"), valueOf(sources.theme)},
        {QStringLiteral("statistics"), valueOf(sources.statistics)},
        {QStringLiteral("storage"),
         QVariantMap{{QStringLiteral("games"), valueOf(sources.gameInstallDirectory)},
                     {QStringLiteral("cores"), platform::libraryRoot()},
                     {QStringLiteral("state"), platform::stateRoot()},
                     {QStringLiteral("screenshots"), valueOf(sources.captureDirectory)}}},
        {QStringLiteral("windowPlacement"),
         sources.windowPlacement ? sources.windowPlacement(gameId).toVariantMap() : QVariant()},
    };
    const QVariantMap variant = sources.selectedVariant ? sources.selectedVariant(gameId) : QVariantMap();
    result.insert(QStringLiteral("currentLibrarySelection"), presentKeys(variant, kSelectionKeys));

    const ReportCoreClientView *client = clientFor(sources, gameId);
    // A client that is serving another game of the same core, or that has no gameId callback, adds
    // nothing, so another game's options never appear under this game.
    if (!client || !client->gameId || client->gameId() != gameId)
        return result;

    // The client's last known data: what the core last reported, never a fresh request.
    const QVariantMap snapshot = client->snapshot ? client->snapshot() : QVariantMap();
    QVariantMap options;
    for (const char *key : kGameOptionKeys)
        options.insert(QLatin1String(key), snapshot.value(QLatin1String(key)));
    options.insert(QStringLiteral("nativeOptions"),
                   presentKeys(snapshot.value(QStringLiteral("nativeOptions")).toMap(), kNativeOptionKeys));
    options.insert(QStringLiteral("source"), QStringLiteral("cached-core-snapshot"));
    options.insert(QStringLiteral("state"), valueOf(client->state));
    result.insert(QStringLiteral("gameOptions"), options);
    // Without a cpuPolicyReport callback this is an empty map rather than the invalid value that
    // valueOf would give.
    result.insert(QStringLiteral("cpuPolicy"), client->cpuPolicyReport ? client->cpuPolicyReport() : QVariantMap());
    return result;
}

std::function<QVariantMap(const QString &)> reportConfigurationProvider(ReportConfigurationSources sources)
{
    return [sources = std::move(sources)](const QString &gameId) { return reportConfigurationSnapshot(sources, gameId); };
}

} // namespace orvanel
