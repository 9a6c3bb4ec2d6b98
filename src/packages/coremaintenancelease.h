#pragma once

#include "ipc/serviceclient.h"

#include <QString>

#include <memory>
#include <stop_token>

namespace orvanel::packages {

// Deadlines of a maintenance lease in milliseconds. The defaults are the real ones; tests shorten them.
struct CoreMaintenanceLimits {
    int startMs = 5000;          // a process lease's core must have started
    int readyMs = 15000;         // for its READY line
    int killWaitMs = 5000;       // for a killed core to end
    int releaseWaitMs = 5000;    // for a released core to end by itself
    int acquireMs = 15000;       // for a service core to grant the lease
    int serviceReleaseMs = 5000; // for a service core to answer the release
    ipc::ServiceClientLimits service;
};

// Asks the installed core at `coreProgram` to enter maintenance and returns the held lease; the
// maintenance ends when the last copy of the pointer goes (the release never throws and never takes
// longer than its deadlines). A core that declares "service.initialization" is asked through its
// service (MAINTENANCE_ACQUIRE, released with MAINTENANCE_RELEASE and the same lease id); any other
// core is started with "--orvanel-maintenance", holds maintenance from its READY line on and is
// released with "release\n" on its standard input. An empty program gives an empty pointer and
// starts nothing. Blocks the calling thread (a worker) while acquiring; throws the reason when the
// core does not grant maintenance ("Core refused maintenance" when a service gives none), and then
// nothing is held or left running.
std::shared_ptr<void> reserveCoreForMaintenance(const QString &coreProgram, std::stop_token stop,
                                                const CoreMaintenanceLimits &limits = {});

} // namespace orvanel::packages
