// The wire side of the client: the receive limit and framing, the hello and its capability table,
// the service set-up, the identity of everything that arrives, sending under deadlines, the one
// deferred request and the failure path. The core's end is played by the test (a FakeCore on the
// client's endpoint, the mock core only standing in as the process), by the mock core itself, or
// skipped altogether by feeding bytes to the receive path.
#include "gamecoretestsupport.h"

#include "windowplacement.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// Runs the protoc executable configured at build time on one payload and returns protoc's text
// rendering of it as an Envelope, read from stdin. On any failure it returns an error text instead
// of empty output. The callers' contains checks then fail, and QVERIFY2 prints that text as the
// reason.
QByteArray protocDecode(const QByteArray &payload)
{
    QProcess protoc;
    // --decode names the message type, and -I makes the proto directory the import root so that
    // the relative file name resolves.
    protoc.start(QStringLiteral(ORVANEL_PROTOC), {QStringLiteral("--decode=orvanel.protocol.Envelope"), QStringLiteral("-I"),
                                                  QStringLiteral(ORVANEL_PROTO_DIR), QStringLiteral("orvanel_protocol.proto")});
    // A start failure is returned rather than asserted, so it surfaces through the caller's
    // contains checks together with this text.
    if (!protoc.waitForStarted(10000))
        return "protoc did not start";
    protoc.write(payload);
    // protoc reads the message from stdin until end of input, so without closing the channel it
    // would wait and waitForFinished would run out its 30 seconds.
    protoc.closeWriteChannel();
    // A timeout or a nonzero exit folds protoc's stderr into the returned text, so the failing
    // check shows why decoding failed.
    if (!protoc.waitForFinished(30000) || protoc.exitCode() != 0)
        return "protoc failed: " + protoc.readAllStandardError();
    return protoc.readAllStandardOutput();
}

} // namespace

// A QtTest object: each private slot is a test function, and a slot ending in _data supplies the
// rows that the slot of the same name reads back with QFETCH.
class tst_GameCoreConnection : public QObject
{
    Q_OBJECT

private slots:
    // The core's hello, checked in order; the first failing check gives the error.
    void hello_data()
    {
        // answer names how the test bends the core's hello before sending it. error is the exact
        // text that client.error() must reach.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("accepted") << "hello" << "";
        QTest::newRow("error event") << "error" << "Core refuses this front end";
        // A game event in place of the hello is refused like any other mismatch, not with a text
        // of its own.
        QTest::newRow("another payload") << "event" << "Incompatible game core.";
        QTest::newRow("another frame id") << "wrong id" << "Incompatible game core.";
        QTest::newRow("another core") << "konami-viper" << "Incompatible game core.";
        QTest::newRow("protocol 2") << "protocol 2" << "Incompatible game core.";
        QTest::newRow("no game.lifecycle") << "no lifecycle" << "Incompatible game core.";
        QTest::newRow("game.lifecycle 2") << "lifecycle 2" << "Incompatible game core.";
        // A hello stripped of its host requirements gets a message of its own rather than the
        // generic refusal.
        QTest::newRow("no frontend requirements") << "no requirements" << "Core did not declare its frontend requirements";
        // Only this row runs as a core-settings session, where a hello lacking core.configuration
        // is refused.
        QTest::newRow("core settings without core.configuration") << "no configuration"
                                                                 << "This core does not expose global configuration.";
        // service.initialization alongside game.lifecycle, with no presentation.surface, is
        // reported as a disagreement between bootstrap and handshake.
        QTest::newRow("service initialization not decided") << "service initialization"
                                                            << "Core bootstrap and handshake capabilities disagree.";
    }

    // The test plays the core. It accepts the connection, takes the client's hello and checks its
    // fields, then answers with a hello altered per row. It expects either the row's error with
    // the release under way, or the OPEN that follows an accepted hello.
    void hello()
    {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        WiredClient wired;
        GameCoreClient &client = *wired.client;
        // The core-settings row opens the settings session, and the test's FakeCore listens on the
        // probe's endpoint itself. Every other row goes through wired.begin(false).
        const bool coreSettings = answer == QLatin1String("no configuration");
        QVERIFY(coreSettings ? client.openCoreSettings() && wired.core.listen(wired.probe->endpoint()) : wired.begin(false));
        QVERIFY(wired.core.waitForConnection());
        // The hello must be the very first frame the client writes.
        const std::optional<ipc::Frame> clientHello = wired.core.nextFrame();
        QVERIFY(clientHello);
        const protocol::ClientHello &sent = clientHello->envelope.client_hello();
        // The hello takes frame id 1 and request id 1, which is why an accepted handshake leaves
        // the OPEN under id 2.
        QCOMPARE(clientHello->id, quint64(1));
        QCOMPARE(clientHello->envelope.request_id(), quint64(1));
        QCOMPARE(sent.protocol_major(), 1u);
        QCOMPARE(sent.role(), protocol::CLIENT_ROLE_FRONTEND);
        QCOMPARE(sent.client_name(), std::string("Orvanel"));
        // The token sent must equal the one the probe holds for this session.
        QCOMPARE(QString::fromStdString(sent.session_token()), wired.probe->sessionToken());
        QCOMPARE(sent.frontend_version(), std::string("0.1.4"));
        QVERIFY(sent.capabilities_size() > 0);

        // The default reply is a good hello from the core named "igspc". Each row below swaps it
        // out or changes only the frame id it is written under.
        protocol::Envelope reply = serverHello("igspc");
        // For "wrong id" this becomes 1 + 1 = 2, so the reply no longer answers the hello's frame.
        std::uint64_t id = clientHello->id;
        if (answer == QLatin1String("error"))
            reply = compat::errorEnvelope(QStringLiteral("Core refuses this front end"));
        else if (answer == QLatin1String("event"))
            reply = gameEvent(protocol::RUNTIME_STATE_RUNNING, 1);
        else if (answer == QLatin1String("wrong id"))
            id += 1;
        else if (answer == QLatin1String("konami-viper"))
            reply = serverHello("konami-viper");
        else if (answer == QLatin1String("protocol 2"))
            reply.mutable_server_hello()->set_protocol_major(2);
        else if (answer == QLatin1String("no lifecycle"))
            reply = serverHello("igspc", {{"presentation.surface", 2}, {"core.configuration", 1}});
        else if (answer == QLatin1String("lifecycle 2"))
            reply = serverHello("igspc", {{"game.lifecycle", 2}, {"presentation.surface", 2}});
        else if (answer == QLatin1String("no requirements"))
            reply.mutable_server_hello()->clear_host_requirements();
        else if (answer == QLatin1String("no configuration"))
            reply = serverHello("igspc", {{"game.lifecycle", 1}, {"presentation.surface", 2}});
        else if (answer == QLatin1String("service initialization"))
            reply = serverHello("igspc", {{"game.lifecycle", 1}, {"service.initialization", 1}});
        // The reply goes out under the hello's id, or under the shifted id for the "wrong id" row.
        wired.core.write(reply, id);

        // A refused hello leaves the handshake undone, starts the release, and reports the state
        // as Stopped.
        if (!error.isEmpty()) {
            QTRY_COMPARE(client.error(), error);
            QVERIFY(!wired.probe->handshakeDone());
            QVERIFY(wired.probe->releasing()); // the process still runs: its release is under way
            QCOMPARE(client.state(), QStringLiteral("Stopped"));
            return;
        }
        // An accepted hello is followed at once by the session's OPEN, under frame id 2 and for
        // the game id "rf5_m102cn".
        const std::optional<ipc::Frame> opening = wired.core.nextFrame();
        QVERIFY(opening);
        QCOMPARE(opening->id, quint64(2));
        QCOMPARE(opening->envelope.game_request().operation(), GameRequest::OPEN);
        QCOMPARE(opening->envelope.game_request().game_id(), std::string("rf5_m102cn"));
        QVERIFY(wired.probe->handshakeDone());
        // The OPEN is the command in flight, tracked under its frame id.
        QCOMPARE(wired.probe->outstandingCommandId(), quint64(2));
    }

    // Each row of the capability table takes effect at its version only; the table is walked
    // before any other check of the hello.
    void capabilityTable_data()
    {
        // capability and version go into the hello. member names the probe field to check, and set
        // is its expected value.
        QTest::addColumn<QByteArray>("capability");
        QTest::addColumn<quint32>("version");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<bool>("set");
        // Rows are named by id and version, e.g. "cards.editor 2". This keeps the two cards.editor
        // rows and the two window-placement rows apart.
        const auto row = [](const char *id, quint32 version, const char *member, bool set) {
            QTest::addRow("%s %u", id, version) << QByteArray(id) << version << QByteArray(member) << set;
        };
        // cards.editor counts at version 2 only: version 1 leaves the flag false.
        row("cards.editor", 2, "cardEditorCapable", true);
        row("cards.editor", 1, "cardEditorCapable", false);
        row("cards.delete", 1, "cardDeleteCapable", true);
        row("cards.raw-export", 1, "cardRawExportCapable", true);
        row("game.settings.reload", 1, "settingsReloadCapable", true);
        row("game.input.reload", 1, "inputReloadCapable", true);
        row("game.input.position", 1, "inputPositionCapable", true);
        row("game.input.live", 1, "liveInputCapable", true);
        row("game.input.aim", 1, "aimCapable", true);
        row("input.aim.test", 1, "aimTestCapable", true);
        row("game.crosshair", 1, "crosshairCapable", true);
        row("game.crosshair.live", 1, "liveCrosshairCapable", true);
        row("game.cpu-policy", 1, "cpuPolicyCapable", true);
        row("game.performance", 1, "performanceCapable", true);
        row("game.diagnostics", 1, "diagnosticsCapability", true);
        // Placement counts at version 1 only: version 2 leaves the flag false.
        row("game.window-placement", 1, "windowPlacementCapable", true);
        row("game.window-placement", 2, "windowPlacementCapable", false);
        row("game.identifiers.native", 1, "nativeIdentifiersCapable", true);
        // This row checks the recorded version itself, 3, not a boolean.
        row("presentation.surface", 3, "overlayVersion", true);
        // The two rows whose member contains "accepted" check handshakeDone instead of a flag,
        // since their hello is sent under the right id.
        row("game.lifecycle", 1, "accepted", true);
        row("core.configuration", 1, "core settings accepted", true);
    }

    // Builds a hello from "igspc" that starts with no capabilities, adds game.lifecycle 1 and then
    // the row's own entry, and hands it straight to the receive path with no socket. It then
    // checks that exactly the row's flag, version or acceptance changed.
    void capabilityTable()
    {
        QFETCH(QByteArray, capability);
        QFETCH(quint32, version);
        QFETCH(QByteArray, member);
        QFETCH(bool, set);

        UnwiredClient wired;
        GameCoreClientProbe &probe = wired.probe;
        // The core.configuration row runs with the current game id set to "@core" before the hello
        // arrives, because the hello is judged against it.
        if (member == "core settings accepted")
            probe.currentGameId() = QStringLiteral("@core");
        // The lifecycle row must carry only its own entry, so that its version alone decides.
        // Every other row needs lifecycle 1 present, or the hello would be refused for that
        // reason.
        const bool lifecycleRow = capability == "game.lifecycle";
        protocol::Envelope hello = serverHello("igspc", {});
        if (!lifecycleRow) {
            protocol::Capability *lifecycle = hello.mutable_server_hello()->add_capabilities();
            lifecycle->set_id("game.lifecycle");
            lifecycle->set_version(1);
        }
        protocol::Capability *entry = hello.mutable_server_hello()->add_capabilities();
        entry->set_id(capability.toStdString());
        entry->set_version(version);
        // Under a wrong frame id: refused, yet the flags are already taken.
        probe.receive(hello, member.contains("accepted") ? 1 : 9);

        // Addresses of every boolean flag, so that one row can check its own flag and also that
        // each of the others stayed false.
        const QHash<QByteArray, bool *> flags{
            {"cardEditorCapable", &probe.cardEditorCapable()}, {"cardDeleteCapable", &probe.cardDeleteCapable()},
            {"cardRawExportCapable", &probe.cardRawExportCapable()}, {"settingsReloadCapable", &probe.settingsReloadCapable()},
            {"inputReloadCapable", &probe.inputReloadCapable()}, {"inputPositionCapable", &probe.inputPositionCapable()},
            {"liveInputCapable", &probe.liveInputCapable()}, {"aimCapable", &probe.aimCapable()},
            {"aimTestCapable", &probe.aimTestCapable()}, {"crosshairCapable", &probe.crosshairCapable()},
            {"liveCrosshairCapable", &probe.liveCrosshairCapable()}, {"cpuPolicyCapable", &probe.cpuPolicyCapable()},
            {"performanceCapable", &probe.performanceCapable()}, {"diagnosticsCapability", &probe.diagnosticsCapability()},
            {"windowPlacementCapable", &probe.windowPlacementCapable()},
            {"nativeIdentifiersCapable", &probe.nativeIdentifiersCapable()}};
        if (member.contains("accepted")) {
            QCOMPARE(probe.handshakeDone(), set);
        } else if (member == "overlayVersion") {
            QCOMPARE(probe.overlayVersion(), version);
            QCOMPARE(wired.client.error(), QStringLiteral("Incompatible game core."));
        } else {
            // For "cards.editor 1" the flag must read false, and so must all 15 others; a failing
            // key is printed by QVERIFY2.
            QCOMPARE(*flags.value(member), set);
            for (auto it = flags.begin(); it != flags.end(); ++it) {
                if (it.key() != member)
                    QVERIFY2(!*it.value(), it.key().constData());
            }
            QCOMPARE(wired.client.error(), QStringLiteral("Incompatible game core."));
        }
    }

    // The service set-up's answer: accepted only with status OK under its id and a context id of
    // exactly 32 lowercase hexadecimal digits. A refusal is the client's own text in the interface's
    // language, or the core's reason as the core sent it.
    void serviceInitialization_data()
    {
        // payload chooses between a service reply and a game event. id is the frame id it arrives
        // under, code the result code, context the service context id, message the core's reason,
        // and error the expected client error.
        QTest::addColumn<QString>("payload"); // "reply" or "event"
        QTest::addColumn<quint64>("id");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error"); // empty: accepted
        // 32 lowercase hexadecimal digits, the shape every accepted row uses.
        const QByteArray good(32, 'a');
        QTest::newRow("accepted") << "reply" << quint64(5) << 0 << good << "" << "";
        QTest::newRow("digits and letters") << "reply" << quint64(5) << 0 << QByteArray("0123456789abcdef0123456789abcdef")
                                            << "" << "";
        // Each of these breaks the shape only by case, length, a trailing line feed or one non-hex
        // letter, and each gets the client's own refusal text.
        QTest::newRow("upper case") << "reply" << quint64(5) << 0 << QByteArray(32, 'A') << "" << "Core initialization failed.";
        QTest::newRow("31 digits") << "reply" << quint64(5) << 0 << QByteArray(31, 'a') << "" << "Core initialization failed.";
        QTest::newRow("33 digits") << "reply" << quint64(5) << 0 << QByteArray(33, 'a') << "" << "Core initialization failed.";
        QTest::newRow("trailing line feed") << "reply" << quint64(5) << 0 << good + '\n' << "" << "Core initialization failed.";
        QTest::newRow("not hexadecimal") << "reply" << quint64(5) << 0 << QByteArray(31, 'a') + 'g' << ""
                                         << "Core initialization failed.";
        // A nonzero code with a message makes that message the error, word for word and
        // untranslated.
        QTest::newRow("refused with a reason") << "reply" << quint64(5) << 3 << good << "No runtime here" << "No runtime here";
        QTest::newRow("another payload") << "event" << quint64(5) << 0 << good << "" << "Core initialization failed.";
        // Even under another id, a reply that carries a message reports that message rather than
        // the client's own text.
        QTest::newRow("reply under another id") << "reply" << quint64(6) << 0 << good << "Stale" << "Stale";
        QTest::newRow("event under another id") << "event" << quint64(6) << 0 << good << "" << "Core initialization failed.";
    }

    // Feeds one service-initialization answer to a probe set up as if the INITIALIZE went out
    // under id 5. Errors are checked in Chinese to show that the client's own texts pass through
    // tr while core messages do not.
    void serviceInitialization()
    {
        QFETCH(QString, payload);
        QFETCH(quint64, id);
        QFETCH(int, code);
        QFETCH(QByteArray, context);
        QFETCH(QString, message);
        QFETCH(QString, error);
        QTranslator chinese;
        // The catalogue comes from the test's resources, and a failed load stops the test before
        // anything is compared.
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        // The scope guard removes the translator on every exit, including the early return of a
        // failing QVERIFY.
        const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        // Only the client's own texts are translated. Rows that carry a core message expect it
        // unchanged.
        if (!error.isEmpty() && message.isEmpty()) {
            error = chinese.translate("orvanel::GameCoreClient", error.toUtf8().constData());
            // QTranslator::translate returns an empty string for an unknown source text, so this
            // makes sure the catalogue actually holds the message.
            QVERIFY(!error.isEmpty());
        }

        UnwiredClient wired;
        GameCoreClientProbe &probe = wired.probe;
        // The state after an accepted hello and a sent INITIALIZE: the handshake is done, and id 5
        // is both the initialize id and the command in flight.
        probe.handshakeDone() = true;
        probe.serviceInitialization() = true;
        probe.serviceInitializeId() = 5;
        probe.outstandingCommandId() = 5;
        // Reply rows start from an empty envelope and fill in service_reply, while event rows send
        // a running-state game event.
        protocol::Envelope answer = payload == QLatin1String("reply") ? protocol::Envelope() : gameEvent(protocol::RUNTIME_STATE_RUNNING, 1);
        if (payload == QLatin1String("reply")) {
            protocol::ServiceReply *reply = answer.mutable_service_reply();
            reply->set_operation(protocol::ServiceRequest::INITIALIZE);
            reply->mutable_result()->set_code(protocol::ServiceResult_Code(code));
            reply->mutable_result()->set_message(message.toStdString());
        }
        // The context id is set on both kinds, so an event row fails on its payload and not on a
        // missing context.
        answer.set_service_context_id(context.toStdString());
        probe.receive(answer, id);
        if (error.isEmpty()) {
            // On acceptance the context is stored exactly as sent, and the initialize id drops to
            // 0.
            QCOMPARE(probe.serviceContextId(), QString::fromLatin1(context));
            QCOMPARE(probe.serviceInitializeId(), quint64(0));
            // The session's opening went next (and found no socket to write to).
            QCOMPARE(wired.client.error(), chinese.translate("orvanel::GameCoreClient", "Cannot send core command."));
        } else {
            // On refusal the context stays empty, whatever the answer carried.
            QCOMPARE(wired.client.error(), error);
            QCOMPARE(probe.serviceContextId(), QString());
        }
    }

    // After the handshake everything must belong: the context of the service set-up, events under
    // id 0, replies to a command sent under their id and for its operation.
    void afterTheHandshake_data()
    {
        // arrival encodes what is fed to the receive path after the handshake. error is the
        // expected client error, empty when the arrival is accepted.
        QTest::addColumn<QString>("arrival");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("event under id 0") << "event 0" << "";
        QTest::newRow("event under id 7") << "event 7" << "Unexpected event identity.";
        QTest::newRow("the reply to the command") << "reply QUERY 5" << "";
        QTest::newRow("a reply for another operation") << "reply OPEN 5" << "Unexpected core reply.";
        QTest::newRow("a reply for an id never sent") << "reply QUERY 6" << "Unexpected core reply.";
        QTest::newRow("a second reply under one id") << "reply QUERY 5 twice" << "Unexpected core reply.";
        QTest::newRow("an error event") << "error" << "Unexpected core reply.";
        QTest::newRow("a hello") << "hello" << "Unexpected core reply.";
        QTest::newRow("another service context") << "stale" << "Stale core service response.";
        QTest::newRow("the service context") << "context" << "";
        // A context that fails UTF-8 decoding is caught by the protobuf parser, so the error is
        // the decoder's text.
        QTest::newRow("a context that is not UTF-8") << "not UTF-8" << "invalid protobuf payload";
    }

    // Feeds one arrival per row to a probe left with a QUERY in flight, which the rows treat as id
    // 5. It then checks the error, the bookkeeping of an accepted reply, and that any rejection
    // marks the launch failed.
    void afterTheHandshake()
    {
        QFETCH(QString, arrival);
        QFETCH(QString, error);
        UnwiredClient wired;
        GameCoreClientProbe &probe = wired.probe;
        wired.afterHandshake(GameRequest::QUERY);
        // The spy counts commandFinished emissions, so the accepted reply can be shown to finish
        // exactly one command.
        QSignalSpy finished(&wired.client, &GameCoreClient::commandFinished);

        if (arrival.startsWith(QLatin1String("event"))) {
            // Events must come under id 0, and id 7 is refused.
            probe.receive(gameEvent(protocol::RUNTIME_STATE_STOPPED, 3), arrival.endsWith(QLatin1Char('7')) ? 7 : 0);
        } else if (arrival.startsWith(QLatin1String("reply"))) {
            const GameRequest::Operation operation = arrival.contains(QLatin1String("OPEN")) ? GameRequest::OPEN : GameRequest::QUERY;
            // " 6" picks an id never sent, and every other reply goes to the QUERY's id 5.
            const quint64 id = arrival.contains(QLatin1String(" 6")) ? 6 : 5;
            probe.receive(gameReply(operation, "rf5_m102cn", 2), id);
            // The second reply reuses the same id after the first one has already finished the
            // command.
            if (arrival.endsWith(QLatin1String("twice")))
                probe.receive(gameReply(operation, "rf5_m102cn", 3), id);
        } else if (arrival == QLatin1String("error")) {
            probe.receive(compat::errorEnvelope(QStringLiteral("late")), 0);
        } else if (arrival == QLatin1String("hello")) {
            // A hello after the handshake is refused like any other reply that does not belong.
            probe.receive(serverHello("igspc"), 1);
        } else if (arrival == QLatin1String("not UTF-8")) {
            // Written by hand: field 2 with 31 letters and a lone 0xE1, then an empty GameEvent.
            probe.serviceInitialization() = true;
            probe.serviceContextId() = QString(32, QLatin1Char('a'));
            // QTest::ignoreMessage also fails the test if protobuf's UTF-8 warning is not emitted,
            // so the parser is shown to reject the field.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid UTF-8 data when parsing")));
            // encodePayloadFrame wraps the hand-written bytes as they are, so they reach the
            // parser without being serialized first.
            probe.receive(ipc::encodePayloadFrame(QByteArray("\x12\x20") + QByteArray(31, 'a') + "\xe1\xb2\x01\x00", 0));
        } else {
            probe.serviceInitialization() = true;
            probe.serviceContextId() = QString(32, QLatin1Char('a'));
            protocol::Envelope event = gameEvent(protocol::RUNTIME_STATE_STOPPED, 3);
            // The probe holds 32 'a'. The stale row's event carries 32 'b', and the matching row
            // carries 32 'a'.
            event.set_service_context_id(std::string(32, arrival == QLatin1String("stale") ? 'b' : 'a'));
            probe.receive(event, 0);
        }
        QCOMPARE(wired.client.error(), error);
        // Also true for the "twice" row: the first reply finishes the QUERY (count 1), and the
        // second is then refused.
        if (arrival.startsWith(QLatin1String("reply QUERY 5"))) {
            QCOMPARE(finished.count(), 1);
            // The signal's first argument is the operation that finished.
            QCOMPARE(finished.at(0).at(0).toInt(), int(GameRequest::QUERY));
            QVERIFY(!probe.pendingCommands()->contains(5));
            QCOMPARE(probe.outstandingCommandId(), quint64(0));
        }
        // Every rejected arrival also marks the launch as failed.
        if (!error.isEmpty())
            QVERIFY(probe.launchFailed());
    }

    // Two frames in one read are taken in order; half a frame waits for the rest.
    void framing()
    {
        // Three stopped-state events differ only in native_session (1, 2 and 3), which shows which
        // one was handled last.
        UnwiredClient wired;
        GameCoreClientProbe &probe = wired.probe;
        wired.afterHandshake();
        const QByteArray first = ipc::encodeFrame(gameEvent(protocol::RUNTIME_STATE_STOPPED, 1), 0);
        const QByteArray second = ipc::encodeFrame(gameEvent(protocol::RUNTIME_STATE_STOPPED, 2), 0);
        const QByteArray third = ipc::encodeFrame(gameEvent(protocol::RUNTIME_STATE_STOPPED, 3), 0);
        // One read holds two whole frames and the first 10 bytes of the third. Both whole frames
        // are handled in order, so the last event is 2, and the 10 bytes stay buffered.
        probe.receive(first + second + third.left(10));
        QCOMPARE(probe.lastEvent().native_session(), quint64(2));
        QCOMPARE(probe.receiveBuffer().size(), 10);
        // The rest of the third frame completes it, it is handled, and nothing remains in the
        // buffer.
        probe.receive(third.mid(10));
        QCOMPARE(probe.lastEvent().native_session(), quint64(3));
        QVERIFY(probe.receiveBuffer().isEmpty());
        QCOMPARE(wired.client.error(), QString());
    }

    // Exactly 786,432 bytes waiting, buffered and unread together, are taken; one byte more fails the
    // session before anything is read.
    void receiveLimit()
    {
        WiredClient wired;
        QVERIFY(wired.begin(false));
        QVERIFY(wired.openSession());
        // The header of an empty envelope has its four bytes at offset 8 replaced by a declared
        // length of 1,000,000, in host byte order, so the client keeps waiting for payload rather
        // than parsing.
        QByteArray header = ipc::encodeFrame(protocol::Envelope(), 0);
        const quint32 length = 1000000; // within the frame limit, beyond the receive limit
        std::memcpy(header.data() + 8, &length, sizeof length);
        // Header plus padding adds up to exactly kMaxReceiveBuffer bytes, which must all be taken
        // without error.
        wired.core.writeRaw(header + QByteArray(ipc::kMaxReceiveBuffer - header.size(), 'p'));
        QTRY_COMPARE(wired.probe->receiveBuffer().size(), ipc::kMaxReceiveBuffer);
        QCOMPARE(wired.client->error(), QString());
        // One byte more takes the total to limit + 1, which fails the session and empties the
        // buffer.
        wired.core.writeRaw(QByteArray(1, 'p'));
        QTRY_COMPARE(wired.client->error(), QStringLiteral("Core message exceeds limit."));
        QVERIFY(wired.probe->receiveBuffer().isEmpty());
    }

    // Tracked commands get the deadline of their operation; concurrent ones are written beside the
    // command in flight and arm nothing; another tracked command is refused behind START or CLOSE.
    void sendsAndDeadlines()
    {
        // Sends tracked commands one after another, each answered before the next, checking the
        // deadline each arms, the command in flight, and what happens to sends behind START and
        // after CATALOG.
        WiredClient wired;
        QVERIFY(wired.begin(false));
        QVERIFY(wired.openSession());
        GameCoreClientProbe &probe = *wired.probe;
        GameCoreClient &client = *wired.client;
        // The revision rises with each reply, so the answers carry 2, 3, 4 and 5 in turn.
        quint64 revision = 1;
        // CATALOG last: its answer ends the session (the core is asked to close).
        for (const auto &[operation, deadline] : {std::pair{GameRequest::START, 120000}, std::pair{GameRequest::QUERY, 15000},
                                                   std::pair{GameRequest::AUDIO, 15000}, std::pair{GameRequest::CATALOG, 120000}}) {
            // The second argument false sends a tracked command, which arms the deadline of its
            // operation.
            QVERIFY(probe.send(client.request(operation), false));
            QCOMPARE(probe.deadlineMs(), deadline);
            const std::optional<ipc::Frame> sent = wired.core.nextFrame();
            QVERIFY(sent);
            QCOMPARE(sent->envelope.game_request().operation(), operation);
            // The tracked command becomes the outstanding one under the frame id it was written
            // with.
            QCOMPARE(probe.outstandingCommandId(), sent->id);
            if (operation == GameRequest::START) {
                QVERIFY(!probe.send(client.request(GameRequest::AUDIO), false)); // kept nowhere
                QVERIFY(!probe.deferredRequest());
                const quint64 outstanding = probe.outstandingCommandId();
                // Sent with true, WINDOW goes out beside START: it is not made outstanding, but it
                // is recorded under the next id, outstanding + 1.
                QVERIFY(probe.send(client.request(GameRequest::WINDOW), true));
                QCOMPARE(probe.outstandingCommandId(), outstanding);
                QCOMPARE(probe.pendingCommands()->value(outstanding + 1), int(GameRequest::WINDOW));
                const std::optional<ipc::Frame> window = wired.core.nextFrame();
                QVERIFY(window);
                QCOMPARE(window->envelope.game_request().operation(), GameRequest::WINDOW);
            }
            // Each tracked command is answered under its own frame id.
            wired.core.write(gameReply(operation, "rf5_m102cn", ++revision), sent->id);
            // After the CATALOG reply the client asks the core to close: CLOSE goes out with the
            // 15000 ms deadline, and the loop ends there.
            if (operation == GameRequest::CATALOG) {
                const std::optional<ipc::Frame> close = wired.core.nextFrame();
                QVERIFY(close);
                QCOMPARE(close->envelope.game_request().operation(), GameRequest::CLOSE);
                QCOMPARE(probe.deadlineMs(), 15000);
                break;
            }
            // Any other reply clears the command in flight and disarms the deadline, which reads
            // -1.
            QTRY_COMPARE(probe.outstandingCommandId(), quint64(0));
            QCOMPARE(probe.deadlineMs(), -1);
        }
        QCOMPARE(client.error(), QString());
    }

    // One request waits behind a QUERY, and only one; it goes out after the QUERY's reply with the
    // revision of the snapshot that reply brought, unless the settings changed meanwhile.
    void deferral_data()
    {
        // querySucceeds is the QUERY reply's result, settingsChange makes the snapshot's native
        // options differ, deferred is the operation held back, error the expected client error,
        // and sent whether the deferred request went out.
        QTest::addColumn<bool>("querySucceeds");
        QTest::addColumn<bool>("settingsChange");
        QTest::addColumn<int>("deferred");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");
        // The query succeeds and the settings are unchanged, so the deferred AUDIO goes out.
        QTest::newRow("goes out") << true << false << int(GameRequest::AUDIO) << "" << true;
        // A failed query carries "Not now", which becomes the error, and the deferred request is
        // dropped.
        QTest::newRow("query failed") << false << false << int(GameRequest::AUDIO) << "Not now" << false;
        QTest::newRow("settings changed") << true << true << int(GameRequest::AUDIO)
                                          << "Settings changed; refresh before retrying" << false;
        // WINDOW goes out despite changed settings, and no error is raised.
        QTest::newRow("settings changed, insensitive request") << true << true << int(GameRequest::WINDOW) << "" << true;
    }

    // Holds one request behind a QUERY, answers the QUERY per row, and checks whether the held
    // request went out with the snapshot's revision or was reported as failed.
    void deferral()
    {
        QFETCH(bool, querySucceeds);
        QFETCH(bool, settingsChange);
        QFETCH(int, deferred);
        QFETCH(QString, error);
        QFETCH(bool, sent);

        WiredClient wired;
        QVERIFY(wired.begin(false));
        QVERIFY(wired.openSession());
        GameCoreClientProbe &probe = *wired.probe;
        GameCoreClient &client = *wired.client;
        QSignalSpy finished(&client, &GameCoreClient::commandFinished);

        QVERIFY(probe.send(client.request(GameRequest::QUERY), false));
        const std::optional<ipc::Frame> query = wired.core.nextFrame();
        QVERIFY(query);
        // Behind a QUERY a tracked send is accepted and kept for later, not refused.
        QVERIFY(probe.send(client.request(deferred), false));
        QVERIFY(client.commandBusy());
        // The slot holds one request: any further tracked send is refused, even another QUERY.
        QVERIFY(!probe.send(client.request(GameRequest::PATCHES), false)); // one at most
        QVERIFY(!probe.send(client.request(GameRequest::QUERY), false));

        // The reply carries revision 7 and, when it fails, the message "Not now".
        protocol::Envelope reply = gameReply(GameRequest::QUERY, "rf5_m102cn", 7, querySucceeds, "Not now");
        // A native options value differing from the session's counts as changed settings.
        if (settingsChange)
            reply.mutable_game_reply()->mutable_snapshot()->set_native_options("{\"region\":\"japan\"}");
        wired.core.write(reply, query->id);
        // One commandFinished (the QUERY's) when the held request goes out, and two when it is
        // dropped, since its failure is reported too.
        QTRY_COMPARE(finished.count(), sent ? 1 : 2);
        QCOMPARE(client.error(), error);
        // Either way the slot ends empty.
        QVERIFY(!probe.deferredRequest());
        if (!sent) {
            // The second emission is the held operation with success false.
            QCOMPARE(finished.at(1).at(0).toInt(), deferred);
            QCOMPARE(finished.at(1).at(1).toBool(), false);
            return;
        }
        const std::optional<ipc::Frame> next = wired.core.nextFrame();
        QVERIFY(next);
        QCOMPARE(int(next->envelope.game_request().operation()), deferred);
        // The held request carries the revision 7 that the QUERY's snapshot brought.
        QCOMPARE(next->envelope.game_request().snapshot_revision(), quint64(7));
        // Once sent, it becomes the command in flight under its frame id.
        QCOMPARE(probe.outstandingCommandId(), next->id);
    }

    // The failure path: its event and the attempt's one failure record, everything in flight
    // dropped, the process released under its deadline, and a deferred request reported last.
    void failurePath()
    {
        // Brings a session to START with the mock core answering the hello and the OPEN, plants a
        // deferred request and pending native options, and fails twice. It checks the signal
        // order, what is dropped, the release, and the journal and attempt record.
        WiredClient wired;
        QVERIFY(wired.begin(true));
        QVERIFY(wired.core.answerHello(serverHello("igspc")));
        QVERIFY(wired.core.answerNext(1)); // OPEN
        const std::optional<ipc::Frame> start = wired.core.nextFrame();
        QVERIFY(start);
        QCOMPARE(start->envelope.game_request().operation(), GameRequest::START);
        GameCoreClient &client = *wired.client;
        GameCoreClientProbe &probe = *wired.probe;
        QCOMPARE(client.state(), QStringLiteral("Starting"));
        // Both are planted by hand so the failure can be seen to drop them.
        probe.deferredRequest() = client.request(GameRequest::AUDIO);
        probe.pendingNativeOptions() = {{QStringLiteral("region"), QStringLiteral("japan")}};

        // Signals are recorded in order, so that the deferred request's failure can be shown to
        // come last, just after changed.
        QStringList order;
        connect(&client, &GameCoreClient::changed, this, [&order] { order << QStringLiteral("changed"); });
        connect(&client, &GameCoreClient::commandFinished, this, [&order](int operation, bool success) {
            order << QStringLiteral("finished %1 %2").arg(operation).arg(success);
        });
        probe.fail(QStringLiteral("first"), QString());
        // Deferred AUDIO is reported failed (0) as the very last signal.
        QCOMPARE(order.last(), QStringLiteral("finished %1 0").arg(int(GameRequest::AUDIO)));
        QCOMPARE(order.at(order.size() - 2), QStringLiteral("changed"));
        QCOMPARE(client.error(), QStringLiteral("first"));
        QCOMPARE(client.state(), QStringLiteral("Starting")); // the process still runs
        QVERIFY(probe.releasing());
        // Only the release timer runs: the command deadline is stopped.
        QVERIFY(probe.releaseTimer().isActive());
        QVERIFY(!probe.commandDeadlineTimer().isActive());
        QVERIFY(!probe.launchPending() && !probe.startPending() && !probe.sessionOpen() && !probe.opening());
        QCOMPARE(probe.outstandingCommandId(), quint64(0));
        // Pending native options and the deferred request are both cleared by the failure.
        QVERIFY(probe.pendingNativeOptions().isEmpty());
        QVERIFY(!probe.deferredRequest());
        QVERIFY(probe.pendingCommands()->contains(start->id)); // left for the next launch to clear

        // A second failure with a 2000-character detail and an explicit code: it is journaled, but
        // the attempt keeps the first failure's detail.
        probe.fail(QString(2000, QLatin1Char('x')), QStringLiteral("command-timeout"));
        const LaunchDiagnostics &diagnostics = *client.launchDiagnostics();
        QList<QJsonObject> failures;
        // Only journal lines of stage "connection-failed" are counted, one for each fail call.
        for (const QJsonObject &line : journal(diagnostics)) {
            if (line.value(QLatin1String("stage")).toString() == QLatin1String("connection-failed"))
                failures << line;
        }
        QCOMPARE(failures.size(), 2);
        // An empty code is journaled as "frontend-error".
        QCOMPARE(failures.at(0).value(QLatin1String("code")).toString(), QStringLiteral("frontend-error"));
        QCOMPARE(failures.at(1).value(QLatin1String("code")).toString(), QStringLiteral("command-timeout"));
        // The 2000-character detail is cut to 1024 characters in the journal.
        QCOMPARE(failures.at(1).value(QLatin1String("data")).toObject().value(QLatin1String("detail")).toString().size(), 1024);
        // The attempt record holds the first failure: detail "first" and phase "preflight". It is
        // marked complete.
        const QVariantMap attempt = diagnostics.currentRecord();
        QCOMPARE(attempt.value(QStringLiteral("detail")).toString(), QStringLiteral("first"));
        QCOMPARE(attempt.value(QStringLiteral("phase")).toString(), QStringLiteral("preflight"));
        QCOMPARE(attempt.value(QStringLiteral("evidenceError")).toString(),
                 QStringLiteral("Diagnostic connection was unavailable or interrupted."));
        QCOMPARE(attempt.value(QStringLiteral("complete")), QVariant(true));
    }

    // The START frame as an independent decoder reads it: the launch settings only under their
    // conditions.
    void startFrameDecodes_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::newRow("placement and CPU policy declared") << true;
        QTest::newRow("nothing declared") << false;
    }

    // Decodes the real START frame with protoc so that the check does not rest on the client's own
    // parser. Placement and CPU policy must appear exactly when the hello declared them.
    void startFrameDecodes()
    {
        QFETCH(bool, declared);
        WiredClient wired;
        WindowPlacement placement;
        // A placement object is attached so that the client has one to send once the capability is
        // declared.
        wired.client->setWindowPlacement(&placement);
        QVERIFY(wired.begin(true));
        // Declared rows add game.window-placement 1 and game.cpu-policy 1 to lifecycle and
        // surface. The other rows use kGameCapabilities.
        Capabilities capabilities = declared ? Capabilities{{"game.lifecycle", 1}, {"presentation.surface", 2},
                                                            {"game.window-placement", 1}, {"game.cpu-policy", 1}}
                                             : kGameCapabilities;
        QVERIFY(wired.core.answerHello(serverHello("igspc", capabilities)));
        QVERIFY(wired.core.answerNext(1));
        // After the hello and the OPEN's answer, the next raw frame is START, header included.
        const QByteArray frame = wired.core.nextRawFrame();
        QVERIFY(!frame.isEmpty());
        // The header is cut off so that protoc sees only the payload.
        const QByteArray text = protocDecode(frame.mid(ipc::kFrameHeaderSize));
        // The frame's diagnostic_session must equal the attempt id in the current diagnostics
        // record.
        const QString attempt = wired.client->launchDiagnostics()->currentRecord().value(QStringLiteral("attempt")).toString();
        QVERIFY2(text.contains("operation: START"), text.constData());
        QVERIFY2(text.contains("game_id: \"rf5_m102cn\""), text.constData());
        QVERIFY2(text.contains("diagnostic_session: \"" + attempt.toLatin1() + '"'), text.constData());
        // With nothing declared, neither the policy nor the placement text appears in the frame.
        QCOMPARE(text.contains("cpu_policy: \"automatic\""), declared);
        QCOMPARE(text.contains("window_placement: \"{"), declared);
    }

    // What misbehaving cores get, each with its own message and no crash.
    void misbehavingCore_data()
    {
        // behaviour is appended to the mock core's behaviour list. script holds the operations of
        // a script, if any, and error the exact text the client must end with.
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<QByteArray>("script"); // the operations of a script, if any
        QTest::addColumn<QString>("error");
        QTest::newRow("refuses the hello") << QByteArray("hello-error") << QByteArray()
                                           << "Mock core refuses this front end";
        QTest::newRow("hello under another id") << QByteArray("hello-wrong-id") << QByteArray() << "Incompatible game core.";
        QTest::newRow("hello of another core") << QByteArray("hello-wrong-core") << QByteArray() << "Incompatible game core.";
        QTest::newRow("bad magic") << QByteArray("bad-magic") << QByteArray() << "invalid IPC frame magic";
        QTest::newRow("flood") << QByteArray("flood") << QByteArray() << "Core message exceeds limit.";
        QTest::newRow("silent hello") << QByteArray("hello-silent") << QByteArray() << "Core command timed out.";
        QTest::newRow("events under another id") << QByteArray("event-wrong-id") << QByteArray() << "Unexpected event identity.";
        // The START reply is the base64 of bytes that do not parse as an Envelope.
        QTest::newRow("garbage for a reply")
            << QByteArray() << QByteArray(R"("START":[{"reply":")" + QByteArray("garbage").toBase64() + R"("}])")
            << "invalid protobuf payload";
        // The OPEN is answered with a serialized CLOSE reply, the wrong operation for the command.
        QTest::newRow("a reply for another operation")
            << QByteArray()
            << QByteArray(R"("OPEN":[{"reply":")"
                          + QByteArray::fromStdString(gameReply(GameRequest::CLOSE, "rf5_m102cn", 1).SerializeAsString()).toBase64()
                          + R"("}])")
            << "Unexpected core reply.";
        // "then" names what the mock core does after its scripted step: here it answers nothing
        // more, so the next command times out.
        QTest::newRow("silent after the opening") << QByteArray() << QByteArray(R"("OPEN":[{"reply":null,"then":"silent"}])")
                                                  << "Core command timed out.";
        // The core drops the connection while its process keeps running.
        QTest::newRow("hangs up but stays") << QByteArray() << QByteArray(R"("START":[{"reply":null,"then":"drop"}])")
                                            << "Core connection was lost.";
    }

    // Runs the mock core as a real process under each misbehaviour, with short timings. It checks
    // the error, that the process ends, that the client reports Crashed and inactive, and that the
    // attempt is marked failed.
    void misbehavingCore()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(QByteArray, script);
        QFETCH(QString, error);
        // Every row carries the "info-no-service-init" behaviour. Script rows add an empty entry
        // after it.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init," + behaviour}});
        if (!script.isEmpty()) {
            QFile file(fixture.folder("script.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The operations are wrapped in a format-1 document and passed to the mock core by
            // path.
            file.write(R"({"formatVersion":1,"operations":{)" + script + "}}");
            file.close();
            fixture.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(file.fileName()));
        }
        // A 1500 ms command deadline and a 500 ms release keep the timeout rows well inside the
        // 20-second waits below.
        fixture.setTimings([](GameCoreClient::Timings &timings) {
            timings.commandMs = 1500;
            timings.releaseMs = 500;
        });
        GameCoreClient &client = *fixture.client;
        QVERIFY(client.start(kGame));
        // Up to 20 seconds each, since the error arrives only after the process starts and, for
        // some rows, after a deadline passes.
        QTRY_COMPARE_WITH_TIMEOUT(client.error(), error, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.probe->process().state(), QProcess::NotRunning, 20000);
        // A failed session ends as Crashed, not Stopped, once the process is gone.
        QCOMPARE(client.state(), QStringLiteral("Crashed"));
        QVERIFY(!client.active());
        QCOMPARE(client.launchDiagnostics()->currentRecord().value(QStringLiteral("failed")), QVariant(true));
        // The fixture's environment must be fully cleaned up by the end, checked with
        // QTRY_VERIFY's default timeout.
        QTRY_VERIFY(fixture.environment.allGone());
    }
};

QTEST_MAIN(tst_GameCoreConnection)
#include "tst_gamecoreconnection.moc"
