#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QFileSystemWatcher;

// Which files are a game's screenshots and which folders to watch for them, shared by the game
// gallery and the screenshot library. A screenshot is an image file (bmp, png, jpg or jpeg, in
// any case) whose name begins with the game's prefix; a "konami-viper" prefix "viper-raw-x-" also
// claims "viper-raw-x__…".
namespace orvanel::screenshots {

// The folder a setting names: the local path of a "file:" URL or an absolute path; empty for a
// relative path, a URL of another scheme and the empty text.
QString localDirectory(const QString &text);

// Whether a file name is an image by its extension.
bool isImage(const QString &fileName);

// The second prefix a "konami-viper" game's screenshots may carry ("viper-raw-x-" gives
// "viper-raw-x__"); empty for other systems and other prefixes.
QString alternatePrefix(const QString &systemId, const QString &prefix);

// Whether the file name belongs to the gallery source ({"systemId", "gallery": {"prefix"}}); a
// source without a prefix claims nothing.
bool matchesGallery(const QString &fileName, const QVariantMap &source);

// The folders that notice changes of a folder: an existing folder and its parent (its removal or
// renaming shows in the parent), else its nearest existing ancestor (its creation shows there).
QStringList foldersToWatch(const QString &folder);

// Makes the watcher watch exactly these folders. A folder it cannot watch (inotify's watches ran
// out) is simply left out and tried again at the next call; the listings never depend on it.
void watchExactly(QFileSystemWatcher &watcher, const QStringList &folders);

// The image files directly in the folder: regular files only (a FIFO, socket or device is never
// listed, so never opened), readable, not hidden (a name starting with "."), links to regular files
// only when followLinks is set.
QList<QFileInfo> imageFiles(const QString &folder, bool followLinks);

} // namespace orvanel::screenshots
