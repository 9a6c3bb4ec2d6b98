// Library maintenance: verification, uninstall, retirement and removal, reconciliation, recovery of
// a damaged registry and the review list. Two cases run the library in a child process (this test
// program started with "--child"): one killed while it removes content, one with a file-size limit.
#include "packages/contentprotection.h"
#include "packages/coredataowners.h"
#include "packages/library.h"
#include "packages/librarylock.h"
#include "packages/manifestsignature.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvanel::packages;
using testkit::PackageFile;

namespace {

// Status texts that reviewItems reports, compared word for word through describeItem, so any
// change to the library's wording must be matched here.
const QString kUnregistered = QStringLiteral("Unregistered content; review before removing");
const QString kRetired = QStringLiteral("Retired content preserved");
const QString kStaging = QStringLiteral("Staging files; review after installation finishes");

// A game's files: its definition and a payload of the given size.
QList<PackageFile> gameFilesOf(qsizetype payloadBytes)
{
    // The payload is made of 'g' bytes. The uninstall and reconcile cases overwrite it with the
    // same number of 'h' bytes, so the size stays the same and only the checksum shows the change.
    return {{"game.json", "{\"title\":\"A game\"}", false}, {"data/disk.bin", QByteArray(payloadBytes, 'g'), false}};
}

// The tests rely on the default native id "abc_de" giving the package id game.abc-de, under which
// writeRecords files the record and uninstall and verifyPackage look it up.
QJsonObject gameManifestFor(const QString &nativeGameId, const QList<PackageFile> &files)
{
    return testkit::gameManifest(files, nativeGameId);
}

// What a review item says, in a form that compares regardless of the file system's order.
QSet<QString> describe(const QVariantList &items)
{
    // A set drops the order in which the library walks the file system. It also merges two
    // identical items into one line, so a duplicate item cannot be caught here.
    QSet<QString> lines;
    for (const QVariant &item : items) {
        const QVariantMap map = item.toMap();
        lines.insert(map.value("packageId").toString() + " | " + map.value("status").toString() + " | "
                     + map.value("path").toString() + " | " + map.value("url").toString());
    }
    return lines;
}

QString describeItem(const QString &packageId, const QString &status, const QString &path)
{
    // The expected url is the file URL of the same path, so an item matches only if reviewItems
    // reports both its path and its URL consistently.
    return packageId + " | " + status + " | " + path + " | " + QUrl::fromLocalFile(path).toString();
}

// Runs this test program as a child ("--child <task> <arguments>"); returns its standard output.
struct ChildRun
{
    // Stays NormalExit only if the child returns on its own. A SIGKILL, or the kill after the
    // timeout, reads as CrashExit.
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray output;
};

ChildRun runChild(const QStringList &arguments)
{
    QProcess child;
    // The child's standard error goes to this process's standard error, so output captures only
    // the child's standard output, where runChildTask prints a failure message.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "--child" becomes argv[1], which main checks before any Qt test setup runs.
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + arguments);
    ChildRun run;
    // Waits up to 120000 ms, two minutes. On a timeout the child is killed and reaped, so the
    // status and code read below come from a finished process.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    run.status = child.exitStatus();
    run.exitCode = child.exitCode();
    // Read only after the process has ended, so it holds everything the child wrote, such as the
    // single failure line compared in fullDiskLeavesTheRegistryAsItWas.
    run.output = child.readAllStandardOutput();
    return run;
}

} // namespace

// The signer is created once in initTestCase. Each test function gets a fresh work directory and
// Library from init, which cleanup tears down again.
class tst_LibraryMaintenance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // Empty until initTestCase generates the key pair. keys() dereferences it, so init can only
    // run after initTestCase has succeeded.
    std::optional<testkit::TestSigner> m_signer;
    // Owned by pointer so each test can get a new temporary directory. cleanup resets m_library
    // before this one, so the library is gone before its files are removed.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<Library> m_library;
    // Set only by installCore. Tests that do not install the core must not read it or m_record.
    QString m_directory; // the installed package's directory
    // The core's registry entry as read back after installCore, used as the untouched reference
    // record.
    QJsonObject m_record;

    // Key set given to every Library. The feed name "test-feed" is the one installCore signs with,
    // so a signed core can be checked against this key.
    QJsonObject keys() const { return QJsonObject{{"test-feed", m_signer->keyEntry("orvanel")}}; }

    // Only valid once init has created m_library. The file may not exist until ensureRoot or an
    // install has run.
    QString registryPath() const { return m_library->root + "/registry.json"; }

    // Writes the registry with the given active and retired records.
    void writeRecords(const QList<QJsonObject> &active, const QList<QJsonObject> &retired = {})
    {
        // Active records are keyed by their manifest's packageId. If two records share an id, the
        // later one wins.
        QJsonObject packages;
        for (const QJsonObject &record : active)
            packages[record["manifest"].toObject()["packageId"].toString()] = record;
        QJsonArray retiredArray;
        for (const QJsonObject &record : retired)
            retiredArray.append(record);
        // Starting from the current registry keeps its other fields, for example the formatVersion
        // 2 set in the uninstall case. Only packages and retired are replaced, and both are
        // replaced completely.
        QJsonObject registry = m_library->readRegistry();
        registry["packages"] = packages;
        registry["retired"] = retiredArray;
        m_library->writeRegistry(registry);
    }

    // A game placed by hand in the library root, as an install leaves it.
    QJsonObject placeGame(const QString &directoryName, qsizetype payloadBytes = 5000, const QString &nativeGameId = "abc_de")
    {
        // Places the package at objects/<packageId>/<directoryName> below the root. The returned
        // record's "path" is relative to the root, which directoryOf relies on.
        const QList<PackageFile> files = gameFilesOf(payloadBytes);
        const QJsonObject manifest = gameManifestFor(nativeGameId, files);
        return testkit::placePackage(m_library->root, "objects/" + manifest["packageId"].toString() + "/" + directoryName,
                                     manifest, files);
    }

    // Only right for records stored under the library root. The uninstall case with a separate
    // game directory builds its path from the storage root instead.
    QString directoryOf(const QJsonObject &record) const { return m_library->root + "/" + record["path"].toString(); }

    void installCore(bool sign)
    {
        const QList<PackageFile> files = testkit::coreFiles();
        const QByteArray manifest = testkit::compact(testkit::coreManifest(files));
        // An unsigned core gets an empty signature document, and the install is then confirmed by
        // the package's digest below.
        const QByteArray signature = sign ? m_signer->signatureDocument("test-feed", coreSignedText(manifest)) : QByteArray();
        const QString package = m_work->filePath("core.ocore");
        QVERIFY(testkit::writePackage(package, manifest, files, signature));
        InstallConfirmation confirmation;
        if (!sign) {
            QByteArray digest;
            // sha256sum prints the hex digest followed by the file name. left(64) keeps just the
            // 64 hex characters of a SHA-256 digest.
            QVERIFY(testkit::run("sha256sum", {package}, {}, &digest));
            confirmation = {digest.left(64), true};
        }
        m_directory = m_library->install(package, false, {}, {}, {}, {}, true, InstallPolicy::Local, std::nullopt, {},
                                         confirmation).directory;
        // Reads the record back from the registry rather than building it, so m_record holds
        // exactly what the install committed.
        m_record = m_library->readRegistry()["packages"].toObject()["orvanel.igspc"].toObject();
        // Tests that remove the content call protectContent again with false first, so removal
        // meets the content as an install leaves it.
        protectContent(m_directory, true, {}); // the tests below tamper with the content
    }

private slots:
    // Runs once before all tests. Generating a 3072-bit key is slow, so it is shared by every
    // test.
    void initTestCase()
    {
        m_signer = testkit::TestSigner::generate(m_keys.path(), 3072, "maintenance");
        // If generation fails, m_signer stays empty and the whole run stops here instead of
        // failing inside keys().
        QVERIFY(m_signer);
    }

    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        // The library root lies inside the fresh work directory. Tests that place files by hand
        // call ensureRoot first.
        m_library = std::make_unique<Library>(m_work->filePath("library"), keys());
    }

    void cleanup()
    {
        // Without this, removing the temporary directory would fail on read-only installed folders
        // and leave them behind.
        testkit::makeFoldersWritable(m_work->path()); // installed content is read-only
        m_library.reset();
        m_work.reset();
    }

    // Each row names one fault that verification() applies to a freshly installed core, and the
    // exact message verifyInstalled must throw. An empty message means the check must pass.
    void verification_data()
    {
        QTest::addColumn<bool>("signedPackage");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("untouched, signed") << true << "" << "";
        QTest::newRow("untouched, unsigned: no signature check") << false << "" << "";
        // Rewrites the readme with bytes of the same length. Compare "size changed", where a
        // different length gives the other message.
        QTest::newRow("same size, other bytes") << true << "edit" << "Installed file checksum mismatch: share/readme.txt";
        QTest::newRow("size changed") << true << "grow" << "Installed file is missing or has changed: share/readme.txt";
        QTest::newRow("file deleted") << true << "delete" << "Installed file is missing or has changed: share/readme.txt";
        QTest::newRow("extra file") << true << "extra-file" << "Unexpected installed entry: share/extra.txt";
        // An empty folder is reported as well, not only files.
        QTest::newRow("extra empty folder") << true << "extra-folder" << "Unexpected installed entry: share/empty";
        QTest::newRow("link") << true << "link" << "Unexpected installed entry: bin/link";
        QTest::newRow("FIFO beside the files") << true << "fifo-extra" << "Unexpected installed entry: share/fifo";
        // A FIFO under a declared file's name counts as a missing or changed file, not an
        // unexpected entry.
        QTest::newRow("FIFO in place of a file") << true << "fifo-declared"
                                                 << "Installed file is missing or has changed: share/readme.txt";
        // On a case-sensitive file system README.txt is a different name, so the declared readme
        // is missing. No second message reports README.txt.
        QTest::newRow("other letter case") << true << "case" << "Installed file is missing or has changed: share/readme.txt";
        QTest::newRow("manifest missing") << true << "no-manifest" << "Missing installed manifest";
        QTest::newRow("manifest rewritten") << true << "manifest" << "Installed manifest checksum mismatch";
        // Both a 0-byte and a 16385-byte signature file (one byte over 16 KiB) give the same
        // message.
        QTest::newRow("signature of 0 bytes") << true << "empty-signature" << "Installed core signature is missing or invalid";
        QTest::newRow("signature of 16385 bytes") << true << "large-signature" << "Installed core signature is missing or invalid";
        QTest::newRow("signature replaced") << true << "other-signature" << "Installed core signature changed";
        // The record keeps every other field of the signed core's record, while its manifest
        // becomes a game's.
        QTest::newRow("signature record on a game") << true << "game-record" << "Invalid installed executable signature record";
    }

    void verification()
    {
        QFETCH(bool, signedPackage);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        installCore(signedPackage);
        const QString dir = m_directory;
        QJsonObject record = m_record;
        // Each fault is applied after installCore, which left the content writable, so these
        // writes and removals succeed.
        if (fault == "edit")
            QVERIFY(testkit::writeFile(dir + "/share/readme.txt", "CORE notes\n"));
        if (fault == "grow")
            QVERIFY(testkit::writeFile(dir + "/share/readme.txt", "core notes, longer\n"));
        if (fault == "delete")
            QVERIFY(QFile::remove(dir + "/share/readme.txt"));
        if (fault == "extra-file")
            QVERIFY(testkit::writeFile(dir + "/share/extra.txt", "x"));
        if (fault == "extra-folder")
            QVERIFY(QDir().mkpath(dir + "/share/empty"));
        // A symbolic link next to the runtime, pointing at it, is still reported by its own name.
        if (fault == "link")
            QVERIFY(QFile::link(dir + "/bin/runtime", dir + "/bin/link"));
        if (fault == "fifo-extra")
            QCOMPARE(::mkfifo(QFile::encodeName(dir + "/share/fifo").constData(), 0600), 0);
        if (fault == "fifo-declared") {
            QVERIFY(QFile::remove(dir + "/share/readme.txt"));
            // The readme is removed first because mkfifo fails if the name already exists.
            QCOMPARE(::mkfifo(QFile::encodeName(dir + "/share/readme.txt").constData(), 0600), 0);
        }
        if (fault == "case")
            QVERIFY(QFile::rename(dir + "/share/readme.txt", dir + "/share/README.txt"));
        if (fault == "no-manifest")
            QVERIFY(QFile::remove(dir + "/manifest.json"));
        // A trailing space leaves the JSON meaning the same but changes the bytes, so only the
        // manifest digest check can notice.
        if (fault == "manifest")
            QVERIFY(testkit::writeFile(dir + "/manifest.json", testkit::readFile(dir + "/manifest.json") + " "));
        if (fault == "empty-signature")
            QVERIFY(testkit::writeFile(dir + "/manifest.sig.json", ""));
        if (fault == "large-signature")
            QVERIFY(testkit::writeFile(dir + "/manifest.sig.json", QByteArray(16385, ' ')));
        if (fault == "other-signature")
            QVERIFY(testkit::writeFile(dir + "/manifest.sig.json", testkit::readFile(dir + "/manifest.sig.json") + " "));
        if (fault == "game-record") {
            QJsonObject manifest = testkit::gameManifest(testkit::gameFiles());
            record["manifest"] = manifest;
            record["path"] = "objects/game.abc-de/x";
            // The game's manifest is really written at the new path and its digest stored in the
            // record, so the manifest checks pass. The failure can only come from the leftover
            // signature fields.
            QVERIFY(testkit::writeFile(m_library->root + "/objects/game.abc-de/x/manifest.json", testkit::compact(manifest)));
            record["manifestDigest"] = QString::fromLatin1(testkit::sha256Hex(testkit::compact(manifest)));
        }
        qint64 last = 0;
        // failureOf returns the thrown message, or an empty string when nothing is thrown. The
        // progress callback keeps only the last value of done.
        QCOMPARE(testkit::failureOf([&] { m_library->verifyInstalled(record, {}, [&](qint64 done, qint64) { last = done; }, false); }),
                 message);
        if (message.isEmpty())
            QCOMPARE(last, Manifest::parse(testkit::readFile(dir + "/manifest.json"), true).expandedSize);
    }

    void retiredContentIsRemovedOnlyWhenProvedUnchanged()
    {
        installCore(true);
        // Restores the installed protection, so cleanRetired must remove content in the state an
        // install leaves it in.
        protectContent(m_directory, false, {}); // as installed
        QJsonObject registry = m_library->readRegistry();
        registry["retired"] = QJsonArray{m_record};
        m_library->writeRegistry(registry);

        QJsonObject record = m_record;
        // The record is passed by reference. cleanRetired sets cleanupStarted both in this copy
        // and in the registry's retired entry before it removes anything.
        m_library->cleanRetired(record);
        QCOMPARE(record["cleanupStarted"].toBool(), true);
        QCOMPARE(m_library->readRegistry()["retired"].toArray().at(0)["cleanupStarted"].toBool(), true);
        QVERIFY(!QFileInfo::exists(m_directory));
        // Only the versioned directory is removed. The package's folder under objects stays.
        QVERIFY(QFileInfo(m_library->root + "/objects/orvanel.igspc").isDir());
    }

    void modifiedRetiredContentStays()
    {
        installCore(true);
        QVERIFY(testkit::writeFile(m_directory + "/share/readme.txt", "CORE notes\n"));
        QJsonObject registry = m_library->readRegistry();
        registry["retired"] = QJsonArray{m_record};
        m_library->writeRegistry(registry);
        QJsonObject record = m_record;
        // Verification fails before anything is marked. The record gains no cleanupStarted, and
        // the manifest and files stay in place.
        QCOMPARE(testkit::failureOf([&] { m_library->cleanRetired(record); }),
                 "Installed file checksum mismatch: share/readme.txt");
        QVERIFY(!record.contains("cleanupStarted"));
        QVERIFY(QFile::exists(m_directory + "/manifest.json"));
    }

    void interruptedRemovalResumes()
    {
        installCore(true);
        // With cleanupStarted already set, a file that is simply missing is accepted as already
        // deleted, and removeRetired finishes the job.
        QVERIFY(QFile::remove(m_directory + "/bin/runtime")); // an earlier removal got this far
        QJsonObject record = m_record;
        record["cleanupStarted"] = true;
        m_library->removeRetired(record);
        QVERIFY(!QFileInfo::exists(m_directory));

        // Installs the core again into the same library, which refreshes m_directory and m_record
        // for the second half.
        installCore(true);
        QVERIFY(testkit::writeFile(m_directory + "/share/readme.txt", "CORE notes\n"));
        record = m_record;
        record["cleanupStarted"] = true;
        // A file whose content changed is still refused, even on a resumed removal, and the
        // manifest stays.
        QCOMPARE(testkit::failureOf([&] { m_library->removeRetired(record); }), "Installed file checksum mismatch: share/readme.txt");
        QVERIFY(QFile::exists(m_directory + "/manifest.json"));
    }

    void folderWithOnlyHiddenFilesIsNotRemoved()
    {
        installCore(true);
        // Replaces the whole directory with one that holds only a hidden file.
        QVERIFY(QDir(m_directory).removeRecursively());
        QVERIFY(testkit::writeFile(m_directory + "/.leftover", "x"));
        // A directory whose only entry is a hidden file is not treated as empty and is not
        // removed. A truly empty directory, tested next, is removed.
        QCOMPARE(testkit::failureOf([&] { m_library->removeRetired(m_record); }), "Cannot remove empty retired package directory");
        QVERIFY(QDir(m_directory).removeRecursively());
        QVERIFY(QDir().mkpath(m_directory));
        m_library->removeRetired(m_record);
        QVERIFY(!QFileInfo::exists(m_directory));
    }

    void verifyPackage_data()
    {
        QTest::addColumn<QString>("packageId");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QString>("message");
        QTest::newRow("installed") << "game.abc-de" << false << "";
        QTest::newRow("not installed") << "game.other" << false << "Package is not installed";
        QTest::newRow("stopped") << "game.abc-de" << true << "Operation cancelled";
    }

    void verifyPackage()
    {
        QFETCH(QString, packageId);
        QFETCH(bool, stopped);
        QFETCH(QString, message);
        m_library->ensureRoot();
        // 2 MiB plus 100 bytes is read as two full 1 MiB chunks and one of 100 bytes: three
        // payload reports, plus at least one for game.json.
        const QJsonObject game = placeGame("abc", 2 * 1048576 + 100); // three chunks of the payload
        writeRecords({game});
        // The expected total is the manifest's expandedSize, which every report's second value
        // must equal.
        const qint64 total = Manifest::parse(testkit::compact(game["manifest"].toObject()), true).expandedSize;

        std::stop_source stop;
        // The stop is requested before the call, so the "stopped" row must throw "Operation
        // cancelled" without a successful result.
        if (stopped)
            stop.request_stop();
        QList<std::pair<qint64, qint64>> reports;
        const LibraryLock busy(m_library->root); // verification reads without the lock
        QCOMPARE(testkit::failureOf([&] {
                     m_library->verifyPackage(packageId, stop.get_token(),
                                              [&](qint64 done, qint64 all) { reports.append({done, all}); });
                 }),
                 message);
        if (!message.isEmpty())
            return;
        // At least four reports: three for the payload chunks and one for the definition. Each
        // later report must have a strictly larger done value, and the last must reach the total.
        QVERIFY(reports.size() >= 4); // one per MiB of the payload, one for the definition
        for (qsizetype i = 0; i < reports.size(); ++i) {
            QCOMPARE(reports.at(i).second, total);
            if (i > 0)
                QVERIFY(reports.at(i).first > reports.at(i - 1).first);
        }
        QCOMPARE(reports.last().first, total);
    }

    void uninstall_data()
    {
        QTest::addColumn<QString>("packageId");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("deferCleanup");
        QTest::addColumn<QString>("message");
        // Rows differ by package id, a situation applied before the call, whether cleanup is
        // deferred, and the expected failure. An empty failure means a successful uninstall.
        QTest::newRow("deferred cleanup") << "game.abc-de" << "" << true << "";
        QTest::newRow("immediate cleanup") << "game.abc-de" << "" << false << "";
        QTest::newRow("immediate cleanup of modified content") << "game.abc-de" << "modified" << false << "";
        QTest::newRow("not installed") << "game.other" << "" << true << "Package is not installed";
        QTest::newRow("invalid identifier") << "Game!" << "" << true << "Invalid package identifier: Game!";
        QTest::newRow("folder of another package") << "game.abc-de" << "foreign-manifest" << true << "Package ownership mismatch";
        QTest::newRow("another operation runs") << "game.abc-de" << "locked" << true << "Another library operation is in progress";
        QTest::newRow("game directory gone") << "game.abc-de" << "game-directory-gone" << true
                                             << "Game installation directory is unavailable";
    }

    void uninstall()
    {
        QFETCH(QString, packageId);
        QFETCH(QString, situation);
        QFETCH(bool, deferCleanup);
        QFETCH(QString, message);
        m_library->ensureRoot();

        QJsonObject game;
        QString storage = m_library->root;
        // The game is stored in a separate game directory chosen with selectGameDirectory, and its
        // record carries that storageRoot.
        if (situation == "game-directory-gone") {
            storage = m_work->filePath("games");
            QVERIFY(QDir().mkpath(storage));
            m_library->selectGameDirectory(storage);
            const QList<PackageFile> files = gameFilesOf(5000);
            game = testkit::placePackage(storage, "objects/game.abc-de/abc", gameManifestFor("abc_de", files), files);
            game["storageRoot"] = storage;
            QJsonObject registry = m_library->readRegistry();
            // The registry is raised to format version 2 before writeRecords stores the record
            // that carries storageRoot.
            registry["formatVersion"] = 2;
            m_library->writeRegistry(registry);
        } else {
            game = placeGame("abc");
        }
        writeRecords({game});
        const QString directory = storage + "/" + game["path"].toString();
        if (situation == "modified")
            QVERIFY(testkit::writeFile(directory + "/data/disk.bin", QByteArray(5000, 'h')));
        if (situation == "foreign-manifest")
            QVERIFY(testkit::writeFile(directory + "/manifest.json", R"({"packageId":"game.other"})"));
        if (situation == "game-directory-gone")
            QVERIFY(QDir(storage).removeRecursively());
        std::optional<LibraryLock> lock;
        // Holding the lock in this same process is enough to make uninstall report another
        // operation.
        if (situation == "locked")
            lock.emplace(m_library->root);
        if (situation == "modified")
            QTest::ignoreMessage(QtWarningMsg, "Uninstalled package cleanup deferred: Installed file checksum mismatch: data/disk.bin");

        const QByteArray before = testkit::readFile(registryPath());
        QCOMPARE(testkit::failureOf([&] { m_library->uninstall(packageId, deferCleanup); }), message);
        if (!message.isEmpty()) {
            // Every refusal must leave the registry byte for byte as it was.
            QCOMPARE(testkit::readFile(registryPath()), before);
            return;
        }
        const QJsonObject registry = m_library->readRegistry();
        QVERIFY(registry["packages"].toObject().isEmpty());
        const QJsonArray retired = registry["retired"].toArray();
        // A deferred cleanup and a refused immediate cleanup both leave exactly one retired
        // record, equal to the active one. The payload stays on disk.
        if (deferCleanup || situation == "modified") {
            QCOMPARE(retired.size(), 1);
            QCOMPARE(retired.at(0).toObject(), game); // cleanup never started: the mark is not set
            QVERIFY(QFile::exists(directory + "/data/disk.bin"));
        } else {
            // A successful immediate cleanup drops the retired record and the versioned directory,
            // but keeps the package folder.
            QVERIFY(retired.isEmpty());
            QVERIFY(!QFileInfo::exists(directory));
            QVERIFY(QFileInfo(m_library->root + "/objects/game.abc-de").isDir());
        }
    }

    void uninstallKeepsTheCoreUserDataOwned()
    {
        installCore(true);
        const CoreDataOwners owners(m_library->stateRoot);
        const QString ownerRecord = owners.ownerRecordPath("orvanel.igspc");
        // Removes the owner record but leaves user data beside it, as the owner record's folder
        // would hold it.
        QVERIFY(QFile::remove(ownerRecord)); // data left by a core installed before records existed
        QVERIFY(testkit::writeFile(QFileInfo(ownerRecord).path() + "/settings.json", "{}"));
        m_library->uninstall("orvanel.igspc", true);
        // Uninstalling writes a fresh owner record built from the core's manifest, so the data
        // left behind keeps an owner.
        QCOMPARE(readDataOwnerRecord(ownerRecord), makeDataOwnerRecord(m_record["manifest"].toObject()));
        QCOMPARE(m_library->readRegistry()["retired"].toArray().at(0).toObject(), m_record);
    }

    void uninstalledContentIsRemovedOnlyWhenUnchanged()
    {
        installCore(true);
        protectContent(m_directory, false, {}); // as installed
        // Immediate cleanup of unchanged content removes the directory and leaves no retired
        // record.
        m_library->uninstall("orvanel.igspc", false);
        QVERIFY(!QFileInfo::exists(m_directory));
        QVERIFY(m_library->readRegistry()["retired"].toArray().isEmpty());
    }

    void reconcile()
    {
        m_library->ensureRoot();
        const QJsonObject active = placeGame("active");
        // Same path as the active record, so reconcile must keep this retired record and its
        // folder, since the folder is in use again.
        QJsonObject sharing = active; // an older record of the folder that is active again
        sharing["installedAt"] = "2023-01-01T00:00:00Z";
        const QJsonObject unchanged = placeGame("unchanged");
        const QJsonObject modified = placeGame("modified");
        QVERIFY(testkit::writeFile(directoryOf(modified) + "/data/disk.bin", QByteArray(5000, 'h')));
        // The deleted game.json passes as part of a removal that already started, but the changed
        // payload still blocks the removal.
        QJsonObject resumed = placeGame("resumed"); // a removal that stopped half way, then content changed
        resumed["cleanupStarted"] = true;
        QVERIFY(QFile::remove(directoryOf(resumed) + "/game.json"));
        QVERIFY(testkit::writeFile(directoryOf(resumed) + "/data/disk.bin", QByteArray(5000, 'h')));
        // A stray package folder with a visible and a hidden subfolder, plus a symbolic link to
        // it, registered nowhere.
        QVERIFY(QDir().mkpath(m_library->root + "/objects/game.stray/leftover"));
        QVERIFY(QDir().mkpath(m_library->root + "/objects/game.stray/.hidden"));
        QVERIFY(QFile::link(m_library->root + "/objects/game.stray", m_library->root + "/objects/game.link"));
        writeRecords({active}, {sharing, unchanged, modified, resumed});
        // Read after writeRecords, so the expected value counts only writes made by reconcile.
        const qint64 generation = m_library->readRegistry()["generation"].toInteger();

        const QRegularExpression preserved("^Modified or occupied retired package preserved: Installed file checksum mismatch: data/disk.bin$");
        // Two "preserved" warnings: one for the modified record, one for the resumed record.
        QTest::ignoreMessage(QtWarningMsg, preserved);
        QTest::ignoreMessage(QtWarningMsg, preserved);
        // The stray leftover folder and the folders of the two preserved retired records are each
        // reported as unregistered. The hidden folder and the link are not.
        for (const char *path : {"objects/game.stray/leftover", "objects/game.abc-de/modified", "objects/game.abc-de/resumed"})
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QString("Unregistered package object preserved for review: ") + path));
        m_library->reconcile();

        const QJsonObject registry = m_library->readRegistry();
        QCOMPARE(registry["packages"].toObject()["game.abc-de"].toObject(), active);
        // Only the unchanged record is dropped, and the other retired records keep their order.
        QCOMPARE(registry["retired"].toArray(), (QJsonArray{sharing, modified, resumed}));
        // One write marked the unchanged content's cleanup, one dropped its record.
        QCOMPARE(registry["generation"].toInteger(), generation + 2);
        QVERIFY(!QFileInfo::exists(directoryOf(unchanged)));
        for (const QJsonObject &kept : {active, modified, resumed})
            QVERIFY(QFile::exists(directoryOf(kept) + "/manifest.json"));
        QVERIFY(QFileInfo(m_library->root + "/objects/game.stray/leftover").isDir());

        // Nothing left to change: nothing is written.
        const QByteArray settled = testkit::readFile(registryPath());
        // A second run repeats the same five warnings but must find nothing to write, so the
        // registry bytes stay identical.
        QTest::ignoreMessage(QtWarningMsg, preserved);
        QTest::ignoreMessage(QtWarningMsg, preserved);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unregistered package object preserved for review: "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unregistered package object preserved for review: "));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unregistered package object preserved for review: "));
        m_library->reconcile();
        QCOMPARE(testkit::readFile(registryPath()), settled);
    }

    void reconcileYieldsToAnotherHolder_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("this process") << false;
        QTest::newRow("another process") << true;
    }

    void reconcileYieldsToAnotherHolder()
    {
        QFETCH(bool, otherProcess);
        m_library->ensureRoot();
        const QJsonObject retired = placeGame("retired");
        writeRecords({}, {retired});
        const QByteArray before = testkit::readFile(registryPath());

        std::optional<LibraryLock> lock;
        QProcess holder;
        // The other holder is this test program in child mode, so the lock is held by a different
        // process.
        if (otherProcess) {
            holder.start(QCoreApplication::applicationFilePath(), {"--child", "hold-lock", m_library->root});
            // Waits for the child's "locked" line, so the lock is really held before reconcile
            // runs.
            QVERIFY(holder.waitForReadyRead(30000));
            QCOMPARE(holder.readLine(), QByteArray("locked\n"));
        } else {
            lock.emplace(m_library->root);
        }
        // Reconcile returns without throwing when the lock is held elsewhere. It leaves the
        // registry and the retired content untouched.
        m_library->reconcile();
        QCOMPARE(testkit::readFile(registryPath()), before);
        QVERIFY(QFile::exists(directoryOf(retired) + "/data/disk.bin"));
        if (otherProcess) {
            // Closing the child's standard input ends its read loop, so it releases the lock and
            // exits.
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(30000));
        }
    }

    void recoverDamagedRegistry_data()
    {
        // Every row must make readRegistry throw, so that recovery is needed.
        QTest::addColumn<QByteArray>("damaged"); // empty: a folder in its place
        const QJsonObject game = testkit::gameManifest(testkit::gameFiles());
        // A base record whose manifestDigest is 64 'a' characters. registryWith copies it for each
        // row, changing only its manifest and path.
        const QJsonObject record{{"manifest", game}, {"manifestDigest", QString(64, 'a')}, {"path", "objects/game.abc-de/old"}};
        QJsonObject aotAddon = testkit::aotAddonManifest(testkit::aotAddonFiles());
        QJsonObject contract = aotAddon["aot"].toObject();
        contract["media"] = QJsonObject();
        aotAddon["aot"] = contract;
        QJsonObject viperCore = testkit::coreManifest(testkit::coreFiles());
        viperCore["aotAbi"] = QJsonObject{{"name", "viper-native-worker"}};
        // Builds a format 1 registry with a single entry under the given id, pointing at
        // objects/<id>/x.
        const auto registryWith = [&](const QString &id, const QJsonObject &manifest) {
            QJsonObject entry = record;
            entry["manifest"] = manifest;
            entry["path"] = "objects/" + id + "/x";
            return QJsonDocument(QJsonObject{{"formatVersion", 1}, {"packages", QJsonObject{{id, entry}}}}).toJson();
        };
        QTest::newRow("not JSON") << QByteArray("{\"formatVersion\": 1,");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("packages of the wrong type") << QByteArray(R"({"formatVersion":1,"packages":[]})");
        // The entry's key game.other differs from the package id in its game manifest.
        QTest::newRow("identity refused") << registryWith("game.other", game);
        // The add-on's "aot" contract with its "media" replaced by an empty object.
        QTest::newRow("AOT contract refused") << registryWith(aotAddon["packageId"].toString(), aotAddon);
        QTest::newRow("core AOT ABI refused") << registryWith("orvanel.igspc", viperCore);
        QTest::newRow("a folder in its place") << QByteArray();
    }

    void recoverDamagedRegistry()
    {
        QFETCH(QByteArray, damaged);
        m_library->ensureRoot();
        // The placed game belongs to no record, so after recovery it must show up as unregistered
        // content.
        placeGame("old"); // installed once, now in no record
        if (damaged.isEmpty())
            QVERIFY(QDir().mkpath(registryPath() + "/inside"));
        else
            QVERIFY(testkit::writeFile(registryPath(), damaged));
        // The registry is damaged in a way that makes reading it throw, and the thrown kind is
        // reported with the "Error: " prefix.
        QVERIFY(testkit::failureWithKind([&] { m_library->readRegistry(); }).startsWith("Error: "));

        // Recovery moves the damaged file or folder aside and returns the absolute path of the
        // copy, which lies in the library root.
        const QString copy = m_library->recoverDamagedRegistry();
        QCOMPARE(QFileInfo(copy).path(), m_library->root);
        QVERIFY(QFileInfo(copy).isAbsolute());
        // The copy's name is registry.damaged- followed by groups of digits and a suffix shaped
        // like a UUID, ending in .json.
        QVERIFY2(QRegularExpression("^registry\\.damaged-\\d{8}-\\d{6}-\\d{3}-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.json$")
                     .match(QFileInfo(copy).fileName()).hasMatch(), qPrintable(copy));
        if (damaged.isEmpty())
            QVERIFY(QFileInfo(copy + "/inside").isDir());
        else
            QCOMPARE(testkit::readFile(copy), damaged);
        // After recovery the registry is a fresh empty one at generation 1, with no active or
        // retired records.
        QCOMPARE(m_library->readRegistry(), (QJsonObject{{"formatVersion", 1}, {"generation", 1}, {"packages", QJsonObject()},
                                                         {"retired", QJsonArray()}}));
        QCOMPARE(describe(m_library->reviewItems()),
                 (QSet<QString>{describeItem("game.abc-de", kUnregistered, m_library->root + "/objects/game.abc-de/old")}));
    }

    void recoveryRefusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("no registry") << "missing" << "There is no library record to recover";
        QTest::newRow("valid registry") << "valid" << "Library record is valid; no recovery is needed";
        QTest::newRow("another operation runs") << "locked" << "Another library operation is in progress";
    }

    void recoveryRefusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        m_library->ensureRoot();
        // Every situation except "missing" gets a valid registry holding one game.
        if (situation != "missing")
            writeRecords({placeGame("abc")});
        std::optional<LibraryLock> lock;
        if (situation == "locked") {
            // The registry is made unreadable, so only the held lock can explain the refusal.
            QVERIFY(testkit::writeFile(registryPath(), "damaged"));
            lock.emplace(m_library->root);
        }
        // A refusal must neither create entries in the root, such as a damaged copy, nor change
        // the registry bytes.
        const QStringList before = testkit::entriesOf(m_library->root);
        const QByteArray registry = testkit::readFile(registryPath());
        QCOMPARE(testkit::failureOf([&] { m_library->recoverDamagedRegistry(); }), message);
        QCOMPARE(testkit::entriesOf(m_library->root), before);
        QCOMPARE(testkit::readFile(registryPath()), registry);
    }

    void reviewItems()
    {
        m_library->ensureRoot();
        const QString root = m_library->root;
        const QJsonObject active = placeGame("active");
        const QJsonObject retired = placeGame("retired");
        placeGame("unregistered");
        // A staging folder, which is reported for review, next to a plain file, a hidden folder, a
        // link and a FIFO in staging, which are not.
        QVERIFY(QDir().mkpath(root + "/staging/install-a1b2c3"));
        QVERIFY(testkit::writeFile(root + "/staging/write-check-x", ""));
        QVERIFY(QDir().mkpath(root + "/staging/.hidden"));
        QVERIFY(QDir().mkpath(root + "/objects/game.abc-de/.hidden"));
        QVERIFY(QDir().mkpath(m_work->filePath("elsewhere/inside")));
        // Links that lead outside the library, in objects, in a package folder and in staging,
        // must not produce review items.
        QVERIFY(QFile::link(m_work->filePath("elsewhere"), root + "/objects/game.linked"));
        QVERIFY(QFile::link(m_work->filePath("elsewhere"), root + "/objects/game.abc-de/linked"));
        QVERIFY(QFile::link(m_work->filePath("elsewhere"), root + "/staging/linked"));
        QVERIFY(testkit::writeFile(root + "/objects/game.abc-de/file", "x"));
        QVERIFY(testkit::writeFile(root + "/objects/stray-file", "x"));
        QCOMPARE(::mkfifo(QFile::encodeName(root + "/objects/game.abc-de/fifo").constData(), 0600), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(root + "/staging/fifo").constData(), 0600), 0);
        writeRecords({active}, {retired});

        // The staging item's packageId is its folder name.
        const QSet<QString> staging{describeItem("install-a1b2c3", kStaging, root + "/staging/install-a1b2c3")};
        // The active game, hidden folders, plain files, FIFOs and links produce no items. Only the
        // retired, unregistered and staging folders do.
        QCOMPARE(describe(m_library->reviewItems()),
                 QSet<QString>({describeItem("game.abc-de", kRetired, directoryOf(retired)),
                                describeItem("game.abc-de", kUnregistered, root + "/objects/game.abc-de/unregistered")})
                     + staging);

        // A registry that does not read claims nothing.
        QVERIFY(testkit::writeFile(registryPath(), "{"));
        // With the registry unreadable, the active and retired folders are reported as
        // unregistered too.
        QCOMPARE(describe(m_library->reviewItems()),
                 QSet<QString>({describeItem("game.abc-de", kUnregistered, directoryOf(active)),
                                describeItem("game.abc-de", kUnregistered, directoryOf(retired)),
                                describeItem("game.abc-de", kUnregistered, root + "/objects/game.abc-de/unregistered")})
                     + staging);
    }

    void killedRemovalResumesAtTheNextReconcile()
    {
        // Enough files that the removal is still under way when the child's first deletion kills it.
        m_library->ensureRoot();
        QList<PackageFile> files{{"game.json", "{}", false}};
        // 4000 one-file-each parts, each holding its index as text.
        for (int i = 0; i < 4000; ++i)
            files.append({QString("data/part%1.bin").arg(i), QByteArray::number(i), false});
        const QJsonObject retired = testkit::placePackage(m_library->root, "objects/game.abc-de/big",
                                                          gameManifestFor("abc_de", files), files);
        writeRecords({}, {retired});

        // The child reconciles the library and kills itself at the first deletion in the data
        // folder. Its exit must be a crash, not a return.
        const ChildRun killed = runChild({"reconcile-until-first-deletion", m_library->root, directoryOf(retired) + "/data"});
        QCOMPARE(killed.status, QProcess::CrashExit);
        const QJsonObject marked = m_library->readRegistry()["retired"].toArray().at(0).toObject();
        // The mark was committed before the first file was deleted, so the parent's reconcile
        // knows the removal had started.
        QCOMPARE(marked["cleanupStarted"], QJsonValue(true));
        QVERIFY(QFile::exists(directoryOf(retired) + "/manifest.json")); // the manifest goes last
        // At least one part was deleted before the kill.
        QVERIFY(testkit::entriesOf(directoryOf(retired) + "/data").size() < 4000);

        // The next reconcile accepts the missing parts, because cleanupStarted is set, and
        // completes the removal.
        m_library->reconcile();
        QVERIFY(m_library->readRegistry()["retired"].toArray().isEmpty());
        QVERIFY(!QFileInfo::exists(directoryOf(retired)));
    }

    void fullDiskLeavesTheRegistryAsItWas()
    {
        m_library->ensureRoot();
        const QJsonObject game = placeGame("abc");
        writeRecords({game});
        const QByteArray before = testkit::readFile(registryPath());

        const ChildRun run = runChild({"uninstall-with-file-size-limit", m_library->root, "game.abc-de",
                                       QString::number(before.size() / 2)});
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        // The child printed the thrown message and returned 1. A clean return would give 0.
        QCOMPARE(run.output, QByteArray("Cannot commit library record\n"));
        QCOMPARE(testkit::readFile(registryPath()), before);
        // The game content is still intact after the failed uninstall.
        QCOMPARE(testkit::failureOf([&] { m_library->verifyPackage("game.abc-de", {}, {}); }), QString());
        // No temporary file whose name starts with registry.json. is left in the root.
        QVERIFY(!testkit::entriesOf(m_library->root).join(' ').contains("registry.json."));
    }
};

namespace {

// The library in a child process, for what only a separate process can show.
int runChildTask(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Drops the program path and "--child". What remains is the task name, the library root, and
    // the task's arguments.
    const QStringList arguments = application.arguments().mid(2);
    const QString task = arguments.value(0);
    // Built with an empty key set.
    const Library library(arguments.value(1), QJsonObject());
    try {
        if (task == "hold-lock") {
            // Lives until the task returns, so the lock is held while standard input stays open.
            const LibraryLock lock(library.root);
            // std::endl flushes, so the parent's waitForReadyRead sees the line at once.
            std::cout << "locked" << std::endl;
            std::string line;
            // Blocks until the parent closes the child's standard input.
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
        if (task == "reconcile-until-first-deletion") {
            // Killed the moment the removal has deleted its first file, as a power cut would.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            // Exit code 3 marks a failed watch setup, which the parent sees as a normal exit
            // instead of the expected crash.
            if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(arguments.value(2)).constData(), IN_DELETE) < 0)
                return 3;
            // The detached thread blocks in read until the first deletion event, then sends
            // SIGKILL to its own process, so the removal stops without any unwinding.
            std::thread([watch] {
                char events[4096];
                if (::read(watch, events, sizeof events) > 0)
                    ::kill(::getpid(), SIGKILL);
            }).detach();
            // Returning 0 means reconcile finished without deleting anything in the watched
            // folder. The parent then sees a normal exit and the test fails.
            library.reconcile();
            return 0;
        }
        if (task == "uninstall-with-file-size-limit") {
            // A full disk: writes past the limit fail with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            // The soft and hard limits are both set to the byte count passed by the parent.
            const rlimit limit{rlim_t(arguments.value(3).toLongLong()), rlim_t(arguments.value(3).toLongLong())};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 3;
            // Immediate cleanup, so uninstall must commit a new registry, which hits the size
            // limit.
            library.uninstall(arguments.value(2), false);
            return 0;
        }
    } catch (const std::exception &failure) {
        // The message goes to standard output, which the parent captures and compares.
        std::cout << failure.what() << std::endl;
        return 1;
    }
    // Exit code 2 means an unknown task name.
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Child mode is checked before a QCoreApplication is created, because runChildTask builds its
    // own application object.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChildTask(argc, argv);
    QCoreApplication application(argc, argv);
    tst_LibraryMaintenance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_librarymaintenance.moc"
