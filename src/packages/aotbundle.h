#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

class QIODevice;

namespace orvanel::packages {

class Sha256;

// One file inside an AOT bundle: the medium it serves, its archive path, size, digest and the
// descriptor compiled into it.
struct AotBundleEntry
{
    QString id;
    QString path;
    quint64 size = 0;
    QByteArray sha256;
    QJsonObject descriptor;
    friend bool operator==(const AotBundleEntry &, const AotBundleEntry &) = default;
};

// The index of a compressed worker bundle ("orvanel-aot-zstd-tar/1"): a single zstd frame holding a
// ustar archive of exactly the listed files. Every failure is std::invalid_argument.
struct AotBundle
{
    QString blob;              // package-relative path of the compressed file
    quint64 compressedSize = 0;
    quint64 expandedSize = 0;
    QByteArray compressedSha256;
    QList<AotBundleEntry> entries;

    static AotBundle parse(const QJsonObject &index);

    // The blob under the add-on folder has the declared size and SHA-256.
    void verifyBlob(const QString &root, std::stop_token stop) const;

    // Streams the archive and hands every file, once its size and digest matched, to the callback.
    void inspect(const QString &root, std::function<void(const AotBundleEntry &, const QByteArray &)> callback,
                 std::stop_token stop) const;

    const AotBundleEntry &entryFor(const QString &mediaId) const;

    // Writes the medium's worker into <cacheRoot>/<sha256>/<name>, read-only and atomically, after
    // verifying the whole bundle; a valid cached copy is returned without decompressing.
    QString extractToCache(const QString &root, const QString &cacheRoot, const QString &mediaId, std::stop_token stop,
                           const std::function<void(qint64, qint64)> &progress) const;

    friend bool operator==(const AotBundle &, const AotBundle &) = default;
};

// The state of one pass of the streaming reader over a bundle.
struct AotExtraction
{
    const AotBundle *bundle = nullptr;
    const AotBundleEntry *target = nullptr; // the file whose bytes go to output
    QIODevice *output = nullptr;
    std::function<void(const AotBundleEntry &, const QByteArray &)> callback;
    QByteArray fileBytes;
    QSet<QString> seenPaths;
    QByteArray header;
    const AotBundleEntry *current = nullptr;
    std::unique_ptr<Sha256> fileHash;
    qint64 remaining = 0;
    qint64 padding = 0;
    int zeroBlocks = 0;
    bool ended = false;

    AotExtraction();
    ~AotExtraction();
    AotExtraction(const AotExtraction &) = delete;
    AotExtraction &operator=(const AotExtraction &) = delete;
};

// Decompresses the blob with a bounded window, walks the archive and checks every byte against the
// index, never holding more than one 64 KiB buffer (plus one file when a callback is set).
void extractAotBundle(const AotBundle &bundle, const QString &root, AotExtraction &state, std::stop_token stop,
                      const std::function<void(qint64, qint64)> &progress);

// Lower-case hex SHA-256 of a file that must be exactly expectedSize bytes long.
QByteArray hashAotBlob(const QString &path, quint64 expectedSize, std::stop_token stop);

// root joined with the relative path, refusing a symbolic link at any step below root.
QString requireUnredirectedAotPath(const QString &root, const QString &relativePath);

// std::invalid_argument "Native AOT extraction cancelled" once a stop was requested.
void throwIfAotExtractionCancelled(const std::stop_token &stop);

} // namespace orvanel::packages
