/*
 * Tests the package Archive reader and the refusals of Library::install on ZIP packages. Archives
 * come from Builder callables: testkit::writeZip for well-formed entries, testkit::writeRawZip for
 * hand-specified headers (names in hex, chosen flags, attributes and offsets), or the external zip
 * tool. initTestCase generates a signer and publishes it through g_signer, which testKeys() and
 * the signing builders read when they run. Each refusal row builds a hostile archive and checks
 * both the exact message and that the library and surrounding folders are left untouched.
 */
#include "packages/archive.h"
#include "packages/library.h"
#include "packages/manifestsignature.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace orvanel::packages;
using testkit::PackageFile;
using testkit::ZipEntry;

// Writes one archive into the given path; false when a tool failed.
using Builder = std::function<bool(const QString &path)>;
// Registers Builder as a metatype so it can be stored in a QTest data column.
Q_DECLARE_METATYPE(Builder)

namespace {

// Non-owning pointer to tst_Archive::m_signer, set in initTestCase, so that free helpers and
// stored lambdas can sign.
const testkit::TestSigner *g_signer = nullptr;

QJsonObject testKeys()
{
    // Two trusted ids: "test-feed" for the "orvanel" scope and "test-app" for "orvanel.app". The
    // refusal rows expect the app key to be rejected for core signatures.
    return QJsonObject{{"test-feed", g_signer->keyEntry("orvanel")}, {"test-app", g_signer->keyEntry("orvanel.app")}};
}

QList<PackageFile> sampleFiles()
{
    // disk.bin holds 370000 bytes in two uniform runs. The shell tool is marked executable, which
    // the permission checks after extraction rely on.
    return {{"game.json", "{\"title\":\"Sample\"}"},
            {"data/disk.bin", QByteArray(300000, 'z') + QByteArray(70000, '\x01')},
            {"data/deep/tool", "#!/bin/sh\nexit 0\n", true},
            {"README.txt", "readme"}};
}

QByteArray gameManifestBytes(const QList<PackageFile> &files, const QJsonObject &extra = {})
{
    QJsonObject manifest = testkit::gameManifest(files);
    // Extra top-level keys are added to the generated manifest, and a matching key replaces the
    // generated value.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        manifest.insert(it.key(), it.value());
    return testkit::compact(manifest);
}

QByteArray signedCoreManifest(const QList<PackageFile> &files)
{
    return testkit::compact(testkit::coreManifest(files));
}

QJsonObject raw(const QByteArray &name, const QByteArray &data, const QJsonObject &extra = {})
{
    // Raw ZIP entry spec: the name travels as hex so NUL and invalid UTF-8 bytes survive JSON, and
    // the data as base64. Extra keys override header fields such as external_attr, flags, method,
    // cd_offset or zip64.
    QJsonObject entry{{"name_hex", QString::fromLatin1(name.toHex())}, {"data", QString::fromLatin1(data.toBase64())}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

// The raw entries of a valid game package, plus the given extra entries.
QJsonArray rawGame(const QList<PackageFile> &files, const QJsonArray &extra = {}, const QByteArray &manifest = {})
{
    // manifest.json comes first; a non-empty manifest argument replaces the generated one.
    QJsonArray entries{raw("manifest.json", manifest.isEmpty() ? gameManifestBytes(files) : manifest)};
    for (const PackageFile &file : files)
        entries.append(raw(file.path.toUtf8(), file.content));
    for (const QJsonValue entry : extra)
        entries.append(entry);
    return entries;
}

Builder rawArchive(const QJsonObject &spec)
{
    // The spec is captured by value because refusals runs the builder after refusals_data has
    // returned.
    return [spec](const QString &path) { return testkit::writeRawZip(path, spec); };
}

Builder rawEntries(const QJsonArray &entries)
{
    return rawArchive(QJsonObject{{"entries", entries}});
}

Builder zipped(const QList<ZipEntry> &entries)
{
    return [entries](const QString &path) { return testkit::writeZip(path, entries); };
}

Builder package(const QByteArray &manifest, const QList<PackageFile> &files, const QByteArray &signature = {})
{
    return zipped(testkit::packageEntries(manifest, files, signature));
}

// Every file below the folder, relative, with its content.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and System are included so dotfiles and special files also show up. Only files are
    // listed, so empty folders such as saves are checked separately.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), testkit::readFile(path));
    }
    return files;
}

} // namespace

class tst_Archive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    std::optional<testkit::TestSigner> m_signer;

private slots:
    void initTestCase()
    {
        m_signer = testkit::TestSigner::generate(m_keys.path(), 3072, "archive");
        QVERIFY(m_signer);
        // Must be set before any builder that calls g_signer runs.
        g_signer = &*m_signer;
    }

    void admitsArchivesOfIndependentTools_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("python zipfile, deflate") << "zipfile";
        QTest::newRow("python zipfile, stored") << "zipfile-stored";
        QTest::newRow("python zipfile, forced ZIP64") << "zipfile-zip64";
        QTest::newRow("zip command") << "zip";
        QTest::newRow("zip command, forced ZIP64") << "zip-fz";
        QTest::newRow("zip command from a stream") << "zip-stream";
    }

    void admitsArchivesOfIndependentTools()
    {
        QFETCH(QString, tool);
        QTemporaryDir work;
        const QList<PackageFile> files = sampleFiles();
        // The manifest declares a "saves" directory, so every tool variant must carry an empty
        // saves/ entry.
        const QByteArray manifest = gameManifestBytes(files, {{"directories", QJsonArray{"saves"}}});
        const QString path = work.filePath("game.opkg");
        if (tool.startsWith("zipfile")) {
            QList<ZipEntry> entries = testkit::packageEntries(manifest, files);
            for (ZipEntry &entry : entries) {
                // The stored variant writes entries without compression; the ZIP64 variant forces
                // ZIP64 records even for small entries.
                entry.deflate = tool != "zipfile-stored";
                entry.forceZip64 = tool == "zipfile-zip64";
            }
            // The directory entry for the declared saves folder.
            entries.append({"saves/", {}, true, std::nullopt, false});
            QVERIFY(testkit::writeZip(path, entries));
        } else {
            const QString source = work.filePath("source");
            QVERIFY(testkit::writeFile(source + "/manifest.json", manifest));
            for (const PackageFile &file : files) {
                QVERIFY(testkit::writeFile(source + "/" + file.path, file.content));
                // Qt permission masks: 0x7755 gives the owner and the current user rwx and group
                // and others r-x; 0x6644 gives the owner and user rw and group and others r.
                QFile::setPermissions(source + "/" + file.path, file.executable ? QFile::Permissions(0x7755) : QFile::Permissions(0x6644));
            }
            QVERIFY(QDir().mkpath(source + "/saves"));
            if (tool == "zip-stream") {
                // Streamed entries carry data descriptors (flag bit 3) instead of sizes up front.
                QByteArray listing = "manifest.json\n";
                for (const PackageFile &file : files)
                    listing += file.path.toUtf8() + "\n";
                // "zip -" writes the archive to standard output and "-@" reads the names from
                // standard input, which is what produces the streamed entries.
                QVERIFY(testkit::run("sh", {"-c", "zip -q -X - -@ > '" + path + "'"}, listing, nullptr, source));
            } else {
                QStringList arguments{"-q", "-r", "-X"};
                if (tool == "zip-fz")
                    arguments << "-fz";
                // saves is passed explicitly so the zip tool records the empty directory.
                arguments << path << "manifest.json" << "game.json" << "data" << "README.txt" << "saves";
                QVERIFY(testkit::run("zip", arguments, {}, nullptr, source));
            }
        }

        Archive archive(path, testKeys());
        QCOMPARE(archive.manifest().bytes, manifest);
        QVERIFY(archive.signature().isEmpty());
        QVERIFY(archive.signatureKeyId().isEmpty());

        QByteArray expectedDigest;
        QVERIFY(testkit::run("sha256sum", {path}, {}, &expectedDigest));
        // sha256sum prints 64 hex digits first. The digest is compared twice to show a repeated
        // call returns the same value.
        QCOMPARE(archive.digest({}), expectedDigest.left(64));
        QCOMPARE(archive.digest({}), expectedDigest.left(64));

        qint64 last = -1;
        // Progress must rise strictly and always report the manifest's expanded size as the total;
        // the last report must equal that total.
        archive.verifyContent({}, [&](qint64 done, qint64 total) {
            QVERIFY(done > last && total == archive.manifest().expandedSize);
            last = done;
        });
        QCOMPARE(last, archive.manifest().expandedSize);

        const QString target = work.filePath("installed");
        QVERIFY(QDir().mkpath(target));
        // A digest taken in the middle of the extraction must not disturb it.
        archive.extract(target, {}, [&](qint64, qint64) { QCOMPARE(archive.digest({}), expectedDigest.left(64)); });

        QMap<QString, QByteArray> expected{{"manifest.json", manifest}};
        for (const PackageFile &file : files)
            expected.insert(file.path, file.content);
        // Only manifest.json and the declared files exist after extraction; an unsigned package
        // writes no signature file.
        QCOMPARE(tree(target), expected);
        QVERIFY(QFileInfo(target + "/saves").isDir());
        for (const PackageFile &file : files) {
            // The Qt "User" bits reflect the current user's access, so they are masked out before
            // the permissions are compared. The expected values are the owner/group/other bits of
            // 0x7755 and 0x6644.
            const QFile::Permissions mode = QFileInfo(target + "/" + file.path).permissions()
                                            & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
            QCOMPARE(int(mode), file.executable ? 0x7055 : 0x6044);
        }
    }

    // A signed core keeps the exact signature bytes and reports the signing key id. Extraction
    // writes the signature as manifest.sig.json, so the tree holds the files plus manifest and
    // signature.
    void signedCoreKeepsItsSignature()
    {
        QTemporaryDir work;
        const QList<PackageFile> files = testkit::coreFiles();
        const QByteArray manifest = signedCoreManifest(files);
        const QByteArray signature = m_signer->signatureDocument("test-feed", coreSignedText(manifest));
        QVERIFY(package(manifest, files, signature)(work.filePath("core.ocore")));
        Archive archive(work.filePath("core.ocore"), testKeys());
        QCOMPARE(archive.signatureKeyId(), "test-feed");
        QCOMPARE(archive.signature(), signature);
        QVERIFY(QDir().mkpath(work.filePath("out")));
        archive.extract(work.filePath("out"), {}, {});
        QCOMPARE(testkit::readFile(work.filePath("out/manifest.sig.json")), signature);
        QCOMPARE(tree(work.filePath("out")).size(), files.size() + 2);
    }

    void refusals_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QString>("message");
        const QList<PackageFile> files = sampleFiles();
        const QList<PackageFile> core = testkit::coreFiles();
        const QByteArray coreManifest = signedCoreManifest(core);

        QTest::newRow("not a ZIP") << Builder([](const QString &p) { return testkit::writeFile(p, QByteArray(4000, 'x')); })
                                   << "Cannot read ZIP/ZIP64 package";
        QTest::newRow("truncated file") << Builder([files](const QString &p) {
            if (!testkit::writePackage(p, gameManifestBytes(files), files))
                return false;
            QFile file(p);
            // Cutting the last 30 bytes removes the tail of the archive, where ZIP keeps its
            // end-of-central-directory record.
            return file.resize(file.size() - 30);
        }) << "Cannot read ZIP/ZIP64 package";
        // Path rows: each adds one entry with a forbidden name to an otherwise valid game, and the
        // name is echoed in the message.
        QTest::newRow("parent segment") << rawEntries(rawGame(files, {raw("../evil", "x")})) << "Invalid package path: ../evil";
        QTest::newRow("nested parent segment") << rawEntries(rawGame(files, {raw("data/../../evil", "x")}))
                                               << "Invalid package path: data/../../evil";
        QTest::newRow("absolute path") << rawEntries(rawGame(files, {raw("/tmp/evil", "x")})) << "Invalid package path: /tmp/evil";
        QTest::newRow("drive letter") << rawEntries(rawGame(files, {raw("C:/evil", "x")})) << "Invalid package path: C:/evil";
        QTest::newRow("backslash") << rawEntries(rawGame(files, {raw("data\\evil", "x")})) << "Invalid package path: data\\evil";
        QTest::newRow("reserved device name") << rawEntries(rawGame(files, {raw("data/CON", "x")})) << "Invalid package path: data/CON";
        // Names are checked for valid UTF-8, which rejects embedded NUL, overlong encodings and
        // lone continuation bytes, before any path rule applies.
        QTest::newRow("NUL in name") << rawEntries(rawGame(files, {raw(QByteArray("ev\0il", 5), "x")}))
                                     << "Invalid UTF-8 archive entry name";
        QTest::newRow("overlong UTF-8") << rawEntries(rawGame(files, {raw("a\xc0\xaf", "x")})) << "Invalid UTF-8 archive entry name";
        QTest::newRow("lone continuation byte") << rawEntries(rawGame(files, {raw("a\x80", "x")}))
                                                << "Invalid UTF-8 archive entry name";
        QTest::newRow("empty name") << rawEntries(rawGame(files, {raw("", "x")})) << "Invalid archive entry name length";
        QTest::newRow("name of 4096 bytes") << rawEntries(rawGame(files, {raw(QByteArray(4096, 'n'), "x")}))
                                            << "Invalid archive entry name length";
        // Sixteen segments of 255 'n' plus '/' make 4096 bytes; trimming to 4095 drops the final
        // slash. The length rule accepts it, so the path check is what reports it.
        const QByteArray name4095 = (QByteArray(255, 'n') + '/').repeated(16).left(4095);
        QTest::newRow("name of 4095 bytes passes the length rule") << rawEntries(rawGame(files, {raw(name4095, "x")}))
                                                                   << "Invalid package path: " + QString::fromLatin1(name4095);
        // The upper 16 bits of external_attr hold the Unix mode: 0120777 is a symbolic link,
        // 0010644 a FIFO and 0060644 a block device. The value is a double because JSON numbers
        // are doubles.
        QTest::newRow("symbolic link entry") << rawEntries(rawGame(files, {raw("link", "/etc/passwd", {{"external_attr", double(0120777u << 16)}})}))
                                             << "Archive links and device entries are forbidden";
        QTest::newRow("FIFO entry") << rawEntries(rawGame(files, {raw("fifo", "", {{"external_attr", double(0010644u << 16)}})}))
                                    << "Archive links and device entries are forbidden";
        QTest::newRow("block device entry") << rawEntries(rawGame(files, {raw("disk", "", {{"external_attr", double(0060644u << 16)}})}))
                                            << "Archive links and device entries are forbidden";
        QTest::newRow("symbolic link made by zip -y") << Builder([](const QString &p) {
            QTemporaryDir source;
            return QFile::link("/etc/hostname", source.filePath("link"))
                   && testkit::run("zip", {"-q", "-y", p, "link"}, {}, nullptr, source.path());
        }) << "Archive links and device entries are forbidden";
        // 0x10 is the DOS directory attribute; without a trailing slash the entry is refused as a
        // directory.
        QTest::newRow("DOS directory without slash") << rawEntries(rawGame(files, {raw("assets", "", {{"external_attr", 0x10}})}))
                                                     << "Invalid archive directory";
        QTest::newRow("duplicate entry") << rawEntries(rawGame(files, {raw("data/disk.bin", "again")}))
                                         << "Duplicate/case-colliding archive entry: data/disk.bin";
        QTest::newRow("case-colliding entry") << rawEntries(rawGame(files, {raw("data/Disk.bin", "again")}))
                                              << "Duplicate/case-colliding archive entry: data/Disk.bin";
        // A directory "GAME.json/" collides case-insensitively with the file game.json; the
        // message names it without the slash.
        QTest::newRow("folder collides with file") << rawEntries(rawGame(files, {raw("GAME.json/", "", {{"external_attr", double((040755u << 16) | 0x10)}})}))
                                                   << "Duplicate/case-colliding archive entry: GAME.json";
        // Flag bit 0 marks encryption, bit 6 strong encryption and bit 5 patched data; bit 11
        // (UTF-8 names) is set in all three. Method 12 is bzip2, and only stored and deflate are
        // accepted.
        QTest::newRow("encrypted entry") << rawEntries(rawGame(files, {raw("secret", "x", {{"flags", 0x0801}})}))
                                         << "Only unencrypted stored/deflate ZIP entries are supported";
        QTest::newRow("strongly encrypted entry") << rawEntries(rawGame(files, {raw("secret", "x", {{"flags", 0x0841}})}))
                                                  << "Only unencrypted stored/deflate ZIP entries are supported";
        QTest::newRow("patched entry") << rawEntries(rawGame(files, {raw("patch", "x", {{"flags", 0x0820}})}))
                                       << "Only unencrypted stored/deflate ZIP entries are supported";
        QTest::newRow("bzip2 method") << rawEntries(rawGame(files, {raw("packed", "x", {{"method", 12}})}))
                                      << "Only unencrypted stored/deflate ZIP entries are supported";
        // The central directory points this entry's local header past the end of the file.
        QTest::newRow("local header beyond the file") << rawEntries(rawGame(files, {raw("far", "x", {{"cd_offset", 4000000}})}))
                                                      << "Archive entry exceeds package length";
        QTest::newRow("ZIP64 size lies past the end") << rawEntries(rawGame(files, {raw("big", "x", {{"zip64", true}, {"cd_compressed", 1e12}})}))
                                                      << "Archive entry exceeds package length";
        // Both ZIP64 rows make the ZIP64 end record disagree with the classic count or with the
        // directory, and either case counts as unreadable.
        QTest::newRow("ZIP64 count disagrees with classic count")
            << rawArchive({{"entries", rawGame(files)}, {"zip64_end", true}, {"eocd_count", 3}}) << "Cannot read ZIP/ZIP64 package";
        QTest::newRow("ZIP64 count beyond the directory")
            << rawArchive({{"entries", rawGame(files)}, {"zip64_end", true}, {"zip64_count", 6}}) << "Cannot read ZIP/ZIP64 package";
        // 300002 entries are refused on count alone, while 300001 pass the structural checks and
        // fail later for lacking a manifest, which pins the boundary.
        QTest::newRow("300002 entries") << rawArchive({{"bulk", 300002}}) << "Too many archive entries";
        QTest::newRow("300001 entries are admitted structurally") << rawArchive({{"bulk", 300001}}) << "Package has no manifest.json";
        QTest::newRow("no manifest") << zipped({{"game.json", "{}", true, std::nullopt, false}}) << "Package has no manifest.json";
        QTest::newRow("empty manifest") << package("", files) << "Invalid manifest size";
        // One byte over kMaxManifestBytes is refused. Padding exactly to the limit passes the size
        // check, so the next row fails only on its undeclared extra file.
        QByteArray hugeManifest = gameManifestBytes(files);
        hugeManifest += QByteArray(kMaxManifestBytes + 1 - hugeManifest.size(), ' ');
        QTest::newRow("manifest over 8 MiB") << package(hugeManifest, files) << "Invalid manifest size";
        QByteArray largestManifest = gameManifestBytes(files);
        largestManifest += QByteArray(kMaxManifestBytes - largestManifest.size(), ' ');
        QTest::newRow("manifest of 8 MiB with an extra file") << zipped(testkit::packageEntries(largestManifest, files)
                                                                       << ZipEntry{"extra", "x", true, std::nullopt, false})
                                                             << "Archive contains missing or undeclared files";
        QTest::newRow("invalid manifest") << package("{\"kind\":\"tool\"}", files) << "Unsupported package kind";
        // Game packages may not carry a manifest signature, whatever its content.
        QTest::newRow("signature in a game") << package(gameManifestBytes(files), files, "{}")
                                             << "Only executable packages may contain a manifest signature";
        // One byte over the signature size limit, and an empty signature, are both refused by the
        // size check.
        QTest::newRow("signature of 16385 bytes") << package(coreManifest, core, QByteArray(16385, ' '))
                                                  << "Invalid core signature size";
        QTest::newRow("signature of 0 bytes") << zipped(testkit::packageEntries(coreManifest, core)
                                                        << ZipEntry{"manifest.sig.json", {}, true, std::nullopt, false})
                                              << "Invalid core signature size";
        // The signature must cover the exact manifest bytes in the archive; the same JSON indented
        // differently does not verify.
        QTest::newRow("signature over re-serialised manifest") << Builder([core, coreManifest](const QString &p) {
            const QByteArray reformatted = QJsonDocument::fromJson(coreManifest).toJson(QJsonDocument::Indented);
            return package(coreManifest, core, g_signer->signatureDocument("test-feed", coreSignedText(reformatted)))(p);
        }) << "Core package signature is invalid or uses an untrusted signing key";
        QTest::newRow("signature by the application key") << Builder([core, coreManifest](const QString &p) {
            return package(coreManifest, core, g_signer->signatureDocument("test-app", coreSignedText(coreManifest)))(p);
        }) << "Core package signature is invalid or uses an untrusted signing key";
        // Text signed for the add-on domain does not verify as a core signature, even with the
        // right key.
        QTest::newRow("add-on signature on a core") << Builder([core, coreManifest](const QString &p) {
            return package(coreManifest, core, g_signer->signatureDocument("test-feed", aotAddonSignedText(coreManifest)))(p);
        }) << "Core package signature is invalid or uses an untrusted signing key";
        // A correctly signed core whose manifest lacks the package.core-signature capability is
        // still refused.
        QTest::newRow("signed core without signature capability") << Builder([core](const QString &p) {
            QJsonObject manifest = testkit::coreManifest(core);
            manifest["hostRequirements"] = QJsonObject{{"minVersion", "0.1.3"}, {"capabilities", QJsonObject()}};
            const QByteArray bytes = testkit::compact(manifest);
            return package(bytes, core, g_signer->signatureDocument("test-feed", coreSignedText(bytes)))(p);
        }) << "Signed core must declare package.core-signature v1";
        QTest::newRow("undeclared extra file") << zipped(testkit::packageEntries(gameManifestBytes(files), files)
                                                         << ZipEntry{"extra.bin", "x", true, std::nullopt, false})
                                               << "Archive contains missing or undeclared files";
        // Renaming a declared file means it is reported as missing, which takes precedence over
        // the undeclared name.
        QTest::newRow("declared file replaced") << Builder([files](const QString &p) {
            QList<PackageFile> swapped = files;
            swapped[1].path = "data/other.bin";
            return testkit::writePackage(p, gameManifestBytes(files), swapped);
        }) << "Missing archive file: data/disk.bin";
        QTest::newRow("name differs in case") << Builder([files](const QString &p) {
            QList<PackageFile> swapped = files;
            swapped[3].path = "README.TXT";
            return testkit::writePackage(p, gameManifestBytes(files), swapped);
        }) << "Missing archive file: README.txt";
        // One extra byte in game.json is caught by comparing its size with the manifest, before
        // any checksum.
        QTest::newRow("size differs from manifest") << Builder([files](const QString &p) {
            QList<PackageFile> changed = files;
            changed[0].content += ' ';
            return testkit::writePackage(p, gameManifestBytes(files), changed);
        }) << "Archive size does not match manifest: game.json";
        QTest::newRow("undeclared directory entry") << zipped(testkit::packageEntries(gameManifestBytes(files), files)
                                                              << ZipEntry{"empty/", {}, true, std::nullopt, false})
                                                    << "Undeclared archive directory: empty";
    }

    // Runs each hostile archive through a full Library::install.
    void refusals()
    {
        QFETCH(Builder, build);
        QFETCH(QString, message);
        QTemporaryDir work;
        const QString archivePath = work.filePath("hostile.opkg");
        QVERIFY(build(archivePath));
        QVERIFY(QDir().mkpath(work.filePath("outside")));

        // The install opens the archive first; its refusal leaves the library and everything around
        // it untouched.
        const Library library(work.filePath("library"), testKeys());
        library.ensureRoot();
        QCOMPARE(testkit::failureOf([&] {
                     library.install(archivePath, false, {}, {}, {}, {}, true, InstallPolicy::Local, std::nullopt, {},
                                     InstallConfirmation{});
                 }),
                 message);
        // The refusal leaves no objects or staging entries (hidden ones included) and no registry.
        // It also leaves nothing in or next to the work folder, and writes nothing to the absolute
        // path one row names.
        QVERIFY(QDir(work.filePath("library/objects")).isEmpty());
        QVERIFY(QDir(work.filePath("library/staging")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(!QFile::exists(work.filePath("library/registry.json")));
        QVERIFY(QDir(work.filePath("outside")).isEmpty());
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"hostile.opkg", "library", "outside"}));
        QVERIFY(!QFile::exists("/tmp/evil"));
    }

    void expansionBeyondDeclaredSizeStopsTheStream_data()
    {
        QTest::addColumn<bool>("extract");
        QTest::addColumn<QString>("message");
        QTest::newRow("extract") << true << "Expanded file size mismatch";
        QTest::newRow("verify") << false << "Package payload exceeds its declared size";
    }

    // The entry's directory record and the manifest both claim 100 bytes, while its data expands
    // far beyond that. Extraction and verification stop with different messages, and extraction
    // leaves at most 100 bytes on disk.
    void expansionBeyondDeclaredSizeStopsTheStream()
    {
        QFETCH(bool, extract);
        QFETCH(QString, message);
        QTemporaryDir work;
        // A 4 MiB run of zeros whose directory entry, like the manifest, claims 100 bytes.
        const QList<PackageFile> files{{"game.json", "{}"}, {"bomb.bin", QByteArray(100, '\0')}};
        // The fill and repeat keys make writeRawZip emit 4 MiB of NUL bytes, while cd_uncompressed
        // keeps the central directory's claim at 100.
        QJsonArray entries{raw("manifest.json", gameManifestBytes(files)), raw("game.json", "{}"),
                           QJsonObject{{"name_hex", QString::fromLatin1(QByteArray("bomb.bin").toHex())},
                                       {"fill", QString(QChar(0))},
                                       {"repeat", 4 * 1024 * 1024},
                                       {"cd_uncompressed", 100}}};
        QVERIFY(testkit::writeRawZip(work.filePath("bomb.opkg"), {{"entries", entries}}));
        Archive archive(work.filePath("bomb.opkg"), testKeys());
        QVERIFY(QDir().mkpath(work.filePath("out")));
        QCOMPARE(testkit::failureOf([&] {
                     if (extract)
                         archive.extract(work.filePath("out"), {}, {});
                     else
                         archive.verifyContent({}, {});
                 }),
                 message);
        if (extract)
            QVERIFY(QFileInfo(work.filePath("out/bomb.bin")).size() <= 100);
    }

    // Changing one byte at offset 1000 keeps the size, so both verification and extraction must
    // fail on the checksum.
    void corruptDataIsAChecksumMismatch()
    {
        QTemporaryDir work;
        const QList<PackageFile> files = sampleFiles();
        QList<PackageFile> changed = files;
        changed[1].content[1000] = 'Q'; // same size, other bytes
        QVERIFY(testkit::writePackage(work.filePath("p.opkg"), gameManifestBytes(files), changed));
        Archive archive(work.filePath("p.opkg"), testKeys());
        QCOMPARE(testkit::failureOf([&] { archive.verifyContent({}, {}); }), "Package checksum mismatch: data/disk.bin");
        QVERIFY(QDir().mkpath(work.filePath("out")));
        QCOMPARE(testkit::failureOf([&] { archive.extract(work.filePath("out"), {}, {}); }), "Package checksum mismatch: data/disk.bin");
    }

    // The extraction target must be an existing, empty, real directory. A hidden file counts as
    // content, and a missing path or a link to a folder is refused. A folder that one extraction
    // has already filled is refused on a second run.
    void extractionNeedsANewEmptyDirectory()
    {
        QTemporaryDir work;
        const QList<PackageFile> files = sampleFiles();
        QVERIFY(testkit::writePackage(work.filePath("p.opkg"), gameManifestBytes(files), files));
        Archive archive(work.filePath("p.opkg"), testKeys());
        QVERIFY(testkit::writeFile(work.filePath("hidden/.keep"), ""));
        QCOMPARE(testkit::failureOf([&] { archive.extract(work.filePath("hidden"), {}, {}); }),
                 "Package extraction requires a new empty directory");
        QCOMPARE(testkit::failureOf([&] { archive.extract(work.filePath("missing"), {}, {}); }),
                 "Package extraction requires a new empty directory");
        QVERIFY(QFile::link(work.filePath("hidden"), work.filePath("link")));
        QVERIFY(QDir().mkpath(work.filePath("empty")));
        QCOMPARE(testkit::failureOf([&] { archive.extract(work.filePath("link"), {}, {}); }),
                 "Package extraction requires a new empty directory");
        archive.extract(work.filePath("empty"), {}, {});
        QCOMPARE(testkit::failureOf([&] { archive.extract(work.filePath("empty"), {}, {}); }),
                 "Package extraction requires a new empty directory");
    }

    // The stop is requested on the first progress report. The test expects game.json to be fully
    // written and kept, while manifest.json has not been written yet.
    void stopDuringExtractionKeepsWhatWasWritten()
    {
        QTemporaryDir work;
        const QList<PackageFile> files = sampleFiles();
        QVERIFY(testkit::writePackage(work.filePath("p.opkg"), gameManifestBytes(files), files));
        Archive archive(work.filePath("p.opkg"), testKeys());
        QVERIFY(QDir().mkpath(work.filePath("out")));
        std::stop_source stop;
        int reports = 0;
        QCOMPARE(testkit::failureOf([&] {
                     archive.extract(work.filePath("out"), stop.get_token(), [&](qint64, qint64) {
                         if (++reports == 1)
                             stop.request_stop();
                     });
                 }),
                 "Operation cancelled");
        QCOMPARE(testkit::readFile(work.filePath("out/game.json")), files.front().content);
        QVERIFY(!QFile::exists(work.filePath("out/manifest.json")));
    }

    // Built without a key set, the Archive verifies against its default production keys, which do
    // not hold this test key under any id, so construction throws.
    void productionKeysRefuseATestSignature()
    {
        QTemporaryDir work;
        const QList<PackageFile> core = testkit::coreFiles();
        const QByteArray manifest = signedCoreManifest(core);
        QVERIFY(package(manifest, core, m_signer->signatureDocument("orvanel-feed-2026-01", coreSignedText(manifest)))(
            work.filePath("c.ocore")));
        QCOMPARE(testkit::failureOf([&] { Archive archive(work.filePath("c.ocore")); }),
                 "Core package signature is invalid or uses an untrusted signing key");
    }
};

QTEST_GUILESS_MAIN(tst_Archive)
#include "tst_archive.moc"
