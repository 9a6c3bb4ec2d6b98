#pragma once

#include <QString>

// What a file really occupies on its volume, for the storage overview: sparse and compressed files
// count with the space allocated to them, not with their length.
namespace orvanel::platform {

// The bytes allocated to the file at the path, read without following a final symbolic link. A
// path that vanished meanwhile occupies 0 bytes; any other failure throws std::runtime_error
// "Cannot read allocated file size".
qint64 allocatedFileSize(const QString &path);

} // namespace orvanel::platform
