/*
 * Tests how the storage roots are chosen: default locations from QStandardPaths, a portable layout
 * found through a marker file near the program, and environment variables that override single
 * roots. Before each test, init unsets every variable in kVariables, empties the temporary folder
 * and sets APPIMAGE so the program appears to start in kStartFolder. Expected paths use
 * placeholders such as @tmp@, @data@, @config@ or @cwd@, which expand replaces with the live
 * locations, so the same rows hold on any machine. The root functions are also expected to return
 * paths without creating any folder.
 */
#include "platform/storageroots.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::platform;

namespace {

// These are all the variables the roots read; init unsets each one, so a value left by an earlier
// row or set in the shell that runs the tests cannot change a result.
const char *const kVariables[] = {
    "ORVANEL_CONFIG_ROOT", "ORVANEL_STATE_ROOT", "ORVANEL_CACHE_ROOT", "ORVANEL_LIBRARY_ROOT",
    "ORVANEL_CORE_DATA_ROOT", "ORVANEL_PORTABLE_ROOT", "APPIMAGE",
};

// This is the marker the portable search accepts; the rows below change its formatVersion,
// application or size to show what is refused.
const QByteArray kValidMarker = R"({"formatVersion": 1, "application": "orvanel"})";

// The program pretends to start from <tmp>/l1/l2/l3/l4/l5 (through APPIMAGE), so the portable
// search walks l5, l4, l3, l2, l1 and must not reach <tmp> itself.
constexpr const char *kStartFolder = "l1/l2/l3/l4/l5";

} // namespace

class tst_StorageRoots : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // With no argument it returns the temporary folder itself; otherwise it returns a path below
    // it.
    QString tmp(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_tmp.path() : m_tmp.filePath(relative);
    }

    // The parent folders are created first, so a row can place a file at any depth below the
    // temporary folder.
    void write(const QString &relative, const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(tmp(relative)).absolutePath()));
        QFile file(tmp(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The standard locations are read on every call, so they follow the organization and
    // application names set in initTestCase.
    QString expand(QString text) const
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        text.replace(QLatin1String("@tmp@"), tmp());
        text.replace(QLatin1String("@data@"), data);
        text.replace(QLatin1String("@config@"), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        text.replace(QLatin1String("@cache@"), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        text.replace(QLatin1String("@pictures@"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        text.replace(QLatin1String("@cwd@"), QDir::currentPath());
        return text;
    }

private slots:
    void initTestCase()
    {
        // The cache root's default depends on these names, as it does in the program.
        QCoreApplication::setOrganizationName(QStringLiteral("Orvanel"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvanel"));
        QVERIFY(m_tmp.isValid());
    }

    void init()
    {
        for (const char *name : kVariables)
            qunsetenv(name);
        // removeRecursively also deletes the temporary folder itself; mkpath then creates it again
        // together with the start folder.
        QDir(tmp()).removeRecursively();
        QVERIFY(QDir().mkpath(tmp(kStartFolder)));
        // Only the folder of the AppImage path is created; no AppImage file is ever written,
        // because the search needs only the folder.
        qputenv("APPIMAGE", tmp(QStringLiteral("%1/orvanel.AppImage").arg(kStartFolder)).toUtf8());
    }

    void portableMarkers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");

        const QString start = kStartFolder;
        // An empty file name means no marker is written, and an empty expected value means there
        // is no portable root.
        QTest::newRow("no marker") << QString() << QByteArray() << QString();
        QTest::newRow("marker beside the program") << start + "/portable.json" << kValidMarker << start;
        // Counting l5 as the program's own folder, l1 is the fourth parent, the last one the
        // search still reaches.
        QTest::newRow("marker in the fourth parent") << "l1/portable.json" << kValidMarker << "l1";
        // A marker directly in the temporary folder is the fifth parent, one level beyond the
        // search.
        QTest::newRow("marker in the fifth parent is too far") << "portable.json" << kValidMarker << QString();
        // 1.0 equals 1 as a JSON number and is accepted, whereas the text "1" in the next row is
        // refused.
        QTest::newRow("formatVersion 1.0 counts") << start + "/portable.json"
            << QByteArray(R"({"formatVersion": 1.0, "application": "orvanel"})") << start;
        QTest::newRow("formatVersion as text") << start + "/portable.json"
            << QByteArray(R"({"formatVersion": "1", "application": "orvanel"})") << QString();
        QTest::newRow("formatVersion 2") << start + "/portable.json"
            << QByteArray(R"({"formatVersion": 2, "application": "orvanel"})") << QString();
        // The application name is compared with its letter case.
        QTest::newRow("application in other letter case") << start + "/portable.json"
            << QByteArray(R"({"formatVersion": 1, "application": "Orvanel"})") << QString();
        QTest::newRow("not an object") << start + "/portable.json" << QByteArray("[1]") << QString();
        QTest::newRow("garbage") << start + "/portable.json" << QByteArray("\xff\xfe{") << QString();
        // Padding the valid marker with spaces to exactly 4096 bytes keeps it valid JSON; one more
        // byte crosses the size limit, and the marker is then ignored.
        QByteArray padded = kValidMarker;
        padded.append(4096 - padded.size(), ' ');
        QTest::newRow("4096 bytes still read") << start + "/portable.json" << padded << start;
        QTest::newRow("4097 bytes ignored") << start + "/portable.json" << padded + ' ' << QString();
    }

    void portableMarkers()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        if (!file.isEmpty())
            write(file, content);
        QCOMPARE(portableRoot(), expected.isEmpty() ? QString() : tmp(expected));
    }

    void updaterLayout_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("portable");
        // The updater's layout needs a .portable entry, an Update entry and current/sq.version
        // beside the program; each later row breaks one of these.
        QTest::newRow("all three files") << QStringList{".portable", "Update", "current/sq.version"} << true;
        QTest::newRow("version file missing") << QStringList{".portable", "Update"} << false;
        // Writing .portable/x makes .portable a folder, which does not count as the marker.
        QTest::newRow("marker is a folder") << QStringList{".portable/x", "Update", "current/sq.version"} << false;
    }

    void updaterLayout()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, portable);
        // An oversized portable.json in the same folder does not hide the updater's layout.
        write(QStringLiteral("%1/portable.json").arg(kStartFolder), QByteArray(5000, ' '));
        for (const QString &file : files)
            write(QStringLiteral("%1/%2").arg(kStartFolder, file), "x");
        QCOMPARE(portableRoot(), portable ? tmp(kStartFolder) : QString());
    }

    void unreadableMarkerCountsAsAbsent()
    {
        // A folder in place of the file cannot be read as a document.
        QVERIFY(QDir().mkpath(tmp(QStringLiteral("%1/portable.json").arg(kStartFolder))));
        // The expected root is l1/l2, so the search goes past the unreadable marker in the start
        // folder and finds the valid one two levels up.
        write(QStringLiteral("l1/l2/portable.json"), kValidMarker);
        QCOMPARE(portableRoot(), tmp("l1/l2"));
    }

    void roots_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QVariantMap>("variables");
        QTest::addColumn<QVariantMap>("expected");

        // Defaults come from the standard locations, and the database file sits inside the
        // configuration root.
        const QVariantMap defaults{
            {"config", "@config@/Orvanel"},
            {"state", "@data@/Orvanel/state"},
            {"cache", "@cache@"},
            {"library", "@data@/Orvanel/library"},
            {"cores", "@data@/Orvanel/cores"},
            {"captures", "@pictures@/orvanel_emu/screen_shot"},
            {"database", "@config@/Orvanel/orvanel.db"},
        };
        // The marker lies beside the program, so the portable root is the start folder itself.
        const QString p = QStringLiteral("@tmp@/") + kStartFolder;
        // In portable mode everything sits under p: configuration, state, captures and the
        // database in data, and cores inside the library.
        const QVariantMap portable{
            {"config", p + "/data/config"},
            {"state", p + "/data/state"},
            {"cache", p + "/cache"},
            {"library", p + "/library"},
            {"cores", p + "/library/cores"},
            {"captures", p + "/data/captures"},
            {"database", p + "/data/orvanel.db"},
        };
        QTest::newRow("defaults") << false << QVariantMap() << defaults;
        QTest::newRow("portable") << true << QVariantMap() << portable;

        QVariantMap moved = defaults;
        moved["config"] = "/srv/conf/x";
        moved["database"] = "/srv/conf/x/orvanel.db";
        // Duplicate slashes and dot segments are removed, and the database moves with the
        // configuration root.
        QTest::newRow("configuration variable is cleaned")
            << false << QVariantMap{{"ORVANEL_CONFIG_ROOT", "/srv//conf/./x/."}} << moved;

        // Empty values fall back to the defaults, the same as unset variables.
        QTest::newRow("empty variable counts as unset")
            << false << QVariantMap{{"ORVANEL_STATE_ROOT", ""}, {"ORVANEL_CONFIG_ROOT", ""}} << defaults;

        QVariantMap relative = defaults;
        relative["state"] = "state-here";
        // A relative root stays relative, unlike the forced portable root below, which is made
        // absolute.
        QTest::newRow("relative variable kept relative")
            << false << QVariantMap{{"ORVANEL_STATE_ROOT", "state-here"}} << relative;

        QVariantMap portableConfig = portable;
        portableConfig["config"] = "/c";
        portableConfig["database"] = "/c/orvanel.db";
        // Only the configuration root and the database move; every other root stays in the
        // portable layout.
        QTest::newRow("configuration variable wins over portable mode")
            << true << QVariantMap{{"ORVANEL_CONFIG_ROOT", "/c"}} << portableConfig;

        QVariantMap portableLibrary = portable;
        portableLibrary["library"] = "/lib";
        portableLibrary["cores"] = "/lib/cores";
        // Cores follow the library variable in portable mode, while ORVANEL_CORE_DATA_ROOT sets
        // them on its own in the next row.
        QTest::newRow("portable cores follow the library variable")
            << true << QVariantMap{{"ORVANEL_LIBRARY_ROOT", "/lib"}} << portableLibrary;

        QVariantMap every = defaults;
        every["state"] = "/s";
        every["cache"] = "/k";
        every["library"] = "/l";
        every["cores"] = "/d";
        // The configuration root has no variable in this row, so it and the database keep their
        // defaults, as the captures root does.
        QTest::newRow("every variable")
            << false
            << QVariantMap{{"ORVANEL_STATE_ROOT", "/s"}, {"ORVANEL_CACHE_ROOT", "/k"},
                           {"ORVANEL_LIBRARY_ROOT", "/l"}, {"ORVANEL_CORE_DATA_ROOT", "/d"}}
            << every;

        QVariantMap forced = portable;
        // Each portable expectation has its prefix p replaced with @cwd@/elsewhere, so the forced
        // root must give the same layout as a root found through a marker.
        for (auto it = forced.begin(); it != forced.end(); ++it)
            it.value() = it.value().toString().replace(p, QStringLiteral("@cwd@/elsewhere"));
        // The relative value is resolved against the current folder, and this row writes no
        // marker.
        QTest::newRow("forced portable root is made absolute, no marker needed")
            << false << QVariantMap{{"ORVANEL_PORTABLE_ROOT", "elsewhere"}} << forced;
    }

    void roots()
    {
        QFETCH(bool, portable);
        QFETCH(QVariantMap, variables);
        QFETCH(QVariantMap, expected);
        if (portable)
            write(QStringLiteral("%1/portable.json").arg(kStartFolder), kValidMarker);
        // Keys are written as Latin-1 variable names and values as UTF-8.
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            qputenv(it.key().toLatin1(), it.value().toString().toUtf8());

        const QVariantMap actual{
            {"config", configRoot()},
            {"state", stateRoot()},
            {"cache", cacheRoot()},
            {"library", libraryRoot()},
            {"cores", coreDataRoot()},
            {"captures", capturesRoot()},
            {"database", frontendDatabasePath()},
        };
        // Only the keys present in the expected map are compared, each one after its placeholders
        // are expanded.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(actual.value(it.key()).toString(), expand(it.value().toString()));
    }

    void nothingIsCreated()
    {
        qputenv("ORVANEL_STATE_ROOT", tmp("state").toUtf8());
        // The root is returned as the variable names it, but the folder is not created.
        QCOMPARE(stateRoot(), tmp("state"));
        QVERIFY(!QFileInfo::exists(tmp("state")));
    }
};

QTEST_GUILESS_MAIN(tst_StorageRoots)
#include "tst_storageroots.moc"
