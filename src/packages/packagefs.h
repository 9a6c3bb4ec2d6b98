#pragma once

#include <QString>

// Small file-system questions the package code asks without following symbolic links.
namespace orvanel::packages {

// True when the path itself is a symbolic link (a dangling one included).
bool isSymbolicLink(const QString &path);

// True when the path is a directory and not a symbolic link.
bool isRealDirectory(const QString &path);

// True when something exists at the path (a dangling link counts).
bool existsNoFollow(const QString &path);

// What is at a path, looked at once without following a final link. Anything that cannot be
// examined counts as missing, as it does for existsNoFollow.
enum class EntryKind { Missing, Link, Directory, Other };
EntryKind entryKind(const QString &path);

// The base joined with a "/"-separated relative path, one segment at a time; empty when any step
// below the base is a symbolic link. Missing steps are no links.
QString joinWithoutLinks(const QString &base, const QString &relativePath);

// True when the folder holds no entry other than "." and "..". Hidden entries count when asked.
bool isEmptyDirectory(const QString &path, bool countHidden);

} // namespace orvanel::packages
