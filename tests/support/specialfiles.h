#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// What can stand where a reader expects a regular file, for the tests that show such a reader
// answers at once instead of waiting. Header-only, so every test area can use it.
namespace testkit {

// The kinds, one table row each: "fifo" (with no writer, so opening it for reading would block),
// "socket", "folder" and "dangling link".
inline QStringList notAFileKinds()
{
    return {QStringLiteral("fifo"), QStringLiteral("socket"), QStringLiteral("folder"), QStringLiteral("dangling link")};
}

// Puts an entry of that kind at the path (its folder is created); false when that fails.
inline bool makeNotAFile(const QString &kind, const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(native.constData(), 0644) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("dangling link"))
        return QFile::link(QDir(folder).filePath(QStringLiteral("missing-target")), path);
    if (kind == QLatin1String("socket")) {
        sockaddr_un address {};
        if (size_t(native.size()) >= sizeof address.sun_path)
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The socket file stays behind once the socket is closed.
        const bool bound = socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        if (socket >= 0)
            ::close(socket);
        return bound;
    }
    return false;
}

} // namespace testkit
