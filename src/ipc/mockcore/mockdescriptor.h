#pragma once

#include "mockbehaviour.h"

#include <QJsonObject>

namespace orvanel::mockcore {

// What the mock core requires of the front end: the built-in host contract for the systems it
// lists, otherwise this front end's own version and service initialisation.
QJsonObject mockHostRequirements(const QString &systemId);

// What this mock core declares it requires: the set-up file's "hostRequirements", else the above.
QJsonObject declaredHostRequirements(const MockBehaviour &behaviour);

// The information descriptor printed for "--orvanel-core-info". Throws std::invalid_argument for a
// capability list it cannot read.
QJsonObject mockDescriptor(const MockBehaviour &behaviour);

} // namespace orvanel::mockcore
