/*
 * Test-time helpers that build package fixtures (manifests, file trees, zip archives, tar/zstd
 * bundles, fake ELF and PE workers and RSA-PSS signatures) with external tools, and capture
 * exceptions as strings. Manifests are plain QJsonObject values, which callers serialise once with
 * compact(), so hashes and signatures cover exactly the bytes written. Zip archives are described
 * as JSON and piped to makezip.py over stdin. Bundles come from makeTar, then compressZstd, then
 * bundleIndex, which describes the resulting blob. TestSigner generates a key file before any
 * signing, and its methods use that file.
 */
#include "packagetestkit.h"

#include "packages/packageerror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

#include <sys/stat.h>

namespace testkit {

// Empty result means the call returned normally; an exception not derived from std::exception is
// not caught and reaches the test.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// The catch clauses are tried in order, so an exception matching the packages Error clause is
// labelled "Error: " even if it also matches a later clause.
QString failureWithKind(const std::function<void()> &call)
{
    try {
        call();
    } catch (const orvanel::packages::Error &error) {
        return QStringLiteral("Error: ") + QString::fromUtf8(error.what());
    } catch (const std::invalid_argument &error) {
        return QStringLiteral("invalid_argument: ") + QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return {};
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    // lstat does not follow a final symlink, so a link reports its own bits. Masking with 07777
    // drops the file-type bits and keeps permission, setuid, setgid and sticky bits. A failed call
    // yields mode_t(-1), a value no real mask produces.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : mode_t(-1);
}

void makeFoldersWritable(const QString &folder)
{
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    // 0x7700 is Qt's ReadOwner|WriteOwner|ExeOwner plus the matching User flags, so every
    // subfolder becomes fully accessible to its owner; regular files are not visited.
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFile::Permissions(0x7700));
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Waits up to 30 s for start and 5 minutes for exit; either timeout returns false before any
// output is read.
bool run(const QString &program, const QStringList &arguments, const QByteArray &input, QByteArray *output,
         const QString &workingDirectory)
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return false;
    if (!input.isEmpty())
        process.write(input);
    // Closing stdin gives the child end-of-file, so a program that reads its whole input (like
    // makezip.py reading the spec) can proceed instead of waiting until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(300000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are created first, so callers can write nested paths such as "data/disk.bin"
    // directly; the mkpath result is not checked and any failure shows up as a failed open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // True only when the whole content was written; a short write returns false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonArray fileRecords(const QList<PackageFile> &files)
{
    QJsonArray records;
    for (const PackageFile &file : files) {
        // For "core notes\n" this records size 11 and the 64-character lowercase hex SHA-256 of
        // those 11 bytes.
        records.append(QJsonObject{{"path", file.path}, {"size", file.content.size()},
                                   {"sha256", QString::fromLatin1(sha256Hex(file.content))},
                                   {"executable", file.executable}});
    }
    return records;
}

QJsonObject placePackage(const QString &storageRoot, const QString &recordPath, const QJsonObject &manifest,
                         const QList<PackageFile> &files)
{
    const QString directory = QDir(storageRoot).filePath(recordPath);
    // The digest below is taken from these exact bytes, so the record's manifestDigest matches the
    // manifest.json file on disk.
    const QByteArray manifestBytes = compact(manifest);
    writeFile(directory + "/manifest.json", manifestBytes);
    for (const PackageFile &file : files)
        writeFile(directory + '/' + file.path, file.content);
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", QString::fromLatin1(sha256Hex(manifestBytes))},
                       {"path", recordPath},
                       {"installedAt", "2024-05-01T10:00:00Z"}};
}

QList<PackageFile> coreFiles()
{
    return {{"bin/runtime", "#!/bin/sh\necho runtime\n", true},
            {"bin/input", "#!/bin/sh\necho input\n", true},
            {"share/readme.txt", "core notes\n", false}};
}

QList<PackageFile> gameFiles()
{
    return {{"game.json", "{\"title\":\"A game\"}", false}, {"data/disk.bin", QByteArray(5000, 'x'), false}};
}

QJsonObject coreManifest(const QList<PackageFile> &files, const QString &version, const QString &system)
{
    // Only the exact system "konami-viper" selects the viper ids; every other system, including
    // the default "igspc", gets the igspc ids.
    const bool viper = system == u"konami-viper";
    return QJsonObject{
        {"kind", "core"},
        {"formatVersion", 1},
        {"packageId", viper ? "orvanel.viper" : "orvanel.igspc"},
        {"packageVersion", version},
        {"systemId", system},
        {"coreId", viper ? "orvanel.viper" : "orvanel.igspc"},
        {"name", "Test core"},
        {"files", fileRecords(files)},
        {"hostRequirements",
         QJsonObject{{"minVersion", "0.1.3"},
                     {"capabilities", QJsonObject{{"package.core-signature", 1}, {"host.contract", 1}}}}},
        {"services", QJsonObject{{"runtime", "bin/runtime"}, {"input", "bin/input"}}},
        {"protocol", QJsonObject{{"major", 1}}},
        {"runtimeDirectory", "bin"},
        {"capabilities", QJsonObject{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                                     {"package.validation", 1}}},
        {"dataSchemas", QJsonObject{{"settings", 1}, {"input", 1}, {"game-state", 1}}},
        {"target", QJsonObject{{"os", "linux"}, {"arch", "x86_64"}}},
    };
}

QJsonObject gameManifest(const QList<PackageFile> &files, const QString &nativeGameId, const QString &system)
{
    QString gameId = nativeGameId;
    // With the default "abc_de" this gives packageId "game.abc-de" and gameId "igspc.abc-de",
    // while nativeGameId keeps the underscore.
    gameId.replace(u'_', u'-');
    return QJsonObject{
        {"kind", "game"},
        {"formatVersion", 2},
        {"packageId", "game." + gameId},
        {"systemId", system},
        {"coreId", system == u"igspc" ? "orvanel.igspc" : "orvanel.viper"},
        {"name", "Test game"},
        {"files", fileRecords(files)},
        {"gameId", system + "." + gameId},
        {"nativeGameId", nativeGameId},
        {"definition", files.isEmpty() ? QString() : files.front().path},
    };
}

QJsonObject assetsManifest(const QList<PackageFile> &files)
{
    return QJsonObject{
        {"kind", "resource"},
        {"formatVersion", 3},
        {"resourceSubtype", "assets"},
        {"packageId", "assets.abc"},
        {"systemId", "igspc"},
        {"coreId", "orvanel.igspc"},
        {"name", "Test assets"},
        {"files", fileRecords(files)},
        {"gameId", "igspc.abc-de"},
        {"hostRequirements", QJsonObject{{"minVersion", "0.1.4"}, {"capabilities", QJsonObject{{"package.resources", 1}}}}},
    };
}

QJsonObject aotAbi(int version, QChar bindingDigit)
{
    // binding is 64 copies of one character, so tests can create a mismatching ABI just by
    // changing the digit.
    return QJsonObject{{"name", "viper-native-worker"}, {"version", version}, {"binding", QString(64, bindingDigit)}};
}

QJsonObject aotSource()
{
    return QJsonObject{{"researchCommit", QString(40, u'1')}, {"viperCommit", QString(40, u'2')},
                       {"adapterCommit", QString(40, u'3')}, {"programObjectSha256", QString(64, u'4')}};
}

QJsonObject aotDescriptor(const QJsonObject &manifest, const QString &os)
{
    const QJsonObject aot = manifest["aot"].toObject();
    const QJsonObject media = aot["media"].toObject();
    QJsonObject target;
    // A later target with the same os overwrites an earlier one; with no match, target stays empty
    // and buildId and source come out undefined.
    for (const QJsonValue candidate : aot["targets"].toArray()) {
        if (candidate["os"].toString() == os)
            target = candidate.toObject();
    }
    // Only the aot section of the manifest is read, so the descriptor does not depend on the
    // manifest's file list.
    return QJsonObject{{"formatVersion", 1}, {"abi", aot["abi"]}, {"boot", media["boot"]},
                       {"programSha256", media["programSha256"]}, {"directorySha256", media["directorySha256"]},
                       {"os", os}, {"arch", "x86_64"}, {"buildId", target["buildId"]}, {"source", target["source"]}};
}

namespace {

void put16(QByteArray &bytes, int offset, quint16 value)
{
    // Little-endian: 0x8664 stores 0x64 at offset and 0x86 at offset + 1. The offset must leave
    // room for both bytes.
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

QByteArray framedDescriptor(const QJsonObject &descriptor)
{
    // The marker lines around the compact JSON let a reader locate the descriptor inside otherwise
    // binary worker bytes.
    return "ORVANEL_AOT_DESCRIPTOR_V1\n" + compact(descriptor) + "\nORVANEL_AOT_DESCRIPTOR_END";
}

} // namespace

QByteArray elfWorker(const QJsonObject &descriptor, quint16 type)
{
    QByteArray bytes(64, '\0');
    bytes.replace(0, 4, "\x7f" "ELF");
    // Header bytes 4 to 6 mark a 64-bit, little-endian, version-1 ELF file.
    bytes[4] = 2;
    bytes[5] = 1;
    bytes[6] = 1;
    // Offsets 16, 18 and 20 are the ELF e_type, e_machine (62 is x86-64) and e_version fields;
    // tests pass other types to get workers the check should refuse.
    put16(bytes, 16, type);
    put16(bytes, 18, 62);
    put16(bytes, 20, 1);
    // The 32 trailing zero bytes put binary content after the descriptor's end marker.
    return bytes + framedDescriptor(descriptor) + QByteArray(32, '\0');
}

QByteArray peWorker(const QJsonObject &descriptor, quint16 characteristics, quint16 magic)
{
    QByteArray bytes(64 + 264, '\0');
    bytes.replace(0, 2, "MZ");
    // Offset 60 holds the offset of the PE signature, which is written at byte 64 right after the
    // 64-byte DOS area.
    put16(bytes, 60, 64);
    bytes.replace(64, 4, QByteArray("PE\0\0", 4));
    // COFF header: machine 0x8664 (x86-64), section count, then optional-header size at 84 and
    // characteristics at 86. The optional-header magic at 88 defaults to 0x20B, the PE32+ value.
    put16(bytes, 68, 0x8664);
    put16(bytes, 70, 3);
    put16(bytes, 84, 240);
    put16(bytes, 86, characteristics);
    put16(bytes, 88, magic);
    return bytes + framedDescriptor(descriptor);
}

QJsonObject aotAddonManifest(const QList<PackageFile> &files, int abiVersion)
{
    // The worker path here is the same one aotAddonFiles uses for its ELF worker.
    QJsonObject target{{"os", "linux"}, {"arch", "x86_64"}, {"worker", "payload/linux/worker"},
                       {"buildId", QString(64, u'e')}, {"source", aotSource()}};
    const QJsonObject media{{"id", "media1"},
                            {"programSha256", QString(64, u'a')},
                            {"directorySha256", QString(64, u'd')},
                            {"gameIds", QJsonArray{"konami-viper.game-one"}},
                            {"boot", QJsonObject{{"sha256", QString(64, u'c')}, {"load", 4096}, {"entry", 4100}}}};
    return QJsonObject{
        {"kind", "resource"},
        {"formatVersion", 3},
        {"resourceSubtype", "aot-addon"},
        {"packageId", "aot.game-one"},
        {"systemId", "konami-viper"},
        {"coreId", "orvanel.viper"},
        {"name", "Game one AOT"},
        {"files", fileRecords(files)},
        {"hostRequirements", QJsonObject{{"minVersion", "0.1.4"}, {"capabilities", QJsonObject{{"package.aot-addon", abiVersion}}}}},
        {"requires", QJsonObject{{"capabilities", QJsonObject{{"game.aot-addon", 1}}}}},
        {"aot", QJsonObject{{"abi", aotAbi(abiVersion)}, {"media", media}, {"targets", QJsonArray{target}}}},
    };
}

void editAotTarget(QJsonObject &manifest, const std::function<void(QJsonObject &)> &change)
{
    // QJsonObject and QJsonArray are values, so the target is edited as a copy and written back
    // through targets, aot and manifest; skipping any write-back step would lose the change.
    QJsonObject aot = manifest["aot"].toObject();
    QJsonArray targets = aot["targets"].toArray();
    QJsonObject target = targets.at(0).toObject();
    change(target);
    targets.replace(0, target);
    aot["targets"] = targets;
    manifest["aot"] = aot;
}

QList<PackageFile> aotAddonFiles(int abiVersion)
{
    // The descriptor depends only on the contract, not on the file list, so build it from a stub.
    const QJsonObject contract = aotAddonManifest({}, abiVersion);
    // The embedded descriptor comes from the same aot section the real manifest gets, so the
    // worker matches aotAddonManifest(aotAddonFiles(v), v).
    return {{"payload/linux/worker", elfWorker(aotDescriptor(contract, "linux")), true},
            {"README.txt", "Read me\n", false},
            {"licenses/LICENSE.txt", "License text\n", false}};
}

namespace {

// The system interpreter starts in a fraction of the time a version-manager shim takes.
QString python()
{
    // Falls back to a PATH lookup of "python3" when the system path is absent.
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

} // namespace

bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    QJsonArray list;
    for (const ZipEntry &entry : entries) {
        // Name (as UTF-8) and data are base64-encoded, so arbitrary bytes and non-ASCII names pass
        // through JSON unchanged.
        QJsonObject object{{"name", QString::fromLatin1(entry.name.toUtf8().toBase64())},
                           {"data", QString::fromLatin1(entry.data.toBase64())},
                           {"deflate", entry.deflate},
                           {"force_zip64", entry.forceZip64}};
        if (entry.externalAttributes)
            object.insert("external_attr", double(*entry.externalAttributes));
        list.append(object);
    }
    const QJsonObject spec{{"mode", "zipfile"}, {"output", path}, {"entries", list}};
    // The spec travels on the script's stdin; nothing is read back, and success is only the exit
    // code.
    return run(python(), {ORVANEL_SOURCE_DIR "/tests/support/makezip.py"}, compact(spec));
}

bool writeRawZip(const QString &path, const QJsonObject &spec)
{
    QJsonObject full = spec;
    // mode and output are inserted after copying, so they replace any same-named keys the caller
    // put in spec.
    full.insert("mode", "raw");
    full.insert("output", path);
    return run(python(), {ORVANEL_SOURCE_DIR "/tests/support/makezip.py"}, compact(full));
}

QList<ZipEntry> packageEntries(const QByteArray &manifest, const QList<PackageFile> &files, const QByteArray &signature)
{
    // Entry order is manifest, then the optional signature, then the files; the first two get no
    // external attributes.
    QList<ZipEntry> entries{{"manifest.json", manifest, true, std::nullopt, false}};
    if (!signature.isEmpty())
        entries.append({"manifest.sig.json", signature, true, std::nullopt, false});
    for (const PackageFile &file : files)
        entries.append({file.path, file.content, true, file.executable ? 0100755u << 16 : 0100644u << 16, false});
    return entries;
}

bool writePackage(const QString &path, const QByteArray &manifest, const QList<PackageFile> &files,
                  const QByteArray &signature)
{
    return writeZip(path, packageEntries(manifest, files, signature));
}

QByteArray makeTar(const QString &scratch, const QList<BundleMember> &members, const QStringList &tarArguments)
{
    const QString source = QDir(scratch).filePath("tar-source");
    // The source tree is cleared first so members from an earlier call never end up in this
    // archive.
    QDir(source).removeRecursively();
    QStringList paths;
    for (const BundleMember &member : members) {
        if (!QFileInfo::exists(QDir(source).filePath(member.path)))
            writeFile(QDir(source).filePath(member.path), member.content);
        paths << member.path;
    }
    const QString tar = QDir(scratch).filePath("bundle.tar");
    QFile::remove(tar);
    // ustar format with owner and group forced to numeric 0 keeps headers free of the local user's
    // names and ids.
    QStringList arguments{"--format=ustar", "--owner=0", "--group=0", "--numeric-owner"};
    // Extra arguments come before -cf; "--" stops member paths that start with '-' from being read
    // as options.
    arguments << tarArguments << "-cf" << tar << "-C" << source << "--" << paths;
    if (!run("tar", arguments))
        return {};
    return readFile(tar);
}

bool compressZstd(const QString &scratch, const QByteArray &tar, const QString &blobPath, const QStringList &zstdArguments)
{
    // tar bytes go to a file first because zstd is given an input path here, not stdin.
    const QString input = QDir(scratch).filePath("bundle.tar.in");
    if (!writeFile(input, tar))
        return false;
    QDir().mkpath(QFileInfo(blobPath).path());
    // Any earlier blob is removed, so an existing file at the output path cannot get in the way of
    // this compression.
    QFile::remove(blobPath);
    QStringList arguments{"-q", "--check"};
    arguments << zstdArguments << input << "-o" << blobPath;
    return run("zstd", arguments);
}

QJsonObject bundleIndex(const QString &blobRelativePath, const QByteArray &blob, qint64 expandedSize,
                        const QList<BundleMember> &members)
{
    QJsonArray entries;
    for (const BundleMember &member : members) {
        entries.append(QJsonObject{{"id", member.id}, {"path", member.path}, {"size", member.content.size()},
                                   {"sha256", QString::fromLatin1(sha256Hex(member.content))},
                                   {"descriptor", member.descriptor}});
    }
    // Sizes are written as doubles, the form QJsonValue stores numbers in; entries follow the
    // members' order.
    return QJsonObject{{"format", "orvanel-aot-zstd-tar/1"},
                       {"windowLog", 27},
                       {"blob", blobRelativePath},
                       {"compressedSize", double(blob.size())},
                       {"compressedSha256", QString::fromLatin1(sha256Hex(blob))},
                       {"expandedSize", double(expandedSize)},
                       {"entries", entries}};
}

std::optional<TestSigner> TestSigner::generate(const QString &folder, int bits, const QString &name)
{
    TestSigner signer;
    signer.m_folder = folder;
    // The key file is named after the signer inside the given folder, which sign() also uses for
    // its payload files.
    signer.m_keyPath = QDir(folder).filePath(name + ".test-only.pem");
    if (!run("openssl", {"genpkey", "-algorithm", "RSA", "-pkeyopt", QString("rsa_keygen_bits:%1").arg(bits), "-out",
                         signer.m_keyPath}))
        return std::nullopt;
    QByteArray modulus;
    if (!run("openssl", {"rsa", "-in", signer.m_keyPath, "-noout", "-modulus"}, {}, &modulus))
        return std::nullopt;
    // openssl prints "Modulus=HEX"; trimming, dropping the prefix and lowercasing turns
    // "Modulus=C0FFEE\n" into "c0ffee".
    signer.modulusHex = QString::fromLatin1(modulus.trimmed().mid(int(qstrlen("Modulus=")))).toLower();
    return signer;
}

QJsonObject TestSigner::keyEntry(const QString &feedId) const
{
    // "010001" is 65537, the public exponent openssl genpkey uses by default, so the entry
    // describes the generated key.
    return QJsonObject{{"n", modulusHex}, {"e", "010001"}, {"feedId", feedId}};
}

QByteArray TestSigner::sign(const QByteArray &payload, int saltLength) const
{
    QTemporaryFile input(QDir(m_folder).filePath("payload-XXXXXX"));
    // The payload is flushed so openssl reads every byte. The temporary file is deleted when input
    // goes out of scope, after the run.
    if (!input.open() || input.write(payload) != payload.size() || !input.flush())
        return {};
    QByteArray signature;
    // The run's result is not checked; the signature is whatever openssl wrote to stdout, and
    // empty when nothing was written.
    run("openssl", {"dgst", "-sha256", "-sign", m_keyPath, "-sigopt", "rsa_padding_mode:pss", "-sigopt",
                    "rsa_pss_saltlen:" + QString::number(saltLength), "-sigopt", "rsa_mgf1_md:sha256", input.fileName()},
        {}, &signature);
    return signature;
}

QByteArray TestSigner::signatureDocument(const QString &keyId, const QByteArray &payload) const
{
    // Uses sign()'s default 32-byte salt; the raw signature is base64-encoded into the JSON
    // document.
    return compact(QJsonObject{{"keyId", keyId}, {"algorithm", "RSA-PSS-SHA256"},
                               {"signature", QString::fromLatin1(sign(payload).toBase64())}});
}

} // namespace testkit
