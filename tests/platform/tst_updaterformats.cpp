// The small formats of the updater framework: asset records, release lists, the version manifest
// and the update helper's command line.
#include "platform/releaselist.h"
#include "platform/updatehelpercommand.h"
#include "platform/updaterasset.h"
#include "platform/versionmanifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::platform;

namespace {

// Runs the call and returns the text of any std::exception it throws, or an empty string when it
// returns normally, so each check compares a message instead of catching by hand.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Every member the asset format reads is present. SHA1 and NotesHtml are empty, so rows that
// remove them test presence rather than content, and Size 1000 is what assetRecords expects back.
QJsonObject completeRecord()
{
    return QJsonObject{{"PackageId", "Orvanel"}, {"Version", "1.2.0"}, {"Type", "Full"},
                       {"FileName", "Orvanel-1.2.0-full.nupkg"}, {"SHA1", ""}, {"SHA256", QString(64, u'a')},
                       {"Size", 1000}, {"NotesMarkdown", "Notes"}, {"NotesHtml", ""}};
}

} // namespace

// Each slot ending in _data fills rows for the slot of the same name, and QTest runs that slot
// once per row.
class tst_UpdaterFormats : public QObject
{
    Q_OBJECT

private slots:
    // A record handed to the framework must carry every text, even an empty one.
    void assetRecords_data()
    {
        QTest::addColumn<QString>("member");
        // An undefined value means the member is removed; any other value replaces it.
        QTest::addColumn<QJsonValue>("value"); // undefined: removed
        QTest::addColumn<QString>("error");
        // An empty member with a null value leaves the record as it is, and an empty error means
        // requireCompleteAsset must not throw.
        QTest::newRow("complete") << QString() << QJsonValue() << QString();
        // Removing each text member in turn must be reported by name. SHA1 and NotesHtml are empty
        // in the base record, so an empty text passes while an absent one does not.
        for (const char *name : {"PackageId", "Version", "Type", "FileName", "SHA1", "SHA256", "NotesMarkdown", "NotesHtml"})
            QTest::addRow("%s missing", name) << name << QJsonValue(QJsonValue::Undefined)
                                              << QStringLiteral("Required property %1 was null").arg(name);
        // A number in a text member gets the same message as an absent member.
        QTest::newRow("a number for a text") << "Type" << QJsonValue(1) << "Required property Type was null";
        // Size is the exception: without it no error is raised, so a missing size reads as 0.
        QTest::newRow("size missing reads as 0") << "Size" << QJsonValue(QJsonValue::Undefined) << QString();
    }

    void assetRecords()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        QJsonObject record = completeRecord();
        // The undefined check comes first, so removal rows never write. The complete row carries a
        // null, not undefined, value and an empty member, so it skips both branches.
        if (value.isUndefined())
            record.remove(member);
        else if (!member.isEmpty())
            record[member] = value;
        // assetFromJson runs outside failureOf, so it must accept incomplete records; only
        // requireCompleteAsset refuses them.
        const UpdaterAsset asset = assetFromJson(record);
        QCOMPARE(failureOf([&] { requireCompleteAsset(asset); }), error);
        // Only for the unchanged record: Size is read as 1000, and writing then reading gives an
        // equal asset.
        if (error.isEmpty() && member.isEmpty()) {
            QCOMPARE(asset.size, quint64(1000));
            QCOMPARE(assetFromJson(assetToJson(asset)), asset);
        }
    }

    void releaseLists_data()
    {
        QTest::addColumn<QByteArray>("list");
        // The list column holds raw bytes given straight to the parser.
        QTest::addColumn<int>("count"); // -1: refused
        const auto document = [](const QJsonArray &assets) {
            return QJsonDocument(QJsonObject{{"Assets", assets}}).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("complete entries") << document({completeRecord(), completeRecord()}) << 2;
        // The release-list parser fills absent members with empty text, so these assets still pass
        // requireCompleteAsset in releaseLists, unlike records built by assetFromJson.
        QTest::newRow("missing members read as empty") << document({QJsonObject{{"Type", "Full"}}}) << 1;
        QTest::newRow("empty") << document({}) << 0;
        QTest::newRow("other members ignored") << document({QJsonObject{{"Extra", QJsonArray()}}}) << 1;
        QTest::newRow("not JSON") << QByteArray("Assets") << -1;
        QTest::newRow("an array") << QByteArray("[]") << -1;
        QTest::newRow("no Assets") << QByteArray("{}") << -1;
        // A single bad entry, whether a non-object, a number in a text member, or a negative or
        // fractional size, refuses the whole list.
        QTest::newRow("entry not an object") << document({1}) << -1;
        QTest::newRow("text member a number") << document({QJsonObject{{"Version", 1}}}) << -1;
        QTest::newRow("negative size") << document({QJsonObject{{"Size", -1}}}) << -1;
        QTest::newRow("fractional size") << document({QJsonObject{{"Size", 1.5}}}) << -1;
        // One byte over kMaxReleaseListBytes is refused even though it is only spaces, so the
        // limit does not depend on content.
        QTest::newRow("too large") << QByteArray(kMaxReleaseListBytes + 1, ' ') << -1;
        // 100000 opening brackets must end in the usual refusal.
        QTest::newRow("deeply nested") << QByteArray(100000, '[') << -1;
    }

    void releaseLists()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, count);
        QList<UpdaterAsset> assets;
        // On refusal the assignment never runs, so assets stays empty; std::max turns a count of
        // -1 into 0.
        const QString error = failureOf([&] { assets = parseReleaseList(list); });
        QCOMPARE(error, count < 0 ? "Invalid release list" : QString());
        QCOMPARE(assets.size(), std::max(count, 0));
        for (const UpdaterAsset &asset : assets)
            QCOMPARE(failureOf([&] { requireCompleteAsset(asset); }), QString());
    }

    void versionManifests_data()
    {
        QTest::addColumn<QJsonObject>("manifest");
        QTest::addColumn<bool>("valid");
        const QJsonObject good{{"formatVersion", 1}, {"packageId", "Orvanel"}, {"version", "1.2.0"}, {"mainProgram", "orvanel"}};
        // Builds a variant of the good manifest with one member removed (undefined) or replaced.
        const auto with = [good](const char *member, const QJsonValue &value) {
            QJsonObject changed = good;
            if (value.isUndefined())
                changed.remove(member);
            else
                changed[member] = value;
            return changed;
        };
        QTest::newRow("valid") << good << true;
        QTest::newRow("format 2") << with("formatVersion", 2) << false;
        QTest::newRow("format missing") << with("formatVersion", QJsonValue::Undefined) << false;
        QTest::newRow("no version") << with("version", QJsonValue::Undefined) << false;
        // A present but empty version is refused, as is one ending in a line break.
        QTest::newRow("empty version") << with("version", "") << false;
        QTest::newRow("version with a line break") << with("version", "1.2.0\n") << false;
        QTest::newRow("package id a number") << with("packageId", 5) << false;
        // mainProgram must be a bare file name: a slash, a backslash, ".." or 256 characters are
        // all refused.
        QTest::newRow("program in a folder") << with("mainProgram", "bin/orvanel") << false;
        QTest::newRow("program climbing") << with("mainProgram", "..") << false;
        QTest::newRow("program with a backslash") << with("mainProgram", "a\\b") << false;
        QTest::newRow("program of 256 characters") << with("mainProgram", QString(256, u'o')) << false;
        QTest::newRow("other members are fine") << with("extra", true) << true;
    }

    void versionManifests()
    {
        QFETCH(QJsonObject, manifest);
        QFETCH(bool, valid);
        VersionManifest parsed;
        // Every rejection, whatever its cause, gives the one message.
        const QString error = failureOf([&] { parsed = parseVersionManifest(QJsonDocument(manifest).toJson()); });
        QCOMPARE(error, valid ? QString() : "Invalid version manifest");
        // Accepted manifests must survive being written by versionManifestBytes and parsed again.
        if (valid)
            QCOMPARE(parseVersionManifest(versionManifestBytes(parsed)), parsed);
    }

    void versionManifestFiles()
    {
        // One path goes through four states in order: absent, valid, grown past the limit, then a
        // folder in place of a file; each failure gives the same message.
        QTemporaryDir folder;
        const QString path = folder.filePath("sq.version");
        QCOMPARE(failureOf([&] { readVersionManifest(path); }), "Cannot read version manifest");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content comes from versionManifestBytes, so this step checks reading from a file,
        // not the format.
        file.write(versionManifestBytes({"Orvanel", "0.1.4", "orvanel"}));
        file.close();
        QCOMPARE(readVersionManifest(path), (VersionManifest{"Orvanel", "0.1.4", "orvanel"}));
        // The closed file is extended to one byte past kMaxVersionManifestBytes, so the refusal
        // depends on size alone.
        QVERIFY(file.resize(kMaxVersionManifestBytes + 1));
        QCOMPARE(failureOf([&] { readVersionManifest(path); }), "Cannot read version manifest");
        QVERIFY(QDir(folder.path()).mkdir("folder"));
        QCOMPARE(failureOf([&] { readVersionManifest(folder.filePath("folder")); }), "Cannot read version manifest");
    }

    void helperCommandRoundTrip_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QStringList>("restartArguments");
        QTest::newRow("no restart") << false << QStringList();
        QTest::newRow("restart") << true << QStringList();
        // A "--" and a value with a space must come back as separate items, which needs the
        // arguments to stay a list and not be joined into one string.
        QTest::newRow("restart with arguments") << true << QStringList{"--restart", "--", "two words"};
    }

    void helperCommandRoundTrip()
    {
        QFETCH(bool, restart);
        QFETCH(QStringList, restartArguments);
        UpdateHelperCommand command;
        command.waitPid = 4242;
        command.rootDirectory = "/opt/Orvanel";
        command.packagePath = "/cache/app-packages/Orvanel-1.2.0-full.nupkg";
        command.sha256 = QString(64, u'c');
        command.size = 123456789;
        command.version = "1.2.0";
        command.waitTimeoutMs = 500;
        command.restart = restart;
        command.restartArguments = restartArguments;
        // Converting to arguments and back must give an equal command for every field set above.
        QCOMPARE(UpdateHelperCommand::fromArguments(command.toArguments()), command);
    }

    void helperCommandRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The smallest accepted command: the verb, then option and value pairs, with no wait
        // timeout and no restart.
        const QStringList good{"apply", "--wait-pid", "1", "--root", "/r", "--package", "/p", "--sha256", QString(64, u'a'),
                               "--size", "10", "--version", "1.0.0"};
        const auto replaced = [good](const QString &option, const QString &value) {
            QStringList changed = good;
            // The option must be in good; otherwise indexOf gives -1 and the verb at index 0 would
            // be replaced.
            changed[changed.indexOf(option) + 1] = value;
            return changed;
        };
        // mid(1) drops the verb.
        QTest::newRow("no verb") << good.mid(1);
        QTest::newRow("other verb") << (QStringList{"install"} + good.mid(1));
        QTest::newRow("relative root") << replaced("--root", "r");
        QTest::newRow("relative package") << replaced("--package", "p");
        // The digest must be exactly 64 lower-case characters: upper case or 63 characters are
        // refused.
        QTest::newRow("upper-case digest") << replaced("--sha256", QString(64, u'A'));
        QTest::newRow("short digest") << replaced("--sha256", QString(63, u'a'));
        QTest::newRow("size 0") << replaced("--size", "0");
        QTest::newRow("size with a sign") << replaced("--size", "+10");
        QTest::newRow("pid 0") << replaced("--wait-pid", "0");
        QTest::newRow("empty version") << replaced("--version", "");
        // mid(0, 11) keeps the verb and five pairs, dropping "--version" and its value.
        QTest::newRow("missing version") << good.mid(0, 11);
        // A repeated option is refused rather than the last value winning.
        QTest::newRow("repeated option") << (good + QStringList{"--size", "11"});
        QTest::newRow("unknown option") << (good + QStringList{"--force", "1"});
        QTest::newRow("option without value") << (good + QStringList{"--wait-timeout-ms"});
        // Arguments after "--" are refused when no restart option was given.
        QTest::newRow("arguments without restart") << (good + QStringList{"--", "x"});
    }

    void helperCommandRefusals()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(failureOf([&] { UpdateHelperCommand::fromArguments(arguments); }), "Invalid update helper arguments");
    }
};

// The tests run under QCoreApplication without a GUI. The moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_UpdaterFormats)
#include "tst_updaterformats.moc"
