#pragma once

#include "mockbehaviour.h"

#include <QString>
#include <QStringList>

namespace orvanel::mockcore {

// The mock core's third channel beside its arguments and environment: a set-up file beside the
// program, named like it plus ".mock.json" ("bin/runtime.mock.json" for "bin/runtime"). The
// programs of a core package share the front end's environment, so two copies of the mock core (a
// package's "runtime" and "input", or two versions of one core) can differ only through it:
//
//   {"service": "input", "systemId": "igspc",
//    "capabilities": {"service.initialization": 1, "game.lifecycle": null},
//    "dataSchemas": {...}, "aotAbi": {...}, "hostRequirements": {...},
//    "behaviour": ["validate-refuse", ...], "nativeOptions": {"executionBackend": null, ...}}
//
// Every member is optional. "service", "systemId", "nativeOptions" and the behaviour flags win
// over the environment (the flags are added to those of ORVANEL_MOCK_BEHAVIOUR); an argument for the same
// setting wins over the file. "capabilities" edits the declared set of the descriptor and the
// hello alike (the game endpoint's hello too): a number adds or replaces a capability, null removes
// it. "nativeOptions" stands for ORVANEL_MOCK_NATIVE_OPTIONS, so that two copies start from
// different native options. "dataSchemas", "aotAbi"
// and "hostRequirements" replace the descriptor's values, and the hello's where it has them.
//
// Does nothing when there is no such file; throws std::runtime_error naming the file when there is
// one the mock core cannot use.
void applySetupFile(MockBehaviour &behaviour, const QString &program, const QStringList &arguments);

} // namespace orvanel::mockcore
