/*
 * Tests how setting definitions are read from JSON, at three levels: one entry with
 * SettingDefinition::fromJson, a whole document or file with settingsschema::parse and readFile,
 * and the program's shipped schema through SettingsModel::loadSchema. Entry rows each name one
 * field and its expected value. field() fetches that member, and kindOf plus jsonOf compare the
 * result by JSON kind and form, so the text "100" and the number 100 stay distinct. Document rows
 * compare the kept keys in order and the start of the error text. The shipped-schema rows go
 * through every entry by position, using each row's data tag as the expected key.
 */
#include "settingdefinition.h"
#include "settingsmodel.h"
#include "settingsschema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

using orvanel::SettingDefinition;
namespace schema = orvanel::settingsschema;

namespace {

// One field of a definition by its name, for table rows that each check one rule.
QVariant field(const SettingDefinition &d, const QString &name)
{
    // The static map is built on the first call. It maps a field name to a getter that wraps that
    // member in a QVariant. A name that is not listed gives an empty std::function, and calling
    // that throws std::bad_function_call.
    static const QHash<QString, std::function<QVariant(const SettingDefinition &)>> fields = {
        {"key", [](const auto &d) { return QVariant(d.key); }},
        {"name", [](const auto &d) { return QVariant(d.name); }},
        {"description", [](const auto &d) { return QVariant(d.description); }},
        {"type", [](const auto &d) { return QVariant(d.type); }},
        {"defaultValue", [](const auto &d) { return d.defaultValue; }},
        {"minimum", [](const auto &d) { return d.minimum; }},
        {"maximum", [](const auto &d) { return d.maximum; }},
        {"step", [](const auto &d) { return d.step; }},
        {"values", [](const auto &d) { return QVariant(d.values); }},
        {"required", [](const auto &d) { return QVariant(d.required); }},
        {"advanced", [](const auto &d) { return QVariant(d.advanced); }},
        {"restartRequired", [](const auto &d) { return QVariant(d.restartRequired); }},
        {"category", [](const auto &d) { return QVariant(d.category); }},
        {"scopes", [](const auto &d) { return QVariant(d.scopes); }},
        {"readOnly", [](const auto &d) { return QVariant(d.readOnly); }},
    };
    return fields.value(name)(d);
}

// Values are compared by kind and JSON form: QVariant's own equality takes the text "100" for the
// number 100, which is exactly what these rules must tell apart.
QByteArray jsonOf(const QVariant &value)
{
    // The value goes inside a one-element array because a QJsonDocument holds only an object or an
    // array. For example, QVariant(100) gives [100] and QVariant("100") gives ["100"].
    return QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
}

QByteArray kindOf(const QVariant &value)
{
    // An invalid QVariant is reported on its own because fromVariant would otherwise fold it into
    // the same kind as an explicit null. Integers and doubles both count as "number".
    if (!value.isValid())
        return "invalid";
    switch (QJsonValue::fromVariant(value).type()) {
    case QJsonValue::Double: return "number";
    case QJsonValue::String: return "text";
    case QJsonValue::Bool: return "bool";
    case QJsonValue::Array: return "array";
    case QJsonValue::Object: return "object";
    default: return "null";
    }
}

QStringList keysOf(const QList<SettingDefinition> &definitions)
{
    QStringList keys;
    for (const auto &d : definitions)
        keys << d.key;
    return keys;
}

} // namespace

class tst_SettingDefinition : public QObject
{
    Q_OBJECT

private slots:
    void entryRules_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        // A missing name or one that is not a text falls back to the key.
        QTest::newRow("no name: labelled with the key") << QByteArray(R"({"key":"a.b"})") << "name" << QVariant("a.b");
        QTest::newRow("name not a text: the key") << QByteArray(R"({"key":"a.b","name":7})") << "name" << QVariant("a.b");
        QTest::newRow("no description: empty") << QByteArray(R"({"key":"a"})") << "description" << QVariant(QString());
        QTest::newRow("no type: string") << QByteArray(R"({"key":"a"})") << "type" << QVariant("string");
        QTest::newRow("type not a text: string") << QByteArray(R"({"key":"a","type":true})") << "type" << QVariant("string");
        QTest::newRow("no category: the schema's default") << QByteArray(R"({"key":"a"})") << "category" << QVariant("General");
        QTest::newRow("category not a text: the schema's default") << QByteArray(R"({"key":"a","category":["Video"]})") << "category" << QVariant("General");
        // A default keeps its JSON kind whatever the declared type, so a number stays a number in
        // a string setting and a text stays a text in an int setting.
        QTest::newRow("numeric default stays a number") << QByteArray(R"({"key":"a","type":"string","default":100})") << "defaultValue" << QVariant(100);
        QTest::newRow("text default stays a text") << QByteArray(R"({"key":"a","type":"int","default":"100"})") << "defaultValue" << QVariant("100");
        QTest::newRow("no default: invalid") << QByteArray(R"({"key":"a"})") << "defaultValue" << QVariant();
        QTest::newRow("no min: invalid") << QByteArray(R"({"key":"a","max":3})") << "minimum" << QVariant();
        QTest::newRow("max read as given") << QByteArray(R"({"key":"a","max":2.5})") << "maximum" << QVariant(2.5);
        QTest::newRow("step read as given") << QByteArray(R"({"key":"a","step":5})") << "step" << QVariant(5);
        QTest::newRow("values in file order") << QByteArray(R"({"key":"a","values":["b",1,true]})") << "values" << QVariant(QVariantList{"b", 1, true});
        QTest::newRow("values not an array: empty") << QByteArray(R"({"key":"a","values":"b"})") << "values" << QVariant(QVariantList());
        QTest::newRow("required true") << QByteArray(R"({"key":"a","required":true})") << "required" << QVariant(true);
        QTest::newRow("advanced true") << QByteArray(R"({"key":"a","advanced":true})") << "advanced" << QVariant(true);
        // The flags read true only from the JSON value true; the text "true" and the number 1 both
        // read false.
        QTest::newRow("restartRequired as text reads false") << QByteArray(R"({"key":"a","restartRequired":"true"})") << "restartRequired" << QVariant(false);
        QTest::newRow("restartRequired as 1 reads false") << QByteArray(R"({"key":"a","restartRequired":1})") << "restartRequired" << QVariant(false);
        // Read-only comes either from the type "readonly" or from the all-lowercase "readonly"
        // flag.
        QTest::newRow("readonly type is read-only without the flag") << QByteArray(R"({"key":"a","type":"readonly"})") << "readOnly" << QVariant(true);
        QTest::newRow("readonly flag makes any type read-only") << QByteArray(R"({"key":"a","type":"bool","readonly":true})") << "readOnly" << QVariant(true);
        QTest::newRow("readonly flag as text reads false") << QByteArray(R"({"key":"a","type":"bool","readonly":"true"})") << "readOnly" << QVariant(false);
        QTest::newRow("readOnly spelled in camel case is no flag") << QByteArray(R"({"key":"a","readOnly":true})") << "readOnly" << QVariant(false);
        // A scope that is not a text keeps its place in the list as an empty string.
        QTest::newRow("scope that is not a text becomes empty") << QByteArray(R"({"key":"a","scopes":["global",3]})") << "scopes" << QVariant(QStringList{"global", ""});
        QTest::newRow("scopes not an array: none") << QByteArray(R"({"key":"a","scopes":"global"})") << "scopes" << QVariant(QStringList());
        // A key that is not a text becomes empty, which schema documents then drop.
        QTest::newRow("key not a text: empty") << QByteArray(R"({"key":12})") << "key" << QVariant(QString());
    }

    void entryRules()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // "General" is the category given to entries that name none, as the category rows show.
        const SettingDefinition d = SettingDefinition::fromJson(QJsonDocument::fromJson(entry).object(),
                                                                QStringLiteral("General"));
        // The leading :: is needed because the local QString named field hides the helper
        // function.
        const QVariant actual = ::field(d, field);
        // Kinds are compared first, so a number/text mix-up fails here even where the JSON forms
        // could look alike.
        QCOMPARE(kindOf(actual), kindOf(expected));
        QCOMPARE(jsonOf(actual), jsonOf(expected));
    }

    void schemaDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("error");

        QTest::newRow("entries in file order")
            << QByteArray(R"({"settings":[{"key":"b"},{"key":"a"}]})") << QStringList{"b", "a"} << QString();
        // Entries with a missing, empty or non-text key are all dropped.
        QTest::newRow("entries without a key dropped, the rest keep their order")
            << QByteArray(R"({"settings":[{"key":"a"},{"name":"x"},{"key":""},{"key":5},{"key":"b"}]})")
            << QStringList{"a", "b"} << QString();
        QTest::newRow("element that is not an object dropped")
            << QByteArray(R"({"settings":[1,"x",null,{"key":"a"}]})") << QStringList{"a"} << QString();
        // Duplicate keys are not merged; both entries are returned.
        QTest::newRow("duplicate keys both kept")
            << QByteArray(R"({"settings":[{"key":"a"},{"key":"a"}]})") << QStringList{"a", "a"} << QString();
        QTest::newRow("formatVersion not consulted")
            << QByteArray(R"({"formatVersion":99,"settings":[{"key":"a"}]})") << QStringList{"a"} << QString();
        // Error texts start with the source name passed to parse.
        QTest::newRow("settings as an object yields nothing")
            << QByteArray(R"({"settings":{"key":"a"}})") << QStringList()
            << QStringLiteral("core.json: \"settings\" is not an array");
        QTest::newRow("no settings yields nothing")
            << QByteArray(R"({"formatVersion":1})") << QStringList()
            << QStringLiteral("core.json: \"settings\" is not an array");
        QTest::newRow("top level array yields nothing")
            << QByteArray(R"([{"key":"a"}])") << QStringList()
            << QStringLiteral("core.json: the document is not a JSON object");
        QTest::newRow("unparsable document names the line")
            << QByteArray("{\n\"settings\": [\n{\"key\": \"a\",}\n]}") << QStringList()
            << QStringLiteral("core.json, line 3: ");
    }

    void schemaDocuments()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, keys);
        QFETCH(QString, error);
        // Starting from "stale" proves that a successful parse clears the error to empty instead
        // of leaving it alone.
        QString actualError = QStringLiteral("stale");
        const auto definitions = schema::parse(document, QStringLiteral("General"), QStringLiteral("core.json"), &actualError);
        QCOMPARE(keysOf(definitions), keys);
        if (error.isEmpty())
            QCOMPARE(actualError, QString());
        else
            QVERIFY2(actualError.startsWith(error), qPrintable(actualError));
    }

    // A core's "settings.schema.json" goes through the same reader, with its own default category.
    void coreSchemaFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("settings.schema.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"formatVersion":1,"settings":[
            {"key":"core.dipSwitch","type":"enum","values":["on","off"],"default":"off","scopes":["system","game"]},
            {"key":"core.region","category":"Board","scopes":["system"]}]})");
        file.close();

        QString error;
        // The default category comes from kCoreCategory, converted with fromUtf16; the first entry
        // has no category, so it must come out as "Emulation".
        const auto definitions = schema::readFile(path, QString::fromUtf16(schema::kCoreCategory), &error);
        QCOMPARE(error, QString());
        QCOMPARE(keysOf(definitions), (QStringList{"core.dipSwitch", "core.region"}));
        QCOMPARE(definitions[0].category, QStringLiteral("Emulation"));
        QCOMPARE(definitions[0].scopes, (QStringList{"system", "game"}));
        QCOMPARE(definitions[1].category, QStringLiteral("Board"));

        // The same error string is reused; a missing file returns no definitions and overwrites
        // the error with a "Cannot open " message.
        const auto missing = schema::readFile(folder.filePath(QStringLiteral("absent.json")), QStringLiteral("Emulation"), &error);
        QVERIFY(missing.isEmpty());
        QVERIFY2(error.startsWith(QStringLiteral("Cannot open ")), qPrintable(error));
    }

    void shippedSchema_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("defaultJson");
        QTest::addColumn<QString>("constraint");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("scopes");
        QTest::addColumn<bool>("restart");

        const QStringList g{"global"};
        const QStringList all{"global", "system", "game"};
        int i = 0;
        // The lambda captures i by reference, so each call takes the next index. The key also
        // serves as the row's data tag.
        const auto row = [&](const char *key, const char *type, const char *def, const char *constraint,
                             const char *category, const QStringList &scopes, bool restart = false) {
            QTest::newRow(key) << i++ << type << QByteArray(def) << constraint << category << scopes << restart;
        };
        row("interface.minimizeOnGameEntry", "bool", "true", "", "Interface", g);
        row("interface.closeAction", "enum", "\"ask\"", "ask|tray|quit", "Interface", g);
        row("interface.captureDirectory", "directory", "\"\"", "", "Interface", g);
        row("interface.theme", "enum", "\"Silver fox\"", "Silver fox|Graphite", "Interface", g);
        row("general.pauseWhenUnfocused", "bool", "false", "", "General", g);
        row("general.confirmBeforeStop", "bool", "true", "", "General", g);
        row("general.restoreWindowState", "bool", "true", "", "General", g);
        row("general.language", "enum", "\"system\"", "system|english|chinese-simplified", "General", g);
        row("video.renderer", "enum", "\"auto\"", "auto|vulkan|opengl|direct3d11", "Video", all, true);
        row("video.vsync", "bool", "true", "", "Video", all, true);
        row("video.fullscreen", "bool", "false", "", "Video", all);
        row("video.scaling", "enum", "\"integer-when-possible\"", "integer-when-possible|fit|stretch", "Video", all);
        row("video.aspectPolicy", "enum", "\"original\"", "original|display|stretch", "Video", all);
        row("audio.volume", "float", "0.8", "0..1/0.05", "Audio", all);
        row("audio.latencyPolicy", "enum", "\"balanced\"", "low|balanced|safe", "Audio", all, true);
        row("audio.muteWhenUnfocused", "bool", "false", "", "Audio", all);
        row("input.profile", "string", "\"automatic\"", "", "Input", all);
        row("library.automaticScan", "bool", "true", "", "Library", g);
        row("emulation.speedLimit", "int", "100", "25..400/5", "Emulation", all);
        row("interface.denseRows", "bool", "true", "", "Interface", g);
        row("interface.statistics.mode", "enum", "\"Off\"", "Off|In game|Window title", "Interface", g);
        row("interface.statistics.corner", "enum", "\"Top left\"", "Top left|Top right|Bottom left|Bottom right", "Interface", g);
        row("interface.statistics.style", "enum", "\"Panel\"", "Compact|Panel", "Interface", g);
        row("interface.statistics.panelOpacity", "int", "85", "0..100/1", "Interface", g);
        row("interface.statistics.size", "int", "15", "10..24/1", "Interface", g);
        row("interface.statistics.fps", "bool", "true", "", "Interface", g);
        row("interface.statistics.speed", "bool", "true", "", "Interface", g);
        row("interface.statistics.memory", "bool", "true", "", "Interface", g);
        row("interface.statistics.cpu", "bool", "false", "", "Interface", g);
        row("interface.statistics.frameTime", "bool", "false", "", "Interface", g);
        row("interface.statistics.hideUnavailable", "bool", "true", "", "Interface", g);
    }

    void shippedSchema()
    {
        QFETCH(int, index);
        QFETCH(QString, type);
        QFETCH(QByteArray, defaultJson);
        QFETCH(QString, constraint);
        QFETCH(QString, category);
        QFETCH(QStringList, scopes);
        QFETCH(bool, restart);

        // static, so the schema is loaded once and reused by every row.
        static const QList<SettingDefinition> definitions = orvanel::SettingsModel::loadSchema();
        // Exactly 31 entries, one per row, so adding or removing a shipped entry fails every row.
        QCOMPARE(definitions.size(), 31);
        const SettingDefinition &d = definitions.at(index);
        QCOMPARE(d.key, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!d.name.isEmpty() && d.name != d.key);
        QCOMPARE(d.type, type);
        // The expected default is parsed from JSON text inside brackets, since a bare scalar is
        // not a document. For example, "0.8" becomes [0.8] and its first element is compared.
        QCOMPARE(QJsonValue::fromVariant(d.defaultValue), QJsonDocument::fromJson("[" + defaultJson + "]").array().at(0));

        QString actualConstraint;
        // Enum values take precedence over a range. arg(double) prints 25, 400 and 5 without
        // decimals, which matches the "25..400/5" form in the rows.
        if (!d.values.isEmpty())
            actualConstraint = QVariant(d.values).toStringList().join(QLatin1Char('|'));
        else if (d.minimum.isValid())
            actualConstraint = QStringLiteral("%1..%2/%3").arg(d.minimum.toDouble()).arg(d.maximum.toDouble()).arg(d.step.toDouble());
        QCOMPARE(actualConstraint, constraint);
        QCOMPARE(d.category, category);
        QCOMPARE(d.scopes, scopes);
        QCOMPARE(d.restartRequired, restart);
        // No shipped entry is required, advanced or read-only.
        QVERIFY(!d.required && !d.advanced && !d.readOnly);
    }
};

// A GUI-less application object is enough, because loadSchema and the parsers need no widgets.
QTEST_GUILESS_MAIN(tst_SettingDefinition)
#include "tst_settingdefinition.moc"
