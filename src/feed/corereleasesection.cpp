/*
 * Validates each entry of a feed's releases array as an official core release and rejects
 * duplicates. check applies its rules in a fixed order and throws at the first one broken: kind,
 * identifiers and version, the system's official core, localized texts, status, host requirements,
 * protocol, capabilities, data formats, target and artifact. A set of package/version/os/arch keys
 * persists across calls, so one section object must see the whole array before finish checks the
 * count.
 */
#include "corereleasesection.h"

#include "feedartifact.h"
#include "feedvalues.h"

#include "ipc/compatibility.h"
#include "packages/packageerror.h"
#include "packages/packageversion.h"
#include "packages/validation.h"

#include <QJsonObject>

namespace orvanel::feed {

using packages::require;

namespace {

// Compared with the number of distinct keys, which equals the number of accepted entries because a
// duplicate throws.
constexpr qsizetype kMaxCoreReleases = 256;

// UTF-16 literals, compared through QStringView without building a QString.
struct OfficialCore
{
    const char16_t *systemId;
    const char16_t *coreId;
    const char16_t *packageId;
};

// The only systems a feed may distribute, each with its one official core and core package.
constexpr OfficialCore kOfficialCores[] = {
    {u"igspc", u"orvanel.igspc", u"core.orvanel.igspc"},
    {u"konami-viper", u"orvanel.viper", u"core.orvanel.viper"},
};

// Scans the two entries in order. An unknown or empty system id gives null.
const OfficialCore *officialCoreOf(const QString &systemId)
{
    for (const OfficialCore &core : kOfficialCores) {
        if (systemId == QStringView(core.systemId))
            return &core;
    }
    return nullptr;
}

QString member(const QJsonObject &object, const char *name)
{
    return textOf(object.value(QLatin1String(name)));
}

// The protocol must be an object holding only an integral major from 1 to 65535. For example,
// {"major": 2, "minor": 0} fails on size.
void checkProtocol(const QJsonValue &value)
{
    const QJsonObject protocol = value.toObject();
    require(value.isObject() && protocol.size() == 1 && isIntegralNumber(protocol.value(QLatin1String("major")), 1, 65535),
            QStringLiteral("Invalid core IPC version in release"));
}

// parseNumberMap checks the map's form first. Then the three formats are required, and extra ones
// are allowed.
void checkDataSchemas(const QJsonValue &value)
{
    parseNumberMap(value, QStringLiteral("core data formats"));
    const QJsonObject schemas = value.toObject();
    for (const char *required : {"game-state", "settings", "input"})
        require(schemas.contains(QLatin1String(required)), QStringLiteral("Missing core data format in release"));
}

// Exactly two members. {"os": "linux", "arch": "x86_64"} passes, while an arch of "arm64" or any
// third member fails.
void checkTarget(const QJsonValue &value)
{
    const QJsonObject target = value.toObject();
    const QString os = member(target, "os");
    const QString arch = member(target, "arch");
    require(value.isObject() && target.size() == 2 && (os == u"linux" || os == u"windows")
                && (arch == u"x86_64" || arch == u"i386"),
            QStringLiteral("Invalid core release platform"));
}

} // namespace

void CoreReleaseSection::check(const QJsonValue &element)
{
    require(element.isObject(), QStringLiteral("Invalid core release"));
    const QJsonObject release = element.toObject();
    require(member(release, "kind") == u"core", QStringLiteral("Release feeds only distribute cores"));
    const QString packageId = packages::requirePackageId(member(release, "packageId"));
    const QString version = member(release, "packageVersion");
    packages::compareVersions(version, version); // parses, throwing the version's own message
    const QString coreId = packages::requirePackageId(member(release, "coreId"));
    const OfficialCore *official = officialCoreOf(member(release, "systemId"));
    require(official != nullptr, QStringLiteral("Unsupported release system"));

    // name is required, with a limit of 256, while notes are optional, with a limit of 65536.
    parseLocalizedText(release.value(QLatin1String("name")), 256);
    if (release.contains(QLatin1String("notes")))
        parseLocalizedText(release.value(QLatin1String("notes")), 65536);
    // Both ids must equal the official pair exactly. For "igspc" that means "orvanel.igspc" and
    // "core.orvanel.igspc".
    require(coreId == QStringView(official->coreId), QStringLiteral("Release core identity does not match its system"));
    require(packageId == QStringView(official->packageId),
            QStringLiteral("Official core package identity does not match its system"));

    const QJsonValue statusValue = release.value(QLatin1String("status"));
    // A missing status, or one that is not a string, is read as "available".
    const QString status = statusValue.isString() ? statusValue.toString() : QStringLiteral("available");
    require(status == u"available" || status == u"withdrawn", QStringLiteral("Invalid core release status"));
    // A reason is allowed only with status "withdrawn", but a withdrawn release without a reason
    // is accepted.
    if (release.contains(QLatin1String("withdrawalReason"))) {
        require(status == u"withdrawn", QStringLiteral("Withdrawal reason requires withdrawn status"));
        parseLocalizedText(release.value(QLatin1String("withdrawalReason")), 2048);
    }

    // A missing hostRequirements is checked as an empty object, so whether it is required rests on
    // hostRequirementsError.
    const QString requirementError =
        compat::hostRequirementsError(release.value(QLatin1String("hostRequirements")).toObject());
    require(requirementError.isEmpty(), requirementError);
    checkProtocol(release.value(QLatin1String("protocol")));
    parseNumberMap(release.value(QLatin1String("capabilities")), QStringLiteral("core capabilities"));
    checkDataSchemas(release.value(QLatin1String("dataSchemas")));
    checkTarget(release.value(QLatin1String("target")));
    // false selects the core form, with mirror locations instead of a package path.
    parseArtifact(release.value(QLatin1String("artifact")), false);

    const QJsonObject target = release.value(QLatin1String("target")).toObject();
    // Built from the raw texts, for example "core.orvanel.viper/1.2.0/windows/x86_64". The same
    // version for two targets is allowed, but the same target twice is not.
    const QString key = packageId + u'/' + version + u'/' + member(target, "os") + u'/' + member(target, "arch");
    require(!m_releaseKeys.contains(key), QStringLiteral("Duplicate core release"));
    m_releaseKeys.insert(key);
}

// Runs once after the last check. Entries beyond 256 have each been checked before this throws.
void CoreReleaseSection::finish() const
{
    require(m_releaseKeys.size() <= kMaxCoreReleases, QStringLiteral("Too many core releases"));
}

} // namespace orvanel::feed
