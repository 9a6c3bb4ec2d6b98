// The core manager's cores and games when a package library is attached: the core slot of each
// known system filled from its installed core package, one entry per installed game package and
// per registered piece of external content, each with the install state the game library shows.
#include "coremanager.h"

#include "coremanifestreader.h"
#include "coretexts.h"
#include "frontenddocumentstore.h"
#include "packages/compatibility.h"
#include "packages/externalcontent.h"
#include "packages/packageerror.h"
#include "packages/registry.h"
#include "packages/validation.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace orvanel {

using coretexts::text;

namespace {

// A missing or non-string value gives an empty string, which callers store as is.
QString text(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toString();
}

// A package-relative path below the package's folder; a path that is not a valid package path
// (the empty one included) throws the package error that names it.
QString packageFile(const QString &packageDirectory, const QString &relativePath)
{
    // The throw is caught by the callers' try blocks, which turn its message into the core's
    // status or the game's error.
    return QDir(packageDirectory).filePath(packages::normalizePackagePath(relativePath));
}

// Each library entry starts as managed and playable and carries its core's system and identity;
// callers then narrow coreAvailable and set the error.
GameDescriptor newInstalledEntry(const CoreDescriptor &core)
{
    GameDescriptor game;
    game.managed = true;
    game.coreAvailable = true;
    game.systemId = core.system.id;
    game.systemName = core.system.name;
    game.coreId = core.id;
    game.coreName = core.name;
    return game;
}

} // namespace

void CoreManager::collectInstalledGames()
{
    // A store that cannot be read counts as one without verdicts: every game is checked again.
    const QJsonObject supportStatus =
        FrontendDocumentStore().read(QStringLiteral("library/support-status")).value(QLatin1StringView("games")).toObject();
    // Slots are filled before games are added because each game reads its core's installed state
    // and status.
    for (CoreDescriptor &core : m_cores)
        fillCoreSlot(core);
    // Package games come before external content, so the shadowing check on external games sees
    // them.
    addPackageGames(supportStatus);
    if (m_externalContent)
        addExternalGames();
}

void CoreManager::fillCoreSlot(CoreDescriptor &core) const
{
    // The built-in descriptor keeps its id, name and system; the rest comes from the library.
    core.games.clear();
    core.settings.clear();
    core.mock = false;
    core.managed = true;
    core.installed = false;
    core.version.clear();
    core.executable.clear();
    core.system.status = text(coretexts::kCoreNotInstalled);

    const QJsonObject record = m_registry->installedCore(core.system.id);
    // An empty record means no core package is installed for the system; the slot keeps the
    // not-installed status.
    if (record.isEmpty())
        return;
    try {
        const QJsonObject manifest = record.value(QLatin1StringView("manifest")).toObject();
        core.packageId = text(manifest, QLatin1StringView("packageId"));
        core.version = text(manifest, QLatin1StringView("packageVersion"));
        core.packageDirectory = m_registry->library.packageDirectory(record);
        const QJsonObject services = manifest.value(QLatin1StringView("services")).toObject();
        core.executable = packageFile(core.packageDirectory, text(services, QLatin1StringView("runtime")));
        core.inputExecutable = packageFile(core.packageDirectory, text(services, QLatin1StringView("input")));
        core.runtimeDirectory = packageFile(core.packageDirectory, text(manifest, QLatin1StringView("runtimeDirectory")));
        // Both the runtime and the input program must exist as files; one of them missing gives
        // the files-missing status.
        core.installed = QFileInfo(core.executable).isFile() && QFileInfo(core.inputExecutable).isFile();
        core.system.status = text(core.installed ? coretexts::kInstalled : coretexts::kCoreFilesMissing);
    } catch (const std::exception &error) {
        core.installed = false;
        core.system.status = packages::errorText(error);
    }
}

void CoreManager::addPackageGames(const QJsonObject &supportStatus)
{
    const QJsonObject packages = m_registry->packages();
    // One look-up per system, not per game: a large library lists thousands of games.
    QHash<QString, QJsonObject> coreRecords;
    // Installed core records are cached per system for the length of this rescan.
    const auto coreRecordOf = [&](const QString &system) -> const QJsonObject & {
        auto found = coreRecords.find(system);
        if (found == coreRecords.end())
            found = coreRecords.insert(system, m_registry->installedCore(system));
        return *found;
    };
    // Turned into a file URL once; every game's gallery shares it.
    const QString captures = QUrl::fromLocalFile(captureFolder()).toString();

    for (auto it = packages.constBegin(); it != packages.constEnd(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QJsonObject manifest = record.value(QLatin1StringView("manifest")).toObject();
        // Only game packages become entries; packages for a system without a core slot are skipped
        // below.
        if (manifest.value(QLatin1StringView("kind")) != QJsonValue(QStringLiteral("game")))
            continue;
        CoreDescriptor *core = coreForSystem(text(manifest, QLatin1StringView("systemId")));
        if (!core)
            continue;

        GameDescriptor game = newInstalledEntry(*core);
        game.id = text(manifest, QLatin1StringView("gameId"));
        game.nativeGameId = text(manifest, QLatin1StringView("nativeGameId"));
        game.title = text(manifest, QLatin1StringView("name"));
        game.region = text(manifest, QLatin1StringView("region"));
        game.version = text(manifest, QLatin1StringView("softwareRevision"));
        game.packageId = text(manifest, QLatin1StringView("packageId"));
        game.packageVersion = text(manifest, QLatin1StringView("packageVersion"));
        game.browser = QVariantMap{{QStringLiteral("family"), text(manifest, QLatin1StringView("titleId"))},
                                   {QStringLiteral("title"), game.title}};

        // Until the checks below, a game is playable exactly when its core is installed, and it
        // inherits the core's status as its error.
        game.coreAvailable = core->installed;
        game.compatibility = text(core->installed ? coretexts::kInstalled : coretexts::kCoreNotInstalled);
        if (!core->installed)
            game.error = core->system.status;
        const QJsonObject coreRecord = coreRecordOf(core->system.id);
        if (core->installed) {
            // The registry validated both manifests; should a version still not parse, its message
            // is the reason the game does not fit, rather than an exception out of a rescan.
            QString mismatch;
            try {
                // Any mismatch text makes the game unplayable with that text as its reason; an
                // empty result leaves the game playable.
                mismatch = packages::gameCoreMismatch(coreRecord.value(QLatin1StringView("manifest")).toObject(), manifest);
            } catch (const std::exception &error) {
                mismatch = packages::errorText(error);
            }
            if (!mismatch.isEmpty()) {
                game.coreAvailable = false;
                game.error = mismatch;
            }
        }

        try {
            // Any throw in this block makes the game unavailable with the error's text, but the
            // entry is still appended with the fields set so far.
            game.contentPath = m_registry->library.packageDirectory(record);
            const QJsonObject presentation = manifest.value(QLatin1StringView("presentation")).toObject();
            if (presentation.contains(QLatin1StringView("fallback"))) {
                const QString fallback = packageFile(game.contentPath, text(presentation, QLatin1StringView("fallback")));
                game.information = cores::readJsonFile(fallback).object().toVariantMap();
            }
            if (presentation.contains(QLatin1StringView("banner"))) {
                const QString banner = packageFile(game.contentPath, text(presentation, QLatin1StringView("banner")));
                game.banner = QUrl::fromLocalFile(banner).toString();
                // A missing or non-numeric focalY gives 0.5.
                game.bannerFocalY = presentation.value(QLatin1StringView("focalY")).toDouble(0.5);
            }

            // A game folder without its manifest.json overrides every earlier verdict.
            if (!QFileInfo(QDir(game.contentPath).filePath(QStringLiteral("manifest.json"))).isFile()) {
                game.error = text(coretexts::kGameFilesMissing);
                game.coreAvailable = false;
            } else if (game.coreAvailable && game.error.isEmpty()) {
                // A verdict stands only for the core package and game package it was written for.
                const QJsonObject status = supportStatus.value(game.id).toObject();
                // The stored verdict holds only when its coreDigest equals the core record's
                // manifestDigest and its sourceDigest equals the game record's manifestDigest.
                const bool current =
                    status.value(QLatin1StringView("coreDigest")) == coreRecord.value(QLatin1StringView("manifestDigest"))
                    && status.value(QLatin1StringView("sourceDigest")) == record.value(QLatin1StringView("manifestDigest"));
                if (current) {
                    game.error = text(status, QLatin1StringView("error"));
                    game.compatibility =
                        status.value(QLatin1StringView("compatibility")).toString(text(coretexts::kInstalled));
                } else {
                    // Without a current verdict the system's catalogue error decides: an error
                    // makes the game unavailable with that text; no error marks it as being
                    // checked.
                    game.error = m_catalogErrors.value(game.systemId).toString();
                    game.compatibility = text(game.error.isEmpty() ? coretexts::kChecking : coretexts::kUnavailable);
                    if (game.error.isEmpty())
                        game.error = text(coretexts::kCheckingWithCore);
                }
            }

            // For nativeGameId "abc", an igspc game's screenshots carry the prefix "igs-raw-abc-",
            // and any other system's carry "viper-raw-abc-".
            const QString prefix = game.systemId == QLatin1StringView("igspc") ? QStringLiteral("igs-raw-")
                                                                                : QStringLiteral("viper-raw-");
            game.gallery = QVariantMap{{QStringLiteral("directory"), captures},
                                       {QStringLiteral("prefix"), prefix + game.nativeGameId + u'-'},
                                       {QStringLiteral("hotkey"), QStringLiteral("F12")}};
        } catch (const std::exception &error) {
            game.error = packages::errorText(error);
            game.coreAvailable = false;
        }
        core->games.append(std::move(game));
    }
}

void CoreManager::addExternalGames()
{
    const QJsonObject registered = m_externalContent->registeredGames();
    for (auto it = registered.constBegin(); it != registered.constEnd(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QString system = text(record, QLatin1StringView("systemId"));
        CoreDescriptor *core = coreForSystem(system);
        // External content is listed only for systems whose core is installed.
        if (!core || !core->installed)
            continue;
        const QString gameId = text(record, QLatin1StringView("gameId"));
        // An installed package of the same game wins.
        const bool shadowed = std::any_of(core->games.cbegin(), core->games.cend(),
                                          [&](const GameDescriptor &game) { return game.id == gameId; });
        if (shadowed)
            continue;

        GameDescriptor game = newInstalledEntry(*core);
        game.id = gameId;
        game.nativeGameId = text(record, QLatin1StringView("nativeGameId"));
        game.title = text(record, QLatin1StringView("name"));
        // igspc content is found by its work folder; other systems' by their media path.
        game.contentPath = text(record, system == QLatin1StringView("igspc") ? QLatin1StringView("workDirectory")
                                                                             : QLatin1StringView("media"));
        game.browser = QVariantMap{{QStringLiteral("family"), text(record, QLatin1StringView("family"))},
                                   {QStringLiteral("title"), game.title},
                                   {QStringLiteral("mediaKey"), text(record, QLatin1StringView("mediaKey"))}};
        // External content always waits for the core's own catalogue; no stored verdict applies.
        if (QFileInfo::exists(game.contentPath)) {
            // A recorded catalogue error for the system replaces the checking message.
            game.error = m_catalogErrors.value(core->system.id).toString();
            if (game.error.isEmpty())
                game.error = text(coretexts::kCheckingWithCore);
        } else {
            // Content whose path no longer exists is listed but unplayable.
            game.error = text(coretexts::kExternalUnavailable);
            game.coreAvailable = false;
        }
        // Compatibility reads as checking only while the entry still waits on the core; any other
        // error reads as unavailable.
        const bool checking = game.error == QLatin1StringView(coretexts::kCheckingWithCore);
        game.compatibility = text(checking ? coretexts::kChecking : coretexts::kUnavailable);
        core->games.append(std::move(game));
    }
}

} // namespace orvanel
