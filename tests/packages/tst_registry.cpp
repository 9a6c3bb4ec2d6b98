// The registry view as the pages and the other objects see it: its properties and invokables, its
// rows, the lookups, and when it says `changed`.
#include "packages/librarylock.h"
#include "packages/registry.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace orvanel::packages;
using testkit::PackageFile;

namespace {

// Builds one registry entry: the manifest, the SHA-256 hex digest of its compact JSON, a
// library-relative path "objects/<packageId>/<directoryName>", and a fixed install time that the
// rows test reads back.
QJsonObject recordOf(const QJsonObject &manifest, const QString &directoryName)
{
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", QString::fromLatin1(testkit::sha256Hex(testkit::compact(manifest)))},
                       {"path", "objects/" + manifest["packageId"].toString() + "/" + directoryName},
                       {"installedAt", "2024-05-01T10:00:00Z"}};
}

// Replaces the package id of the shared test core manifest, so several cores of one system can sit
// in one registry under different ids.
QJsonObject coreManifest(const QString &packageId, const QString &version)
{
    QJsonObject manifest = testkit::coreManifest(testkit::coreFiles(), version);
    manifest["packageId"] = packageId;
    return manifest;
}

// A game manifest in format 1 that carries a packageVersion; the rows test shows that such a game
// row still gets an empty version and no packageVersion key.
QJsonObject legacyGameManifest()
{
    QJsonObject manifest = testkit::gameManifest(testkit::gameFiles());
    manifest["formatVersion"] = 1;
    manifest["packageVersion"] = "1.0.0";
    return manifest;
}

// Keys the packages by packageId, so of two records with the same id only the last survives;
// format 1 with generation 3 is a document the registry accepts.
QJsonObject registryOf(const QList<QJsonObject> &records)
{
    QJsonObject packages;
    for (const QJsonObject &record : records)
        packages[record["manifest"].toObject()["packageId"].toString()] = record;
    return QJsonObject{{"formatVersion", 1}, {"generation", 3}, {"packages", packages}};
}

// Keeps row order, so comparing the result checks the sort order of the rows as well as their ids.
QStringList idsOf(const QVariantList &rows)
{
    QStringList ids;
    for (const QVariant &row : rows)
        ids.append(row.toMap().value("id").toString());
    return ids;
}

} // namespace

class tst_Registry : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    // Lies inside the temporary folder and is not created by init; tests make it by writing the
    // registry or by mkpath.
    QString m_root;

    // QVERIFY only returns from this helper on failure; the failure is recorded, but the calling
    // test carries on.
    void writeRegistry(const QJsonObject &registry)
    {
        QVERIFY(testkit::writeFile(m_root + "/registry.json", QJsonDocument(registry).toJson()));
    }

private slots:
    // Every test gets a fresh temporary folder, so no library state leaks from one test into the
    // next.
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_root = m_work->filePath("library");
    }

    void cleanup() { m_work.reset(); }

    // Pages bind by name: every property is read-only, only root is constant, and each other
    // property notifies through changed(), so that one signal refreshes all of them.
    void metaObjectIsWhatThePagesUse()
    {
        const QMetaObject &meta = Registry::staticMetaObject;
        QCOMPARE(meta.className(), "orvanel::packages::Registry");
        const QList<std::tuple<const char *, const char *, bool>> properties{
            {"installed", "QVariantList", false}, {"error", "QString", false}, {"root", "QString", true},
            {"managed", "bool", false}, {"reviewItems", "QVariantList", false}};
        for (const auto &[name, type, constant] : properties) {
            const QMetaProperty property = meta.property(meta.indexOfProperty(name));
            QVERIFY2(property.isValid(), name);
            QCOMPARE(property.typeName(), type);
            QVERIFY(!property.isWritable());
            QCOMPARE(property.isConstant(), constant);
            if (!constant)
                QCOMPARE(property.notifySignal().methodSignature(), QByteArray("changed()"));
        }
        QCOMPARE(meta.method(meta.indexOfMethod("packagesForSystem(QString)")).methodType(), QMetaMethod::Method);
        QCOMPARE(meta.method(meta.indexOfMethod("reload()")).methodType(), QMetaMethod::Method);
        QCOMPARE(meta.method(meta.indexOfSignal("changed()")).methodType(), QMetaMethod::Signal);
    }

    // The variable is unset right after construction, so the root is fixed when the registry is
    // built. A library that does not exist is no error: the registry is managed, reports no error
    // and has no rows.
    void emptyRootMeansThePlatformLibrary()
    {
        qputenv("ORVANEL_LIBRARY_ROOT", m_root.toUtf8());
        const Registry registry;
        qunsetenv("ORVANEL_LIBRARY_ROOT");
        QCOMPARE(registry.root(), m_root);
        QCOMPARE(registry.library.root, m_root);
        QVERIFY(registry.managed());
        QVERIFY(registry.error().isEmpty());
        QVERIFY(registry.installed().isEmpty());
        QVERIFY(!QFileInfo::exists(m_root)); // a view never creates or writes anything
    }

    // Records are written as game, core, assets, but the rows come back sorted by id.
    void rows()
    {
        const QJsonObject core = recordOf(coreManifest("orvanel.igspc", "1.2.0"), "1.2.0-x");
        const QJsonObject game = recordOf(legacyGameManifest(), "abc");
        QJsonObject assets = recordOf(testkit::assetsManifest(testkit::gameFiles()), "def");
        assets.remove("installedAt");
        writeRegistry(registryOf({game, core, assets}));

        const Registry registry(m_root);
        QVERIFY(registry.error().isEmpty());
        const QVariantList rows = registry.installed();
        QCOMPARE(idsOf(rows), (QStringList{"assets.abc", "game.abc-de", "orvanel.igspc"}));

        // After sorting, the core is the third row.
        const QVariantMap coreRow = rows.at(2).toMap();
        QCOMPARE(coreRow.value("version"), QVariant(QString("1.2.0")));
        QCOMPARE(coreRow.value("packageVersion"), QVariant(QString("1.2.0")));
        QCOMPARE(coreRow.value("name"), QVariant(QString("Test core")));
        QCOMPARE(coreRow.value("kind"), QVariant(QString("core")));
        QCOMPARE(coreRow.value("services").toMap().value("runtime"), QVariant(QString("bin/runtime")));
        // The directory is the root joined with the record's relative path, and directoryUrl is
        // the file URL of that same path.
        const QString coreDirectory = m_root + "/objects/orvanel.igspc/1.2.0-x";
        QCOMPARE(coreRow.value("directory"), QVariant(coreDirectory));
        QCOMPARE(coreRow.value("directoryUrl"), QVariant(QUrl::fromLocalFile(coreDirectory)));
        QVERIFY(!coreRow.contains("error"));
        QCOMPARE(coreRow.value("installedAt"), QVariant(QString("2024-05-01T10:00:00Z")));

        // The legacy game row takes its gameId from the manifest but keeps no version of its own.
        const QVariantMap gameRow = rows.at(1).toMap();
        QCOMPARE(gameRow.value("version"), QVariant(QString()));
        QVERIFY(!gameRow.contains("packageVersion"));
        QCOMPARE(gameRow.value("gameId"), QVariant(QString("igspc.abc-de")));

        // A record without installedAt gives an empty string rather than a missing key.
        const QVariantMap assetsRow = rows.at(0).toMap();
        QCOMPARE(assetsRow.value("version"), QVariant(QString()));
        QCOMPARE(assetsRow.value("installedAt"), QVariant(QString()));

        // All three packages belong to "igspc"; an unknown system and an empty system id both give
        // no rows.
        QCOMPARE(idsOf(registry.packagesForSystem("igspc")), (QStringList{"assets.abc", "game.abc-de", "orvanel.igspc"}));
        QVERIFY(registry.packagesForSystem("konami-viper").isEmpty());
        QVERIFY(registry.packagesForSystem(QString()).isEmpty());
        QCOMPARE(registry.packages().keys(), (QStringList{"assets.abc", "game.abc-de", "orvanel.igspc"}));
    }

    // The link is made after the registry has read its file, yet installed() still sees it, so the
    // directory is resolved again at each read.
    void rowWhoseDirectoryCannotBeResolved()
    {
        const QJsonObject game = recordOf(testkit::gameManifest(testkit::gameFiles()), "abc");
        writeRegistry(registryOf({game}));
        const Registry registry(m_root);
        // Replaced by a link after the registry was read.
        QVERIFY(QDir().mkpath(m_work->filePath("elsewhere")));
        QVERIFY(QDir().mkpath(m_root + "/objects"));
        QVERIFY(QFile::link(m_work->filePath("elsewhere"), m_root + "/objects/game.abc-de"));
        const QVariantMap row = registry.installed().value(0).toMap();
        QCOMPARE(row.value("id"), QVariant(QString("game.abc-de")));
        // A redirected path keeps the row and its id but replaces directory and directoryUrl with
        // an error that names the relative path.
        QCOMPARE(row.value("error"), QVariant(QString("Redirected library path: objects/game.abc-de/abc")));
        QVERIFY(!row.contains("directory"));
        QVERIFY(!row.contains("directoryUrl"));
    }

    // Two "igspc" cores compete: "orvanel.early" sorts before "orvanel.igspc", so installedCore
    // returns its whole record.
    void installedCore()
    {
        const QJsonObject second = recordOf(coreManifest("orvanel.igspc", "1.2.0"), "a");
        const QJsonObject first = recordOf(coreManifest("orvanel.early", "1.0.0"), "b");
        const QJsonObject viper = recordOf(testkit::coreManifest(testkit::coreFiles(), "2.0.0", "konami-viper"), "c");
        const QJsonObject game = recordOf(testkit::gameManifest(testkit::gameFiles(), "abc_de", "konami-viper"), "d");
        writeRegistry(registryOf({second, first, viper}));
        Registry registry(m_root);
        QVERIFY2(registry.error().isEmpty(), qPrintable(registry.error()));
        QCOMPARE(registry.installedCore("igspc"), first); // the identifier that sorts first
        QCOMPARE(registry.installedCore("konami-viper"), viper);

        // After the reload only a game of that system is left, and with no core an empty object
        // comes back.
        writeRegistry(registryOf({game}));
        registry.reload();
        QCOMPARE(registry.installedCore("konami-viper"), QJsonObject());
    }

    void changedSignal()
    {
        const QJsonObject game = recordOf(testkit::gameManifest(testkit::gameFiles()), "abc");
        // Reloading the same empty library twice changes nothing, so no signal is sent.
        Registry registry(m_root); // no registry yet: the empty library, read at construction
        QSignalSpy changed(&registry, &Registry::changed);
        registry.reload();
        registry.reload();
        QCOMPARE(changed.count(), 0);

        // The first real document is one change; reading the identical document again is none.
        writeRegistry(registryOf({game}));
        registry.reload();
        registry.reload();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(idsOf(registry.installed()), QStringList{"game.abc-de"});

        // A failure keeps the last good rows; every failure says so, even with the same message.
        QVERIFY(testkit::writeFile(m_root + "/registry.json", R"({"formatVersion": 3, "packages": {}})"));
        // Each failed reload emits, even though the message is the same, so two failures add two
        // signals.
        registry.reload();
        registry.reload();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(registry.error(), QString("Unsupported library registry"));
        QCOMPARE(idsOf(registry.installed()), QStringList{"game.abc-de"});

        // The same good document again clears the error, and that is a change.
        writeRegistry(registryOf({game}));
        // The error clears on this reload (change 4); the next identical reload adds nothing.
        registry.reload();
        QCOMPARE(changed.count(), 4);
        QVERIFY(registry.error().isEmpty());
        registry.reload();
        QCOMPARE(changed.count(), 4);
    }

    // A "%1" in an expected error is replaced by the registry path in the test.
    void damagedRegistries_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: a folder in its place
        QTest::addColumn<QString>("error");
        // An AOT addon whose media contract is an empty object, which the registry refuses with
        // the AOT error.
        QJsonObject addon = testkit::aotAddonManifest(testkit::aotAddonFiles());
        QJsonObject contract = addon["aot"].toObject();
        contract["media"] = QJsonObject();
        addon["aot"] = contract;
        QTest::newRow("not JSON") << QByteArray("{") << "Invalid library record: %1";
        // "packages" is an array instead of an object, so the document counts as unsupported, not
        // as invalid JSON.
        QTest::newRow("wrong types") << QByteArray(R"({"formatVersion":1,"packages":[]})") << "Unsupported library registry";
        QTest::newRow("AOT contract refused") << QJsonDocument(registryOf({recordOf(addon, "x")})).toJson()
                                              << "Invalid AOT media fields";
        QTest::newRow("a folder in its place") << QByteArray() << "Cannot read library record: %1";
    }

    void damagedRegistries()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString path = m_root + "/registry.json";
        if (bytes.isEmpty())
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(testkit::writeFile(path, bytes));
        // Each registry here is new, so there are no earlier good rows to keep and the rows stay
        // empty.
        const Registry registry(m_root);
        QCOMPARE(registry.error(), error.arg(path));
        QVERIFY(registry.installed().isEmpty());
    }

    // Opening a named pipe for reading waits for a writer, so this test only returns if the
    // registry reports the path as unreadable instead of waiting.
    void registryThatIsAFifo()
    {
        QVERIFY(QDir().mkpath(m_root));
        const QString path = m_root + "/registry.json";
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const Registry registry(m_root);
        QCOMPARE(registry.error(), "Cannot read library record: " + path);
    }

    // An object folder that no record names and a leftover staging folder each count as one review
    // item.
    void reviewItemsFollowTheLibrary()
    {
        QVERIFY(QDir().mkpath(m_root + "/objects/game.abc-de/old"));
        QVERIFY(QDir().mkpath(m_root + "/staging/install-x"));
        const Registry registry(m_root);
        QCOMPARE(registry.reviewItems(), registry.library.reviewItems());
        QCOMPARE(registry.reviewItems().size(), 2);
        // The count drops without a reload, because reviewItems reads the library again each time.
        QVERIFY(QDir(m_root + "/staging/install-x").removeRecursively());
        QCOMPARE(registry.reviewItems().size(), 1); // read again at every read
    }
};

// No GUI application is needed for the registry view.
QTEST_GUILESS_MAIN(tst_Registry)
#include "tst_registry.moc"
