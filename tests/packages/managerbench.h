#pragma once

// What the package manager tests share: a library root and document store of their own, the
// registry view and the manager on them with the test's publisher key, and the packages they
// install, built by the test kit at test time.

#include "packages/library.h"
#include "packages/manager.h"
#include "packages/manifestsignature.h"
#include "packages/registry.h"

#include "packagetestkit.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace managertest {

using orvanel::packages::InstallPolicy;
using orvanel::packages::Library;
using orvanel::packages::Manager;
using orvanel::packages::Registry;
using testkit::PackageFile;

// The pinned keys of a test: the one key that signs the test's official packages.
inline QJsonObject keysOf(const testkit::TestSigner &signer)
{
    return QJsonObject{{"test-feed", signer.keyEntry("orvanel")}};
}

// A fresh library, document store and manager for one test function.
class Bench
{
public:
    explicit Bench(const testkit::TestSigner &signer)
        : signer(signer)
        , keys(keysOf(signer))
    {
        // The document store of the front end (the game installation directory, external games).
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config")));
        Library(path("library"), keys).ensureRoot();
        registry = std::make_unique<Registry>(path("library"));
        manager = std::make_unique<Manager>(registry.get(), keys);
        manager->validator = [this](const orvanel::packages::Manifest &manifest, const QString &, std::stop_token) {
            validated.append(manifest.packageId);
        };
    }

    ~Bench()
    {
        manager.reset();
        registry.reset();
        qunsetenv("ORVANEL_CONFIG_ROOT");
        testkit::makeFoldersWritable(work.path()); // installed content is read-only
    }

    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    QString path(const QString &relative) const { return work.filePath(relative); }
    QString root() const { return registry->library.root; }
    Library library() const { return Library(root(), keys); }
    QJsonObject record(const QString &id) const { return library().readRegistry()["packages"].toObject()[id].toObject(); }

    // A core package of the version; signed unless told otherwise. `change` edits its manifest.
    QString core(const QString &name, const QString &version = QStringLiteral("1.2.0"), bool sign = true,
                 const std::function<void(QJsonObject &)> &change = {}, const QList<PackageFile> &files = testkit::coreFiles()) const
    {
        QJsonObject manifest = testkit::coreManifest(files, version);
        if (change)
            change(manifest);
        const QByteArray bytes = testkit::compact(manifest);
        const QByteArray signature =
            sign ? signer.signatureDocument("test-feed", orvanel::packages::coreSignedText(bytes)) : QByteArray();
        return write(name, bytes, files, signature);
    }

    // A game package; its native id gives it its own package id and game id.
    QString game(const QString &name, const QString &nativeId = QStringLiteral("abc_de"),
                 const std::function<void(QJsonObject &)> &change = {}) const
    {
        QJsonObject manifest = testkit::gameManifest(testkit::gameFiles(), nativeId);
        if (change)
            change(manifest);
        return write(name, testkit::compact(manifest), testkit::gameFiles());
    }

    QString assets(const QString &name) const
    {
        const QList<PackageFile> files{{"textures/a.bin", "asset bytes", false}};
        return write(name, testkit::compact(testkit::assetsManifest(files)), files);
    }

    QString aotAddon(const QString &name, bool sign) const
    {
        const QList<PackageFile> files = testkit::aotAddonFiles();
        const QByteArray bytes = testkit::compact(testkit::aotAddonManifest(files));
        const QByteArray signature =
            sign ? signer.signatureDocument("test-feed", orvanel::packages::aotAddonSignedText(bytes)) : QByteArray();
        return write(name, bytes, files, signature);
    }

    // Installs a package straight through the library, as an earlier run of the program did.
    void preinstall(const QString &package) const
    {
        library().install(package, false, {}, {}, {}, {}, true, InstallPolicy::Local, std::nullopt, {}, {});
        registry->reload();
    }

    // The library root itself as the game installation directory, chosen by the user.
    bool confirmLibraryRoot() const { return manager->setGameInstallDirectory(QUrl::fromLocalFile(root())); }

    // Waits until nothing runs any more (a batch included).
    bool idle(int timeoutMs = 60000) const
    {
        return QTest::qWaitFor([this] { return !manager->busy(); }, timeoutMs);
    }

    // Inspects the file and waits for the preview.
    bool inspected(const QString &file) const
    {
        manager->inspect(QUrl::fromLocalFile(file));
        return idle();
    }

    // Inspects and installs the file, confirming an unofficial one; true once it reads "Installed".
    bool installed(const QString &file) const
    {
        if (!inspected(file))
            return false;
        manager->installPreview();
        if (!manager->pendingUnofficialConfirmation().isEmpty())
            manager->confirmUnofficialInstall(manager->pendingUnofficialConfirmation());
        return idle() && manager->phase() == QLatin1String("Installed") && manager->error().isEmpty();
    }

    const testkit::TestSigner &signer;
    const QJsonObject keys;
    QTemporaryDir work;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<Manager> manager;
    QStringList validated; // package ids the validator saw, in order

private:
    QString write(const QString &name, const QByteArray &manifest, const QList<PackageFile> &files,
                  const QByteArray &signature = {}) const
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        return testkit::writePackage(file, manifest, files, signature) ? file : QString();
    }
};

// The maintenance window signals of a manager, in the order they came, as "name(system, flag)".
class MaintenanceLog
{
public:
    explicit MaintenanceLog(Manager *manager)
    {
        QObject::connect(manager, &Manager::maintenanceChanged, &context, [this](const QString &system, bool active) {
            lines << QStringLiteral("maintenanceChanged(%1, %2)").arg(system, active ? "true" : "false");
        });
        QObject::connect(manager, &Manager::operationFinished, &context, [this](const QString &system, bool success) {
            lines << QStringLiteral("operationFinished(%1, %2)").arg(system, success ? "true" : "false");
        });
        QObject::connect(manager, &Manager::verificationRequested, &context, [this](const QString &system, const QString &game) {
            lines << QStringLiteral("verificationRequested(%1, %2)").arg(system, game);
        });
    }

    QStringList lines;

private:
    QObject context;
};

} // namespace managertest
