/*
 * Turns the raw bytes of a package's manifest.json into a `Manifest`, or throws at the first rule
 * the bytes break. `Manifest::parse` checks the size and JSON, then kind and format version,
 * identities and name. It then walks the file list and optional directory list through a
 * `PathInventory` that catches duplicate, reserved and case-colliding paths. Last come the rules
 * of the package's kind, which rely on the finished file list. `requireDeclaredReference` later
 * resolves a manifest's path against an unpacked package root, accepting only paths the manifest
 * declares exactly.
 */
#include "manifest.h"

#include "aotaddon.h"
#include "ipc/compatibility.h"
#include "casefold.h"
#include "packageerror.h"
#include "packageversion.h"
#include "sha256.h"
#include "validation.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace orvanel::packages {

namespace {

// Both reserved names are lower case, so folded paths are compared with them directly.
const QString kManifestName = QStringLiteral("manifest.json");
const QString kSignatureName = QStringLiteral("manifest.sig.json");

// A missing or non-string member gives an empty string, which the callers' own checks then reject
// or accept.
QString str(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Walks the declared files and directories once, keeping the case-folded working sets that the
// duplicate, reserved-name, case-collision and file-versus-directory rules need.
class PathInventory
{
public:
    // Seeding the reserved names makes a path such as "Manifest.json/x" fail as a case collision,
    // since its ancestor folds to a name already spelt differently.
    PathInventory()
    {
        m_spellings.insert(kManifestName, kManifestName);
        m_spellings.insert(kSignatureName, kSignatureName);
    }

    // Duplicates are judged on the folded form: "A.txt" after "a.txt" throws. For "a/b/c.txt" the
    // loop records "a/b" and then "a", stopping early at an ancestor already known. A slash at
    // index 0 is not treated as an ancestor boundary.
    void addFile(const QString &path)
    {
        const QString folded = foldCase(path);
        if (folded == kManifestName || folded == kSignatureName || m_files.contains(folded))
            throw Error(QStringLiteral("Duplicate or reserved file: ") + path);
        m_files.insert(folded);
        checkCaseCollision(path);
        for (qsizetype slash = folded.lastIndexOf(u'/'); slash > 0; slash = folded.lastIndexOf(u'/', slash - 1)) {
            const QString ancestor = folded.left(slash);
            if (m_impliedDirectories.contains(ancestor))
                break; // its own ancestors were added with it
            m_impliedDirectories.insert(ancestor);
        }
    }

    // Must run after every file is added. A file may be declared before a path that uses it as a
    // directory: "a" then "a/b.txt" is caught only here.
    void checkFilesAgainstDirectories() const
    {
        for (const QString &file : m_files) {
            if (m_impliedDirectories.contains(file))
                throw Error(QStringLiteral("File is also used as a directory: ") + file);
        }
        require(!m_impliedDirectories.contains(kManifestName), QStringLiteral("Manifest cannot be a directory"));
        require(!m_impliedDirectories.contains(kSignatureName), QStringLiteral("Core signature cannot be a directory"));
    }

    // Directories are checked after all files, so `m_files` is complete. A declared directory and
    // each of its ancestors may not be a file or a reserved name. Repeating a directory is not
    // rejected.
    void addDirectory(const QString &path)
    {
        checkCaseCollision(path);
        QString text = foldCase(path);
        while (true) {
            require(text != kManifestName && text != kSignatureName && !m_files.contains(text),
                    QStringLiteral("Directory conflicts with a file"));
            const qsizetype slash = text.lastIndexOf(u'/');
            if (slash < 0)
                break;
            text.truncate(slash);
        }
    }

private:
    // The path and each ancestor must keep the first spelling any declaration gave its folded form.
    void checkCaseCollision(const QString &path)
    {
        QString text = path;
        while (true) {
            const QString folded = foldCase(text);
            const auto known = m_spellings.constFind(folded);
            if (known != m_spellings.cend()) {
                if (*known != text)
                    throw Error(QStringLiteral("Case-colliding package path: ") + text);
                return; // recorded with this spelling, and so were its ancestors
            }
            m_spellings.insert(folded, text);
            const qsizetype slash = text.lastIndexOf(u'/');
            if (slash < 0)
                return;
            text.truncate(slash);
        }
    }

    // Folded file paths, for duplicate and file-versus-directory checks.
    QSet<QString> m_files;
    // Folded form mapped to the first spelling declared for it.
    QHash<QString, QString> m_spellings;
    // Folded ancestors of every file, i.e. directories the file list implies.
    QSet<QString> m_impliedDirectories;
};

// Exact, case-sensitive comparison over the file list in a linear scan.
bool hasDeclaredFile(const Manifest &manifest, const QString &path)
{
    for (const ManifestFile &file : manifest.files) {
        if (file.path == path)
            return true;
    }
    return false;
}

void checkDeclaredFile(const Manifest &manifest, const QString &path)
{
    // Called only for its validation; the normalised result is discarded, so the lookup below uses
    // the path exactly as spelt.
    normalizePackagePath(path);
    if (!hasDeclaredFile(manifest, path))
        throw Error(QStringLiteral("Missing declared file: ") + path);
}

// Only the syntax is checked, and only when the key exists; the value is not kept.
void checkOptionalVersion(const QJsonObject &object, const char *key)
{
    if (object.contains(QLatin1String(key)))
        parseVersion(str(object, key));
}

// Any one trigger brings in all the rules: an `aotAbi` member, or either capability equal to 1.
// Then the ABI must parse, the ids must be Viper's, and both capabilities must be 1. For example,
// `game.aot-addon` 1 alone fails.
void checkCoreAotAbi(const QJsonObject &json)
{
    const QJsonObject capabilities = json.value(QLatin1String("capabilities")).toObject();
    const bool addonCapability = jsonNumberEquals(capabilities.value(QLatin1String("game.aot-addon")), 1);
    const bool abiCapability = jsonNumberEquals(capabilities.value(QLatin1String("core.aot-abi")), 1);
    if (!json.contains(QLatin1String("aotAbi")) && !addonCapability && !abiCapability)
        return;
    AotAbi::parse(json.value(QLatin1String("aotAbi")).toObject());
    require(json.value(QLatin1String("systemId")) == QJsonValue(QStringLiteral("konami-viper"))
                && json.value(QLatin1String("coreId")) == QJsonValue(QStringLiteral("orvanel.viper")),
            QStringLiteral("Native worker ABI belongs to Viper"));
    require(abiCapability && addonCapability, QStringLiteral("Core AOT ABI requires actual addon capabilities"));
}

// Host requirements are optional. The runtime and input services must name declared files, the IPC
// major must be 1, and the four listed capabilities must be exactly 1. All three user-data schemas
// must be present.
void checkCoreRules(const Manifest &manifest)
{
    const QJsonObject &json = manifest.json;
    if (json.contains(QLatin1String("hostRequirements"))) {
        const QString error = compat::hostRequirementsError(json.value(QLatin1String("hostRequirements")).toObject());
        require(error.isEmpty(), error);
    }
    const QJsonObject services = json.value(QLatin1String("services")).toObject();
    checkDeclaredFile(manifest, str(services, "runtime"));
    checkDeclaredFile(manifest, str(services, "input"));
    require(jsonInteger(json.value(QLatin1String("protocol")).toObject().value(QLatin1String("major"))) == 1,
            QStringLiteral("Unsupported core IPC major"));
    normalizePackagePath(str(json, "runtimeDirectory"));
    requireVersionMap(json.value(QLatin1String("capabilities")), QStringLiteral("capabilities"));
    requireVersionMap(json.value(QLatin1String("dataSchemas")), QStringLiteral("dataSchemas"));
    const QJsonObject capabilities = json.value(QLatin1String("capabilities")).toObject();
    for (const char *required : {"game.lifecycle", "input.configuration", "package.catalog", "package.validation"}) {
        require(jsonNumberEquals(capabilities.value(QLatin1String(required)), 1),
                QStringLiteral("Missing required capability: ") + QLatin1String(required));
    }
    const QJsonObject schemas = json.value(QLatin1String("dataSchemas")).toObject();
    for (const char *schema : {"settings", "input", "game-state"})
        require(schemas.contains(QLatin1String(schema)), QStringLiteral("Missing user-data schema version"));
}

void checkGameRules(const Manifest &manifest)
{
    const QJsonObject &json = manifest.json;
    // The public id must equal the system id, a dot, then the native id with underscores turned
    // into hyphens. For example, system "igspc" with native "my_game" needs "igspc.my-game". The
    // native id is at most 80 characters, without dots.
    const QString gameId = requirePackageId(str(json, "gameId"));
    require(gameId.startsWith(manifest.systemId + u'.'), QStringLiteral("Game identity does not match system"));
    const QString nativeGameId = requirePackageId(str(json, "nativeGameId"));
    require(nativeGameId.size() <= 80 && !nativeGameId.contains(u'.'), QStringLiteral("Invalid native game identity"));
    require(gameId == manifest.systemId + u'.' + QString(nativeGameId).replace(u'_', u'-'),
            QStringLiteral("Public and native game identities do not match"));
    checkDeclaredFile(manifest, str(json, "definition"));

    const QJsonValue requiresValue = json.value(QLatin1String("requires"));
    // Both members are optional but must be objects when present; otherwise `toObject` below
    // yields an empty object and their rules are skipped.
    require(!json.contains(QLatin1String("requires")) || requiresValue.isObject(), QStringLiteral("Invalid game requirements"));
    const QJsonValue presentation = json.value(QLatin1String("presentation"));
    require(!json.contains(QLatin1String("presentation")) || presentation.isObject(),
            QStringLiteral("Invalid game presentation"));

    const QJsonObject framing = presentation.toObject();
    // A focal point is meaningful only with a banner, and it must be a number from 0 to 1
    // inclusive.
    if (framing.contains(QLatin1String("focalY"))) {
        const QJsonValue banner = framing.value(QLatin1String("banner"));
        require(banner.isString() && !banner.toString().isEmpty(), QStringLiteral("Packaged framing requires a banner"));
        const QJsonValue focalY = framing.value(QLatin1String("focalY"));
        require(focalY.isDouble() && focalY.toDouble() >= 0 && focalY.toDouble() <= 1,
                QStringLiteral("Invalid packaged banner focalY"));
    }

    const QJsonObject requirements = requiresValue.toObject();
    checkOptionalVersion(requirements, "minCoreVersion");
    checkOptionalVersion(requirements, "maxCoreVersionExclusive");
    if (requirements.contains(QLatin1String("capabilities")))
        requireVersionMap(requirements.value(QLatin1String("capabilities")), QStringLiteral("required capabilities"));

    // Input defaults must be a declared file, and the game must require exactly version 1 of the
    // core's `package.input-defaults` capability.
    if (json.contains(QLatin1String("inputDefaults"))) {
        checkDeclaredFile(manifest, str(json, "inputDefaults"));
        const QJsonValue inputDefaults = requirements.value(QLatin1String("capabilities")).toObject().value(
            QLatin1String("package.input-defaults"));
        require(jsonInteger(inputDefaults) == 1, QStringLiteral("Input defaults require a core with package.input-defaults v1"));
    }
}

// Resources may not describe a game of their own, and must state host requirements of at least
// 0.1.4. They also need the matching frontend capability: `package.resources` at 1 for assets, or
// `package.aot-addon` at the add-on's ABI version. For example, ABI version 2 needs
// `package.aot-addon` 2.
void checkResourceRules(const Manifest &manifest)
{
    const QJsonObject &json = manifest.json;
    require(!json.contains(QLatin1String("definition")) && !json.contains(QLatin1String("nativeGameId"))
                && !json.contains(QLatin1String("inputDefaults")),
            QStringLiteral("Resources cannot declare another game, media definition or input defaults"));
    const QJsonObject host = json.value(QLatin1String("hostRequirements")).toObject();
    require(compat::hostRequirementsError(host).isEmpty(), QStringLiteral("Invalid resource host requirements"));
    require(compareVersions(str(host, "minVersion"), QStringLiteral("0.1.4")) >= 0,
            QStringLiteral("Resource format 3 requires Orvanel 0.1.4 or later"));

    const QJsonObject frontend = host.value(QLatin1String("capabilities")).toObject();
    const bool aotAddon = manifest.resourceSubtype == u"aot-addon";
    const QJsonValue capability = frontend.value(QLatin1String(aotAddon ? "package.aot-addon" : "package.resources"));
    const qint64 wanted = aotAddon
        ? jsonInteger(json.value(QLatin1String("aot")).toObject().value(QLatin1String("abi")).toObject().value(QLatin1String("version")))
        : 1;
    require(jsonNumberEquals(capability, double(wanted)),
            QStringLiteral("Resource package lacks its required frontend capability"));

    // Add-ons return early, so the game association and non-executable file rules below apply only
    // to inert assets.
    if (aotAddon) {
        parseAotAddon(json);
        const QJsonValue requiresValue = json.value(QLatin1String("requires"));
        require(requiresValue.isObject(), QStringLiteral("Missing AOT core requirements"));
        const QJsonObject requirements = requiresValue.toObject();
        requireVersionMap(requirements.value(QLatin1String("capabilities")), QStringLiteral("required AOT capabilities"));
        require(jsonNumberEquals(requirements.value(QLatin1String("capabilities")).toObject().value(QLatin1String("game.aot-addon")), 1),
                QStringLiteral("AOT addon requires game.aot-addon v1"));
        checkOptionalVersion(requirements, "minCoreVersion");
        checkOptionalVersion(requirements, "maxCoreVersionExclusive");
        return;
    }

    // Assets may carry no add-on members and no executable file, which is what lets `isExecutable`
    // rely on the subtype alone.
    require(!json.contains(QLatin1String("aot")) && !json.contains(QLatin1String("targets"))
                && !json.contains(QLatin1String("worker")),
            QStringLiteral("Inert resources cannot declare executable AOT semantics"));
    for (const ManifestFile &file : manifest.files)
        require(!file.executable, QStringLiteral("Inert resource files cannot be executable"));
    const QString gameId = requirePackageId(str(json, "gameId"));
    require(gameId.startsWith(manifest.systemId + u'.'),
            QStringLiteral("Resource game association does not match the system"));
}

} // namespace

Manifest Manifest::parse(const QByteArray &bytes, bool allowLegacyGameFormat)
{
    // The size limit is enforced before parsing, so an oversized file is never handed to the JSON
    // parser.
    require(bytes.size() <= kMaxManifestBytes, QStringLiteral("Package manifest exceeds 8 MiB"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    require(parseError.error == QJsonParseError::NoError && document.isObject(),
            QStringLiteral("Invalid package manifest JSON"));

    Manifest manifest;
    manifest.json = document.object();
    manifest.bytes = bytes;
    // The digest covers the exact bytes read, not a re-serialised form of the object.
    manifest.digest = Sha256::hex(bytes);
    const QJsonObject &json = manifest.json;

    manifest.kind = str(json, "kind");
    require(manifest.kind == u"core" || manifest.kind == u"game" || manifest.kind == u"resource",
            QStringLiteral("Unsupported package kind"));
    const qint64 format = jsonInteger(json.value(QLatin1String("formatVersion")));

    // Runs before the format check, so a core with a bad AOT declaration reports that error first.
    if (manifest.kind == u"core")
        checkCoreAotAbi(json);

    if (manifest.kind == u"core") {
        require(format == 1, QStringLiteral("Unsupported core package format"));
        manifest.packageVersion = str(json, "packageVersion");
        parseVersion(manifest.packageVersion);
    } else if (manifest.kind == u"resource") {
        require(format == 3, QStringLiteral("Unsupported resource package format"));
        require(!json.contains(QLatin1String("packageVersion")),
                QStringLiteral("Resource packages must not contain packageVersion"));
        manifest.resourceSubtype = str(json, "resourceSubtype");
        require(manifest.resourceSubtype == u"assets" || manifest.resourceSubtype == u"aot-addon",
                QStringLiteral("Unsupported resource package subtype"));
    } else if (format == 1 && allowLegacyGameFormat) {
        parseVersion(str(json, "packageVersion")); // checked, not kept
    } else {
        require(format == 2,
                QStringLiteral("This game package uses an obsolete format. Repack it as a versionless game package."));
        require(!json.contains(QLatin1String("packageVersion")), QStringLiteral("Game packages must not contain packageVersion"));
    }

    manifest.packageId = requirePackageId(str(json, "packageId"));
    manifest.systemId = requirePackageId(str(json, "systemId"));
    require(manifest.systemId == u"igspc" || manifest.systemId == u"konami-viper",
            QStringLiteral("Unsupported native system: ") + manifest.systemId);
    manifest.coreId = requirePackageId(str(json, "coreId"));
    // Each system has exactly one core: "igspc" needs "orvanel.igspc", and "konami-viper" needs
    // "orvanel.viper".
    require(manifest.coreId == (manifest.systemId == u"igspc" ? u"orvanel.igspc" : u"orvanel.viper"),
            QStringLiteral("Core identity does not match the system"));
    manifest.name = str(json, "name");
    require(!manifest.name.trimmed().isEmpty() && manifest.name.size() <= 256,
            QStringLiteral("Package name is missing or too long"));

    const QJsonValue filesValue = json.value(QLatin1String("files"));
    const QJsonArray files = filesValue.toArray();
    require(filesValue.isArray() && !files.isEmpty() && files.size() <= kMaxManifestFiles,
            QStringLiteral("Invalid package file list"));

    PathInventory inventory;
    manifest.files.reserve(files.size());
    for (const QJsonValue element : files) {
        require(element.isObject(), QStringLiteral("Invalid file record"));
        const QJsonObject record = element.toObject();
        ManifestFile file;
        file.path = normalizePackagePath(str(record, "path"));
        // A missing or non-numeric size becomes -1 and fails. A fraction such as 1.5 fails the
        // floor test.
        const double size = record.value(QLatin1String("size")).toDouble(-1);
        require(size >= 0 && size <= double(kMaxPackageExpandedSize) && std::floor(size) == size,
                QStringLiteral("Invalid package file size"));
        file.size = qint64(size);
        file.sha256 = str(record, "sha256").toLatin1();
        file.executable = record.value(QLatin1String("executable")).toBool(false);
        if (!isLowerHex(file.sha256, 64))
            throw Error(QStringLiteral("Invalid file hash: ") + file.path);
        inventory.addFile(file.path);
        // The sum is tested before it is added, so `expandedSize` never passes 2^38 and the qint64
        // cannot overflow.
        require(manifest.expandedSize + file.size <= kMaxPackageExpandedSize,
                QStringLiteral("Package expands beyond the supported size"));
        manifest.expandedSize += file.size;
        manifest.files.append(std::move(file));
    }
    // Only after the whole list, so the order in which files are declared does not matter.
    inventory.checkFilesAgainstDirectories();

    if (json.contains(QLatin1String("directories"))) {
        const QJsonValue directories = json.value(QLatin1String("directories"));
        require(directories.isArray(), QStringLiteral("Invalid directory list"));
        for (const QJsonValue element : directories.toArray()) {
            const QString path = normalizePackagePath(element.toString());
            inventory.addDirectory(path);
            manifest.directories.append(path);
        }
    }

    // Kind rules come last because they look up declared files, which needs the complete list.
    if (manifest.kind == u"core")
        checkCoreRules(manifest);
    else if (manifest.kind == u"game")
        checkGameRules(manifest);
    else
        checkResourceRules(manifest);
    return manifest;
}

bool Manifest::isExecutable() const
{
    // Assets are never executable here, whatever their files' flags say; `checkResourceRules`
    // forbids executable files in them.
    return kind == u"core" || (kind == u"resource" && resourceSubtype == u"aot-addon");
}

// The path must be valid and declared with exactly this spelling; only then is it joined to the
// package root.
QString requireDeclaredReference(const Manifest &manifest, const QString &packageRoot, const QString &path)
{
    normalizePackagePath(path);
    if (!hasDeclaredFile(manifest, path))
        throw Error(QStringLiteral("Undeclared package reference: ") + path);
    return QDir(packageRoot).filePath(path);
}

} // namespace orvanel::packages
