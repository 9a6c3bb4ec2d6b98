#pragma once

#include "orvanel_protocol.pb.h"

#include <QJsonObject>
#include <QString>

// The front end's half of its agreement with separately released cores: its version, the
// capabilities it offers, and the checks of what a core requires of it. A check returns an empty
// text when it passes and a user-facing reason otherwise; it never throws unless said so.
namespace orvanel::compat {

// "0.1.4", the application's version.
QString frontendVersion();

// Capability name -> array of the versions this front end implements (keys in name order).
QJsonObject frontendCapabilities();

// Replaces the hello's capabilities with the front end's set (name order, then version order) and
// sets its frontend_version. Protocol version, role, client name and token stay the caller's.
void fillFrontendHello(protocol::ClientHello &hello);

// Validates a host requirements object {"minVersion": semver, "capabilities": {name: version}}.
QString hostRequirementsError(const QJsonObject &requirements);

// Checks requirements against a given front end version and capability set.
QString requirementError(const QJsonObject &requirements, const QString &version, const QJsonObject &capabilities);

// requirementError against this front end.
QString frontendRequirementError(const QJsonObject &requirements);

// JSON forms of the handshake's requirement and AOT messages, and back.
// hostRequirementsJson gives an empty object for more than 64 entries or a repeated id.
QJsonObject hostRequirementsJson(const protocol::HostRequirements &requirements);
void fillHostRequirements(const QJsonObject &json, protocol::HostRequirements &requirements);
QJsonObject aotAbiJson(const protocol::AotWorkerAbi &abi);
void fillAotWorkerAbi(const QJsonObject &json, protocol::AotWorkerAbi &abi);

// An envelope (request id 0) carrying a fatal ErrorEvent with code 1001 and the message.
protocol::Envelope errorEnvelope(const QString &message);

} // namespace orvanel::compat
