#pragma once

class QSaveFile;

namespace orvanel::platform {

// Commits a QSaveFile only when every byte reached the disk. Qt 6.4's QSaveFile::commit flushes
// its last buffered bytes while closing and ignores a failure there, so a full disk (or a file-size
// limit) would otherwise replace a good file with a truncated one and report success. On failure
// the temporary file is discarded and the target is left as it was.
bool commitSaveFile(QSaveFile &file);

} // namespace orvanel::platform
