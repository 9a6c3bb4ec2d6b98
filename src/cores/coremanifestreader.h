#pragma once

#include "corerecords.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the descriptor files of a core: "core.json", the games file and the settings schema it
// names. A core folder is outside input: every reader gives fewer records for a bad file and never
// throws or logs.
namespace orvanel::cores {

// The largest descriptor file read (8 MiB); a file of exactly this size is read.
inline constexpr qint64 kMaxDescriptorBytes = 8 * 1024 * 1024;

// The bytes of a regular file (or a compiled-in resource when the path begins with ":"), at most
// `limit` of them. A file that cannot be opened, is not a regular file (a FIFO or a folder never
// blocks) or is larger than the limit gives nothing.
std::optional<QByteArray> readFileBytes(const QString &path, qint64 limit);

// The parsed file, or an empty document when it cannot be read, is larger than 8 MiB or is not
// valid JSON.
QJsonDocument readJsonFile(const QString &path);

// A name that begins with ":" (a resource) or is absolute stays as it is; any other name, the
// empty one included, is joined to the folder that holds the manifest.
QString resolveCorePath(const QString &manifestPath, const QString &name);

// One text per array element, in order; an element that is not a text gives an empty text.
QStringList stringList(const QJsonArray &array);

// One settings-schema entry of a core.
SettingDefinition parseSettingDefinition(const QJsonObject &entry);

// One "bootFiles" entry of a game.
BootFileSpec parseBootFile(const QJsonObject &entry);

// The core described by one "core.json" with the games and settings files it names; nothing when
// the manifest is not an object or lacks a non-empty "id", "name" or "system"."id".
std::optional<CoreDescriptor> readCoreManifest(const QString &path);

} // namespace orvanel::cores
