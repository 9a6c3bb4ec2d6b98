// The input service client: against the mock core's input mode in a real process (both bootstrap
// forms, every failure it can be made to show, release), through a running game's core played by
// the test (attached mode), and on bytes fed to its receive path (frame boundaries and limits).

#include "compatibility.h"
#include "coreinputclient.h"
#include "fakerunningcore.h"
#include "frame.h"
#include "inputprobes.h"
#include "inputservicefixture.h"
#include "platform/localsockets.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace orvanel;
using inputtest::FakeRunningCore;
using inputtest::InputService;
using protocol::InputReply;
using protocol::InputRequest;

namespace {

// Filled by captureMessage while it is installed; bootstrapForms clears it first and at the end
// checks that no captured message contains the session token.
QStringList capturedMessages;

// Message handler that keeps only the text of each message, whatever its type or context.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages.append(message);
}

// Returns the first argument of the first failed emission, or the marker "<no failure>" when none
// came, so a row can expect no failure by comparing texts.
QString failureText(const QSignalSpy &failed)
{
    return failed.isEmpty() ? QStringLiteral("<no failure>") : failed.first().first().toString();
}

// One of the client's own texts as the Chinese catalogue has it, which the failures are made in.
QString shown(const char *source)
{
    // Loaded once for the whole run and kept static, so every call reuses it; the load result is
    // cached in loaded.
    static QTranslator chinese;
    static const bool loaded = chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm"));
    const QString text = loaded ? chinese.translate("Orvanel", source) : QString();
    // A missing entry or an unloaded catalogue gives a marker naming the source text, so a check
    // fails visibly instead of comparing two empty strings.
    return text.isEmpty() ? QStringLiteral("<no Chinese entry for: %1>").arg(QLatin1String(source)) : text;
}

// Source text of the exit failure; rows translate it first and then fill its three placeholders
// with arg().
const char kExited[] = "Input service exited (%1/%2); draft retained. %3";

protocol::Envelope inputReply(InputRequest::Operation operation, quint64 session, InputReply::Status status = InputReply::OK)
{
    // Status defaults to OK; tests pair each frame with a pending request id they set themselves.
    protocol::Envelope envelope;
    InputReply *reply = envelope.mutable_input_reply();
    reply->set_operation(operation);
    reply->set_status(status);
    reply->set_session_id(session);
    return envelope;
}

// A client that has opened session 9 with nothing in flight, without a process behind it.
void openWithoutProcess(CoreInputClient &client)
{
    // The probe writes the client's private state directly: handshake done and session 9, so
    // frames carrying session 9 pass, while the "another session" row uses 8 and fails.
    CoreInputClientProbe probe{client};
    probe.handshakeDone() = true;
    probe.sessionId() = 9;
}

// A hello for the scripted mode, and the script that answers the client's hello with it.
QByteArray scriptAnsweringHello(const protocol::Envelope &hello)
{
    // The mock's script keys reply steps by operation name; each step carries a serialized
    // envelope in base64, and only HELLO is scripted, so the client's hello gets exactly this
    // envelope back.
    const QJsonObject step{{"reply", QString::fromLatin1(QByteArray::fromStdString(hello.SerializeAsString()).toBase64())}};
    // formatVersion is 1 and only the "operations" object is given; every other operation is left
    // to the mock's defaults.
    const QJsonObject script{{"formatVersion", 1}, {"operations", QJsonObject{{"HELLO", QJsonArray{step}}}}};
    return QJsonDocument(script).toJson();
}

// A server hello with protocol major 1, core id "orvanel.mock" and capabilities
// "input.configuration" and "input.live" at version 1; the two flags add "service.initialization"
// and host requirements so scriptedHellos can drop one at a time.
protocol::Envelope inputHello(bool serviceInitialization, bool requirements)
{
    protocol::Envelope envelope;
    protocol::ServerHello *hello = envelope.mutable_server_hello();
    hello->set_protocol_major(1);
    hello->set_core_id("orvanel.mock");
    for (const char *id : {"input.configuration", "input.live"}) {
        protocol::Capability *capability = hello->add_capabilities();
        capability->set_id(id);
        capability->set_version(1);
    }
    if (serviceInitialization) {
        protocol::Capability *capability = hello->add_capabilities();
        capability->set_id("service.initialization");
        capability->set_version(1);
    }
    // The requirements come from JSON through the compat helper: minimum version "0.1.4" and an
    // empty capability object.
    if (requirements)
        compat::fillHostRequirements(QJsonObject{{"minVersion", "0.1.4"}, {"capabilities", QJsonObject()}},
                                     *hello->mutable_host_requirements());
    return envelope;
}

} // namespace

// Slots ending in _data fill the table that their twin slot without the suffix runs once per row.
class tst_CoreInputClient : public QObject
{
    Q_OBJECT

private slots:
    void bootstrapForms_data();
    void bootstrapForms();
    void startRefusals();
    void refusedProgramPath();
    void failures_data();
    void failures();
    void scriptedHellos_data();
    void scriptedHellos();
    void nativeChoice_data();
    void nativeChoice();
    void konamiViperGameIds_data();
    void konamiViperGameIds();
    void focusFollowsTheOpenSession();
    void requestLimits();
    void closeWhileOpenIsInFlight();
    void releaseThatNeverEnds();
    void closeAfterTheServiceIsGone();
    void neverListeningTimesOut();
    void neverListeningTimesOutAtEighteenSeconds();
    void receiveBoundaries();
    void splitAndJoinedReplies();
    void unexpectedFrames_data();
    void unexpectedFrames();
    void attachedRequests();
    void attachedReplies_data();
    void attachedReplies();
    void attachedTimeoutAndReleasedTimer();
};

void tst_CoreInputClient::bootstrapForms_data()
{
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<bool>("providers");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("initialized");

    // By default the mock offers service initialisation, so the service gets the ORVANEL_SERVICE_*
    // variables; "info-no-service-init" makes the client fall back to the ORVANEL_INPUT_* ones,
    // and with providers off it also passes "--no-input-providers".
    QTest::newRow("service initialisation") << QByteArray() << false << QStringList() << true;
    QTest::newRow("environment, providers off")
        << QByteArray("info-no-service-init") << false << QStringList{"--no-input-providers"} << false;
    QTest::newRow("environment, providers on") << QByteArray("info-no-service-init") << true << QStringList() << false;
}

void tst_CoreInputClient::bootstrapForms()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(bool, providers);
    QFETCH(QStringList, arguments);
    QFETCH(bool, initialized);

    capturedMessages.clear();
    // The handler is installed before the client exists and restored only after the inner scope,
    // so messages logged during teardown are captured as well.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    QString folder;
    {
        InputService service({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
        CoreInputClient client;
        client.setTimings(inputtest::testTimings());
        QSignalSpy opened(&client, &CoreInputClient::opened);
        QSignalSpy failed(&client, &CoreInputClient::failed);
        QSignalSpy completed(&client, &CoreInputClient::completed);
        QSignalSpy closed(&client, &CoreInputClient::closed);

        QVERIFY(service.start(client, QStringLiteral("gun-game"), providers));
        // If opened never comes, the failure text becomes the message of the failed check.
        QVERIFY2(opened.wait(20000), qPrintable(failureText(failed)));
        QVERIFY(client.sessionId() != 0);
        QVERIFY(client.revision() != 0);
        QCOMPARE(client.physicalKeys().size(), 228); // the keyboard usages 4 to 231
        QVERIFY(client.liveSupported() && client.aimSupported() && client.aimTestSupported());
        QVERIFY(client.positionSupported() && client.nativeChoiceSupported());
        // With no choice requested the mock opens region "jp" with an empty configuration, the
        // same default nativeChoice's first row expects.
        QCOMPARE(client.openedChoice(), (QJsonObject{{"region", "jp"}, {"configuration", ""}}));

        // The private folder sits in the per-user socket folder and holds the endpoint.
        folder = client.privateFolder();
        QCOMPARE(QFileInfo(folder).absolutePath(), platform::localSocketDirectory());
        // The folder's name starts with "oi-".
        QVERIFY(QFileInfo(folder).fileName().startsWith(QLatin1String("oi-")));

        // The mock records how it was started: its arguments and its environment.
        const QJsonObject start = service.serviceStart();
        QCOMPARE(start.value("arguments").toArray().toVariantList(), QVariant(arguments).toList());
        const QJsonObject environment = start.value("environment").toObject();
        const char *const inputVariables[] = {"ORVANEL_INPUT_ENDPOINT", "ORVANEL_INPUT_TOKEN", "ORVANEL_INPUT_PACKAGE",
                                              "ORVANEL_INPUT_STATE", "ORVANEL_INPUT_CONTEXT"};
        // Exactly one of the two variable sets is present: the input set without service
        // initialisation, the service set with it.
        for (const char *name : inputVariables)
            QCOMPARE(environment.contains(QLatin1String(name)), !initialized);
        QCOMPARE(environment.contains("ORVANEL_SERVICE_ENDPOINT"), initialized);
        QCOMPARE(environment.contains("ORVANEL_SERVICE_TOKEN"), initialized);
        const QString token = environment.value(initialized ? "ORVANEL_SERVICE_TOKEN" : "ORVANEL_INPUT_TOKEN").toString();
        // The token is 32 characters in both forms; it is kept so the log check below can search
        // for it.
        QCOMPARE(token.size(), 32);
        if (!initialized)
            QCOMPARE(environment.value("ORVANEL_INPUT_PACKAGE").toString(), service.package());

        // PROFILE with an empty document; the reply document names the game given to start.
        QVERIFY(client.sendDocument(InputRequest::PROFILE, {}));
        QVERIFY(completed.wait(20000));
        // completed carries the operation, the status and the reply document, in that order.
        QCOMPARE(completed.first().at(0).value<InputRequest::Operation>(), InputRequest::PROFILE);
        QCOMPARE(completed.first().at(1).value<InputReply::Status>(), InputReply::OK);
        QVERIFY(completed.first().at(2).toByteArray().contains("\"game\":\"gun-game\""));

        client.close();
        QVERIFY(closed.wait(20000));
        QCOMPARE(closed.size(), 1);
        QVERIFY(failed.isEmpty());
        // Only the session operations are recorded: OPEN, the one request, then CLOSE sent by
        // close().
        QCOMPARE(service.operations(), (QStringList{"OPEN", "PROFILE", "CLOSE"}));
        // The service's files are gone once it has ended, while the private folder stays as long
        // as the client lives.
        QTRY_VERIFY_WITH_TIMEOUT(service.environment.allGone(), 10000);
        QVERIFY(QFileInfo::exists(folder));

        // The token must appear in no logged message during the whole session.
        for (const QString &message : std::as_const(capturedMessages))
            QVERIFY2(!message.contains(token), qPrintable(message));
    }
    qInstallMessageHandler(previous);
    QVERIFY(!QFileInfo::exists(folder)); // removed with the client
}

void tst_CoreInputClient::startRefusals()
{
    InputService service;
    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy failed(&client, &CoreInputClient::failed);

    // Nothing to start with: refused without a word.
    QVERIFY(!client.start(service.program(), QString(), service.state(), "g", false, "orvanel.mock", {}, false, {}));
    QVERIFY(!client.start(service.program(), service.package(), QString(), "g", false, "orvanel.mock", {}, false, {}));
    QVERIFY(failed.isEmpty());

    // A file without the x bit.
    QFile plain(service.folder.filePath("not-a-program"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The file exists but is not executable, so start fails with a message this time.
    QVERIFY(!client.start(plain.fileName(), service.package(), service.state(), "g", false, "orvanel.mock", {}, false, {}));
    QCOMPARE(failureText(failed), QStringLiteral("Input service executable is unavailable"));

    // While a service runs, or while attached, a second start is refused silently.
    failed.clear();
    QSignalSpy opened(&client, &CoreInputClient::opened);
    // A second start is refused both while the open is in flight and after opened.
    QVERIFY(service.start(client));
    QVERIFY(!service.start(client));
    QVERIFY(opened.wait(20000));
    QVERIFY(!service.start(client));
    QVERIFY(failed.isEmpty());

    // An attached client refuses to start a service as well, silently.
    CoreInputClient attached;
    FakeRunningCore core;
    attached.attachRunning(&core);
    QSignalSpy attachedFailed(&attached, &CoreInputClient::failed);
    QVERIFY(!service.start(attached));
    QVERIFY(attachedFailed.isEmpty());

    // No folder with room for a socket address: neither the runtime folder nor the temporary one.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temporary = qgetenv("TMPDIR");
    // The guard restores both variables when the test returns, also when a check fails early, so
    // later tests get the real folders back.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", temporary);
    });
    // A 90-character folder name makes every socket path under it too long for a local socket
    // address, whose path field is bounded (108 bytes on Linux).
    const QString deep = service.folder.filePath(QString(90, QLatin1Char('t')));
    QVERIFY(QDir().mkpath(deep));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
    qputenv("TMPDIR", QFile::encodeName(deep));
    CoreInputClient homeless;
    QSignalSpy homelessFailed(&homeless, &CoreInputClient::failed);
    QVERIFY(!service.start(homeless));
    QCOMPARE(failureText(homelessFailed), QStringLiteral("Cannot create private input IPC directory"));
    // Nothing was started after the failure.
    QCOMPARE(homeless.serviceState(), QProcess::NotRunning);
}

void tst_CoreInputClient::refusedProgramPath()
{
    // An executable that the file system finds by a relative path, but whose absolute form is too
    // long for the program path rules: the start fails with their message and runs nothing.
    InputService service;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(service.folder.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QString relative;
    // Seventeen levels of 236 characters plus a slash, then a 60-character name: 17 × 237 + 60 =
    // 4089 characters, under Linux's 4096-byte PATH_MAX, so the system calls accept the relative
    // path while the absolute form, prefixed by the folder, is longer.
    const QString segment(236, QLatin1Char('d'));
    for (int level = 0; level < 17; ++level) {
        relative += segment + QLatin1Char('/');
        // Each level is created on its own, since every segment stays under the usual 255-byte
        // name limit.
        QVERIFY(QDir().mkdir(relative));
    }
    relative += QString(60, QLatin1Char('c'));
    // The name is a symbolic link to the real program, so it is executable; symlink returns 0 on
    // success.
    QCOMPARE(::symlink(QFile::encodeName(service.program()).constData(), QFile::encodeName(relative).constData()), 0);
    QVERIFY(QFileInfo(relative).isExecutable());

    CoreInputClient client;
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QVERIFY(!client.start(relative, service.package(), service.state(), "g", false, "orvanel.mock", {}, false, {}));
    QCOMPARE(failureText(failed), QStringLiteral("Path exceeds the Windows extended-path limit"));
    // The path rules refuse it before any process runs.
    QCOMPARE(client.serviceState(), QProcess::NotRunning);
}

void tst_CoreInputClient::failures_data()
{
    // behaviour selects a mock failure mode; capabilities edits the hello (":2" changes a version,
    // a leading "-" removes one); choice is the requested native choice; then names a follow-up
    // request after opening.
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QByteArray>("capabilities");
    QTest::addColumn<QJsonObject>("choice");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("message");

    const QJsonObject none;
    // A core's own refusal text comes through unchanged, as do frame-level errors such as "invalid
    // IPC frame magic"; only the client's own texts go through shown().
    QTest::newRow("hello refused") << QByteArray("hello-error") << QByteArray() << none << QString()
                                   << "Mock core refuses this front end";
    QTest::newRow("hello refused without a reason") << QByteArray("refuse-empty:HELLO") << QByteArray() << none
                                                    << QString() << shown("The input service refused the connection.");
    QTest::newRow("set-up refused without a reason") << QByteArray("refuse-empty:INITIALIZE") << QByteArray() << none
                                                     << QString() << shown("Input initialization failed");
    QTest::newRow("opening refused without a reason") << QByteArray("refuse-empty:OPEN") << QByteArray() << none
                                                      << QString() << shown("The core refused to open the input settings.");
    QTest::newRow("another core") << QByteArray("hello-wrong-core") << QByteArray() << none << QString()
                                  << shown("Core lacks input configuration capability");
    // Version 2 of "input.configuration", its absence and a wrong core id all fail with the same
    // capability text.
    QTest::newRow("configuration version 2") << QByteArray() << QByteArray("input.configuration:2") << none << QString()
                                             << shown("Core lacks input configuration capability");
    QTest::newRow("no configuration") << QByteArray() << QByteArray("-input.configuration") << none << QString()
                                      << shown("Core lacks input configuration capability");
    QTest::newRow("bad magic") << QByteArray("bad-magic") << QByteArray() << none << QString() << "invalid IPC frame magic";
    QTest::newRow("flood") << QByteArray("flood") << QByteArray() << none << QString() << shown("Oversized input response");
    QTest::newRow("hello under another id") << QByteArray("hello-wrong-id") << QByteArray() << none << QString()
                                            << shown("Unexpected input response identity");
    QTest::newRow("context in capitals") << QByteArray("initialize-uppercase") << QByteArray() << none << QString()
                                         << shown("Input initialization failed");
    // The exit text is filled with code 5, 0, and the service's standard error including its
    // newline.
    QTest::newRow("exit after initialisation")
        << QByteArray("exit-after-initialize") << QByteArray() << none << QString()
        << shown(kExited).arg("5", "0", "mock core stopped after initialization\n");
    QTest::newRow("stale context") << QByteArray("stale-context") << QByteArray() << none << QString()
                                   << shown("Stale input service response");
    QTest::newRow("not UTF-8") << QByteArray("invalid-utf8") << QByteArray() << none << QString()
                               << "invalid protobuf payload";
    QTest::newRow("status 5") << QByteArray("status-5") << QByteArray() << none << QString() << shown("Invalid input response");
    QTest::newRow("wrong operation") << QByteArray("wrong-operation") << QByteArray() << none << QString()
                                     << shown("Invalid input response");
    QTest::newRow("reply under another id") << QByteArray("reply-wrong-id") << QByteArray() << none << QString()
                                            << shown("Unexpected input response identity");
    // With "catalog" the failure arises on the CATALOG reply sent after opening, not during the
    // handshake.
    QTest::newRow("native choice on a catalogue") << QByteArray("catalog-native-choice") << QByteArray() << none
                                                  << "catalog" << shown("Invalid input response");
    QTest::newRow("invalid native choice") << QByteArray("native-choice-invalid") << QByteArray() << none << QString()
                                           << shown("Core returned an invalid native input choice");
    QTest::newRow("another native choice") << QByteArray("native-choice-other") << QByteArray()
                                           << QJsonObject{{"region", "jp"}, {"configuration", "deluxe"}} << QString()
                                           << shown("Core opened another native input choice");
    // Asking for a region when the core lacks "input.native-choice" fails with the update message.
    QTest::newRow("regional choice unsupported") << QByteArray() << QByteArray("-input.native-choice")
                                                 << QJsonObject{{"region", "jp"}} << QString()
                                                 << shown("This core cannot select regional input profiles; update the core");
    // 257 keys exceed the catalogue bound, while the 228 keys in bootstrapForms pass.
    QTest::newRow("257 keys") << QByteArray("keys-257") << QByteArray() << none << QString()
                              << shown("Oversized physical key catalog");
    // With "save", APPLY with "{}" is sent after opening and SAVE after APPLY completes; the
    // failure comes from the save reply.
    QTest::newRow("save not durable") << QByteArray("save-not-durable") << QByteArray() << none << "save"
                                      << shown("Core did not confirm durable input save; draft retained");
    // The behaviour writes 10000 characters of standard error, but the expected text carries 8192
    // 'e' characters, so the error text is cut to that length.
    QTest::newRow("exit once open") << QByteArray("exit:3,stderr:10000") << QByteArray() << none << QString()
                                    << shown(kExited).arg("3", "0", QString(8192, QLatin1Char('e')));
}

void tst_CoreInputClient::failures()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(QByteArray, capabilities);
    QFETCH(QJsonObject, choice);
    QFETCH(QString, then);
    QFETCH(QString, message);

    // The pages show the failure as it comes: the client makes its own texts in the interface's
    // language, and hands on a core's own text as the core wrote it.
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    // The translator is a local, so the guard must remove it before it is destroyed at return,
    // also when a check fails early.
    QCoreApplication::installTranslator(&chinese);
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });

    InputService service({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}, {"ORVANEL_MOCK_CAPABILITIES", capabilities}});
    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy failed(&client, &CoreInputClient::failed);
    // The client is the connections' context, so they go with it and can't outlive the spies'
    // subject.
    connect(&client, &CoreInputClient::opened, &client, [&] {
        if (then == QLatin1String("catalog"))
            client.sendDocument(InputRequest::CATALOG, {});
        else if (then == QLatin1String("save"))
            client.sendDocument(InputRequest::APPLY, "{}");
    });
    connect(&client, &CoreInputClient::completed, &client, [&](InputRequest::Operation operation) {
        if (operation == InputRequest::APPLY)
            client.sendDocument(InputRequest::SAVE, {});
    });

    // Game "gun-game", providers off, and the row's choice.
    QVERIFY(service.start(client, QStringLiteral("gun-game"), false, choice));
    QVERIFY(failed.wait(20000));
    // Exactly one failure is emitted.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), message);
    QVERIFY(client.hasFailed());
    // Once failed, the client refuses further requests.
    QVERIFY(!client.sendDocument(InputRequest::PROFILE, {}));
    // The service is asked to end and does; nothing of it is left.
    QTRY_COMPARE_WITH_TIMEOUT(client.serviceState(), QProcess::NotRunning, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(service.environment.allGone(), 10000);
    // The service's exit after the failure adds no second failure.
    QCOMPARE(failed.size(), 1);
}

void tst_CoreInputClient::scriptedHellos_data()
{
    QTest::addColumn<QByteArray>("hello");
    QTest::addColumn<QString>("message");

    // The mock bootstraps with service initialisation by default, so a hello lacking that
    // capability disagrees with it.
    QTest::newRow("hello without service initialisation")
        << QByteArray::fromStdString(inputHello(false, true).SerializeAsString())
        << shown("Input bootstrap and handshake capabilities disagree");
    QTest::newRow("hello without frontend requirements")
        << QByteArray::fromStdString(inputHello(true, false).SerializeAsString())
        << shown("Core did not declare its frontend requirements");
    // An error envelope's text is handed on as the core wrote it, untranslated.
    QTest::newRow("error event") << QByteArray::fromStdString(compat::errorEnvelope("No input here").SerializeAsString())
                                 << "No input here";
}

void tst_CoreInputClient::scriptedHellos()
{
    QFETCH(QByteArray, hello);
    QFETCH(QString, message);

    // In the interface's language, as the failures above.
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });

    protocol::Envelope envelope;
    // The data column holds bytes; parsing them back also checks that each row is a valid
    // envelope.
    QVERIFY(envelope.ParseFromString(hello.toStdString()));
    InputService service;
    QFile script(service.folder.filePath("script.json"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(scriptAnsweringHello(envelope));
    script.close();
    // The script path must be in the environment before start so the mock reads it.
    service.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(script.fileName()));

    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QVERIFY(service.start(client));
    QVERIFY(failed.wait(20000));
    QCOMPARE(failureText(failed), message);
}

void tst_CoreInputClient::nativeChoice_data()
{
    QTest::addColumn<QJsonObject>("requested");
    QTest::addColumn<QJsonObject>("opened");

    // With no request the service's default is opened; explicit choices come back as requested.
    QTest::newRow("none: the service's default") << QJsonObject() << QJsonObject{{"region", "jp"}, {"configuration", ""}};
    QTest::newRow("region only") << QJsonObject{{"region", "us"}, {"configuration", ""}}
                                 << QJsonObject{{"region", "us"}, {"configuration", ""}};
    QTest::newRow("region and configuration") << QJsonObject{{"region", "jp"}, {"configuration", "deluxe_2"}}
                                              << QJsonObject{{"region", "jp"}, {"configuration", "deluxe_2"}};
}

void tst_CoreInputClient::nativeChoice()
{
    QFETCH(QJsonObject, requested);
    QFETCH(QJsonObject, opened);

    InputService service;
    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy openedSpy(&client, &CoreInputClient::opened);
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QVERIFY(service.start(client, QStringLiteral("gun-game"), false, requested));
    QVERIFY2(openedSpy.wait(20000), qPrintable(failureText(failed)));
    QCOMPARE(client.openedChoice(), opened);
}

void tst_CoreInputClient::konamiViperGameIds_data()
{
    QTest::addColumn<QByteArray>("capabilities");
    QTest::addColumn<bool>("nativeIds");
    QTest::addColumn<QString>("sent");

    // Without "game.identifiers.native" and with front-end ids, "viper-game-2" is sent as
    // "viper_game_2"; if the core keeps that capability or the ids are already native, the id goes
    // unchanged.
    QTest::newRow("front-end ids become the core's") << QByteArray("-game.identifiers.native") << false << "viper_game_2";
    QTest::newRow("the core takes native ids") << QByteArray() << false << "viper-game-2";
    QTest::newRow("already native") << QByteArray("-game.identifiers.native") << true << "viper-game-2";
}

void tst_CoreInputClient::konamiViperGameIds()
{
    QFETCH(QByteArray, capabilities);
    QFETCH(bool, nativeIds);
    QFETCH(QString, sent);

    InputService service({{"ORVANEL_MOCK_SYSTEM", "konami-viper"}, {"ORVANEL_MOCK_CAPABILITIES", capabilities}});
    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy opened(&client, &CoreInputClient::opened);
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QVERIFY(service.start(client, QStringLiteral("viper-game-2"), false, {}, QStringLiteral("konami-viper"), nativeIds));
    QVERIFY2(opened.wait(20000), qPrintable(failureText(failed)));
    // The game id sent in the first recorded input request.
    QCOMPARE(service.records(QStringLiteral("inputRequest")).first().value("gameId").toString(), sent);
}

void tst_CoreInputClient::focusFollowsTheOpenSession()
{
    // The 200 ms job delay keeps OPEN in flight long enough to set focus before the session is
    // open.
    InputService service({{"ORVANEL_MOCK_JOB_DELAY_MS", "200"}});
    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy opened(&client, &CoreInputClient::opened);
    QVERIFY(service.start(client));
    // Given before the session is open: remembered, and told as soon as it is.
    QTRY_COMPARE_WITH_TIMEOUT(service.operations(), QStringList{"OPEN"}, 20000);
    client.setFocus(true);
    // Nothing is sent while the session is not open yet.
    QVERIFY(service.records(QStringLiteral("inputFocus")).isEmpty());
    QVERIFY(opened.wait(20000));
    // Exactly one notice arrives after opening, carrying focused true and the new session id.
    QTRY_COMPARE_WITH_TIMEOUT(service.records(QStringLiteral("inputFocus")).size(), 1, 10000);
    const QJsonObject focus = service.records(QStringLiteral("inputFocus")).first();
    QVERIFY(focus.value("focused").toBool());
    QCOMPARE(quint64(focus.value("sessionId").toDouble()), client.sessionId());
    // A notice carries frame id 0 and leaves the request slot free.
    QCOMPARE(service.records(QStringLiteral("frame")).last().value("id").toInt(), 0);
    QCOMPARE(client.pendingRequestId(), std::uint64_t(0));

    client.setFocus(false);
    QTRY_COMPARE_WITH_TIMEOUT(service.records(QStringLiteral("inputFocus")).size(), 2, 10000);
    // A later change is sent at once as a second notice.
    QVERIFY(!service.records(QStringLiteral("inputFocus")).last().value("focused").toBool());
}

void tst_CoreInputClient::requestLimits()
{
    InputService service({{"ORVANEL_MOCK_JOB_DELAY_MS", "100"}});
    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy opened(&client, &CoreInputClient::opened);
    QSignalSpy completed(&client, &CoreInputClient::completed);
    QVERIFY(service.start(client));
    QVERIFY(opened.wait(20000));

    // The document bound is 262144 bytes (256 × 1024): one byte more is refused without sending,
    // leaving no request pending.
    QVERIFY(!client.sendDocument(InputRequest::APPLY, QByteArray(262145, ' ')));
    QCOMPARE(client.pendingRequestId(), std::uint64_t(0));
    QVERIFY(client.sendDocument(InputRequest::APPLY, QByteArray(262144, ' ')));
    // One at a time: the next waits for the reply.
    QVERIFY(!client.sendDocument(InputRequest::PROFILE, {}));
    QVERIFY(completed.wait(20000));
    QCOMPARE(completed.first().at(1).value<InputReply::Status>(), InputReply::INVALID); // not a JSON object
    QVERIFY(client.sendDocument(InputRequest::PROFILE, {}));
    QVERIFY(completed.wait(20000));
    QCOMPARE(service.operations(), (QStringList{"OPEN", "APPLY", "PROFILE"}));
    // The second recorded request is APPLY and carried the full 262144 bytes.
    QCOMPARE(service.records(QStringLiteral("inputRequest")).at(1).value("documentBytes").toInt(), 262144);
}

void tst_CoreInputClient::closeWhileOpenIsInFlight()
{
    // The 300 ms delay keeps OPEN pending when close is called.
    InputService service({{"ORVANEL_MOCK_JOB_DELAY_MS", "300"}});
    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy opened(&client, &CoreInputClient::opened);
    QSignalSpy closed(&client, &CoreInputClient::closed);
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QVERIFY(service.start(client));
    QTRY_COMPARE_WITH_TIMEOUT(service.operations(), QStringList{"OPEN"}, 20000);
    client.close();
    // closing() is true at once, before the service answers.
    QVERIFY(client.closing());
    QVERIFY(closed.wait(20000));
    // CLOSE follows OPEN, opened is never emitted and no failure is reported.
    QCOMPARE(service.operations(), (QStringList{"OPEN", "CLOSE"}));
    QVERIFY(opened.isEmpty());
    QVERIFY(failed.isEmpty());
}

void tst_CoreInputClient::releaseThatNeverEnds()
{
    InputService service({{"ORVANEL_MOCK_BEHAVIOUR", "ignore-close"}});
    CoreInputClient client;
    CoreInputClient::Timings timings = inputtest::testTimings();
    // The release wait is cut to 300 ms; the "ignore-close" mock confirms CLOSE but keeps running.
    timings.releaseMs = 300;
    client.setTimings(timings);
    QSignalSpy opened(&client, &CoreInputClient::opened);
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QSignalSpy closed(&client, &CoreInputClient::closed);
    QVERIFY(service.start(client));
    QVERIFY(opened.wait(20000));
    client.close();
    // The service confirmed, but stayed: the release wait runs out, then its end closes.
    QVERIFY(failed.wait(20000));
    QCOMPARE(failureText(failed), QStringLiteral("Input service timed out; draft retained"));
    QVERIFY(closed.wait(20000));
    // closed comes exactly once, after the timeout failure.
    QCOMPARE(closed.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(service.environment.allGone(), 10000);
}

void tst_CoreInputClient::closeAfterTheServiceIsGone()
{
    // The service exits with code 0 before the session opens, which is reported as a failure.
    InputService service({{"ORVANEL_MOCK_BEHAVIOUR", "exit:0"}});
    CoreInputClient client;
    client.setTimings(inputtest::testTimings());
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QSignalSpy closed(&client, &CoreInputClient::closed);
    QVERIFY(service.start(client));
    QVERIFY(failed.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(client.serviceState(), QProcess::NotRunning, 10000);
    // With the service already gone, close emits closed synchronously; no wait is needed.
    client.close();
    QCOMPARE(closed.size(), 1); // at once
}

void tst_CoreInputClient::neverListeningTimesOut()
{
    InputService service({{"ORVANEL_MOCK_BEHAVIOUR", "no-listen"}});
    CoreInputClient client;
    CoreInputClient::Timings timings = inputtest::testTimings();
    // 500 ms bounds the wait for a service that never listens.
    timings.responseMs = 500;
    client.setTimings(timings);
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QVERIFY(service.start(client));
    QVERIFY(failed.wait(20000));
    QCOMPARE(failureText(failed), QStringLiteral("Input service timed out; draft retained"));
    QTRY_VERIFY_WITH_TIMEOUT(service.environment.allGone(), 10000);
}

void tst_CoreInputClient::neverListeningTimesOutAtEighteenSeconds()
{
    // The real reply limit, once: connection attempts go on every 50 ms until it runs out.
    InputService service({{"ORVANEL_MOCK_BEHAVIOUR", "no-listen"}});
    CoreInputClient client;
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(service.start(client));
    // The 40 s wait leaves room for the full 18 s limit with default timings.
    QVERIFY(failed.wait(40000));
    QVERIFY(clock.elapsed() >= 18000);
    QCOMPARE(failureText(failed), QStringLiteral("Input service timed out; draft retained"));
}

void tst_CoreInputClient::receiveBoundaries()
{
    // A frame that announces more than can ever be buffered here: the buffer fills up to the bound.
    protocol::Envelope envelope = inputReply(InputRequest::PROFILE, 9);
    // Only the header of a real frame, so the payload never arrives.
    QByteArray header = ipc::encodeFrame(envelope, 1).left(ipc::kFrameHeaderSize);
    const quint32 announced = 1000000;
    // Overwrites the four bytes at offset 8 with the announced length 1000000, in host byte order.
    std::memcpy(header.data() + 8, &announced, sizeof announced);

    // With header H and bound M the three writes total H + M/2 + (M − M/2 − H) = M bytes, exactly
    // the bound; extra 1 makes it one byte over.
    for (const qsizetype extra : {qsizetype(0), qsizetype(1)}) {
        // A fresh client per case, so the buffer starts empty each time.
        CoreInputClient client;
        openWithoutProcess(client);
        CoreInputClientProbe probe{client};
        // The pending id and operation match the header's frame, so only the size decides.
        probe.pendingRequestId() = 1;
        probe.pendingOperation() = InputRequest::PROFILE;
        QSignalSpy failed(&client, &CoreInputClient::failed);
        QVERIFY(probe.receive(header));
        QVERIFY(probe.receive(QByteArray(ipc::kMaxReceiveBuffer / 2, 'x')));
        const bool accepted = probe.receive(QByteArray(ipc::kMaxReceiveBuffer - ipc::kMaxReceiveBuffer / 2
                                                           - ipc::kFrameHeaderSize + extra, 'x'));
        QCOMPARE(accepted, extra == 0);
        // At exactly the bound nothing fails; one byte more fails with "Oversized input response".
        QCOMPARE(failureText(failed), extra == 0 ? QStringLiteral("<no failure>") : QStringLiteral("Oversized input response"));
    }
}

void tst_CoreInputClient::splitAndJoinedReplies()
{
    CoreInputClient client;
    openWithoutProcess(client);
    CoreInputClientProbe probe{client};
    QSignalSpy completed(&client, &CoreInputClient::completed);
    QSignalSpy failed(&client, &CoreInputClient::failed);

    // One reply, a byte at a time: handled once, when complete.
    probe.pendingRequestId() = 1;
    probe.pendingOperation() = InputRequest::PROFILE;
    const QByteArray first = ipc::encodeFrame(inputReply(InputRequest::PROFILE, 9), 1);
    // receive returns true for every partial byte; completed fires only when the last byte
    // arrives.
    for (const char byte : first)
        QVERIFY(probe.receive(QByteArray(1, byte)));
    QCOMPARE(completed.size(), 1);

    // Two replies in one read: the handler of the first sends the second request.
    connect(&client, &CoreInputClient::completed, &client, [&](InputRequest::Operation operation) {
        if (operation == InputRequest::ACTIONS) {
            // Setting the next pending request inside the handler stands for sending it, so the
            // second frame already in the buffer is accepted only because the first is handled
            // before the second is read.
            probe.pendingRequestId() = 3;
            probe.pendingOperation() = InputRequest::DEFAULTS;
        }
    });
    probe.pendingRequestId() = 2;
    probe.pendingOperation() = InputRequest::ACTIONS;
    QVERIFY(probe.receive(ipc::encodeFrame(inputReply(InputRequest::ACTIONS, 9), 2)
                          + ipc::encodeFrame(inputReply(InputRequest::DEFAULTS, 9), 3)));
    // One from the byte-wise reply plus ACTIONS and DEFAULTS.
    QCOMPARE(completed.size(), 3);
    QCOMPARE(completed.at(2).first().value<InputRequest::Operation>(), InputRequest::DEFAULTS);
    QVERIFY(failed.isEmpty());
    // Both frames were consumed; nothing is left over.
    QVERIFY(probe.receiveBuffer().isEmpty());
}

void tst_CoreInputClient::unexpectedFrames_data()
{
    QTest::addColumn<quint64>("pending");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("message");

    // Frame ids are the second argument; the pending column decides which id counts as expected.
    const auto frame = [](const protocol::Envelope &envelope, quint64 id) { return ipc::encodeFrame(envelope, id); };
    protocol::Envelope document = inputReply(InputRequest::PROFILE, 9);
    // One byte over the same 262144-byte document bound that requests obey.
    document.mutable_input_reply()->set_document(std::string(262145, ' '));
    protocol::Envelope otherSession = inputReply(InputRequest::PROFILE, 8);
    protocol::Envelope notAReply;
    notAReply.mutable_input_focus()->set_focused(true);
    protocol::Envelope status = inputReply(InputRequest::PROFILE, 9);
    // A status value outside the enum, which the client treats as invalid.
    status.mutable_input_reply()->set_status(static_cast<InputReply::Status>(5));

    // No pending request, or a different id, fails on identity; the checks inside a matching frame
    // fail as invalid.
    QTest::newRow("nothing pending") << quint64(0) << frame(inputReply(InputRequest::PROFILE, 9), 1)
                                     << "Unexpected input response identity";
    QTest::newRow("another id") << quint64(1) << frame(inputReply(InputRequest::PROFILE, 9), 2)
                                << "Unexpected input response identity";
    QTest::newRow("document over the limit") << quint64(1) << frame(document, 1) << "Invalid input response";
    QTest::newRow("another session") << quint64(1) << frame(otherSession, 1) << "Invalid input response";
    QTest::newRow("status 5") << quint64(1) << frame(status, 1) << "Invalid input response";
    // A focus envelope under the pending id is not a reply.
    QTest::newRow("not a reply") << quint64(1) << frame(notAReply, 1) << "Input reply expected";
    // Per the row's name, the byte at offset 4 is the protocol major version; setting it to 2 is
    // refused.
    QTest::newRow("major version 2") << quint64(1) << frame(notAReply, 1).replace(4, 1, "\x02")
                                     << "unsupported IPC protocol major version";
    QTest::newRow("not protobuf") << quint64(1) << ipc::encodePayloadFrame("\xff\xff\xff", 1) << "invalid protobuf payload";
}

void tst_CoreInputClient::unexpectedFrames()
{
    QFETCH(quint64, pending);
    QFETCH(QByteArray, frame);
    QFETCH(QString, message);

    CoreInputClient client;
    openWithoutProcess(client);
    CoreInputClientProbe probe{client};
    probe.pendingRequestId() = pending;
    probe.pendingOperation() = InputRequest::PROFILE;
    QSignalSpy failed(&client, &CoreInputClient::failed);
    QSignalSpy completed(&client, &CoreInputClient::completed);
    // Each bad frame makes receive return false, with exactly the row's message and no completion.
    QVERIFY(!probe.receive(frame));
    QCOMPARE(failureText(failed), message);
    QVERIFY(completed.isEmpty());
}

void tst_CoreInputClient::attachedRequests()
{
    CoreInputClient client;
    FakeRunningCore core;
    // "game.input.live" and "input.aim.test" turn on live and aim-test support; aim and position
    // stay off.
    core.capabilities = {QStringLiteral("game.input.live"), QStringLiteral("input.aim.test")};
    client.attachRunning(&core);
    QVERIFY(client.liveSupported());
    QVERIFY(client.aimTestSupported());
    QVERIFY(!client.aimSupported());
    QVERIFY(!client.positionSupported());
    // The revision set here is copied into each request; session id stays 0 while attached.
    client.setRevision(12);

    InputRequest request;
    request.set_operation(InputRequest::MONITOR);
    request.set_handle(5);
    QVERIFY(client.request(request));
    QCOMPARE(core.liveRequests.size(), 1);
    QCOMPARE(core.liveRequests.first().revision(), quint64(12));
    QCOMPARE(core.liveRequests.first().session_id(), quint64(0));
    // A second request is refused while the first is in flight.
    QVERIFY(!client.request(request)); // one in flight

    // Answering clears the pending request id.
    core.answerLive(inputReply(InputRequest::MONITOR, 0).input_reply());
    QCOMPARE(client.pendingRequestId(), std::uint64_t(0));

    // Refused while the game cannot take it, and refused by the core itself; nothing reaches it.
    const std::function<void(FakeRunningCore &, InputRequest &)> refusals[] = {
        [](FakeRunningCore &other, InputRequest &) { other.busy = true; },
        [](FakeRunningCore &other, InputRequest &) { other.isReady = false; },
        [](FakeRunningCore &other, InputRequest &) { other.stateText = QStringLiteral("Stopping"); },
        [](FakeRunningCore &other, InputRequest &) { other.acceptLive = false; },
        [](FakeRunningCore &, InputRequest &refused) { refused.set_document(std::string(262145, ' ')); },
    };
    for (const auto &refuse : refusals) {
        CoreInputClient other;
        FakeRunningCore otherCore;
        other.attachRunning(&otherCore);
        InputRequest refused = request;
        refuse(otherCore, refused);
        QVERIFY(!other.request(refused));
        // Only cores that accept live requests are checked for having received nothing; the
        // refusing core's record isn't checked.
        QVERIFY(otherCore.acceptLive ? otherCore.liveRequests.isEmpty() : true);
        QCOMPARE(other.pendingRequestId(), std::uint64_t(0));
    }

    // Re-attaching then closing emits closed at once, detaches the core and clears the
    // capabilities.
    client.attachRunning(&core);
    QSignalSpy closed(&client, &CoreInputClient::closed);
    client.close();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(client.attachedCore(), nullptr);
    QVERIFY(!client.liveSupported());
}

void tst_CoreInputClient::attachedReplies_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // OK for the pending operation and UNAVAILABLE for any operation complete; OK for another
    // operation and status 7 fail.
    QTest::newRow("OK for the pending operation") << int(InputRequest::MONITOR) << int(InputReply::OK) << QString();
    QTest::newRow("UNAVAILABLE for another operation") << int(InputRequest::CATALOG) << int(InputReply::UNAVAILABLE)
                                                       << QString();
    QTest::newRow("OK for another operation") << int(InputRequest::CATALOG) << int(InputReply::OK)
                                              << "Invalid running input response";
    QTest::newRow("status 7") << int(InputRequest::MONITOR) << 7 << "Invalid running input response";
}

void tst_CoreInputClient::attachedReplies()
{
    QFETCH(int, operation);
    QFETCH(int, status);
    QFETCH(QString, message);

    CoreInputClient client;
    FakeRunningCore core;
    client.attachRunning(&core);
    QSignalSpy completed(&client, &CoreInputClient::completed);
    QSignalSpy failed(&client, &CoreInputClient::failed);
    InputRequest request;
    request.set_operation(InputRequest::MONITOR);
    QVERIFY(client.request(request));

    InputReply reply;
    reply.set_operation(InputRequest::Operation(operation));
    reply.set_status(InputReply::Status(status));
    // A completing reply's revision becomes the client's revision.
    reply.set_revision(44);
    core.answerLive(reply);
    if (message.isEmpty()) {
        QCOMPARE(completed.size(), 1);
        // completed reports the pending operation, MONITOR, even for the UNAVAILABLE row whose
        // reply names CATALOG.
        QCOMPARE(completed.first().first().value<InputRequest::Operation>(), InputRequest::MONITOR);
        QCOMPARE(completed.first().at(1).value<InputReply::Status>(), InputReply::Status(status));
        QCOMPARE(client.revision(), std::uint64_t(44));
    } else {
        QCOMPARE(failureText(failed), message);
        QVERIFY(completed.isEmpty());
    }
    // A reply with nothing in flight is not looked at.
    core.answerLive(reply);
    // Exactly one signal in total: the second answer emitted nothing.
    QCOMPARE(completed.size() + failed.size(), 1);
}

void tst_CoreInputClient::attachedTimeoutAndReleasedTimer()
{
    InputService service;
    CoreInputClient client;
    CoreInputClient::Timings timings = inputtest::testTimings();
    // The 400 ms release wait is what the timer holds after close.
    timings.releaseMs = 400;
    client.setTimings(timings);
    QSignalSpy opened(&client, &CoreInputClient::opened);
    QSignalSpy closed(&client, &CoreInputClient::closed);
    QVERIFY(service.start(client));
    QVERIFY(opened.wait(20000));
    client.close();
    QVERIFY(closed.wait(20000));

    // After a released service the timer held the release wait; a running game's requests get the
    // full reply time again.
    FakeRunningCore core;
    client.attachRunning(&core);
    CoreInputClientProbe probe{client};
    // Attaching restores the timer to the full reply time.
    QCOMPARE(probe.responseTimer().interval(), timings.responseMs);
    QSignalSpy failed(&client, &CoreInputClient::failed);
    InputRequest request;
    request.set_operation(InputRequest::CATALOG);
    QVERIFY(client.request(request));
    // Waiting 800 ms, twice the release wait, shows the 400 ms interval is no longer in force.
    QTest::qWait(800);
    QVERIFY(failed.isEmpty());

    // And the reply time bounds them.
    timings.responseMs = 200;
    // New timings apply on the next attach, which also clears the earlier pending request, so the
    // same request is accepted again.
    client.setTimings(timings);
    client.attachRunning(&core);
    QVERIFY(client.request(request));
    QVERIFY(failed.wait(10000));
    // With a 200 ms reply time the unanswered request fails with the timeout text.
    QCOMPARE(failureText(failed), QStringLiteral("Input service timed out; draft retained"));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_CoreInputClient)
#include "tst_coreinputclient.moc"
