#pragma once

#include "helperprocess.h"
#include "ipc/serviceclient.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

namespace orvanel::packages {

struct Manifest;

// Deadlines of a native validation in milliseconds. The defaults are the real ones; tests shorten them.
struct NativeValidationLimits {
    int describeMs = 15000;   // a service's self-description, helper or VALIDATE_RUNTIME job
    int gameMs = 60000;       // one game or add-on
    int mediaMs = 120000;     // one identification of external media
    HelperLimits helper;
    ipc::ServiceClientLimits service;
};

// Where a validation is: a label (a game's name or id, empty at the start) and a count, 0 of 0 when
// there is none.
using ValidationProgress = std::function<void(const QString &label, int current, int total)>;

// Lets the core a staged package belongs to judge it before it is published. A core package is
// checked through its own two services against its manifest; when it replaces an installed version
// of the same core, it must still validate every installed game the old version supported and
// still identify every external game registered for it. A game package is validated by the first
// installed core it fits, an AOT add-on is verified and then validated by the first core it fits,
// other resources need nothing. A core that declares "service.initialization" is asked as a
// validation service, any other through its helper command lines. Runs on the package worker and
// blocks it; throws Error (or the errors of the checks and the service client it uses) with the
// first failure. Writes nothing.
void validateWithCore(const QString &libraryRoot, const Manifest &manifest, const QString &directory,
                      std::stop_token stop, const ValidationProgress &progress,
                      const NativeValidationLimits &limits = {});

// Whether a core's capabilities ask for service initialisation: false without the capability, true
// for version 1; Error "Unsupported core service.initialization capability version" otherwise.
bool requireServiceInitialization(const QJsonObject &capabilities);

// Runs one helper command line of a core and returns its standard output once it exits with code 0.
// Throws Error: "Cannot start the core validator: " and the process's error text, "Operation
// cancelled", "Core validation timed out", "Core validator output exceeds limit", or "Core
// validation failed: " and the beginning of its standard error for a crash or another exit code.
QByteArray runCoreValidator(const QString &program, const QStringList &arguments, std::stop_token stop, int timeoutMs,
                            const HelperLimits &limits = {});

} // namespace orvanel::packages
