// The updater framework of the portable folder layout: check, download, pending across managers,
// and an apply that waits for the program, swaps the folders and restarts it, with real processes.
#include "platform/updatemanager.h"
#include "platform/versionmanifest.h"

#include "fakeupdatemanager.h"
#include "packagetestkit.h"

#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::platform;

namespace {

// The source reads the release list named "releases.<channel>.json"; publish writes that file, and
// check asserts that it is the only one requested.
const QString kChannel = QStringLiteral("linux-x64-stable");

// Versions are compared part by part as integers, and a missing part counts as 0. For example,
// "1.10.0" against "1.9.0" compares 10 with 9 and returns 1, so 1.10.0 is higher, and "1.2" equals
// "1.2.0". The exception text is the message checkFailures expects for "one.two".
int compareDotted(const QString &a, const QString &b)
{
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        bool ok = true;
        const int l = i < left.size() ? left.at(i).toInt(&ok) : 0;
        // Only the parts of a are checked; a part of b that is not a number reads as 0.
        if (!ok)
            throw std::runtime_error("Unreadable version " + a.toStdString());
        const int r = i < right.size() ? right.at(i).toInt() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

// Builds one entry of the release list. Its digest and size come from content or, by default, from
// the text "package <version>", the same bytes publish writes as the package file, so a download
// of a published asset matches its record.
QJsonObject assetJson(const QString &version, const QString &type = QStringLiteral("Full"),
                      const QString &packageId = QStringLiteral("Orvanel"), const QByteArray &content = QByteArray())
{
    // isNull tells the default apart from an empty array that was passed on purpose.
    const QByteArray bytes = content.isNull() ? "package " + version.toUtf8() : content;
    return QJsonObject{{"PackageId", packageId}, {"Version", version}, {"Type", type},
                       {"FileName", QStringLiteral("Orvanel-%1-%2.nupkg").arg(version, type.toLower())},
                       {"SHA256", QString::fromLatin1(testkit::sha256Hex(bytes))}, {"Size", double(bytes.size())}};
}

// Wraps the assets under an "Assets" key as compact JSON, the shape the release list uses.
QByteArray listOf(const QJsonArray &assets)
{
    return testkit::compact(QJsonObject{{"Assets", assets}});
}

// A release folder the source callbacks read: the lists and the packages.
struct ReleaseFolder
{
    // The folder that holds the release lists and packages the callbacks read.
    QString path;
    // Every requested list name is recorded, including requests made while feedFails is set.
    QStringList feedRequests;
    QList<QPair<QString, QString>> downloads; // file name, target
    // Makes the feed callback return nullopt, which checkFailures expects to be reported as
    // "Cannot read the release list".
    bool feedFails = false;
    bool downloadFails = false;
    QByteArray overrideContent; // written instead of the package when set

    // The callbacks capture this, so they read the folder's flags and record into it at the moment
    // each one is called, and the ReleaseFolder must outlive the source.
    std::shared_ptr<UpdateSource> source()
    {
        QString error;
        return createUpdateSource(
            [this](const QString &name) -> std::optional<QByteArray> {
                feedRequests << name;
                if (feedFails)
                    return std::nullopt;
                return testkit::readFile(QDir(path).filePath(name));
            },
            [this](const UpdaterAsset &asset, const QString &target, const UpdateSource::ReportProgress &report) {
                // The request is recorded before the failure check, so a failing download still
                // shows up in downloads.
                downloads.append({asset.fileName, target});
                if (downloadFails)
                    return false;
                // Progress is reported once at 40; downloadIsPendingAcrossManagers expects 0, 40
                // and 100, so the manager adds the start and the end itself.
                report(40);
                const QByteArray content =
                    overrideContent.isNull() ? testkit::readFile(QDir(path).filePath(asset.fileName)) : overrideContent;
                // The callback succeeds when the write succeeds, whether it wrote the package or
                // overrideContent.
                return testkit::writeFile(target, content);
            },
            &error);
    }
};

} // namespace

class tst_UpdateManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Holds the paths of the layout writeLayout builds; tests change files through it.
    UpdateLocator m_locator;
    ReleaseFolder m_releases;

    // Builds the layout under Orvanel: current/sq.version naming the given version and a copy of
    // the built Update program. The locator points at these, with packages kept under
    // cache/app-packages.
    void writeLayout(const QString &version)
    {
        const QString current = m_folder->filePath("Orvanel/current");
        QVERIFY(QDir().mkpath(current));
        QVERIFY(testkit::writeFile(current + "/sq.version", versionManifestBytes({"Orvanel", version, "orvanel"})));
        // init calls this on a fresh temporary folder each time, so the copy succeeds; QFile::copy
        // fails when the target already exists.
        QVERIFY(QFile::copy(ORVANEL_BINARY_DIR "/bin/Update", m_folder->filePath("Orvanel/Update")));
        m_locator = UpdateLocator{m_folder->filePath("Orvanel"), m_folder->filePath("Orvanel/Update"),
                                  m_folder->filePath("cache/app-packages"), current + "/sq.version", current, true};
    }

    // Writes the channel's list, and for each asset a package file holding "package <version>",
    // which matches the digest and size that assetJson computes by default.
    void publish(const QJsonArray &assets)
    {
        QVERIFY(testkit::writeFile(QDir(m_releases.path).filePath("releases." + kChannel + ".json"), listOf(assets)));
        for (const QJsonValue &asset : assets) {
            const QString version = asset["Version"].toString();
            QVERIFY(testkit::writeFile(QDir(m_releases.path).filePath(asset["FileName"].toString()),
                                       "package " + version.toUtf8()));
        }
    }

    // On failure the error is logged and a null pointer is returned, so the caller's next check or
    // call fails.
    std::unique_ptr<UpdateManager> manager(UpdateOptions options = UpdateOptions{kChannel, false, 0, compareDotted})
    {
        QString error;
        std::unique_ptr<UpdateManager> created =
            createUpdateManager(m_releases.source(), options, m_locator, &error);
        if (!created)
            qWarning() << error;
        return created;
    }

private slots:
    // Each test gets a fresh temporary folder, an empty ReleaseFolder and a layout installed at
    // 1.0.0.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        // Clears the flags, records and overrideContent left by the previous test.
        m_releases = ReleaseFolder();
        m_releases.path = m_folder->filePath("releases");
        QVERIFY(QDir().mkpath(m_releases.path));
        writeLayout("1.0.0");
    }

    // Deleting the temporary folder removes everything the test wrote.
    void cleanup() { m_folder.reset(); }

    void creationRefusals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        // Each row breaks one input of createUpdateManager and expects the matching message.
        QTest::newRow("no source") << "source" << "Update source is required";
        QTest::newRow("no version order") << "order" << "Update options require a version order";
        QTest::newRow("no channel") << "channel" << "Update channel is required";
        QTest::newRow("no locator outside a layout") << "locator" << "Application is not installed in an update layout";
        QTest::newRow("no version manifest") << "manifest" << "Cannot read version manifest";
        QTest::newRow("unreadable version manifest") << "garbage" << "Invalid version manifest";
    }

    void creationRefusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        std::shared_ptr<UpdateSource> source = m_releases.source();
        UpdateOptions options{kChannel, false, 0, compareDotted};
        std::optional<UpdateLocator> locator = m_locator;
        if (change == u"source")
            source.reset();
        else if (change == u"order")
            options.compareVersions = {};
        else if (change == u"channel")
            options.explicitChannel.clear();
        else if (change == u"locator")
            locator.reset(); // this test program does not run from a "current" folder
        else if (change == u"manifest")
            QVERIFY(QFile::remove(m_locator.manifestFile));
        else if (change == u"garbage")
            QVERIFY(testkit::writeFile(m_locator.manifestFile, "{}"));
        QString message;
        QVERIFY(!createUpdateManager(source, options, locator, &message));
        QCOMPARE(message, error);
    }

    void sourceNeedsBothCallbacks()
    {
        QString error;
        // A missing feed callback refuses the source even when the download callback is valid.
        QVERIFY(!createUpdateSource({}, [](const UpdaterAsset &, const QString &, const UpdateSource::ReportProgress &) {
            return true;
        }, &error));
        QCOMPARE(error, "Update source requires release feed and download callbacks");
    }

    void check_data()
    {
        QTest::addColumn<QJsonArray>("assets");
        QTest::addColumn<bool>("downgrade");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("base");
        const int available = int(UpdateCheck::Available);
        const int none = int(UpdateCheck::NoUpdate);
        // The highest full version by numeric order is chosen: 1.10.0 beats 1.9.0. Only this row
        // lists the installed 1.0.0, and only here is a base release expected.
        QTest::newRow("highest full above") << QJsonArray{assetJson("1.0.0"), assetJson("1.2.0"), assetJson("1.10.0"),
                                                          assetJson("1.9.0")}
                                            << false << available << "1.10.0" << true;
        // The delta at 2.0.0 is higher but is never chosen.
        QTest::newRow("deltas are never targets") << QJsonArray{assetJson("1.1.0"), assetJson("2.0.0", "Delta")} << false
                                                  << available << "1.1.0" << false;
        QTest::newRow("other packages are ignored")
            << QJsonArray{assetJson("1.1.0"), assetJson("3.0.0", "Full", "Other")} << false << available << "1.1.0" << false;
        QTest::newRow("only the installed version") << QJsonArray{assetJson("1.0.0")} << false << none << "" << false;
        QTest::newRow("only older versions") << QJsonArray{assetJson("0.9.0")} << false << none << "" << false;
        // With downgrades allowed, the highest of the older versions is chosen and marked as a
        // downgrade.
        QTest::newRow("older versions, downgrade allowed") << QJsonArray{assetJson("0.9.0"), assetJson("0.8.0")} << true
                                                           << available << "0.9.0" << false;
        QTest::newRow("empty list") << QJsonArray() << false << none << "" << false;
    }

    void check()
    {
        QFETCH(QJsonArray, assets);
        QFETCH(bool, downgrade);
        QFETCH(int, result);
        QFETCH(QString, target);
        QFETCH(bool, base);
        publish(assets);
        const std::unique_ptr<UpdateManager> updater = manager(UpdateOptions{kChannel, downgrade, 0, compareDotted});
        QVERIFY(updater);
        QCOMPARE(updater->currentVersion(), "1.0.0");
        UpdateInfo info;
        QCOMPARE(int(updater->checkForUpdates(info)), result);
        // A check reads exactly one list, the one for the configured channel.
        QCOMPARE(m_releases.feedRequests, QStringList({"releases.linux-x64-stable.json"}));
        // Without an available update, the info is not checked.
        if (result != int(UpdateCheck::Available))
            return;
        QCOMPARE(info.targetFullRelease.version, target);
        QCOMPARE(info.isDowngrade, downgrade);
        QCOMPARE(info.baseRelease.has_value(), base);
        QVERIFY(info.deltasToTarget.isEmpty());
    }

    void checkFailures_data()
    {
        QTest::addColumn<QByteArray>("list"); // null: the feed callback fails
        QTest::addColumn<QString>("error");
        QTest::newRow("feed fails") << QByteArray() << "Cannot read the release list";
        QTest::newRow("not JSON") << QByteArray("<html>") << "Invalid release list";
        QTest::newRow("no asset list") << QByteArray("{}") << "Invalid release list";
        QTest::newRow("entry not an object") << QByteArray("{\"Assets\":[1]}") << "Invalid release list";
        // Size must be a JSON number; a size given as text makes the whole list invalid.
        QTest::newRow("size as text") << QByteArray("{\"Assets\":[{\"Type\":\"Full\",\"Size\":\"1\"}]}") << "Invalid release list";
        // The message is the exception from compareDotted, so the manager reports what the version
        // order throws.
        QTest::newRow("unreadable version") << listOf({assetJson("one.two")}) << "Unreadable version one.two";
    }

    void checkFailures()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, error);
        // A null list makes the feed fail; the file is still written, but it is never read.
        m_releases.feedFails = list.isNull();
        QVERIFY(testkit::writeFile(QDir(m_releases.path).filePath("releases." + kChannel + ".json"), list));
        const std::unique_ptr<UpdateManager> updater = manager();
        UpdateInfo info;
        QCOMPARE(updater->checkForUpdates(info), UpdateCheck::Failure);
        QCOMPARE(updater->lastError(), error);
    }

    // A downloaded package stays pending across managers (and processes) until it is installed.
    void downloadIsPendingAcrossManagers()
    {
        publish({assetJson("1.2.0")});
        std::unique_ptr<UpdateManager> updater = manager();
        QVERIFY(!updater->updatePendingRestart());
        UpdateInfo info;
        QCOMPARE(updater->checkForUpdates(info), UpdateCheck::Available);
        QList<int> progress;
        QVERIFY(updater->downloadUpdates(info, [&progress](int percent) { progress << percent; }));
        // 0 and 100 come from the manager, and 40 comes from the source.
        QCOMPARE(progress, (QList<int>{0, 40, 100}));
        // The package goes into the locator's packages folder under its own file name.
        QCOMPARE(m_releases.downloads,
                 (QList<QPair<QString, QString>>{{"Orvanel-1.2.0-full.nupkg",
                                                  m_locator.packagesDirectory + "/Orvanel-1.2.0-full.nupkg"}}));
        // The pending package is the downloaded target itself.
        QCOMPARE(updater->updatePendingRestart(), info.targetFullRelease);

        updater.reset();
        // A fresh manager finds the same pending package from the files on disk, with nothing
        // carried over in memory.
        QCOMPARE(manager()->updatePendingRestart(), info.targetFullRelease);

        // Once that version is installed, nothing waits any more.
        QVERIFY(testkit::writeFile(m_locator.manifestFile, versionManifestBytes({"Orvanel", "1.2.0", "orvanel"})));
        // Once the manifest names 1.2.0, the package no longer counts as pending.
        QVERIFY(!manager()->updatePendingRestart());
    }

    void pendingNeedsTheCompletePackage()
    {
        publish({assetJson("1.2.0")});
        const std::unique_ptr<UpdateManager> updater = manager();
        UpdateInfo info;
        QCOMPARE(updater->checkForUpdates(info), UpdateCheck::Available);
        QVERIFY(updater->downloadUpdates(info, {}));
        // Five bytes no longer match the recorded size and digest, so the file stops counting as
        // pending; a removed file does not count either.
        QVERIFY(testkit::writeFile(m_locator.packagesDirectory + "/Orvanel-1.2.0-full.nupkg", "short"));
        QVERIFY(!updater->updatePendingRestart());
        QVERIFY(QFile::remove(m_locator.packagesDirectory + "/Orvanel-1.2.0-full.nupkg"));
        QVERIFY(!updater->updatePendingRestart());
    }

    void downloadFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("source fails") << "source" << "Cannot download the update package";
        // overrideContent makes the source write fewer bytes than the record's Size.
        QTest::newRow("source writes too little") << "short" << "Downloaded update package is incomplete";
        QTest::newRow("record incomplete") << "null" << "Required property SHA1 was null";
        QTest::newRow("a delta") << "delta" << "Only full packages can be downloaded";
        // A file name containing a folder part is refused.
        QTest::newRow("file name with a folder") << "path" << "Invalid package file name";
    }

    void downloadFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        publish({assetJson("1.2.0")});
        const std::unique_ptr<UpdateManager> updater = manager();
        UpdateInfo info;
        QCOMPARE(updater->checkForUpdates(info), UpdateCheck::Available);
        // Only one failure is set per row, and only after the check, so the check itself succeeds.
        m_releases.downloadFails = failure == u"source";
        if (failure == u"short")
            m_releases.overrideContent = "short";
        else if (failure == u"null")
            info.targetFullRelease.sha1 = QString();
        else if (failure == u"delta")
            info.targetFullRelease.type = "Delta";
        else if (failure == u"path")
            info.targetFullRelease.fileName = "../Orvanel.nupkg";
        QVERIFY(!updater->downloadUpdates(info, {}));
        QCOMPARE(updater->lastError(), error);
        // A failed download leaves no pending package.
        QVERIFY(!updater->updatePendingRestart());
    }

    void applyRefusals_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("record incomplete") << "null" << "Required property NotesHtml was null";
        QTest::newRow("package missing") << "package" << "Update package is missing";
        QTest::newRow("digest unreadable") << "digest" << "Invalid update package digest";
        QTest::newRow("helper missing") << "helper" << "Update program is missing";
    }

    void applyRefusals()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        publish({assetJson("1.2.0")});
        const std::unique_ptr<UpdateManager> updater = manager();
        UpdateInfo info;
        QCOMPARE(updater->checkForUpdates(info), UpdateCheck::Available);
        QVERIFY(updater->downloadUpdates(info, {}));
        // The asset is taken from the pending record after a good download; then one of its fields
        // or files is broken.
        UpdaterAsset asset = *updater->updatePendingRestart();
        if (failure == u"null")
            asset.notesHtml = QString();
        else if (failure == u"package")
            QVERIFY(QFile::remove(m_locator.packagesDirectory + "/" + asset.fileName));
        else if (failure == u"digest")
            asset.sha256 = "not a digest";
        else if (failure == u"helper")
            QVERIFY(QFile::remove(m_locator.updateExecutable));
        // Each broken input is refused with its message.
        QVERIFY(!updater->waitExitThenApplyUpdates(asset, false, true, {}));
        QCOMPARE(updater->lastError(), error);
    }

    // The whole road with real processes: the application (in its layout) checks, downloads and
    // applies, then takes a moment to exit; the helper waits for it, installs the package as the
    // new "current" and starts the new version.
    void applyWaitsSwapsAndRestarts()
    {
        // The fixture program is built with the tests and copied into current as the installed
        // program that the manifest names.
        const QString fixture = ORVANEL_BINARY_DIR "/tests/platform/updatefixtureapp";
        const QString current = m_locator.currentDirectory;
        QVERIFY(QFile::copy(fixture, current + "/orvanel-fixture"));
        QVERIFY(testkit::writeFile(current + "/sq.version", versionManifestBytes({"Orvanel", "1.0.0", "orvanel-fixture"})));

        const QByteArray program = testkit::readFile(fixture);
        // The 2.0.0 package is a zip holding a new manifest and the fixture program. Each mode is
        // shifted into the upper 16 bits, where zip's external attributes keep Unix permissions,
        // so the program keeps its executable bit, which the final check verifies.
        QVERIFY(testkit::writeZip(m_releases.path + "/Orvanel-2.0.0-full.nupkg",
                                  {{"sq.version", versionManifestBytes({"Orvanel", "2.0.0", "orvanel-fixture"}), true,
                                    0100644u << 16, false},
                                   {"orvanel-fixture", program, true, 0100755u << 16, false}}));
        // The list's digest and size must come from the real zip bytes, so the package is passed
        // to assetJson as its content.
        const QByteArray package = testkit::readFile(m_releases.path + "/Orvanel-2.0.0-full.nupkg");
        QVERIFY(testkit::writeFile(m_releases.path + "/releases." + kChannel + ".json",
                                   listOf({assetJson("2.0.0", "Full", "Orvanel", package), assetJson("1.0.0")})));

        const QString marker = m_folder->filePath("restarted");
        QProcess application;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Pointing the cache root into the test folder keeps the fixture's downloads out of the
        // user's cache.
        environment.insert("ORVANEL_CACHE_ROOT", m_folder->filePath("cache"));
        // The restarted version is expected to write its version and arguments into this file.
        environment.insert("ORVANEL_TEST_MARKER", marker);
        application.setProcessEnvironment(environment);
        application.start(current + "/orvanel-fixture", {"apply", m_releases.path, kChannel});
        QVERIFY(application.waitForFinished(60000));
        QCOMPARE(application.readAllStandardError(), QByteArray());
        // The fixture prints "handed over" and exits with code 0 while the helper carries on
        // without it.
        QCOMPARE(application.readAllStandardOutput(), QByteArray("handed over\n"));
        QCOMPARE(application.exitCode(), 0);

        // The restart happens after the application has exited, so the test polls for up to a
        // minute; on failure, the helper's Update.log is shown.
        QTRY_VERIFY2_WITH_TIMEOUT(testkit::readFile(marker) == "2.0.0 --restarted\n",
                                  testkit::readFile(m_locator.rootDirectory + "/Update.log").constData(), 60000);
        QCOMPARE(readVersionManifest(current + "/sq.version").version, "2.0.0");
        // No staging folder is left behind after the swap.
        QVERIFY(!QFileInfo::exists(m_locator.rootDirectory + "/current.staging"));
        QVERIFY(QFileInfo(current + "/orvanel-fixture").isExecutable());
    }

    // The scriptable framework calls the source as the real one does and records the apply.
    void fakeFramework()
    {
        // The script is shared with the fake installation; it sets the results and records the
        // calls.
        auto script = std::make_shared<testkit::FakeUpdaterScript>();
        script->checkResult = UpdateCheck::Available;
        script->target = assetFromJson(assetJson("1.2.0"));
        // Notes and SHA1 are set to empty strings rather than null.
        script->target.sha1 = script->target.notesMarkdown = script->target.notesHtml = "";
        script->isDowngrade = true;
        script->packagesDirectory = m_folder->filePath("fake-packages");
        publish({assetJson("1.2.0")});
        const testkit::FakeUpdaterInstallation installed(script);

        QString error;
        const std::unique_ptr<UpdateManager> fake =
            createUpdateManager(m_releases.source(), UpdateOptions{kChannel, false, 0, compareDotted}, m_locator, &error);
        QVERIFY(fake);
        // Creating the manager is counted by the script, which also keeps the locator it was
        // given.
        QCOMPARE(script->managersCreated, 1);
        QCOMPARE(script->lastLocator->rootDirectory, m_locator.rootDirectory);
        QCOMPARE(fake->currentVersion(), "1.0.0");
        UpdateInfo info;
        QCOMPARE(fake->checkForUpdates(info), UpdateCheck::Available);
        QCOMPARE(m_releases.feedRequests, QStringList({"releases.linux-x64-stable.json"}));
        // isDowngrade comes from the script, even though the options do not allow downgrades.
        QVERIFY(info.isDowngrade);
        QVERIFY(fake->downloadUpdates(info, {}));
        // The fake still calls the source's download callback, aimed at the script's packages
        // folder.
        QCOMPARE(m_releases.downloads.constFirst().second, script->packagesDirectory + "/Orvanel-1.2.0-full.nupkg");
        // Only the source's 40 is recorded, without the 0 and 100 the real manager adds.
        QCOMPARE(script->progress, (QList<int>{40}));
        QCOMPARE(fake->updatePendingRestart(), script->target);
        QVERIFY(fake->waitExitThenApplyUpdates(script->target, false, true, {"--x"}));
        QCOMPARE(script->applies.size(), 1);
        QCOMPARE(script->applies.constFirst().restartArguments, QStringList({"--x"}));

        m_releases.feedFails = true;
        // A failing feed still makes the fake's check fail.
        QCOMPARE(fake->checkForUpdates(info), UpdateCheck::Failure);
        script->createError = "Scripted refusal";
        // With createError set, the next creation fails with that text.
        QVERIFY(!createUpdateManager(m_releases.source(), UpdateOptions{kChannel, false, 0, compareDotted}, m_locator, &error));
        QCOMPARE(error, "Scripted refusal");
    }
};

QTEST_GUILESS_MAIN(tst_UpdateManager)
#include "tst_updatemanager.moc"
