/*
 * Inspects a package file before installation and builds the preview map the user confirms.
 * inspectPackage authenticates feed downloads, opens the archive and verifies executable content
 * between two digests. It then adds registry state and the registered external games.
 * decideInstall then picks the action and whether installing is allowed: content rules apply to
 * games and resources, while version, data and compatibility rules apply to cores. Errors leave as
 * Error, and the stop token lets the long steps end early.
 */
#include "inspection.h"

#include "archive.h"
#include "compatibility.h"
#include "coredataowners.h"
#include "frontenddocumentstore.h"
#include "manifestsignature.h"
#include "packageerror.h"
#include "packageversion.h"

#include <QJsonArray>
#include <QSet>
#include <QVariantList>

namespace orvanel::packages {

namespace {

QJsonObject manifestOf(const QJsonObject &record)
{
    return record.value(QLatin1String("manifest")).toObject();
}

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// A game or resource package: its identity of content is the manifest digest, it always installs,
// and it says whether the installed core will run it.
void decideContent(QVariantMap &preview, const Manifest &manifest, const QJsonObject &packages)
{
    // The action is judged against currentManifestDigest, which inspectPackage inserts before
    // calling here; an equal digest means the same content, so the action is Repair.
    const QJsonObject installed = manifestOf(packages.value(manifest.packageId).toObject());
    if (installed.isEmpty())
        preview.insert(QStringLiteral("action"), QStringLiteral("Install"));
    else if (preview.value(QStringLiteral("currentManifestDigest")).toString() == QString::fromLatin1(manifest.digest))
        preview.insert(QStringLiteral("action"), QStringLiteral("Repair"));
    else
        preview.insert(QStringLiteral("action"), QStringLiteral("Replace"));
    preview.insert(QStringLiteral("canInstall"), true);

    QJsonObject core;
    // Stops at the first core record with the same coreId; registry order decides when several
    // match.
    for (auto it = packages.begin(); it != packages.end() && core.isEmpty(); ++it) {
        const QJsonObject candidate = manifestOf(it.value().toObject());
        if (text(candidate, "kind") == u"core" && text(candidate, "coreId") == manifest.coreId)
            core = candidate;
    }
    QString notice;
    // A missing core does not block; canInstall stays true and the notice is only shown.
    if (core.isEmpty())
        notice = manifest.kind == u"resource" ? QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Install the matching core to use this addon"))
                                              : QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Install the matching core to play this game"));
    else
        notice = gameCoreMismatch(core, manifest.json);
    preview.insert(QStringLiteral("dependencyNotice"), notice);
}

// A core package: versions decide the action; the feed never downgrades; the user data must suit it;
// and it must not break a game that the installed core runs now.
void decideCore(QVariantMap &preview, const Manifest &manifest, const QJsonObject &packages,
                const QJsonObject &externalGames, InstallPolicy policy, const QString &stateRoot)
{
    const QJsonObject installed = manifestOf(packages.value(manifest.packageId).toObject());
    const QString installedVersion = text(installed, "packageVersion");
    // A missing installed version counts as older (order 1), so a first install is neither a
    // downgrade nor a repair.
    const int order = installedVersion.isEmpty() ? 1 : compareVersions(manifest.packageVersion, installedVersion);
    const bool downgrade = order < 0;
    preview.insert(QStringLiteral("currentVersion"), installedVersion);
    preview.insert(QStringLiteral("downgrade"), downgrade);
    preview.insert(QStringLiteral("action"), installedVersion.isEmpty() ? QStringLiteral("Install")
                                             : order == 0                ? QStringLiteral("Repair")
                                             : downgrade                 ? QStringLiteral("Downgrade")
                                                                         : QStringLiteral("Update"));
    // Only local packages may downgrade; a feed downgrade gets its own reason, which the data
    // check below may overwrite.
    bool canInstall = !downgrade || policy == InstallPolicy::Local;
    QString blocked;
    if (policy == InstallPolicy::Feed && downgrade)
        blocked = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Release sources cannot downgrade installed packages. Choose a local package instead."));
    try {
        // A data incompatibility blocks every source and replaces any earlier reason.
        CoreDataOwners(stateRoot).requireCompatible(manifest.json, installed);
    } catch (const Error &failure) {
        canInstall = false;
        blocked = errorText(failure);
    }

    QVariantList affected;
    QSet<QString> packagedGames;
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        const QJsonObject game = manifestOf(it.value().toObject());
        // Game identifiers are collected from every package, whatever its core, so external
        // registrations of packaged games are skipped below.
        if (game.contains(QLatin1String("gameId")))
            packagedGames.insert(text(game, "gameId"));
        if (text(game, "kind") != u"game" || text(game, "coreId") != manifest.coreId)
            continue;
        const QString before = installed.isEmpty() ? QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Core not installed")) : gameCoreMismatch(installed, game);
        const QString after = gameCoreMismatch(manifest.json, game);
        // Only a game that works now and that the new core would break blocks the install. A game
        // that is already unsupported, or any game on a first install, is listed but never blocks.
        // The first blocking game supplies the reason.
        if (!installed.isEmpty() && before.isEmpty() && !after.isEmpty()) {
            // The update would break a game that works now.
            canInstall = false;
            if (blocked.isEmpty())
                blocked = text(game, "name") + QStringLiteral(": ") + after;
        }
        // Every game of this core is listed, working or not, with its state before and after the
        // change.
        affected.append(QVariantMap{{QStringLiteral("name"), text(game, "name")},
                                    {QStringLiteral("before"), before.isEmpty() ? QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Supported by current core")) : before},
                                    {QStringLiteral("after"), after}});
    }
    // External games of this core and system are listed as affected with an empty after text,
    // since their content is not checked here.
    for (auto it = externalGames.begin(); it != externalGames.end(); ++it) {
        const QJsonObject game = it.value().toObject();
        if (text(game, "coreId") != manifest.coreId || text(game, "systemId") != manifest.systemId
            || packagedGames.contains(text(game, "gameId")))
            continue;
        affected.append(QVariantMap{{QStringLiteral("name"), text(game, "name")},
                                    {QStringLiteral("before"), QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "External source"))},
                                    {QStringLiteral("after"), QString()}});
    }
    // canInstall is inserted after both loops so that the game checks can still clear it.
    preview.insert(QStringLiteral("canInstall"), canInstall);
    if (!blocked.isEmpty())
        preview.insert(QStringLiteral("blockedReason"), blocked);
    preview.insert(QStringLiteral("affectedGames"), affected);
}

} // namespace

void decideInstall(QVariantMap &preview, const Manifest &manifest, const QJsonObject &packages,
                   const QJsonObject &externalGames, InstallPolicy policy, const QString &stateRoot)
{
    // Only the kind "core" follows the core rules; every other kind is treated as content.
    if (manifest.kind == u"core")
        decideCore(preview, manifest, packages, externalGames, policy, stateRoot);
    else
        decideContent(preview, manifest, packages);
}

QVariantMap inspectPackage(const InspectionRequest &request, std::stop_token stop)
{
    const bool feed = request.policy == InstallPolicy::Feed;
    // The file must still be the one the feed authenticated.
    if (feed)
        verifyDownloadedCore(request.packagePath, request.releaseToken, stop);
    throwIfCancelled(stop);

    // Opening the archive reads the manifest with the trusted keys; the platform check comes
    // before any costly verification.
    Archive archive(request.packagePath, request.trustedKeys);
    const Manifest manifest = archive.manifest();
    platformMismatch(manifest);
    // Feed sources may carry only cores; game and resource packages must come as local files.
    require(!feed || manifest.kind == u"core", QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Release catalogs only distribute cores")));

    // Executable code is checked in full now, so that what the user confirms is exactly this file; the
    // file is hashed before and after, as the user may replace it at any moment.
    QByteArray archiveDigest;
    if (manifest.isExecutable()) {
        archiveDigest = archive.digest(stop);
        archive.verifyContent(stop, request.progress);
        require(archive.digest(stop) == archiveDigest, QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Package changed during inspection; choose it again")));
        require(!feed || !archive.signature().isEmpty(),
                QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Official core downloads require an official package signature")));
    }

    // The manifest members form the base of the preview; the keys inserted afterwards replace any
    // manifest member of the same name.
    QVariantMap preview = manifest.json.toVariantMap();
    preview.insert(QStringLiteral("publisherStatus"),
                   archive.signature().isEmpty() ? QStringLiteral("unofficial") : QStringLiteral("official"));
    preview.insert(QStringLiteral("executableCode"), manifest.isExecutable());
    // archiveDigest stays empty for non-executable packages, which are not hashed.
    preview.insert(QStringLiteral("archiveDigest"), QString::fromLatin1(archiveDigest));
    preview.insert(QStringLiteral("manifestDigest"), QString::fromLatin1(manifest.digest));
    preview.insert(QStringLiteral("unpackedBytes"), manifest.expandedSize);

    const Library library(request.libraryRoot, request.trustedKeys);
    const QJsonObject packages = library.readRegistry().value(QLatin1String("packages")).toObject();
    const QJsonObject record = packages.value(manifest.packageId).toObject();
    preview.insert(QStringLiteral("currentManifestDigest"), text(record, "manifestDigest"));
    preview.insert(QStringLiteral("source"), feed ? QStringLiteral("feed") : QStringLiteral("local"));

    // Read from the front end's document store so that a core preview can list external games that
    // rely on the same core.
    const QJsonObject externalGames =
        FrontendDocumentStore().read(QStringLiteral("library/external")).value(QLatin1String("games")).toObject();
    decideInstall(preview, manifest, packages, externalGames, request.policy, library.stateRoot);

    const QString installedVersion = text(manifestOf(record), "packageVersion");
    // The same version with a different manifest digest is refused outright, even when decideCore
    // called it Repair; a repair must carry identical content.
    if (manifest.kind == u"core" && !installedVersion.isEmpty()
        && compareVersions(manifest.packageVersion, installedVersion) == 0)
        require(text(record, "manifestDigest") == QString::fromLatin1(manifest.digest),
                QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This version was already installed with different content")));
    return preview;
}

} // namespace orvanel::packages
