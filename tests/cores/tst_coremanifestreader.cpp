// The descriptor files of a core, read from temporary folders: the size limit, what stands where
// a file belongs, path resolution, and the type, default and skip rules of "core.json", the games
// file and the settings schema.
#include "coremanifestreader.h"
#include "coreresources.h"
#include "specialfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using namespace orvanel::cores;

namespace {

// Makes the parent folders, then writes. It returns true only when every byte was written; several
// callers below ignore the result.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray json(const QJsonObject &object)
{
    // Compact form, so the files hold no line breaks and their size is just the object's bytes.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A JSON object padded with spaces to exactly `size` bytes.
QByteArray paddedObject(qint64 size)
{
    // A 12-byte object followed by spaces, which JSON allows after the value, so only the size
    // decides whether the file is read. A size below 12 would give a negative fill count.
    QByteArray bytes = "{\"games\":[]}";
    bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

// The fewest keys a manifest needs to be read: a text id, a non-empty name and a system object
// with a non-empty id. manifestsWithoutACore breaks each of these in turn.
QJsonObject minimalManifest()
{
    return QJsonObject{{"id", "dev.core"}, {"name", "Dev core"}, {"system", QJsonObject{{"id", "igspc"}}}};
}

} // namespace

// Each test gets a new temporary folder, and cores are written under its "core" subfolder.
class tst_CoreManifestReader : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString path(const QString &relative) const { return m_folder->filePath(relative); }

    // Writes "core.json" with the games and settings files beside it; returns the manifest's path.
    QString writeCore(const QJsonObject &manifest, const QByteArray &games = {}, const QByteArray &settings = {})
    {
        // A null array means no file at all. An empty but non-null one would still write an empty
        // file.
        if (!games.isNull())
            writeFile(path("core/games.json"), games);
        if (!settings.isNull())
            writeFile(path("core/settings.schema.json"), settings);
        // The manifest is written last and always, overwriting the previous one, so a single test
        // can read several cores from the same folder in turn.
        writeFile(path("core/core.json"), json(manifest));
        return path("core/core.json");
    }

private slots:
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_folder.reset(); }

    void readJsonFileSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        // The limit is inclusive: a file of exactly kMaxDescriptorBytes is read, and one byte more
        // is refused.
        QTest::newRow("one byte under the limit") << kMaxDescriptorBytes - 1 << true;
        QTest::newRow("exactly the limit") << kMaxDescriptorBytes << true;
        QTest::newRow("one byte over the limit") << kMaxDescriptorBytes + 1 << false;
    }

    void readJsonFileSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        // Pins the limit's value, so any change to it shows up here.
        QCOMPARE(kMaxDescriptorBytes, qint64(8388608));
        QVERIFY(writeFile(path("big.json"), paddedObject(size)));
        // A file over the limit reads as a null document, so isObject is false.
        QCOMPARE(readJsonFile(path("big.json")).isObject(), read);
    }

    // Nothing but a regular file is opened, and nothing waits: a FIFO without a writer reads as no
    // file at once.
    void readJsonFileRefusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        // One row for each kind of non-file that testkit can put in place of a file.
        for (const QString &kind : testkit::notAFileKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void readJsonFileRefusesWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        QVERIFY(testkit::makeNotAFile(kind, path("odd/core.json")));
        // A refused path gives a null document, the same result as a missing file.
        QVERIFY(readJsonFile(path("odd/core.json")).isNull());
    }

    void readJsonFileContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("object");
        QTest::addColumn<bool>("array");
        QTest::newRow("object") << QByteArray("{\"a\":1}") << true << false;
        QTest::newRow("array") << QByteArray("[1,2]") << false << true;
        // Truncated JSON fails to parse and gives neither an object nor an array.
        QTest::newRow("not JSON") << QByteArray("{\"a\":") << false << false;
        // Invalid UTF-8 inside a string makes the whole document fail to read.
        QTest::newRow("invalid UTF-8 in a text") << QByteArray("{\"a\":\"\xff\xfe\"}") << false << false;
        // An empty file is not a document.
        QTest::newRow("empty") << QByteArray() << false << false;
    }

    void readJsonFileContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, object);
        QFETCH(bool, array);
        QVERIFY(writeFile(path("file.json"), bytes));
        const QJsonDocument document = readJsonFile(path("file.json"));
        QCOMPARE(document.isObject(), object);
        QCOMPARE(document.isArray(), array);
    }

    void resolveCorePath_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resolved");
        // Names are resolved against the folder that holds the manifest.
        QTest::newRow("relative") << "/cores/a/core.json" << "games.json" << "/cores/a/games.json";
        QTest::newRow("into a subfolder") << "/cores/a/core.json" << "data/games.json" << "/cores/a/data/games.json";
        // "..", is kept as written and not collapsed.
        QTest::newRow("through the parent") << "/cores/a/core.json" << "../shared/games.json" << "/cores/a/../shared/games.json";
        QTest::newRow("absolute") << "/cores/a/core.json" << "/etc/games.json" << "/etc/games.json";
        // A name starting with ":" is a resource path and, like an absolute path, is returned
        // unchanged.
        QTest::newRow("resource") << "/cores/a/core.json" << ":/data/games.json" << ":/data/games.json";
        // An empty name gives the folder itself with no trailing slash; manifestTypesAndDefaults
        // relies on this to mean no file.
        QTest::newRow("empty names the folder") << "/cores/a/core.json" << "" << "/cores/a";
        // A manifest in the resources resolves its names within the resource tree.
        QTest::newRow("beside a resource manifest") << ":/mock/igspc/core.json" << "games.json" << ":/mock/igspc/games.json";
    }

    void resolveCorePath()
    {
        QFETCH(QString, manifest);
        QFETCH(QString, name);
        QFETCH(QString, resolved);
        QCOMPARE(cores::resolveCorePath(manifest, name), resolved);
    }

    // A manifest that names no core adds nothing.
    void manifestsWithoutACore_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("array at the top") << QByteArray("[{\"id\":\"a\"}]");
        // Each row breaks one requirement of minimalManifest; a key of the wrong type counts the
        // same as a missing one.
        QTest::newRow("id is a number") << json({{"id", 5}, {"name", "x"}, {"system", QJsonObject{{"id", "igspc"}}}});
        QTest::newRow("empty name") << json({{"id", "a"}, {"name", ""}, {"system", QJsonObject{{"id", "igspc"}}}});
        QTest::newRow("no system") << json({{"id", "a"}, {"name", "x"}});
        QTest::newRow("system is a text") << json({{"id", "a"}, {"name", "x"}, {"system", "igspc"}});
        QTest::newRow("empty system id") << json({{"id", "a"}, {"name", "x"}, {"system", QJsonObject{{"id", ""}}}});
        QTest::newRow("not JSON") << QByteArray("{");
    }

    void manifestsWithoutACore()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(path("core/core.json"), bytes));
        QVERIFY(!readCoreManifest(path("core/core.json")));
    }

    // Keys of another JSON type count as absent; the core is read with its defaults.
    void manifestTypesAndDefaults()
    {
        QJsonObject manifest = minimalManifest();
        // A text "true" is not a JSON bool, so mock stays false.
        manifest.insert("mock", "true");
        manifest.insert("version", 2);
        manifest.insert("executable", QJsonArray{"bin/core"});
        // A number for "cpu" reads as empty, while the text keys of the system object are kept.
        manifest.insert("system", QJsonObject{{"id", "igspc"}, {"name", "IGS PC"}, {"cpu", 86}, {"status", "Core Ready"}});
        // Panels that lack an id, or that are not objects, are skipped. A non-text "type" reads as
        // empty, and missing fields become empty texts.
        manifest.insert("developerPanels", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "One"}, {"type", 3}},
                                                      QJsonObject{{"name", "no id"}}, "not an object",
                                                      QJsonObject{{"id", "p2"}}});
        const std::optional<CoreDescriptor> core = readCoreManifest(writeCore(manifest));
        QVERIFY(core);
        QCOMPARE(core->id, "dev.core");
        QCOMPARE(core->name, "Dev core");
        QCOMPARE(core->version, QString());
        QCOMPARE(core->executable, QString());
        QCOMPARE(core->mock, false);
        QCOMPARE(core->managed, false);
        // A folder manifest defaults to installed true and managed false.
        QCOMPARE(core->installed, true);
        QCOMPARE(core->manifestPath, path("core/core.json"));
        QCOMPARE(core->system.name, "IGS PC");
        QCOMPARE(core->system.cpu, QString());
        QCOMPARE(core->system.status, "Core Ready");
        // Without its own coreName, the system takes the core's name.
        QCOMPARE(core->system.coreName, "Dev core");
        QCOMPARE(core->developerPanels.size(), 2);
        QCOMPARE(core->developerPanels[0], (DeveloperPanel{"p1", "One", "", "", "", ""}));
        QCOMPARE(core->developerPanels[1].id, "p2");
        // Without "games" and "settingsSchema" both paths name the manifest's folder: no file.
        QVERIFY(core->games.isEmpty());
        QVERIFY(core->settings.isEmpty());
    }

    void gameEntries()
    {
        QJsonObject manifest = minimalManifest();
        manifest.insert("games", "games.json");
        // Games that lack a text title or id, or that are not objects, are skipped. Duplicate ids
        // are all kept, in file order.
        const QJsonArray games{
            QJsonObject{{"id", "igspc.a-1"}, {"title", "A"}},
            QJsonObject{{"id", "igspc.b-1"}},                         // no title: skipped
            QJsonObject{{"title", "No id"}},                          // no id: skipped
            QJsonObject{{"id", "igspc.c-1"}, {"title", "C"}, {"compatibility", ""}, {"region", 7},
                        {"bootFiles", QJsonArray{QJsonObject{{"name", "No id"}}, QJsonObject{{"id", "rom"}}}}},
            QJsonObject{{"id", "igspc.a-1"}, {"title", "A again"}},    // the same id twice: both kept
            "not an object",
        };
        const std::optional<CoreDescriptor> core =
            readCoreManifest(writeCore(manifest, json({{"formatVersion", 1}, {"games", games}})));
        QVERIFY(core);
        QStringList titles;
        for (const GameDescriptor &game : core->games)
            titles << game.title;
        QCOMPARE(titles, (QStringList{"A", "C", "A again"}));
        const GameDescriptor &a = core->games[0];
        // A missing compatibility defaults to "Unknown" and bannerFocalY defaults to 0.5, while
        // the empty compatibility of game C stays empty.
        QCOMPARE(a.compatibility, "Unknown");
        // Each game carries its core's system id, core id and core name, taken from the manifest.
        QCOMPARE(a.systemId, "igspc");
        QCOMPARE(a.coreId, "dev.core");
        QCOMPARE(a.coreName, "Dev core");
        QCOMPARE(a.bannerFocalY, 0.5);
        QVERIFY(a.coreAvailable);
        QVERIFY(!a.managed);
        const GameDescriptor &c = core->games[1];
        QCOMPARE(c.compatibility, QString()); // an empty text is kept
        QCOMPARE(c.region, QString());
        // A boot file without an id is still added. A missing name falls back to the id, and
        // validation defaults to mode "none", enforcement "advisory" and no digests.
        QCOMPARE(c.bootFiles.size(), 2);
        QCOMPARE(c.bootFiles[0].id, QString()); // a boot file without an id is still added
        QCOMPARE(c.bootFiles[0].name, "No id");
        QCOMPARE(c.bootFiles[1].name, "rom");   // named by its id
        QCOMPARE(c.bootFiles[1].validationMode, "none");
        QCOMPARE(c.bootFiles[1].enforcement, "advisory");
        QVERIFY(c.bootFiles[1].acceptedDigests.isEmpty());
    }

    void bootFileValidation()
    {
        // A text "yes" for mockAvailable reads as false. A non-text digest stays as an empty
        // entry, so the positions of the other digests are kept.
        const BootFileSpec file = parseBootFile(QJsonObject{
            {"id", "rom"}, {"role", "Program"}, {"required", true}, {"mockAvailable", "yes"},
            {"validation", QJsonObject{{"mode", "sha256"}, {"acceptedDigests", QJsonArray{"ab", 5, "cd"}}}}});
        QCOMPARE(file.role, "Program");
        QVERIFY(file.required);
        QVERIFY(!file.mockAvailable);
        QCOMPARE(file.validationMode, "sha256");
        // Enforcement defaults to "advisory" even when a validation mode is given.
        QCOMPARE(file.enforcement, "advisory");
        QCOMPARE(file.acceptedDigests, (QStringList{"ab", "", "cd"}));
    }

    void settingEntries()
    {
        QJsonObject manifest = minimalManifest();
        manifest.insert("settingsSchema", "settings.schema.json");
        // A setting without a key is skipped. The name falls back to the key and the category to
        // "Emulation", and a non-text scope stays as an empty entry.
        const QJsonArray settings{
            QJsonObject{{"key", "audio.gain"}, {"type", "int"}, {"default", 100}, {"min", 0}, {"max", 400},
                        {"step", 5}, {"scopes", QJsonArray{"system", 5}}},
            QJsonObject{{"name", "No key"}},
            QJsonObject{{"key", "info.build"}, {"type", "readonly"}, {"values", QJsonArray{"a", 1}}},
            QJsonObject{{"key", "plain"}, {"category", "Video"}, {"restartRequired", true}, {"advanced", 1}},
        };
        const std::optional<CoreDescriptor> core =
            readCoreManifest(writeCore(manifest, {}, json({{"formatVersion", 1}, {"settings", settings}})));
        QVERIFY(core);
        QCOMPARE(core->settings.size(), 3);
        const SettingDefinition &gain = core->settings[0];
        QCOMPARE(gain.name, "audio.gain");
        QCOMPARE(gain.category, "Emulation");
        QCOMPARE(gain.defaultValue, QVariant(100));
        QCOMPARE(gain.maximum, QVariant(400));
        QCOMPARE(gain.scopes, (QStringList{"system", ""}));
        QVERIFY(!gain.readOnly);
        const SettingDefinition &build = core->settings[1];
        // Type "readonly" marks the setting read-only with no default, and its values keep their
        // mixed JSON types.
        QVERIFY(build.readOnly);
        QVERIFY(!build.defaultValue.isValid());
        QCOMPARE(build.values, (QVariantList{"a", 1}));
        const SettingDefinition &plain = core->settings[2];
        // A missing type reads as "string", and an "advanced" given as 1 is not a bool, so it
        // reads false.
        QCOMPARE(plain.type, "string");
        QCOMPARE(plain.category, "Video");
        QVERIFY(plain.restartRequired);
        QVERIFY(!plain.advanced);
    }

    // Paths of the games file: through the parent folder, absolute and from the resources.
    void gamesFileLocations()
    {
        const QByteArray games = json({{"games", QJsonArray{QJsonObject{{"id", "igspc.x-1"}, {"title", "X"}}}}});
        QVERIFY(writeFile(path("shared/games.json"), games));
        // The relative name climbs from "core" to "shared", and the absolute name points at the
        // same file.
        for (const QString &name : {QStringLiteral("../shared/games.json"), path("shared/games.json")}) {
            QJsonObject manifest = minimalManifest();
            manifest.insert("games", name);
            const std::optional<CoreDescriptor> core = readCoreManifest(writeCore(manifest));
            QVERIFY(core);
            QCOMPARE(core->games.size(), 1);
        }
        // The resources have to be registered before a ":/" path can be read.
        cores::registerCoreResources();
        QJsonObject manifest = minimalManifest();
        // The second sample's games file from the resources, which holds two games.
        manifest.insert("games", ":/qt/qml/Orvanel/resources/mock/cores/viper/games.json");
        const std::optional<CoreDescriptor> core = readCoreManifest(writeCore(manifest));
        QVERIFY(core);
        QCOMPARE(core->games.size(), 2);
    }

    // A games or settings file past the limit gives no games or settings; the core stays.
    void oversizedGamesFile()
    {
        QJsonObject manifest = minimalManifest();
        manifest.insert("games", "games.json");
        QByteArray games = json({{"games", QJsonArray{QJsonObject{{"id", "igspc.x-1"}, {"title", "X"}}}}});
        // Padded to exactly kMaxDescriptorBytes, the file is still read and gives its one game.
        games.append(QByteArray(kMaxDescriptorBytes - games.size(), ' '));
        QVERIFY(readCoreManifest(writeCore(manifest, games))->games.size() == 1);
        // One more byte crosses the inclusive limit, so the games are dropped while
        // readCoreManifest still returns the core.
        games.append(' ');
        const std::optional<CoreDescriptor> core = readCoreManifest(writeCore(manifest, games));
        QVERIFY(core);
        QVERIFY(core->games.isEmpty());
    }
};

// A non-GUI application; nothing here needs a display.
QTEST_GUILESS_MAIN(tst_CoreManifestReader)
#include "tst_coremanifestreader.moc"
