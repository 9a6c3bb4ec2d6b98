// Catalogue reuse over temporary folders and a temporary document store: the gates that turn it
// off, which games are reused and which go to the core, what merge stores, the epoch guard, the
// warnings, what changes a fingerprint, and a fingerprint recomputed by python3.
#include "catalogfingerprint.h"
#include "catalogreuse.h"
#include "coretestsupport.h"
#include "documentstoresupport.h"
#include "ipc/compatibility.h"
#include "packages/sha256.h"
#include "specialfiles.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace orvanel;
using coretest::json;
using coretest::writeFile;

namespace {

// Every document and fingerprint here belongs to this one system.
const QString kSystem = QStringLiteral("igspc");
// A core manifest digest of the length the gates accept: 64 characters, where 63 turns reuse off.
const QString kDigest = QString(64, u'c');

// Lower-case hex SHA-256, the same form as the "manifestDigest" values written by game().
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(packages::Sha256::hex(bytes));
}

// A catalogue entry as the client builds it from the core's answer.
QVariantMap row(const QString &gameId, const QVariantMap &more = {})
{
    // Each field has the type that storedRowShape checks: texts, objects for "browser" and
    // "gallery", booleans for the flags, and a native id equal to the text after the first dot.
    QVariantMap map{{"id", gameId},
                    {"nativeGameId", gameId.section('.', 1)},
                    {"title", "Title " + gameId},
                    {"error", ""},
                    {"browser", QVariantMap{{"family", "f"}}},
                    {"gallery", QVariantMap()},
                    {"compatibility", "Playable"},
                    {"description", ""},
                    {"region", "China"},
                    {"version", "V1"},
                    {"inputSupported", true},
                    {"cardsSupported", false},
                    {"patchesSupported", false},
                    {"nativeSettingsSupported", false},
                    {"offlineDisplaySupported", false}};
    for (auto it = more.begin(); it != more.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// The ids of catalogue rows, read from "id", in the order the list holds them.
QStringList idsOf(const QVariantList &list)
{
    QStringList ids;
    for (const QVariant &entry : list)
        ids << entry.toMap().value("id").toString();
    return ids;
}

// The ids of request entries, read from "gameId".
QStringList idsOf(const QJsonArray &games)
{
    QStringList ids;
    for (const QJsonValue &game : games)
        ids << game.toObject().value("gameId").toString();
    return ids;
}

} // namespace

class tst_CatalogReuse : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FreshConfigRoot> m_config;

    QString path(const QString &relative) const { return m_folder->filePath(relative); }

    // A game package folder with its manifest; returns its "installed-games.json" entry.
    QJsonObject game(const QString &gameId, const QByteArray &manifest = {})
    {
        const QString root = path("games/" + gameId);
        // The default manifest has a "padding" field, so fingerprintInputs can change the bytes by
        // swapping "x" for "y".
        const QByteArray bytes = manifest.isEmpty() ? json({{"gameId", gameId}, {"padding", "x"}}) : manifest;
        writeFile(root + "/manifest.json", bytes);
        // The recorded digest is taken from the bytes just written, so the entry checks out until
        // its manifest changes.
        return QJsonObject{{"gameId", gameId}, {"nativeGameId", gameId.section('.', 1)}, {"packageRoot", root},
                           {"manifestDigest", sha256(bytes)}, {"source", "package"}};
    }

    // The extra "other" key lets the tests see that the request keeps fields it does not know.
    void writeCatalogue(const QJsonArray &games, const QJsonValue &formatVersion = 1, const QString &digest = kDigest)
    {
        writeFile(path("work/installed-games.json"),
                  json({{"formatVersion", formatVersion}, {"core", QJsonObject{{"manifestDigest", digest}}},
                        {"games", games}, {"other", "kept"}}));
    }

    // The arguments are system, core program, core folder, work folder, state folder, capture
    // folder and core digest; a fresh object each time reads the store anew.
    CatalogReuse prepared(const QString &digest = kDigest) const
    {
        CatalogReuse reuse;
        reuse.prepare(kSystem, path("core/bin/runtime"), path("core"), path("work"), path("state"), "/shots", digest);
        return reuse;
    }

    // The reused entries of this system, keyed by game id, each holding "key" and "row".
    QJsonObject storedEntries() const
    {
        return FrontendDocumentStore().read("library/catalog-reuse/igspc").value("entries").toObject();
    }

    // Gives -1 when the document or its "epoch" field is missing.
    qint64 storedEpoch() const
    {
        return FrontendDocumentStore().read("library/catalog-reuse/igspc").value("epoch").toInteger(-1);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<FreshConfigRoot>();
        // The core program must exist, because its file metadata goes into each fingerprint.
        writeFile(path("core/bin/runtime"), "core program");
        QDir().mkpath(path("state"));
    }

    void cleanup()
    {
        // The config root goes first, before the folder that holds the test files.
        m_config.reset();
        m_folder.reset();
    }

    // Any gate that fails turns reuse off: no key, nothing complete, the core's list passes
    // through as it came and nothing is stored.
    void gates_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("applies");
        QTest::newRow("all gates pass") << "" << true;
        // A missing settings file does not block reuse; an empty one, a folder or an oversized one
        // does.
        QTest::newRow("no settings file") << "no settings" << true;
        QTest::newRow("core digest of 63 characters") << "short digest" << false;
        QTest::newRow("format version 2") << "format 2" << false;
        QTest::newRow("format version as text") << "format text" << false;
        QTest::newRow("games not an array") << "games object" << false;
        QTest::newRow("another core package") << "other core" << false;
        QTest::newRow("no catalogue file") << "no file" << false;
        QTest::newRow("catalogue file over 8 MiB") << "oversized" << false;
        QTest::newRow("catalogue file is a FIFO") << "fifo" << false;
        QTest::newRow("settings file empty") << "empty settings" << false;
        QTest::newRow("settings file is a folder") << "settings folder" << false;
        QTest::newRow("settings file over 8 MiB") << "oversized settings" << false;
    }

    void gates()
    {
        QFETCH(QString, situation);
        QFETCH(bool, applies);
        const QJsonArray games{game("igspc.b-1"), game("igspc.a-1")};
        // Format version 1 as a number passes; 2, or "1" as text, does not.
        writeCatalogue(games, situation == "format 2" ? QJsonValue(2) : situation == "format text" ? QJsonValue("1") : QJsonValue(1),
                       situation == "other core" ? QString(64, u'd') : kDigest);
        // Every case except "no settings" gets a valid settings file.
        if (situation != "no settings")
            writeFile(path("state/settings.json"), "{\"volume\":3}");
        if (situation == "games object")
            writeFile(path("work/installed-games.json"),
                      json({{"formatVersion", 1}, {"core", QJsonObject{{"manifestDigest", kDigest}}}, {"games", QJsonObject()}}));
        if (situation == "no file")
            QFile::remove(path("work/installed-games.json"));
        if (situation == "oversized") {
            QByteArray bytes = coretest::json({{"formatVersion", 1}, {"core", QJsonObject{{"manifestDigest", kDigest}}},
                                               {"games", games}});
            // Padding with spaces makes the file exactly 8 MiB plus one byte, that is 8388609
            // bytes, one over the limit.
            bytes.append(QByteArray(8 * 1024 * 1024 + 1 - bytes.size(), ' '));
            writeFile(path("work/installed-games.json"), bytes);
        }
        if (situation == "fifo") {
            QFile::remove(path("work/installed-games.json"));
            // A FIFO at the catalogue path must turn reuse off rather than be read.
            QVERIFY(testkit::makeNotAFile("fifo", path("work/installed-games.json")));
        }
        if (situation == "empty settings")
            writeFile(path("state/settings.json"), "");
        if (situation == "settings folder") {
            QFile::remove(path("state/settings.json"));
            QDir().mkpath(path("state/settings.json"));
        }
        if (situation == "oversized settings")
            writeFile(path("state/settings.json"), QByteArray(8 * 1024 * 1024 + 1, ' '));

        const CatalogReuse reuse = prepared(situation == "short digest" ? QString(63, u'c') : kDigest);
        // A non-empty key is what marks reuse as on.
        QCOMPARE(!reuse.key.isEmpty(), applies);
        // With two games and nothing stored yet, a prepared run can never be complete.
        QVERIFY(!reuse.complete());
        QVERIFY(reuse.isCurrent());
        const QVariantList validated{row("igspc.b-1"), row("igspc.a-1")};
        const QVariantList merged = reuse.merge(validated);
        // When reuse is off, the request stays empty, the rows come back in the core's order (b
        // before a), and no database file is created.
        if (!applies) {
            QCOMPARE(reuse.request, QJsonObject());
            QCOMPARE(merged, validated); // the core's order
            QVERIFY(!QFile::exists(platform::frontendDatabasePath()));
        } else {
            QCOMPARE(reuse.key, "library/catalog-reuse/igspc");
            // When reuse is on, merge returns the rows sorted by id and stores both.
            QCOMPARE(idsOf(merged), (QStringList{"igspc.a-1", "igspc.b-1"}));
            QCOMPARE(storedEntries().keys(), (QStringList{"igspc.a-1", "igspc.b-1"}));
        }
    }

    void emptyCatalogueIsComplete()
    {
        // No games means nothing to ask the core, so the run is complete at once; the request
        // still carries the catalogue's other fields.
        writeCatalogue({});
        const CatalogReuse reuse = prepared();
        QVERIFY(reuse.complete());
        QCOMPARE(reuse.merge({}), QVariantList());
        QCOMPARE(reuse.request.value("other"), "kept");
    }

    // The first run asks the core about everything and stores what may be reused; the next run
    // reuses it, and once every game is reusable the core need not start.
    void runAfterRun()
    {
        const QJsonObject a = game("igspc.a-1");
        writeCatalogue({game("igspc.c-1"), a, game("igspc.b-1")});
        CatalogReuse first = prepared();
        // With no document stored yet, the epoch starts at 0 and nothing is cached.
        QCOMPARE(first.epoch, 0);
        QCOMPARE(first.cached, QJsonObject());
        // The request lists the games in the catalogue's order, not sorted.
        QCOMPARE(idsOf(first.request.value("games").toArray()), (QStringList{"igspc.c-1", "igspc.a-1", "igspc.b-1"}));
        QCOMPARE(first.fingerprints.size(), 3);
        // Each fingerprint is 64 lower-case hex characters.
        for (const QJsonValue &fingerprint : first.fingerprints)
            QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(fingerprint.toString()).hasMatch());
        QCOMPARE(first.request.value("other"), "kept");

        // An entry with an error, or of another shape, is published but not stored.
        const QVariantList firstCatalogue =
            first.merge({row("igspc.c-1"), row("igspc.a-1", {{"error", "Missing ROM"}}), row("igspc.b-1"),
                         row("igspc.extra")});
        // All four rows are published, sorted by id, including "igspc.extra", which the catalogue
        // does not list.
        QCOMPARE(idsOf(firstCatalogue), (QStringList{"igspc.a-1", "igspc.b-1", "igspc.c-1", "igspc.extra"}));
        // a-1 had an error and "igspc.extra" has no fingerprint, so only b-1 and c-1 are stored.
        QCOMPARE(storedEntries().keys(), (QStringList{"igspc.b-1", "igspc.c-1"}));
        // The stored entry pairs the game's fingerprint with the row exactly as the core gave it.
        QCOMPARE(storedEntries().value("igspc.b-1").toObject().value("key"), first.fingerprints.value("igspc.b-1"));
        QCOMPARE(storedEntries().value("igspc.b-1").toObject().value("row").toObject().toVariantMap(), row("igspc.b-1"));

        CatalogReuse second = prepared();
        QCOMPARE(second.cached.keys(), (QStringList{"igspc.b-1", "igspc.c-1"}));
        // b-1 and c-1 come from the store, so only a-1 is asked for.
        QCOMPARE(idsOf(second.request.value("games").toArray()), QStringList{"igspc.a-1"});
        QVERIFY(!second.complete());
        const QVariantList secondCatalogue = second.merge({row("igspc.a-1")});
        QCOMPARE(idsOf(secondCatalogue), (QStringList{"igspc.a-1", "igspc.b-1", "igspc.c-1"}));
        // The fresh answer for a-1 comes first, ahead of the cached rows it sorts before.
        QCOMPARE(secondCatalogue.front().toMap(), row("igspc.a-1"));

        const CatalogReuse third = prepared();
        // Now all three are stored, so the core need not run, and merge({}) rebuilds all three
        // rows from the cache.
        QVERIFY(third.complete());
        QCOMPARE(third.merge({}).size(), 3);
        // Entries of games no longer listed go at the next merge.
        writeCatalogue({a});
        // The catalogue now lists only a-1, and the merge below drops the entries for b-1 and c-1.
        const CatalogReuse fourth = prepared();
        QVERIFY(fourth.complete());
        fourth.merge({});
        QCOMPARE(storedEntries().keys(), QStringList{"igspc.a-1"});
    }

    // External content and games whose files do not check out always go to the core, without a
    // fingerprint.
    void gamesThatAlwaysGoToTheCore()
    {
        // A game goes to the core when any of these holds: the source is external, the digest does
        // not match, the manifest is missing or empty, there is no package root, the game id is
        // empty, or the entry is not an object.
        QJsonObject external = game("igspc.ext-1");
        external.insert("source", "external");
        QJsonObject wrongDigest = game("igspc.wrong-1");
        wrongDigest.insert("manifestDigest", QString(64, u'0'));
        QJsonObject noManifest = game("igspc.gone-1");
        QFile::remove(path("games/igspc.gone-1/manifest.json"));
        QJsonObject emptyManifest = game("igspc.empty-1");
        // The recorded digest was taken from the earlier bytes, so the now-empty manifest no
        // longer matches it.
        writeFile(path("games/igspc.empty-1/manifest.json"), "");
        QJsonObject noRoot = game("igspc.noroot-1");
        noRoot.remove("packageRoot");
        QJsonObject noId = game("igspc.noid-1");
        noId.insert("gameId", "");
        const QJsonArray games{external, wrongDigest, noManifest, emptyManifest, noRoot, noId, "not an object"};
        writeCatalogue(games);
        const QVariantList all{row("igspc.ext-1"), row("igspc.wrong-1"), row("igspc.gone-1"), row("igspc.empty-1"),
                               row("igspc.noroot-1")};
        // A first run merges answers for all five named games, yet none of them is stored.
        prepared().merge(all);
        const CatalogReuse reuse = prepared();
        QCOMPARE(reuse.fingerprints, QJsonObject());
        QCOMPARE(reuse.cached, QJsonObject());
        // The request keeps all 7 entries; the one that is not an object becomes an empty object
        // at the end.
        QCOMPARE(reuse.request.value("games").toArray().size(), games.size());
        QCOMPARE(reuse.request.value("games").toArray().last(), QJsonValue(QJsonObject()));
        QCOMPARE(storedEntries(), QJsonObject());
    }

    // Only a stored row of the expected shape, for exactly this game, stands in for the core.
    void storedRowShape_data()
    {
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<bool>("reused");
        QTest::newRow("as stored") << QVariantMap() << true;
        QTest::newRow("error") << QVariantMap{{"error", "Bad"}} << false;
        QTest::newRow("error not a text") << QVariantMap{{"error", 0}} << false;
        QTest::newRow("title not a text") << QVariantMap{{"title", 5}} << false;
        QTest::newRow("browser not an object") << QVariantMap{{"browser", "f"}} << false;
        QTest::newRow("gallery not an object") << QVariantMap{{"gallery", QVariantList()}} << false;
        QTest::newRow("input flag not a bool") << QVariantMap{{"inputSupported", "true"}} << false;
        QTest::newRow("another native id") << QVariantMap{{"nativeGameId", "other"}} << false;
    }

    void storedRowShape()
    {
        QFETCH(QVariantMap, change);
        QFETCH(bool, reused);
        writeCatalogue({game("igspc.a-1")});
        CatalogReuse first = prepared();
        first.merge({row("igspc.a-1")});
        // The row as another writer might have left it.
        QJsonObject stored = storedEntries().value("igspc.a-1").toObject();
        QJsonObject storedRow = stored.value("row").toObject();
        for (auto it = change.begin(); it != change.end(); ++it)
            storedRow.insert(it.key(), QJsonValue::fromVariant(it.value()));
        stored.insert("row", storedRow);
        seedDocument("library/catalog-reuse/igspc", {{"entries", QJsonObject{{"igspc.a-1", stored}}}});
        // Only the untouched row is reused; each prepared() call reads the store again.
        QCOMPARE(prepared().cached.contains("igspc.a-1"), reused);
        // With a single game, complete() is true exactly when that game's row was reused.
        QCOMPARE(prepared().complete(), reused);
    }

    // An invalidation while a run is in flight wins over the run's older result.
    void epochGuard()
    {
        writeCatalogue({game("igspc.a-1"), game("igspc.b-1")});
        prepared().merge({row("igspc.a-1"), row("igspc.b-1")});
        // The epoch is still missing after the merge, so storedEpoch gives -1.
        QCOMPARE(storedEpoch(), -1); // merge never writes an epoch

        // This run is prepared at epoch 0, before the invalidation below.
        const CatalogReuse inFlight = prepared();
        QVERIFY(inFlight.isCurrent());
        // Invalidating one game raises the epoch to 1 and removes that game's entry only.
        CatalogReuse::invalidate(kSystem, "igspc.a-1");
        QCOMPARE(storedEpoch(), 1);
        QCOMPARE(storedEntries().keys(), QStringList{"igspc.b-1"});
        QVERIFY(!inFlight.isCurrent());
        // The stale run still publishes the fresh a-1 and the b-1 it had cached, but stores
        // nothing, so the invalidation holds.
        QCOMPARE(idsOf(inFlight.merge({row("igspc.a-1")})), (QStringList{"igspc.a-1", "igspc.b-1"}));
        QCOMPARE(storedEntries().keys(), QStringList{"igspc.b-1"}); // nothing stored

        // A run prepared after the invalidation sees epoch 1, asks the core for a-1 only, and may
        // store again.
        const CatalogReuse next = prepared();
        QCOMPARE(next.epoch, 1);
        QCOMPARE(idsOf(next.request.value("games").toArray()), QStringList{"igspc.a-1"});
        next.merge({row("igspc.a-1")});
        QCOMPARE(storedEntries().keys(), (QStringList{"igspc.a-1", "igspc.b-1"}));

        // An empty game id clears every entry and raises the epoch to 2.
        CatalogReuse::invalidate(kSystem, QString());
        QCOMPARE(storedEpoch(), 2);
        QCOMPARE(storedEntries(), QJsonObject());
        // Another system's document is its own.
        CatalogReuse::invalidate("konami-viper", QString());
        // Invalidating another system leaves this document's epoch at 2.
        QCOMPARE(storedEpoch(), 2);
    }

    // A store that cannot be written loses only the reuse: the catalogue is still published.
    void storeFailures()
    {
        writeCatalogue({game("igspc.a-1")});
        const CatalogReuse reuse = prepared();
        // While writes are refused, merge warns with the store's message and still returns the
        // catalogue.
        refuseWrites("disk full");
        QTest::ignoreMessage(QtWarningMsg, "Could not save catalog reuse: disk full");
        QCOMPARE(idsOf(reuse.merge({row("igspc.a-1")})), QStringList{"igspc.a-1"});
        QTest::ignoreMessage(QtWarningMsg, "Could not invalidate catalog reuse: disk full");
        CatalogReuse::invalidate(kSystem, QString());
        allowWrites();
        // A damaged document reads as nothing reusable and is never overwritten.
        seedDocument("library/catalog-reuse/igspc", {});
        sqlite("UPDATE documents SET payload='[1,2' WHERE key='library/catalog-reuse/igspc';");
        const CatalogReuse damaged = prepared();
        // The unreadable document counts as epoch 0 with nothing cached.
        QCOMPARE(damaged.epoch, 0);
        QCOMPARE(damaged.cached, QJsonObject());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not save catalog reuse: "));
        damaged.merge({row("igspc.a-1")});
        // After the failed save the damaged payload is still there, unchanged.
        QCOMPARE(sqlite("SELECT payload FROM documents WHERE key='library/catalog-reuse/igspc';"), "[1,2");
    }

    // Every input of a game's entry is in its fingerprint.
    void fingerprintInputs_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("executable replaced") << "executable";
        QTest::newRow("executable touched") << "touch executable";
        QTest::newRow("manifest changed") << "manifest";
        QTest::newRow("settings changed") << "settings";
        QTest::newRow("settings created") << "new settings";
        QTest::newRow("capture folder") << "capture";
        QTest::newRow("core package") << "core digest";
        QTest::newRow("game record") << "record";
    }

    void fingerprintInputs()
    {
        QFETCH(QString, change);
        writeFile(path("state/settings.json"), "{\"a\":1}");
        // For "new settings" the file is removed before the first fingerprint, so a settings file
        // created afterwards is the change.
        if (change == "new settings")
            QFile::remove(path("state/settings.json"));
        QJsonObject entry = game("igspc.a-1");
        writeCatalogue({entry});
        QString digest = kDigest;
        QString capture = "/shots";
        const QString before = prepared().fingerprints.value("igspc.a-1").toString();
        QVERIFY(!before.isEmpty());

        if (change == "executable")
            writeFile(path("core/bin/runtime"), "another core program");
        // Only the modification time moves back an hour; the bytes stay the same, and the
        // fingerprint must still change.
        if (change == "touch executable") {
            QFile file(path("core/bin/runtime"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        if (change == "manifest") {
            entry = game("igspc.a-1", json({{"gameId", "igspc.a-1"}, {"padding", "y"}}));
            writeCatalogue({entry});
        }
        if (change == "settings")
            writeFile(path("state/settings.json"), "{\"a\":2}");
        if (change == "new settings")
            writeFile(path("state/settings.json"), "{}");
        if (change == "capture")
            capture = "/other";
        // The new digest goes into both the catalogue and prepare, or the core gate would turn
        // reuse off instead.
        if (change == "core digest") {
            digest = QString(64, u'e');
            writeCatalogue({entry}, 1, digest);
        }
        if (change == "record") {
            entry.insert("nativeGameId", "renamed");
            writeCatalogue({entry});
        }
        // Prepared by hand so a changed capture folder or digest can be passed.
        CatalogReuse reuse;
        reuse.prepare(kSystem, path("core/bin/runtime"), path("core"), path("work"), path("state"), capture, digest);
        const QString after = reuse.fingerprints.value("igspc.a-1").toString();
        QVERIFY(!after.isEmpty());
        QVERIFY(after != before);
    }

    void entriesOfAnEarlierRuleAreAskedAgain_data()
    {
        QTest::addColumn<int>("rules");
        QTest::addColumn<bool>("reused");
        // Rule 1 did not read "executionBackendSupported" for core settings.
        QTest::newRow("rule 1") << 1 << false;
        // The current rule must reuse the entry, showing that the rules value alone decides this
        // case.
        QTest::newRow("the current rule") << catalogfingerprint::kEntryRulesVersion << true;
    }

    // An entry cached under an earlier rule holds what that rule made of the core's answer; the
    // core is asked again instead.
    void entriesOfAnEarlierRuleAreAskedAgain()
    {
        QFETCH(int, rules);
        QFETCH(bool, reused);
        const QJsonObject entry = game("igspc.a-1");
        writeCatalogue({entry});
        // The arguments are core program, core folder, state folder, capture folder, digest and
        // settings text; the settings text is empty, as no settings file exists here.
        QJsonObject ruleSet = catalogfingerprint::rulesObject({path("core/bin/runtime"), path("core"), path("state"),
                                                               "/shots", kDigest, {}});
        ruleSet.insert("rules", rules);
        const QVariantMap cachedRow = row("igspc.a-1", {{"browser", QVariantMap{{"executionBackendSupported", true}}}});
        // The entry's key is computed under the chosen rules value, so it matches prepare's
        // fingerprint only when that value is the current one.
        QVERIFY(FrontendDocumentStore().update("library/catalog-reuse/igspc", [&](QJsonObject &document) {
            document.insert("entries", QJsonObject{{"igspc.a-1",
                                                    QJsonObject{{"key", catalogfingerprint::gameFingerprint(ruleSet, entry)},
                                                                {"row", QJsonObject::fromVariantMap(cachedRow)}}}});
        }));

        const CatalogReuse reuse = prepared();
        QCOMPARE(reuse.cached.contains("igspc.a-1"), reused);
        QCOMPARE(idsOf(reuse.request.value("games").toArray()), reused ? QStringList() : QStringList{"igspc.a-1"});
    }

    void capabilitiesAreInTheFingerprint()
    {
        const QJsonObject rules = catalogfingerprint::rulesObject({path("core/bin/runtime"), path("core"), path("state"),
                                                                   "", kDigest, {}});
        // The rules hold the frontend's capabilities; empty settings text gives the SHA-256 of
        // zero bytes, and an empty capture folder stays an empty text.
        QCOMPARE(rules.value("hostCapabilities").toObject(), compat::frontendCapabilities());
        QCOMPARE(rules.value("settings").toString(), sha256({}));
        QCOMPARE(rules.value("capture").toString(), QString());
        const QJsonObject entry = game("igspc.a-1");
        QJsonObject otherHost = rules;
        QJsonObject capabilities = compat::frontendCapabilities();
        // One added capability gives a different fingerprint for the same game.
        capabilities.insert("future.capability", QJsonArray{1});
        otherHost.insert("hostCapabilities", capabilities);
        QVERIFY(catalogfingerprint::gameFingerprint(rules, entry) != catalogfingerprint::gameFingerprint(otherHost, entry));
    }

    // "metadata" is the time of the last status change; a path that does not exist has no times.
    void fileFingerprint()
    {
        writeFile(path("file.bin"), "12345");
        // Read through a symbolic link: "path" keeps the link, "target" is the canonical path of
        // the file, and "size" is the file's 5 bytes.
        QVERIFY(QFile::link(path("file.bin"), path("link.bin")));
        const QJsonObject print = catalogfingerprint::fileFingerprint(path("link.bin"));
        QCOMPARE(print.value("path"), path("link.bin"));
        QCOMPARE(print.value("target"), QFileInfo(path("file.bin")).canonicalFilePath());
        QCOMPARE(print.value("size"), 5);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path("file.bin")).constData(), &info), 0);
        // Times are milliseconds: seconds × 1000 plus nanoseconds / 1000000. For example, ctime 10
        // s plus 250000000 ns gives 10250.
        QCOMPARE(print.value("metadata").toInteger(), qint64(info.st_ctim.tv_sec) * 1000 + info.st_ctim.tv_nsec / 1000000);
        QCOMPARE(print.value("modified").toInteger(), qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
        // The creation time may be null, since not every file system records it.
        QVERIFY(print.value("created").isNull() || print.value("created").isDouble());

        // A missing path has an empty target and null times.
        const QJsonObject missing = catalogfingerprint::fileFingerprint(path("missing"));
        QCOMPARE(missing.value("target"), QString());
        for (const char *time : {"modified", "created", "metadata"})
            QVERIFY(missing.value(time).isNull());
    }

    // The fingerprint is SHA-256 of sorted compact JSON: python3 gets the same from the same
    // object, which holds integers only.
    void fingerprintMatchesPython()
    {
        // The settings text passed to rulesObject below equals this file's content, so both sides
        // hash the same settings.
        writeFile(path("state/settings.json"), "{\"volume\":3}");
        const QJsonObject entry = game("igspc.a-1");
        writeCatalogue({entry});
        const QString fingerprint = prepared().fingerprints.value("igspc.a-1").toString();

        // The fingerprinted document is rebuilt by hand: the rules, the game record, and file
        // prints of the package root and the manifest.
        QJsonObject document = catalogfingerprint::rulesObject(
            {path("core/bin/runtime"), path("core"), path("state"), "/shots", kDigest, "{\"volume\":3}"});
        document.insert("game", entry);
        document.insert("root", catalogfingerprint::fileFingerprint(entry.value("packageRoot").toString()));
        document.insert("manifest", catalogfingerprint::fileFingerprint(path("games/igspc.a-1/manifest.json")));
        // Written indented on purpose: Python serialises it again with sorted keys and compact
        // separators, so the layout of the file cannot affect the hash.
        writeFile(path("fingerprint.json"), QJsonDocument(document).toJson(QJsonDocument::Indented));

        // The script stops on any float, because integers print the same in Qt and Python while
        // floats need not. It then hashes the sorted, compact, non-ASCII-escaped UTF-8 text.
        const char *script = R"(
import hashlib, json, sys
def numbers(value):
    if isinstance(value, dict):
        for item in value.values(): numbers(item)
    elif isinstance(value, list):
        for item in value: numbers(item)
    elif isinstance(value, float):
        sys.exit("not an integer: %r" % value)
with open(sys.argv[1], encoding="utf-8") as source:
    document = json.load(source)
numbers(document)
text = json.dumps(document, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
print(hashlib.sha256(text.encode("utf-8")).hexdigest())
)";
        QProcess python;
        python.start("python3", {"-c", script, path("fingerprint.json")});
        QVERIFY(python.waitForFinished(30000));
        // The exit code is checked first, so a failure shows Python's error text rather than a
        // mismatched hash.
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QCOMPARE(QString::fromLatin1(python.readAllStandardOutput().trimmed()), fingerprint);
    }
};

QTEST_GUILESS_MAIN(tst_CatalogReuse)
#include "tst_catalogreuse.moc"
