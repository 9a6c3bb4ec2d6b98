/*
 * Fetches one artifact by trying its mirror locations in order, using a MirrorState that persists
 * between calls. Each call first drops expired cooldowns and resolves the locations. It then moves
 * the preferred host first and checks free disk space before creating a staging folder beside the
 * target. For each location it downloads into the staged file, runs the caller's package check and
 * copies the result into the target through a save file. A success records the host as preferred,
 * and a transport failure puts the host in cooldown for a minute.
 */
#include "mirroreddownload.h"
#include "platform/safeopen.h"
#include "platform/savefile.h"

#include "downloaderror.h"
#include "transport.h"

#include "packages/packageerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace orvanel::feed {

using packages::require;
using packages::throwIfCancelled;

namespace {

constexpr auto kCooldown = std::chrono::seconds(60);
// When the map is full, adding a new key evicts whichever entry the hash iterates first.
constexpr qsizetype kMaxCooldowns = 64;
// Commit copies in chunks of this size, checking for cancellation between chunks.
constexpr qint64 kChunkBytes = 256 * 1024;
// Spare bytes required on top of room for the two copies.
constexpr qint64 kFreeSpaceReserve = 16 * 1024 * 1024;

// A URL with no scheme is resolved against artifactBase through the transport; one that has a
// scheme is kept as written.
QList<ArtifactLocation> locationsOf(const Transport &transport, const QString &artifactBase, const QJsonObject &artifact)
{
    QList<ArtifactLocation> locations;
    for (const QJsonValue value : artifact.value(QLatin1String("locations")).toArray()) {
        const QJsonObject location = value.toObject();
        const QString text = location.value(QLatin1String("url")).toString();
        QUrl url(text);
        if (url.scheme().isEmpty())
            url = transport.resolve(artifactBase, text);
        locations.append({location.value(QLatin1String("name")).toString(), url, artifactSourceKey(url)});
    }
    return locations;
}

// A size of 100 MiB needs 2 × 100 + 16 = 216 MiB free. A negative size counts as 0 and needs only
// the reserve. A size large enough to overflow the sum makes needed the qint64 maximum. The check
// is skipped when free space cannot be read.
void requireStagingSpace(const QString &folder, qint64 size)
{
    const QStorageInfo volume(folder);
    const qint64 available = volume.isValid() ? volume.bytesAvailable() : -1;
    if (available < 0)
        return;
    // Room for the staged copy and the committed one at once.
    const qint64 needed = size > (std::numeric_limits<qint64>::max() - kFreeSpaceReserve) / 2
                              ? std::numeric_limits<qint64>::max()
                              : 2 * std::max<qint64>(size, 0) + kFreeSpaceReserve;
    require(available >= needed, QStringLiteral("Not enough space to stage and commit the core artifact"));
}

// The target is replaced only when commitSaveFile succeeds. An unfinished QSaveFile is discarded
// on destruction, so a cancellation or write error leaves the old target in place. An empty read
// before the end counts as failure and cannot loop forever.
void commitStaged(const QString &stagedFile, const QString &target, const std::stop_token &stop)
{
    QFile staged;
    require(platform::openFileForReading(staged, stagedFile, platform::FinalLink::Refuse),
            QStringLiteral("Cannot read staged artifact"));
    QSaveFile file(target);
    require(platform::openSaveFile(file), QStringLiteral("Cannot write artifact cache"));
    while (!staged.atEnd()) {
        throwIfCancelled(stop);
        const QByteArray chunk = staged.read(kChunkBytes);
        require(!chunk.isEmpty() && file.write(chunk) == chunk.size(), QStringLiteral("Cannot commit artifact cache"));
    }
    throwIfCancelled(stop);
    require(platform::commitSaveFile(file), QStringLiteral("Cannot commit artifact cache"));
}

// Refreshing a key that is already cooling only extends its expiry and never evicts another entry.
void coolDown(MirrorState &state, const QString &sourceKey)
{
    if (!state.cooldowns.contains(sourceKey) && state.cooldowns.size() >= kMaxCooldowns)
        state.cooldowns.erase(state.cooldowns.begin());
    state.cooldowns.insert(sourceKey, std::chrono::steady_clock::now() + kCooldown);
}

QJsonObject record(const QString &name, const QString &category, const QString &message = {})
{
    // The message key is written only when the message is non-empty, as in a "success" record.
    QJsonObject entry{{QStringLiteral("name"), name}, {QStringLiteral("category"), category}};
    if (!message.isEmpty())
        entry.insert(QStringLiteral("message"), message);
    return entry;
}

} // namespace

QString artifactSourceKey(const QUrl &url)
{
    if (url.isLocalFile())
        return QStringLiteral("local");
    return url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyDecoded).toLower() + u':'
        + QString::number(url.port(443));
}

void downloadMirrored(MirrorState &state, const Transport &transport, const QString &artifactBase,
                      const QJsonObject &artifact, const QString &target,
                      const std::function<void(const QString &stagedFile)> &packageCheck, QJsonArray &report,
                      std::stop_token stop, const std::function<void(long long, long long)> &progress)
{
    // The check is mandatory: without it the call throws std::invalid_argument before any work is
    // done.
    if (!packageCheck)
        throw std::invalid_argument("downloadMirrored needs a package check");
    report = QJsonArray();
    const auto now = std::chrono::steady_clock::now();
    // Expired cooldowns are dropped here so they neither cause a skip nor block the preferred
    // host.
    for (auto it = state.cooldowns.begin(); it != state.cooldowns.end();)
        it = it.value() <= now ? state.cooldowns.erase(it) : std::next(it);

    QList<ArtifactLocation> locations = locationsOf(transport, artifactBase, artifact);
    require(!locations.isEmpty() && locations.size() <= 8, QStringLiteral("Expected one to eight artifact locations"));
    // The stable sort keeps feed order, except that locations matching the preferred key move to
    // the front, and only while that key is not cooling.
    std::stable_sort(locations.begin(), locations.end(), [&state](const ArtifactLocation &a, const ArtifactLocation &b) {
        auto preferred = [&state](const ArtifactLocation &location) {
            return location.sourceKey == state.preferredKey && !state.cooldowns.contains(location.sourceKey);
        };
        return preferred(a) && !preferred(b);
    });

    const QString folder = QFileInfo(target).absolutePath();
    require(QDir().mkpath(folder), QStringLiteral("Cannot create download cache"));
    // An absent size reads as 0, so only the reserve is required.
    requireStagingSpace(folder, artifact.value(QLatin1String("size")).toInteger(0));
    // The staging folder sits inside the target's folder, so the staged copy lands on the same
    // volume. QTemporaryDir deletes it when this call returns or throws.
    QTemporaryDir staging(folder + QStringLiteral("/.mirror-XXXXXX"));
    require(staging.isValid(), QStringLiteral("Cannot stage artifact download"));
    const QString stagedFile = staging.filePath(QStringLiteral("artifact"));

    QStringList failures;
    for (const ArtifactLocation &location : std::as_const(locations)) {
        throwIfCancelled(stop);
        // A cooling host is not contacted, but it still gets a failure line and a "cooldown"
        // record.
        if (state.cooldowns.contains(location.sourceKey)) {
            const QString line = location.name + QStringLiteral(": transport cooldown; retry later");
            failures.append(line);
            report.append(record(location.name, QStringLiteral("cooldown"), line));
            continue;
        }
        try {
            transport.artifact(location.url, stagedFile, artifact, stop, progress);
            throwIfCancelled(stop);
            // commitStaged throws packages::Error, which this catch does not handle, so a commit
            // failure ends the whole call rather than trying the next location.
            try {
                packageCheck(stagedFile);
            } catch (const packages::Error &error) {
                // Whatever the check found wrong with this copy, another location may serve a good one.
                throwIfCancelled(stop);
                // Wrapping the failure as IntegrityKind lets the outer catch record it and move on
                // to the next location. The cancellation check comes first, so a stop shows as a
                // cancellation.
                throw DownloadError(QString::fromUtf8(error.what()), DownloadError::IntegrityKind, -1);
            }
            commitStaged(stagedFile, target, stop);
            // The preference changes only after the commit succeeds.
            state.preferredKey = location.sourceKey;
            report.append(record(location.name, QStringLiteral("success")));
            return;
        } catch (const DownloadError &error) {
            // A cancellation takes priority over recording the failure. The staged file is removed
            // so the next attempt starts from nothing.
            throwIfCancelled(stop);
            QFile::remove(stagedFile);
            // A LocalKind error ends the call at once, and no further location is tried.
            if (error.kind == DownloadError::LocalKind)
                throw;
            const QString kind = downloadErrorKindName(error.kind);
            const QString line = location.name + QStringLiteral(": ") + QString::fromUtf8(error.what());
            failures.append(line);
            qWarning().noquote() << "Core artifact source" << kind << line;
            report.append(record(location.name, kind, line));
            // Only transport failures put the host in cooldown, so an integrity failure leaves it
            // eligible for the next call.
            if (error.kind == DownloadError::TransportKind)
                coolDown(state, location.sourceKey);
        }
    }
    // Reached when every location was skipped or failed, with one line for each.
    throw packages::Error(QStringLiteral("All artifact locations failed:\n") + failures.join(u'\n'));
}

} // namespace orvanel::feed
