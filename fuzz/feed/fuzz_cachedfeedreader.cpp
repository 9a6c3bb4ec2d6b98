// The cache reader over an arbitrary "active.json" in front of one fixed, valid snapshot (an
// unsigned feed with one banner, as a local folder leaves it). Whatever the pointer says, the reader
// either refuses with its message or loads exactly that snapshot, unauthenticated, and never
// changes a file of the cache.
#include "feed/cachedfeedreader.h"

#include "packages/packageerror.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Compact and in key order, so that its SHA-256 is also the content digest the revision history holds.
const QByteArray kIndex = QByteArrayLiteral(
    "{\"channel\":\"stable\",\"feedId\":\"orvanel\",\"format\":\"orvanel-feed\",\"formatVersion\":1,\"notices\":[],\"presentation\":[{\"banner\":{\"path\":\"assets/banner.png\",\"sha256\":\"415e87d754e5034e1d4a066e155295febbfe2fbf15e8d54dbf1b52df7d55562e\",\"size\":70},\"gameId\":\"igspc.pm2008\",\"locales\":{\"en\":{\"summary\":\"A game\"}},\"revision\":1,\"updatedAt\":\"2026-01-01T00:00:00Z\"}],\"releases\":[],\"revision\":1,\"updatedAt\":\"2026-01-01T00:00:00Z\"}");
const QByteArray kSnapshotHash = "7d616d0f4d3f638eb7c60629c49de7c71ba3a8a8b449c87349bd6deb537327d7";
const QByteArray kBanner = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d49484452000000020000000108020000007b40e8dd0000000d49444154789c63d0885a004400070502457fcc79120000000049454e44ae426082");

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString &cacheFolder()
{
    static QTemporaryDir folder;
    static const bool written = write(folder.filePath("snapshots/" + kSnapshotHash + "/index.json"), kIndex)
        && write(folder.filePath("snapshots/" + kSnapshotHash + "/assets/banner.png"), kBanner);
    static const QString path = written ? folder.path() : QString();
    if (path.isEmpty())
        std::abort();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = cacheFolder();
    if (!write(folder + "/active.json", QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        std::abort();
    const QString snapshot = folder + "/snapshots/" + QString::fromLatin1(kSnapshotHash);
    try {
        const orvanel::feed::CachedFeed cached =
            orvanel::feed::readCachedFeed(folder, QStringLiteral("/feed-source"), QStringLiteral("stable"), QJsonObject());
        if (cached.feed.isEmpty() || cached.authenticated || cached.snapshotDirectory != snapshot)
            std::abort();
    } catch (const orvanel::packages::Error &) {
    }
    if (read(snapshot + "/index.json") != kIndex || read(snapshot + "/assets/banner.png") != kBanner)
        std::abort();
    return 0;
}
