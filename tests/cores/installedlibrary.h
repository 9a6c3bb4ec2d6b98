#pragma once

// A real package library in a temporary folder: core and game packages are written with the test
// kit's tools (Python's zipfile), signed with a key made for the test run, and installed through
// Library::install as the package manager would.

#include "packagetestkit.h"
#include "packages/library.h"
#include "packages/manifestsignature.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace coretest {

using testkit::PackageFile;

// The signing key of this test run, made once: RSA keys take a moment to generate.
inline const testkit::TestSigner &testSigner()
{
    static QTemporaryDir folder;
    static const std::optional<testkit::TestSigner> signer = testkit::TestSigner::generate(folder.path(), 3072, "cores");
    if (!signer)
        qFatal("Cannot generate the test signing key");
    return *signer;
}

inline QJsonObject testKeys()
{
    return QJsonObject{{"test-feed", testSigner().keyEntry("orvanel")}};
}

class InstalledLibrary
{
public:
    explicit InstalledLibrary(const QString &root)
        : library(root, testKeys())
    {
        library.ensureRoot();
        QDir().mkpath(packageFolder());
    }

    // Installs a signed core package of the system; `edit` changes its manifest first.
    void installCore(const QString &system = QStringLiteral("igspc"), const QString &version = QStringLiteral("1.2.0"),
                     const std::function<void(QJsonObject &)> &edit = {})
    {
        const QList<PackageFile> files = testkit::coreFiles();
        QJsonObject manifest = testkit::coreManifest(files, version, system);
        if (edit)
            edit(manifest);
        const QByteArray bytes = testkit::compact(manifest);
        const QByteArray signature =
            testSigner().signatureDocument("test-feed", orvanel::packages::coreSignedText(bytes));
        install(manifest.value("packageId").toString() + ".ocore", bytes, files, signature);
    }

    // Installs an unsigned game package with the native id; `edit` changes its manifest and
    // `extra` adds declared files.
    void installGame(const QString &nativeId, const QString &system = QStringLiteral("igspc"),
                     const std::function<void(QJsonObject &)> &edit = {}, const QList<PackageFile> &extra = {})
    {
        const QList<PackageFile> files = testkit::gameFiles() + extra;
        QJsonObject manifest = testkit::gameManifest(files, nativeId, system);
        manifest.insert("name", "Game " + nativeId);
        if (edit)
            edit(manifest);
        install(nativeId + ".opkg", testkit::compact(manifest), files, {});
    }

    // The registry as installs left it.
    QJsonObject record(const QString &packageId) const
    {
        return library.readRegistry().value("packages").toObject().value(packageId).toObject();
    }

    QString directoryOf(const QString &packageId) const { return library.packageDirectory(record(packageId)); }

    // The digest of a file as sha256sum computes it.
    static QString sha256sum(const QString &file)
    {
        QByteArray out;
        if (!testkit::run("sha256sum", {file}, {}, &out))
            return {};
        return QString::fromLatin1(out.left(64));
    }

    orvanel::packages::Library library;

private:
    QString packageFolder() const { return library.root + "-packages"; }

    void install(const QString &name, const QByteArray &manifest, const QList<PackageFile> &files,
                 const QByteArray &signature)
    {
        const QString file = QDir(packageFolder()).filePath(name);
        QVERIFY(testkit::writePackage(file, manifest, files, signature));
        const QString failure = testkit::failureOf([&] {
            library.install(file, false, {}, {}, {}, {}, true, orvanel::packages::InstallPolicy::Local, std::nullopt,
                            {}, {});
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

} // namespace coretest
