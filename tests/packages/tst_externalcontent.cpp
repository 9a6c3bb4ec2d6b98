// External content through what the pages use: inspect, preview, register, relocate and remove,
// with the mock core installed as the system's core and asked through its helper or its service.
#include "packages/contentidentity.h"
#include "packages/externalcontent.h"
#include "packages/manageddirectories.h"
#include "packages/registry.h"

#include "storage/frontenddocumentstore.h"
#include "mockcorepackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

using namespace orvanel;
using namespace orvanel::packages;
using mocktest::MockEnvironment;

namespace {

// Bounds every wait on a probe in this file: the polling in finished, the interruption thread's
// wait for the probe to start, and the wait before destruction in oneProbeAtATime. A probe that
// never ends then fails the test instead of hanging the run.
constexpr int kProbeWaitMs = 60000; // only reached when something is wrong

// Builds the identity that the mock core reads back and reports for a content folder. The
// probeRefusals rows change one member at a time to make an identity invalid: formatVersion,
// systemId, mediaKey or source.
QJsonObject identityOf(const QString &gameId, const QString &mediaKey)
{
    return QJsonObject{{"formatVersion", 1},       {"source", "external"},  {"systemId", "igspc"},
                       {"gameId", gameId},         {"nativeGameId", "ext"}, {"mediaKey", mediaKey},
                       {"coreId", "orvanel.igspc"}, {"name", "External game"}};
}

} // namespace

// A fresh fixture is built by init and torn down by cleanup around every test function. So each
// test starts with an empty work folder, library, configuration root and process record.
class tst_ExternalContent : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    // Collects what the mock processes record, through the ORVANEL_MOCK_RECORD variable set in
    // init. probeStarts reads its "start" lines and its IDENTIFY_MEDIA requests.
    std::unique_ptr<mocktest::MockRecordLog> m_record;
    // Holds the environment variables for the test and tracks the processes it started. cleanup
    // requires allGone, and interruptedProbe kills the last entry of startedProcesses.
    std::unique_ptr<MockEnvironment> m_environment;
    // Places packages into the work folder's "library", which is the same folder m_registry reads.
    // After every place the registry must be reloaded before it sees the package.
    std::unique_ptr<mockpackage::PlacedLibrary> m_library;
    std::unique_ptr<Registry> m_registry;
    // Set by installCore to the folder the mock core was placed in. Tests derive the core's
    // runtime and bin paths from it, for example to report a work directory inside the library.
    QString m_corePath;

    QString path(const QString &relative) const { return m_work->filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }

    // A folder of game content the mock core identifies as the given identity.
    void writeContent(const QString &folder, const QJsonObject &identity)
    {
        QVERIFY(testkit::writeFile(path(folder + "/mock-identity.json"), testkit::compact(identity)));
    }

    // The flag chooses how the core is asked: false for the helper process, true for the service.
    // The reload lets the registry, and so ExternalContent, find the new core.
    void installCore(bool service)
    {
        m_corePath = m_library->place(mockpackage::mockCorePackage({.service = service}));
        m_registry->reload();
    }

    // Only limits.service.exitWaitMs is changed, to 3000 ms. The other probe limits keep the
    // defaults of a default-constructed ExternalProbeLimits.
    std::unique_ptr<ExternalContent> makeContent()
    {
        auto content = std::make_unique<ExternalContent>(m_registry.get());
        ExternalProbeLimits limits;
        limits.service.exitWaitMs = 3000;
        content->setProbeLimits(limits);
        return content;
    }

    // Waits for the probe that is running to finish.
    static bool finished(const ExternalContent &content)
    {
        // Polls busy every 10 ms with QTest::qWait, which keeps the event loop running so the
        // probe's result can reach the object. It returns false if the object is still busy after
        // kProbeWaitMs.
        QElapsedTimer clock;
        clock.start();
        while (content.busy() && clock.elapsed() < kProbeWaitMs)
            QTest::qWait(10);
        return !content.busy();
    }

    // Registers the content of the folder through inspect and installPreview.
    void registerContent(ExternalContent &content, const QString &folder)
    {
        // Both steps run a probe, and each must finish without an error before the next begins.
        // After this the folder's identity is stored as registered.
        content.inspect(url(folder), "igspc");
        QVERIFY(finished(content));
        QCOMPARE(content.error(), QString());
        content.installPreview();
        QVERIFY(finished(content));
        QCOMPARE(content.error(), QString());
    }

    // Counts probes made in either way of asking. The helper shows up as a started process whose
    // first argument is --orvanel-probe-external; the service shows up as an IDENTIFY_MEDIA
    // request. For example, one inspect followed by installPreview with either core counts 2, as
    // inspectThenRegister checks.
    int probeStarts() const
    {
        int starts = 0;
        for (const QJsonObject &start : m_record->lines("start"))
            starts += start["arguments"].toArray().first().toString() == "--orvanel-probe-external";
        return starts + int(m_record->requests("IDENTIFY_MEDIA").size());
    }

private slots:
    // Points the mock record, the configuration root and XDG_RUNTIME_DIR into the work folder. The
    // configuration root also holds the FrontendDocumentStore data that unreadableStore corrupts.
    // It writes media/ext, which most tests inspect.
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_record = std::make_unique<mocktest::MockRecordLog>();
        m_environment = std::make_unique<MockEnvironment>(
            std::initializer_list<std::pair<const char *, QByteArray>>{
                {"ORVANEL_MOCK_RECORD", m_record->variable()}, {"ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config"))},
                // The service clients' private folders go here, to be seen gone.
                {"XDG_RUNTIME_DIR", QFile::encodeName(m_work->path())}});
        m_library = std::make_unique<mockpackage::PlacedLibrary>(path("library"));
        m_registry = std::make_unique<Registry>(path("library"));
        writeContent("media/ext", identityOf("igspc.ext", "rev-1"));
    }

    // The two checks run before anything is torn down, so a test that leaves a process or a
    // service folder behind fails. Teardown then goes in the reverse order of init.
    void cleanup()
    {
        QVERIFY(m_environment->allGone());
        QVERIFY(QDir(path("orvanel")).isEmpty()); // no service left its private folder behind
        m_registry.reset();
        m_library.reset();
        m_environment.reset();
        m_record.reset();
        m_work.reset();
    }

    // Every check in inspectThenRegister runs once with the helper core and once with the service
    // core.
    void inspectThenRegister_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("helper") << false;
        QTest::newRow("service") << true;
    }

    void inspectThenRegister()
    {
        QFETCH(bool, service);
        installCore(service);
        const auto content = makeContent();
        QSignalSpy changed(content.get(), &ExternalContent::changed);

        content->inspect(url("media/ext"), "igspc");
        // busy is already true on return, so the probe runs in the background and finished is
        // needed before reading its result.
        QVERIFY(content->busy());
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), QString());
        QJsonObject expected = identityOf("igspc.ext", "rev-1");
        expected.insert("workDirectory", path("media/ext"));
        // The preview is the identity the core reported plus workDirectory, the folder inspected,
        // and existing false, because neither a registration nor a package has this game yet.
        QVariantMap preview = expected.toVariantMap();
        preview.insert("existing", false);
        QCOMPARE(content->preview(), preview);
        QVERIFY(content->entries().isEmpty());
        QVERIFY(changed.size() >= 3); // cleared, busy, finished

        // Registering asks the core again, and keeps what it says now.
        writeContent("media/ext", [] {
            QJsonObject identity = identityOf("igspc.ext", "rev-1");
            identity.insert("name", "Renamed by the core");
            return identity;
        }());
        content->installPreview();
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), QString());
        QVERIFY(content->preview().isEmpty());
        QCOMPARE(probeStarts(), 2);
        expected.insert("name", "Renamed by the core");
        QCOMPARE(content->registeredGames(), (QJsonObject{{"igspc.ext", expected}}));
        // The stored document under kExternalContentKey carries formatVersion 1 at its top level.
        QCOMPARE(FrontendDocumentStore().read(kExternalContentKey)["formatVersion"], QJsonValue(1));

        // An entry is the stored identity plus id, available, active and directoryUrl. Here
        // directoryUrl is the registered folder itself, since media/ext is a directory.
        QVariantMap entry = expected.toVariantMap();
        entry.insert("id", "igspc.ext");
        entry.insert("available", true);
        entry.insert("active", true);
        entry.insert("directoryUrl", url("media/ext").toString());
        QCOMPARE(content->entries(), QVariantList{entry});
    }

    void registeredGameIsPreviewedAsExisting()
    {
        installCore(false);
        const auto content = makeContent();
        registerContent(*content, "media/ext");

        content->inspect(url("media/ext"), "igspc");
        QVERIFY(finished(*content));
        QCOMPARE(content->preview().value("existing"), QVariant(true));
        // Refused at once with no probe: there is no finished wait, and busy is already false.
        content->installPreview();
        QCOMPARE(content->error(), "This game is already registered; manage its source from the system page");
        QVERIFY(!content->busy());

        // So is a game installed as a package.
        writeContent("media/packaged", identityOf("igspc.ab-cd", "rev-1"));
        // A package placed as ab_cd makes the identity igspc.ab-cd count as existing, although no
        // external registration names it.
        m_library->place(mockpackage::gamePackage("ab_cd"));
        m_registry->reload();
        content->inspect(url("media/packaged"), "igspc");
        QVERIFY(finished(*content));
        QCOMPARE(content->preview().value("existing"), QVariant(true));
    }

    void relocate()
    {
        installCore(false);
        const auto content = makeContent();
        registerContent(*content, "media/ext");

        // The same game and revision at another place replaces the registration.
        writeContent("moved/ext", identityOf("igspc.ext", "rev-1"));
        // Same gameId and mediaKey at a new folder: the stored workDirectory moves there. The
        // cases that follow keep that registration unchanged.
        content->relocate("igspc.ext", url("moved/ext"));
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), QString());
        QCOMPARE(content->registeredGames()["igspc.ext"].toObject()["workDirectory"].toString(), path("moved/ext"));

        writeContent("other/game", identityOf("igspc.other", "rev-1"));
        // A different gameId, or the same game with a different mediaKey, is refused after the
        // probe finishes.
        content->relocate("igspc.ext", url("other/game"));
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), "The selected content belongs to a different game");

        writeContent("other/revision", identityOf("igspc.ext", "rev-2"));
        content->relocate("igspc.ext", url("other/revision"));
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), "A different media revision already owns this game identity");

        // An unregistered id is refused without a probe, so the error is there without waiting.
        content->relocate("igspc.unknown", url("moved/ext"));
        QCOMPARE(content->error(), "External game is not registered");
        QCOMPARE(content->registeredGames()["igspc.ext"].toObject()["workDirectory"].toString(), path("moved/ext"));
    }

    // What the core says is checked again when it is stored: a content path it reports inside the
    // library, and a game that has meanwhile been installed as a package, are refused.
    void persistRefusals()
    {
        installCore(false);
        const auto content = makeContent();
        registerContent(*content, "media/ext");

        QJsonObject inside = identityOf("igspc.ext", "rev-1");
        // The folder chosen, "elsewhere", is outside the library, but the workDirectory the core
        // reports lies inside the placed core. The check on storing uses the reported path.
        inside.insert("workDirectory", m_corePath + "/bin");
        writeContent("elsewhere", inside);
        content->relocate("igspc.ext", url("elsewhere"));
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), "Managed package files cannot be registered as external media");

        // Placing package "ext" makes igspc.ext packaged after it was registered. Relocating to
        // its own registered folder is then refused, and the registration keeps media/ext.
        m_library->place(mockpackage::gamePackage("ext"));
        m_registry->reload();
        content->relocate("igspc.ext", url("media/ext"));
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), "This game is already installed as a package");
        QCOMPARE(content->registeredGames()["igspc.ext"].toObject()["workDirectory"].toString(), path("media/ext"));
    }

    void importGuard()
    {
        installCore(false);
        const auto content = makeContent();
        registerContent(*content, "media/ext");
        QStringList asked;
        // Any non-empty string returned refuses the operation and becomes the error. The hook is
        // called with the system id.
        content->importGuard = [&](const QString &system) {
            asked.append(system);
            return QStringLiteral("Wait for the current installation or update");
        };

        writeContent("media/second", identityOf("igspc.second", "rev-1"));
        content->inspect(url("media/second"), "igspc");
        QVERIFY(finished(*content));
        // inspect does not consult the guard; installPreview and remove do, which gives the two
        // "igspc" calls recorded in asked.
        QCOMPARE(content->error(), QString()); // a preview changes nothing
        content->installPreview();
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), "Wait for the current installation or update");

        content->remove("igspc.ext");
        QCOMPARE(content->error(), "Wait for the current installation or update");
        QCOMPARE(asked, QStringList({"igspc", "igspc"}));
        QCOMPARE(content->registeredGames().keys(), QStringList{"igspc.ext"});
    }

    void removeAndClear()
    {
        installCore(false);
        const auto content = makeContent();
        registerContent(*content, "media/ext");
        QSignalSpy changed(content.get(), &ExternalContent::changed);

        // Removing an id that is not registered emits no changed; removing a registered one emits
        // exactly one.
        content->remove("igspc.unknown");
        QCOMPARE(changed.size(), 0);
        content->remove("igspc.ext");
        QCOMPARE(changed.size(), 1);
        QVERIFY(content->registeredGames().isEmpty());
        QVERIFY(content->entries().isEmpty());

        // A non-local URL is refused synchronously, with no probe to wait for.
        content->inspect(QUrl("https://example.com/game.img"), "igspc");
        QVERIFY(!content->error().isEmpty());
        content->inspect(url("media/ext"), "igspc");
        QVERIFY(finished(*content));
        QVERIFY(!content->preview().isEmpty());
        content->clearPreview();
        QVERIFY(content->preview().isEmpty());
        QCOMPARE(content->error(), QString());
    }

    void probeRefusals_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<QString>("content"); // a folder below the work folder
        QTest::addColumn<QJsonObject>("identity"); // written into it; empty for none
        QTest::addColumn<QString>("message");

        const QJsonObject valid = identityOf("igspc.ext", "rev-1");
        QJsonObject format2 = valid;
        format2.insert("formatVersion", 2);
        QJsonObject otherSystem = valid;
        otherSystem.insert("systemId", "konami-viper");
        QJsonObject emptyKey = valid;
        emptyKey.insert("mediaKey", "");
        QJsonObject packaged = valid;
        packaged.insert("source", "package");

        // Each refusal is listed once per way of asking. Only the hang and flood messages differ
        // between helper and service.
        for (const bool service : {false, true}) {
            const char *mode = service ? "service: " : "helper: ";
            // No identity is written, so the mock core's own refusal text is expected to come
            // through unchanged as the error.
            QTest::addRow("%scontent it does not know", mode) << service << QByteArray() << "media/unknown" << QJsonObject()
                                                              << "mock core: content not recognised";
            QTest::addRow("%sa silent refusal", mode) << service << QByteArray("probe-silent-fail") << "media/new" << valid
                                                      << "Core could not identify this content";
            QTest::addRow("%sformat 2", mode) << service << QByteArray() << "media/new" << format2
                                              << "Core returned an invalid content identity";
            QTest::addRow("%sanother system", mode) << service << QByteArray() << "media/new" << otherSystem
                                                    << "Core returned an invalid content identity";
            QTest::addRow("%san empty media key", mode) << service << QByteArray() << "media/new" << emptyKey
                                                        << "Core returned an invalid content identity";
            QTest::addRow("%sa source other than external", mode) << service << QByteArray() << "media/new" << packaged
                                                                  << "Core returned an invalid content identity";
            QTest::addRow("%sa hang", mode) << service << QByteArray("probe-hang") << "media/new" << valid
                                            << (service ? "Core service timed out" : "Content probe timed out");
            QTest::addRow("%sa flood", mode) << service << QByteArray("probe-flood") << "media/new" << valid
                                             << (service ? "Service metadata exceeds limit" : "Content probe output exceeds limit");
        }
    }

    void probeRefusals()
    {
        QFETCH(bool, service);
        QFETCH(QByteArray, flags);
        QFETCH(QString, content);
        QFETCH(QJsonObject, identity);
        QFETCH(QString, message);
        installCore(service);
        // The folder is created even when no identity is written. The refusal then comes from the
        // core and not from the check that the source exists.
        QVERIFY(QDir().mkpath(path(content)));
        if (!identity.isEmpty())
            writeContent(content, identity);
        // The flags make the mock core misbehave on purpose: fail silently, hang or flood its
        // output.
        m_environment->set("ORVANEL_MOCK_BEHAVIOUR", flags);

        const auto external = makeContent();
        ExternalProbeLimits limits;
        // Long enough for a flood to reach its limit on a busy machine.
        limits.probeMs = 3000;
        limits.service.exitWaitMs = 3000;
        external->setProbeLimits(limits);
        external->inspect(url(content), "igspc");
        QVERIFY(finished(*external));
        QCOMPARE(external->error(), message);
        QVERIFY(external->preview().isEmpty());
    }

    // Refusals before any core is asked.
    void beforeTheProbe_data()
    {
        // A source starting with "url:" is passed on as a URL after that prefix; any other source
        // is a path below the work folder.
        QTest::addColumn<QString>("source");    // below the work folder; "url:" for a URL as it is
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("message");
        const QString managed = "Managed package files cannot be registered as external media";
        QTest::newRow("not a local file") << "url:https://example.com/game.img" << "igspc"
                                          << "Choose an existing local file or directory";
        QTest::newRow("nothing there") << "media/none" << "igspc" << "Choose an existing local file or directory";
        QTest::newRow("inside the library") << "library/objects" << "igspc" << managed;
        QTest::newRow("the library root") << "library" << "igspc" << managed;
        QTest::newRow("inside the game installation directory") << "games/objects/x" << "igspc" << managed;
        QTest::newRow("inside a game's storage root") << "storage/inside" << "igspc" << managed;
        QTest::newRow("no core for the system") << "media/ext" << "konami-viper"
                                                << "Install the matching core before importing media";
    }

    void beforeTheProbe()
    {
        QFETCH(QString, source);
        QFETCH(QString, system);
        QFETCH(QString, message);
        installCore(false);
        // These folders must exist, because a path that does not exist never counts as inside a
        // managed folder.
        QVERIFY(QDir().mkpath(path("library/objects")) && QDir().mkpath(path("games/objects/x"))
                && QDir().mkpath(path("storage/inside")));
        QString error;
        // Records path("games") as the confirmed game installation directory, the third kind of
        // managed folder besides the library and a game's storage root.
        QVERIFY(FrontendDocumentStore().update("storage/game-installation", [this](QJsonObject &document) {
            document.insert("directory", path("games"));
            document.insert("confirmed", true);
        }, &error));
        // Placing a game package with path("storage") as its storage root makes that folder a
        // game's storage root.
        m_library->place(mockpackage::gamePackage("ab_cd"), path("storage"));
        m_registry->reload();
        QCOMPARE(m_registry->error(), QString());

        const auto content = makeContent();
        content->inspect(source.startsWith("url:") ? QUrl(source.mid(4)) : url(source), system);
        // Each refusal comes before any core is asked: the object is not busy and no process start
        // was recorded.
        QVERIFY(!content->busy());
        QCOMPARE(content->error(), message);
        QCOMPARE(m_record->lines("start").size(), 0);
    }

    void unavailableCore()
    {
        installCore(false);
        QFile runtime(m_corePath + "/bin/runtime");
        // Dropping the runtime's execute permission makes the core count as unavailable, and
        // inspect refuses it without starting anything.
        QVERIFY(runtime.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        const auto content = makeContent();
        content->inspect(url("media/ext"), "igspc");
        QVERIFY(!content->busy());
        QCOMPARE(content->error(), "Installed core is unavailable");
    }

    void coreThatCannotStart()
    {
        installCore(false);
        const QString runtime = m_corePath + "/bin/runtime";
        // The runtime keeps its execute bit but is not a program, so starting the probe fails.
        // size() > 50 checks that a reason follows the fixed prefix.
        QVERIFY(testkit::writeFile(runtime, "not a program"));
        QVERIFY(QFile::setPermissions(runtime, QFile::permissions(runtime) | QFile::ExeOwner));
        const auto content = makeContent();
        content->inspect(url("media/ext"), "igspc");
        QVERIFY(finished(*content));
        QVERIFY2(content->error().startsWith("Cannot start the installed core's content probe: ") && content->error().size() > 50,
                 qPrintable(content->error()));
    }

    // A stop (the object going away) ends a probe at once, in either way of asking; a core killed
    // mid-probe is a failed probe.
    void interruptedProbe_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("killed"); // with SIGKILL, else stopped
        QTest::addColumn<QString>("message"); // how the failure begins
        QTest::newRow("helper stopped") << false << false << "Import cancelled";
        QTest::newRow("service stopped") << true << false << "Import cancelled";
        QTest::newRow("helper killed") << false << true << "Core could not identify this content";
        QTest::newRow("service killed") << true << true << "Core service exited: ";
    }

    // Calls probeExternalContent directly with a stop token. A std::jthread waits until
    // probeStarts shows the probe reached the core, then either kills the core or requests a stop.
    // The jthread joins when the test returns.
    void interruptedProbe()
    {
        QFETCH(bool, service);
        QFETCH(bool, killed);
        QFETCH(QString, message);
        installCore(service);
        m_environment->set("ORVANEL_MOCK_BEHAVIOUR", "probe-hang");
        std::stop_source stop;
        std::jthread interruption([&] {
            for (int waited = 0; waited < kProbeWaitMs && probeStarts() == 0; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (killed) // the core at work is the last one started (after a service's descriptor probe)
                ::kill(pid_t(m_environment->startedProcesses().last()), SIGKILL);
            else
                stop.request_stop();
        });
        QElapsedTimer clock;
        clock.start();
        // failureOf returns the message of whatever the probe threw; the row's message only has to
        // be its start.
        const QString failure = testkit::failureOf([&] {
            probeExternalContent(m_corePath + "/bin/runtime", "igspc", path("media/ext"), m_corePath + "/bin",
                                 stop.get_token());
        });
        QVERIFY2(failure.startsWith(message), qPrintable(failure));
        // A stop or kill must end the probe well before its own limits would.
        QVERIFY2(clock.elapsed() < 30000, "the interruption was waited out");
    }

    void insideManagedFolders()
    {
        // library2 and LIBRARY share a prefix or letters with library. They test that only real
        // containment counts, not matching text.
        QVERIFY(QDir().mkpath(path("library/objects/a")) && QDir().mkpath(path("library2")) && QDir().mkpath(path("LIBRARY"))
                && QDir().mkpath(path("games/x")) && QDir().mkpath(path("storage/y")));
        // A symbolic link that resolves into the library counts as inside it.
        QVERIFY(QFile::link(path("library/objects"), path("link-into-library")));
        m_library->place(mockpackage::gamePackage("ab_cd"), path("storage"));
        m_registry->reload();
        QString error;
        QVERIFY(FrontendDocumentStore().update("storage/game-installation",
                                               [this](QJsonObject &document) { document.insert("directory", path("games")); },
                                               &error));

        QVERIFY(isInsideDirectory(*m_registry, path("library")));
        QVERIFY(isInsideDirectory(*m_registry, path("library/objects/a")));
        QVERIFY(isInsideDirectory(*m_registry, path("link-into-library")));
        QVERIFY(isInsideDirectory(*m_registry, path("games/x")));
        QVERIFY(isInsideDirectory(*m_registry, path("storage/y")));
        QVERIFY(!isInsideDirectory(*m_registry, path("library2")));
        QVERIFY(!isInsideDirectory(*m_registry, path("LIBRARY"))); // letter case makes another folder here
        QVERIFY(!isInsideDirectory(*m_registry, path("library/none"))); // what does not exist is nowhere
        QVERIFY(!isInsideDirectory(*m_registry, path("media/ext")));
    }

    void entriesReportTheirState()
    {
        installCore(false);
        const auto content = makeContent();
        registerContent(*content, "media/ext");
        // A single file is used as content; its own bytes hold the identity for the mock core.
        QVERIFY(testkit::writeFile(path("media/disk.img"), testkit::compact(identityOf("igspc.file", "rev-1"))));
        content->inspect(url("media/disk.img"), "igspc");
        QVERIFY(finished(*content));
        content->installPreview();
        QVERIFY(finished(*content));
        QCOMPARE(content->error(), QString());
        writeContent("media/gone", identityOf("igspc.gone", "rev-1"));
        registerContent(*content, "media/gone");
        // The registered folder is deleted after registration. Its entry stays, marked unavailable
        // but still active.
        QVERIFY(QDir(path("media/gone")).removeRecursively());
        // Package "ext" now exists, so the registered igspc.ext stays listed but is no longer
        // active.
        m_library->place(mockpackage::gamePackage("ext"));
        m_registry->reload();

        QHash<QString, QVariantMap> rows;
        for (const QVariant &row : content->entries())
            rows.insert(row.toMap()["id"].toString(), row.toMap());
        QCOMPARE(rows.keys().size(), 3);
        QCOMPARE(rows["igspc.ext"]["active"], QVariant(false)); // a package is now its source
        // For file content, directoryUrl is the file's parent folder, not the file.
        QCOMPARE(rows["igspc.file"]["directoryUrl"], QVariant(url("media").toString()));
        QCOMPARE(rows["igspc.file"]["available"], QVariant(true));
        QCOMPARE(rows["igspc.gone"]["available"], QVariant(false));
        QCOMPARE(rows["igspc.gone"]["active"], QVariant(true));
    }

    void registrationsThatAreNoObject()
    {
        QString error;
        // A "games" member that is not an object is read as no registrations at all, without an
        // error.
        QVERIFY(FrontendDocumentStore().update(kExternalContentKey, [](QJsonObject &document) { document.insert("games", "x"); },
                                               &error));
        const auto content = makeContent();
        QCOMPARE(content->error(), QString());
        QVERIFY(content->registeredGames().isEmpty());
        QVERIFY(content->entries().isEmpty());
    }

    void unreadableStore()
    {
        installCore(false);
        // 4096 bytes of 'x' where the store's database is expected. The object reports a read
        // error at construction and later refuses to register anything.
        QVERIFY(testkit::writeFile(path("config/orvanel.db"), QByteArray(4096, 'x')));
        const auto content = makeContent();
        const QString readError = content->error();
        QVERIFY(!readError.isEmpty());
        QVERIFY(content->entries().isEmpty());

        content->inspect(url("media/ext"), "igspc");
        QVERIFY(finished(*content));
        content->installPreview();
        QVERIFY(finished(*content));
        QVERIFY(!content->error().isEmpty());
        QVERIFY(content->registeredGames().isEmpty());
    }

    void oneProbeAtATime_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("helper") << false;
        QTest::newRow("service") << true;
    }

    // A second inspection while one runs changes nothing; destroying the object stops the probe
    // at once and drops its result.
    void oneProbeAtATime()
    {
        QFETCH(bool, service);
        installCore(service);
        m_environment->set("ORVANEL_MOCK_BEHAVIOUR", "probe-hang");
        // The hanging core keeps the first inspection busy while the other calls are tried.
        auto content = makeContent();
        content->inspect(url("media/ext"), "igspc");
        QVERIFY(content->busy());
        QSignalSpy changed(content.get(), &ExternalContent::changed);
        // While a probe runs, inspect, clearPreview, remove and installPreview do nothing: no
        // changed signal and no error.
        content->inspect(url("media/none"), "igspc");
        content->clearPreview();
        content->remove("igspc.ext");
        content->installPreview();
        QCOMPARE(changed.size(), 0);
        QVERIFY(content->busy());
        QCOMPARE(content->error(), QString());

        // Let the probe reach the core before the object goes.
        QTRY_VERIFY_WITH_TIMEOUT(probeStarts() == 1, kProbeWaitMs);
        QElapsedTimer clock;
        clock.start();
        // Destroying the object must stop the hanging probe instead of waiting for it; the 20000
        // ms check catches a wait.
        content.reset();
        QVERIFY2(clock.elapsed() < 20000, "destruction waited for the probe");
        QCoreApplication::processEvents(); // the probe's queued answer is dropped with the object
        QVERIFY(m_environment->allGone());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with an event loop for the queued
// probe results and signals but no GUI.
QTEST_GUILESS_MAIN(tst_ExternalContent)
#include "tst_externalcontent.moc"
