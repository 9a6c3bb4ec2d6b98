/*
 * Tests feed::CoreCatalog, built from Inputs holding the feed's release entries, the feed's trust
 * state, the host platform and architecture, an English localizer and, optionally, a
 * packages::Registry. release() yields an entry this host accepts, and each case overrides
 * top-level members to make it fail one check or rank differently. summary() flattens the
 * catalogue rows into one string, so a whole table is checked with one comparison. When installed
 * packages matter, installed() writes a registry.json into a temporary library and opens a
 * Registry on it. Files under the work folder's data/state stand for a core's existing user data.
 * The tests then query rows, releases, releaseFor, updateFor, statusFor, notesFor and
 * compatibilityReason.
 */
#include "feed/corecatalog.h"
#include "feed/localizedtext.h"

#include "packages/compatibility.h"
#include "packages/registry.h"

#include "packagetestkit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

// A release of the installed test core (package and core "orvanel.igspc") that this host can take.
QJsonObject release(const QString &version, const QJsonObject &changes = {})
{
    // The protocol, capabilities, data schemas and host requirements here are what this host
    // accepts. Each failing row changes exactly one of them.
    QJsonObject entry{
        {"kind", "core"},
        {"packageId", "orvanel.igspc"},
        {"packageVersion", version},
        {"coreId", "orvanel.igspc"},
        {"systemId", "igspc"},
        {"name", QJsonObject{{"en", "IGS core"}, {"zh", "IGS 核心"}}},
        {"notes", QJsonObject{{"en", "Notes " + version}}},
        {"hostRequirements", QJsonObject{{"minVersion", "0.1.0"}, {"capabilities", QJsonObject()}}},
        {"protocol", QJsonObject{{"major", 1}}},
        {"capabilities", QJsonObject{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                                     {"package.validation", 1}}},
        {"dataSchemas", QJsonObject{{"settings", 1}, {"input", 1}, {"game-state", 1}}},
        {"target", QJsonObject{{"os", packages::hostPlatform()}, {"arch", packages::hostArchitecture()}}},
        {"artifact", QJsonObject{{"size", 10}, {"sha256", QString(64, u'a')}}}};
    // insert replaces a whole top-level member, so changing "protocol" or "capabilities" replaces
    // the entire nested object, not one key inside it.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

QJsonObject otherSystem(const QString &version)
{
    // A release for a second system, with its own package, core and system ids.
    return release(version, {{"packageId", "orvanel.viper"}, {"coreId", "orvanel.viper"}, {"systemId", "konami-viper"}});
}

QJsonObject otherTarget(const QString &version, const QString &os, const QString &arch)
{
    // Changes only the target, so the release is otherwise compatible but offered for another os
    // or arch.
    return release(version, {{"target", QJsonObject{{"os", os}, {"arch", arch}}}});
}

// The rows cut down to what a case checks: system, status, version and the blocked release.
QString summary(const QVariantList &rows)
{
    // Each row becomes "system status version", then "blocked V: reason" if present, then "because
    // reason" if non-empty. Rows are joined with " | ", and an empty list gives "".
    QStringList lines;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        QString line = row["systemId"].toString() + " " + row["status"].toString() + " "
            + row["packageVersion"].toString();
        if (row.contains("newerBlockedVersion"))
            line += " blocked " + row["newerBlockedVersion"].toString() + ": " + row["newerBlockedReason"].toString();
        if (!row.value("reason").toString().isEmpty())
            line += " because " + row["reason"].toString();
        // trimmed drops the trailing space left when packageVersion is empty, as in an
        // otherPlatform row.
        lines.append(line.trimmed());
    }
    return lines.join(" | ");
}

QJsonObject recordOf(const QJsonObject &manifest)
{
    // A registry record whose manifestDigest is the SHA-256 of the compact manifest JSON.
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", QString::fromLatin1(testkit::sha256Hex(testkit::compact(manifest)))},
                       {"path", "objects/" + manifest["packageId"].toString() + "/x"},
                       {"installedAt", "2026-05-01T10:00:00Z"}};
}

QJsonObject installedCore(const QString &version, const QString &packageId = "orvanel.igspc")
{
    // Only the package id is overridden, so the core and system ids stay as testkit::coreManifest
    // sets them.
    QJsonObject manifest = testkit::coreManifest(testkit::coreFiles(), version);
    manifest["packageId"] = packageId;
    return manifest;
}

} // namespace

// The core catalogue: the best release per system and its status, the reasons a release is refused
// (front end, protocol, capabilities, the installed core, its user data, installed games), and the
// lookups built on it, with and without a real registry of installed packages.
class tst_CoreCatalog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    // Owns the registry that installed() last opened. Returned pointers stay valid until the next
    // installed() call or cleanup.
    std::unique_ptr<packages::Registry> m_registry;

    // Registry root. The user-data folder in ownerRecord lies beside it under the same work
    // folder.
    QString libraryRoot() const { return m_work->filePath("library"); }
    QString ownerRecord() const
    {
        return m_work->filePath("data/state/cores/orvanel.igspc/.orvanel-data-owner.json");
    }

    // A registry view of a temporary library holding these packages.
    packages::Registry *installed(const QList<QJsonObject> &manifests)
    {
        // Keyed by packageId, so two manifests with the same id leave only the later one.
        QJsonObject records;
        for (const QJsonObject &manifest : manifests)
            records.insert(manifest["packageId"].toString(), recordOf(manifest));
        testkit::writeFile(libraryRoot() + "/registry.json",
                           QJsonDocument(QJsonObject{{"formatVersion", 1}, {"generation", 1}, {"packages", records}})
                               .toJson());
        m_registry = std::make_unique<packages::Registry>(libraryRoot());
        return m_registry.get();
    }

    // The defaults describe a trusted, current, non-test feed on the stable channel with no
    // installed packages.
    static feed::CoreCatalog catalog(const QJsonArray &releases, const packages::Registry *registry = nullptr,
                                     bool authenticated = true, bool stale = false, bool testBuild = false)
    {
        feed::CoreCatalog::Inputs inputs;
        inputs.releases = releases;
        inputs.channel = "stable";
        inputs.authenticated = authenticated;
        inputs.staleSource = stale;
        inputs.testBuild = testBuild;
        inputs.registry = registry;
        // Localized members such as name and notes become their English strings in the rows.
        inputs.localize = [](const QJsonValue &value) { return feed::localizedText(value, "en"); };
        inputs.hostPlatform = packages::hostPlatform();
        inputs.hostArchitecture = packages::hostArchitecture();
        return feed::CoreCatalog(inputs);
    }

private slots:
    // A fresh work folder per test. cleanup drops the registry first, since it was opened on that
    // folder.
    void init() { m_work = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        m_registry.reset();
        m_work.reset();
    }

    // Each row gives a release list and the expected summary with no registry.
    void withoutRegistry_data()
    {
        QTest::addColumn<QJsonArray>("releases");
        QTest::addColumn<QString>("rows");
        const QString newerIpc = "This core requires a newer Orvanel IPC version";
        const QString lacks = "This core lacks a required Orvanel capability";
        // Only other platforms yield an otherPlatform row with an empty version.
        QTest::newRow("only other platforms")
            << QJsonArray{otherTarget("1.0.0", "windows", packages::hostArchitecture()),
                          otherTarget("1.1.0", packages::hostPlatform(), "riscv64")}
            << "igspc otherPlatform";
        // 1.10.0 ranks above 1.2.0 because versions compare by number, not as text.
        QTest::newRow("semantic, not text order") << QJsonArray{release("1.10.0"), release("1.2.0")}
                                                  << "igspc available 1.10.0";
        // When the best usable release is older than an incompatible one, the row names the newer
        // one as blocked, with its reason.
        QTest::newRow("a newer incompatible release is named")
            << QJsonArray{release("1.0.0"), release("2.0.0", {{"protocol", QJsonObject{{"major", 2}}}})}
            << "igspc available 1.0.0 blocked 2.0.0: " + newerIpc;
        QTest::newRow("an older incompatible release is not")
            << QJsonArray{release("1.0.0", {{"protocol", QJsonObject{{"major", 2}}}}), release("2.0.0")}
            << "igspc available 2.0.0";
        // With nothing compatible, the row shows the highest version, 1.5.0, and its own reason.
        // Its capability set keeps only game.lifecycle at version 2.
        QTest::newRow("nothing compatible")
            << QJsonArray{release("1.0.0", {{"protocol", QJsonObject()}}),
                          release("1.5.0", {{"capabilities", QJsonObject{{"game.lifecycle", 2}}}})}
            << "igspc incompatible 1.5.0 because " + lacks;
        // One capability at version 2 instead of 1 is enough to be refused as lacking.
        QTest::newRow("a capability of version 2")
            << QJsonArray{release("1.0.0", {{"capabilities", QJsonObject{{"game.lifecycle", 1},
                                                                          {"input.configuration", 1},
                                                                          {"package.catalog", 2},
                                                                          {"package.validation", 1}}}})}
            << "igspc incompatible 1.0.0 because " + lacks;
        QTest::newRow("a newer front end required")
            << QJsonArray{release("1.0.0", {{"hostRequirements",
                                             QJsonObject{{"minVersion", "9.0.0"}, {"capabilities", QJsonObject()}}}})}
            << "igspc incompatible 1.0.0 because This core requires Orvanel 9.0.0 or later";
        QTest::newRow("a missing front-end capability")
            << QJsonArray{release("1.0.0", {{"hostRequirements",
                                             QJsonObject{{"minVersion", "0.1.0"},
                                                         {"capabilities", QJsonObject{{"no.such.thing", 3}}}}}})}
            << "igspc incompatible 1.0.0 because This core requires frontend capability no.such.thing v3";
        // A withdrawn release alone gives a withdrawn row with no version.
        QTest::newRow("withdrawn only")
            << QJsonArray{release("1.0.0", {{"status", "withdrawn"}})} << "igspc withdrawn";
        // An incompatible 1.0.0 is reported even though a withdrawn 3.0.0 and a 4.0.0 for another
        // platform rank higher by version.
        QTest::newRow("incompatible wins over withdrawn and other platforms")
            << QJsonArray{release("3.0.0", {{"status", "withdrawn"}}), otherTarget("4.0.0", "windows", "x86_64"),
                          release("1.0.0", {{"protocol", QJsonObject()}})}
            << "igspc incompatible 1.0.0 because " + newerIpc;
        // A pre-release tag removes a release from consideration, but "+build" metadata does not.
        QTest::newRow("pre-releases are skipped, build metadata is not")
            << QJsonArray{release("2.0.0-beta.1"), release("1.0.0+build-5")} << "igspc available 1.0.0+build-5";
        QTest::newRow("a system of pre-releases only has no row")
            << QJsonArray{release("2.0.0-beta.1"), otherSystem("1.0.0")} << "konami-viper available 1.0.0";
        // Rows follow the order in which each system first appears in the feed.
        QTest::newRow("systems in feed order")
            << QJsonArray{otherSystem("1.0.0"), release("1.0.0")}
            << "konami-viper available 1.0.0 | igspc available 1.0.0";
        // Releases whose kind is not "core" produce no row at all.
        QTest::newRow("other kinds are not cores")
            << QJsonArray{release("1.0.0", {{"kind", "game"}})} << "";
    }

    void withoutRegistry()
    {
        QFETCH(QJsonArray, releases);
        QFETCH(QString, rows);
        QCOMPARE(summary(catalog(releases).rows()), rows);
    }

    // A row is the chosen release's own members with name and notes localized, plus
    // installedVersion, the blocked pair when present, and status. An available row has no reason
    // member.
    void rowMembers()
    {
        const QVariantMap row = catalog({release("1.0.0"), release("2.0.0", {{"protocol", QJsonObject()}})}).rows()[0].toMap();
        QVariantMap expected = release("1.0.0").toVariantMap();
        expected.insert("name", "IGS core");
        expected.insert("notes", "Notes 1.0.0");
        expected.insert("installedVersion", "");
        expected.insert("newerBlockedVersion", "2.0.0");
        expected.insert("newerBlockedReason", "This core requires a newer Orvanel IPC version");
        expected.insert("status", "available");
        QCOMPARE(row, expected);

        // An otherPlatform row has only six members, with empty reason and packageVersion. Its
        // name still comes from the other platform's release.
        const QVariantMap without = catalog({otherTarget("1.0.0", "windows", "x86_64")}).rows()[0].toMap();
        QCOMPARE(without, (QVariantMap{{"systemId", "igspc"}, {"installedVersion", ""}, {"name", "IGS core"},
                                       {"status", "otherPlatform"}, {"reason", ""}, {"packageVersion", ""}}));
    }

    // Between releases of equal version, the one earlier in the feed is kept.
    void equalVersionsKeepTheFirst()
    {
        const QJsonArray releases{release("1.0.0", {{"notes", "first"}}), release("1.0.0", {{"notes", "second"}})};
        QCOMPARE(catalog(releases).rows()[0].toMap()["notes"].toString(), "first");
    }

    // Precedence: a test build gives disabled whatever else is true, then a stale source gives
    // staleSource, then an unauthenticated feed gives unverified.
    void statusOfTheFeed_data()
    {
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("testBuild");
        QTest::addColumn<QString>("status");
        QTest::newRow("test build first") << false << true << true << "disabled";
        QTest::newRow("another source") << false << true << false << "staleSource";
        QTest::newRow("unsigned") << false << false << false << "unverified";
        QTest::newRow("authenticated") << true << false << false << "available";
    }

    void statusOfTheFeed()
    {
        QFETCH(bool, authenticated);
        QFETCH(bool, stale);
        QFETCH(bool, testBuild);
        QFETCH(QString, status);
        const feed::CoreCatalog offered = catalog({release("1.0.0")}, nullptr, authenticated, stale, testBuild);
        QCOMPARE(offered.rows()[0].toMap()["status"].toString(), status);
        // Only an available feed offers anything. releases, releaseFor and updateFor all come back
        // empty otherwise.
        const bool offers = status == u"available";
        QCOMPARE(offered.releases().size(), offers ? 1 : 0);
        QCOMPARE(offered.releaseFor("orvanel.igspc").isEmpty(), !offers);
        QCOMPARE(offered.updateFor("orvanel.igspc", "0.9.0").isEmpty(), !offers);
    }

    // The row status compares the installed version with the offered 1.0.0.
    void installedVersions_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("status");
        QTest::newRow("the same") << "1.0.0" << "current";
        QTest::newRow("newer") << "1.1.0" << "newerInstalled";
        QTest::newRow("older") << "0.9.0" << "available";
    }

    void installedVersions()
    {
        QFETCH(QString, installed);
        QFETCH(QString, status);
        const feed::CoreCatalog offered = catalog({release("1.0.0")}, this->installed({installedCore(installed)}));
        const QVariantMap row = offered.rows()[0].toMap();
        QCOMPARE(row["status"].toString(), status);
        QCOMPARE(row["installedVersion"].toString(), installed);
        // The release stays listed whatever is installed. Only updateFor depends on the installed
        // version, offering it only when the installed one is older.
        QCOMPARE(offered.releases().size(), 1);
        QCOMPARE(offered.updateFor("orvanel.igspc", installed).isEmpty(), status != u"available");
    }

    // Each row sets up one thing on disk that blocks the otherwise compatible 1.0.0, and gives the
    // expected reason, empty when nothing blocks it.
    void refusedByWhatIsInstalled_data()
    {
        QTest::addColumn<QString>("installedCoreId");
        QTest::addColumn<QString>("ownerRecord");
        QTest::addColumn<QString>("gameMinimum");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing in the way") << "" << "" << "" << "";
        // An installed core for igspc under another package id blocks the release.
        QTest::newRow("another package serves the system")
            << "orvanel.igspc-legacy" << "" << "" << "The installed core has a different package identity";
        // The owner record declares settings schema 7 while the release declares 1.
        QTest::newRow("user data of another format")
            << "" << R"({"formatVersion": 1, "coreId": "orvanel.igspc", "systemId": "igspc", "dataSchemas": {"settings": 7}})"
            << "" << "This core cannot use the existing user data: owner or data format differs; a supported migration is required";
        // A save file in the core's data folder without an ownership record counts as unowned
        // data.
        QTest::newRow("user data without a record") << "" << "orphan" << ""
                                                    << "Existing core user data has no compatible ownership record; it was left unchanged";
        QTest::newRow("an unreadable record") << "" << "not json" << ""
                                              << "Invalid core user-data ownership record";
        // The reason is prefixed with the game's name, from testkit::gameManifest.
        QTest::newRow("a game needing a newer core")
            << "" << "" << "3.0.0" << "Test game: This game requires a newer core";
    }

    void refusedByWhatIsInstalled()
    {
        QFETCH(QString, installedCoreId);
        QFETCH(QString, ownerRecord);
        QFETCH(QString, gameMinimum);
        QFETCH(QString, reason);
        QList<QJsonObject> manifests;
        if (!installedCoreId.isEmpty())
            manifests.append(installedCore("0.5.0", installedCoreId));
        if (!gameMinimum.isEmpty()) {
            QJsonObject game = testkit::gameManifest(testkit::gameFiles());
            game.insert("requires", QJsonObject{{"minCoreVersion", gameMinimum}});
            manifests.append(game);
        }
        if (ownerRecord == u"orphan")
            QVERIFY(testkit::writeFile(QFileInfo(this->ownerRecord()).dir().filePath("save.dat"), "data"));
        else if (ownerRecord == u"not json")
            QVERIFY(testkit::writeFile(this->ownerRecord(), "not json"));
        else if (!ownerRecord.isEmpty())
            QVERIFY(testkit::writeFile(this->ownerRecord(), ownerRecord.toUtf8()));
        const feed::CoreCatalog offered = catalog({release("1.0.0")}, installed(manifests));
        // compatibilityReason and the row must agree: a non-empty reason turns the row
        // incompatible and quotes it.
        QCOMPARE(offered.compatibilityReason(release("1.0.0")), reason);
        QCOMPARE(summary(offered.rows()),
                 reason.isEmpty() ? QString("igspc available 1.0.0") : "igspc incompatible 1.0.0 because " + reason);
    }

    void theInstalledCoreOfAnotherSystemDoesNotCount()
    {
        // An installed core for konami-viper is ignored when judging igspc releases, even though
        // it is installed.
        QJsonObject viper = installedCore("0.5.0", "orvanel.viper");
        viper["systemId"] = "konami-viper";
        viper["coreId"] = "orvanel.viper";
        QCOMPARE(summary(catalog({release("1.0.0")}, installed({viper})).rows()), "igspc available 1.0.0");
    }

    // Across platforms and statuses: releaseFor and updateFor give only host, non-withdrawn
    // releases. statusFor and notesFor look up one exact version.
    void lookups()
    {
        const QJsonArray releases{
            otherTarget("2.0.0", "windows", "x86_64"),
            release("1.0.0", {{"status", "withdrawn"}, {"withdrawalReason", QJsonObject{{"en", "Broken saves"}}}}),
            release("1.1.0"),
            otherTarget("1.1.0", "windows", "x86_64"),
        };
        const feed::CoreCatalog offered = catalog(releases);
        // 1.1.0 is the best host release. 2.0.0 is for windows and 1.0.0 is withdrawn.
        QCOMPARE(offered.releaseFor("orvanel.igspc"), release("1.1.0"));
        QVERIFY(offered.releaseFor("orvanel.viper").isEmpty());

        // updateFor returns the newer release as a map with name and notes localized, and an empty
        // map when the given version is already the best.
        const QVariantMap update = offered.updateFor("orvanel.igspc", "1.0.0");
        QCOMPARE(update["packageVersion"].toString(), "1.1.0");
        QCOMPARE(update["name"].toString(), "IGS core");
        QCOMPARE(update["notes"].toString(), "Notes 1.1.0");
        QVERIFY(offered.updateFor("orvanel.igspc", "1.1.0").isEmpty());

        // A withdrawn version reports its localized withdrawalReason as the reason.
        QCOMPARE(offered.statusFor("orvanel.igspc", "1.0.0"),
                 (QVariantMap{{"status", "withdrawn"}, {"reason", "Broken saves"}}));
        QCOMPARE(offered.statusFor("orvanel.igspc", "1.1.0"), (QVariantMap{{"status", "available"}, {"reason", ""}}));
        // A version listed only for another platform counts as not listed, the same as one absent
        // from the feed.
        QCOMPARE(offered.statusFor("orvanel.igspc", "2.0.0"), (QVariantMap{{"status", "notListed"}}));
        QCOMPARE(offered.statusFor("orvanel.igspc", "9.9.9"), (QVariantMap{{"status", "notListed"}}));

        QCOMPARE(offered.notesFor("orvanel.igspc", "2.0.0"), "Notes 2.0.0"); // another platform still has notes
        // notesFor gives a null string, not an empty one, for a version the feed does not have.
        QVERIFY(offered.notesFor("orvanel.igspc", "9.9.9").isNull());
    }
};

QTEST_GUILESS_MAIN(tst_CoreCatalog)
#include "tst_corecatalog.moc"
