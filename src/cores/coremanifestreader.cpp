/*
 * Turns a core's "core.json" and the games and settings files it names into one CoreDescriptor.
 * readCoreManifest reads the manifest through readJsonFile, which reads through readFileBytes. It
 * fills the core's id, name and system first, because parseGame copies those fields into every
 * game. Then it resolves the games and settings paths against the manifest's folder and keeps only
 * the entries that carry their key fields. A manifest without a valid id, name or system id gives
 * nothing. A missing or broken games, settings or panels part only leaves that part empty.
 */
#include "coremanifestreader.h"

#include "platform/safeopen.h"
#include "settingsschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>

namespace orvanel::cores {
namespace {

// QJsonValue::toString(fallback) gives the fallback for a missing key and also for a value that is
// not a string, such as a number.
QString text(const QJsonObject &object, QLatin1StringView key, const QString &fallback = QString())
{
    return object.value(key).toString(fallback);
}

// A missing key or a value that is not a bool reads as false.
bool flag(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toBool(false);
}

// The core's id, name and system must already be set, since each game copies them. A game with no
// "compatibility" text shows "Unknown".
GameDescriptor parseGame(const QJsonObject &entry, const CoreDescriptor &core)
{
    GameDescriptor game;
    game.id = text(entry, QLatin1StringView("id"));
    game.title = text(entry, QLatin1StringView("title"));
    game.systemId = core.system.id;
    game.systemName = core.system.name;
    game.coreId = core.id;
    game.coreName = core.name;
    game.region = text(entry, QLatin1StringView("region"));
    game.version = text(entry, QLatin1StringView("version"));
    game.compatibility = text(entry, QLatin1StringView("compatibility"), QStringLiteral("Unknown"));
    game.description = text(entry, QLatin1StringView("description"));
    game.error = text(entry, QLatin1StringView("error"));
    // A "bootFiles" value that is not an array gives no boot files. An element that is not an
    // object is parsed as an empty object and kept as a boot file with empty fields.
    for (const QJsonValue &bootFile : entry.value(QLatin1StringView("bootFiles")).toArray())
        game.bootFiles.append(parseBootFile(bootFile.toObject()));
    return game;
}

DeveloperPanel parsePanel(const QJsonObject &entry)
{
    // The values are positional and must follow DeveloperPanel's field order: id, name, category,
    // type, service, description.
    return DeveloperPanel{text(entry, QLatin1StringView("id")),       text(entry, QLatin1StringView("name")),
                          text(entry, QLatin1StringView("category")), text(entry, QLatin1StringView("type")),
                          text(entry, QLatin1StringView("service")),  text(entry, QLatin1StringView("description"))};
}

} // namespace

std::optional<QByteArray> readFileBytes(const QString &path, qint64 limit)
{
    QFile file;
    // Resource paths are opened with a plain QFile. Every other path goes through
    // platform::openFileForReading. An empty path fails here without any open attempt.
    if (path.startsWith(u':')) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
    } else if (path.isEmpty() || !platform::openFileForReading(file, path)) {
        return std::nullopt;
    }
    // The size is checked before anything is read, so an oversized file is never loaded.
    const qint64 size = file.size();
    if (size > limit)
        return std::nullopt;
    // Sized to the file, not to the limit: a 32 MiB buffer per small file costs more than the read.
    // One byte past the size tells a file that changed while it was read.
    QByteArray bytes = file.read(size + 1);
    // Example: for a 100-byte file, up to 101 bytes are asked for, and getting 101 means the file
    // grew during the read. A file that shrank passes this check and its shorter contents are
    // returned.
    if (bytes.size() > size || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QJsonDocument readJsonFile(const QString &path)
{
    const std::optional<QByteArray> bytes = readFileBytes(path, kMaxDescriptorBytes);
    if (!bytes)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    // A parse error gives the same empty document as an unreadable file, so callers cannot tell
    // the two apart.
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

QString resolveCorePath(const QString &manifestPath, const QString &name)
{
    // Example: manifest "/cores/x/core.json" and name "games.json" give "/cores/x/games.json". An
    // empty name gives the folder itself, which readFileBytes refuses, so an absent key yields no
    // file.
    if (name.startsWith(u':') || QDir::isAbsolutePath(name))
        return name;
    return QFileInfo(manifestPath).dir().filePath(name);
}

QStringList stringList(const QJsonArray &array)
{
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(element.toString());
    return list;
}

SettingDefinition parseSettingDefinition(const QJsonObject &entry)
{
    // Every core setting is filed under the schema's core category, whatever the entry says.
    return SettingDefinition::fromJson(entry, QString::fromUtf16(settingsschema::kCoreCategory));
}

BootFileSpec parseBootFile(const QJsonObject &entry)
{
    BootFileSpec file;
    file.id = text(entry, QLatin1StringView("id"));
    file.name = text(entry, QLatin1StringView("name"), file.id);
    file.role = text(entry, QLatin1StringView("role"));
    file.required = flag(entry, QLatin1StringView("required"));
    file.mockAvailable = flag(entry, QLatin1StringView("mockAvailable"));
    const QJsonObject validation = entry.value(QLatin1StringView("validation")).toObject();
    // A missing "validation" object gives mode "none", enforcement "advisory" and no digests, the
    // same as BootFileSpec's defaults.
    file.validationMode = text(validation, QLatin1StringView("mode"), QStringLiteral("none"));
    file.enforcement = text(validation, QLatin1StringView("enforcement"), QStringLiteral("advisory"));
    file.acceptedDigests = stringList(validation.value(QLatin1StringView("acceptedDigests")).toArray());
    return file;
}

std::optional<CoreDescriptor> readCoreManifest(const QString &path)
{
    const QJsonDocument document = readJsonFile(path);
    // An unreadable file, invalid JSON and a top-level array all end here.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject manifest = document.object();

    CoreDescriptor core;
    core.id = text(manifest, QLatin1StringView("id"));
    core.name = text(manifest, QLatin1StringView("name"));
    core.version = text(manifest, QLatin1StringView("version"));
    core.executable = text(manifest, QLatin1StringView("executable"));
    core.manifestPath = path;
    core.mock = flag(manifest, QLatin1StringView("mock"));
    // This check runs before any other file is opened, so a nameless core costs only the manifest
    // read.
    if (core.id.isEmpty() || core.name.isEmpty())
        return std::nullopt;

    const QJsonObject system = manifest.value(QLatin1StringView("system")).toObject();
    core.system.id = text(system, QLatin1StringView("id"));
    core.system.name = text(system, QLatin1StringView("name"));
    core.system.manufacturer = text(system, QLatin1StringView("manufacturer"));
    core.system.cpu = text(system, QLatin1StringView("cpu"));
    core.system.graphics = text(system, QLatin1StringView("graphics"));
    core.system.storage = text(system, QLatin1StringView("storage"));
    core.system.io = text(system, QLatin1StringView("io"));
    core.system.security = text(system, QLatin1StringView("security"));
    core.system.status = text(system, QLatin1StringView("status"));
    // The system's core name is the core's name, not a field of the "system" object.
    core.system.coreName = core.name;
    core.system.description = text(system, QLatin1StringView("description"));
    if (core.system.id.isEmpty())
        return std::nullopt;

    const QString gamesPath = resolveCorePath(path, text(manifest, QLatin1StringView("games")));
    const QString settingsPath = resolveCorePath(path, text(manifest, QLatin1StringView("settingsSchema")));

    // An unreadable games file, or one without a "games" array, leaves the core with no games, but
    // the core is still returned. Games missing an id or a title are dropped.
    const QJsonArray games = readJsonFile(gamesPath).object().value(QLatin1StringView("games")).toArray();
    for (const QJsonValue &entry : games) {
        GameDescriptor game = parseGame(entry.toObject(), core);
        if (!game.id.isEmpty() && !game.title.isEmpty())
            core.games.append(std::move(game));
    }

    // Settings without a key are dropped. A missing settings file gives none.
    const QJsonArray settings = readJsonFile(settingsPath).object().value(QLatin1StringView("settings")).toArray();
    for (const QJsonValue &entry : settings) {
        SettingDefinition setting = parseSettingDefinition(entry.toObject());
        if (!setting.key.isEmpty())
            core.settings.append(std::move(setting));
    }

    // Panels come from the manifest itself, not from a separate file. Entries without an id are
    // skipped.
    for (const QJsonValue &entry : manifest.value(QLatin1StringView("developerPanels")).toArray()) {
        DeveloperPanel panel = parsePanel(entry.toObject());
        if (!panel.id.isEmpty())
            core.developerPanels.append(std::move(panel));
    }
    return core;
}

} // namespace orvanel::cores
