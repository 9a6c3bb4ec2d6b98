#pragma once

#include "orvanel_protocol.pb.h"

#include <QJsonObject>
#include <QString>

// What an installed core package declares about itself, and whether its handshake agrees.
namespace orvanel::compat {

// The "manifest.json" of the installed core that owns the executable: searched in the
// executable's folder and up to five ancestors; a manifest belongs to the executable when its
// "kind" is "core" and its "services"."runtime" or "services"."input" resolves to the
// executable's path. An empty object when none is found or the path is empty.
// Throws std::runtime_error "Cannot read installed core manifest" (unreadable, over 8 MiB) or
// "Invalid installed core manifest" (not a JSON object).
QJsonObject installedCoreManifest(const QString &executable);

// Checks the installed core's declared requirements against this front end. A core outside a
// package passes. When requirements is given it receives the manifest's "hostRequirements"
// (empty when no manifest was found).
QString coreRequirementsError(const QString &executable, QJsonObject *requirements = nullptr);

// Checks a core's ServerHello against this front end and against its installed manifest.
// Reads the manifest twice; should it become unreadable in between, the second read throws.
QString coreHandshakeError(const protocol::ServerHello &hello, const QString &executable);

} // namespace orvanel::compat
