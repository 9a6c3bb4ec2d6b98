#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <stop_token>

// The information probe: a core executable run with the single option "--orvanel-core-info"
// prints one JSON descriptor of itself on standard output.
namespace orvanel::ipc {

// Limits of one probe. The defaults are the real ones; tests shorten them.
struct CoreProbeLimits {
    int startMs = 5000;
    int runMs = 15000;
    int killWaitMs = 5000;
    qsizetype outputCap = 0x100000; // standard output and error together, while the core runs
};

// Runs the probe and returns the validated descriptor. With lenient set, a core that exits
// normally with a non-zero code gives an empty object instead of an error. Blocks the calling
// thread (polling in 50 ms slices) and leaves no process behind. Throws std::runtime_error with a
// user-facing text; the installed manifest's requirements are checked before anything runs.
QJsonObject readCoreDescriptor(const QString &program, std::stop_token stop, bool lenient,
                               const CoreProbeLimits &limits = {});

// Whether the core accepts service initialisation: from its installed manifest, else from its
// descriptor (a core that refuses the probe with a non-zero exit code says no). Throws
// std::runtime_error for unmet requirements and for a declared version other than 1, and
// "Operation cancelled" when the stop is requested while the probe runs.
bool coreSupportsServiceInitialization(const QString &program, std::stop_token stop = {});

// The same answer from the installed manifest alone, without running anything; nullopt for a core
// without one, which only its probe can answer for. Throws as above.
std::optional<bool> manifestSupportsServiceInitialization(const QString &program);

} // namespace orvanel::ipc
