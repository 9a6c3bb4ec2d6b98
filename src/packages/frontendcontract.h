#pragma once

#include <QJsonObject>
#include <QString>

// What a package may require of this front end: its version and the capabilities it implements.
// "hostRequirements" objects of core and resource manifests are validated and checked against it.
namespace orvanel::packages {

QString frontendVersion(); // "0.1.4"

// Capability name -> array of the versions this front end implements.
QJsonObject frontendCapabilities();

// Empty when the object is a valid {"minVersion", "capabilities"} declaration, else the first problem:
// "Invalid frontend version", "Invalid frontend prerelease version", "Invalid host requirements",
// "Too many required frontend capabilities" or "Invalid required frontend capability". Never throws.
QString hostRequirementsError(const QJsonObject &requirements);

// Empty when a front end of the given version and capability set meets the requirements, else the
// reason ("This core requires Orvanel <min> or later", "This core requires frontend capability <n> v<v>").
QString requirementError(const QJsonObject &requirements, const QString &version, const QJsonObject &capabilities);

// requirementError against this front end.
QString frontendRequirementError(const QJsonObject &requirements);

} // namespace orvanel::packages
