#pragma once

#include "mockbehaviour.h"

#include <QJsonObject>

namespace orvanel::mockcore {

// What the mock core requires of the front end: the built-in host contract for the systems it
// lists, otherwise this front end's own version and service initialisation.
QJsonObject mockHostRequirements(const QString &systemId);

// What this mock core declares it requires: the set-up file's "hostRequirements", else the above.
QJsonObject declaredHostRequirements(const MockBehaviour &behaviour);

// The capabilities this mock core declares, name -> version, in the descriptor and the hello alike:
// "service.initialization" 1 (2 with info-init-v2, none with info-no-service-init), then the
// behaviour's capability edits. An edit it cannot read is left out.
QJsonObject mockCapabilitySet(const MockBehaviour &behaviour);

// The information descriptor printed for "--orvanel-core-info".
QJsonObject mockDescriptor(const MockBehaviour &behaviour);

} // namespace orvanel::mockcore
