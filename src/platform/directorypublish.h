#pragma once

#include <QString>

#include <system_error>

namespace orvanel::platform {

// Moves a finished folder to its final name in one step, failing when anything exists under that
// name already. (A plain rename would silently replace an empty folder.)
bool publishDirectory(const QString &from, const QString &to);

// The same, with the system's error when it fails (cleared on success), for callers that retry a
// busy folder or name the failure.
bool publishDirectory(const QString &from, const QString &to, std::error_code &error);

// Swaps two existing folders (or files) in one step: afterwards each name holds what the other
// held, and at no moment is either name missing, so a crash leaves one complete folder under each.
bool exchangeDirectories(const QString &first, const QString &second, std::error_code &error);

// True for the errors a rename meets while another program briefly holds the folder (busy, or
// access denied while a scanner has it open); callers may retry those for a few seconds.
bool isTransientPublishError(const std::error_code &error);

// The system's text for an error code, white space trimmed; "Unknown system error" when it has none.
QString systemErrorText(const std::error_code &error);

} // namespace orvanel::platform
