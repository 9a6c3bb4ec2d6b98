#pragma once

#include "orvanel_protocol.pb.h"

#include <QProcessEnvironment>
#include <QString>

// What a core started in service mode is given: its environment and its set-up message.
namespace orvanel::ipc {

// The front end's environment without the 21 session variables of game and input connections,
// plus "ORVANEL_SERVICE_ENDPOINT" and "ORVANEL_SERVICE_TOKEN".
QProcessEnvironment serviceEnvironment(const QString &endpoint, const QString &token);

// The standard set-up of a core service: usage, providers flag, absolute temporary and state
// roots (state only when given) and the resources "runtime" and "content" for the paths given.
protocol::ServiceInitialize makeServiceInitialize(protocol::ServiceInitialize_Usage usage, const QString &runtimePath,
                                                  const QString &contentPath, const QString &stateRoot,
                                                  const QString &temporaryRoot, bool inputProviders);

// Appends a resource with the absolute form of path; an empty path adds nothing.
void addServiceResource(protocol::ServiceInitialize &initialize, const QString &id, protocol::ServiceResource_Kind kind,
                        const QString &path, const QString &definition);

// Removes the 18 session variables from this process's own environment, so that nothing the
// front end was started with leaks into the cores it starts.
void clearSessionEnvironment();

} // namespace orvanel::ipc
