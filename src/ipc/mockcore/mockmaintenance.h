#pragma once

#include "mockbehaviour.h"
#include "mockrecord.h"

namespace orvanel::mockcore {

// "--orvanel-maintenance": the mock core grants maintenance with a line "READY\n" on standard output
// and holds it until it reads the line "release" on standard input; then it exits 0. Standard input
// ending without that line exits 2. The maintenance-* flags of mockbehaviour.h bend this.
int runMaintenance(const MockBehaviour &behaviour, MockRecord &record);

} // namespace orvanel::mockcore
