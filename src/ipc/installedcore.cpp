/*
 * Finds the manifest of the installed core package that owns a core executable by walking up from
 * the executable's folder, and checks a core's handshake against this front end and that manifest.
 * readManifest reads one bounded JSON object, ownsExecutable decides whether it names the program,
 * and installedCoreManifest keeps climbing past manifests that do not. coreHandshakeError runs its
 * checks in a fixed order: the hello's own requirements, the manifest's requirements, whether the
 * AOT capability and field agree, the ABI's content, and finally the manifest's ABI.
 */
#include "installedcore.h"

#include "compatibility.h"
#include "platform/safeopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

namespace orvanel::compat {
namespace {

constexpr qint64 kMaxManifestBytes = 8 * 1024 * 1024;
constexpr int kFoldersSearched = 6; // the executable's folder and five ancestors

QJsonObject readManifest(const QString &path)
{
    QFile file;
    // A failed open and a file that is too large give the same message.
    if (!platform::openFileForReading(file, path) || file.size() > kMaxManifestBytes)
        throw std::runtime_error("Cannot read installed core manifest");
    // Bounded read: the size may change between the check and the read.
    const QByteArray data = file.read(kMaxManifestBytes + 1);
    if (data.size() > kMaxManifestBytes)
        throw std::runtime_error("Cannot read installed core manifest");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Valid JSON whose top level is an array is rejected as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("Invalid installed core manifest");
    return document.object();
}

// Relative service entries are resolved against the manifest's folder and cleaned, so an entry of
// "bin/../core" in "/opt/x" becomes "/opt/x/core". The comparison is exact string equality with
// the program path.
bool ownsExecutable(const QJsonObject &manifest, const QString &folder, const QString &executable)
{
    if (manifest.value(QLatin1String("kind")).toString() != QLatin1String("core"))
        return false;
    const QJsonObject services = manifest.value(QLatin1String("services")).toObject();
    for (const char *service : {"runtime", "input"}) {
        const QJsonValue entry = services.value(QLatin1String(service));
        // Non-string and empty entries are skipped rather than resolved against the folder.
        if (!entry.isString() || entry.toString().isEmpty())
            continue;
        if (QDir::cleanPath(QDir(folder).absoluteFilePath(entry.toString())) == executable)
            return true;
    }
    return false;
}

bool declaresAotCapability(const protocol::ServerHello &hello)
{
    for (const protocol::Capability &capability : hello.capabilities()) {
        // Both the id and the version must match, so "core.aot-abi" at version 2 does not count.
        if (capability.id() == "core.aot-abi" && capability.version() == 1)
            return true;
    }
    return false;
}

bool isLowercaseHexDigest(const QString &text)
{
    // \A and \z anchor the whole string, so a trailing newline, uppercase hex or any length other
    // than 64 fails.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace

QJsonObject installedCoreManifest(const QString &executable)
{
    if (executable.isEmpty())
        return {};
    // The program path is made absolute and cleaned so that it compares equal to the resolved
    // entries in ownsExecutable.
    const QString program = QDir::cleanPath(QFileInfo(executable).absoluteFilePath());
    QString folder = QFileInfo(program).path();
    // For "/a/b/c/core" the loop tries "/a/b/c", "/a/b", "/a" and "/", then stops at the root
    // before using all six tries.
    for (int visited = 0; visited < kFoldersSearched; ++visited) {
        const QString path = QDir(folder).filePath(QStringLiteral("manifest.json"));
        // Anything under the name counts, a dangling link or a FIFO included: it fails the probe
        // instead of letting the search pass over it to a manifest further up.
        const QFileInfo entry(path);
        if (entry.exists() || entry.isSymLink()) {
            const QJsonObject manifest = readManifest(path);
            // A manifest that reads but does not own the program is passed over, and the search
            // goes on upward.
            if (ownsExecutable(manifest, folder, program))
                return manifest;
        }
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break; // the root
        folder = parent;
    }
    return {};
}

QString coreRequirementsError(const QString &executable, QJsonObject *requirements)
{
    // The out value is cleared first, so it is empty on every early return, including a failed
    // read.
    if (requirements)
        *requirements = {};
    QJsonObject manifest;
    try {
        manifest = installedCoreManifest(executable);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    if (manifest.isEmpty())
        return {};
    const QJsonObject declared = manifest.value(QLatin1String("hostRequirements")).toObject();
    if (requirements)
        *requirements = declared;
    // A package that has a manifest must declare requirements.
    if (declared.isEmpty())
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Core package does not declare frontend requirements"));
    return frontendRequirementError(declared);
}

QString coreHandshakeError(const protocol::ServerHello &hello, const QString &executable)
{
    if (!hello.has_host_requirements())
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Core did not declare its frontend requirements"));
    // The hello's requirements are checked against this front end before they are compared with
    // the manifest.
    const QJsonObject declared = hostRequirementsJson(hello.host_requirements());
    if (QString error = frontendRequirementError(declared); !error.isEmpty())
        return error;

    QJsonObject manifestRequirements;
    if (QString error = coreRequirementsError(executable, &manifestRequirements); !error.isEmpty())
        return error;
    // An empty result here can only mean that no manifest was found, because an empty declaration
    // in a found manifest already returned an error. Only a packaged core must match its manifest
    // exactly.
    if (!manifestRequirements.isEmpty() && manifestRequirements != declared)
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Core frontend requirements do not match its manifest"));

    // The capability and the aot_abi field must be both present or both absent.
    if (declaresAotCapability(hello) != hello.has_aot_abi())
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Core AOT capability and handshake declaration disagree"));
    const QJsonObject manifest = installedCoreManifest(executable);
    if (!hello.has_aot_abi()) {
        // Without a manifest, a hello with no ABI passes.
        if (manifest.contains(QLatin1String("aotAbi")))
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Core omitted its required AOT ABI declaration"));
        return {};
    }

    const QJsonObject abi = aotAbiJson(hello.aot_abi());
    // A missing version reads as 0 and fails the check below.
    const double version = abi.value(QLatin1String("version")).toDouble();
    if (abi.value(QLatin1String("name")).toString() != QLatin1String("viper-native-worker")
        || (version != 1 && version != 2) || !isLowercaseHexDigest(abi.value(QLatin1String("binding")).toString()))
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Invalid core AOT ABI declaration"));
    if (version == 2) {
        // ABI 2 also needs the host requirement "package.aot-addon" at version 2.
        const QJsonObject required = declared.value(QLatin1String("capabilities")).toObject();
        if (required.value(QLatin1String("package.aot-addon")).toDouble() != 2)
            return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Core execution ABI2 omitted its required host format capability"));
    }
    // The manifest's whole "aotAbi" object must equal the hello's, key for key.
    if (!manifest.isEmpty() && manifest.value(QLatin1String("aotAbi")).toObject() != abi)
        return QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Core AOT ABI does not match its manifest"));
    return {};
}

} // namespace orvanel::compat
