// Folder batches of the package manager: which files a folder offers, one result per file in
// order, what a batch refuses, cancelling it, and the calls it keeps out while it runs.
#include "packages/manager.h"
#include "packages/packageerror.h"

#include "frontenddocumentstore.h"
#include "managerbench.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace orvanel;
using namespace orvanel::packages;
using managertest::Bench;

namespace {

// Builds the map a batch result must equal. The error defaults to an empty string, so a successful
// file is compared with an empty error rather than with a missing key.
QVariantMap result(const QString &file, bool success, const QString &error = {})
{
    return QVariantMap{{"file", file}, {"success", success}, {"error", error}};
}

} // namespace

// init() gives each slot a fresh bench, so batch files, results and hooks set on the manager never
// carry over from one test to the next.
class tst_ManagerBatch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keyFolder;
    // Generated once in initTestCase() and shared by every bench; held in an optional so a failed
    // generation can be checked before any test relies on it.
    std::optional<testkit::TestSigner> m_signer;
    std::unique_ptr<Bench> m_bench;

    // Valid only between init() and cleanup(), while the bench exists.
    Manager &manager() { return *m_bench->manager; }
    // With no name this is the batch folder itself. init() creates it, so every test can list it
    // even when no package was written into it.
    QString folder(const QString &name = {}) const { return m_bench->path("folder/" + name); }

private slots:
    void initTestCase()
    {
        m_signer = testkit::TestSigner::generate(m_keyFolder.path(), 3072, "batch");
        QVERIFY(m_signer);
    }

    void init()
    {
        m_bench = std::make_unique<Bench>(*m_signer);
        QDir().mkpath(folder());
    }

    void cleanup() { m_bench.reset(); }

    // Files only, without links or subfolders, ".opkg" in any letter case, by name regardless of case.
    void listing()
    {
        // The names differ in the letter case of both the base name and the extension, so ".OPKG"
        // and ".Opkg" must be listed as well as ".opkg".
        m_bench->game("folder/b.opkg", "bb");
        m_bench->game("folder/A.OPKG", "aa");
        m_bench->game("folder/c.Opkg", "cc");
        // A different extension keeps this package out of the listing.
        m_bench->core("folder/d.ocore");
        testkit::writeFile(folder("notes.txt"), "notes");
        // A link to an accepted package is still left out, so b.opkg appears once, not twice.
        QFile::link(folder("b.opkg"), folder("e.opkg"));
        // The listing does not descend into subfolders, so f.opkg is never offered.
        m_bench->game("folder/sub/f.opkg", "ff");
        // A folder whose name ends in ".opkg" is not a file and is skipped.
        QDir().mkpath(folder("g.opkg"));

        QSignalSpy changed(&manager(), &Manager::changed);
        // Listing only reads names and starts no batch, as batchPosition, batchResults and busy
        // show below.
        manager().inspectGameFolder(QUrl::fromLocalFile(folder()));
        QCOMPARE(manager().batchFiles(), (QStringList{folder("A.OPKG"), folder("b.opkg"), folder("c.Opkg")}));
        QCOMPARE(manager().error(), QString());
        QCOMPARE(manager().phase(), "Ready");
        QCOMPARE(manager().batchPosition(), 0);
        QVERIFY(manager().batchResults().isEmpty());
        QVERIFY(!manager().busy());
        // Exactly two change notifications for one listing; any extra emit in inspectGameFolder
        // breaks this count.
        QCOMPARE(changed.count(), 2);
    }

    void listingFailures_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("remote") << QUrl("https://example.org/games") << "Choose a readable local folder";
        QTest::newRow("missing folder") << QUrl::fromLocalFile("/nowhere/games") << "Choose a readable local folder";
        QTest::newRow("a file") << QUrl::fromLocalFile(QStringLiteral(ORVANEL_SOURCE_DIR "/CMakeLists.txt"))
                                << "Choose a readable local folder";
        // An empty URL stands for the bench folder, which holds only a core, so the folder can be
        // read but offers no .opkg file.
        QTest::newRow("no packages") << QUrl() << "No .opkg files found in this folder";
    }

    void listingFailures()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, error);
        m_bench->core("folder/core.ocore");
        manager().inspectGameFolder(url.isEmpty() ? QUrl::fromLocalFile(folder()) : url);
        QCOMPARE(manager().error(), error);
        // A failed listing leaves no batch files, so the install below has nothing to run.
        QVERIFY(manager().batchFiles().isEmpty());
        // Nothing to install.
        manager().installGameFolder();
        QVERIFY(!manager().busy());
    }

    // Each file is inspected and, when the batch admits it, installed; a failure never stops the
    // batch, and every file gets its result in order.
    void mixedFolder()
    {
        // Confirmed up front so the game files are not held back by gameDirectoryRequired.
        QVERIFY(m_bench->confirmLibraryRoot());
        m_bench->game("folder/a-game.opkg", "aa");
        m_bench->core("folder/b-core.opkg");
        // The flag chooses an official or an unofficial addon; only the official one is admitted
        // by a folder batch.
        m_bench->aotAddon("folder/c-official-addon.opkg", true);
        m_bench->aotAddon("folder/d-unofficial-addon.opkg", false);
        m_bench->assets("folder/e-assets.opkg");
        // The first 300 bytes of a whole game package give a file that fails inspection. Its error
        // text is not pinned below; it only has to be non-empty.
        QVERIFY(testkit::writeFile(folder("f-truncated.opkg"), testkit::readFile(m_bench->game("whole.opkg", "ff")).left(300)));
        m_bench->game("folder/g-game.opkg", "gg");

        manager().inspectGameFolder(QUrl::fromLocalFile(folder()));
        // All seven names end in .opkg, including the core's, so every file is listed and the
        // refusals come later, file by file.
        QCOMPARE(manager().batchFiles().size(), 7);
        int busyReadings = 0;
        int idleReadings = 0;
        // Counts each change notification by whether the manager was busy when it fired. It is
        // connected after the listing, so the listing's own notifications are not counted.
        connect(&manager(), &Manager::changed, this, [&] { ++(manager().busy() ? busyReadings : idleReadings); });
        manager().installGameFolder();
        // busy and batchActive are already set when installGameFolder returns, before any file has
        // been handled.
        QVERIFY(manager().busy());
        QVERIFY(manager().batchActive());
        QVERIFY(m_bench->idle());

        const QVariantList results = manager().batchResults();
        QCOMPARE(results.size(), 7);
        QCOMPARE(results.at(0), result(folder("a-game.opkg"), true));
        // Refused by the batch's admission rule, so the validator never sees this core.
        QCOMPARE(results.at(1), result(folder("b-core.opkg"), false, "Only game and resource packages are accepted in this folder"));
        QCOMPARE(results.at(2), result(folder("c-official-addon.opkg"), true));
        QCOMPARE(results.at(3), result(folder("d-unofficial-addon.opkg"), false,
                                       "Install non-official executable addons individually to confirm their source"));
        QCOMPARE(results.at(4), result(folder("e-assets.opkg"), true));
        QCOMPARE(results.at(5).toMap().value("success"), false);
        QVERIFY(!results.at(5).toMap().value("error").toString().isEmpty());
        QCOMPARE(results.at(6), result(folder("g-game.opkg"), true));

        // The phase is Finished with an empty error although three files failed; failures of
        // single files show only in batchResults.
        QCOMPARE(manager().phase(), "Finished");
        QCOMPARE(manager().error(), QString());
        QVERIFY(manager().preview().isEmpty());
        QCOMPARE(manager().batchPosition(), 7);
        // Only the last notification saw the manager idle, so busy never dropped between files.
        QCOMPARE(idleReadings, 1); // busy throughout, until the end
        QVERIFY(busyReadings > 7);
        // Only admitted packages reach the validator, in listing order. The core, the unofficial
        // addon and the truncated file are absent.
        QCOMPARE(m_bench->validated, (QStringList{"game.aa", "aot.game-one", "assets.abc", "game.gg"}));
        QVERIFY(m_bench->record("orvanel.igspc").isEmpty());
    }

    // Games need their folder first; nothing starts until it is chosen.
    void gamesNeedTheirDirectory()
    {
        m_bench->core("folder/a.opkg"); // looked at, but no game
        m_bench->game("folder/b.opkg", "bb");
        manager().inspectGameFolder(QUrl::fromLocalFile(folder()));
        QSignalSpy required(&manager(), &Manager::gameDirectoryRequired);
        manager().installGameFolder();
        QCOMPARE(required.count(), 1);
        // The argument is true here, where the request comes before the batch starts. Mid-batch
        // (installThatDoesNotStart) and for a single install it is false.
        QCOMPARE(required.at(0).at(0), QVariant(true));
        QVERIFY(!manager().busy());
        QVERIFY(!manager().batchActive());

        QVERIFY(m_bench->confirmLibraryRoot());
        // The same listing is installed in full once the folder is confirmed; the earlier refusal
        // kept the batch files.
        manager().installGameFolder();
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().batchResults().size(), 2);
        QCOMPARE(manager().batchResults().at(1), result(folder("b.opkg"), true));
    }

    // A file whose install does not start and leaves no error is still recorded as failed.
    void installThatDoesNotStart()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        m_bench->game("folder/a.opkg", "aa");
        m_bench->game("folder/b.opkg", "bb");
        // The first install withdraws the choice of folder, so the second asks for it again.
        manager().validator = [](const Manifest &, const QString &, std::stop_token) {
            FrontendDocumentStore().update("storage/game-installation", [](QJsonObject &document) {
                document["confirmed"] = false;
            });
        };
        manager().inspectGameFolder(QUrl::fromLocalFile(folder()));
        QSignalSpy required(&manager(), &Manager::gameDirectoryRequired);
        manager().installGameFolder();
        QVERIFY(m_bench->idle());
        QCOMPARE(required.count(), 1);
        QCOMPARE(required.at(0).at(0), QVariant(false));
        // The message is the manager's generic one, because the second install never started and
        // so set no error of its own.
        QCOMPARE(manager().batchResults(),
                 (QVariantList{result(folder("a.opkg"), true), result(folder("b.opkg"), false, "Package could not be installed")}));
    }

    // Cancelling while a file installs records it with the job's error and ends the batch; the
    // files not reached get no result.
    void cancelWhileInstalling()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        m_bench->game("folder/a.opkg", "aa");
        m_bench->game("folder/b.opkg", "bb");
        m_bench->game("folder/c.opkg", "cc");
        // Written by the validator and polled by QTRY_VERIFY on the test thread, hence atomic.
        std::atomic_bool validating = false;
        manager().validator = [&](const Manifest &manifest, const QString &, std::stop_token stop) {
            if (manifest.packageId != u"game.bb")
                return;
            validating = true;
            // Waits in 5 ms steps until cancel() requests a stop. throwIfCancelled then raises the
            // cancellation, which the job records as "Operation cancelled".
            while (!stop.stop_requested())
                QThread::msleep(5);
            throwIfCancelled(stop);
        };
        manager().inspectGameFolder(QUrl::fromLocalFile(folder()));
        manager().installGameFolder();
        // Waits up to 30 s for b.opkg's validation to begin, so the cancel lands while that file
        // installs.
        QTRY_VERIFY_WITH_TIMEOUT(validating, 30000);
        manager().cancel();
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().batchResults(),
                 (QVariantList{result(folder("a.opkg"), true), result(folder("b.opkg"), false, "Operation cancelled")}));
        // Cancelled with an empty error, unlike failed files, which leave the batch Finished.
        QCOMPARE(manager().phase(), "Cancelled");
        QCOMPARE(manager().error(), QString());
        QVERIFY(!manager().batchActive());
        QVERIFY(m_bench->record("game.bb").isEmpty());
        QVERIFY(m_bench->record("game.cc").isEmpty());
    }

    // Cancelling between files ends the batch at once with "Cancelled".
    void cancelBetweenFiles()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        m_bench->game("folder/a.opkg", "aa");
        m_bench->game("folder/b.opkg", "bb");
        manager().inspectGameFolder(QUrl::fromLocalFile(folder()));
        manager().installGameFolder();
        // Started, but the first step waits for the event loop.
        manager().cancel();
        QVERIFY(m_bench->idle());
        QVERIFY(manager().batchResults().isEmpty());
        QCOMPARE(manager().phase(), "Cancelled");
    }

    // While a batch runs, single-package calls from outside are ignored.
    void outsideCallsIgnored()
    {
        QVERIFY(m_bench->confirmLibraryRoot());
        m_bench->game("folder/a.opkg", "aa");
        m_bench->game("folder/b.opkg", "bb");
        const QString other = m_bench->core("other.ocore");
        bool released = false;
        // A non-empty reason keeps the first install waiting for maintenance. released is read
        // through the reference capture, so setting it later lets the install go on.
        manager().maintenanceBlocker = [&](const QString &) { return released ? QString() : QStringLiteral("Hold on"); };
        manager().inspectGameFolder(QUrl::fromLocalFile(folder()));
        manager().installGameFolder();
        QTRY_VERIFY(manager().waiting());
        // Snapshot of the batch's preview, compared below to show that the outside calls left it
        // as it was.
        const QVariantMap preview = manager().preview();

        manager().inspect(QUrl::fromLocalFile(other));
        manager().inspectDownload(QUrl::fromLocalFile(other), QVariantMap{{"sha256", "x"}});
        manager().installPreview();
        manager().inspectGameFolder(QUrl::fromLocalFile(m_bench->path(".")));
        manager().installGameFolder();
        manager().clearPreview();
        // The listing of the parent folder was ignored, so the batch keeps its two files.
        QCOMPARE(manager().batchFiles().size(), 2);
        QCOMPARE(manager().preview(), preview);
        QVERIFY(manager().batchActive());

        released = true;
        QVERIFY(m_bench->idle());
        QCOMPARE(manager().batchResults(), (QVariantList{result(folder("a.opkg"), true), result(folder("b.opkg"), true)}));
        QCOMPARE(manager().phase(), "Finished");
    }
};

QTEST_MAIN(tst_ManagerBatch)
#include "tst_managerbatch.moc"
