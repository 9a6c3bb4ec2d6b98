#pragma once

#include <QJsonObject>
#include <QString>

// Whether a parsed package fits this host, and whether a game or resource package fits a core.
namespace orvanel::packages {

struct Manifest;

// The host platform name packages and AOT payloads are built for ("linux" on this build).
QString hostPlatform();

// The running system's processor architecture as Qt names it ("x86_64").
QString hostArchitecture();

// Returns when the package fits this host; throws Error with the reason otherwise. Games fit
// everywhere; cores and resources must meet their frontend requirements, a core must target this
// platform and architecture, and an AOT add-on must bring a payload for it.
void platformMismatch(const Manifest &manifest);

// Empty when the game or resource package may run on the core, else one reason. Throws Error only
// for a version that does not parse.
QString gameCoreMismatch(const QJsonObject &coreManifest, const QJsonObject &packageManifest);

} // namespace orvanel::packages
