// The session commands: every command's guard in one table, the fields each request carries, the
// stop and forced stop of a game, audio that coalesces behind a command in flight, and the release
// of a core that waits for the evidence of a failed launch, which arrives piece by piece.
#include "gamecoretestsupport.h"

#include <QSignalSpy>

#include <functional>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

// Drives GameCoreClient through its command surface against a fake core. A table maps command
// names to calls, and guards() rebuilds a session state through GameCoreClientProbe, runs one call
// and checks whether the core gets a frame at once, a deferred request or nothing. The other tests
// each trace one flow. UnwiredClient and WiredClient put a fake core on the other end, which reads
// each written frame and writes replies under the frame's id. ClientFixture runs a mock core
// process shaped by environment variables, and its files sit in the fixture's folder.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");

using Command = std::function<void(GameCoreClient &)>;

// The commands of the table, by the name a row gives.
Command command(const QString &call)
{
    // Built once on first use and shared by every row. The keys are the exact strings guards_data
    // writes in its call column, so a row whose call is typed differently finds no entry.
    static const QHash<QString, Command> table{
        {"stop()", [](GameCoreClient &c) { c.stop(); }},
        {"setAudio(0, false)", [](GameCoreClient &c) { c.setAudio(0, false); }},
        {"setAudio(400, true)", [](GameCoreClient &c) { c.setAudio(400, true); }},
        {"setAudio(401, false)", [](GameCoreClient &c) { c.setAudio(401, false); }},
        {"setAudio(-1, false)", [](GameCoreClient &c) { c.setAudio(-1, false); }},
        {"setFullscreen(true)", [](GameCoreClient &c) { c.setFullscreen(true); }},
        {"foreground()", [](GameCoreClient &c) { c.foreground(); }},
        {"setWindowFullscreen(3, true)", [](GameCoreClient &c) { c.setWindowFullscreen(3, true); }},
        {"setWindowFullscreen(4, true)", [](GameCoreClient &c) { c.setWindowFullscreen(4, true); }},
        {"setWindowFullscreen(-1, true)", [](GameCoreClient &c) { c.setWindowFullscreen(-1, true); }},
        {"setSd1View(3)", [](GameCoreClient &c) { c.setSd1View(3); }},
        {"setSd1View(4)", [](GameCoreClient &c) { c.setSd1View(4); }},
        {"setOutput(a)", [](GameCoreClient &c) { c.setOutput(QStringLiteral("a")); }},
        {"refreshOutputs()", [](GameCoreClient &c) { c.refreshOutputs(); }},
        {"setNativeOptions(scale)", [](GameCoreClient &c) { c.setNativeOptions({{QStringLiteral("scale"), 2}}); }},
        {"setNativeOptions(audioStretch)",
         [](GameCoreClient &c) { c.setNativeOptions({{QStringLiteral("audioStretch"), false}}); }},
        {"setNativeOptions(audioStretch, scale)",
         [](GameCoreClient &c) {
             // Pairs audioStretch, which a running game accepts alone, with scale, which it
             // refuses, so the matching row shows that a mixed change sends nothing at all.
             c.setNativeOptions({{QStringLiteral("audioStretch"), false}, {QStringLiteral("scale"), 2}});
         }},
        {"savePatches()", [](GameCoreClient &c) { c.savePatches({QStringLiteral("p1")}); }},
        {"setReaders()", [](GameCoreClient &c) { c.setReaders(true, {QStringLiteral("c1"), QString()}); }},
        {"insertCard(1)", [](GameCoreClient &c) { c.insertCard(1, QStringLiteral("c1")); }},
        {"insertCard(2)", [](GameCoreClient &c) { c.insertCard(2, QStringLiteral("c1")); }},
        {"insertCard(-1)", [](GameCoreClient &c) { c.insertCard(-1, QStringLiteral("c1")); }},
        {"ejectCard(1)", [](GameCoreClient &c) { c.ejectCard(1); }},
        {"ejectCard(2)", [](GameCoreClient &c) { c.ejectCard(2); }},
        {"refresh()", [](GameCoreClient &c) { c.refresh(); }},
    };
    // QHash::value returns a default-constructed std::function for an unknown name, which guards()
    // catches with QVERIFY2 before calling it.
    return table.value(call);
}

} // namespace

// A Qt Test class: each private slot is one test function, and a slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class tst_GameCoreCommands : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the command, the session it meets and what goes to the core: the operation written
    // at once, "deferred <operation>" held behind a QUERY, or "nothing".
    void guards_data()
    {
        // Three string columns: the table key of the command, the comma-separated session words,
        // and the expected outcome.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("sent");
        // addRow names each row from its call and session, e.g. "stop() in game,running", and that
        // name is what a failure prints.
        const auto row = [](const char *call, const char *session, const char *sent) {
            QTest::addRow("%s in %s", call, session) << QString::fromLatin1(call) << QString::fromLatin1(session)
                                                    << QString::fromLatin1(sent);
        };
        // Session words: "game" or "core" (the "@core" session), "viper"; "running" (active);
        // "closed" (not ready), "releasing", "opening"; "query" or "patches" outstanding,
        // "deferred" (a request waits); "sd1", "options", "readers" from the last snapshot;
        // "stop sent".
        row("stop()", "game", "nothing");
        // STOP needs a running game. It still goes out with PATCHES outstanding, since a stop is
        // written beside a command in flight.
        row("stop()", "game,running", "STOP");
        row("stop()", "game,running,patches", "STOP");
        // Once a STOP has been sent, a repeated stop writes nothing.
        row("stop()", "game,running,stop sent", "nothing");
        // AUDIO does not need a running game. Volumes 0 and 400 are accepted and 401 and -1 are
        // refused, so the accepted range is 0 to 400 with both ends included.
        row("setAudio(0, false)", "game", "AUDIO");
        row("setAudio(400, true)", "game,running", "AUDIO");
        row("setAudio(401, false)", "game", "nothing");
        row("setAudio(-1, false)", "game", "nothing");
        // In the core session audio is refused, as it is with the session closed.
        row("setAudio(400, true)", "core", "nothing");
        row("setAudio(400, true)", "game,closed", "nothing");
        row("setAudio(400, true)", "game,query", "nothing"); // kept pending for the reply
        // setFullscreen becomes WINDOW for a running game and DISPLAY in the core session, where
        // no game runs.
        row("setFullscreen(true)", "game,running", "WINDOW");
        row("setFullscreen(true)", "game", "nothing");
        row("setFullscreen(true)", "core", "DISPLAY");
        // Behind an outstanding QUERY the WINDOW request is kept as the deferred request instead
        // of being written. If a request is already deferred, nothing changes, because there is
        // only one deferred slot.
        row("setFullscreen(true)", "game,running,query", "deferred WINDOW");
        row("setFullscreen(true)", "game,running,query,deferred", "nothing");
        // Behind PATCHES, or while opening, closed or releasing, the request is neither sent nor
        // deferred.
        row("setFullscreen(true)", "game,running,patches", "nothing");
        row("setFullscreen(true)", "game,running,opening", "nothing");
        row("setFullscreen(true)", "game,running,closed", "nothing");
        row("setFullscreen(true)", "game,running,releasing", "nothing");
        // foreground() is written even with PATCHES outstanding, since it takes no command slot,
        // as requestFields shows.
        row("foreground()", "game,running", "WINDOW");
        row("foreground()", "game,running,patches", "WINDOW");
        row("foreground()", "game", "nothing");
        row("foreground()", "game,running,closed", "nothing");
        // Slotted fullscreen is accepted only under the alternate system name that guards() sets
        // for this session word, only while running, and only for slot 3 of the slots tried; 4 and
        // -1 are refused.
        row("setWindowFullscreen(3, true)", "viper,running", "WINDOW");
        row("setWindowFullscreen(3, true)", "viper", "nothing");
        row("setWindowFullscreen(3, true)", "game,running", "nothing");
        row("setWindowFullscreen(4, true)", "viper,running", "nothing");
        row("setWindowFullscreen(-1, true)", "viper,running", "nothing");
        row("setWindowFullscreen(3, true)", "viper,running,closed", "nothing");
        // SD1_VIEW needs the snapshot to report SD1 view support. A view of 3 is accepted and 4
        // refused, and behind QUERY the request is deferred rather than dropped.
        row("setSd1View(3)", "game,sd1", "SD1_VIEW");
        row("setSd1View(3)", "game,sd1,query", "deferred SD1_VIEW");
        row("setSd1View(3)", "game,sd1,patches", "nothing");
        row("setSd1View(4)", "game,sd1", "nothing");
        row("setSd1View(3)", "game", "nothing");
        // Output selection and listing belong to the core session only; in a game session they
        // send nothing.
        row("setOutput(a)", "core", "OUTPUT");
        row("setOutput(a)", "game", "nothing");
        row("setOutput(a)", "core,patches", "nothing");
        row("setOutput(a)", "core,closed", "nothing");
        row("refreshOutputs()", "core", "OUTPUTS");
        row("refreshOutputs()", "core,query", "deferred OUTPUTS");
        row("refreshOutputs()", "game", "nothing");
        // NATIVE_OPTIONS needs native options in the last snapshot and works in both session
        // kinds. While the game is running, scale is refused but audioStretch alone passes.
        row("setNativeOptions(scale)", "game,options", "NATIVE_OPTIONS");
        row("setNativeOptions(scale)", "core,options", "NATIVE_OPTIONS");
        row("setNativeOptions(scale)", "game", "nothing");
        row("setNativeOptions(scale)", "game,options,closed", "nothing");
        row("setNativeOptions(scale)", "game,options,running", "nothing");
        row("setNativeOptions(audioStretch)", "game,options,running", "NATIVE_OPTIONS");
        row("setNativeOptions(audioStretch, scale)", "game,options,running", "nothing");
        row("setNativeOptions(scale)", "game,options,query", "deferred NATIVE_OPTIONS");
        // PATCHES needs neither a running game nor options. It is deferred behind QUERY but
        // dropped behind another PATCHES or while releasing.
        row("savePatches()", "game", "PATCHES");
        row("savePatches()", "game,query", "deferred PATCHES");
        row("savePatches()", "game,patches", "nothing");
        row("savePatches()", "game,releasing", "nothing");
        // READERS goes out without reader data in the snapshot. Behind QUERY with a request
        // already deferred it is dropped.
        row("setReaders()", "game", "READERS");
        row("setReaders()", "game,query,deferred", "nothing");
        // Card commands need readers in the snapshot. guards() adds two readers: slot 1 passes,
        // and slot 0 passes in requestFields, while 2 and -1 are refused.
        row("insertCard(1)", "game,readers", "INSERT");
        row("insertCard(2)", "game,readers", "nothing");
        row("insertCard(-1)", "game,readers", "nothing");
        row("insertCard(1)", "game", "nothing");
        row("ejectCard(1)", "game,readers", "EJECT");
        row("ejectCard(2)", "game,readers", "nothing");
        // QUERY goes out in either session kind but is never deferred. Anything outstanding, a
        // deferred request, opening or closed drops it.
        row("refresh()", "game", "QUERY");
        row("refresh()", "core", "QUERY");
        row("refresh()", "game,query", "nothing");
        row("refresh()", "game,patches", "nothing");
        row("refresh()", "game,opening", "nothing");
        row("refresh()", "game,deferred", "nothing");
        row("refresh()", "game,closed", "nothing");
    }

    // Builds the session from the row's words on an UnwiredClient, runs the command, and compares
    // lastCommandId and the deferred request before and after. "Sent" means the id rose by one,
    // the pending command under that id is the named operation, and the fake core got a frame with
    // that id. "Deferred" means no id was used and the deferred slot holds the operation.
    // "Nothing" means neither changed.
    void guards()
    {
        QFETCH(QString, call);
        QFETCH(QString, session);
        QFETCH(QString, sent);
        UnwiredClient wired;
        QVERIFY(wired.wire());
        GameCoreClientProbe &probe = wired.probe;
        const QStringList words = session.split(QLatin1Char(','));
        const auto has = [&words](const char *word) { return words.contains(QLatin1String(word)); };
        // The system name and game id decide the session kind. With neither word the game id stays
        // at the fixture's setting.
        if (has("viper")) {
            probe.systemName() = QStringLiteral("konami-viper");
            probe.currentGameId() = QStringLiteral("konami-viper.gx");
        } else if (has("core")) {
            probe.currentGameId() = QStringLiteral("@core");
        }
        // afterHandshake takes the operation left outstanding, or -1 for none; if a row names both
        // words, query wins.
        wired.afterHandshake(has("query") ? GameRequest::QUERY : has("patches") ? GameRequest::PATCHES : -1);
        probe.sessionOpen() = !has("closed");
        probe.releasing() = has("releasing");
        probe.opening() = has("opening");
        if (has("running"))
            probe.stateText() = QStringLiteral("Running");
        probe.stopSent() = has("stop sent");
        // Fills the deferred slot with a PATCHES request built by the client, so a row can check
        // that another deferral leaves the slot as it was.
        if (has("deferred"))
            probe.deferredRequest() = wired.client.request(GameRequest::PATCHES);
        // SD1 support is always set, to false when the word is absent, so only rows with sd1 can
        // accept setSd1View.
        probe.lastSnapshot().set_sd1_view_supported(has("sd1"));
        if (has("options"))
            probe.lastSnapshot().set_native_options(R"({"scale":1})");
        // Two readers, so reader slots 0 and 1 exist.
        if (has("readers")) {
            probe.lastSnapshot().add_readers();
            probe.lastSnapshot().add_readers();
        }
        // Captured before the call: a sent command takes the id before+1, so this value tells sent
        // from not sent.
        const quint64 before = probe.lastCommandId();
        const std::optional<GameRequest> deferredBefore = probe.deferredRequest();

        const Command run = command(call);
        QVERIFY2(run, qPrintable(call));
        run(wired.client);

        // No row may set an error, including the refused ones, so a guard refuses without
        // reporting anything.
        QCOMPARE(wired.client.error(), QString());
        if (sent == QLatin1String("nothing")) {
            QCOMPARE(probe.lastCommandId(), before);
            // Only presence is compared, so a deferral that was already in place, as in the rows
            // with "deferred", must survive untouched.
            QCOMPARE(probe.deferredRequest().has_value(), deferredBefore.has_value());
        } else if (sent.startsWith(QLatin1String("deferred "))) {
            QCOMPARE(probe.lastCommandId(), before);
            QVERIFY(probe.deferredRequest());
            // mid(9) drops the nine-character "deferred " prefix, leaving for example "WINDOW" to
            // compare with the operation's enum name.
            QCOMPARE(QString::fromStdString(GameRequest::Operation_Name(probe.deferredRequest()->operation())), sent.mid(9));
        } else {
            QCOMPARE(probe.lastCommandId(), before + 1);
            // pendingCommands maps command ids to the stored operation number, which is turned
            // back into its enum name for comparison.
            QCOMPARE(QString::fromStdString(GameRequest::Operation_Name(
                         GameRequest::Operation(probe.pendingCommands()->value(before + 1)))),
                     sent);
            // The frame must also have reached the fake core under the same id.
            const std::optional<ipc::Frame> frame = wired.core.nextFrame();
            QVERIFY(frame);
            QCOMPARE(frame->id, before + 1);
        }
    }

    // What each command adds to the request it sends.
    void requestFields()
    {
        // Sets up a running game under the alternate system name, with a snapshot carrying
        // revision 12, SD1 support, empty options and two readers of revisions 5 and 6, so every
        // command below passes its guard.
        UnwiredClient wired;
        QVERIFY(wired.wire());
        GameCoreClientProbe &probe = wired.probe;
        GameCoreClient &client = wired.client;
        wired.afterHandshake();
        probe.systemName() = QStringLiteral("konami-viper");
        probe.currentGameId() = QStringLiteral("konami-viper.gx");
        probe.stateText() = QStringLiteral("Running");
        probe.settingsReloadCapable() = true;
        protocol::GameSnapshot &snapshot = probe.lastSnapshot();
        snapshot.set_revision(12);
        snapshot.set_sd1_view_supported(true);
        snapshot.set_native_options("{}");
        snapshot.set_readers_revision(77);
        snapshot.add_readers()->set_revision(5);
        snapshot.add_readers()->set_revision(6);
        // native_session comes from the last event, not from the snapshot, and is copied into the
        // requests.
        probe.lastEvent().set_native_session(31);

        // Requests carry the snapshot's game id "gx", not the client's currentGameId set above.
        snapshot.set_game_id("gx");

        // Each command, answered with the same settings before the next one.
        const auto next = [&wired](const Command &run) -> GameRequest {
            run(wired.client);
            const std::optional<ipc::Frame> frame = wired.core.nextFrame();
            if (!frame)
                return {};
            const GameRequest request = frame->envelope.game_request();
            protocol::Envelope reply;
            reply.mutable_game_reply()->set_operation(request.operation());
            *reply.mutable_game_reply()->mutable_snapshot() = wired.probe.lastSnapshot();
            wired.probe.receive(reply, frame->id);
            return request;
        };

        // AUDIO carries volume 250 and the mute flag, plus game id "gx", snapshot revision 12 and
        // native session 31.
        GameRequest request = next([](GameCoreClient &c) { c.setAudio(250, true); });
        QCOMPARE(request.operation(), GameRequest::AUDIO);
        QCOMPARE(request.volume(), 250u);
        QVERIFY(request.muted());
        QCOMPARE(request.game_id(), std::string("gx"));
        QCOMPARE(request.snapshot_revision(), quint64(12));
        QCOMPARE(request.native_session(), quint64(31));

        request = next([](GameCoreClient &c) { c.setFullscreen(true); });
        QCOMPARE(request.operation(), GameRequest::WINDOW);
        // setFullscreen sets fullscreen without foreground; foreground() below sets the foreground
        // flag instead.
        QVERIFY(request.fullscreen() && !request.foreground());

        // Not passed through next(): foreground takes no command slot, so no reply is written and
        // the frame is read directly.
        client.foreground();
        std::optional<ipc::Frame> frame = wired.core.nextFrame();
        QVERIFY(frame);
        QCOMPARE(frame->envelope.game_request().operation(), GameRequest::WINDOW);
        QVERIFY(frame->envelope.game_request().foreground());
        QCOMPARE(probe.outstandingCommandId(), quint64(0)); // concurrent: no command slot, no deadline
        QCOMPARE(probe.deadlineMs(), -1);

        // Slot 2 and fullscreen false are copied into the request as given.
        request = next([](GameCoreClient &c) { c.setWindowFullscreen(2, false); });
        QCOMPARE(request.slot(), 2u);
        QVERIFY(!request.fullscreen());

        request = next([](GameCoreClient &c) { c.setSd1View(3); });
        QCOMPARE(request.sd1_view(), 3u);

        // A null QVariant is serialised as JSON null for that key.
        request = next([](GameCoreClient &c) { c.setNativeOptions({{QStringLiteral("audioStretch"), QVariant()}}); });
        QCOMPARE(request.native_options(), std::string(R"({"audioStretch":null})"));

        // Patches keep the given order: "b" stays first although "a" sorts before it.
        request = next([](GameCoreClient &c) { c.savePatches({QStringLiteral("b"), QStringLiteral("a")}); });
        QCOMPARE(request.patches_size(), 2);
        QCOMPARE(request.patches(0), std::string("b"));

        // An empty card name stays as an empty string, so the list keeps its length of 2.
        request = next([](GameCoreClient &c) { c.setReaders(true, {QStringLiteral("c1"), QString()}); });
        QVERIFY(request.readers_enabled());
        QCOMPARE(request.cards_size(), 2);
        QCOMPARE(request.cards(1), std::string());

        // INSERT carries readers revision 77 and the revision of the reader at the slot. Slot 1 is
        // the second reader, revision 6; EJECT of slot 0 below gives 5.
        request = next([](GameCoreClient &c) { c.insertCard(1, QStringLiteral("c9")); });
        QCOMPARE(request.slot(), 1u);
        QCOMPARE(request.card(), std::string("c9"));
        QCOMPARE(request.readers_revision(), quint64(77));
        QCOMPARE(request.reader_revision(), quint64(6));

        request = next([](GameCoreClient &c) { c.ejectCard(0); });
        QCOMPARE(request.operation(), GameRequest::EJECT);
        QCOMPARE(request.slot(), 0u);
        QCOMPARE(request.reader_revision(), quint64(5));
        QVERIFY(request.card().empty());

        // A stale error text is cleared by a successful refresh. This QUERY asks for a settings
        // reload because settingsReloadCapable was set.
        probe.errorText() = QStringLiteral("old");
        request = next([](GameCoreClient &c) { c.refresh(); });
        QCOMPARE(request.operation(), GameRequest::QUERY);
        QVERIFY(request.reload_settings());
        QCOMPARE(client.error(), QString());

        // The core-wide session: DISPLAY for the start-up mode, and its outputs.
        probe.currentGameId() = QStringLiteral("@core");
        // Turns the same client into the core session: stopped, with a core-scoped snapshot whose
        // empty game id DISPLAY then carries.
        probe.stateText() = QStringLiteral("Stopped");
        probe.lastSnapshot().set_core_scope(true);
        probe.lastSnapshot().set_game_id("");
        request = next([](GameCoreClient &c) { c.setFullscreen(false); });
        QCOMPARE(request.operation(), GameRequest::DISPLAY);
        QCOMPARE(request.game_id(), std::string());
        request = next([](GameCoreClient &c) { c.setOutput(QStringLiteral("hdmi")); });
        QCOMPARE(request.output_id(), std::string("hdmi"));
        request = next([](GameCoreClient &c) { c.refreshOutputs(); });
        QCOMPARE(request.operation(), GameRequest::OUTPUTS);
        QCOMPARE(client.error(), QString());
    }

    // Before the core's hello is accepted a stop has nothing to tell the core: "Stopped" at once,
    // the launch options dropped; the core, once its session opens, is idle and released.
    void stopBeforeTheHandshake()
    {
        // WiredClient uses a real connection. The client starts with launch options, and the fake
        // core connects on the client's endpoint and reads the hello without answering it.
        WiredClient wired;
        GameCoreClient &client = *wired.client;
        QVERIFY(client.startWithOptions(kGame, {{QStringLiteral("region"), QStringLiteral("china")}}));
        QVERIFY(wired.core.listen(wired.probe->endpoint()));
        QVERIFY(wired.core.waitForConnection());
        const std::optional<ipc::Frame> hello = wired.core.nextFrame();
        QVERIFY(hello);
        // The stop comes between the hello and its answer, so there is no session to send STOP to.
        client.stop();
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
        QVERIFY(!client.active());
        QVERIFY(wired.probe->pendingNativeOptions().isEmpty());
        QVERIFY(wired.probe->stopSent());
        QVERIFY(client.stopRequested() == false); // no longer active

        // Answering the hello lets the session open. OPEN is still written and answered, and the
        // next frame after it is CLOSE.
        wired.core.write(serverHello("igspc"), hello->id);
        const std::optional<ipc::Frame> open = wired.core.answerNext(1);
        QVERIFY(open);
        QCOMPARE(open->envelope.game_request().operation(), GameRequest::OPEN);
        const std::optional<ipc::Frame> next = wired.core.nextFrame();
        QVERIFY(next);
        QCOMPARE(next->envelope.game_request().operation(), GameRequest::CLOSE); // neither options nor START
    }

    // After the handshake STOP goes out at once, beside a command in flight, and only once until
    // the core refuses it.
    void stopAfterTheHandshake()
    {
        // Brings the session to the point where START has been written and not yet answered.
        WiredClient wired;
        GameCoreClient &client = *wired.client;
        QVERIFY(wired.begin(true));
        QVERIFY(wired.openSession());
        const std::optional<ipc::Frame> start = wired.core.nextFrame();
        QVERIFY(start);
        QCOMPARE(start->envelope.game_request().operation(), GameRequest::START);

        // The state turns to Stopping at once, while START still holds the command slot; STOP is
        // written beside it.
        client.stop();
        QCOMPARE(client.state(), QStringLiteral("Stopping"));
        QCOMPARE(wired.probe->outstandingCommandId(), start->id); // START still awaits its reply
        std::optional<ipc::Frame> stop = wired.core.nextFrame();
        QVERIFY(stop);
        QCOMPARE(stop->envelope.game_request().operation(), GameRequest::STOP);
        // While stopSent is set, a second stop writes nothing and records no second stop-request
        // stage.
        const quint64 sent = wired.probe->lastCommandId();
        client.stop();
        QCOMPARE(wired.probe->lastCommandId(), sent);
        QCOMPARE(stages(*client.launchDiagnostics()).count(QStringLiteral("stop-request")), 1);

        // A refusal clears stopSent once the reply is read, which QTRY waits for; after that, stop
        // writes STOP again.
        wired.core.write(gameReply(GameRequest::STOP, "rf5_m102cn", 2, false, "not now"), stop->id);
        QTRY_VERIFY(!wired.probe->stopSent());
        client.stop();
        stop = wired.core.nextFrame();
        QVERIFY(stop);
        QCOMPARE(stop->envelope.game_request().operation(), GameRequest::STOP);
    }

    // Force stop waits a full second after the stop; then it kills the core's process group once.
    void forceStopAfterOneSecond()
    {
        // Runs a mock core process that ignores SIGTERM, and whose script answers STOP with no
        // reply and no events, so the stop never ends on its own.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init,ignore-sigterm"}});
        QFile script(fixture.folder("script.json"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(R"({"formatVersion":1,"operations":{"STOP":[{"reply":null,"events":[]}]}})");
        script.close();
        fixture.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(script.fileName()));
        GameCoreClient &client = *fixture.client;
        // The injected clock replaces wall time. The stop happens at 5000 ms; 5999 is too early,
        // and 6000, exactly 1000 ms later, allows the force stop.
        qint64 now = 5000;
        client.setClock([&now] { return now; });
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.start(kGame));
        // The mock process gets up to 20 s to reach Running.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Running"), 20000);
        // Kept to match the pid in the force-stop journal line.
        const qint64 pid = fixture.probe->process().processId();

        QVERIFY(!client.forceStop()); // no stop asked for yet
        client.stop();
        now += 999;
        QVERIFY(!client.forceStopAvailable());
        QVERIFY(!client.forceStop());
        QVERIFY(!fixture.probe->releasing());
        now += 1;
        QVERIFY(client.forceStopAvailable());
        QVERIFY(client.forceStop());
        // One force stop uses up the option: it is no longer offered, a second call returns false,
        // and the client is releasing.
        QVERIFY(!client.forceStopAvailable());
        QVERIFY(!client.forceStop());
        QVERIFY(fixture.probe->releasing());

        // The killed process gives exactly one closed signal, and the state ends Stopped rather
        // than Crashed.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
        QVERIFY(!client.forceStopAvailable());
        // Scans the whole journal; for each stage the last matching line wins.
        const QList<QJsonObject> lines = journal(*client.launchDiagnostics());
        QJsonObject force, exit;
        for (const QJsonObject &line : lines) {
            if (line.value(QLatin1String("stage")).toString() == QLatin1String("force-stop"))
                force = line;
            if (line.value(QLatin1String("stage")).toString() == QLatin1String("core-process-exit"))
                exit = line;
        }
        QCOMPARE(force.value(QLatin1String("code")).toString(), QStringLiteral("user-request"));
        QCOMPARE(force.value(QLatin1String("data")).toObject().value(QLatin1String("pid")).toInteger(), pid);
        QCOMPARE(exit.value(QLatin1String("code")).toString(), QStringLiteral("user-force-stop"));
        QTRY_VERIFY(fixture.environment.allGone());
    }

    // Three volume changes behind a command in flight become one AUDIO with the last values; a
    // change made while AUDIO is on its way goes next.
    void audioCoalesces()
    {
        // PATCHES goes first to hold the command slot, so the audio changes that follow cannot be
        // written yet.
        UnwiredClient wired;
        QVERIFY(wired.wire());
        GameCoreClientProbe &probe = wired.probe;
        GameCoreClient &client = wired.client;
        wired.afterHandshake();
        QSignalSpy snapshotChanged(&client, &GameCoreClient::snapshotChanged);
        client.savePatches({});
        std::optional<ipc::Frame> patches = wired.core.nextFrame();
        QVERIFY(patches);

        // Each call updates the local snapshot and emits snapshotChanged, three times in all,
        // while only the last values stay pending.
        client.setAudio(10, true);
        client.setAudio(20, false);
        client.setAudio(30, true);
        QCOMPARE(snapshotChanged.count(), 3);
        QCOMPARE(client.snapshot().value(QStringLiteral("volume")).toInt(), 30);
        QCOMPARE(client.snapshot().value(QStringLiteral("muted")).toBool(), true);
        QCOMPARE(probe.lastCommandId(), patches->id); // nothing sent behind PATCHES

        // The PATCHES reply reports volume 100, yet the client keeps showing the pending 30. As
        // soon as the slot frees, AUDIO goes out with 30 and muted.
        protocol::Envelope answer = gameReply(GameRequest::PATCHES, "rf5_m102cn", 2);
        answer.mutable_game_reply()->mutable_snapshot()->mutable_audio()->set_volume(100);
        wired.core.write(answer, patches->id);
        std::optional<ipc::Frame> audio = wired.core.nextFrame();
        QVERIFY(audio);
        QCOMPARE(audio->envelope.game_request().operation(), GameRequest::AUDIO);
        QCOMPARE(audio->envelope.game_request().volume(), 30u);
        QVERIFY(audio->envelope.game_request().muted());
        QCOMPARE(client.snapshot().value(QStringLiteral("volume")).toInt(), 30); // still the user's value

        // This change is made while AUDIO is in flight, so it becomes pending again. The AUDIO
        // reply echoes 30 and muted, but 40 is shown and sent next.
        client.setAudio(40, false);
        answer = gameReply(GameRequest::AUDIO, "rf5_m102cn", 3);
        answer.mutable_game_reply()->mutable_snapshot()->mutable_audio()->set_volume(30);
        answer.mutable_game_reply()->mutable_snapshot()->mutable_audio()->set_muted(true);
        wired.core.write(answer, audio->id);
        audio = wired.core.nextFrame();
        QVERIFY(audio);
        QCOMPARE(audio->envelope.game_request().volume(), 40u);
        QVERIFY(!audio->envelope.game_request().muted());
        QVERIFY(probe.audioPending());
        QCOMPARE(client.snapshot().value(QStringLiteral("volume")).toInt(), 40);

        // This reply clears both pending and in-flight, and from here the shown volume comes from
        // the core.
        answer = gameReply(GameRequest::AUDIO, "rf5_m102cn", 4);
        answer.mutable_game_reply()->mutable_snapshot()->mutable_audio()->set_volume(40);
        wired.core.write(answer, audio->id);
        QTRY_VERIFY(!probe.audioPending());
        QVERIFY(!probe.audioInFlight());
        QCOMPARE(client.snapshot().value(QStringLiteral("volume")).toInt(), 40); // now the core's
        QCOMPARE(client.error(), QString());
    }

    // A failed AUDIO keeps the values pending; its message holds them back until a command succeeds.
    void failedAudioStaysPending()
    {
        UnwiredClient wired;
        QVERIFY(wired.wire());
        wired.afterHandshake();
        wired.client.setAudio(70, false);
        std::optional<ipc::Frame> audio = wired.core.nextFrame();
        QVERIFY(audio);
        // The refusal message becomes the client's error. The values stay pending but not in
        // flight, and 70 is still shown.
        wired.core.write(gameReply(GameRequest::AUDIO, "rf5_m102cn", 2, false, "mixer busy"), audio->id);
        QTRY_COMPARE(wired.client.error(), QStringLiteral("mixer busy"));
        QVERIFY(wired.probe.audioPending());
        QVERIFY(!wired.probe.audioInFlight());
        QCOMPARE(wired.client.snapshot().value(QStringLiteral("volume")).toInt(), 70);

        // A later successful command frees the way. Once PATCHES is answered, the pending AUDIO
        // with 70 goes out again with no new setAudio call.
        wired.client.savePatches({});
        const std::optional<ipc::Frame> patches = wired.core.nextFrame();
        QVERIFY(patches);
        QCOMPARE(patches->envelope.game_request().operation(), GameRequest::PATCHES);
        wired.core.write(gameReply(GameRequest::PATCHES, "rf5_m102cn", 3), patches->id);
        audio = wired.core.nextFrame();
        QVERIFY(audio);
        QCOMPARE(audio->envelope.game_request().operation(), GameRequest::AUDIO);
        QCOMPARE(audio->envelope.game_request().volume(), 70u);
    }

    // The release of an idle core waits for an outstanding DIAGNOSTICS, then goes on.
    void closeCoreWaitsForTheEvidence()
    {
        WiredClient wired;
        GameCoreClient &client = *wired.client;
        GameCoreClientProbe &probe = *wired.probe;
        QVERIFY(wired.begin(true));
        // Opens with the diagnostics capability. A refused START then brings a DIAGNOSTICS request
        // at offset 0 for native session 0, and the state Crashed.
        QVERIFY(wired.openSession({{"game.lifecycle", 1}, {"presentation.surface", 2}, {"game.diagnostics", 1}}));
        const std::optional<ipc::Frame> start = wired.core.nextFrame();
        QVERIFY(start);
        wired.core.write(gameReply(GameRequest::START, "rf5_m102cn", 2, false, "no game data"), start->id);
        const std::optional<ipc::Frame> evidence = wired.core.nextFrame();
        QVERIFY(evidence);
        QCOMPARE(evidence->envelope.game_request().operation(), GameRequest::DIAGNOSTICS);
        QCOMPARE(evidence->envelope.game_request().native_session(), quint64(0));
        QCOMPARE(evidence->envelope.game_request().diagnostic_offset(), quint64(0));
        QCOMPARE(client.state(), QStringLiteral("Crashed"));

        // Release is asked for, but with DIAGNOSTICS outstanding releasing stays false and the
        // command slot still holds that request.
        probe.closeCore();
        client.shutdown();
        QVERIFY(!probe.releasing());
        QCOMPARE(probe.outstandingCommandId(), evidence->id);

        // A reply with no snapshot, only one piece: log_bytes 3 and a three-byte chunk, so the
        // evidence is whole after one piece and CLOSE follows.
        protocol::Envelope reply = gameReply(GameRequest::DIAGNOSTICS, "", 0);
        reply.mutable_game_reply()->clear_snapshot();
        protocol::GameDiagnostic *piece = reply.mutable_game_reply()->mutable_diagnostic();
        piece->set_native_session(9);
        piece->set_log_bytes(3);
        piece->set_log_chunk("log");
        wired.core.write(reply, evidence->id);
        const std::optional<ipc::Frame> close = wired.core.nextFrame();
        QVERIFY(close);
        QCOMPARE(close->envelope.game_request().operation(), GameRequest::CLOSE);
        // The stored record pairs the START message, as detail, with the collected log and marks
        // it complete.
        const QVariantMap record = client.launchDiagnostics()->record(kGame);
        QCOMPARE(record.value(QStringLiteral("detail")).toString(), QStringLiteral("no game data"));
        QVERIFY(record.value(QStringLiteral("complete")).toBool());
        QCOMPARE(record.value(QStringLiteral("log")).toString(), QStringLiteral("log"));
    }

    // A core's evidence arrives piece by piece from the mock core's evidence file, and the core is
    // released afterwards.
    void evidencePieceByPiece()
    {
        // A mock core process with the diagnostics capability, whose evidence file holds numbered
        // lines cut to exactly 150000 bytes.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                               {"ORVANEL_MOCK_CAPABILITIES", "game.diagnostics:1"}});
        QByteArray evidence;
        for (int line = 0; evidence.size() < 150000; ++line)
            evidence += "evidence line " + QByteArray::number(line) + "\n";
        evidence.truncate(150000);
        QFile file(fixture.folder("evidence.log"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(evidence);
        file.close();
        fixture.environment.set("ORVANEL_MOCK_EVIDENCE", QFile::encodeName(file.fileName()));
        // The scripted START reply is a serialised refusal, embedded as base64 in the script JSON.
        protocol::Envelope refused;
        refused.mutable_game_reply()->set_operation(GameRequest::START);
        refused.mutable_game_reply()->set_status(protocol::ServiceResult::INVALID_STATE);
        refused.mutable_game_reply()->set_message("Game data is missing.");
        QFile script(fixture.folder("script.json"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("{\"formatVersion\":1,\"operations\":{\"START\":[{\"reply\":\""
                     + QByteArray::fromStdString(refused.SerializeAsString()).toBase64() + "\",\"events\":[]}]}}");
        script.close();
        fixture.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(script.fileName()));
        // The mock core writes the frames it receives to this file, which recordedFrames reads
        // back below.
        const QString record = fixture.folder("record.jsonl");
        fixture.environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record));

        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.start(kGame));
        // Evidence collection and release finish before closed fires. The client ends Crashed,
        // with the refusal text as its error.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        QCOMPARE(client.state(), QStringLiteral("Crashed"));
        QCOMPARE(client.error(), QStringLiteral("Game data is missing."));

        const LaunchDiagnostics &diagnostics = *client.launchDiagnostics();
        const QVariantMap failure = diagnostics.currentFailure(kGame);
        QVERIFY(failure.value(QStringLiteral("complete")).toBool());
        QVERIFY(!failure.contains(QStringLiteral("evidenceError")));
        // The whole log, reassembled from its pieces, equals the file byte for byte.
        QCOMPARE(failure.value(QStringLiteral("log")).toString().toUtf8(), evidence);
        QCOMPARE(failure.value(QStringLiteral("logBytes")).toULongLong(), 150000u);
        QCOMPARE(failure.value(QStringLiteral("code")).toString(), QStringLiteral("mock-failure"));
        QCOMPARE(failure.value(QStringLiteral("summary")).toString(), QStringLiteral("The mock core failed as asked."));
        // The same bytes are also stored as the attempt's core-evidence.log.
        QCOMPARE(launchtest::attemptFile(diagnostics, QStringLiteral("core-evidence.log")), evidence);

        // Collects every DIAGNOSTICS offset and the last request operation the core received.
        QList<quint64> offsets;
        GameRequest::Operation last = GameRequest::NONE;
        for (const protocol::Envelope &frame : recordedFrames(record)) {
            if (frame.game_request().operation() == GameRequest::DIAGNOSTICS)
                offsets << frame.game_request().diagnostic_offset();
            if (frame.has_game_request())
                last = frame.game_request().operation();
        }
        // 150000 bytes read in pieces of 65536 give offsets 0, 65536 and 131072, with 18928 bytes
        // in the last piece; CLOSE is the final request.
        QCOMPARE(offsets, (QList<quint64>{0, 65536, 131072}));
        QCOMPARE(last, GameRequest::CLOSE);
    }

    // Evidence that cannot be asked for ends with the reason, and the attempt is complete. A request
    // that cannot be written has failed the session first, whose record already says so.
    void evidenceThatCannotBeAskedFor()
    {
        UnwiredClient wired; // no socket: the request cannot be written
        wired.afterHandshake();
        // These probe flags make the refused START with a pending launch try to fetch evidence.
        wired.probe.diagnosticsCapability() = true;
        wired.recordAttempt();
        wired.probe.launchPending() = true;
        // With no socket the DIAGNOSTICS write fails. The current record gets one reason and the
        // stored record for the game another, with phase preflight and the attempt marked
        // complete.
        wired.reply(gameReply(GameRequest::START, "rf5_m102cn", 1, false, "refused"));
        const LaunchDiagnostics &diagnostics = *wired.client.launchDiagnostics();
        QCOMPARE(diagnostics.currentRecord().value(QStringLiteral("evidenceError")).toString(),
                 QStringLiteral("Could not request diagnostic evidence."));
        const QVariantMap record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("evidenceError")).toString(),
                 QStringLiteral("Diagnostic connection was unavailable or interrupted."));
        QCOMPARE(record.value(QStringLiteral("phase")).toString(), QStringLiteral("preflight"));
        QVERIFY(record.value(QStringLiteral("complete")).toBool());
        QVERIFY(wired.probe.attemptEvidenceFinished());
        // The evidence path records no failure, and the client's error is the send failure rather
        // than the START message.
        QVERIFY(!wired.probe.attemptFailureRecorded());
        QCOMPARE(wired.client.error(), QStringLiteral("Cannot send core command."));
    }
};

// QTEST_MAIN supplies main() and runs every private slot. The moc include is needed because this
// Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(tst_GameCoreCommands)
#include "tst_gamecorecommands.moc"
