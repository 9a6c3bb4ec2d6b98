// The update source choice and where each kind of update comes from.
#include "updatepreferences.h"

#include "storage/frontenddocumentstore.h"

#include "packagetestkit.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;

namespace {

// The six variables that sourceFor and selectSource read. Each case starts with all of them unset,
// so nothing from the surrounding shell or an earlier row can change its result.
const QStringList kVariables{"ORVANEL_APP_UPDATE_SOURCE", "ORVANEL_RELEASE_SOURCE", "ORVANEL_CORE_ARTIFACT_SOURCE",
                             "ORVANEL_BACKUP_APP_UPDATE_SOURCE", "ORVANEL_BACKUP_RELEASE_SOURCE",
                             "ORVANEL_BACKUP_CORE_ARTIFACT_SOURCE"};

// "NAME=value" pairs for the environment of one case.
using Environment = QStringList;

// Replaces the test environment. It clears every name in kVariables, then sets each pair. A pair
// is split at its first '=': section 0 is the name, and section(1) with no end keeps the rest. So
// "A=x=y" sets A to "x=y", and "A=" sets A to an empty value instead of unsetting it, which the
// "empty" rows rely on.
void setEnvironment(const Environment &environment)
{
    for (const QString &name : kVariables)
        qunsetenv(name.toLatin1().constData());
    for (const QString &pair : environment)
        qputenv(pair.section(u'=', 0, 0).toLatin1().constData(), pair.section(u'=', 1).toUtf8());
}

// Reads the compiled-in sources resource that the code under test falls back to. If the resource
// cannot be opened it returns an empty object, so comparisons against it fail instead of crashing.
QJsonObject builtInSources()
{
    QFile file(":/updates/sources.json");
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Overwrites the whole document under key with the given object, through the store's own update
// callback. QVERIFY in a void helper only returns from the helper, so a failed write is recorded
// but the calling test keeps running.
void store(const QString &key, const QJsonObject &document)
{
    QVERIFY(FrontendDocumentStore().update(key, [&document](QJsonObject &stored) { stored = document; }));
}

} // namespace

// Each row runs against its own temporary configuration root, so documents written by one row are
// never seen by the next.
class tst_UpdatePreferences : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_configRoot;

private slots:
    // Runs before every row. A new empty directory as ORVANEL_CONFIG_ROOT gives the store nothing
    // recorded, which the "fresh installation" row and the resource fallbacks depend on.
    void init()
    {
        // Held as a member so the directory lives until cleanup; destroying the QTemporaryDir
        // deletes it together with everything the row stored.
        m_configRoot = std::make_unique<QTemporaryDir>();
        qputenv("ORVANEL_CONFIG_ROOT", m_configRoot->path().toUtf8());
        setEnvironment({});
    }

    // Undoes init: the variables are cleared and the root variable is unset before the directory
    // is removed.
    void cleanup()
    {
        setEnvironment({});
        qunsetenv("ORVANEL_CONFIG_ROOT");
        m_configRoot.reset();
    }

    // The built-in sources: a GitHub repository, a feed root that reaches nowhere until the
    // publisher's server is known, no mirror and no backup.
    void builtInResource()
    {
        const QJsonObject sources = builtInSources();
        // QJsonObject::keys() returns sorted keys, so the expected list is alphabetical, and any
        // extra or missing member fails the comparison.
        QCOMPARE(sources.keys(), QStringList({"backup", "github"}));
        // Caps the resource at 16384 bytes, so a bloated sources file fails here.
        QVERIFY(QFile(":/updates/sources.json").size() <= 16384);
        const QJsonObject github = sources["github"].toObject();
        QCOMPARE(github.keys(), QStringList({"app", "artifacts", "feed"}));
        const QUrl app(github["app"].toString());
        QCOMPARE(app.scheme(), "https");
        QCOMPARE(app.host(), "github.com");
        // The app URL must have exactly two non-empty path segments, e.g. "/owner/name" gives 2.
        // SkipEmptyParts drops the empty pieces produced by the leading and any trailing slash.
        QCOMPARE(app.path().split(u'/', Qt::SkipEmptyParts).size(), 2);
        const QUrl feed(github["feed"].toString());
        QCOMPARE(feed.scheme(), "https");
        QCOMPARE(feed.path(), "/");
        // A host under the reserved .invalid domain never resolves, so the default feed cannot
        // reach any server.
        QVERIFY(feed.host().endsWith(".invalid"));
        QCOMPARE(github["artifacts"].toString(), "");
        // QJsonObject equality compares members by key and value, not by insertion order, so the
        // order written here does not matter.
        QCOMPARE(sources["backup"].toObject(), (QJsonObject{{"app", ""}, {"feed", ""}, {"artifacts", ""}}));
    }

    // Only the exact string "backup" selects the backup. Any other stored value, including
    // "Backup" or a number, reads as github without setting an error. Scope pairs the choice with
    // the stable channel: github gives "primary/stable" and backup gives "backup/stable".
    void storedPreference_data()
    {
        QTest::addColumn<QJsonValue>("stored"); // undefined: no document at all
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("scope");
        QTest::newRow("fresh installation") << QJsonValue(QJsonValue::Undefined) << "github" << "primary/stable";
        QTest::newRow("backup") << QJsonValue("backup") << "backup" << "backup/stable";
        QTest::newRow("Backup in other case") << QJsonValue("Backup") << "github" << "primary/stable";
        QTest::newRow("a number") << QJsonValue(5) << "github" << "primary/stable";
        QTest::newRow("github") << QJsonValue("github") << "github" << "primary/stable";
    }

    void storedPreference()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, source);
        QFETCH(QString, scope);
        // An undefined value means the row stores nothing, so the constructor reads from an empty
        // store.
        if (!stored.isUndefined())
            store("updates/preferences", QJsonObject{{"source", stored}});
        const UpdatePreferences preferences;
        QCOMPARE(preferences.source(), source);
        QCOMPARE(preferences.error(), QString());
        QCOMPARE(preferences.scope(), scope);
    }

    // Columns: current is the stored preference, staleError leaves an error behind first,
    // environment is applied after construction, guard is the text busyGuard returns (empty means
    // not busy), value is passed to selectSource, and the rest are the expected return, source,
    // error, count of changed signals and whether the guard was consulted.
    void selectSource_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("staleError");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("guard");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<bool>("guardAsked");
        // Backup needs both the app and the release variables to be non-empty; the artifact
        // variable is not required.
        const Environment backup{"ORVANEL_BACKUP_APP_UPDATE_SOURCE=/srv/app", "ORVANEL_BACKUP_RELEASE_SOURCE=/srv/feed"};
        const QString notConfigured = "Backup source is not configured";
        const QString wait = "Wait for the current operation before changing update preferences";
        QTest::newRow("unknown") << "github" << "" << Environment() << "" << "primary" << false << "github"
                                 << "Unknown update preference" << 1 << false;
        // Matching is case-sensitive even when backup is configured, so "Backup" is unknown.
        QTest::newRow("unknown, other case") << "github" << "" << backup << "" << "Backup" << false << "github"
                                             << "Unknown update preference" << 1 << false;
        // Re-selecting the current source with no error to clear does nothing at all. There is no
        // signal and no guard call, even though this guard would refuse.
        QTest::newRow("the current one") << "github" << "" << Environment() << wait << "github" << true << "github" << ""
                                         << 0 << false;
        // With an error pending, the same selection still returns true, clears the error and emits
        // changed once.
        QTest::newRow("the current one clears a stale error") << "github" << "old" << Environment() << "" << "github"
                                                              << true << "github" << "" << 1 << false;
        // A failed validation emits changed once, because the error text changes, and never
        // reaches the guard.
        QTest::newRow("backup, nothing configured") << "github" << "" << Environment() << "" << "backup" << false
                                                    << "github" << notConfigured << 1 << false;
        QTest::newRow("backup, only the app variable")
            << "github" << "" << Environment{backup.at(0)} << "" << "backup" << false << "github" << notConfigured << 1 << false;
        QTest::newRow("backup, only the feed variable")
            << "github" << "" << Environment{backup.at(1)} << "" << "backup" << false << "github" << notConfigured << 1 << false;
        QTest::newRow("backup, both empty") << "github" << ""
                                            << Environment{"ORVANEL_BACKUP_APP_UPDATE_SOURCE=",
                                                           "ORVANEL_BACKUP_RELEASE_SOURCE="}
                                            << "" << "backup" << false << "github" << notConfigured << 1 << false;
        // Only rows that pass validation and would actually change the stored preference consult
        // the guard.
        QTest::newRow("backup, both set") << "github" << "" << backup << "" << "backup" << true << "backup" << "" << 1 << true;
        // The guard's non-empty text becomes the error, and the stored preference stays github.
        QTest::newRow("backup while busy") << "github" << "" << backup << wait << "backup" << false << "github" << wait << 1 << true;
        // Switching back to github needs no variables.
        QTest::newRow("back to github") << "backup" << "" << Environment() << "" << "github" << true << "github" << "" << 1 << true;
    }

    void selectSource()
    {
        QFETCH(QString, current);
        QFETCH(QString, staleError);
        QFETCH(Environment, environment);
        QFETCH(QString, guard);
        QFETCH(QString, value);
        QFETCH(bool, result);
        QFETCH(QString, source);
        QFETCH(QString, error);
        QFETCH(int, emitted);
        QFETCH(bool, guardAsked);
        // "keep" is a foreign member, checked at the end to show that a write keeps the rest of
        // the document.
        store("updates/preferences", QJsonObject{{"source", current}, {"keep", 1}});
        UpdatePreferences preferences;
        // The environment is set after construction, so rows such as "backup, both set" show that
        // selectSource checks the variables when it is called.
        setEnvironment(environment);
        int guardCalls = 0;
        preferences.busyGuard = [&guardCalls, guard] {
            ++guardCalls;
            return guard;
        };
        // "none" is unknown, so the call fails without asking the guard and leaves "Unknown update
        // preference" behind. The spy is created afterwards, so that signal is not counted.
        if (!staleError.isEmpty()) // leave an error behind
            QVERIFY(!preferences.selectSource("none"));

        QSignalSpy changed(&preferences, &UpdatePreferences::changed);
        QCOMPARE(preferences.selectSource(value), result);
        QCOMPARE(preferences.source(), source);
        QCOMPARE(preferences.error(), error);
        QCOMPARE(changed.count(), emitted);
        // The guard is asked only right before something would be stored.
        QCOMPARE(guardCalls, guardAsked ? 1 : 0);
        // What is stored is what a new instance reads.
        QCOMPARE(UpdatePreferences().source(), source);
        // Even a failed or no-op selection must not drop unrelated members from the stored
        // document.
        QCOMPARE(FrontendDocumentStore().read("updates/preferences")["keep"], QJsonValue(1));
    }

    // A write removes the appChannel and coreChannel members but keeps unrelated ones such as
    // "other".
    void obsoleteMembersGoOnWrite()
    {
        store("updates/preferences", QJsonObject{{"source", "backup"}, {"appChannel", "beta"}, {"coreChannel", "beta"},
                                                 {"other", "kept"}});
        UpdatePreferences preferences;
        QVERIFY(preferences.selectSource("github"));
        QCOMPARE(FrontendDocumentStore().read("updates/preferences"),
                 (QJsonObject{{"source", "github"}, {"other", "kept"}}));
    }

    void storeFailures()
    {
        // The configuration root is a file: the store can be neither read nor written.
        QVERIFY(testkit::writeFile(m_configRoot->filePath("file"), "x"));
        qputenv("ORVANEL_CONFIG_ROOT", m_configRoot->filePath("file").toUtf8());
        // The backup variables are set so validation passes and the failure can only come from the
        // store write.
        setEnvironment({"ORVANEL_BACKUP_APP_UPDATE_SOURCE=/a", "ORVANEL_BACKUP_RELEASE_SOURCE=/b"});
        UpdatePreferences preferences;
        // A store that cannot be read gives the default source.
        QCOMPARE(preferences.source(), "github");
        QSignalSpy changed(&preferences, &UpdatePreferences::changed);
        QVERIFY(!preferences.selectSource("backup"));
        QCOMPARE(preferences.error(), "Cannot create frontend data directory");
        QCOMPARE(preferences.source(), "github");
        // One changed signal is emitted for the new error, and the source stays github.
        QCOMPARE(changed.count(), 1);
    }

    // The rows fix the lookup order. A github feed uses a non-empty ORVANEL_RELEASE_SOURCE, then
    // "sources", then "localSources" under "primary/stable" in updates/core, then the resource's
    // github feed. A github app reads "github/stable" in updates/app. Backup uses only the BACKUP_
    // variables and the "backup/stable" entries. Artifacts come only from variables. Any other
    // kind reads as feed, and an unknown preference gives "".
    void sourceFor_data()
    {
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QJsonObject>("app");  // "updates/app"
        QTest::addColumn<QJsonObject>("core"); // "updates/core"
        QTest::addColumn<QString>("expected");
        const QJsonObject builtIn = builtInSources();
        const QString githubFeed = builtIn["github"]["feed"].toString();
        const QString githubApp = builtIn["github"]["app"].toString();
        const auto sources = [](const char *member, const char *key, const char *value) {
            return QJsonObject{{member, QJsonObject{{key, value}}}};
        };
        // Holds both a recorded and a local entry, so rows using it show that "sources" wins over
        // "localSources".
        QJsonObject both = sources("sources", "primary/stable", "/recorded");
        both["localSources"] = QJsonObject{{"primary/stable", "/local"}};

        QTest::newRow("feed from the variable")
            << "github" << "feed" << Environment{"ORVANEL_RELEASE_SOURCE=/env"} << QJsonObject() << both << "/env";
        QTest::newRow("feed from sources") << "github" << "feed" << Environment() << QJsonObject() << both << "/recorded";
        // An empty string in "sources" counts as absent and falls through to "localSources".
        QTest::newRow("feed from localSources")
            << "github" << "feed" << Environment() << QJsonObject()
            << QJsonObject{{"sources", QJsonObject{{"primary/stable", ""}}}, {"localSources", QJsonObject{{"primary/stable", "/local"}}}}
            << "/local";
        QTest::newRow("feed from the resource") << "github" << "feed" << Environment() << QJsonObject() << QJsonObject()
                                                << githubFeed;
        // The feed scope is "primary/stable", not "github/stable", even when the preference is
        // github.
        QTest::newRow("feed ignores the github key")
            << "github" << "feed" << Environment() << QJsonObject() << sources("sources", "github/stable", "/wrong")
            << githubFeed;
        // The feed reads only updates/core and never updates/app.
        QTest::newRow("feed ignores updates/app") << "github" << "feed" << Environment()
                                                  << sources("sources", "primary/stable", "/wrong") << QJsonObject()
                                                  << githubFeed;
        QTest::newRow("empty variable is ignored")
            << "github" << "feed" << Environment{"ORVANEL_RELEASE_SOURCE="} << QJsonObject() << both << "/recorded";
        QTest::newRow("app from the variable") << "github" << "app" << Environment{"ORVANEL_APP_UPDATE_SOURCE=/env"}
                                               << sources("sources", "github/stable", "/recorded") << QJsonObject() << "/env";
        QTest::newRow("app from github/stable") << "github" << "app" << Environment()
                                                << sources("sources", "github/stable", "/recorded") << QJsonObject()
                                                << "/recorded";
        QTest::newRow("app ignores primary/stable") << "github" << "app" << Environment()
                                                    << sources("sources", "primary/stable", "/wrong") << QJsonObject()
                                                    << githubApp;
        // Backup reads "localSources" as well, here under "backup/stable" in updates/app.
        QTest::newRow("backup app from backup/stable") << "backup" << "app" << Environment()
                                                       << sources("localSources", "backup/stable", "/local") << QJsonObject()
                                                       << "/local";
        QTest::newRow("backup feed from backup/stable") << "backup" << "feed" << Environment() << QJsonObject()
                                                        << sources("sources", "backup/stable", "/recorded") << "/recorded";
        // Backup takes its own artifact variable and ignores the primary one.
        QTest::newRow("backup variable") << "backup" << "artifacts"
                                         << Environment{"ORVANEL_BACKUP_CORE_ARTIFACT_SOURCE=/mirror",
                                                        "ORVANEL_CORE_ARTIFACT_SOURCE=/wrong"}
                                         << QJsonObject() << QJsonObject() << "/mirror";
        // With no backup variable and nothing stored the result is "": the primary variable is not
        // borrowed, and the resource's backup members are empty.
        QTest::newRow("backup unset") << "backup" << "app" << Environment{"ORVANEL_APP_UPDATE_SOURCE=/wrong"}
                                      << QJsonObject() << QJsonObject() << "";
        // Artifacts ignore every stored scope in both documents; with no variable they get the
        // resource's empty artifacts member.
        QTest::newRow("artifacts never read the store")
            << "github" << "artifacts" << Environment()
            << sources("sources", "github/stable", "/wrong")
            << QJsonObject{{"sources", QJsonObject{{"primary/stable", "/wrong"}, {"github/stable", "/wrong"}}}} << "";
        QTest::newRow("other kinds read as feed")
            << "github" << "news" << Environment{"ORVANEL_RELEASE_SOURCE=/env"} << QJsonObject() << QJsonObject() << "/env";
        // An unknown preference yields "" even when the matching variable and stored sources
        // exist.
        QTest::newRow("unknown preference, variables set")
            << "primary" << "feed" << Environment{"ORVANEL_RELEASE_SOURCE=/env"} << QJsonObject() << both << "";
        QTest::newRow("unknown preference in other case")
            << "GitHub" << "app" << Environment{"ORVANEL_APP_UPDATE_SOURCE=/env"} << QJsonObject() << QJsonObject() << "";
    }

    // sourceFor is static and reads the environment and the store at call time. An empty object
    // skips the write, so that document stays absent.
    void sourceFor()
    {
        QFETCH(QString, preference);
        QFETCH(QString, kind);
        QFETCH(Environment, environment);
        QFETCH(QJsonObject, app);
        QFETCH(QJsonObject, core);
        QFETCH(QString, expected);
        setEnvironment(environment);
        if (!app.isEmpty())
            store("updates/app", app);
        if (!core.isEmpty())
            store("updates/core", core);
        QCOMPARE(UpdatePreferences::sourceFor(preference, kind), expected);
    }

    // The release feed and the application updater record a chosen source through one writer:
    // into "sources" of their document, beside what the document holds, where sourceFor reads it.
    void recordSource_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QJsonObject>("before");
        QTest::addColumn<QJsonObject>("after");

        // Shows that recording into updates/app keeps an unrelated "pending" member.
        const QJsonObject pending{{"pending", QJsonObject{{"version", "2.0.0"}}}};
        // kind picks the document: feed writes updates/core and app writes updates/app. The
        // preference column is used only for the read-back through sourceFor.
        QTest::newRow("feed, primary") << "feed" << "primary/stable" << "github" << "updates/core" << QJsonObject()
                                       << QJsonObject{{"sources", QJsonObject{{"primary/stable", "/chosen"}}}};
        QTest::newRow("feed, beside another scope and the local sources")
            << "feed" << "primary/stable" << "github" << "updates/core"
            << QJsonObject{{"sources", QJsonObject{{"primary/stable", "/old"}, {"backup/stable", "/backup"}}},
                           {"localSources", QJsonObject{{"primary/stable", "/local"}}}}
            << QJsonObject{{"sources", QJsonObject{{"primary/stable", "/chosen"}, {"backup/stable", "/backup"}}},
                           {"localSources", QJsonObject{{"primary/stable", "/local"}}}};
        // The scope is written as given; recordSource does not derive it from any preference.
        QTest::newRow("feed, backup") << "feed" << "backup/stable" << "backup" << "updates/core" << QJsonObject()
                                      << QJsonObject{{"sources", QJsonObject{{"backup/stable", "/chosen"}}}};
        QTest::newRow("app, beside the pending update") << "app" << "github/stable" << "github" << "updates/app"
                                                        << pending
                                                        << QJsonObject{{"pending", pending["pending"]},
                                                                       {"sources", QJsonObject{{"github/stable", "/chosen"}}}};
        // A "sources" member that is not an object is replaced by an object holding only the new
        // entry.
        QTest::newRow("app, a sources member of another type")
            << "app" << "github/stable" << "github" << "updates/app" << QJsonObject{{"sources", "text"}}
            << QJsonObject{{"sources", QJsonObject{{"github/stable", "/chosen"}}}};
    }

    void recordSource()
    {
        QFETCH(QString, kind);
        QFETCH(QString, scope);
        QFETCH(QString, preference);
        QFETCH(QString, document);
        QFETCH(QJsonObject, before);
        QFETCH(QJsonObject, after);
        if (!before.isEmpty())
            store(document, before);

        QString error;
        // qPrintable(error) puts recordSource's message into the failure report if it returns
        // false.
        QVERIFY2(UpdatePreferences::recordSource(kind, scope, "/chosen", &error), qPrintable(error));
        QCOMPARE(FrontendDocumentStore().read(document), after);
        // Round trip: init cleared every variable, so sourceFor can only find "/chosen" in the
        // entry just recorded.
        QCOMPARE(UpdatePreferences::sourceFor(preference, kind), "/chosen");
    }

    // Uses the same file-as-root setup as storeFailures; recordSource returns false and reports
    // the store's message through the out parameter.
    void recordSourceStoreFailure()
    {
        QVERIFY(testkit::writeFile(m_configRoot->filePath("file"), "x"));
        qputenv("ORVANEL_CONFIG_ROOT", m_configRoot->filePath("file").toUtf8());
        QString error;
        QVERIFY(!UpdatePreferences::recordSource("feed", "primary/stable", "/chosen", &error));
        QCOMPARE(error, "Cannot create frontend data directory");
    }

    // A store that cannot be read resolves as one without recorded sources.
    void unreadableStoreFallsBackToTheResource()
    {
        // 4096 bytes of 'x' at orvanel.db is not a readable store. sourceFor quietly falls back to
        // the resource, while the constructor sets an error but still reads github.
        QVERIFY(testkit::writeFile(m_configRoot->filePath("orvanel.db"), QByteArray(4096, 'x')));
        QCOMPARE(UpdatePreferences::sourceFor("github", "feed"), builtInSources().value("github").toObject().value("feed").toString());
        const UpdatePreferences preferences;
        QVERIFY(!preferences.error().isEmpty());
        QCOMPARE(preferences.source(), "github");
    }

    // The channel is "<platform>-<architecture>-stable". Windows becomes "win", x86_64 becomes
    // "x64" and i386 becomes "x86", while other names pass through, e.g. linux with riscv64 gives
    // "linux-riscv64-stable".
    void updateChannel_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("architecture");
        QTest::addColumn<QString>("channel");
        QTest::newRow("linux x86_64") << "linux" << "x86_64" << "linux-x64-stable";
        QTest::newRow("windows x86_64") << "windows" << "x86_64" << "win-x64-stable";
        QTest::newRow("windows i386") << "windows" << "i386" << "win-x86-stable";
        QTest::newRow("windows arm64") << "windows" << "arm64" << "win-arm64-stable";
        QTest::newRow("linux riscv64") << "linux" << "riscv64" << "linux-riscv64-stable";
    }

    void updateChannel()
    {
        QFETCH(QString, platform);
        QFETCH(QString, architecture);
        QFETCH(QString, channel);
        QCOMPARE(UpdatePreferences::updateChannelFor(platform, architecture), channel);
    }

    // The channel is checked only on x86_64 hosts, where the expected platform part is "linux".
    void thisHost()
    {
        const UpdatePreferences preferences;
        if (QSysInfo::currentCpuArchitecture() == u"x86_64")
            QCOMPARE(preferences.updateChannel(), "linux-x64-stable");
        // Not tied to ORVANEL_TEST_BUILD: no build of this program hides the update page's checks.
        QVERIFY(!UpdatePreferences::testBuild());
        // With every variable cleared by init, the backup option is reported hidden.
        QVERIFY(!preferences.backupOptionVisible());
    }

    // What QML reads.
    void qmlInterface()
    {
        UpdatePreferences preferences;
        QCOMPARE(preferences.property("source").toString(), "github");
        QCOMPARE(preferences.property("error").toString(), "");
        QCOMPARE(preferences.property("testBuild").toBool(), false);
        QCOMPARE(preferences.property("backupOptionVisible").toBool(), false);
        bool accepted = true;
        // Calling by name through the meta-object checks that selectSource is invokable from QML.
        // accepted starts true, so the next check proves the call returned false.
        QVERIFY(QMetaObject::invokeMethod(&preferences, "selectSource", Q_RETURN_ARG(bool, accepted), Q_ARG(QString, "nope")));
        QVERIFY(!accepted);
        QCOMPARE(preferences.property("error").toString(), "Unknown update preference");
    }
};

// Generates main with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_UpdatePreferences)
#include "tst_updatepreferences.moc"
