/*
 * Exercises verifyAotPayload on AOT add-on folders written into temporary directories. Each test
 * writes the files and the compact manifest with install(), treats the manifest's SHA-256 as the
 * digest admitted by the host, and then calls verifyAotPayload with a consent flag, a core ABI, a
 * trusted key set, a host-independent flag and a stop token. The signer made in initTestCase backs
 * keys(), so every test depends on it having succeeded. The refusal tests are data-driven: each
 * row damages exactly one property of an otherwise valid add-on and compares the thrown message
 * returned by testkit::failureOf.
 */
#include "packages/aotverification.h"
#include "packages/manifestsignature.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;
using testkit::PackageFile;

namespace {

// An installed add-on: its files, its manifest and optionally its signature, written into a folder.
struct InstalledAddon
{
    // Folder the add-on was written into, as given to install().
    QString directory;
    // Exact manifest bytes written to disk; the admitted digest is taken over these bytes, not
    // over the JSON object.
    QByteArray manifest;

    // Hex SHA-256 of the written manifest. Tests capture it before tampering, so a later rewrite
    // of manifest.json no longer matches the admitted value.
    QByteArray digest() const { return testkit::sha256Hex(manifest); }
};

// Writes each file at its relative path, then manifest.json, then manifest.sig.json when a
// signature is given, and returns the folder with the manifest bytes. The results of writeFile are
// ignored here, so a failed write only shows up through later verification.
InstalledAddon install(const QString &directory, const QJsonObject &manifest, const QList<PackageFile> &files,
                       const QByteArray &signature = {})
{
    for (const PackageFile &file : files)
        testkit::writeFile(QDir(directory).filePath(file.path), file.content);
    const QByteArray bytes = testkit::compact(manifest);
    testkit::writeFile(QDir(directory).filePath("manifest.json"), bytes);
    // An empty signature means an unsigned add-on, and no signature file is created at all.
    if (!signature.isEmpty())
        testkit::writeFile(QDir(directory).filePath("manifest.sig.json"), signature);
    return {directory, bytes};
}

} // namespace

class tst_AotVerification : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // Empty until initTestCase generates the signer; keys() dereferences it unchecked.
    std::optional<testkit::TestSigner> m_signer;
    // Default core ABI; the binding tests swap in AotAbi::parse(testkit::aotAbi(1, u'c')) to force
    // a mismatch.
    const AotAbi m_coreAbi = AotAbi::parse(testkit::aotAbi());

    // Trusted key set handed to the verifier: the id "test-feed" mapped to the signer's key entry
    // for the "orvanel" scope.
    QJsonObject keys() const { return QJsonObject{{"test-feed", m_signer->keyEntry("orvanel")}}; }

private slots:
    void initTestCase()
    {
        // QVERIFY in initTestCase aborts the whole test class if the keys cannot be generated.
        m_signer = testkit::TestSigner::generate(m_keys.path(), 3072, "aot");
        QVERIFY(m_signer);
    }

    // With consent given and no signature, verification succeeds and reports the Linux worker path
    // and its hash. Both the mismatch and the signing key id stay empty.
    void verifiesAPlainWorker()
    {
        QTemporaryDir root;
        const QList<PackageFile> files = testkit::aotAddonFiles();
        const InstalledAddon addon = install(root.path(), testkit::aotAddonManifest(files), files);
        const VerifiedAotPayload result = verifyAotPayload(addon.directory, addon.digest(), true, m_coreAbi, keys(), false, {});
        QCOMPARE(result.manifest.bytes, addon.manifest);
        QCOMPARE(result.payload.os, "linux");
        QCOMPARE(result.workerPath, root.filePath("payload/linux/worker"));
        // The first entry of aotAddonFiles is the worker executable; the refusal tests replace
        // files[0] for the same reason.
        QCOMPARE(result.workerSha256, testkit::sha256Hex(files.front().content));
        QVERIFY(result.mismatch.isEmpty());
        QVERIFY(result.signingKeyId.isEmpty());
    }

    // Consent is false here, so only a valid signature from a trusted key lets the call pass. It
    // then reports the key id that signed the manifest.
    void signedAddonNeedsNoConsent()
    {
        QTemporaryDir root;
        const QList<PackageFile> files = testkit::aotAddonFiles();
        // Signs the same compact serialisation that install() writes, because the signature covers
        // exact bytes.
        const QByteArray manifest = testkit::compact(testkit::aotAddonManifest(files));
        const InstalledAddon addon = install(root.path(), testkit::aotAddonManifest(files), files,
                                             m_signer->signatureDocument("test-feed", aotAddonSignedText(manifest)));
        QCOMPARE(verifyAotPayload(addon.directory, addon.digest(), false, m_coreAbi, keys(), false, {}).signingKeyId, "test-feed");
        // The production key set does not know the test key.
        QCOMPARE(testkit::failureOf([&] { verifyAotPayload(addon.directory, addon.digest(), true, m_coreAbi, {}, false, {}); }),
                 "AOT addon signature is invalid or uses an untrusted signing key");
    }

    // Each row names one fault to inject and the exact message verifyAotPayload is expected to
    // throw.
    void refusals_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("relative directory") << "relative" << "AOT addon directory is unavailable";
        QTest::newRow("missing directory") << "missing" << "AOT addon directory is unavailable";
        QTest::newRow("directory is a link") << "linked" << "AOT addon directory is unavailable";
        QTest::newRow("manifest byte changed") << "manifest-changed" << "AOT addon manifest changed after host admission";
        QTest::newRow("no consent for unsigned code") << "no-consent" << "Unofficial AOT addon requires explicit code-execution consent";
        QTest::newRow("stray log file") << "stray" << "AOT addon contains an undeclared file";
        QTest::newRow("link to a file") << "file-link" << "AOT addon contains a redirected file";
        QTest::newRow("link to a folder") << "folder-link" << "AOT addon contains a redirected file";
        QTest::newRow("declared file deleted") << "deleted" << "AOT addon inventory is incomplete";
        QTest::newRow("file truncated") << "truncated" << "AOT addon payload size mismatch";
        QTest::newRow("byte flipped") << "flipped" << "AOT addon payload integrity check failed";
        QTest::newRow("PE in the linux payload") << "pe-worker" << "AOT payload is not a Linux x86-64 ELF executable";
        QTest::newRow("descriptor names another build") << "build-id" << "AOT executable/manifest declarations disagree";
        QTest::newRow("windows payload only") << "windows-only" << "This AOT addon has no payload for this platform";
        QTest::newRow("core binding differs") << "binding" << "The AOT addon does not match this core's worker ABI/build binding";
        QTest::newRow("stop requested") << "stop" << "AOT validation cancelled";
        QTest::newRow("front end too old") << "frontend" << "This core requires Orvanel 0.2.0 or later";
    }

    void refusals()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir work;
        const QString directory = work.filePath("addon");
        QList<PackageFile> files = testkit::aotAddonFiles();
        QJsonObject manifest = testkit::aotAddonManifest(files);
        // The worker is rebuilt from its descriptor, and the file records are regenerated so sizes
        // and hashes stay consistent. Only the format check (PE instead of ELF) or the build-id
        // comparison can then fail.
        if (fault == "pe-worker" || fault == "build-id") {
            QJsonObject descriptor = testkit::aotDescriptor(manifest, "linux");
            if (fault == "build-id")
                descriptor["buildId"] = QString(64, u'9');
            files[0].content = fault == "pe-worker" ? testkit::peWorker(descriptor) : testkit::elfWorker(descriptor);
            manifest["files"] = testkit::fileRecords(files);
        }
        // Moves the only target to Windows with a PE worker, so a Linux host finds no payload for
        // itself.
        if (fault == "windows-only") {
            testkit::editAotTarget(manifest, [](QJsonObject &t) {
                t["os"] = "windows";
                t["worker"] = "payload/windows/worker.exe";
            });
            files[0].path = "payload/windows/worker.exe";
            files[0].content = testkit::peWorker(testkit::aotDescriptor(manifest, "windows"));
            manifest["files"] = testkit::fileRecords(files);
        }
        // Requires a front-end version newer than the running one, while still declaring the AOT
        // add-on capability.
        if (fault == "frontend")
            manifest["hostRequirements"] = QJsonObject{{"minVersion", "0.2.0"}, {"capabilities", QJsonObject{{"package.aot-addon", 1}}}};
        // All faults below act on the installed folder or on the call's arguments. The admitted
        // digest stays the one taken from the original manifest.
        InstalledAddon addon = install(directory, manifest, files);
        QByteArray admitted = addon.digest();
        QString path = directory;
        bool consent = true;
        AotAbi core = m_coreAbi;
        std::stop_source stop;

        // A relative path is refused even though it names the real folder's basename.
        if (fault == "relative")
            path = "addon";
        if (fault == "missing")
            path = work.filePath("nowhere");
        if (fault == "linked") {
            QVERIFY(QFile::link(directory, work.filePath("link")));
            path = work.filePath("link");
        }
        // Changing a letter's case keeps the manifest the same size, so only the digest comparison
        // can catch it.
        if (fault == "manifest-changed") {
            QByteArray changed = addon.manifest;
            changed.replace("Game one AOT", "Game One AOT");
            QVERIFY(testkit::writeFile(directory + "/manifest.json", changed));
        }
        if (fault == "no-consent")
            consent = false;
        // A file that is absent from the manifest's file records.
        if (fault == "stray")
            QVERIFY(testkit::writeFile(directory + "/payload/linux/worker.log", "log"));
        if (fault == "file-link")
            QVERIFY(QFile::link(directory + "/README.txt", directory + "/payload/readme-link"));
        if (fault == "folder-link")
            QVERIFY(QFile::link(directory + "/licenses", directory + "/more-licenses"));
        if (fault == "deleted")
            QVERIFY(QFile::remove(directory + "/licenses/LICENSE.txt"));
        // One byte shorter than declared, which is reported as a size mismatch.
        if (fault == "truncated")
            QVERIFY(testkit::writeFile(directory + "/README.txt", files[1].content.chopped(1)));
        // Same length with a different first byte, so the size check passes and the hash check
        // reports the fault.
        if (fault == "flipped") {
            QByteArray flipped = files[1].content;
            flipped[0] = 'r';
            QVERIFY(testkit::writeFile(directory + "/README.txt", flipped));
        }
        if (fault == "binding")
            core = AotAbi::parse(testkit::aotAbi(1, u'c'));
        // The stop is requested before the call, so the token is already stopped on entry.
        if (fault == "stop")
            stop.request_stop();

        // Every fault goes through this one call; failureOf returns the thrown message, or an
        // empty string when the call succeeds.
        QCOMPARE(testkit::failureOf([&] { verifyAotPayload(path, admitted, consent, core, keys(), false, stop.get_token()); }), message);
    }

    // An empty directory that the manifest does not declare is tolerated, unlike a stray file.
    void emptyExtraFolderIsAccepted()
    {
        QTemporaryDir root;
        const QList<PackageFile> files = testkit::aotAddonFiles();
        const InstalledAddon addon = install(root.path(), testkit::aotAddonManifest(files), files);
        QVERIFY(QDir().mkpath(root.filePath("empty/folder")));
        QCOMPARE(testkit::failureOf([&] { verifyAotPayload(addon.directory, addon.digest(), true, m_coreAbi, keys(), false, {}); }), QString());
    }

    // With the host-independent flag set, the test expects a platform or binding mismatch to be
    // recorded in the result instead of thrown. For a binding mismatch the worker is still
    // resolved. When no payload matches, all payload fields stay empty.
    void hostIndependentRecordsTheMismatch()
    {
        QTemporaryDir root;
        const QList<PackageFile> files = testkit::aotAddonFiles();
        const InstalledAddon addon = install(root.path(), testkit::aotAddonManifest(files), files);
        const VerifiedAotPayload result = verifyAotPayload(addon.directory, addon.digest(), true,
                                                           AotAbi::parse(testkit::aotAbi(1, u'c')), keys(), true, {});
        // The recorded text is the same as the one thrown in the binding refusal row.
        QCOMPARE(result.mismatch, "The AOT addon does not match this core's worker ABI/build binding");
        QVERIFY(!result.workerPath.isEmpty());

        QTemporaryDir windows;
        QList<PackageFile> windowsFiles = files;
        QJsonObject manifest = testkit::aotAddonManifest(files);
        testkit::editAotTarget(manifest, [](QJsonObject &t) {
            t["os"] = "windows";
            t["worker"] = "payload/windows/worker.exe";
        });
        // The third field marks the worker as executable.
        windowsFiles[0] = {"payload/windows/worker.exe", testkit::peWorker(testkit::aotDescriptor(manifest, "windows")), true};
        manifest["files"] = testkit::fileRecords(windowsFiles);
        const InstalledAddon foreign = install(windows.path(), manifest, windowsFiles);
        const VerifiedAotPayload other = verifyAotPayload(foreign.directory, foreign.digest(), true, m_coreAbi, keys(), true, {});
        // Note the wording "The AOT addon", which differs from the "This AOT addon" message thrown
        // in the windows-only refusal.
        QCOMPARE(other.mismatch, "The AOT addon has no payload for this platform");
        QVERIFY(other.payload.os.isEmpty());
        QVERIFY(other.workerPath.isEmpty());
        QVERIFY(other.workerSha256.isEmpty());
    }

    // An empty fault means a valid compressed bundle, which is expected to verify without error.
    void compressedWorkers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid bundle") << "" << "";
        QTest::newRow("index descriptor differs from manifest") << "index" << "Compressed AOT index/manifest declarations disagree";
        QTest::newRow("worker descriptor differs from index") << "worker" << "Compressed AOT executable/index declarations disagree";
        QTest::newRow("worker of the wrong format") << "format" << "AOT payload is not a Linux x86-64 ELF executable";
    }

    void compressedWorkers()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir root;
        // Built with no plain files and the variant matched by AotAbi::parse(testkit::aotAbi(2))
        // in the call below.
        QJsonObject manifest = testkit::aotAddonManifest({}, 2);
        const QJsonObject descriptor = testkit::aotDescriptor(manifest, "linux");
        // Three copies of the descriptor: the manifest's own, the one in the bundle index
        // (indexed) and the one compiled into the worker (compiled). Each fault changes one copy,
        // so the disagreement message names the pair of declarations that differ.
        QJsonObject indexed = descriptor;
        if (fault == "index")
            indexed["buildId"] = QString(64, u'8');
        QJsonObject compiled = descriptor;
        if (fault == "worker")
            compiled["os"] = "windows";
        const QByteArray worker = fault == "format" ? testkit::peWorker(compiled) : testkit::elfWorker(compiled);
        const QList<testkit::BundleMember> members{{"media1", "payload/linux/worker", worker, indexed}};
        QTemporaryDir scratch;
        // The tar is built in a scratch folder and then compressed with zstd into the add-on
        // folder under the path the manifest will declare.
        const QByteArray tar = testkit::makeTar(scratch.path(), members);
        const QString blobPath = root.filePath("payload/linux/worker.tar.zst");
        QVERIFY(testkit::compressZstd(scratch.path(), tar, blobPath));
        const QByteArray blob = testkit::readFile(blobPath);
        testkit::editAotTarget(manifest, [&](QJsonObject &t) {
            // The bundle index records the blob's path, its bytes, the uncompressed tar size and
            // the members with their descriptors.
            t["bundle"] = testkit::bundleIndex("payload/linux/worker.tar.zst", blob, tar.size(), members);
        });
        // Only the compressed blob and a readme are declared; the uncompressed worker never exists
        // as a file in the add-on.
        const QList<PackageFile> files{{"payload/linux/worker.tar.zst", blob, false}, {"README.txt", "Read me\n", false}};
        manifest["files"] = testkit::fileRecords(files);
        const InstalledAddon addon = install(root.path(), manifest, files);
        // Declared outside the lambda so a successful result remains visible after failureOf
        // returns.
        VerifiedAotPayload result;
        QCOMPARE(testkit::failureOf([&] { result = verifyAotPayload(addon.directory, addon.digest(), true, AotAbi::parse(testkit::aotAbi(2)),
                                                         keys(), false, {}); }),
                 message);
        if (message.isEmpty()) {
            QVERIFY(result.payload.bundle);
            // A bundled worker has no extracted path on disk, yet its hash is that of the
            // uncompressed executable.
            QVERIFY(result.workerPath.isEmpty());
            QCOMPARE(result.workerSha256, testkit::sha256Hex(worker));
        }
    }
};

QTEST_GUILESS_MAIN(tst_AotVerification)
#include "tst_aotverification.moc"
