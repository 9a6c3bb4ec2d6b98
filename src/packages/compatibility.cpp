/*
 * Decides whether a parsed package may be installed on this host and whether a game or resource
 * package may run on a given core. platformMismatch reads the Manifest struct and fails by
 * throwing through require, while gameCoreMismatch compares two raw manifest JSON objects and
 * returns the first reason found as a translatable message, empty when they fit. The host name and
 * architecture come from the platform layer and Qt, so core targets and AOT payloads are matched
 * against the same strings these helpers return.
 */
#include "compatibility.h"

#include "aotaddon.h"
#include "ipc/compatibility.h"
#include "manifest.h"
#include "packageerror.h"
#include "packageversion.h"
#include "platform/hostplatform.h"
#include "validation.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace orvanel::packages {

QString hostPlatform()
{
    return platform::hostPlatformName();
}

QString hostArchitecture()
{
    return QSysInfo::currentCpuArchitecture();
}

void platformMismatch(const Manifest &manifest)
{
    // Games skip every host check, the frontend requirements included.
    if (manifest.kind == u"game")
        return;
    // An absent "hostRequirements" becomes an empty object here; an empty answer from the check
    // means the requirements are met.
    const QString requirements = compat::frontendRequirementError(manifest.json.value(QLatin1String("hostRequirements")).toObject());
    require(requirements.isEmpty(), requirements);

    if (manifest.kind == u"core") {
        const QJsonObject target = manifest.json.value(QLatin1String("target")).toObject();
        // Both keys must equal the host strings exactly; a missing "os" or "arch" yields a
        // non-string value that never matches, so the core is rejected.
        require(target.value(QLatin1String("os")) == QJsonValue(hostPlatform())
                    && target.value(QLatin1String("arch")) == QJsonValue(hostArchitecture()),
                QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This core package is for another platform")));
        return;
    }
    // Resources other than AOT add-ons need only the frontend requirements checked above.
    if (manifest.resourceSubtype == u"aot-addon") {
        const AotAddon addon = parseAotAddon(manifest.json);
        require(addon.payloadFor(hostPlatform(), hostArchitecture()) != nullptr,
                QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This AOT addon has no payload for this platform")));
    }
}

QString gameCoreMismatch(const QJsonObject &coreManifest, const QJsonObject &packageManifest)
{
    if (coreManifest.value(QLatin1String("coreId")) != packageManifest.value(QLatin1String("coreId"))
        || coreManifest.value(QLatin1String("systemId")) != packageManifest.value(QLatin1String("systemId")))
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This game requires a different core"));

    const QJsonObject requiresValue = packageManifest.value(QLatin1String("requires")).toObject();
    const QString coreVersion = coreManifest.value(QLatin1String("packageVersion")).toString();
    // The lower bound is inclusive and the upper bound exclusive: with core 2.0, a minimum of 2.0
    // compares 0 and passes, while a maximum of 2.0 compares 0 and rejects.
    if (requiresValue.contains(QLatin1String("minCoreVersion"))
        && compareVersions(coreVersion, requiresValue.value(QLatin1String("minCoreVersion")).toString()) < 0)
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This game requires a newer core"));
    if (requiresValue.contains(QLatin1String("maxCoreVersionExclusive"))
        && compareVersions(coreVersion, requiresValue.value(QLatin1String("maxCoreVersionExclusive")).toString()) >= 0)
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "This core exceeds the game's supported version range"));

    if (requiresValue.contains(QLatin1String("capabilities"))) {
        const QJsonObject required = requiresValue.value(QLatin1String("capabilities")).toObject();
        const QJsonObject offered = coreManifest.value(QLatin1String("capabilities")).toObject();
        // Each required capability must be offered with an equal value, so required {"netplay":
        // true} against an offered false fails; QJsonObject iterates keys in sorted order, so the
        // first such key alphabetically is the one reported.
        for (auto it = required.begin(); it != required.end(); ++it) {
            if (!offered.contains(it.key()) || offered.value(it.key()) != it.value())
                return QCoreApplication::translate("Orvanel", "Missing core capability: %1").arg(it.key());
        }
    }

    // Only AOT add-ons carry an ABI, which must equal the core's "aotAbi".
    if (packageManifest.value(QLatin1String("kind")).toString() == u"resource"
        && packageManifest.value(QLatin1String("resourceSubtype")).toString() == u"aot-addon"
        && coreManifest.value(QLatin1String("aotAbi"))
               != packageManifest.value(QLatin1String("aot")).toObject().value(QLatin1String("abi")))
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Native addon requires a core with the matching worker ABI/build binding"));
    return {};
}

} // namespace orvanel::packages
