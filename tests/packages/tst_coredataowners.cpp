/*
 * Tests CoreDataOwners, which keeps one ownership record per core at
 * cores/<coreId>/.orvanel-data-owner.json under a state folder. The record holds only
 * formatVersion, coreId, systemId and dataSchemas taken from a core manifest. claim returns true
 * after writing a new record and false when a matching one is already there. requireCompatible and
 * claim refuse a record that differs in any way and user data with no record, unless a compatible
 * previous core is passed. releaseUnused removes the record only while nothing else sits beside
 * it, and every refusal leaves the folder as it was.
 */
#include "packages/coredataowners.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;

namespace {

// Expected when a record exists but differs from what the core would write.
const QString kMigration = QStringLiteral(
    "This core cannot use the existing user data: owner or data format differs; a supported migration is required");
// Expected when data exists without a record and no compatible previous core can vouch for it.
const QString kOrphaned = QStringLiteral("Existing core user data has no compatible ownership record; it was left unchanged");

// Builds the test igspc core manifest; passing 2 changes only the settings schema, which makes the
// result an incompatible version of the same core.
QJsonObject core(int settingsSchema = 1)
{
    QJsonObject manifest = testkit::coreManifest(testkit::coreFiles());
    manifest["dataSchemas"] = QJsonObject{{"settings", settingsSchema}, {"input", 1}, {"game-state", 1}};
    return manifest;
}

} // namespace

class tst_CoreDataOwners : public QObject
{
    Q_OBJECT

private slots:
    void records()
    {
        // The record keeps only these four members, so it carries no other part of the manifest.
        QCOMPARE(makeDataOwnerRecord(core()),
                 QJsonObject({{"formatVersion", 1}, {"coreId", "orvanel.igspc"}, {"systemId", "igspc"},
                              {"dataSchemas", QJsonObject{{"settings", 1}, {"input", 1}, {"game-state", 1}}}}));
        QCOMPARE(testkit::failureOf([] { makeDataOwnerRecord(testkit::gameManifest(testkit::gameFiles())); }),
                 "User-data ownership requires a core manifest");
        QJsonObject noSchemas = core();
        noSchemas["dataSchemas"] = QJsonObject();
        // An empty schema object and a missing one are refused with the same message.
        QCOMPARE(testkit::failureOf([&] { makeDataOwnerRecord(noSchemas); }), "Missing core user-data formats");
        noSchemas.remove("dataSchemas");
        QCOMPARE(testkit::failureOf([&] { makeDataOwnerRecord(noSchemas); }), "Missing core user-data formats");
        QJsonObject badId = core();
        badId["coreId"] = "Orvanel.IGS";
        // An identifier with capitals is refused even though the state folder given does not
        // exist.
        QCOMPARE(testkit::failureOf([&] { CoreDataOwners("/nonexistent").claim(badId, {}); }), "Invalid package identifier: Orvanel.IGS");
    }

    void claimAndRelease()
    {
        QTemporaryDir state;
        const CoreDataOwners owners(state.path());
        const QString path = owners.ownerRecordPath("orvanel.igspc");
        QCOMPARE(path, state.filePath("cores/orvanel.igspc/.orvanel-data-owner.json"));

        QVERIFY(owners.claim(core(), {}));
        QCOMPARE(readDataOwnerRecord(path), makeDataOwnerRecord(core()));
        // The file holds the indented JSON of the record, byte for byte.
        QCOMPARE(testkit::readFile(path), QJsonDocument(makeDataOwnerRecord(core())).toJson(QJsonDocument::Indented));
        owners.requireCompatible(core(), {});
        // A second claim of the same core finds a matching record and writes nothing.
        QVERIFY(!owners.claim(core(), {}));
        owners.releaseUnused(core());
        QVERIFY(!QFile::exists(path));
        // Release removes only the record; the core's folder stays.
        QVERIFY(QFileInfo(state.filePath("cores/orvanel.igspc")).isDir());
    }

    void existingData_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // A folder with no entries counts as no data, so claiming needs no previous core.
        QTest::newRow("empty folder is no data") << "empty-folder" << "";
        QTest::newRow("data without record, no previous core") << "data" << kOrphaned;
        // The previous core has the same schemas, so the data it left may be adopted without a
        // record.
        QTest::newRow("data without record, compatible previous core") << "data+previous" << "";
        // The previous core differs in its settings schema, so its data is treated as orphaned.
        QTest::newRow("data without record, incompatible previous core") << "data+old-previous" << kOrphaned;
        QTest::newRow("record of format 2") << "record-format" << kMigration;
        // A single extra member is enough to count as a different record.
        QTest::newRow("record with one more member") << "record-member" << kMigration;
        QTest::newRow("record with other schema") << "record-schema" << kMigration;
        QTest::newRow("dangling link in place of the record") << "dangling" << "Invalid core user-data ownership record";
        // 65537 is one byte more than 65536, and such a record cannot be read.
        QTest::newRow("record of 65537 bytes") << "large" << "Cannot read core user-data ownership record";
        QTest::newRow("record not JSON") << "garbage" << "Invalid core user-data ownership record";
    }

    void existingData()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QTemporaryDir state;
        const CoreDataOwners owners(state.path());
        const QString folder = state.filePath("cores/orvanel.igspc");
        const QString path = owners.ownerRecordPath("orvanel.igspc");
        QVERIFY(QDir().mkpath(folder));
        QJsonObject previous;
        QJsonObject stored = makeDataOwnerRecord(core());
        if (setup.startsWith("data"))
            QVERIFY(testkit::writeFile(folder + "/settings.ini", "x"));
        if (setup == "data+previous")
            previous = core();
        if (setup == "data+old-previous")
            previous = core(2);
        if (setup == "record-format")
            stored["formatVersion"] = 2;
        if (setup == "record-member")
            stored["extra"] = true;
        if (setup == "record-schema")
            stored["dataSchemas"] = QJsonObject{{"settings", 2}, {"input", 1}, {"game-state", 1}};
        if (setup.startsWith("record"))
            QVERIFY(testkit::writeFile(path, QJsonDocument(stored).toJson()));
        if (setup == "dangling")
            QVERIFY(QFile::link(folder + "/gone", path));
        if (setup == "large")
            QVERIFY(testkit::writeFile(path, QJsonDocument(stored).toJson() + QByteArray(65537, ' ').left(65537 - QJsonDocument(stored).toJson().size())));
        if (setup == "garbage")
            QVERIFY(testkit::writeFile(path, "{"));
        // A snapshot of the folder lets a refusal be checked for leaving every entry in place.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        // Both calls must give the same outcome; when they succeed, the claim is what writes the
        // record.
        QCOMPARE(testkit::failureOf([&] { owners.requireCompatible(core(), previous); }), message);
        bool wrote = false;
        QCOMPARE(testkit::failureOf([&] { wrote = owners.claim(core(), previous); }), message);
        if (message.isEmpty()) {
            QVERIFY(wrote);
            QCOMPARE(readDataOwnerRecord(path), makeDataOwnerRecord(core()));
        } else {
            // On refusal nothing is written or removed, so the listing matches the snapshot.
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
        }
    }

    void releaseKeepsRecordsBesideOtherEntries_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("hidden file") << ".cache";
        // A trailing slash marks a folder to create rather than a file to write.
        QTest::newRow("subfolder") << "saves/";
    }

    void releaseKeepsRecordsBesideOtherEntries()
    {
        QFETCH(QString, other);
        QTemporaryDir state;
        const CoreDataOwners owners(state.path());
        QVERIFY(owners.claim(core(), {}));
        const QString folder = state.filePath("cores/orvanel.igspc/");
        if (other.endsWith('/'))
            QVERIFY(QDir().mkpath(folder + other));
        else
            QVERIFY(testkit::writeFile(folder + other, "x"));
        // Another entry beside the record keeps it in place.
        owners.releaseUnused(core());
        QVERIFY(QFile::exists(owners.ownerRecordPath("orvanel.igspc")));
        // core(2) has other schemas, so its release leaves the record of this core alone.
        owners.releaseUnused(core(2)); // another owner's release never removes it either
        QVERIFY(QFile::exists(owners.ownerRecordPath("orvanel.igspc")));
    }
};

QTEST_GUILESS_MAIN(tst_CoreDataOwners)
#include "tst_coredataowners.moc"
