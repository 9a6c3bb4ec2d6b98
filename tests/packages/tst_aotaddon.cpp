/*
 * Tests how parseAotAddon reads and rejects AOT addon manifests. Each case starts from the kit's
 * valid base manifest, applies a Mutation closure that edits it in place, then either checks the
 * parsed fields or compares the std::invalid_argument message. Mutations compose: a row can call
 * several inside one closure, in order. Later slots cover compressed bundle payloads and how an
 * addon's ABI and platform payloads are matched against a core's ABI.
 */
#include "packages/aotaddon.h"

#include "packagetestkit.h"

#include <QJsonArray>
#include <QTest>

#include <functional>
#include <stdexcept>

using namespace orvanel::packages;

using Mutation = std::function<void(QJsonObject &)>;
// Registering the std::function type lets it serve as a QTest data column, so rows can carry
// closures through addColumn and QFETCH.
Q_DECLARE_METATYPE(Mutation)

namespace {

// A fresh manifest on each call, so a mutation applied in one row or slot never leaks into
// another.
QJsonObject baseManifest()
{
    return testkit::aotAddonManifest(testkit::aotAddonFiles());
}

// Edits a member at a dotted path below the manifest ("aot.media.boot.load"); an undefined value removes it.
Mutation at(const QString &path, const QJsonValue &value)
{
    // Captures path and value by copy, so the closure outlives the arguments and can run later
    // from a data row.
    return [path, value](QJsonObject &manifest) {
        const QStringList keys = path.split(u'.');
        // Recursion needs a std::function captured by reference, because a lambda cannot name
        // itself. Example: "aot.media.boot.load" splits into 4 keys, the value is set at depth 3,
        // and depths 2, 1 and 0 write boot, media and aot back in turn.
        std::function<void(QJsonObject &, int)> edit = [&](QJsonObject &object, int depth) {
            // Only the last key takes the value; a missing or non-object level on the way reads as
            // an empty object and is replaced by one.
            if (depth == keys.size() - 1) {
                // Only an undefined value removes the key. A null value is stored, which is how
                // the "definition present as null" row keeps a key present.
                if (value.isUndefined())
                    object.remove(keys[depth]);
                else
                    object[keys[depth]] = value;
                return;
            }
            // toObject returns a copy, so the edited inner object must be stored back, or the
            // change would be lost.
            QJsonObject inner = object[keys[depth]].toObject();
            edit(inner, depth + 1);
            object[keys[depth]] = inner;
        };
        edit(manifest, 0);
    };
}

// Hands the change to the kit's target editor, so rows can touch target fields without rebuilding
// the targets array.
Mutation onTarget(const std::function<void(QJsonObject &)> &change)
{
    return [change](QJsonObject &manifest) { testkit::editAotTarget(manifest, change); };
}

Mutation onFiles(const std::function<void(QJsonArray &)> &change)
{
    // The same copy, edit and store-back pattern as at(), because toArray also returns a copy.
    return [change](QJsonObject &manifest) {
        QJsonArray files = manifest["files"].toArray();
        change(files);
        manifest["files"] = files;
    };
}

// Replaces the whole targets list rather than editing one entry.
Mutation targets(const QJsonArray &list)
{
    return at("aot.targets", list);
}

QJsonObject linuxTarget()
{
    // The base manifest's first target; windowsTarget differs from it only in os and worker.
    return baseManifest()["aot"].toObject()["targets"].toArray().at(0).toObject();
}

QJsonObject windowsTarget()
{
    QJsonObject target = linuxTarget();
    target["os"] = "windows";
    target["worker"] = "payload/windows/worker.exe";
    return target;
}

// Passed to at() to delete a member rather than set it.
const QJsonValue kRemove = QJsonValue(QJsonValue::Undefined);

} // namespace

class tst_AotAddon : public QObject
{
    Q_OBJECT

private slots:
    // Pins the values the base manifest parses to; it has a single linux payload and no bundle.
    // The hash pair joins two 64-character hashes with a colon: 64 'a', ':', then 64 'd'.
    void parsesTheContract()
    {
        const AotAddon addon = parseAotAddon(baseManifest());
        QCOMPARE(addon.abi.name, "viper-native-worker");
        QCOMPARE(addon.abi.version, 1);
        QCOMPARE(addon.abi.binding, QString(64, u'b'));
        QCOMPARE(addon.mediaId, "media1");
        QCOMPARE(addon.bootLoad, 4096u);
        QCOMPARE(addon.bootEntry, 4100u);
        QCOMPARE(addon.gameIds, QStringList({"konami-viper.game-one"}));
        QCOMPARE(addon.payloads.size(), 1);
        QCOMPARE(addon.payloads.front().worker, "payload/linux/worker");
        QCOMPARE(addon.payloads.front().source, testkit::aotSource());
        QVERIFY(!addon.payloads.front().bundle);
        QCOMPARE(addon.mediaHashPair(), QString(64, u'a') + ":" + QString(64, u'd'));
    }

    // Only the first failing check throws, so each mutation must leave every earlier check
    // satisfied for its exact message to appear.
    void rules_data()
    {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<QString>("message");
        QTest::newRow("format 2") << at("formatVersion", 2) << "Not an executable AOT addon package";
        QTest::newRow("kind game") << at("kind", "game") << "Not an executable AOT addon package";
        QTest::newRow("igspc core") << at("coreId", "orvanel.igspc") << "AOT addon requires the Viper core";
        QTest::newRow("definition present as null") << at("definition", QJsonValue()) << "AOT addons cannot declare another game or package version";
        QTest::newRow("package version") << at("packageVersion", "1.0.0") << "AOT addons cannot declare another game or package version";
        QTest::newRow("no contract") << at("aot", kRemove) << "Missing AOT contract";
        QTest::newRow("extra contract key") << at("aot.extra", 1) << "Invalid AOT contract fields";
        QTest::newRow("ABI as array") << at("aot.abi", QJsonArray()) << "Invalid AOT identity";
        QTest::newRow("ABI version 3") << at("aot.abi.version", 3) << "Unsupported AOT worker ABI";
        // The string "1" fails even though 1.0 is accepted in acceptedEdges: the version must be a
        // JSON number.
        QTest::newRow("ABI version as string") << at("aot.abi.version", "1") << "Unsupported AOT worker ABI";
        QTest::newRow("other ABI name") << at("aot.abi.name", "viper-worker") << "Unsupported AOT worker ABI";
        QTest::newRow("upper-case binding") << at("aot.abi.binding", QString(64, u'B')) << "Invalid AOT ABI binding";
        // The base host requirements do not fit ABI 2. The "bundle null under ABI 2" row gets past
        // this check by raising the package.aot-addon capability to 2.
        QTest::newRow("ABI 2 with format capability 1") << at("aot.abi.version", 2) << "AOT package requires its exact frontend format capability";
        QTest::newRow("media field extra") << at("aot.media.extra", 1) << "Invalid AOT media fields";
        QTest::newRow("media id") << at("aot.media.id", "Media") << "Invalid AOT media ID";
        QTest::newRow("program hash") << at("aot.media.programSha256", "abc") << "Invalid AOT program hash";
        QTest::newRow("directory hash") << at("aot.media.directorySha256", 1) << "Invalid AOT directory hash";
        QTest::newRow("boot missing") << at("aot.media.boot", "x") << "Missing original boot identity";
        QTest::newRow("boot field extra") << at("aot.media.boot.extra", 1) << "Invalid AOT boot identity fields";
        QTest::newRow("boot hash") << at("aot.media.boot.sha256", QString(63, u'c')) << "Invalid AOT boot hash";
        // Bounds of the load address as shown by the rows: 67108864, 6, 8.5 and "8" fail, while 0
        // and the base 4096 pass.
        QTest::newRow("load of 64 MiB") << at("aot.media.boot.load", 67108864) << "Invalid AOT boot address";
        QTest::newRow("load of 6") << at("aot.media.boot.load", 6) << "Invalid AOT boot address";
        QTest::newRow("load of 8.5") << at("aot.media.boot.load", 8.5) << "Invalid AOT boot address";
        QTest::newRow("load as string") << at("aot.media.boot.load", "8") << "Invalid AOT boot address";
        // Both edits run in one closure, so load 32 with entry 16 reaches the ordering check.
        QTest::newRow("entry before load") << Mutation([](QJsonObject &m) { at("aot.media.boot.load", 32)(m); at("aot.media.boot.entry", 16)(m); })
                                           << "AOT boot entry precedes its load address";
        QTest::newRow("game ids not array") << at("aot.media.gameIds", "x") << "Invalid AOT game association";
        QTest::newRow("no game ids") << at("aot.media.gameIds", QJsonArray()) << "Invalid AOT game association count";
        // g0 to g64 is one id past the count the parser accepts; the empty list fails the same
        // count check.
        QJsonArray many;
        for (int i = 0; i < 65; ++i)
            many.append(QString("konami-viper.g%1").arg(i));
        QTest::newRow("65 game ids") << at("aot.media.gameIds", many) << "Invalid AOT game association count";
        // A bare prefix, a repeated id and another system's id all fail as ambiguous, while a
        // double dot fails as invalid.
        QTest::newRow("bare prefix") << at("aot.media.gameIds", QJsonArray{"konami-viper."}) << "Ambiguous AOT game association";
        QTest::newRow("repeated game") << at("aot.media.gameIds", QJsonArray{"konami-viper.a", "konami-viper.a"}) << "Ambiguous AOT game association";
        QTest::newRow("game of another system") << at("aot.media.gameIds", QJsonArray{"igspc.a"}) << "Ambiguous AOT game association";
        QTest::newRow("game with double dot") << at("aot.media.gameIds", QJsonArray{"konami-viper..a"}) << "Invalid AOT game association";
        QTest::newRow("targets not array") << targets({}) << "Invalid AOT platform count";
        QTest::newRow("targets as object") << at("aot.targets", QJsonObject()) << "Invalid AOT platform payloads";
        // Three targets fail on count, whereas two identical linux targets pass the count check
        // and then fail as duplicates.
        QTest::newRow("three targets") << targets({linuxTarget(), windowsTarget(), linuxTarget()}) << "Invalid AOT platform count";
        QTest::newRow("target not object") << targets({1}) << "Invalid AOT platform";
        QTest::newRow("target field extra") << onTarget([](QJsonObject &t) { t["extra"] = 1; }) << "Invalid AOT platform fields";
        QTest::newRow("arm64") << onTarget([](QJsonObject &t) { t["arch"] = "arm64"; }) << "Unsupported AOT platform or architecture";
        QTest::newRow("two linux targets") << targets({linuxTarget(), linuxTarget()}) << "Duplicate AOT platform";
        // Changing os alone leaves the worker under payload/linux, which the path check rejects
        // for windows.
        QTest::newRow("windows worker under linux") << onTarget([](QJsonObject &t) { t["os"] = "windows"; }) << "Invalid AOT worker path";
        QTest::newRow("worker with parent") << onTarget([](QJsonObject &t) { t["worker"] = "payload/linux/../linux/worker"; })
                                            << "Invalid AOT worker path";
        // The declared file path is changed too, so the worker still matches a declared payload
        // and the failure comes from the path check itself.
        QTest::newRow("worker with a trailing line break")
            << Mutation([](QJsonObject &m) {
                   onTarget([](QJsonObject &t) { t["worker"] = "payload/linux/worker\n"; })(m);
                   onFiles([](QJsonArray &files) {
                       QJsonObject worker = files.at(0).toObject();
                       worker["path"] = "payload/linux/worker\n";
                       files.replace(0, worker);
                   })(m);
               })
            << "Invalid AOT worker path";
        // Any bundle key fails under ABI 1, even an empty object.
        QTest::newRow("bundle under ABI 1") << onTarget([](QJsonObject &t) { t["bundle"] = QJsonObject(); }) << "Compressed AOT requires execution ABI2";
        // Under ABI 2 a null bundle is still rejected, so null is not treated as an absent bundle.
        QTest::newRow("bundle null under ABI 2")
            << Mutation([](QJsonObject &m) {
                   at("aot.abi.version", 2)(m);
                   m["hostRequirements"] = QJsonObject{{"minVersion", "0.1.4"},
                                                       {"capabilities", QJsonObject{{"package.aot-addon", 2}}}};
                   onTarget([](QJsonObject &t) { t["bundle"] = QJsonValue(); })(m);
               })
            << "Compressed AOT requires execution ABI2";
        // These rows assume the worker record sits at index 0 and a non-code file at index 2.
        QTest::newRow("worker declared not executable") << onFiles([](QJsonArray &files) {
            QJsonObject worker = files.at(0).toObject();
            worker["executable"] = false;
            files.replace(0, worker);
        }) << "Invalid AOT payload executable flag";
        QTest::newRow("worker declared twice") << onFiles([](QJsonArray &files) { files.append(files.at(0)); }) << "Duplicate AOT worker file";
        QTest::newRow("worker not declared") << onFiles([](QJsonArray &files) { files.removeAt(0); }) << "AOT worker is not a declared payload";
        QTest::newRow("build id") << onTarget([](QJsonObject &t) { t["buildId"] = "x"; }) << "Invalid AOT worker build identity";
        QTest::newRow("source missing") << onTarget([](QJsonObject &t) { t["source"] = 1; }) << "Missing AOT code provenance";
        QTest::newRow("source field extra") << onTarget([](QJsonObject &t) {
            QJsonObject source = t["source"].toObject();
            source["extra"] = 1;
            t["source"] = source;
        }) << "Invalid AOT code provenance fields";
        QTest::newRow("viper commit") << onTarget([](QJsonObject &t) {
            QJsonObject source = t["source"].toObject();
            source["viperCommit"] = QString(40, u'G');
            t["source"] = source;
        }) << "Invalid viperCommit";
        QTest::newRow("object identity") << onTarget([](QJsonObject &t) {
            QJsonObject source = t["source"].toObject();
            source["programObjectSha256"] = QString(40, u'4');
            t["source"] = source;
        }) << "Invalid AOT object identity";
        // A non-code file must declare executable false explicitly; both true and a missing flag
        // are rejected.
        QTest::newRow("executable licence") << onFiles([](QJsonArray &files) {
            QJsonObject licence = files.at(2).toObject();
            licence["executable"] = true;
            files.replace(2, licence);
        }) << "Undeclared code or media in AOT addon payload";
        QTest::newRow("licence without executable flag") << onFiles([](QJsonArray &files) {
            QJsonObject licence = files.at(2).toObject();
            licence.remove("executable");
            files.replace(2, licence);
        }) << "Undeclared code or media in AOT addon payload";
        // Any file beyond the declared worker and the non-code files is rejected, whatever its
        // flags.
        QTest::newRow("extra media file") << onFiles([](QJsonArray &files) {
            files.append(QJsonObject{{"path", "media/disc.bin"}, {"size", 1}, {"sha256", QString(64, u'0')}, {"executable", false}});
        }) << "Undeclared code or media in AOT addon payload";
    }

    // Compares the text the kit reports for a thrown std::invalid_argument with the row's message.
    void rules()
    {
        QFETCH(Mutation, mutate);
        QFETCH(QString, message);
        QJsonObject manifest = baseManifest();
        mutate(manifest);
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { parseAotAddon(manifest); }), message);
    }

    // Values next to the rejected ones that must still parse.
    void acceptedEdges_data()
    {
        QTest::addColumn<Mutation>("mutate");
        QTest::newRow("load and entry 0") << Mutation([](QJsonObject &m) { at("aot.media.boot.load", 0)(m); at("aot.media.boot.entry", 0)(m); });
        QTest::newRow("ABI version 1.0") << at("aot.abi.version", 1.0);
        QTest::newRow("README only besides the worker") << onFiles([](QJsonArray &files) { files.removeAt(2); });
    }

    void acceptedEdges()
    {
        QFETCH(Mutation, mutate);
        QJsonObject manifest = baseManifest();
        mutate(manifest);
        // An empty result means no std::invalid_argument was reported.
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { parseAotAddon(manifest); }), QString());
    }

    // Builds an ABI 2 manifest and swaps the worker record for the compressed blob. The blob's
    // declared size 1 and hash of 64 'f' match the bundle's compressedSize and compressedSha256,
    // which the inventory check compares.
    void compressedPayloads()
    {
        QJsonObject manifest = testkit::aotAddonManifest(testkit::aotAddonFiles(2), 2);
        const QJsonObject bundle{{"format", "orvanel-aot-zstd-tar/1"}, {"windowLog", 27}, {"blob", "payload/linux/worker.tar.zst"},
                                 {"compressedSize", 1}, {"compressedSha256", QString(64, u'f')}, {"expandedSize", 10240},
                                 {"entries", QJsonArray{QJsonObject{{"id", "media1"}, {"path", "payload/linux/worker"}, {"size", 100},
                                                                    {"sha256", QString(64, u'0')}, {"descriptor", QJsonObject()}}}}};
        // The blob record is not executable; the worker lies inside the bundle as its single
        // entry.
        onTarget([&](QJsonObject &t) { t["bundle"] = bundle; })(manifest);
        onFiles([](QJsonArray &files) {
            files.replace(0, QJsonObject{{"path", "payload/linux/worker.tar.zst"}, {"size", 1}, {"sha256", QString(64, u'f')},
                                         {"executable", false}});
        })(manifest);
        const AotAddon addon = parseAotAddon(manifest);
        QVERIFY(addon.payloads.front().bundle);
        QCOMPARE(addon.payloads.front().bundle->blob, "payload/linux/worker.tar.zst");

        // Size 2 no longer matches compressedSize 1, so the inventory check fails.
        QJsonObject wrongSize = manifest;
        onFiles([](QJsonArray &files) {
            QJsonObject blob = files.at(0).toObject();
            blob["size"] = 2;
            files.replace(0, blob);
        })(wrongSize);
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { parseAotAddon(wrongSize); }), "AOT blob inventory mismatch");

        // An entry id of "media2" differs from the contract's "media1", so the bundle no longer
        // holds just its own worker.
        QJsonObject otherMedia = manifest;
        onTarget([&](QJsonObject &t) {
            QJsonObject other = bundle;
            QJsonArray entries = other["entries"].toArray();
            QJsonObject entry = entries.at(0).toObject();
            entry["id"] = "media2";
            entries.replace(0, entry);
            other["entries"] = entries;
            t["bundle"] = other;
        })(otherMedia);
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { parseAotAddon(otherMedia); }), "Independent AOT bundle must contain only its declared worker");

        // Only windowLog 27 is accepted with this format; 26 fails the same check a wrong format
        // would.
        QJsonObject brokenIndex = manifest;
        onTarget([&](QJsonObject &t) {
            QJsonObject other = bundle;
            other["windowLog"] = 26;
            t["bundle"] = other;
        })(brokenIndex);
        QCOMPARE(testkit::failureOfType<std::invalid_argument>([&] { parseAotAddon(brokenIndex); }), "Unsupported AOT compression format/window");
    }

    // The binding column is the character that fills the core's 64-character binding. The base
    // addon uses 'b' and version 1, so only the first row fits.
    void abiFit_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QChar>("binding");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("reason");
        QTest::newRow("same ABI") << "linux" << QChar(u'b') << 1 << "";
        QTest::newRow("binding differs") << "linux" << QChar(u'c') << 1 << "The AOT addon does not match this core's worker ABI/build binding";
        QTest::newRow("version differs") << "linux" << QChar(u'b') << 2 << "The AOT addon does not match this core's worker ABI/build binding";
        // The platform check comes before the ABI check: with no windows payload, the reason names
        // the missing payload even though both binding and version differ.
        QTest::newRow("no payload, whatever the ABI") << "windows" << QChar(u'c') << 2 << "The AOT addon has no payload for this platform";
    }

    void abiFit()
    {
        QFETCH(QString, platform);
        QFETCH(QChar, binding);
        QFETCH(int, version);
        QFETCH(QString, reason);
        const AotAddon addon = parseAotAddon(baseManifest());
        const AotAbi core = AotAbi::parse(testkit::aotAbi(version, binding));
        QCOMPARE(addon.abiMismatch(core, platform, "x86_64"), reason);
        // Only the linux platform yields a payload.
        QCOMPARE(addon.payloadFor(platform, "x86_64") != nullptr, platform == "linux");
        // Architecture matching is case-sensitive: "X86_64" finds no payload.
        QVERIFY(!addon.payloadFor("linux", "X86_64"));
    }
};

// No GUI is needed. The moc include is required because the Q_OBJECT class is declared in this
// source file.
QTEST_GUILESS_MAIN(tst_AotAddon)
#include "tst_aotaddon.moc"
