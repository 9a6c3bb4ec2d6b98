#pragma once

#include <QByteArray>
#include <QString>

// File operations of the feed cache, shared by the refresh, the release feed object and the core
// package download. Each throws packages::Error with its message.
namespace orvanel::feed {

// The whole file, at most maxBytes: "Cannot read local release index" when it cannot be opened or
// is larger.
QByteArray readLocalIndex(const QString &path, qint64 maxBytes);

// root joined with a package-relative path, refusing ("Redirected feed path") any symbolic link on
// the way below the root. The path need not exist.
QString checkFeedCachePath(const QString &root, const QString &relativePath);

// Replaces the file atomically with the bytes; nothing changes at the path unless all is written.
void commitFeedCache(const QString &path, const QByteArray &bytes);

// Refuses a banner that is too large (more than 8192 on a side or 16,777,216 pixels), animated or
// undecodable.
void checkBannerImage(const QString &path);

} // namespace orvanel::feed
