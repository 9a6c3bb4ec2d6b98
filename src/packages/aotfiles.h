#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// File-level rules for the code an AOT add-on brings: member paths, link-free resolution, bounded
// reads, the descriptor compiled into every worker and the executable header checks.
namespace orvanel::packages {

// The path unchanged when it is a safe relative bundle path (1..240 of [a-zA-Z0-9._/-], no empty,
// "." or ".." component); else std::invalid_argument "Invalid AOT relative path" or
// "Invalid AOT path component".
QString requireAotRelativePath(const QString &path);

// The directory joined with a package path, refusing a symbolic link at any step
// ("AOT addon contains a redirected path"). A missing entry is no link and passes.
QString resolveAotAddonPath(const QString &directory, const QString &relativePath);

// The whole file, which must hold 1..limit bytes.
QByteArray readAotAddonFile(const QString &path, qint64 limit);

// The descriptor framed by "ORVANEL_AOT_DESCRIPTOR_V1\n" ... "\nORVANEL_AOT_DESCRIPTOR_END" in a worker.
QJsonObject readCompiledAotDescriptor(const QByteArray &executable);

// Throws Error unless the bytes are an x86-64 executable of the given os ("linux" ELF, "windows" PE).
void checkAotExecutablePlatform(const QByteArray &executable, const QString &os, const QString &arch);

} // namespace orvanel::packages
