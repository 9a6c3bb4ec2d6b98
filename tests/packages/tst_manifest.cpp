/*
 * Tests manifest parsing and validation: `Manifest::parse` must accept well-formed core, game,
 * resource and AOT addon manifests and reject each broken one with one exact message. Each
 * data-driven case starts from a valid testkit manifest for a kind, applies a `Mutation` (a
 * function that edits the JSON object in place), serialises it with `testkit::compact`, and
 * compares the text captured by `testkit::failureOf` with the expected message. An empty string
 * from `failureOf` means the call succeeded. The small helpers in the anonymous namespace build
 * those mutations so table rows can add, replace, remove or combine members.
 * `requireDeclaredReference` is checked separately for how it joins paths and how it fails.
 */
#include "packages/manifest.h"
#include "packages/packageerror.h"

#include "packagetestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace orvanel::packages;
using testkit::PackageFile;

using Mutation = std::function<void(QJsonObject &)>;
// Registers `std::function` as a metatype so `QTest::addColumn` and `QFETCH` can carry mutations
// through the data tables.
Q_DECLARE_METATYPE(Mutation)

namespace {

// Maps a kind name to a valid base manifest. Any name not matched here, such as "aot", falls
// through to the AOT addon manifest.
QJsonObject baseManifest(const QString &kind)
{
    if (kind == u"core")
        return testkit::coreManifest(testkit::coreFiles());
    if (kind == u"viper-core")
        return testkit::coreManifest(testkit::coreFiles(), "1.0.0", "konami-viper");
    if (kind == u"game")
        return testkit::gameManifest(testkit::gameFiles());
    if (kind == u"assets")
        return testkit::assetsManifest(testkit::gameFiles());
    return testkit::aotAddonManifest(testkit::aotAddonFiles());
}

// The default size and hash give a well-formed record: a non-negative integer size and a
// 64-character lowercase hex string. The size is passed as a double because JSON numbers are
// doubles.
QJsonObject record(const QString &path, qint64 size = 1, const QString &sha = QString(64, u'0'))
{
    return QJsonObject{{"path", path}, {"size", double(size)}, {"sha256", sha}};
}

// Appends file records (and keeps the manifest otherwise valid).
Mutation addFiles(const QStringList &paths)
{
    // `toArray` returns a copy, so the array is edited locally and written back afterwards.
    // Without the final assignment the appended records would be lost. An empty path list leaves
    // the file list unchanged.
    return [paths](QJsonObject &m) {
        QJsonArray files = m["files"].toArray();
        for (const QString &path : paths)
            files.append(record(path));
        m["files"] = files;
    };
}

Mutation setMember(const QString &key, const QJsonValue &value)
{
    // An Undefined value removes the key rather than storing it. Rows use this to test missing
    // members.
    return [key, value](QJsonObject &m) {
        if (value.isUndefined())
            m.remove(key);
        else
            m[key] = value;
    };
}

Mutation setNested(const QString &outer, const QString &key, const QJsonValue &value)
{
    // If the outer member is absent, `toObject` yields an empty object, so the inner key is
    // created under a new object. The copy has to be assigned back for the change to take effect.
    return [outer, key, value](QJsonObject &m) {
        QJsonObject inner = m[outer].toObject();
        if (value.isUndefined())
            inner.remove(key);
        else
            inner[key] = value;
        m[outer] = inner;
    };
}

Mutation both(Mutation a, Mutation b)
{
    // Applies `a` first and then `b`, so a later mutation can overwrite what an earlier one set.
    return [a, b](QJsonObject &m) {
        a(m);
        b(m);
    };
}

} // namespace

// Test cases for the manifest parser. Data functions supply rows, and the matching slots run one
// case per row.
class tst_Manifest : public QObject
{
    Q_OBJECT

private slots:
    // Checks that every field parsed from valid manifests of each kind matches what the testkit
    // built.
    void validManifestsParseIntoRecords()
    {
        const QList<PackageFile> files = testkit::coreFiles();
        const QByteArray bytes = testkit::compact(testkit::coreManifest(files));
        // The second argument decides whether obsolete versioned game manifests are accepted, as
        // `legacyGameFormat` shows. It is false everywhere else here.
        const Manifest core = Manifest::parse(bytes, false);
        // The parser keeps the exact input bytes, and the digest is the SHA-256 hex of those same
        // bytes, not of a re-serialised form.
        QCOMPARE(core.bytes, bytes);
        QCOMPARE(core.digest, testkit::sha256Hex(bytes));
        QCOMPARE(core.kind, "core");
        QCOMPARE(core.packageId, "orvanel.igspc");
        QCOMPARE(core.packageVersion, "1.2.0");
        QCOMPARE(core.systemId, "igspc");
        QCOMPARE(core.coreId, "orvanel.igspc");
        QCOMPARE(core.files.size(), files.size());
        QCOMPARE(core.files.front().path, "bin/runtime");
        QVERIFY(core.files.front().executable);
        QVERIFY(!core.files.back().executable);
        QCOMPARE(core.files.back().sha256, testkit::sha256Hex(files.back().content));
        // `expandedSize` is the sum of the declared file sizes. Here those equal the real content
        // lengths, so summing the contents gives the expected value.
        qint64 total = 0;
        for (const PackageFile &file : files)
            total += file.content.size();
        QCOMPARE(core.expandedSize, total);
        QVERIFY(core.isExecutable());

        // An optional `directories` array is returned in declaration order. Game manifests have no
        // `packageVersion`, so it parses as empty.
        QJsonObject withDirectories = testkit::gameManifest(testkit::gameFiles());
        withDirectories["directories"] = QJsonArray{"saves", "data/empty"};
        const Manifest game = Manifest::parse(testkit::compact(withDirectories), false);
        QCOMPARE(game.directories, QStringList({"saves", "data/empty"}));
        QVERIFY(game.packageVersion.isEmpty());
        QVERIFY(!game.isExecutable());
        // Games and plain assets are not executable, while core and AOT addon manifests are.
        QVERIFY(!Manifest::parse(testkit::compact(testkit::assetsManifest(testkit::gameFiles())), false).isExecutable());
        const Manifest aot = Manifest::parse(testkit::compact(baseManifest("aot")), false);
        QVERIFY(aot.isExecutable());
        QCOMPARE(aot.resourceSubtype, "aot-addon");
    }

    // The limit is inclusive: padding to exactly `kMaxManifestBytes` still parses, because
    // trailing spaces are valid JSON. One more byte fails.
    void sizeLimit()
    {
        QByteArray bytes = testkit::compact(baseManifest("game"));
        // Pads with spaces so that the compact manifest plus the padding equals the limit exactly.
        bytes.append(QByteArray(kMaxManifestBytes - bytes.size(), ' '));
        QCOMPARE(Manifest::parse(bytes, false).bytes.size(), kMaxManifestBytes);
        bytes.append(' ');
        QCOMPARE(testkit::failureOf([&] { Manifest::parse(bytes, false); }), "Package manifest exceeds 8 MiB");
    }

    // A game manifest with `formatVersion` 1 and a `packageVersion` is rejected unless legacy
    // parsing is allowed. When allowed, the version is dropped from the result but is still
    // validated.
    void legacyGameFormat()
    {
        QJsonObject legacy = baseManifest("game");
        legacy["formatVersion"] = 1;
        legacy["packageVersion"] = "1.0.0";
        const QByteArray bytes = testkit::compact(legacy);
        QCOMPARE(testkit::failureOf([&] { Manifest::parse(bytes, false); }),
                 "This game package uses an obsolete format. Repack it as a versionless game package.");
        QVERIFY(Manifest::parse(bytes, true).packageVersion.isEmpty());
        legacy["packageVersion"] = "1.0";
        // "1.0" has only two numeric parts, so it fails version validation even in legacy mode.
        QCOMPARE(testkit::failureOf([&] { Manifest::parse(testkit::compact(legacy), true); }), "Invalid package version: 1.0");
    }

    // Each row gives a base kind, a mutation and the exact message the mutated manifest must
    // produce.
    void rules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<QString>("message");
        // Undefined tells `setMember` and `setNested` to remove the member instead of setting it.
        const QJsonValue none = QJsonValue(QJsonValue::Undefined);

        // The mutation here is never what gets tested: `rules` swaps in truncated JSON text for
        // this tag and expects the JSON error instead of this message.
        QTest::newRow("not JSON") << "game" << Mutation([](QJsonObject &m) { m = QJsonObject{{"!", "json"}}; })
                                  << "Unsupported package kind";
        QTest::newRow("unknown kind") << "game" << setMember("kind", "Game") << "Unsupported package kind";
        QTest::newRow("core format 2") << "core" << setMember("formatVersion", 2) << "Unsupported core package format";
        QTest::newRow("core format 1.5") << "core" << setMember("formatVersion", 1.5) << "Unsupported core package format";
        // A missing version is reported as an empty string after the colon.
        QTest::newRow("core without version") << "core" << setMember("packageVersion", none) << "Invalid package version: ";
        // A numeric prerelease identifier with a leading zero, such as "01", is rejected.
        QTest::newRow("core pre-release 01") << "core" << setMember("packageVersion", "1.0.0-01")
                                             << "Invalid prerelease version: 1.0.0-01";
        QTest::newRow("game format 2 with version") << "game" << setMember("packageVersion", "1.0.0")
                                                    << "Game packages must not contain packageVersion";
        QTest::newRow("resource format 2") << "assets" << setMember("formatVersion", 2) << "Unsupported resource package format";
        QTest::newRow("resource with version") << "assets" << setMember("packageVersion", "1.0.0")
                                               << "Resource packages must not contain packageVersion";
        QTest::newRow("resource subtype") << "assets" << setMember("resourceSubtype", "code")
                                          << "Unsupported resource package subtype";
        QTest::newRow("package id") << "game" << setMember("packageId", "Game") << "Invalid package identifier: Game";
        QTest::newRow("system id") << "game" << setMember("systemId", "sega-nu") << "Unsupported native system: sega-nu";
        QTest::newRow("core id") << "game" << setMember("coreId", "orvanel.viper") << "Core identity does not match the system";
        // A name of only spaces counts as missing. With `edgesThatPass`, these rows put the length
        // bound at 256 accepted and 257 rejected.
        QTest::newRow("name of spaces") << "game" << setMember("name", "   ") << "Package name is missing or too long";
        QTest::newRow("name of 257") << "game" << setMember("name", QString(257, u'n')) << "Package name is missing or too long";
        QTest::newRow("no files") << "game" << setMember("files", QJsonArray()) << "Invalid package file list";
        QTest::newRow("files not array") << "game" << setMember("files", QJsonObject()) << "Invalid package file list";
        QTest::newRow("file record not object") << "game" << setMember("files", QJsonArray{"game.json"}) << "Invalid file record";
        QTest::newRow("bad file path") << "game" << addFiles({"../escape"}) << "Invalid package path: ../escape";
        QTest::newRow("size -1") << "game" << setMember("files", QJsonArray{record("a", -1)}) << "Invalid package file size";
        QTest::newRow("size 1.5") << "game" << setMember("files", QJsonArray{QJsonObject{{"path", "a"}, {"size", 1.5}, {"sha256", QString(64, u'0')}}})
                                  << "Invalid package file size";
        QTest::newRow("upper-case hash") << "game" << setMember("files", QJsonArray{record("a", 1, QString(64, u'A'))})
                                         << "Invalid file hash: a";
        // The duplicate check ignores case, and the later record is the one named in the message.
        QTest::newRow("duplicate in other case") << "game" << addFiles({"data.bin", "DATA.BIN"})
                                                 << "Duplicate or reserved file: DATA.BIN";
        // Reserved names are matched regardless of case.
        QTest::newRow("reserved manifest name") << "game" << addFiles({"Manifest.JSON"})
                                                << "Duplicate or reserved file: Manifest.JSON";
        QTest::newRow("reserved signature name") << "game" << addFiles({"manifest.sig.json"})
                                                 << "Duplicate or reserved file: manifest.sig.json";
        // Folder segments are compared by case too: "A" collides with the earlier "a" folder.
        QTest::newRow("folder case collision") << "game" << addFiles({"a/x.bin", "A/y.bin"}) << "Case-colliding package path: A";
        // Full case folding applies, so "straße" folds to "strasse" and collides with "STRASSE".
        QTest::newRow("full folding collision") << "game" << addFiles({QString::fromUtf8("stra\u00dfe/a"), "STRASSE/b"})
                                                << "Case-colliding package path: STRASSE";
        QTest::newRow("file used as folder") << "game" << addFiles({"x", "x/y"}) << "File is also used as a directory: x";
        QTest::newRow("manifest as folder") << "game" << addFiles({"manifest.json/readme"}) << "Manifest cannot be a directory";
        QTest::newRow("signature as folder") << "game" << addFiles({"manifest.sig.json/readme"})
                                             << "Core signature cannot be a directory";
        // `addFiles` with an empty list changes nothing, so the row amounts to two files each at
        // the maximum size. Either is allowed alone, but their sum is over the limit.
        QTest::newRow("two files of 2^38") << "game"
                                           << both(addFiles({}), setMember("files", QJsonArray{
                                                   record("game.json", kMaxPackageExpandedSize), record("b", kMaxPackageExpandedSize)}))
                                           << "Package expands beyond the supported size";
        // A single size above the maximum fails as an invalid size, before any total is checked.
        QTest::newRow("size above 2^38") << "game" << setMember("files", QJsonArray{record("game.json", kMaxPackageExpandedSize + 1)})
                                         << "Invalid package file size";
        QTest::newRow("directory list not array") << "game" << setMember("directories", "saves") << "Invalid directory list";
        // A non-string entry is reported as an invalid path with an empty path text.
        QTest::newRow("directory not a string") << "game" << setMember("directories", QJsonArray{1}) << "Invalid package path: ";
        QTest::newRow("directory names a file") << "game" << setMember("directories", QJsonArray{"game.json"})
                                                << "Directory conflicts with a file";
        QTest::newRow("directory below a file") << "game" << setMember("directories", QJsonArray{"game.json/sub"})
                                                << "Directory conflicts with a file";
        // A directory that differs from a file only in case is reported as a case collision, not
        // as a conflict.
        QTest::newRow("directory in other case") << "game" << setMember("directories", QJsonArray{"Game.json"})
                                                 << "Case-colliding package path: Game.json";
        // The reserved manifest name counts as an existing file for directory conflicts.
        QTest::newRow("directory named like manifest") << "game" << setMember("directories", QJsonArray{"manifest.json"})
                                                       << "Directory conflicts with a file";

        // Cores.
        QTest::newRow("core aot capability without ABI") << "core"
            << both(setNested("capabilities", "core.aot-abi", 1), setMember("formatVersion", 9)) << "Invalid AOT ABI fields";
        QTest::newRow("igspc core with ABI") << "core" << setMember("aotAbi", testkit::aotAbi())
                                             << "Native worker ABI belongs to Viper";
        QTest::newRow("viper ABI without capabilities") << "viper-core" << setMember("aotAbi", testkit::aotAbi())
                                                        << "Core AOT ABI requires actual addon capabilities";
        QTest::newRow("host requirements invalid") << "core" << setNested("hostRequirements", "extra", 1)
                                                   << "Invalid host requirements";
        QTest::newRow("host requirements version") << "core" << setNested("hostRequirements", "minVersion", "0.1")
                                                   << "Invalid frontend version";
        // Service paths must name files that the manifest declares.
        QTest::newRow("runtime not declared") << "core" << setNested("services", "runtime", "bin/other")
                                              << "Missing declared file: bin/other";
        QTest::newRow("input path invalid") << "core" << setNested("services", "input", "/bin/input")
                                            << "Invalid package path: /bin/input";
        QTest::newRow("protocol 2") << "core" << setNested("protocol", "major", 2) << "Unsupported core IPC major";
        QTest::newRow("runtime directory") << "core" << setMember("runtimeDirectory", "..") << "Invalid package path: ..";
        QTest::newRow("capabilities not a map") << "core" << setMember("capabilities", QJsonArray()) << "Invalid capabilities";
        QTest::newRow("capability version 0") << "core" << setNested("capabilities", "extra", 0)
                                              << "Invalid version in capabilities";
        QTest::newRow("schemas not a map") << "core" << setMember("dataSchemas", 1) << "Invalid dataSchemas";
        // When several required capabilities are missing, only the first one checked,
        // `package.catalog`, is reported.
        QTest::newRow("two capabilities missing") << "core"
            << both(setNested("capabilities", "package.catalog", none), setNested("capabilities", "package.validation", none))
            << "Missing required capability: package.catalog";
        // A required capability at a version other than 1 counts as missing. The value 1.0 is
        // accepted as 1, as `edgesThatPass` shows.
        QTest::newRow("lifecycle at version 2") << "core" << setNested("capabilities", "game.lifecycle", 2)
                                                << "Missing required capability: game.lifecycle";
        QTest::newRow("schema missing") << "core" << setNested("dataSchemas", "game-state", none) << "Missing user-data schema version";

        // Games.
        QTest::newRow("game id invalid") << "game" << setMember("gameId", "Igspc.x") << "Invalid package identifier: Igspc.x";
        QTest::newRow("game id of other system") << "game" << setMember("gameId", "konami-viper.abc-de")
                                                 << "Game identity does not match system";
        QTest::newRow("native id with dot") << "game" << setMember("nativeGameId", "abc.de") << "Invalid native game identity";
        QTest::newRow("native id of 81") << "game" << setMember("nativeGameId", QString(81, u'a')) << "Invalid native game identity";
        // The public and native identities are compared, and this underscore form of the game id
        // is not accepted as a match.
        QTest::newRow("underscore kept in game id") << "game" << setMember("gameId", "igspc.abc_de")
                                                    << "Public and native game identities do not match";
        QTest::newRow("definition undeclared") << "game" << setMember("definition", "other.json") << "Missing declared file: other.json";
        QTest::newRow("requires not object") << "game" << setMember("requires", 1) << "Invalid game requirements";
        QTest::newRow("presentation not object") << "game" << setMember("presentation", "x") << "Invalid game presentation";
        QTest::newRow("focalY without banner") << "game" << setMember("presentation", QJsonObject{{"focalY", 0.5}})
                                               << "Packaged framing requires a banner";
        QTest::newRow("focalY 1.2") << "game" << setMember("presentation", QJsonObject{{"focalY", 1.2}, {"banner", "b.png"}})
                                    << "Invalid packaged banner focalY";
        QTest::newRow("min core version") << "game" << setMember("requires", QJsonObject{{"minCoreVersion", "1"}})
                                          << "Invalid package version: 1";
        QTest::newRow("required capability map") << "game" << setMember("requires", QJsonObject{{"capabilities", QJsonObject{{"x", 0}}}})
                                                 << "Invalid version in required capabilities";
        QTest::newRow("input defaults undeclared") << "game" << setMember("inputDefaults", "input.json")
                                                   << "Missing declared file: input.json";
        // `game.json` is a declared file, so the reference itself resolves; the failure comes from
        // the missing `package.input-defaults` requirement.
        QTest::newRow("input defaults without capability") << "game" << setMember("inputDefaults", "game.json")
                                                           << "Input defaults require a core with package.input-defaults v1";

        // Resources.
        QTest::newRow("resource with definition") << "assets" << setMember("definition", QJsonValue())
                                                  << "Resources cannot declare another game, media definition or input defaults";
        QTest::newRow("resource without host requirements") << "assets" << setMember("hostRequirements", none)
                                                            << "Invalid resource host requirements";
        // A declared minimum frontend version that is too old is rejected for this resource
        // format.
        QTest::newRow("resource for 0.1.3") << "assets" << setNested("hostRequirements", "minVersion", "0.1.3")
                                            << "Resource format 3 requires Orvanel 0.1.4 or later";
        // Only the capability version the parser expects counts. Version 2 is treated as lacking
        // the capability.
        QTest::newRow("assets with resources v2") << "assets"
            << setNested("hostRequirements", "capabilities", QJsonObject{{"package.resources", 2}})
            << "Resource package lacks its required frontend capability";
        QTest::newRow("assets with aot") << "assets" << setMember("worker", "x") << "Inert resources cannot declare executable AOT semantics";
        QTest::newRow("assets executable file") << "assets"
            << setMember("files", QJsonArray{QJsonObject{{"path", "a"}, {"size", 1}, {"sha256", QString(64, u'0')}, {"executable", true}}})
            << "Inert resource files cannot be executable";
        QTest::newRow("assets without game") << "assets" << setMember("gameId", none) << "Invalid package identifier: ";
        QTest::newRow("assets of other system") << "assets" << setMember("gameId", "konami-viper.x")
                                                << "Resource game association does not match the system";
        QTest::newRow("addon capability for other ABI") << "aot"
            << setNested("hostRequirements", "capabilities", QJsonObject{{"package.aot-addon", 2}})
            << "Resource package lacks its required frontend capability";
        QTest::newRow("addon contract broken") << "aot" << setNested("aot", "extra", 1) << "Invalid AOT contract fields";
        QTest::newRow("addon without requirements") << "aot" << setMember("requires", none) << "Missing AOT core requirements";
        QTest::newRow("addon requirement map") << "aot" << setMember("requires", QJsonObject{{"capabilities", 1}})
                                               << "Invalid required AOT capabilities";
        QTest::newRow("addon without game.aot-addon") << "aot"
            << setMember("requires", QJsonObject{{"capabilities", QJsonObject{{"game.lifecycle", 1}}}})
            << "AOT addon requires game.aot-addon v1";
        QTest::newRow("addon max core version") << "aot"
            << setMember("requires", QJsonObject{{"capabilities", QJsonObject{{"game.aot-addon", 1}}}, {"maxCoreVersionExclusive", "2"}})
            << "Invalid package version: 2";
    }

    // Verifies first that the unmodified base manifest parses. That way each failure can only come
    // from the row's mutation.
    void rules()
    {
        QFETCH(QString, kind);
        QFETCH(Mutation, mutate);
        QFETCH(QString, message);
        QJsonObject manifest = baseManifest(kind);
        QCOMPARE(testkit::failureOf([&] { Manifest::parse(testkit::compact(manifest), false); }), QString());
        mutate(manifest);
        QByteArray bytes = testkit::compact(manifest);
        // This row needs bytes that are not valid JSON at all, which no edit of a `QJsonObject`
        // can produce.
        if (QTest::currentDataTag() == QByteArray("not JSON"))
            bytes = "{\"kind\": ";
        const QString expected = QTest::currentDataTag() == QByteArray("not JSON") ? "Invalid package manifest JSON" : message;
        QCOMPARE(testkit::failureOf([&] { Manifest::parse(bytes, false); }), expected);
    }

    // Rows that sit on or near a rule's boundary but must still parse.
    void edgesThatPass_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Mutation>("mutate");
        QTest::newRow("one file of 2^38") << "game" << setMember("files", QJsonArray{record("game.json", kMaxPackageExpandedSize)});
        QTest::newRow("name of 256") << "game" << setMember("name", QString(256, u'n'));
        QTest::newRow("directory lies above a file") << "game" << setMember("directories", QJsonArray{"data"});
        QTest::newRow("capability values as 1.0") << "core" << setNested("capabilities", "game.lifecycle", 1.0);
        QTest::newRow("declared input defaults") << "game"
            << both(setMember("inputDefaults", "game.json"),
                    setMember("requires", QJsonObject{{"capabilities", QJsonObject{{"package.input-defaults", 1}}}}));
        QTest::newRow("banner framing") << "game" << setMember("presentation", QJsonObject{{"focalY", 1}, {"banner", "b.png"}});
        // A Viper core may carry an AOT ABI when it also declares both AOT capabilities. The
        // `igspc` core and a Viper core without capabilities are rejected in the rules table.
        QTest::newRow("viper core with ABI") << "viper-core"
            << both(setMember("aotAbi", testkit::aotAbi()),
                    both(setNested("capabilities", "core.aot-abi", 1), setNested("capabilities", "game.aot-addon", 1)));
        QTest::newRow("unknown members kept") << "game" << setMember("vendorNote", "kept in json");
    }

    // `parsed.json` must equal the mutated object, so unknown members survive parsing unchanged.
    void edgesThatPass()
    {
        QFETCH(QString, kind);
        QFETCH(Mutation, mutate);
        QJsonObject manifest = baseManifest(kind);
        mutate(manifest);
        const Manifest parsed = Manifest::parse(testkit::compact(manifest), false);
        QCOMPARE(parsed.json, manifest);
    }

    // Each row gives a reference path and either the joined result or the expected failure
    // message.
    void declaredReferences_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        // With root "/pkg", the declared "data/disk.bin" joins to "/pkg/data/disk.bin".
        QTest::newRow("declared") << "data/disk.bin" << "/pkg/data/disk.bin";
        // Lookup is case-sensitive, so a path that differs only in case counts as undeclared.
        QTest::newRow("other letter case") << "Data/disk.bin" << "Undeclared package reference: Data/disk.bin";
        QTest::newRow("not declared") << "data/other.bin" << "Undeclared package reference: data/other.bin";
        QTest::newRow("invalid") << "data/../x" << "Invalid package path: data/../x";
    }

    void declaredReferences()
    {
        QFETCH(QString, path);
        QFETCH(QString, result);
        const Manifest manifest = Manifest::parse(testkit::compact(baseManifest("game")), false);
        QString joined;
        // `joined` is assigned only when the call returns normally. Otherwise `failureOf` captures
        // the message.
        const QString failure = testkit::failureOf([&] { joined = requireDeclaredReference(manifest, "/pkg", path); });
        // A single comparison covers both outcomes: the joined path on success, the message on
        // failure.
        QCOMPARE(failure.isEmpty() ? joined : failure, result);
    }
};

// Runs the test without a GUI application. The moc include that follows is required because
// `Q_OBJECT` is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Manifest)
#include "tst_manifest.moc"
