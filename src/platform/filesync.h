#pragma once

#include <QString>

// Making written files survive a power loss before something relies on them.
namespace orvanel::platform {

// Flushes everything written so far to the file system that holds the path (one call for a whole
// extracted folder tree). False when the path cannot be opened or the flush fails.
bool syncFileSystem(const QString &path);

// Flushes one file, or one folder's entries (so that a rename inside it survives). False when the
// path cannot be opened or the flush fails.
bool syncPath(const QString &path);

// Makes a write beyond the process's file-size limit (like a full disk) or into a pipe nobody reads
// fail with an error instead of ending the process, so that a writer can clean up after itself.
void reportWriteSignalsAsErrors();

} // namespace orvanel::platform
