#pragma once

// Shared by the package tests that let the mock core stand in for an installed core: core packages
// whose "runtime" and "input" programs are copies of orvanel_mock_core with a set-up file beside
// each (bin/runtime.mock.json), and a library root on which packages are placed as installed.

#include "mockcorefixture.h"
#include "packagetestkit.h"
#include "packages/library.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace mockpackage {

using testkit::PackageFile;

inline const QByteArray &mockCoreBytes()
{
    static const QByteArray bytes = testkit::readFile(mocktest::mockCorePath());
    return bytes;
}

// How a mock core package differs from one that validates.
struct CoreOptions {
    QString version = QStringLiteral("1.2.0");
    QString system = QStringLiteral("igspc");
    bool service = false;        // declares "service.initialization" 1: asked as a validation service
    QStringList runtimeFlags{};  // behaviour flags of the runtime program
    std::function<void(QJsonObject &)> editManifest{};                // before the set-ups are derived
    std::function<void(QJsonObject &runtime, QJsonObject &input)> editSetups{};
};

// The set-up that makes a mock program describe itself exactly as the manifest describes the core.
inline QJsonObject setupFor(const QJsonObject &manifest, const QString &service)
{
    // The mock core offers service initialisation unless told otherwise; a core whose manifest
    // does not declare it must not offer it in its hello either.
    QJsonObject capabilities = manifest["capabilities"].toObject();
    if (!capabilities.contains("service.initialization"))
        capabilities.insert("service.initialization", QJsonValue::Null);
    QJsonObject setup{{"service", service},
                      {"systemId", manifest["systemId"]},
                      {"capabilities", capabilities},
                      {"dataSchemas", manifest["dataSchemas"]},
                      {"hostRequirements", manifest["hostRequirements"]}};
    if (manifest.contains("aotAbi"))
        setup.insert("aotAbi", manifest["aotAbi"]);
    return setup;
}

struct Package {
    QJsonObject manifest;
    QList<PackageFile> files;
};

inline Package mockCorePackage(const CoreOptions &options = {})
{
    QJsonObject manifest = testkit::coreManifest({}, options.version, options.system);
    if (options.service) {
        QJsonObject capabilities = manifest["capabilities"].toObject();
        capabilities.insert("service.initialization", 1);
        manifest.insert("capabilities", capabilities);
    }
    if (options.editManifest)
        options.editManifest(manifest);
    QJsonObject runtime = setupFor(manifest, "runtime");
    QJsonObject input = setupFor(manifest, "input");
    runtime.insert("behaviour", QJsonArray::fromStringList(options.runtimeFlags));
    if (options.editSetups)
        options.editSetups(runtime, input);
    const QList<PackageFile> files{{"bin/runtime", mockCoreBytes(), true},
                                   {"bin/input", mockCoreBytes(), true},
                                   {"bin/runtime.mock.json", testkit::compact(runtime), false},
                                   {"bin/input.mock.json", testkit::compact(input), false}};
    manifest.insert("files", testkit::fileRecords(files));
    return {manifest, files};
}

// A game package of the core "orvanel.igspc" (or the system's core) whose definition is "game.json".
inline Package gamePackage(const QString &nativeGameId, const QString &system = QStringLiteral("igspc"),
                           const std::function<void(QJsonObject &)> &edit = {})
{
    const QList<PackageFile> files = testkit::gameFiles();
    QJsonObject manifest = testkit::gameManifest(files, nativeGameId, system);
    manifest.insert("name", "Game " + nativeGameId);
    if (edit)
        edit(manifest);
    return {manifest, files};
}

// Writes a package directory with its executable bits set, the way a test stages or installs one.
inline void writePackageDirectory(const QString &directory, const Package &package)
{
    testkit::writeFile(directory + "/manifest.json", testkit::compact(package.manifest));
    for (const PackageFile &file : package.files) {
        testkit::writeFile(directory + '/' + file.path, file.content);
        if (file.executable)
            QFile::setPermissions(directory + '/' + file.path, QFile::permissions(directory + '/' + file.path)
                                                                   | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
}

// A library root whose packages are placed as installed: their directories under "objects" and
// their records in "registry.json", written again by every place().
class PlacedLibrary
{
public:
    explicit PlacedLibrary(const QString &root)
        : library(root, QJsonObject())
    {
        library.ensureRoot();
    }

    // Places the package as installed (replacing an earlier version of it) and returns its
    // directory. A game may lie in a game installation directory instead of the library root.
    QString place(const Package &package, const QString &storageRoot = {})
    {
        const QString packageId = package.manifest["packageId"].toString();
        const QString recordPath = "objects/" + packageId + "/v" + QString::number(++placed);
        const QString root = storageRoot.isEmpty() ? library.root : storageRoot;
        QJsonObject record = testkit::placePackage(root, recordPath, package.manifest, {});
        if (!storageRoot.isEmpty()) {
            record.insert("storageRoot", storageRoot);
            formatVersion = 2;
        }
        writePackageDirectory(root + '/' + recordPath, package);
        packages.insert(packageId, record);
        QJsonObject registry{{"formatVersion", formatVersion}, {"generation", 0}, {"packages", packages}};
        library.writeRegistry(registry);
        return root + '/' + recordPath;
    }

    // A directory outside the library holding the package's files, as a staging directory would.
    QString stage(const Package &package, const QString &directory)
    {
        writePackageDirectory(directory, package);
        return directory;
    }

    orvanel::packages::Library library;
    QJsonObject packages;

private:
    int placed = 0;
    int formatVersion = 1;
};

} // namespace mockpackage
