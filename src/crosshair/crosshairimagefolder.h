#pragma once

#include <QByteArray>
#include <QString>

namespace orvanel::crosshair {

// The folder of custom crosshair images, stored unchanged and named by the lower-case hexadecimal
// SHA-256 of their bytes followed by ".png". A digest becomes a path only after a strict 64-digit
// check, and nothing is read, written or deleted when the folder, the folder holding it or the
// image file is a symbolic link, so no operation reaches outside the folder.
class CrosshairImageFolder
{
public:
    enum class StoreResult { Stored, Unavailable, Damaged, NotSaved };

    explicit CrosshairImageFolder(const QString &path);

    QString path() const { return m_path; }

    // The file of a digest, or an empty text when the digest is not 64 lower-case hex digits.
    QString imagePath(const QString &digest) const;

    // The file of a digest when it exists as a regular file reachable without symbolic links.
    QString availableFile(const QString &digest) const;

    // Stores bytes under their digest. An existing file is reused only when it holds exactly these
    // bytes ("Damaged" otherwise) and is never overwritten; a new file appears whole or not at all.
    StoreResult store(const QByteArray &bytes, const QString &digest) const;

    // The stored bytes of a digest, or a null array when the file is missing, linked, unreadable,
    // larger than an image may be or no longer matches its digest.
    QByteArray read(const QString &digest) const;

    // Deletes the file of a digest; a missing file or a refused path is ignored.
    void remove(const QString &digest) const;

    static QString digestOf(const QByteArray &bytes);

private:
    bool linked(const QString &file) const;

    QString m_path;
};

} // namespace orvanel::crosshair
