#pragma once

class QSaveFile;

namespace orvanel::platform {

// Opens a QSaveFile for writing its replacement, refusing a target that is a symbolic link: Qt's
// QSaveFile resolves such a link when it opens and replaces the file it points to, which may lie
// anywhere. Writing straight into the target (the direct-write fallback) is switched off, so the
// save stays atomic.
bool openSaveFile(QSaveFile &file);

// Commits a QSaveFile only when every byte reached the disk. Qt 6.4's QSaveFile::commit flushes
// its last buffered bytes while closing and ignores a failure there, so a full disk (or a file-size
// limit) would otherwise replace a good file with a truncated one and report success. A target
// that became a symbolic link since it was opened is refused as well. On failure the temporary
// file is discarded and the target is left as it was.
bool commitSaveFile(QSaveFile &file);

} // namespace orvanel::platform
