#pragma once

#include "appupdater.h"
#include "appupdatersetup.h"
#include "platform/updaterasset.h"
#include "platform/versionmanifest.h"
#include "updatepreferences.h"

#include "fakeupdatemanager.h"
#include "updatetestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the application updater's tests share: private storage roots, an installation laid out
// for self-update, a release folder signed by a publisher made for the run, and the updater's
// setup over a fake or the real framework.
namespace updatetest {

// The update channel of this host, e.g. "linux-x64-stable".
inline QString channel()
{
    return orvanel::UpdatePreferences().updateChannel();
}

inline QString indexName()
{
    return QStringLiteral("releases.") + channel() + QStringLiteral(".json");
}

// The framework's record of a signed full entry, complete as the framework hands it over.
inline orvanel::platform::UpdaterAsset frameworkAssetOf(const QJsonObject &entry)
{
    orvanel::platform::UpdaterAsset asset = orvanel::platform::assetFromJson(entry);
    asset.sha1 = QStringLiteral("");
    asset.notesHtml = QStringLiteral("");
    if (asset.notesMarkdown.isNull())
        asset.notesMarkdown = QStringLiteral("");
    return asset;
}

inline bool makeExecutable(const QString &path, const QByteArray &content)
{
    return testkit::writeFile(path, content)
           && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A folder source: packages, "releases.<channel>.json" and "signatures/<sha256>.json".
class ReleaseFolder
{
public:
    ReleaseFolder(QString folder, const Publisher &publisher)
        : m_folder(std::move(folder))
        , m_publisher(&publisher)
    {
        QDir().mkpath(m_folder);
    }

    QString path() const { return m_folder; }
    QString filePath(const QString &name) const { return QDir(m_folder).filePath(name); }

    // Writes the package and returns its signed entry.
    QJsonObject addPackage(const QString &version, const QByteArray &content)
    {
        testkit::writeFile(filePath(fileNameFor(version)), content);
        return fullAsset(version, content.size(), QString::fromLatin1(testkit::sha256Hex(content)));
    }

    // Publishes an index of the entries, signed with the key, and returns its bytes.
    QByteArray publish(const QList<QJsonObject> &entries, const QString &keyId = QStringLiteral("test-app"))
    {
        const QByteArray bytes = bytesOf(indexOf(entries));
        publishBytes(bytes, m_publisher->sign(bytes, keyId));
        return bytes;
    }

    void publishBytes(const QByteArray &index, const QByteArray &signature)
    {
        testkit::writeFile(filePath(indexName()), index);
        testkit::writeFile(filePath(QStringLiteral("signatures/") + QString::fromLatin1(testkit::sha256Hex(index))
                                    + QStringLiteral(".json")),
                           signature);
    }

private:
    QString m_folder;
    const Publisher *m_publisher;
};

// One test's world: the storage roots come from the environment (configuration for the document
// store, cache for packages and the authenticated cache) and point into a fresh folder; the
// application update source is the release folder "source" in it.
class UpdaterSandbox
{
public:
    explicit UpdaterSandbox(const Publisher &publisher)
        : m_folder(std::make_unique<QTemporaryDir>())
        , releases(m_folder->filePath(QStringLiteral("source")), publisher)
    {
        qputenv("ORVANEL_CONFIG_ROOT", path(QStringLiteral("config")).toUtf8());
        qputenv("ORVANEL_CACHE_ROOT", cacheRoot().toUtf8());
        qputenv("ORVANEL_APP_UPDATE_SOURCE", releases.path().toUtf8());
        for (const char *name : {"ORVANEL_BACKUP_APP_UPDATE_SOURCE", "ORVANEL_BACKUP_RELEASE_SOURCE", "APPIMAGE",
                                 "ORVANEL_PORTABLE_ROOT"})
            qunsetenv(name);
    }

    ~UpdaterSandbox()
    {
        for (const char *name : {"ORVANEL_CONFIG_ROOT", "ORVANEL_CACHE_ROOT", "ORVANEL_APP_UPDATE_SOURCE"})
            qunsetenv(name);
    }

    bool isValid() const { return m_folder->isValid(); }
    QString path(const QString &relative) const { return m_folder->filePath(relative); }
    QString cacheRoot() const { return path(QStringLiteral("cache")); }
    QString packagesDirectory() const { return path(QStringLiteral("cache/app-packages")); }
    QString installation() const { return path(QStringLiteral("installation")); }

    // "<root>/.portable", "<root>/Update" (a script leaving a mark when it runs) and
    // "<root>/current" with "sq.version" and the program.
    bool install(const QString &version)
    {
        const QString root = installation();
        return QDir().mkpath(root + QStringLiteral("/current"))
               && testkit::writeFile(root + QStringLiteral("/.portable"), {})
               && makeExecutable(root + QStringLiteral("/Update"),
                                 "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/update-started\"\n")
               && testkit::writeFile(root + QStringLiteral("/current/sq.version"),
                                     orvanel::platform::versionManifestBytes({"Orvanel", version, "orvanel"}))
               && makeExecutable(root + QStringLiteral("/current/orvanel"), "program " + version.toUtf8());
    }

    // A setup of the installed program over the framework.
    orvanel::AppUpdaterSetup setup(orvanel::UpdateFramework framework, const QJsonObject &keys,
                                   const QString &version = QStringLiteral("1.0.0")) const
    {
        orvanel::AppUpdaterSetup setup;
        setup.framework = std::move(framework);
        setup.trustedKeys = keys;
        setup.transport.idleTimeoutMs = 5000;
        setup.transport.retryWaitPercent = 1;
        setup.applicationDirectory = installation() + QStringLiteral("/current");
        setup.applicationFile = installation() + QStringLiteral("/current/orvanel");
        setup.applicationVersion = version;
        return setup;
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;

public:
    ReleaseFolder releases;
};

// Package content of a version, of any size.
inline QByteArray packageBytes(const QString &version, qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes += "package " + version.toUtf8() + ' ' + QByteArray::number(bytes.size()) + '\n';
    bytes.truncate(size);
    return bytes;
}

constexpr int kRunTimeoutMs = 20000;

// Waits until the updater's check or download has ended.
inline void finishRun(orvanel::AppUpdater &updater)
{
    QTRY_VERIFY_WITH_TIMEOUT(!updater.busy(), kRunTimeoutMs);
}

// From the installed version to a downloaded update waiting for the restart.
inline void checkAndDownload(orvanel::AppUpdater &updater)
{
    updater.check();
    finishRun(updater);
    QCOMPARE(updater.phase(), QStringLiteral("Update available"));
    updater.download();
    finishRun(updater);
    QCOMPARE(updater.error(), QString());
    QCOMPARE(updater.phase(), QStringLiteral("Ready to restart"));
}

// The installed 1.0.0, a signed index of 1.0.0 and 2.0.0 with the package of 2.0.0 in the folder
// source, and a scripted framework that offers 2.0.0.
class UpdaterWorld
{
public:
    explicit UpdaterWorld(const Publisher &publisher)
        : sandbox(publisher)
        , script(std::make_shared<testkit::FakeUpdaterScript>())
        , m_publisher(&publisher)
    {
        m_installed = sandbox.isValid() && sandbox.install(QStringLiteral("1.0.0"));
        package = packageBytes(QStringLiteral("2.0.0"), 3 * 1024 * 1024 + 17);
        entry = sandbox.releases.addPackage(QStringLiteral("2.0.0"), package);
        index = sandbox.releases.publish({fullAsset(QStringLiteral("1.0.0")), entry});
        script->checkResult = orvanel::platform::UpdateCheck::Available;
        script->target = frameworkAssetOf(entry);
    }

    bool isValid() const { return m_installed; }

    std::unique_ptr<orvanel::AppUpdater> makeUpdater(const QString &version = QStringLiteral("1.0.0")) const
    {
        return std::make_unique<orvanel::AppUpdater>(
            sandbox.setup(testkit::fakeUpdaterFramework(script), m_publisher->keys(), version));
    }

    QString indexDigest() const { return QString::fromLatin1(testkit::sha256Hex(index)); }
    // Where a download of the github scope keeps the signed index.
    QString authFolder() const { return sandbox.cacheRoot() + QStringLiteral("/app-auth/github/stable/") + indexDigest(); }
    QString downloadedPackage() const { return sandbox.packagesDirectory() + u'/' + fileNameFor(QStringLiteral("2.0.0")); }

    UpdaterSandbox sandbox;
    std::shared_ptr<testkit::FakeUpdaterScript> script;
    QByteArray package;
    QJsonObject entry; // the signed entry of 2.0.0
    QByteArray index;

private:
    const Publisher *m_publisher;
    bool m_installed = false;
};

} // namespace updatetest
