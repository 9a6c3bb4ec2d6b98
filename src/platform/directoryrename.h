#pragma once

#include <QString>

#include <system_error>

namespace orvanel::platform {

// Moves a folder to a new name on the same volume in one step, never replacing anything at the
// target (not even an empty folder, which a plain rename would silently replace). Returns the
// system error, or a clear code on success.
std::error_code renameDirectoryNoReplace(const QString &from, const QString &to);

// True for the errors a rename may see only while another program briefly holds the folder (busy or
// access denied), which callers retry for a few seconds.
bool isTransientRenameError(const std::error_code &error);

// The system's text for an error code, white space trimmed; "Unknown system error" when it has none.
QString systemErrorText(const std::error_code &error);

} // namespace orvanel::platform
