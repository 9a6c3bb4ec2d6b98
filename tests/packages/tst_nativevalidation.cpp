// Native validation with the mock core as the installed and the new core, in both ways a core is
// asked: its helper command lines, and its validation service (when its manifest declares
// "service.initialization"). Packages are placed on a temporary library as installed; the package
// being validated lies in a folder of its own, as a staging folder would.
#include "packages/contentidentity.h"
#include "packages/manifest.h"
#include "packages/nativevalidation.h"
#include "packages/packageerror.h"

#include "storage/frontenddocumentstore.h"
#include "mockcorepackage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

using namespace orvanel;
using namespace orvanel::packages;
using mockpackage::CoreOptions;
using mockpackage::Package;
using mocktest::MockEnvironment;

namespace {

// The information lines of the package code while it lives.
class LogCapture
{
public:
    // Clears the shared list and installs handle(). The previous handler is kept twice: in the
    // member, for the destructor to restore, and in the static, because the static handle() has no
    // object through which to forward.
    LogCapture()
    {
        captured().clear();
        previous = qInstallMessageHandler(&LogCapture::handle);
        s_previous = previous;
    }
    // Restores the handler saved at construction. The lines stay in captured() until the next
    // LogCapture clears them.
    ~LogCapture() { qInstallMessageHandler(previous); }
    // Copying is forbidden so that only one destructor reinstalls the saved handler.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // A function-local static shared by all instances. Tests read it through an instance after
    // validation has returned.
    static QStringList &captured()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Keeps only info messages of category "orvanel.packages". Everything else goes to the
        // earlier handler, so Qt test output still appears.
        if (type == QtInfoMsg && context.category && QLatin1String(context.category) == QLatin1String("orvanel.packages"))
            captured().append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }

    QtMessageHandler previous = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

// One call to the progress callback. A default-constructed step, with an empty label and 0/0,
// stands for the initial call seen in every expected list.
struct ProgressStep {
    QString label;
    int current = 0;
    int total = 0;
    // The defaulted equality lets QCOMPARE compare whole lists of steps.
    friend bool operator==(const ProgressStep &, const ProgressStep &) = default;
};

// The content identity the mock core reads from an external game's folder.
QJsonObject identityOf(const QString &gameId, const QString &mediaKey)
{
    // The coreId here is the mock core's id. addExternalGame may override it in the registration,
    // but not in the identity file.
    return QJsonObject{{"formatVersion", 1},       {"source", "external"},  {"systemId", "igspc"},
                       {"gameId", gameId},         {"nativeGameId", "ext"}, {"mediaKey", mediaKey},
                       {"coreId", "orvanel.igspc"}};
}

Manifest parsed(const QJsonObject &manifest)
{
    // Compacts the JSON to bytes and parses those bytes as a Manifest, the same way the package
    // code receives them.
    return Manifest::parse(testkit::compact(manifest), false);
}

// Runs an action from another thread once a condition holds, as a user's cancel or a crash would
// come while a core is at work.
class WhenReady
{
public:
    // Polls ready() every 10 ms on its own thread. Once ready() holds, it waits 200 ms and runs
    // the action exactly once. Destroying the object requests a stop and joins, so if ready()
    // never held, polling simply ends when the test scope ends.
    WhenReady(std::function<bool()> ready, std::function<void()> action)
        : thread([ready = std::move(ready), action = std::move(action)](std::stop_token stop) {
            while (!stop.stop_requested()) {
                if (ready()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well into its work
                    action();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }

private:
    // Being a std::jthread, it joins in its destructor. A running action therefore always finishes
    // before the test continues.
    std::jthread thread;
};

} // namespace

// Registered so CoreOptions can be a QTest data column.
Q_DECLARE_METATYPE(mockpackage::CoreOptions)

class tst_NativeValidation : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    // Reads what the mock core wrote about its starts and requests; init points
    // ORVANEL_MOCK_RECORD at it.
    std::unique_ptr<mocktest::MockRecordLog> m_record;
    std::unique_ptr<MockEnvironment> m_environment;
    std::unique_ptr<mockpackage::PlacedLibrary> m_library;
    // Filled by the progress callback passed in validate(); init clears it.
    QList<ProgressStep> m_progress;

    QString path(const QString &relative) const { return m_work->filePath(relative); }

    // Runs validateWithCore against the placed library and records every progress call. It returns
    // the thrown failure's message, or an empty string on success.
    QString validate(const Manifest &manifest, const QString &directory, const NativeValidationLimits &limits = {},
                     std::stop_token stop = {})
    {
        return testkit::failureOf([&] {
            validateWithCore(m_library->library.root, manifest, directory, stop,
                             [this](const QString &label, int current, int total) {
                                 m_progress.append({label, current, total});
                             },
                             limits);
        });
    }

    // Stages the new version of the core in a folder of its own and validates it.
    QString validateCore(const CoreOptions &options, const NativeValidationLimits &limits = {}, std::stop_token stop = {})
    {
        const Package core = mockpackage::mockCorePackage(options);
        // The new core is staged outside the library, so the core being validated is never the
        // installed one.
        return validate(parsed(core.manifest), m_library->stage(core, path("staging/core")), limits, stop);
    }

    void registerExternal(const QString &gameId, const QJsonObject &registration)
    {
        QString error;
        // QVERIFY2 inside a helper returns only from the helper, but the failure is still
        // recorded, so the test still fails.
        QVERIFY2(FrontendDocumentStore().update(
                     kExternalContentKey,
                     [&](QJsonObject &document) {
                         // Merges into any existing "games" object, so several registrations can
                         // accumulate one after another.
                         QJsonObject games = document["games"].toObject();
                         games.insert(gameId, registration);
                         document.insert("games", games);
                         document.insert("formatVersion", 1);
                     },
                     &error),
                 qPrintable(error));
    }

    // An external game whose media folder holds the identity the mock core reports for it.
    void addExternalGame(const QString &gameId, const QString &folder, bool keepContent = true,
                         const QString &coreId = "orvanel.igspc")
    {
        // The mock core reads this identity file from the game's folder. The registration copies
        // the identity, which is what a matching probe is compared against.
        const QJsonObject identity = identityOf(gameId, "rev-1");
        QVERIFY(testkit::writeFile(path(folder + "/mock-identity.json"), testkit::compact(identity)));
        QJsonObject registration = identity;
        registration.insert("workDirectory", path(folder));
        // Overrides only the registration's coreId. A game registered for another core is then not
        // one this core is asked about.
        registration.insert("coreId", coreId);
        registerExternal(gameId, registration);
        // Removing the folder after registering leaves a registration whose content is gone.
        if (!keepContent)
            QVERIFY(QDir(path(folder)).removeRecursively());
    }

    // The arguments of every helper start of the mock core with that first argument.
    QList<QStringList> helperStarts(const QString &option) const
    {
        // Keeps the starts in the order they were recorded.
        QList<QStringList> starts;
        for (const QJsonObject &start : m_record->lines("start")) {
            QStringList arguments;
            for (const QJsonValue &argument : start["arguments"].toArray())
                arguments.append(argument.toString());
            // value(0) is empty for a start without arguments, so such a start is never counted.
            if (arguments.value(0) == option)
                starts.append(arguments);
        }
        return starts;
    }

    // The resource ids of the recorded requests for one service operation, in request order.
    QStringList requestedResources(const char *operation) const
    {
        QStringList ids;
        for (const QJsonObject &request : m_record->requests(operation))
            ids.append(request["resourceId"].toString());
        return ids;
    }

    // An installed core (1.2.0) with two games it supports, one it does not, one of another system,
    // and external games: one to re-identify, one whose content is gone, one shadowed by an
    // installed game package, one of another core.
    void placeInstalledLibrary(bool service)
    {
        // The installed core has the library's default version. The update tests stage 1.3.0 as
        // the new version.
        m_library->place(mockpackage::mockCorePackage({.service = service}));
        // Placed before aa_aa, yet every expected list names aa_aa first. The order therefore does
        // not follow placement.
        m_library->place(mockpackage::gamePackage("bb_bb"));
        m_library->place(mockpackage::gamePackage("aa_aa"));
        // Needs core version 1.3.0 or later, so the installed core did not support it and the
        // update does not ask about it.
        m_library->place(mockpackage::gamePackage("cc_cc", "igspc", [](QJsonObject &game) {
            game.insert("requires", QJsonObject{{"minCoreVersion", "1.3.0"}});
        }));
        // A game of another system, which the igspc core is never asked about.
        m_library->place(mockpackage::gamePackage("dd_dd", "konami-viper"));
        addExternalGame("igspc.ext", "media/ext");
        addExternalGame("igspc.gone", "media/gone", false);
        // Its game id matches the installed game aa_aa, and it is not probed.
        addExternalGame("igspc.aa-aa", "media/shadowed");
        addExternalGame("igspc.foreign", "media/foreign", true, "other.core");
    }

private slots:
    // Every test gets a fresh work folder, record log, environment and library, so no record or
    // registration survives into the next test.
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_record = std::make_unique<mocktest::MockRecordLog>();
        // The config root keeps the frontend document store inside the work folder.
        // unreadableExternalRegistrations writes config/orvanel.db to corrupt it.
        m_environment = std::make_unique<MockEnvironment>(
            std::initializer_list<std::pair<const char *, QByteArray>>{
                {"ORVANEL_MOCK_RECORD", m_record->variable()}, {"ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config"))},
                // The service clients' private folders go here, to be seen gone.
                {"XDG_RUNTIME_DIR", QFile::encodeName(m_work->path())}});
        // The installed library lives under work/library. Staged packages go under work/staging.
        m_library = std::make_unique<mockpackage::PlacedLibrary>(path("library"));
        m_progress.clear();
    }

    void cleanup()
    {
        // Whatever a test did, no helper or service may outlive the validation.
        QVERIFY(m_environment->allGone());
        QVERIFY(QDir(path("orvanel")).isEmpty()); // no service left its private folder behind
        // Reset in this order so the work folder is removed last, after everything that points
        // into it.
        m_library.reset();
        m_environment.reset();
        m_record.reset();
        m_work.reset();
    }

    void serviceInitializationVersion_data()
    {
        QTest::addColumn<QJsonObject>("capabilities");
        QTest::addColumn<QString>("outcome"); // "true", "false" or the message
        QTest::newRow("not declared") << QJsonObject{{"game.lifecycle", 1}} << "false";
        // JSON numbers are doubles, so 1 and 1.0 are the same value and both are accepted.
        QTest::newRow("version 1") << QJsonObject{{"service.initialization", 1}} << "true";
        QTest::newRow("version 1.0") << QJsonObject{{"service.initialization", 1.0}} << "true";
        const QString unsupported = "Unsupported core service.initialization capability version";
        QTest::newRow("version 2") << QJsonObject{{"service.initialization", 2}} << unsupported;
        // Text, null and true are refused with the version message, not treated as an undeclared
        // capability.
        QTest::newRow("version as text") << QJsonObject{{"service.initialization", "1"}} << unsupported;
        QTest::newRow("null") << QJsonObject{{"service.initialization", QJsonValue::Null}} << unsupported;
        QTest::newRow("true") << QJsonObject{{"service.initialization", true}} << unsupported;
    }

    void serviceInitializationVersion()
    {
        QFETCH(QJsonObject, capabilities);
        QFETCH(QString, outcome);
        bool uses = false;
        // failureWithKind prefixes the message with the thrown type, so a refusal arrives as
        // "Error: " plus the message.
        const QString failure = testkit::failureWithKind([&] { uses = requireServiceInitialization(capabilities); });
        if (outcome == "true" || outcome == "false") {
            QCOMPARE(failure, QString());
            QCOMPARE(uses, outcome == "true");
        } else {
            QCOMPARE(failure, "Error: " + outcome);
        }
    }

    void helperProcess_data()
    {
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("message");
        QTest::newRow("a valid game") << QByteArray() << "game.json" << QString();
        QTest::newRow("a definition that is missing") << QByteArray() << "nope.json"
                                                      << "Core validation failed: mock core: game definition missing: nope.json\n";
        QTest::newRow("a refusal") << QByteArray("validate-refuse") << "game.json" << "Core validation failed: mock core refused game.json\n";
        QTest::newRow("a flood") << QByteArray("validate-flood") << "game.json" << "Core validator output exceeds limit";
        QTest::newRow("a hang") << QByteArray("validate-hang") << "game.json" << "Core validation timed out";
    }

    void helperProcess()
    {
        QFETCH(QByteArray, flags);
        QFETCH(QString, definition);
        QFETCH(QString, message);
        // The flags select the mock core's behaviour for every process started after this line.
        m_environment->set("ORVANEL_MOCK_BEHAVIOUR", flags);
        QVERIFY(testkit::writeFile(path("game/game.json"), "{}"));
        QVERIFY(QDir().mkpath(path("runtime")));
        // The validator's command line: option, game folder, definition file name, runtime folder.
        const QStringList arguments{"--orvanel-validate-game", path("game"), definition, path("runtime")};
        // The sentinel proves that a successful call both returned and produced empty output.
        QByteArray output = "not run";
        QCOMPARE(testkit::failureWithKind([&] {
                     // The hang row gets a 500 ms timeout so it ends quickly; the others get 30 s.
                     output = runCoreValidator(mocktest::mockCorePath(), arguments, {}, flags == "validate-hang" ? 500 : 30000);
                 }),
                 message.isEmpty() ? QString() : "Error: " + message);
        if (message.isEmpty())
            QCOMPARE(output, QByteArray());
    }

    void helperProcessOutputAndEnds()
    {
        // Its standard output is the answer, whole.
        QVERIFY(testkit::writeFile(path("media/mock-identity.json"), testkit::compact(identityOf("igspc.ext", "rev-1"))));
        // The probe writes the content identity to standard output, which is returned as-is.
        const QByteArray output = runCoreValidator(mocktest::mockCorePath(), {"--orvanel-probe-external", path("media")}, {}, 30000);
        QCOMPARE(QJsonDocument::fromJson(output).object()["gameId"].toString(), "igspc.ext");

        // A crash is a failure whatever the exit code says; only the start of standard error is kept.
        m_environment->set("ORVANEL_MOCK_BEHAVIOUR", "info-crash");
        // After a crash nothing follows the prefix, so no standard error text made it into the
        // message.
        QCOMPARE(testkit::failureOf([&] { runCoreValidator(mocktest::mockCorePath(), {"--orvanel-core-info"}, {}, 30000); }),
                 "Core validation failed: ");
        m_environment->set("ORVANEL_MOCK_BEHAVIOUR", "info-exit-3");
        // The standard error text is cut to errorBytes. With 10, it becomes "mock core ": four
        // letters, a space, four letters and a space.
        HelperLimits small;
        small.errorBytes = 10;
        QCOMPARE(testkit::failureOf([&] { runCoreValidator(mocktest::mockCorePath(), {"--orvanel-core-info"}, {}, 30000, small); }),
                 "Core validation failed: mock core ");

        const QString missing = path("no-such-core");
        // Only the prefix is checked, because the text after it comes from the failed start.
        QVERIFY(testkit::failureOf([&] { runCoreValidator(missing, {}, {}, 30000); })
                    .startsWith("Cannot start the core validator: "));
    }

    // A stop ends a helper within a slice of its poll plus the kill; a helper killed by a signal
    // mid-job is a failed validation.
    void helperProcessStops()
    {
        m_environment->set("ORVANEL_MOCK_BEHAVIOUR", "validate-hang");
        QVERIFY(testkit::writeFile(path("game/game.json"), "{}"));
        QVERIFY(QDir().mkpath(path("runtime")));
        const QStringList arguments{"--orvanel-validate-game", path("game"), "game.json", path("runtime")};
        QElapsedTimer clock;
        clock.start();
        // The 60 s timeout is far above the 20 s bound, so passing shows that the stop ended the
        // helper, not the timeout.
        const mocktest::DelayedStop stop(300);
        QCOMPARE(testkit::failureOf([&] { runCoreValidator(mocktest::mockCorePath(), arguments, stop.token(), 60000); }),
                 "Operation cancelled");
        QVERIFY2(clock.elapsed() < 20000, "a stopped helper was waited out");

        // The stop above may come before its helper started, so count from here.
        const qsizetype before = m_environment->startedProcesses().size();
        // The started process at index before is the helper of this second call. It is killed 200
        // ms after it appears, while it hangs.
        const WhenReady kill([this, before] { return m_environment->startedProcesses().size() > before; },
                             [this, before] { ::kill(pid_t(m_environment->startedProcesses().at(before)), SIGKILL); });
        // No stop token is passed here, so the kill, and not a cancellation, ends the call. It is
        // reported with an empty standard error.
        QCOMPARE(testkit::failureOf([&] { runCoreValidator(mocktest::mockCorePath(), arguments, {}, 60000); }),
                 "Core validation failed: ");
    }

    void firstInstallationAsksOnlyTheNewCore_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("helper") << false;
        QTest::newRow("service") << true;
    }

    void firstInstallationAsksOnlyTheNewCore()
    {
        QFETCH(bool, service);
        // An installed game and an external game exist, but there is no installed core. Neither is
        // asked about, as the checks below show.
        m_library->place(mockpackage::gamePackage("aa_aa"));
        addExternalGame("igspc.ext", "media/ext");
        const LogCapture log;

        QCOMPARE(validateCore({.service = service}), QString());

        // The runtime directory handed to the core is the staged package's bin folder.
        const QString runtimeDirectory = path("staging/core/bin");
        if (service) {
            QStringList operations;
            for (const QJsonObject &request : m_record->lines("request"))
                operations.append(request["operation"].toString());
            // The new core is initialised and its runtime validated twice, once per description
            // pass, and nothing else is requested.
            QCOMPARE(operations, QStringList({"INITIALIZE", "VALIDATE_RUNTIME", "INITIALIZE", "VALIDATE_RUNTIME"}));
        } else {
            const QStringList describe{"--orvanel-core-info", "--runtime-directory", runtimeDirectory};
            QCOMPARE(helperStarts("--orvanel-core-info"), QList<QStringList>({describe, describe}));
            // The two description runs are the only processes started.
            QCOMPARE(m_record->lines("start").size(), 2);
        }
        QVERIFY(helperStarts("--orvanel-validate-game").isEmpty());
        QVERIFY(helperStarts("--orvanel-probe-external").isEmpty());
        // Without an installed core's games, progress is only the initial call.
        QCOMPARE(m_progress, QList<ProgressStep>({{}}));
        QCOMPARE(log.captured().size(), 1);
        // The single log line names the core id and the elapsed milliseconds.
        QVERIFY2(QRegularExpression("^Native validation orvanel\\.igspc \\d+ ms$").match(log.captured().value(0)).hasMatch(),
                 qPrintable(log.captured().value(0)));
    }

    void coreUpdateAsksAboutWhatTheInstalledCoreSupported_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("helper") << false;
        QTest::newRow("service") << true;
    }

    void coreUpdateAsksAboutWhatTheInstalledCoreSupported()
    {
        QFETCH(bool, service);
        placeInstalledLibrary(service);
        const LogCapture log;

        QCOMPARE(validateCore({.version = "1.3.0", .service = service}), QString());

        const QString runtimeDirectory = path("staging/core/bin");
        // Installed packages sit under objects/<id>/v<version>.
        const QString objects = m_library->library.root + "/objects/";
        if (service) {
            // One runtime service serves every game and medium, counted across both.
            QCOMPARE(requestedResources("VALIDATE_GAME"), QStringList({"game-1", "game-2"}));
            QCOMPARE(requestedResources("IDENTIFY_MEDIA"), QStringList({"media-3"}));
            // Only two INITIALIZE requests are made even though three resources are served.
            QCOMPARE(m_record->requests("INITIALIZE").size(), 2);
        } else {
            // The new core, through its staged runtime folder, validates the installed folders of
            // aa_aa and bb_bb only. cc_cc needs 1.3.0 and dd_dd is of another system.
            QCOMPARE(helperStarts("--orvanel-validate-game"),
                     QList<QStringList>({{"--orvanel-validate-game", objects + "game.aa-aa/v3", "game.json", runtimeDirectory},
                                         {"--orvanel-validate-game", objects + "game.bb-bb/v2", "game.json", runtimeDirectory}}));
            // Only media/ext is probed. The game whose content is gone, the shadowed game and the
            // other core's game are skipped.
            QCOMPARE(helperStarts("--orvanel-probe-external"),
                     QList<QStringList>({{"--orvanel-probe-external", path("media/ext"), runtimeDirectory}}));
        }
        // Games are counted 1/2 and 2/2. The external game is reported by its id with 0/0.
        QCOMPARE(m_progress, QList<ProgressStep>({{}, {"Game aa_aa", 1, 2}, {"Game bb_bb", 2, 2}, {"igspc.ext", 0, 0}}));
        // One line per installed game validated, then the line for the core itself.
        QCOMPARE(log.captured().size(), 3);
        QVERIFY(QRegularExpression("^Native game validation game\\.aa-aa \\d+ ms$").match(log.captured().value(0)).hasMatch());
        QVERIFY(QRegularExpression("^Native game validation game\\.bb-bb \\d+ ms$").match(log.captured().value(1)).hasMatch());
        QVERIFY(QRegularExpression("^Native validation orvanel\\.igspc \\d+ ms$").match(log.captured().value(2)).hasMatch());
    }

    void coreUpdateRefusals_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("message");
        for (const bool service : {false, true}) {
            const char *mode = service ? "service: " : "helper: ";
            // In service mode the core's text comes back bare. In helper mode it gets the
            // validator prefix and keeps standard error's trailing line break.
            QTest::addRow("%sa game refused", mode) << service << QStringList{"validate-refuse"}
                                                    << (service ? "mock core refused game.json"
                                                                : "Core validation failed: mock core refused game.json\n");
            // A probe reporting another media key than the registration refuses the update in both
            // modes.
            QTest::addRow("%sexternal game with another media key", mode)
                << service << QStringList{"probe-other-media-key"} << "Core update changes support for external game: igspc.ext";
            QTest::addRow("%sexternal game no longer recognised", mode)
                << service << QStringList{"probe-silent-fail"}
                << (service ? "Core validation failed: " : "Core validation failed: ");
            QTest::addRow("%sa game's answer flooding", mode)
                << service << QStringList{"validate-flood"}
                << (service ? "Service metadata exceeds limit" : "Core validator output exceeds limit");
        }
    }

    void coreUpdateRefusals()
    {
        QFETCH(bool, service);
        QFETCH(QStringList, flags);
        QFETCH(QString, message);
        placeInstalledLibrary(service);
        // The flags go to the new core's runtime, so it is the core being installed that
        // misbehaves.
        QCOMPARE(validateCore({.version = "1.3.0", .service = service, .runtimeFlags = flags}), message);
    }

    void externalGameIdentifiedAsAnother()
    {
        m_library->place(mockpackage::mockCorePackage());
        addExternalGame("igspc.ext", "media/ext");
        // The media now says it is another game.
        QVERIFY(testkit::writeFile(path("media/ext/mock-identity.json"), testkit::compact(identityOf("igspc.other", "rev-1"))));
        QCOMPARE(validateCore({.version = "1.3.0"}), "Core update changes support for external game: igspc.ext");
    }

    void unreadableExternalRegistrations()
    {
        m_library->place(mockpackage::mockCorePackage());
        // 4096 bytes of 'x' replace the store's file, so the external registrations cannot be
        // read.
        QVERIFY(testkit::writeFile(path("config/orvanel.db"), QByteArray(4096, 'x')));
        const QString failure = validateCore({.version = "1.3.0"});
        // The prefix is 40 characters, so a size above 41 requires at least two characters of
        // detail after it.
        QVERIFY2(failure.startsWith("Cannot verify external game references: ") && failure.size() > 41, qPrintable(failure));
    }

    void registrationsThatAreNoObjectAreNone()
    {
        m_library->place(mockpackage::mockCorePackage());
        QString error;
        // A "games" value that is an array counts as no registrations: validation succeeds and
        // nothing is probed.
        QVERIFY(FrontendDocumentStore().update(kExternalContentKey, [](QJsonObject &document) { document.insert("games", QJsonArray{1, 2}); }, &error));
        QCOMPARE(validateCore({.version = "1.3.0"}), QString());
        QVERIFY(helperStarts("--orvanel-probe-external").isEmpty());
    }

    // The new core's own description, checked per service; the service client checks some of it
    // itself first.
    void coreDescription_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<CoreOptions>("options");
        QTest::addColumn<QString>("message");

        for (const bool service : {false, true}) {
            const char *mode = service ? "service: " : "helper: ";
            // Builds options that edit the runtime and input service setups of the mock core's
            // description.
            const auto withSetups = [service](const std::function<void(QJsonObject &, QJsonObject &)> &edit) {
                return CoreOptions{.service = service, .editSetups = edit};
            };
            QTest::addRow("%sinput of another system", mode)
                << service << withSetups([](QJsonObject &, QJsonObject &input) { input.insert("systemId", "konami-viper"); })
                << (service ? "Core lacks unified service support" : "Core service does not support this package contract");
            QTest::addRow("%sinput calling itself runtime", mode)
                << service << withSetups([](QJsonObject &, QJsonObject &input) { input.insert("service", "runtime"); })
                << (service ? "Core lacks unified service support" : "Core service does not support this package contract");
            QTest::addRow("%sone format at two versions", mode)
                << service << withSetups([](QJsonObject &, QJsonObject &input) {
                       // Declaring settings at version 2 in the input service is refused with the
                       // same message in both modes.
                       input.insert("dataSchemas", QJsonObject{{"settings", 2}, {"input", 1}, {"game-state", 1}});
                   })
                << "Core services disagree on user-data formats";
            QTest::addRow("%sa manifest capability not offered", mode)
                << service << withSetups([](QJsonObject &runtime, QJsonObject &input) {
                       for (QJsonObject *setup : {&runtime, &input}) {
                           QJsonObject capabilities = (*setup)["capabilities"].toObject();
                           // The capability is removed from both setups while the manifest still
                           // declares it.
                           capabilities.remove("package.catalog");
                           setup->insert("capabilities", capabilities);
                       }
                   })
                << "Core capability does not match its manifest: package.catalog";
            QTest::addRow("%sother frontend requirements", mode)
                << service << withSetups([](QJsonObject &runtime, QJsonObject &) {
                       runtime.insert("hostRequirements",
                                      QJsonObject{{"minVersion", "0.1.2"}, {"capabilities", QJsonObject{{"host.contract", 1}}}});
                   })
                << "Core frontend requirements do not match its manifest";
            QTest::addRow("%sa program that refuses to describe itself", mode)
                << service << CoreOptions{.service = service, .runtimeFlags = {"info-exit-3"}}
                << (service ? "Cannot read core descriptor: mock core refused the probe\n"
                            : "Core validation failed: mock core refused the probe\n");
            QTest::addRow("%sa runtime directory that does not exist", mode)
                << service << CoreOptions{.service = service, .editManifest = [](QJsonObject &manifest) {
                       // Points the manifest at a runtime folder "lib", which the mock package
                       // does not contain.
                       manifest.insert("runtimeDirectory", "lib");
                   }}
                << (service ? "Service resource is unavailable" : "Core validation failed: mock core: no runtime directory\n");
            QTest::addRow("%sa front end too old for the core", mode)
                << service << CoreOptions{.service = service, .editManifest = [](QJsonObject &manifest) {
                       // A minimum frontend version of 9.0.0 is refused with the same message in
                       // both modes.
                       manifest.insert("hostRequirements", QJsonObject{{"minVersion", "9.0.0"}, {"capabilities", QJsonObject()}});
                   }}
                << "This core requires Orvanel 9.0.0 or later";
        }
        // The version check on the manifest's service.initialization capability applies to the new
        // core as well.
        QTest::newRow("service initialisation version 2")
            << true << CoreOptions{.editManifest = [](QJsonObject &manifest) {
                   QJsonObject capabilities = manifest["capabilities"].toObject();
                   capabilities.insert("service.initialization", 2);
                   manifest.insert("capabilities", capabilities);
               }}
            << "Unsupported core service.initialization capability version";
    }

    void coreDescription()
    {
        QFETCH(bool, service);
        QFETCH(CoreOptions, options);
        QFETCH(QString, message);
        // The column only labels rows; the mode comes from options.service.
        Q_UNUSED(service)
        QCOMPARE(validateCore(options), message);
    }

    void cancellationAndDeaths_data()
    {
        QTest::addColumn<bool>("service");
        // True kills the process with SIGKILL; false requests a stop through the token.
        QTest::addColumn<bool>("killed"); // else stopped
        QTest::addColumn<QString>("message");
        QTest::newRow("helper stopped") << false << false << "Operation cancelled";
        QTest::newRow("service stopped") << true << false << "Operation cancelled";
        QTest::newRow("helper killed") << false << true << "Core validation failed: ";
        QTest::newRow("service killed") << true << true << "Core service exited: ";
    }

    // A game that never finishes validating: the stop or a SIGKILL ends it with its message, and
    // nothing is left running (cleanup).
    void cancellationAndDeaths()
    {
        QFETCH(bool, service);
        QFETCH(bool, killed);
        QFETCH(QString, message);
        placeInstalledLibrary(service);
        // Ready once the hanging game validation has begun: a VALIDATE_GAME request in service
        // mode, or a validate-game helper start otherwise.
        const auto hanging = [this, service] {
            return service ? !m_record->requests("VALIDATE_GAME").isEmpty() : !helperStarts("--orvanel-validate-game").isEmpty();
        };
        std::stop_source stop;
        const WhenReady interruption(hanging, [&, this] {
            if (!killed) {
                stop.request_stop();
                return;
            }
            // The hanging helper is the last mock started; the runtime service the second (after
            // its descriptor probe).
            const QList<qint64> pids = m_environment->startedProcesses();
            ::kill(pid_t(service ? pids.at(1) : pids.last()), SIGKILL);
        });
        // Only the new core's runtime hangs, and only when validating a game, so description and
        // start-up still succeed.
        const QString failure = validateCore({.version = "1.3.0", .service = service, .runtimeFlags = {"validate-hang"}}, {},
                                             stop.get_token());
        // Prefix match, because a death may add detail after the message.
        QVERIFY2(failure.startsWith(message), qPrintable(failure));
    }

    void gamePackage_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("helper") << false;
        QTest::newRow("service") << true;
    }

    // A game is validated by the first installed core it fits, in the staging folder.
    void gamePackage()
    {
        QFETCH(bool, service);
        m_library->place(mockpackage::mockCorePackage({.service = service}));
        const Package game = mockpackage::gamePackage("ab_cd");
        // The game is staged in a folder of its own, while its core is the one installed in the
        // library.
        const QString staged = m_library->stage(game, path("staging/game"));
        const LogCapture log;

        QCOMPARE(validate(parsed(game.manifest), staged), QString());
        if (service) {
            QCOMPARE(requestedResources("VALIDATE_GAME"), QStringList({"game"}));
        } else {
            // The helper receives the staged folder and the installed core's runtime folder under
            // objects/orvanel.igspc/v1/bin.
            QCOMPARE(helperStarts("--orvanel-validate-game"),
                     QList<QStringList>({{"--orvanel-validate-game", staged, "game.json",
                                          m_library->library.root + "/objects/orvanel.igspc/v1/bin"}}));
        }
        // The initial call, then one step for the single game, counted as 1/1.
        QCOMPARE(m_progress, QList<ProgressStep>({{}, {"Game ab_cd", 1, 1}}));
        QCOMPARE(log.captured().size(), 1);
        // The log names the game's package id, game.ab-cd, not the core.
        QVERIFY(QRegularExpression("^Native validation game\\.ab-cd \\d+ ms$").match(log.captured().value(0)).hasMatch());
    }

    void gamePackageRefusals_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QString>("message");
        QTest::newRow("helper") << false << "Core validation failed: mock core refused game.json\n";
        QTest::newRow("service") << true << "mock core refused game.json";
    }

    void gamePackageRefusals()
    {
        QFETCH(bool, service);
        QFETCH(QString, message);
        // The installed core refuses every game it validates.
        m_library->place(mockpackage::mockCorePackage({.service = service, .runtimeFlags = {"validate-refuse"}}));
        const Package game = mockpackage::gamePackage("ab_cd");
        QCOMPARE(validate(parsed(game.manifest), m_library->stage(game, path("staging/game"))), message);

        // Its information files are checked before any core is asked.
        const Package broken = mockpackage::gamePackage("ef_gh");
        const QString staged = m_library->stage(broken, path("staging/broken"));
        QVERIFY(QFile::remove(staged + "/game.json"));
        // A fresh record log, pointed to by the environment, leaves out the starts of the first
        // validation, so an empty start list belongs to the broken package alone.
        m_record = std::make_unique<mocktest::MockRecordLog>();
        m_environment->set("ORVANEL_MOCK_RECORD", m_record->variable());
        // Removing game.json must fail validation; the exact message is not checked.
        QVERIFY(!validate(parsed(broken.manifest), staged).isEmpty());
        QVERIFY(m_record->lines("start").isEmpty());
    }

    // No core fits the game: it is not validated natively, and the final line still says so.
    void gameWithoutAFittingCore()
    {
        m_library->place(mockpackage::mockCorePackage());
        // Needs core version 2.0.0, above the installed mock core's version, so no core fits.
        const Package game = mockpackage::gamePackage("ab_cd", "igspc", [](QJsonObject &manifest) {
            manifest.insert("requires", QJsonObject{{"minCoreVersion", "2.0.0"}});
        });
        const LogCapture log;
        QCOMPARE(validate(parsed(game.manifest), m_library->stage(game, path("staging/game"))), QString());
        // No core process is started at all, yet validation succeeds.
        QVERIFY(m_record->lines("start").isEmpty());
        QCOMPARE(log.captured().size(), 1);
        QVERIFY(log.captured().value(0).startsWith("Native validation game.ab-cd "));
    }

    void aotAddon_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("coreFits");
        QTest::addColumn<QString>("message");
        QTest::newRow("validated by the core") << QStringList() << true << QString();
        QTest::newRow("refused by the core") << QStringList{"validate-refuse"} << true << "mock core refused the add-on";
        QTest::newRow("no core fits") << QStringList() << false << QString();
    }

    void aotAddon()
    {
        QFETCH(QStringList, flags);
        QFETCH(bool, coreFits);
        QFETCH(QString, message);
        const QList<testkit::PackageFile> files = testkit::aotAddonFiles();
        const Package addon{testkit::aotAddonManifest(files), files};
        // The add-on's declared ABI. Copying it into the core makes the core fit;
        // testkit::aotAbi(1, u'c') gives a different ABI that does not fit.
        const QJsonObject abi = addon.manifest["aot"].toObject()["abi"].toObject();
        m_library->place(mockpackage::mockCorePackage(
            {.system = "konami-viper", .service = true, .runtimeFlags = flags, .editManifest = [&](QJsonObject &core) {
                 core.insert("aotAbi", coreFits ? abi : testkit::aotAbi(1, u'c'));
                 QJsonObject capabilities = core["capabilities"].toObject();
                 // The core declares both AOT capabilities. Only the ABI decides whether it fits.
                 capabilities.insert("core.aot-abi", 1);
                 capabilities.insert("game.aot-addon", 1);
                 core.insert("capabilities", capabilities);
             }}));
        const QString staged = m_library->stage(addon, path("staging/addon"));
        const LogCapture log;

        QCOMPARE(validate(parsed(addon.manifest), staged), message);
        // A fitting service core gets exactly one VALIDATE_ADDON request, for the resource
        // "addon".
        QCOMPARE(requestedResources("VALIDATE_ADDON"), coreFits ? QStringList{"addon"} : QStringList());
        // Only an add-on that no core validated says so in the log.
        QCOMPARE(log.captured().size(), coreFits ? 0 : 1);
        // Add-ons report no steps beyond the initial call.
        QCOMPARE(m_progress, QList<ProgressStep>({{}}));
    }

    void addonNeedsAServiceCore()
    {
        const QList<testkit::PackageFile> files = testkit::aotAddonFiles();
        const Package addon{testkit::aotAddonManifest(files), files};
        // No .service option here; the runtime description is edited below instead.
        m_library->place(mockpackage::mockCorePackage({.system = "konami-viper", .editManifest = [&](QJsonObject &core) {
            core.insert("aotAbi", addon.manifest["aot"].toObject()["abi"]);
            QJsonObject capabilities = core["capabilities"].toObject();
            capabilities.insert("core.aot-abi", 1);
            capabilities.insert("game.aot-addon", 1);
            core.insert("capabilities", capabilities);
        }, .editSetups = [](QJsonObject &runtime, QJsonObject &) {
            // The runtime reports no service initialisation, so the add-on, which needs the
            // service, is refused.
            runtime.insert("behaviour", QJsonArray{"info-no-service-init"});
        }}));
        QCOMPARE(validate(parsed(addon.manifest), m_library->stage(addon, path("staging/addon"))),
                 "Core lacks unified service support");
    }

    void inertResource()
    {
        m_library->place(mockpackage::mockCorePackage({.service = true}));
        // A single PNG file and no game or core code.
        const QList<testkit::PackageFile> files{{"art/cover.png", "png", false}};
        const Package assets{testkit::assetsManifest(files), files};
        const LogCapture log;
        QCOMPARE(validate(parsed(assets.manifest), m_library->stage(assets, path("staging/assets"))), QString());
        // Neither a process nor a log line: assets are not validated natively, even with a service
        // core installed.
        QVERIFY(m_record->lines("start").isEmpty());
        QVERIFY(log.captured().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_NativeValidation)
#include "tst_nativevalidation.moc"
