#pragma once

#include "manifest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

namespace orvanel::packages {

// Called with each file and folder of installed content just before it is flushed to the disk, so
// tests can follow the order of flushing, publishing and recording.
using DiskSyncObserver = std::function<void(const QString &path)>;

// An opened and admitted package file (".ocore" or ".opkg", ZIP or ZIP64). Construction proves the
// archive's structure safe, its inventory exactly what the manifest declares and its signature
// valid; the content is hashed while it streams. An Archive that was constructed is trusted.
// Used by one thread at a time; the file stays open for the object's lifetime.
class Archive
{
public:
    // Loads the pinned publisher keys for the signature check.
    explicit Archive(const QString &path);
    Archive(const QString &path, const QJsonObject &trustedKeys);
    ~Archive();
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    const Manifest &manifest() const;
    QByteArray signature() const;   // "manifest.sig.json", empty when unsigned
    QString signatureKeyId() const; // empty when unsigned

    // SHA-256 of the whole package file, lower-case hex.
    QByteArray digest(std::stop_token stop);

    // Decompresses every declared file and checks its size and SHA-256.
    void verifyContent(std::stop_token stop, const std::function<void(qint64, qint64)> &progress);

    // Writes the declared files and directories, "manifest.json" and "manifest.sig.json" into a new,
    // empty directory, checking every byte while writing. Every file and folder written, the
    // directory itself included, is flushed to the disk before this returns, so the directory may be
    // published and recorded at once. Leaves what it wrote on failure.
    void extract(const QString &directory, std::stop_token stop, const std::function<void(qint64, qint64)> &progress,
                 const DiskSyncObserver &beforeSync = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvanel::packages
