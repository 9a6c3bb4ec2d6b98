/*
 * Describes this front end to packages and judges a package's host requirements against it. The
 * version and the fixed capability table are what the front end offers. hostRequirementsError
 * checks only the shape of a requirements object. requirementError first reuses that check, then
 * compares versions and looks up each required capability version in the offered arrays.
 * frontendRequirementError joins the two sides for callers.
 */
#include "frontendcontract.h"

#include "validation.h"

#include <QJsonArray>

#include <cmath>

namespace orvanel::packages {

namespace {

// Passes version through to the parser; hostRequirementsError gives null because it needs only the
// syntax verdict.
QString versionSyntaxError(const QString &text, Version *version)
{
    switch (checkVersionSyntax(text, version)) {
    case VersionSyntax::Valid:
        return {};
    case VersionSyntax::InvalidPrerelease:
        return QStringLiteral("Invalid frontend prerelease version");
    case VersionSyntax::Invalid:
        break;
    }
    // Invalid, and any value outside the switch, fall through to the general message.
    return QStringLiteral("Invalid frontend version");
}

bool isCapabilityVersion(const QJsonValue &value)
{
    // The fallback -1 fails the range test, and isDouble is checked as well, so a non-number never
    // passes; for example 2 passes, while 2.5 and 0 do not.
    const double number = value.toDouble(-1);
    return value.isDouble() && number >= 1 && number <= 65535 && std::floor(number) == number;
}

} // namespace

QString frontendVersion()
{
    return QStringLiteral("0.1.4");
}

QJsonObject frontendCapabilities()
{
    static const struct { const char *name; std::initializer_list<int> versions; } table[] = {
        {"package.aot-addon", {1, 2}}, {"package.resources", {1}}, {"game.execution-backend", {1}},
        {"service.initialization", {1}}, {"game.gpu-selection", {1}}, {"game.display-mode", {1}},
        {"package.core-signature", {1}}, {"game.window-placement", {1}}, {"game.emulation-mode", {1}},
        {"game.cpu-policy", {1}}, {"game.performance", {1}}, {"input.aim.test", {1}}, {"host.contract", {1}},
        {"game.lifecycle", {1}}, {"input.configuration", {1}}, {"input.live", {1}}, {"input.aim", {1}},
        {"input.position", {1}}, {"input.native-choice", {1}}, {"game.crosshair", {1}},
        {"game.crosshair.live", {1}}, {"cards.raw-export", {1}}, {"presentation.surface", {2}},
    };
    QJsonObject capabilities;
    for (const auto &row : table) {
        QJsonArray versions;
        for (int version : row.versions)
            versions.append(version);
        capabilities.insert(QLatin1String(row.name), versions);
    }
    return capabilities;
}

QString hostRequirementsError(const QJsonObject &requirements)
{
    if (QString error = versionSyntaxError(requirements.value(QLatin1String("minVersion")).toString(), nullptr);
        !error.isEmpty())
        return error;
    // Exactly two members are allowed, one of them an object named capabilities; any third key
    // fails here.
    if (requirements.size() != 2 || !requirements.value(QLatin1String("capabilities")).isObject())
        return QStringLiteral("Invalid host requirements");
    const QJsonObject capabilities = requirements.value(QLatin1String("capabilities")).toObject();
    // Capping required capabilities at 64 bounds the lookup loop in requirementError.
    if (capabilities.size() > 64)
        return QStringLiteral("Too many required frontend capabilities");
    for (auto it = capabilities.begin(); it != capabilities.end(); ++it) {
        if (!isPackageId(it.key()) || !isCapabilityVersion(it.value()))
            return QStringLiteral("Invalid required frontend capability");
    }
    return {};
}

QString requirementError(const QJsonObject &requirements, const QString &version, const QJsonObject &capabilities)
{
    if (QString error = hostRequirementsError(requirements); !error.isEmpty())
        return error;
    Version offered;
    Version minimum;
    const QString minimumText = requirements.value(QLatin1String("minVersion")).toString();
    // Both versions are parsed again here to obtain comparable values; the minimum has already
    // passed its syntax check in hostRequirementsError.
    if (QString error = versionSyntaxError(version, &offered); !error.isEmpty())
        return error;
    if (QString error = versionSyntaxError(minimumText, &minimum); !error.isEmpty())
        return error;
    if (compareParsedVersions(offered, minimum) < 0)
        return QStringLiteral("This core requires Orvanel ") + minimumText + QStringLiteral(" or later");
    const QJsonObject required = requirements.value(QLatin1String("capabilities")).toObject();
    for (auto it = required.begin(); it != required.end(); ++it) {
        const double wanted = it.value().toDouble();
        bool offeredVersion = false;
        // A capability missing from the offered set reads as an empty array, so offeredVersion
        // stays false; for example, requiring presentation.surface 1 fails because only 2 is
        // offered.
        for (const QJsonValue offeredValue : capabilities.value(it.key()).toArray())
            offeredVersion = offeredVersion || (offeredValue.isDouble() && offeredValue.toDouble() == wanted);
        if (!offeredVersion)
            return QStringLiteral("This core requires frontend capability ") + it.key() + QStringLiteral(" v")
                   + QString::number(qint64(wanted));
    }
    return {};
}

QString frontendRequirementError(const QJsonObject &requirements)
{
    return requirementError(requirements, frontendVersion(), frontendCapabilities());
}

} // namespace orvanel::packages
