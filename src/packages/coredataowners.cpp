/*
 * Turns a core manifest into an ownership record and guards the core's user-data folder with it.
 * makeDataOwnerRecord derives the expected record, and readDataOwnerRecord loads the stored one.
 * requireCompatible compares the two; when no record exists, it lets a missing or empty folder
 * pass and otherwise accepts the data only through the previous manifest. claim runs that check
 * before writing the record, and releaseUnused deletes it again once nothing else is left. Every
 * refusal throws through require.
 */
#include "coredataowners.h"
#include "platform/savefile.h"

#include "packageerror.h"
#include "packagefs.h"
#include "platform/safeopen.h"
#include "validation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace orvanel::packages {

namespace {

// The leading dot makes the record a hidden file, which is why folderEntries asks for hidden
// entries; otherwise the record would not count as an entry.
const QString kRecordName = QStringLiteral(".orvanel-data-owner.json");
// Checked against the opened file's size before anything is read, so a larger file is refused
// without being loaded.
constexpr qint64 kMaxRecordBytes = 65536;

// Lists every entry except "." and "..", including hidden and system ones. A folder that does not
// exist gives an empty list, the same as an empty folder.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

QJsonObject makeDataOwnerRecord(const QJsonObject &manifest)
{
    // A missing "kind" yields an undefined value, which never equals "core", so that manifest is
    // refused too.
    require(manifest.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("core")),
            QStringLiteral("User-data ownership requires a core manifest"));
    const QString coreId = requirePackageId(manifest.value(QLatin1String("coreId")).toString());
    const QString systemId = requirePackageId(manifest.value(QLatin1String("systemId")).toString());
    const QJsonObject schemas = manifest.value(QLatin1String("dataSchemas")).toObject();
    // A missing or non-object "dataSchemas" reads as an empty object and is refused.
    require(!schemas.isEmpty(), QStringLiteral("Missing core user-data formats"));
    // Records are compared whole with ==, so a change to any schema key or value, the system id or
    // the format version makes a stored record incompatible.
    return QJsonObject{{QStringLiteral("formatVersion"), 1},
                       {QStringLiteral("coreId"), coreId},
                       {QStringLiteral("systemId"), systemId},
                       {QStringLiteral("dataSchemas"), schemas}};
}

QJsonObject readDataOwnerRecord(const QString &path)
{
    const QFileInfo info(path);
    // The link check happens here by path, and the open below refuses a final link again.
    require(!info.isSymLink() && info.isFile(), QStringLiteral("Invalid core user-data ownership record"));
    QFile file;
    require(platform::openFileForReading(file, path, platform::FinalLink::Refuse) && file.size() <= kMaxRecordBytes,
            QStringLiteral("Cannot read core user-data ownership record"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A document that parses but holds an array or scalar is refused as well.
    require(error.error == QJsonParseError::NoError && document.isObject(),
            QStringLiteral("Invalid core user-data ownership record"));
    return document.object();
}

CoreDataOwners::CoreDataOwners(const QString &rootPath)
    : root(QDir::current().absoluteFilePath(rootPath))
{
}

QString CoreDataOwners::ownerRecordPath(const QString &coreId) const
{
    // The core id is validated before it becomes a path component.
    return QDir(root).filePath(QStringLiteral("cores/") + requirePackageId(coreId) + u'/' + kRecordName);
}

void CoreDataOwners::requireCompatible(const QJsonObject &manifest, const QJsonObject &previousManifest) const
{
    const QJsonObject record = makeDataOwnerRecord(manifest);
    const QString path = ownerRecordPath(record.value(QLatin1String("coreId")).toString());
    // When a record exists, only it decides; the folder's other contents are not looked at.
    if (existsNoFollow(path)) {
        require(readDataOwnerRecord(path) == record,
                QStringLiteral("This core cannot use the existing user data: owner or data format differs; "
                               "a supported migration is required"));
        return;
    }
    const QString folder = QFileInfo(path).path();
    // With no folder, or an empty one, there is no data to protect.
    if (!isRealDirectory(folder) || folderEntries(folder).isEmpty())
        return;
    const QString orphaned = QStringLiteral("Existing core user data has no compatible ownership record; it was left unchanged");
    // The data has entries but no record: only a previously installed manifest that yields exactly
    // the new record lets it through.
    require(!previousManifest.isEmpty(), orphaned);
    require(makeDataOwnerRecord(previousManifest) == record, orphaned);
}

bool CoreDataOwners::claim(const QJsonObject &manifest, const QJsonObject &previousManifest) const
{
    requireCompatible(manifest, previousManifest);
    const QJsonObject record = makeDataOwnerRecord(manifest);
    const QString path = ownerRecordPath(record.value(QLatin1String("coreId")).toString());
    // A record already here has just been found equal by requireCompatible, so nothing is
    // rewritten.
    if (existsNoFollow(path))
        return false;
    // mkpath creates the cores/<coreId> folder and any missing parents.
    require(QDir().mkpath(QFileInfo(path).path()), QStringLiteral("Cannot create core user-data directory"));
    QSaveFile file(path);
    require(platform::openSaveFile(file), QStringLiteral("Cannot write core user-data ownership record"));
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented);
    // A short write or failed commit throws; an uncommitted QSaveFile leaves any earlier file at
    // that path as it was.
    require(file.write(bytes) == bytes.size() && platform::commitSaveFile(file), QStringLiteral("Cannot commit core user-data ownership record"));
    return true;
}

void CoreDataOwners::releaseUnused(const QJsonObject &manifest) const
{
    const QJsonObject record = makeDataOwnerRecord(manifest);
    const QString path = ownerRecordPath(record.value(QLatin1String("coreId")).toString());
    // Returns at once when the folder is missing or empty, or holds anything besides the record,
    // such as saved data.
    if (folderEntries(QFileInfo(path).path()) != QStringList{kRecordName})
        return;
    // A record written for another system or other schemas is left in place.
    if (readDataOwnerRecord(path) == record)
        require(QFile::remove(path), QStringLiteral("Cannot remove unused core user-data ownership record"));
}

} // namespace orvanel::packages
