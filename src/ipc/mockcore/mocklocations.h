#pragma once

#include "mockbehaviour.h"
#include "orvanel_protocol.pb.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>
#include <string>

namespace orvanel::mockcore {

// The data-locations mode: where the mock core says a game's user data lives, asked by the helper
// command line "--orvanel-data-locations <state> <game>" or by the service job DATA_LOCATIONS.
// The answer is the file named by "ORVANEL_MOCK_DATA_LOCATIONS" ("--mock-data-locations=FILE"):
// the command line prints it verbatim on standard output (whatever it holds), the job answers it
// as its metadata when it holds a JSON object (else an empty object). Without the file the answer
// is built in: {"formatVersion": 1, "gameId": <game>, "locations": [{"path": <state folder>,
// "name": "Mock state", "kind": "state", "available": true}]}.
// The flag locations-exit:N makes the command line exit with code N after printing;
// locations-hang makes it print nothing and never end.

// Runs the helper command line and returns its exit code; empty when the arguments ask for another.
std::optional<int> runDataLocations(const MockBehaviour &behaviour, const QStringList &arguments);

// The DATA_LOCATIONS job's answer for a service set up with these folders.
QJsonObject dataLocationsJob(const MockBehaviour &behaviour, const protocol::ServiceInitialize &setup,
                             const std::string &gameId);

} // namespace orvanel::mockcore
