#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

#include <sys/types.h>

// Builds the packages, archives, bundles and signatures the package tests need, at test time, with
// independent tools (Python's zipfile, the zip and tar commands, zstd, the openssl command).
namespace testkit {

// The message of the exception a call throws (decoded from UTF-8), or empty when it returns.
QString failureOf(const std::function<void()> &call);

// The same, prefixed with the exception's kind: "Error: ", "invalid_argument: " or "other: ".
QString failureWithKind(const std::function<void()> &call);

// The message of an exception of type E; another exception reads "wrong exception type: <message>".
template <typename E>
QString failureOfType(const std::function<void()> &call)
{
    try {
        call();
    } catch (const E &error) {
        return QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        return QStringLiteral("wrong exception type: ") + QString::fromUtf8(error.what());
    }
    return {};
}

// The permission bits of a path exactly as stored (tests run as root, which ignores them).
mode_t modeOf(const QString &path);

// Gives the owner write access to every folder below the given one, so a temporary folder holding
// protected package content can be removed.
void makeFoldersWritable(const QString &folder);

// The names in a folder, hidden and system entries included.
QStringList entriesOf(const QString &folder);

// Runs a program to completion; true on exit code 0. Output and errors are captured.
bool run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
         QByteArray *output = nullptr, const QString &workingDirectory = {});

QByteArray sha256Hex(const QByteArray &data);
QByteArray compact(const QJsonObject &object);
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

// A file a test package declares and contains.
struct PackageFile
{
    QString path;
    QByteArray content;
    bool executable = false;
};

QJsonArray fileRecords(const QList<PackageFile> &files);

// Writes a package directory as an install leaves it, without archive or protection: the manifest's
// compact bytes as "manifest.json" and the files, at the record path below the storage root.
// Returns its registry record ("manifest", "manifestDigest", "path", "installedAt").
QJsonObject placePackage(const QString &storageRoot, const QString &recordPath, const QJsonObject &manifest,
                         const QList<PackageFile> &files);

// Valid manifests of each kind, ready for a test to modify.
QJsonObject coreManifest(const QList<PackageFile> &files, const QString &version = QStringLiteral("1.2.0"),
                         const QString &system = QStringLiteral("igspc"));
QJsonObject gameManifest(const QList<PackageFile> &files, const QString &nativeGameId = QStringLiteral("abc_de"),
                         const QString &system = QStringLiteral("igspc"));
QJsonObject assetsManifest(const QList<PackageFile> &files);
QList<PackageFile> coreFiles();

// AOT add-ons: an ABI object, a worker carrying its compiled descriptor, and a manifest whose one
// Linux target runs that worker.
QJsonObject aotAbi(int version = 1, QChar bindingDigit = u'b');
QJsonObject aotSource();
QJsonObject aotDescriptor(const QJsonObject &manifest, const QString &os);
QByteArray elfWorker(const QJsonObject &descriptor, quint16 type = 2);
QByteArray peWorker(const QJsonObject &descriptor, quint16 characteristics = 0x0022, quint16 magic = 0x20B);
QJsonObject aotAddonManifest(const QList<PackageFile> &files, int abiVersion = 1);
// Edits the first entry of the manifest's "aot"."targets".
void editAotTarget(QJsonObject &manifest, const std::function<void(QJsonObject &)> &change);
// The files of an add-on whose Linux worker matches the manifest aotAddonManifest builds for them.
QList<PackageFile> aotAddonFiles(int abiVersion = 1);
QList<PackageFile> gameFiles();

// An entry of an archive written with Python's zipfile.
struct ZipEntry
{
    QString name;
    QByteArray data;
    bool deflate = true;
    std::optional<quint32> externalAttributes;
    bool forceZip64 = false;
};

bool writeZip(const QString &path, const QList<ZipEntry> &entries);

// A hand-written archive for fields honest writers never produce (see tests/support/makezip.py).
bool writeRawZip(const QString &path, const QJsonObject &spec);

// The entries of a package: the manifest, the files, and the signature when given.
QList<ZipEntry> packageEntries(const QByteArray &manifest, const QList<PackageFile> &files,
                               const QByteArray &signature = {});

// A package archive file written with zipfile.
bool writePackage(const QString &path, const QByteArray &manifest, const QList<PackageFile> &files,
                  const QByteArray &signature = {});

// AOT bundles: a ustar archive made by the tar command, compressed by the zstd command.
struct BundleMember
{
    QString id;
    QString path;
    QByteArray content;
    QJsonObject descriptor;
};

// The tar archive of the members (written under `scratch`); extra arguments go to tar.
QByteArray makeTar(const QString &scratch, const QList<BundleMember> &members, const QStringList &tarArguments = {});

// zstd-compresses the bytes into the file; extra arguments go to zstd (default: --check, content size).
bool compressZstd(const QString &scratch, const QByteArray &tar, const QString &blobPath, const QStringList &zstdArguments = {});

// The index object of a blob file holding the tar bytes, listing the given members.
QJsonObject bundleIndex(const QString &blobRelativePath, const QByteArray &blob, qint64 expandedSize,
                        const QList<BundleMember> &members);

// An RSA key generated for the test with the openssl command; the private key never leaves the
// test's temporary folder.
class TestSigner
{
public:
    // Generates a key of `bits` bits in the folder; an empty optional when openssl fails.
    static std::optional<TestSigner> generate(const QString &folder, int bits, const QString &name);

    // The pinned-key entry {"n", "e", "feedId"} of this key.
    QJsonObject keyEntry(const QString &feedId) const;

    // The raw RSA-PSS-SHA256 signature (MGF1 SHA-256; a 32-byte salt unless told) of the payload.
    QByteArray sign(const QByteArray &payload, int saltLength = 32) const;

    // {"keyId", "algorithm", "signature"} over the payload.
    QByteArray signatureDocument(const QString &keyId, const QByteArray &payload) const;

    QString modulusHex;

private:
    QString m_keyPath;
    QString m_folder;
};

} // namespace testkit
