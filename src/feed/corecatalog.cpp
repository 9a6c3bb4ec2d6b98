/*
 * Turns the feed's release list into catalogue rows for core packages, one row per system id in
 * first-seen order. counts filters by kind and, on the stable channel, drops pre-releases. rowFor
 * sorts a system's releases into other-platform, withdrawn, blocked and best candidates through
 * compatibilityReason, then derives a status from the best one and the input flags. releases,
 * releaseFor and updateFor all build on rows(), so they see only each system's single best
 * release. statusFor and notesFor search the raw release list instead.
 */
#include "corecatalog.h"

#include "ipc/compatibility.h"
#include "packages/compatibility.h"
#include "packages/coredataowners.h"
#include "packages/library.h"
#include "packages/packageversion.h"
#include "packages/registry.h"

#include <exception>

namespace orvanel::feed {

namespace {

// Each capability must be declared with version exactly 1; a missing one reads as 0 and blocks the
// release.
const char *const kRequiredCapabilities[] = {"game.lifecycle", "input.configuration", "package.catalog",
                                             "package.validation"};

QString text(const QJsonObject &object, const char *name)
{
    return object.value(QLatin1String(name)).toString();
}

QString versionOf(const QJsonObject &release)
{
    return text(release, "packageVersion");
}

// Statuses under which a row's release may be offered; "staleSource", "unverified" and "disabled"
// rows are not.
bool isOffered(const QString &status)
{
    return status == u"available" || status == u"current" || status == u"newerInstalled";
}

QJsonObject manifestOf(const QJsonObject &record)
{
    return record.value(QLatin1String("manifest")).toObject();
}

} // namespace

CoreCatalog::CoreCatalog(Inputs inputs)
    : m_inputs(std::move(inputs))
{
}

// On stable, "1.0.0-rc1" is skipped while "1.0.0+rc-1" counts, because only the text before the
// first "+" is searched for "-". Every other channel counts every core release.
bool CoreCatalog::counts(const QJsonObject &release) const
{
    if (release.value(QLatin1String("kind")) != QJsonValue(QStringLiteral("core")))
        return false;
    // Only the release part of the version decides: "1.0.0+build-5" is a release.
    return m_inputs.channel != u"stable" || !versionOf(release).section(u'+', 0, 0).contains(u'-');
}

// Both os and arch must equal the host values exactly; a release without a target never matches.
bool CoreCatalog::targetsHost(const QJsonObject &release) const
{
    const QJsonObject target = release.value(QLatin1String("target")).toObject();
    return target.value(QLatin1String("os")) == QJsonValue(m_inputs.hostPlatform)
        && target.value(QLatin1String("arch")) == QJsonValue(m_inputs.hostArchitecture);
}

// Returns the first failure's text, or an empty string when compatible. The order is host
// requirements, IPC major 1 and the required capabilities, then, only with a registry, package
// identity, core data ownership and each installed game of the same core.
QString CoreCatalog::compatibilityReason(const QJsonObject &release) const
{
    if (const QString failure =
            compat::frontendRequirementError(release.value(QLatin1String("hostRequirements")).toObject());
        !failure.isEmpty())
        return failure;
    if (release.value(QLatin1String("protocol")).toObject().value(QLatin1String("major")).toInt(0) != 1)
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This core requires a newer Orvanel IPC version"));
    const QJsonObject capabilities = release.value(QLatin1String("capabilities")).toObject();
    for (const char *capability : kRequiredCapabilities) {
        if (capabilities.value(QLatin1String(capability)).toInt(0) != 1)
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This core lacks a required Orvanel capability"));
    }
    const packages::Registry *registry = m_inputs.registry;
    // Without a registry no installed state can be checked, so passing the feed-only checks is
    // enough.
    if (!registry)
        return QString();

    const QJsonObject installed = manifestOf(registry->installedCore(text(release, "systemId")));
    // Only an installed core of the same system id is compared; with none installed any package id
    // is accepted.
    if (!installed.isEmpty() && installed.value(QLatin1String("packageId")) != release.value(QLatin1String("packageId")))
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "The installed core has a different package identity"));
    // Exceptions from opening the library or from the ownership check become the blocking reason
    // instead of escaping, so building the rest of the catalogue continues.
    try {
        const packages::Library library(registry->root(), registry->library.trustedKeys);
        packages::CoreDataOwners(library.stateRoot).requireCompatible(release, installed);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    const QJsonObject records = registry->packages();
    for (auto it = records.begin(); it != records.end(); ++it) {
        const QJsonObject game = manifestOf(it.value().toObject());
        if (game.value(QLatin1String("kind")) != QJsonValue(QStringLiteral("game"))
            || game.value(QLatin1String("coreId")) != release.value(QLatin1String("coreId")))
            continue;
        QString mismatch;
        try {
            mismatch = packages::gameCoreMismatch(release, game);
        } catch (const std::exception &error) {
            mismatch = QString::fromUtf8(error.what());
        }
        if (!mismatch.isEmpty())
            return text(game, "name") + QStringLiteral(": ") + mismatch;
    }
    return QString();
}

QVariantMap CoreCatalog::rowFor(const QString &systemId) const
{
    const QJsonObject installed =
        m_inputs.registry ? manifestOf(m_inputs.registry->installedCore(systemId)) : QJsonObject();
    const QString installedVersion = versionOf(installed);

    QJsonObject last;
    QJsonObject best;
    QJsonObject blocked;
    QString blockedReason;
    bool otherPlatform = false;
    bool withdrawn = false;
    // last ends as the final counted release of this system in feed order, used only for the name
    // of a row without a best release.
    for (const QJsonValue value : m_inputs.releases) {
        const QJsonObject release = value.toObject();
        if (!counts(release) || release.value(QLatin1String("systemId")) != QJsonValue(systemId))
            continue;
        last = release;
        if (!targetsHost(release)) {
            otherPlatform = true;
            continue;
        }
        if (release.value(QLatin1String("status")) == QJsonValue(QStringLiteral("withdrawn"))) {
            withdrawn = true;
            continue;
        }
        const QString reason = compatibilityReason(release);
        // With equal versions the earlier entry stays.
        if (reason.isEmpty()) {
            if (best.isEmpty() || packages::compareVersions(versionOf(release), versionOf(best)) > 0)
                best = release;
        } else if (blocked.isEmpty() || packages::compareVersions(versionOf(release), versionOf(blocked)) > 0) {
            blocked = release;
            blockedReason = reason;
        }
    }

    // When nothing is installable, "incompatible" outranks "withdrawn", which outranks
    // "otherPlatform". "empty" remains only when no counted release of this system exists.
    // packageVersion is then the newest blocked version, or empty.
    if (best.isEmpty()) {
        QString status = QStringLiteral("empty");
        if (!blocked.isEmpty())
            status = QStringLiteral("incompatible");
        else if (withdrawn)
            status = QStringLiteral("withdrawn");
        else if (otherPlatform)
            status = QStringLiteral("otherPlatform");
        return QVariantMap{{QStringLiteral("systemId"), systemId},
                           {QStringLiteral("installedVersion"), installedVersion},
                           {QStringLiteral("name"), m_inputs.localize(last.value(QLatin1String("name")))},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("reason"), blockedReason},
                           {QStringLiteral("packageVersion"), versionOf(blocked)}};
    }

    // The row starts as the whole best release, so packageId, packageVersion and the other fields
    // pass through; name and notes are replaced by localized text.
    QVariantMap row = best.toVariantMap();
    row.insert(QStringLiteral("name"), m_inputs.localize(best.value(QLatin1String("name"))));
    row.insert(QStringLiteral("notes"), m_inputs.localize(best.value(QLatin1String("notes"))));
    row.insert(QStringLiteral("installedVersion"), installedVersion);
    // A blocked release newer than the best one is reported alongside it with its reason.
    if (!blocked.isEmpty() && packages::compareVersions(versionOf(blocked), versionOf(best)) > 0) {
        row.insert(QStringLiteral("newerBlockedVersion"), versionOf(blocked));
        row.insert(QStringLiteral("newerBlockedReason"), blockedReason);
    }
    QString status = QStringLiteral("available");
    // A test build, a stale source and an unauthenticated feed each override the version
    // comparison, in that order. Only an authenticated, fresh feed compares with the installed
    // version: best 1.2.0 against installed 1.3.0 gives "newerInstalled".
    if (m_inputs.testBuild) {
        status = QStringLiteral("disabled");
    } else if (m_inputs.staleSource) {
        status = QStringLiteral("staleSource");
    } else if (!m_inputs.authenticated) {
        status = QStringLiteral("unverified");
    } else if (!installedVersion.isEmpty()) {
        const int order = packages::compareVersions(versionOf(best), installedVersion);
        if (order == 0)
            status = QStringLiteral("current");
        else if (order < 0)
            status = QStringLiteral("newerInstalled");
    }
    row.insert(QStringLiteral("status"), status);
    return row;
}

QVariantList CoreCatalog::rows() const
{
    // Holds system ids in the order they first appear among counted releases, each once.
    QStringList systems;
    for (const QJsonValue value : m_inputs.releases) {
        const QJsonObject release = value.toObject();
        if (!counts(release))
            continue;
        const QString systemId = text(release, "systemId");
        if (!systems.contains(systemId))
            systems.append(systemId);
    }
    QVariantList rows;
    for (const QString &systemId : std::as_const(systems))
        rows.append(rowFor(systemId));
    return rows;
}

QVariantList CoreCatalog::releases() const
{
    QVariantList offered;
    for (const QVariant &value : rows()) {
        const QVariantMap row = value.toMap();
        // A row without packageId has no best release, so empty, withdrawn, incompatible and
        // other-platform rows are never offered.
        if (!row.value(QStringLiteral("packageId")).toString().isEmpty()
            && isOffered(row.value(QStringLiteral("status")).toString()))
            offered.append(row);
    }
    return offered;
}

// Takes the version chosen in the offered row for this package, then returns the first
// host-targeted raw release with that package id and version as its JSON object.
QJsonObject CoreCatalog::releaseFor(const QString &packageId) const
{
    for (const QVariant &value : rows()) {
        const QVariantMap row = value.toMap();
        if (row.value(QStringLiteral("packageId")).toString() != packageId
            || !isOffered(row.value(QStringLiteral("status")).toString()))
            continue;
        const QString version = row.value(QStringLiteral("packageVersion")).toString();
        for (const QJsonValue candidate : m_inputs.releases) {
            const QJsonObject release = candidate.toObject();
            if (text(release, "packageId") == packageId && versionOf(release) == version && targetsHost(release))
                return release;
        }
    }
    return QJsonObject();
}

QVariantMap CoreCatalog::updateFor(const QString &packageId, const QString &installedVersion) const
{
    const QJsonObject release = releaseFor(packageId);
    // No update when the package is not offered or its offered version is not newer than the
    // installed one.
    if (release.isEmpty() || packages::compareVersions(versionOf(release), installedVersion) <= 0)
        return QVariantMap();
    QVariantMap update = release.toVariantMap();
    update.insert(QStringLiteral("name"), m_inputs.localize(release.value(QLatin1String("name"))));
    update.insert(QStringLiteral("notes"), m_inputs.localize(release.value(QLatin1String("notes"))));
    return update;
}

// Unlike rows, this applies no channel, kind or compatibility filter. The first host release with
// exactly this package id and version answers, and a missing status reads as "available". A pair
// not in the list gives "notListed" with no reason.
QVariantMap CoreCatalog::statusFor(const QString &packageId, const QString &version) const
{
    for (const QJsonValue value : m_inputs.releases) {
        const QJsonObject release = value.toObject();
        if (release.value(QLatin1String("packageId")) != QJsonValue(packageId)
            || release.value(QLatin1String("packageVersion")) != QJsonValue(version) || !targetsHost(release))
            continue;
        const QJsonValue status = release.value(QLatin1String("status"));
        return QVariantMap{
            {QStringLiteral("status"), status.isString() ? status.toString() : QStringLiteral("available")},
            {QStringLiteral("reason"), m_inputs.localize(release.value(QLatin1String("withdrawalReason")))}};
    }
    return QVariantMap{{QStringLiteral("status"), QStringLiteral("notListed")}};
}

// Matches kind, package id and version but not the target, so the notes come from the first such
// release for any platform.
QString CoreCatalog::notesFor(const QString &packageId, const QString &version) const
{
    for (const QJsonValue value : m_inputs.releases) {
        const QJsonObject release = value.toObject();
        if (release.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("core"))
            && release.value(QLatin1String("packageId")) == QJsonValue(packageId)
            && release.value(QLatin1String("packageVersion")) == QJsonValue(version))
            return m_inputs.localize(release.value(QLatin1String("notes")));
    }
    return QString();
}

} // namespace orvanel::feed
