#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <stop_token>
#include <system_error>

namespace orvanel::packages {

using DirectoryRename = std::function<std::error_code(const QString &from, const QString &to)>;

// Moves a staged package directory to its final place with one no-replace rename. A rename refused
// as busy or access denied (a scanner or indexer holding the folder) is retried every retryDelay
// until retryWindow has passed; a stop request ends the attempts with "Operation cancelled".
// Any other failure throws Error "Cannot publish package directory (...)" naming both paths.
void publishPackageDirectory(const QString &staging, const QString &target, std::stop_token stop,
                      const DirectoryRename &rename = {},
                      std::chrono::milliseconds retryWindow = std::chrono::milliseconds(4999),
                      std::chrono::milliseconds retryDelay = std::chrono::milliseconds(50));

} // namespace orvanel::packages
