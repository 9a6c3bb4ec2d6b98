// Artifact downloads: a file whose size and SHA-256 are known in advance, streamed into an atomic
// save file and committed only when every byte checks out.

#include "downloaderror.h"
#include "platform/safeopen.h"
#include "platform/savefile.h"
#include "transport.h"

#include "packages/packageerror.h"
#include "packages/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace orvanel::feed {

using packages::require;

namespace {

// Local copies read at most 256 KiB per read.
constexpr qint64 kChunkBytes = 256 * 1024;
// Headroom kept free on the cache volume beyond the artifact itself: with 100 MiB available, an
// artifact larger than 84 MiB is refused.
constexpr qint64 kFreeSpaceReserve = 16 * 1024 * 1024;

// A missing or non-integer size reads as 0, which Transport::artifact rejects before any transfer.
qint64 announcedSize(const QJsonObject &entry)
{
    return entry.value(QLatin1String("size")).toInteger(0);
}

QByteArray announcedDigest(const QJsonObject &entry)
{
    return entry.value(QLatin1String("sha256")).toString().toLatin1();
}

// One attempt: every chunk is counted, hashed and written to a fresh save file, which replaces the
// target only once the whole file matched. A failed attempt drops the save file uncommitted.
class ArtifactAttempt
{
public:
    ArtifactAttempt(const QString &target, qint64 size, std::stop_token stop,
                    const std::function<void(long long, long long)> &progress)
        : m_file(target), m_size(size), m_stop(std::move(stop)), m_progress(progress)
    {
        // With the direct-write fallback off, a save file that cannot create its temporary file
        // fails to open instead of writing into the target.
        m_file.setDirectWriteFallback(false);
    }

    void run(const QUrl &url, const QByteArray &digest, const Transport &transport, const QElapsedTimer &total)
    {
        // Progress restarts at 0 on every attempt, so a retry reports its bytes from the
        // beginning.
        packages::throwIfCancelled(m_stop);
        if (m_progress)
            m_progress(0, m_size);
        require(platform::openSaveFile(m_file), QStringLiteral("Cannot write download cache"));
        if (url.isLocalFile()) {
            copyLocal(url.toLocalFile());
        } else {
            QByteArray noEtag;
            QByteArray noLastModified;
            fetch(url, m_size, transport, m_stop,
                  [this](const QByteArray &chunk) {
                      packages::throwIfCancelled(m_stop);
                      take(chunk);
                  },
                  noEtag, noLastModified, total);
        }
        // A body that ended early lands here too: it is a checksum mismatch, not a size error.
        if (m_received != m_size || m_hash.hexResult() != digest)
            throw DownloadError(QStringLiteral("Release artifact checksum mismatch"), DownloadError::IntegrityKind, -1);
        // A stop requested after the last chunk still leaves the target untouched, because this
        // check comes before the commit.
        packages::throwIfCancelled(m_stop);
        require(platform::commitSaveFile(m_file), QStringLiteral("Cannot commit release artifact"));
    }

private:
    void copyLocal(const QString &path)
    {
        QFile source;
        // An unopenable local source is an artifact error rather than an integrity error.
        if (!platform::openFileForReading(source, path, platform::FinalLink::Refuse))
            throw DownloadError(QStringLiteral("Release artifact is missing or unreadable"),
                                DownloadError::ArtifactKind, -1);
        // The size is compared before any byte is copied, so a wrong-sized local file fails
        // without writing.
        if (source.size() != m_size)
            throw DownloadError(QStringLiteral("Release artifact size mismatch"), DownloadError::IntegrityKind, -1);
        while (!source.atEnd()) {
            packages::throwIfCancelled(m_stop);
            const QByteArray chunk = source.read(kChunkBytes);
            // An empty read before the end counts as a read error; without it, a device that keeps
            // returning nothing would loop here indefinitely.
            require(!chunk.isEmpty(), QStringLiteral("Cannot read release artifact"));
            packages::throwIfCancelled(m_stop);
            take(chunk);
        }
    }

    void take(const QByteArray &chunk)
    {
        // The count is raised before writing, so a chunk that overruns the announced size throws
        // before any of it reaches the save file.
        m_received += chunk.size();
        if (m_received > m_size)
            throw DownloadError(QStringLiteral("Download exceeds size limit"), DownloadError::IntegrityKind, -1);
        require(m_file.write(chunk) == chunk.size(),
                QStringLiteral("Cannot write download cache (check free space and permissions)"));
        m_hash.add(chunk);
        if (m_progress)
            m_progress(m_received, m_size);
    }

    QSaveFile m_file;
    qint64 m_size;
    std::stop_token m_stop;
    const std::function<void(long long, long long)> &m_progress;
    packages::Sha256 m_hash;
    qint64 m_received = 0;
};

} // namespace

void Transport::artifact(const QUrl &url, const QString &target, const QJsonObject &entry, std::stop_token stop,
                         const std::function<void(long long, long long)> &progress) const
{
    const qint64 size = announcedSize(entry);
    require(size > 0, QStringLiteral("Invalid artifact size"));
    const QString folder = QFileInfo(target).absolutePath();
    // The folder must exist before QStorageInfo can report its volume.
    require(QDir().mkpath(folder), QStringLiteral("Cannot create download cache"));
    const QStorageInfo volume(folder);
    // A volume that cannot be queried (-1) skips the space check instead of refusing the download.
    const qint64 available = volume.isValid() ? volume.bytesAvailable() : -1;
    // Subtracting the reserve from the available space, after checking it fits, avoids the
    // overflow that adding it to a huge declared size could cause.
    if (available >= 0)
        require(available >= kFreeSpaceReserve && available - kFreeSpaceReserve >= size,
                QStringLiteral("Not enough space in the download cache"));

    // Only this copy gets the longer limit; the Transport itself keeps its own time-outs.
    Transport call = *this;
    // Thirty minutes are not enough for a large core on an ordinary link: the limit grows with the
    // declared size (the idle time-out still catches a stalled transfer).
    call.totalTimeoutMs = artifactTotalTimeoutMs(*this, size);
    const QByteArray digest = announcedDigest(entry);
    // One timer spans every attempt and every backoff, so retries share the total time budget.
    QElapsedTimer total;
    total.start();
    // A negative retryDelayMs marks an error as not retryable. Otherwise up to maxRetries further
    // attempts follow, each with a fresh save file and hash: with maxRetries 2 there are three
    // attempts in all. Exceptions other than DownloadError propagate at once.
    for (int retry = 0;;) {
        try {
            ArtifactAttempt(target, size, stop, progress).run(url, digest, call, total);
            return;
        } catch (const DownloadError &error) {
            if (error.retryDelayMs < 0 || retry >= call.maxRetries)
                throw;
            ++retry;
            backoff(retryWaitMs(call, retry, error.retryDelayMs), stop, total, call.totalTimeoutMs);
        }
    }
}

// Checks a file already on disk: it must open without a final link, match the announced size and
// hash to the announced digest. Any open failure or mismatch returns false, while a stop request
// throws from the hashing callback.
bool verifyArtifactFile(const QString &path, const QJsonObject &entry, std::stop_token stop)
{
    QFile file;
    if (!platform::openFileForReading(file, path, platform::FinalLink::Refuse) || file.size() != announcedSize(entry))
        return false;
    const QByteArray digest =
        packages::Sha256::hexOfDevice(file, [&stop] { packages::throwIfCancelled(stop); });
    // An empty digest from hexOfDevice counts as a failure.
    return !digest.isEmpty() && digest == announcedDigest(entry);
}

} // namespace orvanel::feed
