#pragma once

#include <QString>

class QFileDevice;

// Flushing written content to the disk before anything names it, so a power loss never leaves a
// recorded file empty or short.
namespace orvanel::platform {

// Writes the file's buffered bytes and flushes its data and size to the disk. False when either
// step fails.
bool syncFileToDisk(QFileDevice &file);

// Flushes a folder's entries to the disk, so the names created or renamed in it survive a power
// loss. A link in place of the folder is refused. A file system that cannot flush folders counts
// as done.
bool syncDirectoryToDisk(const QString &path);

// Flushes everything written so far to the file system that holds the path: one call for a whole
// extracted folder tree. False when the path cannot be opened or the flush fails.
bool syncFileSystem(const QString &path);

} // namespace orvanel::platform
