/*
 * Runs Library::install end to end on real package files in a temporary folder: signatures and
 * confirmation of unsigned cores, publishing into objects with read-only modes, registry records
 * and their generation count, retirement on repair, version, identity and user-data rules,
 * rechecks of inspection digests, the library lock, cancellation and cleanup after failures. A
 * signer is generated once for the test case; each test gets a fresh work folder and a Library
 * under its "library" subfolder that trusts only that signer under the name "test-feed". Request
 * gives every install argument a default so tests name only what they change, and failure()
 * returns the thrown message, empty on success.
 */
#include "packages/coredataowners.h"
#include "packages/library.h"
#include "packages/librarylock.h"
#include "packages/manifestsignature.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>


using namespace orvanel::packages;
using testkit::PackageFile;

namespace {

// The arguments of one Library::install call, with the package manager's usual choices.
struct Request
{
    QString package{};
    bool repair = false;
    std::stop_token stop{};
    ByteProgress progress{};
    PackageValidator validator{};
    QByteArray inspectedManifestDigest{};
    // On by default, so a repair keeps the replaced version in the retired list unless a test
    // turns this off.
    bool deferReplacedCleanup = true;
    InstallPolicy policy = InstallPolicy::Local;
    // Unset means the installed package is not rechecked; an empty digest stands for "nothing
    // installed at inspection".
    std::optional<QByteArray> installedDigestAtInspection{};
    QString gameInstallDirectory{};
    // By default an unsigned core is neither confirmed nor tied to a digest, so it is refused.
    InstallConfirmation confirmation{};
};

} // namespace

class tst_InstallTransaction : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // Optional because key generation can fail; initTestCase checks it before any test uses it.
    std::optional<testkit::TestSigner> m_signer;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<Library> m_library;

    // The key is trusted under the same feed name that corePackage signs with.
    QJsonObject keys() const { return QJsonObject{{"test-feed", m_signer->keyEntry("orvanel")}}; }
    QString path(const QString &relative) const { return m_work->filePath(relative); }

    InstallOutcome install(const Request &r) const
    {
        // Forwards the fields in the order of install's parameters.
        return m_library->install(r.package, r.repair, r.stop, r.progress, r.validator, r.inspectedManifestDigest,
                                  r.deferReplacedCleanup, r.policy, r.installedDigestAtInspection, r.gameInstallDirectory,
                                  r.confirmation);
    }

    QString failure(const Request &r) const
    {
        return testkit::failureOf([&] { install(r); });
    }

    // A core package of the version; signed unless told otherwise. `change` edits its manifest.
    QString corePackage(const QString &name, const QString &version, bool sign = true,
                        const std::function<void(QJsonObject &)> &change = {}) const
    {
        const QList<PackageFile> files = testkit::coreFiles();
        QJsonObject manifest = testkit::coreManifest(files, version);
        if (change)
            change(manifest);
        const QByteArray bytes = testkit::compact(manifest);
        // The signature covers coreSignedText of the manifest bytes; an unsigned package gets an
        // empty signature, which sends it down the confirmation path.
        const QByteArray signature = sign ? m_signer->signatureDocument("test-feed", coreSignedText(bytes)) : QByteArray();
        const QString file = path(name);
        // An empty path is returned if writing the package fails.
        return testkit::writePackage(file, bytes, files, signature) ? file : QString();
    }

    QString gamePackage(const QString &name, const std::function<void(QJsonObject &)> &change = {}) const
    {
        const QList<PackageFile> files = testkit::gameFiles();
        QJsonObject manifest = testkit::gameManifest(files);
        if (change)
            change(manifest);
        const QString file = path(name);
        return testkit::writePackage(file, testkit::compact(manifest), files) ? file : QString();
    }

    QJsonObject registry() const { return m_library->readRegistry(); }
    QJsonObject record(const QString &id) const { return registry()["packages"].toObject()[id].toObject(); }
    QByteArray digestOf(const QString &file) const
    {
        QByteArray out;
        // The digest comes from the external sha256sum tool, independent of the library's own
        // hashing; its first 64 characters are the hex digest, dropping the file name. The tool
        // must be on PATH.
        testkit::run("sha256sum", {file}, {}, &out);
        return out.left(64);
    }

private slots:
    void initTestCase()
    {
        m_signer = testkit::TestSigner::generate(m_keys.path(), 3072, "install");
        QVERIFY(m_signer);
    }

    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        // The library folder is not created here; refusesOtherPlatforms relies on it still being
        // absent after a refused install.
        m_library = std::make_unique<Library>(path("library"), keys());
    }

    void cleanup()
    {
        testkit::makeFoldersWritable(m_work->path()); // installed content is read-only
        // The library is destroyed before the work folder that holds it.
        m_library.reset();
        m_work.reset();
    }

    // A power loss must never leave a recorded package with empty or short files: every extracted
    // file and folder is flushed while still staged, then the folders that take the published name,
    // and only then does the registry name the package.
    void contentReachesTheDiskBeforeItIsPublishedAndRecorded()
    {
        const QString package = corePackage("core.ocore", "1.2.0");
        const QString library = path("library");
        QStringList flushes;
        // Called before each flush with the path being flushed; it notes whether the package is
        // already published and already recorded at that moment.
        m_library->beforeDiskSync = [&](const QString &flushed) {
            const bool published = !QDir(library + "/objects/orvanel.igspc").isEmpty();
            const bool recorded = !record("orvanel.igspc").isEmpty();
            QString name = QDir(library).relativeFilePath(flushed);
            // Staging folder names are unique per install, so their prefix is rewritten to
            // "staged" to make the list comparable.
            name.replace(QRegularExpression("^staging/install-[^/]+"), "staged");
            flushes << name + (published ? " (published)" : "") + (recorded ? " (recorded)" : "");
        };
        const InstallOutcome result = install({.package = package});

        QStringList staged{"staged"};
        QDirIterator content(result.directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (content.hasNext())
            staged << "staged/" + QDir(result.directory).relativeFilePath(content.next());
        // One flush per staged file and folder plus the staging root, then two more after
        // publishing.
        QCOMPARE(flushes.size(), staged.size() + 2);
        QStringList flushedWhileStaged = flushes.mid(0, staged.size());
        flushedWhileStaged.sort();
        staged.sort();
        QCOMPARE(flushedWhileStaged, staged);
        // The published package folder and then objects are flushed after the rename but before
        // the registry names the package.
        QCOMPARE(flushes.mid(staged.size()), QStringList({"objects/orvanel.igspc (published)", "objects (published)"}));
        QVERIFY(!record("orvanel.igspc").isEmpty());
    }

    void installsASignedCore()
    {
        const QString package = corePackage("core.ocore", "1.2.0");
        qint64 last = 0;
        const InstallOutcome result = install({.package = package, .progress = [&](qint64 done, qint64) { last = done; }});
        QVERIFY(result.changed);
        QCOMPARE(result.manifest.packageId, "orvanel.igspc");
        QVERIFY(QRegularExpression("/objects/orvanel\\.igspc/1\\.2\\.0-[0-9a-f-]{36}$").match(result.directory).hasMatch());
        // The last progress report equals the manifest's expanded size.
        QCOMPARE(last, result.manifest.expandedSize);

        const QJsonObject entry = record("orvanel.igspc");
        QCOMPARE(entry["manifest"].toObject(), result.manifest.json);
        QCOMPARE(entry["manifestDigest"].toString().toLatin1(), result.manifest.digest);
        QCOMPARE(entry["path"].toString(), "objects/orvanel.igspc/" + QFileInfo(result.directory).fileName());
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(entry["installedAt"].toString()).hasMatch());
        QCOMPARE(entry["signatureDigest"].toString().toLatin1(),
                 testkit::sha256Hex(testkit::readFile(result.directory + "/manifest.sig.json")));
        QVERIFY(!entry.contains("executableApproval"));
        // The first registry write sets generation 1.
        QCOMPARE(registry()["generation"].toInteger(), 1);
        QCOMPARE(m_library->packageDirectory(entry), result.directory);

        // Published content is protected, byte for byte what the package declared.
        QCOMPARE(testkit::modeOf(result.directory + "/bin/runtime"), mode_t(0555));
        QCOMPARE(testkit::modeOf(result.directory + "/share/readme.txt"), mode_t(0444));
        QCOMPARE(testkit::modeOf(result.directory + "/bin"), mode_t(0555));
        // verifyInstalled throws on any mismatch, so reaching the next line means the content
        // matches the record.
        m_library->verifyInstalled(entry, {}, {}, false);
        QVERIFY(testkit::entriesOf(path("library/staging")).isEmpty());
        // Installing a core also writes an ownership record for its user data.
        QVERIFY(QFile::exists(CoreDataOwners(m_library->stateRoot).ownerRecordPath("orvanel.igspc")));
    }

    void identicalReinstallChangesNothing()
    {
        const QString package = corePackage("core.ocore", "1.2.0");
        const InstallOutcome first = install({.package = package});
        const QByteArray before = testkit::readFile(path("library/registry.json"));
        const InstallOutcome again = install({.package = package});
        // Same package again: nothing changes, the registry bytes stay identical and only one
        // version folder exists.
        QVERIFY(!again.changed);
        QCOMPARE(again.directory, first.directory);
        QCOMPARE(testkit::readFile(path("library/registry.json")), before);
        QCOMPARE(testkit::entriesOf(path("library/objects/orvanel.igspc")).size(), 1);
    }

    void repairPublishesAgainAndRetires_data()
    {
        QTest::addColumn<bool>("defer");
        QTest::newRow("replaced version kept for later cleanup") << true;
        QTest::newRow("replaced version removed at once") << false;
    }

    void repairPublishesAgainAndRetires()
    {
        QFETCH(bool, defer);
        const QString package = corePackage("core.ocore", "1.2.0");
        const InstallOutcome first = install({.package = package});
        const InstallOutcome repaired = install({.package = package, .repair = true, .deferReplacedCleanup = defer});
        QVERIFY(repaired.changed);
        // A repair publishes a new folder even when the content is unchanged.
        QVERIFY(repaired.directory != first.directory);
        const QJsonArray retired = registry()["retired"].toArray();
        if (defer) {
            QCOMPARE(retired.size(), 1);
            QCOMPARE(retired.at(0)["path"].toString(), "objects/orvanel.igspc/" + QFileInfo(first.directory).fileName());
            QVERIFY(QFileInfo(first.directory).isDir());
            QCOMPARE(registry()["generation"].toInteger(), 2);
        } else {
            QVERIFY(retired.isEmpty());
            QVERIFY(!QFileInfo::exists(first.directory));
            QCOMPARE(registry()["generation"].toInteger(), 4); // record, cleanup mark, retired list
        }
        m_library->verifyInstalled(record("orvanel.igspc"), {}, {}, false);
    }

    void executableConfirmation_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("digest"); // "@" the package's own digest, "other" another file's
        QTest::addColumn<QString>("message");
        QTest::newRow("no confirmation") << false << "" << "Installing a non-official core requires explicit confirmation";
        QTest::newRow("confirmed without digest") << true << "" << "Installing a non-official core requires explicit confirmation";
        QTest::newRow("digest of another file") << true << "other" << "Package changed after confirmation; choose it again";
        QTest::newRow("digest without confirmation") << false << "@" << "Installing a non-official core requires explicit confirmation";
        QTest::newRow("confirmed with its digest") << true << "@" << "";
    }

    void executableConfirmation()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, digest);
        QFETCH(QString, message);
        const QString package = corePackage("unsigned.ocore", "1.2.0", false);
        const QByteArray archiveDigest = digestOf(package);
        // "@" uses the package's real digest, "other" a well-formed digest of something else, and
        // anything else none at all.
        InstallConfirmation confirmation{digest == "@" ? archiveDigest : (digest == "other" ? QByteArray(64, 'a') : QByteArray()),
                                         confirmed};
        // An unsigned core installs only when it is both confirmed and tied to its own archive
        // digest; a foreign digest is reported as a changed package.
        QCOMPARE(failure({.package = package, .confirmation = confirmation}), message);
        if (message.isEmpty()) {
            const QJsonObject entry = record("orvanel.igspc");
            // The approval ties the installed manifest digest to the confirmed archive digest, and
            // no signature digest is stored.
            QCOMPARE(entry["executableApproval"].toObject(),
                     QJsonObject({{"manifestDigest", entry["manifestDigest"]}, {"archiveDigest", QString::fromLatin1(archiveDigest)}}));
            QVERIFY(!entry.contains("signatureDigest"));
        } else {
            // A refused confirmation never creates the registry.
            QVERIFY(!QFile::exists(path("library/registry.json")));
        }
    }

    void executableChangedDuringInstallation_data()
    {
        QTest::addColumn<bool>("installedBefore"); // the same content is installed: the install only verifies it
        QTest::newRow("new install") << false;
        QTest::newRow("same content already installed") << true;
    }

    // A writer that holds the package open appends to it while the install reads it (here from the
    // install's own progress report): the bytes confirmed are no longer the bytes installed.
    void executableChangedDuringInstallation()
    {
        QFETCH(bool, installedBefore);
        const QString package = corePackage("unsigned.ocore", "1.2.0", false);
        const InstallConfirmation confirmation{digestOf(package), true};
        if (installedBefore)
            QVERIFY(install({.package = package, .confirmation = confirmation}).changed);
        const QJsonObject before = registry();
        const QStringList objectsBefore = QDir(path("library/objects/orvanel.igspc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

        int appended = 0;
        const ByteProgress growing = [&](qint64, qint64) {
            QFile file(package);
            // Appends a single byte on the first progress report only, so the archive differs from
            // its confirmed digest partway through the read.
            if (appended == 0 && file.open(QIODevice::Append) && file.write("x", 1) == 1)
                ++appended;
        };
        QCOMPARE(failure({.package = package, .progress = growing, .confirmation = confirmation}),
                 "Executable package changed during installation");
        QCOMPARE(appended, 1);
        // The refused install leaves the registry, the version folders and staging exactly as they
        // were, even when the same content was already installed.
        QCOMPARE(registry(), before);
        QCOMPARE(QDir(path("library/objects/orvanel.igspc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), objectsBefore);
        QVERIFY(testkit::entriesOf(path("library/staging")).isEmpty());
    }

    void unsignedGameNeedsNoConfirmation()
    {
        const InstallOutcome result = install({.package = gamePackage("game.opkg")});
        QVERIFY(result.changed);
        // Game folders are named by 24 hex characters rather than version and UUID as core folders
        // are.
        QVERIFY(QRegularExpression("/objects/game\\.abc-de/[0-9a-f]{24}$").match(result.directory).hasMatch());
        const QJsonObject entry = record("game.abc-de");
        QVERIFY(!entry.contains("executableApproval") && !entry.contains("signatureDigest"));
        // A game install writes no ownership record for its core.
        QVERIFY(!QFileInfo::exists(CoreDataOwners(m_library->stateRoot).ownerRecordPath("orvanel.igspc")));
    }

    void versionRules_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("message");
        QTest::newRow("feed downgrade") << "1.2.0" << "1.1.0" << int(InstallPolicy::Feed) << "Release sources cannot downgrade installed packages";
        QTest::newRow("local downgrade") << "1.2.0" << "1.1.0" << int(InstallPolicy::Local) << "";
        // A pre-release of 1.3.0 still sorts above 1.2.0, so the feed accepts it as an upgrade.
        QTest::newRow("feed upgrade") << "1.2.0" << "1.3.0-rc.1" << int(InstallPolicy::Feed) << "";
        // Build metadata leaves the version equal for ordering, so different content under the
        // same version is refused.
        QTest::newRow("same version, other content") << "1.2.0" << "1.2.0+changed" << int(InstallPolicy::Local)
                                                     << "This version was already installed with different content";
    }

    void versionRules()
    {
        QFETCH(QString, installed);
        QFETCH(QString, offered);
        QFETCH(int, policy);
        QFETCH(QString, message);
        install({.package = corePackage("old.ocore", installed)});
        QCOMPARE(failure({.package = corePackage("new.ocore", offered), .policy = InstallPolicy(policy)}), message);
        // After a refusal the registry still holds the installed version.
        QCOMPARE(record("orvanel.igspc")["manifest"].toObject()["packageVersion"].toString(), message.isEmpty() ? offered : installed);
    }

    void userDataFormats()
    {
        install({.package = corePackage("v1.ocore", "1.2.0")});
        const auto newSchema = [](QJsonObject &m) { m["dataSchemas"] = QJsonObject{{"settings", 2}, {"input", 1}, {"game-state", 1}}; };
        const QString update = corePackage("v2.ocore", "1.3.0", true, newSchema);
        // The owner record written by 1.2.0 describes the old data formats, so the new schemas are
        // refused against it.
        QCOMPARE(failure({.package = update}),
                 "This core cannot use the existing user data: owner or data format differs; a supported migration is required");
        QVERIFY(QFile::remove(CoreDataOwners(m_library->stateRoot).ownerRecordPath("orvanel.igspc")));
        // Even without an owner record the schemas differ from the installed core's, so the update
        // is still refused; only the first version folder remains.
        QCOMPARE(failure({.package = update}), "This core changes its user-data formats; a supported migration is required");
        QCOMPARE(testkit::entriesOf(path("library/objects/orvanel.igspc")).size(), 1);
    }

    void identityRules()
    {
        install({.package = gamePackage("game.opkg")});
        // A different package id with the same game content is refused as a second owner.
        QCOMPARE(failure({.package = gamePackage("clone.opkg", [](QJsonObject &m) { m["packageId"] = "game.clone"; })}),
                 "Another package already owns this identity");
        QCOMPARE(failure({.package = gamePackage("native.opkg", [](QJsonObject &m) { m["nativeGameId"] = "abc-de"; })}),
                 "Package update changes its native game identity");
        // An assets manifest under the game's package id is refused because the kind of installed
        // package would change.
        QCOMPARE(failure({.package = gamePackage("kind.opkg", [](QJsonObject &m) {
                     m = testkit::assetsManifest(testkit::gameFiles());
                     m["packageId"] = "game.abc-de";
                 })}),
                 "Package update changes its installed identity");
    }

    void coreUpdateMustKeepCompatibleGames()
    {
        install({.package = corePackage("v1.ocore", "1.2.0")});
        install({.package = gamePackage("fits.opkg", [](QJsonObject &m) {
            m["name"] = "Fitting game";
            m["requires"] = QJsonObject{{"maxCoreVersionExclusive", "1.3.0"}};
        })});
        install({.package = gamePackage("old.opkg", [](QJsonObject &m) {
            m["packageId"] = "game.old";
            m["nativeGameId"] = "old";
            m["gameId"] = "igspc.old";
            // This game is already outside every core version, so it must not block a core update.
            m["requires"] = QJsonObject{{"maxCoreVersionExclusive", "1.0.0"}}; // already incompatible
        })});
        // 1.3.0 breaks the fitting game, whose range ends before 1.3.0, and is refused with that
        // game's reason.
        QCOMPARE(failure({.package = corePackage("v13.ocore", "1.3.0")}),
                 "Fitting game: This core exceeds the game's supported version range");
        // 1.2.1 is still below 1.3.0, so the update goes through.
        QCOMPARE(failure({.package = corePackage("v121.ocore", "1.2.1")}), QString());
    }

    void inspectionMustStillHold()
    {
        const QString package = gamePackage("game.opkg");
        // An inspected digest that differs from the package's own is refused.
        QCOMPARE(failure({.package = package, .inspectedManifestDigest = QByteArray(64, '0')}),
                 "Package changed after inspection; choose it again");
        // A digest of an installed package is given although nothing is installed, so the recheck
        // fails.
        QCOMPARE(failure({.package = package, .installedDigestAtInspection = QByteArray(64, '0')}),
                 "Installed package changed after inspection; choose it again");
        // An empty digest matches "nothing installed", and the install succeeds.
        QCOMPARE(failure({.package = package, .installedDigestAtInspection = QByteArray()}), QString());
    }

    void refusesOtherPlatforms()
    {
        const QString package = corePackage("other.ocore", "1.2.0", true, [](QJsonObject &m) {
            m["target"] = QJsonObject{{"os", "windows"}, {"arch", "x86_64"}};
        });
        QCOMPARE(failure({.package = package}), "This core package is for another platform");
        // The platform is refused before the library folder is even created.
        QVERIFY(!QFileInfo::exists(path("library")));
    }

    void busyLibraryIsRefusedAtOnce()
    {
        // The root must exist before the lock can be taken there.
        m_library->ensureRoot();
        const LibraryLock holder(m_library->root);
        // A held lock refuses the install at once instead of waiting.
        QCOMPARE(failure({.package = gamePackage("game.opkg")}), "Another library operation is in progress");
    }

    void refusedValidationLeavesNothingBehind()
    {
        const QString package = corePackage("core.ocore", "1.2.0");
        QString staged;
        const QString message = failure({.package = package, .validator = [&](const Manifest &manifest, const QString &dir, std::stop_token) {
            staged = dir;
            QCOMPARE(manifest.packageId, "orvanel.igspc");
            QCOMPARE(testkit::modeOf(dir + "/bin/runtime"), mode_t(0555)); // validated content is already protected
            // Throwing from the validator aborts the install with the validator's own message.
            throw Error("The core refused this package");
        }});
        QCOMPARE(message, "The core refused this package");
        QVERIFY(staged.startsWith(path("library/staging/install-")));
        // The staged folder is removed, and nothing is published, recorded or claimed as data
        // owner.
        QVERIFY(!QFileInfo::exists(staged));
        QVERIFY(testkit::entriesOf(path("library/staging")).isEmpty());
        QVERIFY(testkit::entriesOf(path("library/objects")).isEmpty());
        QVERIFY(!QFile::exists(path("library/registry.json")));
        QVERIFY(!QFile::exists(CoreDataOwners(m_library->stateRoot).ownerRecordPath("orvanel.igspc")));
    }

    void failedRegistryWriteKeepsThePreviousVersion()
    {
        const InstallOutcome first = install({.package = corePackage("v1.ocore", "1.2.0")});
        // Removing the owner record makes the second install claim a new one, which the failure
        // must then withdraw.
        QVERIFY(QFile::remove(CoreDataOwners(m_library->stateRoot).ownerRecordPath("orvanel.igspc")));
        const QByteArray before = testkit::readFile(path("library/registry.json"));
        // The validator runs after the checks and before the publish; put a folder where the registry
        // must be written, so the write after the rename fails.
        const QString message = failure({.package = corePackage("v2.ocore", "1.2.1"), .validator = [&](const Manifest &, const QString &, std::stop_token) {
            QVERIFY(QFile::rename(path("library/registry.json"), path("saved-registry.json")));
            QVERIFY(QDir().mkpath(path("library/registry.json")));
        }});
        QCOMPARE(message, "Cannot write library record");
        QVERIFY(QDir().rmdir(path("library/registry.json")));
        QVERIFY(QFile::rename(path("saved-registry.json"), path("library/registry.json")));
        QCOMPARE(testkit::readFile(path("library/registry.json")), before);
        // Only the first version's folder remains: the newly published folder is taken back after
        // the failed write.
        QCOMPARE(testkit::entriesOf(path("library/objects/orvanel.igspc")), QStringList({QFileInfo(first.directory).fileName()}));
        QVERIFY(testkit::entriesOf(path("library/staging")).isEmpty());
        m_library->verifyInstalled(record("orvanel.igspc"), {}, {}, false);
        // The ownership record the failed install claimed went with it.
        QVERIFY(!QFile::exists(CoreDataOwners(m_library->stateRoot).ownerRecordPath("orvanel.igspc")));
    }

    void gamesInAGameInstallationDirectory()
    {
        QVERIFY(QDir().mkpath(path("games")));
        // Selecting the folder marks it as a game folder; installing into an unmarked folder fails
        // on reading the marker.
        m_library->selectGameDirectory(path("games"));
        // The trailing slash still yields a storage root without it, as the next checks show.
        const InstallOutcome result = install({.package = gamePackage("game.opkg"), .gameInstallDirectory = path("games") + "/"});
        QVERIFY(result.directory.startsWith(path("games/objects/game.abc-de/")));
        // Records with their own storage root raise the registry to format version 2.
        QCOMPARE(registry()["formatVersion"].toInt(), 2);
        QCOMPARE(record("game.abc-de")["storageRoot"].toString(), path("games"));
        QVERIFY(testkit::entriesOf(path("games/staging")).isEmpty());
        // An update stays where the game is.
        const InstallOutcome repaired = install({.package = gamePackage("game.opkg"), .repair = true});
        QVERIFY(repaired.directory.startsWith(path("games/objects/game.abc-de/")));

        QVERIFY(QDir().mkpath(path("unmarked")));
        QCOMPARE(failure({.package = gamePackage("other.opkg", [](QJsonObject &m) {
                              m["packageId"] = "game.other";
                              m["nativeGameId"] = "other";
                              m["gameId"] = "igspc.other";
                          }),
                          .gameInstallDirectory = path("unmarked")}),
                 "Cannot read library record: " + path("unmarked/.orvanel-games.json"));
    }

    void stopDuringExtractionCleansUp()
    {
        std::stop_source stop;
        // The first progress report asks for a stop, so cancellation happens during extraction.
        const QString message = failure({.package = gamePackage("game.opkg"), .stop = stop.get_token(),
                                          .progress = [&](qint64, qint64) { stop.request_stop(); }});
        QCOMPARE(message, "Operation cancelled");
        // Cancelling clears staging and publishes nothing.
        QVERIFY(testkit::entriesOf(path("library/staging")).isEmpty());
        QVERIFY(testkit::entriesOf(path("library/objects")).isEmpty());
    }

    void freeSpaceRule_data()
    {
        QTest::addColumn<qint64>("available");
        QTest::addColumn<bool>("room");
        const qint64 expanded = 1000;
        // Room means the expanded size plus 16 MiB: 1000 + 16777216 = 16778216 bytes is just
        // enough.
        QTest::newRow("expanded + 16 MiB") << expanded + 16777216 << true;
        QTest::newRow("one byte less") << expanded + 16777215 << false;
        // An unknown volume size (-1) does not block the install.
        QTest::newRow("unknown volume") << qint64(-1) << true;
    }

    void freeSpaceRule()
    {
        QFETCH(qint64, available);
        QFETCH(bool, room);
        QCOMPARE(hasRoomForPackage(available, 1000), room);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication without a GUI for these tests.
QTEST_GUILESS_MAIN(tst_InstallTransaction)
#include "tst_installtransaction.moc"
