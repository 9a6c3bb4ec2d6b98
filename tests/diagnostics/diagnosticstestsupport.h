#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// Small helpers shared by the diagnostics tests: files written as a test needs them.
namespace diagnosticstest {

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline bool writeJson(const QString &path, const QVariantMap &object)
{
    return writeFile(path, QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact));
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QVariantMap readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object().toVariantMap();
}

// A file of the given size that takes no disk space.
inline bool sparseFile(const QString &path, qint64 size)
{
    return writeFile(path, QByteArray()) && QFile::resize(path, size);
}

// The permission bits of a file (CI runs as root, which ignores them, so tests compare the bits).
inline int modeBits(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// A 32-digit id made from a small number, so that tests can name sessions and reports.
inline QString id(int n)
{
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

// A full disk, as far as this process can tell: while the object lives, no file can grow past the
// given size (writes beyond it fail with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_previous); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous;
};

} // namespace diagnosticstest
