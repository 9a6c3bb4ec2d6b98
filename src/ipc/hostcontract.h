#pragma once

#include "orvanel_protocol.pb.h"

#include <QJsonObject>
#include <QString>

// The built-in host contract ":/contracts/host-requirements.json": per system id, what a core of
// that system requires of the front end. These operations serve the core's side of a handshake.
namespace orvanel::compat {

// The contract entry of a system. Throws std::runtime_error "Missing core host contract" when the
// resource is missing or oversized, and the validation text of the entry otherwise (a system the
// contract does not list gives "Invalid frontend version").
QJsonObject hostContract(const QString &systemId);

// Fills the hello's host_requirements from the system's contract entry; throws as hostContract.
void contractRequirements(protocol::ServerHello &hello, const QString &systemId);

// Checks a front end's hello against the system's contract entry.
QString contractError(const protocol::ClientHello &hello, const QString &systemId);

} // namespace orvanel::compat
