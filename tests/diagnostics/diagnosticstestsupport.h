#pragma once

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <csignal>
#include <exception>
#include <fcntl.h>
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

// The message of what the call throws, or "" when it does not throw.
template<typename Call>
QString failure(Call call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// A 32-digit id made from a small number, so that tests can name sessions and reports.
inline QString id(int n)
{
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0'));
}

// Every entry below a folder (hidden ones and links included), relative and sorted; with
// withContent, each file's content follows its name, so that a comparison shows any change.
inline QStringList entriesBelow(const QString &folder, bool withContent = false)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString entry = QDir(folder).relativeFilePath(path);
        if (withContent)
            entry += u':' + QString::fromLatin1(readFile(path).toHex());
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

// A diagnostic session as launch diagnostics leaves it: the owner marker and the metadata.
inline bool writeSession(const QString &root, const QString &id, const QVariantMap &record)
{
    const QString folder = root + QStringLiteral("/sessions/") + id;
    return writeJson(folder + QStringLiteral("/.owner"), {{"id", id}, {"owner", "orvanel-diagnostics"}, {"schema", 1}})
        && writeJson(folder + QStringLiteral("/session.json"), record);
}

// A front-end run's journal folder.
inline bool writeRun(const QString &root, const QString &id, const QString &status, const QString &started)
{
    return writeJson(root + QStringLiteral("/frontend/") + id + QStringLiteral("/run.json"),
                     {{"schema", 1}, {"id", id}, {"status", status}, {"started", started}, {"pid", 4242}, {"version", "0.1.4"}});
}

// Sets a file's or folder's modification time, so that listings sorted by age have a known order.
inline bool setModified(const QString &path, const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    const timespec times[2] = {{time_t(ms / 1000), long(ms % 1000) * 1000000}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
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
