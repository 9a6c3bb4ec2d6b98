#pragma once

#include <QIODevice>
#include <QString>

#include <system_error>

class QFile;

// The one way outside files are opened: a chosen package, a record or marker a user can reach, a
// core's folder, a feed folder. A FIFO, socket, device or folder where a file belongs is an error
// at once, never a wait.
namespace orvanel::platform {

// Whether the last step of the path may be a symbolic link.
enum class FinalLink { Follow, Refuse };

// Opens a regular file for reading. The path is opened without blocking (a FIFO without a writer
// would otherwise wait forever) and the opened descriptor itself must be a regular file, so nothing
// swapped in after an earlier check slips through. On success `file` reads from that descriptor
// and closes it; on failure it stays closed and `error`, when given, says why (is_a_directory for
// a folder, invalid_argument for anything else that is not a regular file, too_many_symbolic_link_levels
// for a refused link). Callers turn a failure into their own message.
bool openFileForReading(QFile &file, const QString &path, FinalLink finalLink = FinalLink::Follow,
                        QIODevice::OpenMode mode = QIODevice::ReadOnly, std::error_code *error = nullptr);

// Opens a log file for appending, creating it readable and writable by its owner only when
// missing. Never through a link and never into anything but a regular file, so a log name cannot
// redirect the writes into another file or hang on a FIFO.
bool openFileForAppending(QFile &file, const QString &path, std::error_code *error = nullptr);

} // namespace orvanel::platform
