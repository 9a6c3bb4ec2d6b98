/*
 * Exercises the package library layer: creating and adopting a library root, reading and
 * validating the registry, advancing its generation, resolving paths inside the root, reading and
 * writing JSON record files, the library lock, identity keys and the game installation directory
 * marker. Each slot makes its own QTemporaryDir, so slots share no files. Each slot compares
 * either returned data or the message captured by testkit::failureOf, where an expected empty
 * string means the call must succeed. Registry cases start from validRegistry and apply one
 * Mutation, built directly or through onPackage and onRetired. The result is written as
 * registry.json and then read back.
 */
#include "packages/library.h"
#include "packages/librarylock.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

using namespace orvanel::packages;

using Mutation = std::function<void(QJsonObject &)>;
// Registers the std::function alias with Qt's metatype system so QTest::addColumn and QFETCH can
// carry mutations as row data.
Q_DECLARE_METATYPE(Mutation)

namespace {

// Builds one installed-package entry whose digest is the SHA-256 hex of the compact manifest,
// which the registry reader compares; the "digest in upper case" row shows that comparison is
// case-sensitive.
QJsonObject record(const QJsonObject &manifest, const QString &path)
{
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", QString::fromLatin1(testkit::sha256Hex(testkit::compact(manifest)))},
                       {"path", path},
                       {"installedAt", "2024-01-01T00:00:00Z"}};
}

// A registry the reader returns unchanged: format 1, generation 4, a core and a game keyed as
// their manifests expect with paths of the form objects/<id>/<one segment>, plus one retired core
// record at an older path. Every registry row mutates a fresh copy of this.
QJsonObject validRegistry()
{
    const QJsonObject core = testkit::coreManifest(testkit::coreFiles());
    const QJsonObject game = testkit::gameManifest(testkit::gameFiles());
    return QJsonObject{{"formatVersion", 1},
                       {"generation", 4},
                       {"packages", QJsonObject{{"orvanel.igspc", record(core, "objects/orvanel.igspc/1.2.0-x")},
                                                {"game.abc-de", record(game, "objects/game.abc-de/abc")}}},
                       {"retired", QJsonArray{record(core, "objects/orvanel.igspc/1.1.0-y")}}};
}

// Wraps an edit of a single packages entry into a Mutation; an id not present yields an empty
// entry for change to fill.
Mutation onPackage(const QString &id, const std::function<void(QJsonObject &)> &change)
{
    return [id, change](QJsonObject &registry) {
        // toObject returns a copy, so both the edited entry and the packages object must be
        // assigned back below or the change is lost.
        QJsonObject packages = registry["packages"].toObject();
        QJsonObject entry = packages[id].toObject();
        change(entry);
        packages[id] = entry;
        registry["packages"] = packages;
    };
}

// Edits only the first retired record, so it relies on validRegistry holding exactly one.
Mutation onRetired(const std::function<void(QJsonObject &)> &change)
{
    return [change](QJsonObject &registry) {
        QJsonArray retired = registry["retired"].toArray();
        QJsonObject entry = retired.at(0).toObject();
        change(entry);
        retired.replace(0, entry);
        registry["retired"] = retired;
    };
}

} // namespace

class tst_Library : public QObject
{
    Q_OBJECT

private slots:
    void freshRoot()
    {
        QTemporaryDir work;
        // Constructing a Library and reading its registry touch nothing on disk: a missing root
        // yields the default registry at generation 0, and the root is still absent afterwards.
        const Library library(work.filePath("lib"), QJsonObject());
        QCOMPARE(library.root, work.filePath("lib"));
        // Without the platform environment variables the state root sits beside the library under
        // ../data/state, kept as an unnormalised path.
        QCOMPARE(library.stateRoot, work.filePath("lib") + "/../data/state");
        QCOMPARE(library.readRegistry(), QJsonObject({{"formatVersion", 1}, {"generation", 0}, {"packages", QJsonObject()}}));
        QVERIFY(!QFileInfo::exists(work.filePath("lib")));

        // ensureRoot writes the identity record with a random UUID and creates the objects and
        // staging folders.
        library.ensureRoot();
        const QJsonObject identity = readLibraryRecord(work.filePath("lib/library.json"));
        QCOMPARE(identity["formatVersion"].toInt(), 1);
        QCOMPARE(identity["application"].toString(), "orvanel");
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(identity["id"].toString()).hasMatch());
        QVERIFY(QFileInfo(work.filePath("lib/objects")).isDir());
        QVERIFY(QFileInfo(work.filePath("lib/staging")).isDir());
        library.ensureRoot(); // adopting again keeps the identity
        QCOMPARE(readLibraryRecord(work.filePath("lib/library.json")), identity);

        QJsonObject registry = library.readRegistry();
        // Writing an unchanged registry still advances the generation, here from 0 to 1, and
        // creates registry.json.
        library.writeRegistry(registry);
        QCOMPARE(library.readRegistry()["generation"].toInteger(), 1);
        QVERIFY(QFile::exists(work.filePath("lib/registry.json")));
    }

    void platformRootUsesPlatformStateRoot()
    {
        QTemporaryDir work;
        // Environment variables are process-wide, so both are cleared right after construction to
        // keep later slots on the default layout.
        qputenv("ORVANEL_LIBRARY_ROOT", work.filePath("platform-lib").toUtf8());
        qputenv("ORVANEL_STATE_ROOT", work.filePath("platform-state").toUtf8());
        // The trailing slashes still match ORVANEL_LIBRARY_ROOT, so the state root comes from
        // ORVANEL_STATE_ROOT instead of ../data/state.
        const Library library(work.filePath("platform-lib//"), QJsonObject());
        qunsetenv("ORVANEL_LIBRARY_ROOT");
        qunsetenv("ORVANEL_STATE_ROOT");
        QCOMPARE(library.stateRoot, work.filePath("platform-state"));
        // An empty root is refused already at construction.
        QCOMPARE(testkit::failureOf([] { Library(QString(), QJsonObject()); }), "Missing library root");
    }

    void unrecognisedRootsAreNotAdopted_data()
    {
        QTest::addColumn<QByteArray>("identity");
        // A library.json naming another application, or a format other than 1, marks the folder as
        // foreign.
        QTest::newRow("other application") << QByteArray(R"({"formatVersion":1,"application":"other","id":"x"})");
        QTest::newRow("format 2") << QByteArray(R"({"formatVersion":2,"application":"orvanel","id":"x"})");
    }

    void unrecognisedRootsAreNotAdopted()
    {
        QFETCH(QByteArray, identity);
        QTemporaryDir work;
        QVERIFY(testkit::writeFile(work.filePath("library.json"), identity));
        // The refusal must come before ensureRoot creates anything, which the two checks after it
        // confirm.
        QCOMPARE(testkit::failureOf([&] { Library(work.path(), QJsonObject()).ensureRoot(); }), "Unrecognized package library");
        QVERIFY(!QFileInfo::exists(work.filePath("objects")));
        QVERIFY(!QFileInfo::exists(work.filePath("staging")));

        QTemporaryDir linked;
        // The link target holds the foreign identity, yet the link message is the one expected, so
        // the symbolic-link check runs before the identity is read.
        QVERIFY(QFile::link(work.path(), linked.filePath("root")));
        QCOMPARE(testkit::failureOf([&] { Library(linked.filePath("root"), QJsonObject()).ensureRoot(); }),
                 "Library root must not be a symbolic link");
    }

    void registryValidation_data()
    {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << Mutation([](QJsonObject &) {}) << "";
        // formatVersion must be a number the reader supports; text and 3 are refused, while the
        // storage rows below show 2 is accepted.
        QTest::newRow("format as text") << Mutation([](QJsonObject &r) { r["formatVersion"] = "2"; }) << "Unsupported library registry";
        QTest::newRow("format 3") << Mutation([](QJsonObject &r) { r["formatVersion"] = 3; }) << "Unsupported library registry";
        QTest::newRow("packages missing") << Mutation([](QJsonObject &r) { r.remove("packages"); }) << "Unsupported library registry";
        // The upper-case key fails the identifier check even though its manifest is valid, so keys
        // are checked before they are compared with the manifest.
        QTest::newRow("invalid key") << Mutation([](QJsonObject &r) {
            QJsonObject packages = r["packages"].toObject();
            packages["Game"] = packages["game.abc-de"];
            r["packages"] = packages;
        }) << "Invalid package identifier: Game";
        QTest::newRow("key differs from manifest") << Mutation([](QJsonObject &r) {
            QJsonObject packages = r["packages"].toObject();
            packages["game.other"] = packages["game.abc-de"];
            r["packages"] = packages;
        }) << "Invalid installed package identity";
        // Stored manifests go through the same manifest parser as new ones, and its messages
        // surface unchanged.
        QTest::newRow("manifest fails the parser") << onPackage("game.abc-de", [](QJsonObject &e) {
            QJsonObject manifest = e["manifest"].toObject();
            manifest["name"] = "  ";
            e["manifest"] = manifest;
        }) << "Package name is missing or too long";
        // A game manifest in format 1 with a packageVersion still reads without error.
        QTest::newRow("legacy game is readable") << onPackage("game.abc-de", [](QJsonObject &e) {
            QJsonObject manifest = e["manifest"].toObject();
            manifest["formatVersion"] = 1;
            manifest["packageVersion"] = "1.0.0";
            e["manifest"] = manifest;
        }) << "";
        QTest::newRow("digest in upper case") << onPackage("game.abc-de", [](QJsonObject &e) {
            e["manifestDigest"] = e["manifestDigest"].toString().toUpper();
        }) << "Invalid installed manifest checksum";
        // storageRoot is accepted only in registry format 2, only on game entries, and only as an
        // absolute path with no dot segments or doubled slashes.
        QTest::newRow("storage root in version 1") << onPackage("game.abc-de", [](QJsonObject &e) { e["storageRoot"] = "/games"; })
                                                   << "Game storage requires registry version 2";
        QTest::newRow("storage root of a core") << Mutation([](QJsonObject &r) {
            r["formatVersion"] = 2;
            onPackage("orvanel.igspc", [](QJsonObject &e) { e["storageRoot"] = "/games"; })(r);
        }) << "Invalid game storage location";
        // One row each for a relative path, a dot segment and a doubled slash.
        for (const char *storage : {"games", "/games/../games", "/games//x"}) {
            QTest::addRow("storage root %s", storage) << Mutation([storage](QJsonObject &r) {
                r["formatVersion"] = 2;
                onPackage("game.abc-de", [storage](QJsonObject &e) { e["storageRoot"] = storage; })(r);
            }) << "Invalid game storage location";
        }
        // The path must be objects/<key>/<one segment>; extra segments or another top folder give
        // a location error, while another package's folder gives an identity mismatch.
        QTest::newRow("four path segments") << onPackage("game.abc-de", [](QJsonObject &e) { e["path"] = "objects/game.abc-de/a/b"; })
                                            << "Invalid installed package location";
        QTest::newRow("not below objects") << onPackage("game.abc-de", [](QJsonObject &e) { e["path"] = "other/game.abc-de/a"; })
                                           << "Invalid installed package location";
        QTest::newRow("path of another package") << onPackage("game.abc-de", [](QJsonObject &e) { e["path"] = "objects/orvanel.igspc/a"; })
                                                 << "Package directory identity mismatch";
        // A .. segment is caught by path checking, whose message names the raw path.
        QTest::newRow("path escapes") << onPackage("game.abc-de", [](QJsonObject &e) { e["path"] = "objects/../x/y"; })
                                      << "Invalid package path: objects/../x/y";
        // retired must be an array of objects; a cleanupStarted given as text is refused, and the
        // base record shows the field may be absent.
        QTest::newRow("retired as object") << Mutation([](QJsonObject &r) { r["retired"] = QJsonObject(); })
                                           << "Invalid retired package records";
        QTest::newRow("retired element not object") << Mutation([](QJsonObject &r) { r["retired"] = QJsonArray{1}; })
                                                    << "Invalid retired package record";
        QTest::newRow("retired cleanup state as text") << onRetired([](QJsonObject &e) { e["cleanupStarted"] = "yes"; })
                                                       << "Invalid retired cleanup state";
        // Retired records have their digests checked like active ones.
        QTest::newRow("retired digest") << onRetired([](QJsonObject &e) { e["manifestDigest"] = "x"; })
                                        << "Invalid retired manifest checksum";
    }

    void registryValidation()
    {
        QFETCH(Mutation, mutate);
        QFETCH(QString, message);
        QTemporaryDir work;
        const Library library(work.path(), QJsonObject());
        QJsonObject registry = validRegistry();
        mutate(registry);
        QVERIFY(testkit::writeFile(work.filePath("registry.json"), QJsonDocument(registry).toJson()));
        // The lambda both reads and compares, so a valid row passes only if readRegistry returns
        // exactly what was written, and a failing row must throw the row's message.
        QCOMPARE(testkit::failureOf([&] { QCOMPARE(library.readRegistry(), registry); }), message);
    }

    void redirectedPackageDirectory()
    {
        QTemporaryDir work;
        const Library library(work.filePath("lib"), QJsonObject());
        library.ensureRoot();
        QVERIFY(QDir().mkpath(work.filePath("elsewhere")));
        // objects/game.abc-de becomes a symbolic link before the registry names a path below it;
        // the reader refuses and reports the full recorded path rather than the link itself.
        QVERIFY(QFile::link(work.filePath("elsewhere"), work.filePath("lib/objects/game.abc-de")));
        QVERIFY(testkit::writeFile(work.filePath("lib/registry.json"), QJsonDocument(validRegistry()).toJson()));
        QCOMPARE(testkit::failureOf([&] { library.readRegistry(); }), "Redirected library path: objects/game.abc-de/abc");
    }

    void generations_data()
    {
        // writeRegistry stores the incoming generation plus one: 9007199254740989 becomes
        // 9007199254740990, but an input of 9007199254740990 is refused, as is -1; a missing
        // generation and 1.5 both give 1.
        QTest::addColumn<QJsonValue>("generation");
        QTest::addColumn<QString>("result");
        QTest::newRow("2^53 - 3") << QJsonValue(qint64(9007199254740989)) << "9007199254740990";
        QTest::newRow("2^53 - 2") << QJsonValue(qint64(9007199254740990)) << "Invalid library generation";
        QTest::newRow("negative") << QJsonValue(-1) << "Invalid library generation";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "1";
        QTest::newRow("fraction") << QJsonValue(1.5) << "1";
    }

    void generations()
    {
        QFETCH(QJsonValue, generation);
        QFETCH(QString, result);
        QTemporaryDir work;
        const Library library(work.path(), QJsonObject());
        QJsonObject registry{{"formatVersion", 1}, {"packages", QJsonObject()}};
        // The missing row leaves the key out entirely rather than storing null.
        if (!generation.isUndefined())
            registry["generation"] = generation;
        const QString failure = testkit::failureOf([&] { library.writeRegistry(registry); });
        // On success the stored generation is reread and compared as text; on failure the message
        // itself is compared.
        QCOMPARE(failure.isEmpty() ? QString::number(library.readRegistry()["generation"].toInteger()) : failure, result);
        // A refused write must leave no registry.json behind.
        if (!failure.isEmpty())
            QVERIFY(!QFile::exists(work.filePath("registry.json")));
    }

    void pathResolution()
    {
        QTemporaryDir work;
        QVERIFY(testkit::writeFile(work.filePath("a/file"), "x"));
        QVERIFY(QFile::link(work.filePath("a"), work.filePath("link")));
        // Components that do not exist yet are accepted.
        QCOMPARE(testkit::failureOf([&] { resolveLibraryPath(work.path(), "a/missing/more"); }), QString());
        // A symbolic link is refused both as the last component and as an ancestor, and the
        // message names the requested relative path.
        QCOMPARE(testkit::failureOf([&] { resolveLibraryPath(work.path(), "link"); }), "Redirected library path: link");
        QCOMPARE(testkit::failureOf([&] { resolveLibraryPath(work.path(), "link/file"); }), "Redirected library path: link/file");
        // A regular file used as a directory is refused.
        QCOMPARE(testkit::failureOf([&] { resolveLibraryPath(work.path(), "a/file/below"); }), "Invalid library directory");
        QCOMPARE(testkit::failureOf([&] { resolveLibraryPath(work.path(), "a/file"); }), QString());
    }

    void recordFiles()
    {
        QTemporaryDir work;
        QByteArray largest = "{}";
        // Pads the record to exactly 67108864 bytes, which still parses; one byte more is refused
        // as too large.
        largest += QByteArray(67108864 - largest.size(), ' ');
        QVERIFY(testkit::writeFile(work.filePath("largest.json"), largest));
        QCOMPARE(readLibraryRecord(work.filePath("largest.json")), QJsonObject());
        QVERIFY(testkit::writeFile(work.filePath("larger.json"), largest + " "));
        QCOMPARE(testkit::failureOf([&] { readLibraryRecord(work.filePath("larger.json")); }), "Library record is too large");
        QVERIFY(testkit::writeFile(work.filePath("array.json"), "[]"));
        // Valid JSON that is not an object is refused, naming the path, as is a file that does not
        // exist.
        QCOMPARE(testkit::failureOf([&] { readLibraryRecord(work.filePath("array.json")); }), "Invalid library record: " + work.filePath("array.json"));
        QCOMPARE(testkit::failureOf([&] { readLibraryRecord(work.filePath("none.json")); }), "Cannot read library record: " + work.filePath("none.json"));

        writeLibraryRecord(work.filePath("record.json"), {{"b", 1}, {"a", QJsonArray{1}}});
        // The written file is indented QJsonDocument output, and QJsonObject keeps its keys
        // sorted, so input order does not matter.
        QCOMPARE(testkit::readFile(work.filePath("record.json")), QJsonDocument(QJsonObject{{"a", QJsonArray{1}}, {"b", 1}}).toJson());
        QVERIFY(QDir().mkpath(work.filePath("dir.json")));
        // Writing onto a directory fails instead of replacing it.
        QCOMPARE(testkit::failureOf([&] { writeLibraryRecord(work.filePath("dir.json"), {}); }), "Cannot write library record");
    }

    void lockRefusesASecondWriter()
    {
        QTemporaryDir work;
        {
            const LibraryLock first(work.path());
            // While first is alive, a second lock on the same root fails even inside the same
            // process.
            QCOMPARE(testkit::failureOf([&] { LibraryLock second(work.path()); }), "Another library operation is in progress");
        }
        // Leaving the block destroys first, so the lock is released and again succeeds.
        QCOMPARE(testkit::failureOf([&] { LibraryLock again(work.path()); }), QString());
    }

    void identityKeys_data()
    {
        QTest::addColumn<QJsonObject>("manifest");
        QTest::addColumn<QString>("key");
        // Expected identity keys per manifest kind; a game's key differs from the registry key
        // game.abc-de used in validRegistry.
        QTest::newRow("core") << testkit::coreManifest(testkit::coreFiles()) << "orvanel.igspc";
        QTest::newRow("game") << testkit::gameManifest(testkit::gameFiles()) << "igspc.abc-de";
        QTest::newRow("resource") << testkit::assetsManifest(testkit::gameFiles()) << "assets.abc";
    }

    void identityKeys()
    {
        QFETCH(QJsonObject, manifest);
        QFETCH(QString, key);
        QCOMPARE(identityKey(manifest), key);
    }

    void gameDirectories()
    {
        QTemporaryDir work;
        const Library library(work.filePath("lib"), QJsonObject());
        // A relative directory is refused before anything is created, so the library root stays
        // absent.
        QCOMPARE(testkit::failureOf([&] { library.selectGameDirectory("games"); }), "Choose an absolute game installation directory");
        QVERIFY(!QFileInfo::exists(work.filePath("lib")));

        // Choosing the library root itself, even with trailing slashes, is accepted and writes no
        // marker there.
        library.selectGameDirectory(work.filePath("lib") + "//");
        QVERIFY(!QFile::exists(work.filePath("lib/.orvanel-games.json")));

        // A folder holding only a hidden file still counts as empty, so selection accepts it,
        // writes a marker with this library's id, creates objects and leaves staging empty.
        QVERIFY(testkit::writeFile(work.filePath("hidden/.keep"), ""));
        library.selectGameDirectory(work.filePath("hidden"));
        const QJsonObject marker = readLibraryRecord(work.filePath("hidden/.orvanel-games.json"));
        QCOMPARE(marker["libraryId"], readLibraryRecord(work.filePath("lib/library.json"))["id"]);
        QVERIFY(QFileInfo(work.filePath("hidden/objects")).isDir());
        QCOMPARE(QDir(work.filePath("hidden/staging")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        library.checkGameDirectory(work.filePath("hidden"));
        library.selectGameDirectory(work.filePath("hidden")); // choosing it again only repeats the checks

        QVERIFY(testkit::writeFile(work.filePath("full/file"), ""));
        // Without a marker, a folder with a visible file is refused, as are a missing folder and a
        // symbolic link.
        QCOMPARE(testkit::failureOf([&] { library.selectGameDirectory(work.filePath("full")); }),
                 "Choose an empty folder or this library's game installation directory");
        QCOMPARE(testkit::failureOf([&] { library.selectGameDirectory(work.filePath("none")); }),
                 "Choose an existing game installation directory");
        QVERIFY(QFile::link(work.filePath("hidden"), work.filePath("link")));
        QCOMPARE(testkit::failureOf([&] { library.selectGameDirectory(work.filePath("link")); }),
                 "Game installation directory must not be a symbolic link");

        // A second library sees a different id in the marker and refuses both selection and
        // checking.
        const Library other(work.filePath("other-lib"), QJsonObject());
        QCOMPARE(testkit::failureOf([&] { other.selectGameDirectory(work.filePath("hidden")); }),
                 "Game installation directory belongs to another library");
        QCOMPARE(testkit::failureOf([&] { other.checkGameDirectory(work.filePath("hidden")); }),
                 "Game installation directory belongs to another library");
        // A marker with an unsupported formatVersion is treated as belonging to another library.
        QJsonObject futureMarker = marker;
        futureMarker["formatVersion"] = 2;
        writeLibraryRecord(work.filePath("hidden/.orvanel-games.json"), futureMarker);
        QCOMPARE(testkit::failureOf([&] { library.checkGameDirectory(work.filePath("hidden")); }),
                 "Game installation directory belongs to another library");
        // checkGameDirectory tells a missing folder apart from a folder that has no marker.
        QCOMPARE(testkit::failureOf([&] { library.checkGameDirectory(work.filePath("none")); }), "Game installation directory is unavailable");
        QCOMPARE(testkit::failureOf([&] { library.checkGameDirectory(work.filePath("full")); }),
                 "Cannot read library record: " + work.filePath("full/.orvanel-games.json"));

        QVERIFY(QDir().mkpath(work.filePath("empty")));
        // While the lock is held, selection fails before writing the marker, so it takes the
        // library lock first.
        const LibraryLock busy(library.root);
        QCOMPARE(testkit::failureOf([&] { library.selectGameDirectory(work.filePath("empty")); }), "Another library operation is in progress");
        QVERIFY(!QFile::exists(work.filePath("empty/.orvanel-games.json")));
    }

    void storedAotRefusalsAreDamage_data()
    {
        QTest::addColumn<QJsonObject>("manifest");
        QTest::addColumn<QString>("failure");
        // Each row damages a manifest only in its AOT section: an add-on's media contract is
        // emptied, or a core's worker ABI is reduced to a name.
        QJsonObject addon = testkit::aotAddonManifest(testkit::aotAddonFiles());
        QJsonObject contract = addon["aot"].toObject();
        contract["media"] = QJsonObject();
        addon["aot"] = contract;
        QJsonObject core = testkit::coreManifest(testkit::coreFiles());
        core["aotAbi"] = QJsonObject{{"name", "viper-native-worker"}};
        QTest::newRow("add-on without its contract") << addon << "Error: Invalid AOT media fields";
        QTest::newRow("core with a broken worker ABI") << core << "Error: Invalid AOT ABI fields";
    }

    // The AOT readers refuse with std::invalid_argument; in a stored record that is a damaged
    // registry like any other, so the registry view shows it and recovery can set it aside.
    void storedAotRefusalsAreDamage()
    {
        QFETCH(QJsonObject, manifest);
        QFETCH(QString, failure);
        QTemporaryDir work;
        const Library library(work.path(), QJsonObject());
        const QString id = manifest["packageId"].toString();
        const QJsonObject registry{{"formatVersion", 1},
                                   {"packages", QJsonObject{{id, record(manifest, "objects/" + id + "/x")}}}};
        QVERIFY(testkit::writeFile(work.filePath("registry.json"), QJsonDocument(registry).toJson()));
        // failureWithKind keeps the kind prefix, so each row shows which kind of error the reader
        // reports for the damage.
        QCOMPARE(testkit::failureWithKind([&] { library.readRegistry(); }), failure);
    }

    void recordsThatAreNotFiles_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("fifo");
        // Each of the three records is replaced once by a folder and once by a FIFO.
        for (const char *record : {"registry.json", "library.json", "marker"}) {
            QTest::addRow("folder as %s", record) << record << false;
            QTest::addRow("FIFO as %s", record) << record << true;
        }
    }

    void recordsThatAreNotFiles()
    {
        QFETCH(QString, record);
        QFETCH(bool, fifo);
        QTemporaryDir work;
        const Library library(work.filePath("lib"), QJsonObject());
        library.ensureRoot();
        const QString games = work.filePath("games");
        QVERIFY(QDir().mkpath(games));
        // Selecting a games folder first gives all three records a real file to replace.
        library.selectGameDirectory(games);
        const QString path = record == "marker" ? games + "/.orvanel-games.json" : library.root + "/" + record;
        // The existing record is removed first because mkfifo and mkpath cannot create over an
        // existing file.
        QFile::remove(path);
        // Opening a FIFO for reading with no writer blocks, so this slot only finishes if the
        // reader refuses it without waiting.
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));

        // Each record is reached through the public call that reads it: readRegistry, ensureRoot,
        // or checkGameDirectory for the marker.
        const std::function<void()> read = record == "registry.json" ? std::function<void()>([&] { library.readRegistry(); })
                                           : record == "library.json" ? std::function<void()>([&] { library.ensureRoot(); })
                                                                      : std::function<void()>([&] { library.checkGameDirectory(games); });
        QCOMPARE(testkit::failureOf(read), "Cannot read library record: " + path);
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(tst_Library)
#include "tst_library.moc"
