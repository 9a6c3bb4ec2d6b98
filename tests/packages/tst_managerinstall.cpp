// The install dialogue of the package manager: inspection and its preview, downloaded cores and
// their release tokens, the confirmation of unofficial executable packages, the install itself
// and everything that refuses or fails it.
#include "packages/downloadcacheaccess.h"
#include "packages/manager.h"

#include "managerbench.h"
#include "specialfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using namespace orvanel::packages;
using managertest::Bench;
using managertest::MaintenanceLog;

namespace {

// Runs sha256sum and keeps the first 64 characters, the hex digest printed before the file name.
// If the tool gives no output the result is empty.
QString sha256Of(const QString &file)
{
    QByteArray output;
    testkit::run("sha256sum", {file}, {}, &output);
    return QString::fromLatin1(output.left(64));
}

QVariantMap tokenFor(const QString &file)
{
    // A release token for the core's package id carrying this very file's digest, so the manager
    // can match the token against what is on disk.
    return QVariantMap{{"scope", "primary/stable"}, {"packageId", "orvanel.igspc"}, {"sha256", sha256Of(file)}};
}

} // namespace

class tst_ManagerInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keyFolder;
    std::optional<testkit::TestSigner> m_signer;
    std::unique_ptr<Bench> m_bench;

    Manager &manager() { return *m_bench->manager; }

    // Inspects a file offered by the release feed, whose token check answers `check`.
    bool inspectedDownload(const QString &file, const QVariantMap &token, const QString &check = {})
    {
        // The answer is captured by value, so the lambda keeps returning it after this helper
        // returns. An empty answer accepts the token.
        manager().releaseTokenCheck = [check](const QVariantMap &) { return check; };
        manager().inspectDownload(QUrl::fromLocalFile(file), token);
        // Reports only whether the inspection ended. Callers read error and phase to see whether
        // it succeeded.
        return m_bench->idle();
    }

private slots:
    void initTestCase()
    {
        m_signer = testkit::TestSigner::generate(m_keyFolder.path(), 3072, "install");
        QVERIFY(m_signer);
    }

    void init() { m_bench = std::make_unique<Bench>(*m_signer); }
    void cleanup() { m_bench.reset(); }

    // A signed core chosen by the user: the manifest and what the dialog shows of it.
    void previewOfACore()
    {
        const QString file = m_bench->core("core.ocore");
        const MaintenanceLog log(&manager());
        manager().inspect(QUrl::fromLocalFile(file));
        // Still Inspecting when inspect returns: the inspection runs as a job that finishes during
        // the bench's idle wait.
        QCOMPARE(manager().phase(), "Inspecting");
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().error(), QString());
        QCOMPARE(manager().phase(), "Ready");
        QVERIFY(manager().progressKnown());
        QCOMPARE(manager().progress(), 1.0);
        // No maintenance signals, since inspecting never enters maintenance.
        QVERIFY(log.lines.isEmpty());

        const QVariantMap preview = manager().preview();
        // The manifest digest is taken over the compact JSON form of the manifest the core was
        // built from.
        const QByteArray manifest = testkit::compact(testkit::coreManifest(testkit::coreFiles(), "1.2.0"));
        // unpackedBytes is the sum of the contents' sizes; for example, files of 10 and 20 bytes
        // give 30.
        qint64 unpacked = 0;
        for (const testkit::PackageFile &f : testkit::coreFiles())
            unpacked += f.content.size();
        QVariantMap expected = testkit::coreManifest(testkit::coreFiles(), "1.2.0").toVariantMap();
        // The fields the manager adds for a core with nothing installed: currentVersion and
        // currentManifestDigest are empty, the action is Install and the source is local.
        expected.insert({{"publisherStatus", "official"},
                         {"executableCode", true},
                         {"archiveDigest", sha256Of(file)},
                         {"manifestDigest", QString::fromLatin1(testkit::sha256Hex(manifest))},
                         {"unpackedBytes", unpacked},
                         {"currentManifestDigest", ""},
                         {"source", "local"},
                         {"currentVersion", ""},
                         {"downgrade", false},
                         {"action", "Install"},
                         {"canInstall", true},
                         {"affectedGames", QVariantList()}});
        QCOMPARE(preview, expected);
        // QVariant equality compares numbers by value, so the stored type is checked on its own.
        QCOMPARE(preview.value("unpackedBytes").metaType(), QMetaType::fromType<qint64>());
    }

    // A game is not hashed whole and carries no code.
    void previewOfAGame()
    {
        QVERIFY(m_bench->inspected(m_bench->game("game.opkg")));
        const QVariantMap preview = manager().preview();
        QCOMPARE(preview.value("publisherStatus"), "unofficial");
        QCOMPARE(preview.value("executableCode"), false);
        QCOMPARE(preview.value("archiveDigest"), "");
        QCOMPARE(preview.value("action"), "Install");
        // No core is installed in this bench, hence the notice. It does not block the install, as
        // the missing blockedReason shows.
        QCOMPARE(preview.value("dependencyNotice"), "Install the matching core to play this game");
        QVERIFY(!preview.contains("blockedReason"));
    }

    // Failures of a local inspection: refused at once, or failed by the job; no preview either way.
    void inspectionFailures_data()
    {
        QTest::addColumn<QString>("file"); // a name below the work folder, or a URL
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("job");
        // Refused before any job, so busy stays false; the other rows fail inside the job.
        QTest::newRow("remote file") << "https://example.org/core.ocore" << "Choose a local package file" << false;
        QTest::newRow("fifo") << "fifo.ocore" << "Cannot open package: %1" << true;
        QTest::newRow("folder") << "folder.opkg" << "Cannot open package: %1" << true;
        QTest::newRow("missing") << "missing.opkg" << "Cannot open package: %1" << true;
        QTest::newRow("another platform") << "windows.ocore" << "This core package is for another platform" << true;
        // Same version as the preinstalled core but with a changed name, so the content no longer
        // matches.
        QTest::newRow("same version, other content") << "other.ocore"
                                                     << "This version was already installed with different content" << true;
    }

    void inspectionFailures()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        QFETCH(bool, job);

        // Preinstalled for every row, so the "same version" row has an installed core to clash
        // with.
        m_bench->preinstall(m_bench->core("installed.ocore"));
        QUrl url(file);
        // Rows without a scheme are names under the bench's work folder, and their special file is
        // made here. A URL row is used as it stands.
        if (url.scheme().isEmpty()) {
            const QString path = m_bench->path(file);
            if (file == u"fifo.ocore")
                QVERIFY(testkit::makeNotAFile("fifo", path));
            else if (file == u"folder.opkg")
                QVERIFY(QDir().mkpath(path));
            else if (file == u"windows.ocore")
                m_bench->core(file, "1.3.0", true, [](QJsonObject &m) { m["target"] = QJsonObject{{"os", "windows"}, {"arch", "x86_64"}}; });
            else if (file == u"other.ocore")
                m_bench->core(file, "1.2.0", true, [](QJsonObject &m) { m["name"] = "Changed core"; });
            url = QUrl::fromLocalFile(path);
            // Only the "Cannot open package" rows carry the file's path in the message.
            if (error.contains("%1"))
                error = error.arg(path);
        }
        // An earlier preview goes when the next inspection starts.
        QVERIFY(m_bench->inspected(m_bench->game("game.opkg")));
        manager().inspect(url);
        // busy right after inspect tells whether a job started or the call was refused at once.
        QCOMPARE(manager().busy(), job);
        QVERIFY(manager().preview().isEmpty());
        QVERIFY(m_bench->idle(20000));
        QCOMPARE(manager().error(), error);
        QCOMPARE(manager().phase(), "Failed");
        QVERIFY(manager().preview().isEmpty());
    }

    // A core the release feed downloaded: its token, its file and its signature must all hold.
    void downloadedCores_data()
    {
        QTest::addColumn<QString>("package"); // "signed core", "unsigned core", "game"
        QTest::addColumn<QString>("token");   // "matching", "empty", "stale", "other file"
        QTest::addColumn<QString>("check");   // the token check's answer; "-" for no check at all
        QTest::addColumn<QString>("error");
        QTest::newRow("official core") << "signed core" << "matching" << "" << "";
        // With no check configured the token counts as missing, even though the token itself is
        // complete.
        QTest::newRow("no token check") << "signed core" << "matching" << "-" << "Catalog authorization is missing";
        QTest::newRow("no token") << "signed core" << "empty" << "" << "Catalog authorization is missing";
        // The check's own text is passed through unchanged as the error.
        QTest::newRow("token no longer offered") << "signed core" << "matching"
                                                 << "This core version is no longer offered; check the catalog again"
                                                 << "This core version is no longer offered; check the catalog again";
        // A digest that differs from the file's stands for a file changed after the token was
        // issued.
        QTest::newRow("file changed after download") << "signed core" << "other file" << ""
                                                     << "Downloaded core changed after authentication";
        QTest::newRow("unsigned core") << "unsigned core" << "matching" << ""
                                       << "Official core downloads require an official package signature";
        QTest::newRow("game") << "game" << "matching" << "" << "Release catalogs only distribute cores";
    }

    void downloadedCores()
    {
        QFETCH(QString, package);
        QFETCH(QString, token);
        QFETCH(QString, check);
        QFETCH(QString, error);

        const QString file = package == u"game" ? m_bench->game("download.opkg")
                                                : m_bench->core("download.ocore", "1.2.0", package == u"signed core");
        // An empty map stands for a download that carries no token at all.
        QVariantMap releaseToken = token == u"empty" ? QVariantMap() : tokenFor(file);
        if (token == u"other file")
            releaseToken["sha256"] = QString(64, u'0');
        // "-" removes the checker rather than installing one that answers.
        if (check == u"-") {
            manager().releaseTokenCheck = nullptr;
            manager().inspectDownload(QUrl::fromLocalFile(file), releaseToken);
            QVERIFY(m_bench->idle());
        } else {
            QVERIFY(inspectedDownload(file, releaseToken, check));
        }
        QCOMPARE(manager().error(), error);
        QCOMPARE(manager().phase(), error.isEmpty() ? "Ready" : "Failed");
        // A successful download inspection marks its preview's source as "feed". A failed one
        // leaves no preview, so the value is invalid.
        QCOMPARE(manager().preview().value("source"), error.isEmpty() ? QVariant("feed") : QVariant());
    }

    // A downloaded core is checked against the feed again when it is let in.
    void tokenRecheckedAtAdmission()
    {
        const QString file = m_bench->core("download.ocore");
        int checks = 0;
        // The first two calls pass and the third returns the error.
        manager().releaseTokenCheck = [&](const QVariantMap &) {
            return ++checks < 3 ? QString() : QStringLiteral("The selected release source changed; download the core again");
        };
        manager().inspectDownload(QUrl::fromLocalFile(file), tokenFor(file));
        QVERIFY(m_bench->idle());
        const MaintenanceLog log(&manager());
        manager().installPreview();
        // All three checks have run by the time installPreview returns, and the install is refused
        // without a job, as busy shows.
        QCOMPARE(checks, 3);
        QVERIFY(!manager().busy());
        QCOMPARE(manager().error(), "The selected release source changed; download the core again");
        QCOMPARE(manager().phase(), "Failed");
        // Maintenance is still entered and left around the refusal, and the operation reports
        // failure in between.
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)", "operationFinished(igspc, false)",
                                         "maintenanceChanged(igspc, false)"}));
        // The cache gate is free again, so the refused install released whatever it held.
        QVERIFY(DownloadCacheAccess::acquireExclusive());
        QVERIFY(m_bench->record("orvanel.igspc").isEmpty());
    }

    // An official downloaded core installs without a question.
    void downloadedCoreInstalls()
    {
        const QString file = m_bench->core("download.ocore");
        QVERIFY(inspectedDownload(file, tokenFor(file)));
        QSignalSpy question(&manager(), &Manager::unofficialCoreConfirmationRequired);
        manager().installPreview();
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Installed");
        QCOMPARE(question.count(), 0);
        // The validator ran exactly once, on the core's package id.
        QCOMPARE(m_bench->validated, QStringList{"orvanel.igspc"});
        // An official core's record gets no executable approval.
        QVERIFY(!m_bench->record("orvanel.igspc").contains("executableApproval"));
    }

    // Code without the publisher's signature installs only after the user confirmed this very file.
    void unofficialCoreNeedsConfirmation()
    {
        const QString file = m_bench->core("core.ocore", "1.2.0", false);
        QVERIFY(m_bench->inspected(file));
        QCOMPARE(manager().preview().value("publisherStatus"), "unofficial");
        QSignalSpy question(&manager(), &Manager::unofficialCoreConfirmationRequired);

        manager().installPreview();
        // The first argument is the confirmation token, the second the core's name.
        QCOMPARE(question.count(), 1);
        const QString first = question.at(0).at(0).toString();
        QCOMPARE(first.size(), 36);
        QCOMPARE(question.at(0).at(1).toString(), "Test core");
        QCOMPARE(manager().pendingUnofficialConfirmation(), first);
        // Asking starts nothing; the install waits for confirmUnofficialInstall.
        QVERIFY(!manager().busy());

        // A second request replaces the first; the old token, a wrong one and a refused cancel do nothing.
        manager().installPreview();
        const QString second = manager().pendingUnofficialConfirmation();
        QVERIFY(second != first);
        // The superseded token, an empty token and a cancel with the superseded token each leave
        // the current request open.
        manager().confirmUnofficialInstall(first);
        manager().confirmUnofficialInstall(QString());
        manager().cancelUnofficialInstall(first);
        QVERIFY(!manager().busy());
        QCOMPARE(manager().pendingUnofficialConfirmation(), second);

        // Only the current token starts the install, and it clears the pending value.
        manager().confirmUnofficialInstall(second);
        QVERIFY(manager().pendingUnofficialConfirmation().isEmpty());
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Installed");
        // The stored approval names the archive digest of exactly the file that was confirmed.
        QCOMPARE(m_bench->record("orvanel.igspc")["executableApproval"].toObject()["archiveDigest"].toString(), sha256Of(file));
        // The dialog still shows what was installed.
        QCOMPARE(manager().preview().value("packageVersion"), "1.2.0");
    }

    // Closing the request any other way spends its token.
    void confirmationClosed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled by the dialog") << "cancelUnofficialInstall";
        QTest::newRow("preview cleared") << "clearPreview";
        QTest::newRow("operation cancelled") << "cancel";
        QTest::newRow("new inspection") << "inspect";
        QTest::newRow("folder listed") << "inspectGameFolder";
    }

    void confirmationClosed()
    {
        QFETCH(QString, how);
        const QString file = m_bench->core("core.ocore", "1.2.0", false);
        QVERIFY(m_bench->inspected(file));
        manager().installPreview();
        const QString token = manager().pendingUnofficialConfirmation();
        QVERIFY(!token.isEmpty());
        // Each way of closing the request must report at least one change.
        QSignalSpy changed(&manager(), &Manager::changed);
        if (how == u"cancelUnofficialInstall")
            manager().cancelUnofficialInstall(token);
        else if (how == u"clearPreview")
            manager().clearPreview();
        else if (how == u"cancel")
            manager().cancel();
        else if (how == u"inspect")
            QVERIFY(m_bench->inspected(file));
        else
            manager().inspectGameFolder(QUrl::fromLocalFile(m_bench->path(".")));
        QVERIFY(changed.count() >= 1);
        QVERIFY(manager().pendingUnofficialConfirmation().isEmpty());
        // Confirming the spent token afterwards starts nothing: no record and no validation.
        manager().confirmUnofficialInstall(token);
        QVERIFY(m_bench->idle());
        QVERIFY(m_bench->record("orvanel.igspc").isEmpty());
        QVERIFY(m_bench->validated.isEmpty());
    }

    // A game installs once the user has chosen where games go.
    void gameNeedsItsDirectory()
    {
        QVERIFY(m_bench->inspected(m_bench->game("game.opkg")));
        QSignalSpy required(&manager(), &Manager::gameDirectoryRequired);
        const MaintenanceLog log(&manager());
        manager().installPreview();
        QCOMPARE(required.count(), 1);
        // For a single install the argument is false.
        QCOMPARE(required.at(0).at(0), QVariant(false));
        QVERIFY(!manager().busy());
        QVERIFY(log.lines.isEmpty());

        QVERIFY(m_bench->confirmLibraryRoot());
        QSignalSpy registryChanged(m_bench->registry.get(), &Registry::changed);
        manager().installPreview();
        // systemId is set as soon as the install is queued, before it finishes.
        QCOMPARE(manager().systemId(), "igspc");
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Installed");
        QCOMPARE(log.lines, (QStringList{"maintenanceChanged(igspc, true)", "operationFinished(igspc, true)",
                                         "maintenanceChanged(igspc, false)"}));
        QCOMPARE(m_bench->validated, QStringList{"game.abc-de"});
        QVERIFY(registryChanged.count() > 0);
        // One installed package, the game; the core it needs was never installed in this bench.
        QCOMPARE(m_bench->registry->installed().size(), 1);
    }

    // A package installed again is repaired: the core is told to verify before the maintenance.
    void repair_data()
    {
        QTest::addColumn<bool>("core");
        QTest::addColumn<bool>("asked"); // installPreview(true) rather than the preview's "Repair"
        QTest::addColumn<QString>("verification");
        // A core's repair asks for verification with an empty second argument; a game's repair
        // names the game.
        QTest::newRow("same core") << true << false << "verificationRequested(igspc, )";
        QTest::newRow("same game") << false << false << "verificationRequested(igspc, igspc.abc-de)";
        QTest::newRow("asked for") << false << true << "verificationRequested(igspc, igspc.abc-de)";
    }

    void repair()
    {
        QFETCH(bool, core);
        QFETCH(bool, asked);
        QFETCH(QString, verification);

        QVERIFY(m_bench->confirmLibraryRoot());
        const QString file = core ? m_bench->core("core.ocore") : m_bench->game("game.opkg");
        // In the "asked for" row nothing is preinstalled, so the preview says Install and only
        // installPreview(true) makes it a repair.
        if (!asked)
            m_bench->preinstall(file);
        QVERIFY(m_bench->inspected(file));
        QCOMPARE(manager().preview().value("action"), asked ? "Install" : "Repair");
        const MaintenanceLog log(&manager());
        manager().installPreview(asked);
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().phase(), "Installed");
        QCOMPARE(log.lines, (QStringList{verification, "maintenanceChanged(igspc, true)", "operationFinished(igspc, true)",
                                         "maintenanceChanged(igspc, false)"}));
    }

    // A package file replaced between inspection and install is refused, never installed.
    void fileReplacedBeforeInstall_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("error");
        QTest::newRow("unofficial core") << "unofficial core" << "Package changed after confirmation; choose it again";
        QTest::newRow("official core") << "official core" << "Package changed after confirmation; choose it again";
        QTest::newRow("game") << "game" << "Package changed after inspection; choose it again";
    }

    void fileReplacedBeforeInstall()
    {
        QFETCH(QString, package);
        QFETCH(QString, error);

        QVERIFY(m_bench->confirmLibraryRoot());
        const bool game = package == u"game";
        const QString file = game ? m_bench->game("package.opkg") : m_bench->core("package.ocore", "1.2.0", package == u"official core");
        QVERIFY(m_bench->inspected(file));
        // An unofficial package is replaced while the user is asked, the others before the install.
        const bool unofficial = package == u"unofficial core";
        if (unofficial)
            manager().installPreview();
        // Only the unofficial core has an open question, so only it has a token.
        const QString token = manager().pendingUnofficialConfirmation();
        QCOMPARE(token.isEmpty(), !unofficial);
        // Rebuilt at the same path with a changed name, so the path matches and the content does
        // not.
        QFile::remove(file);
        if (game)
            m_bench->game("package.opkg", "abc_de", [](QJsonObject &m) { m["name"] = "Another game"; });
        else
            m_bench->core("package.ocore", "1.2.0", !unofficial, [](QJsonObject &m) { m["name"] = "Another"; });
        if (unofficial)
            manager().confirmUnofficialInstall(token);
        else
            manager().installPreview();
        QVERIFY(m_bench->idle());
        // Cores are refused as changed after confirmation, the game as changed after inspection.
        QCOMPARE(manager().error(), error);
        QCOMPARE(manager().phase(), "Failed");
        QVERIFY(m_bench->library().readRegistry()["packages"].toObject().isEmpty());
    }

    // An update that would break an installed game cannot be started.
    void blockedCoreUpdate()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        m_bench->preinstall(m_bench->core("old.ocore", "1.2.0"));
        // Racer accepts only cores below 1.3.0, so the installed 1.2.0 fits and the new 1.3.0 does
        // not.
        m_bench->preinstall(m_bench->game("racer.opkg", "racer", [](QJsonObject &m) {
            m["name"] = "Racer";
            m["requires"] = QJsonObject{{"maxCoreVersionExclusive", "1.3.0"}};
        }));
        QVERIFY(m_bench->inspected(m_bench->core("new.ocore", "1.3.0")));
        QCOMPARE(manager().preview().value("canInstall"), false);
        QCOMPARE(manager().preview().value("blockedReason"), "Racer: This core exceeds the game's supported version range");
        QSignalSpy changed(&manager(), &Manager::changed);
        manager().installPreview();
        // With canInstall false, installPreview returns without even a change notification.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!manager().busy());
    }

    // Refusals of the install before anything is queued leave the status as it was.
    void installRefusals_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("error");
        QTest::newRow("update being applied") << "update" << "Application update is being applied";
        QTest::newRow("cache being cleaned") << "cleanup" << "Wait for download cache cleanup to finish";
    }

    void installRefusals()
    {
        QFETCH(QString, cause);
        QFETCH(QString, error);

        QVERIFY(m_bench->inspected(m_bench->core("core.ocore")));
        // Kept until the test ends, so the cleanup's lease is in force during installPreview. A
        // null lease means the cache was not free.
        std::shared_ptr<DownloadCacheAccess::Lease> cleanup;
        if (cause == u"update")
            manager().updateBlocker = [] { return QStringLiteral("Application update is being applied"); };
        else
            cleanup = DownloadCacheAccess::acquireExclusive();
        QVERIFY(cause == u"update" || cleanup);
        const MaintenanceLog log(&manager());
        QSignalSpy changed(&manager(), &Manager::changed);
        manager().installPreview();
        // A single notification, for the error; the preview stays for another try.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!manager().busy());
        QCOMPARE(manager().error(), error);
        QCOMPARE(manager().phase(), "Ready");
        QVERIFY(log.lines.isEmpty());
    }

    // The download cache gate: a cleanup keeps inspections out; an inspection or a pending install
    // keeps the cleanup out; between inspection and install nothing is held.
    void downloadCacheGate()
    {
        const QString file = m_bench->core("core.ocore");
        {
            // The lease ends with this block, which opens the gate for the inspection below.
            const auto cleanup = DownloadCacheAccess::acquireExclusive();
            QVERIFY(cleanup);
            manager().inspect(QUrl::fromLocalFile(file));
            QVERIFY(!manager().busy());
            QCOMPARE(manager().error(), "Wait for download cache cleanup to finish");
            QCOMPARE(manager().phase(), "Failed");
        }
        manager().inspect(QUrl::fromLocalFile(file));
        QVERIFY(manager().busy());
        QVERIFY(!DownloadCacheAccess::acquireExclusive());
        QVERIFY(m_bench->idle());
        // Free once the inspection ends. The lease returned here is a temporary dropped at the end
        // of the statement, so the gate is open again for the install.
        QVERIFY(DownloadCacheAccess::acquireExclusive());

        // Holds the install in the waiting state so its hold on the cache can be observed.
        manager().maintenanceBlocker = [](const QString &) { return QStringLiteral("Waiting for the game to exit"); };
        manager().installPreview();
        QVERIFY(manager().waiting());
        QVERIFY(!DownloadCacheAccess::acquireExclusive());
        manager().cancel();
        // Cancelling the waiting install gives up its hold on the cache.
        QVERIFY(DownloadCacheAccess::acquireExclusive());
    }

    void validatorRequired()
    {
        // With no validator the install job fails with this error and records nothing.
        manager().validator = nullptr;
        QVERIFY(m_bench->inspected(m_bench->core("core.ocore")));
        manager().installPreview();
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().error(), "Native package validation is not configured");
        QVERIFY(m_bench->record("orvanel.igspc").isEmpty());
    }

    // The run's unavailability refuses the inspection itself.
    void unavailableRun()
    {
        // The reason becomes the error unchanged, and inspect starts no job.
        manager().setUnavailableReason(QStringLiteral("Package installation is unavailable in the UI preview."));
        manager().inspect(QUrl::fromLocalFile(m_bench->core("core.ocore")));
        QVERIFY(!manager().busy());
        QCOMPARE(manager().error(), "Package installation is unavailable in the UI preview.");
        QCOMPARE(manager().phase(), "Failed");
    }
};

QTEST_MAIN(tst_ManagerInstall)
#include "tst_managerinstall.moc"
