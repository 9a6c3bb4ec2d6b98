#pragma once

#include "mockbehaviour.h"
#include "orvanel_protocol.pb.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace orvanel::ipc {
class ServiceContext;
}

namespace orvanel::mockcore {

// The validation mode: what the mock core makes of games, add-ons and external content, asked
// through the helper command lines or as jobs of its validation service, with the same answers:
//
//   "--orvanel-core-info [--runtime-directory D]": the descriptor; exit 1 with
//       "mock core: no runtime directory" when D is not a folder.
//   "--orvanel-validate-game G DEF RT": exit 0 when G/DEF is a file and RT a folder; else exit 1
//       with "mock core: game definition missing: DEF" or "mock core: no runtime directory".
//       validate-refuse: exit 1 with "mock core refused DEF"; validate-hang: never ends;
//       validate-flood: 2 MiB on standard output, then exit 0.
//   "--orvanel-probe-external P [RT]": prints the identity read from P (a file) or from
//       P/mock-identity.json (a folder), with "workDirectory" (system "igspc") or "media" set to P
//       when it has none; exit 1 with "mock core: content not recognised" when there is no JSON
//       object to read. probe-silent-fail: exit 1 and nothing on standard error; probe-hang: never
//       ends; probe-flood: 2 MiB on standard output; probe-other-media-key: "-changed" appended to
//       "mediaKey".
//
// In service mode VALIDATE_GAME judges its resource like the helper (the runtime directory being
// the "runtime" resource) and refuses with the same text, IDENTIFY_MEDIA answers the identity,
// VALIDATE_ADDON answers OK once the add-on resource carries the executable approval and the
// SHA-256 of its "manifest.json" (else it refuses with "mock core: add-on without executable
// approval" or "mock core: add-on manifest is not the one approved"); a hang lasts until the job
// is cancelled, and a flood is a result too large for the service to send.

// Runs a helper command line and returns its exit code; empty when the arguments ask for none
// (then "--orvanel-core-info" goes on to print the descriptor).
std::optional<int> runHelperCommand(const MockBehaviour &behaviour, const QStringList &arguments);

// The work of the validation service's jobs VALIDATE_GAME, IDENTIFY_MEDIA and VALIDATE_ADDON.
// Throws what the service reports as the job's refusal.
QJsonObject runValidationJob(const MockBehaviour &behaviour, const protocol::ServiceRequest &request,
                             const ipc::ServiceContext &context, std::stop_token stop);

} // namespace orvanel::mockcore
