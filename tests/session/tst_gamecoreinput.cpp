// The input side of the client: making way for an input service (prepareInput), and the relay of a
// running game's input documents and live requests, with its guards and limits, against the mock
// core playing a running game and checked in its record.
#include "gamecoretestsupport.h"

#include <QSignalSpy>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

// Checks the client's input side against the mock core. It covers when prepareInput clears the way
// for an input service, the guards of the RunningInputCore relay for each session state, the
// limits on reading and saving input documents, the queue for live requests, and how the relay is
// tied to its client. The guard tests use UnwiredClient and set single probe fields by hand, so
// each row decides one flag. The end-to-end tests start a RunningGame and then read back from the
// core's record file what actually arrived. That record exists only because the fixture names it
// in the environment before the core is spawned.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// A running game whose core reloads input and takes live requests.
struct RunningGame : ClientFixture {
    // Declares reload, live and aim input, each at version 1, and never position.
    // documentsThroughTheRunningGame relies on exactly this set.
    RunningGame()
        : ClientFixture({{"ORVANEL_MOCK_CAPABILITIES", "game.input.reload:1,game.input.live:1,game.input.aim:1"}})
    {
        // The core process takes its environment at spawn, so the record path has to be set here,
        // before start().
        environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(folder("record.jsonl")));
    }

    // This is true only if start is accepted and, within 20 s, the state reads "Running" with the
    // command slot free. Waiting for the slot matters because the relay refuses calls while a
    // foreground command such as START still holds it.
    bool start()
    {
        return client->start(kGame)
            && QTest::qWaitFor([this] { return client->state() == QLatin1String("Running") && client->commandBusy() == false; },
                               20000);
    }

    // Reads the record file anew on each call and keeps the game requests of one operation in the
    // order they were recorded. Counts taken before and after a refused call therefore show
    // whether anything went out.
    QList<GameRequest> requests(GameRequest::Operation operation) const
    {
        QList<GameRequest> found;
        for (const protocol::Envelope &frame : recordedFrames(folder("record.jsonl"))) {
            if (frame.has_game_request() && frame.game_request().operation() == operation)
                found.append(frame.game_request());
        }
        return found;
    }
};

// A live request whose serialized form has exactly this many bytes.
protocol::InputRequest liveRequestOf(size_t bytes)
{
    protocol::InputRequest request;
    request.set_operation(protocol::InputRequest::CATALOG);
    std::string selector;
    // Grows the selector one byte at a time and stops at the first serialized size not below
    // bytes. The size can pass over a value where the length prefix gains a byte, so
    // liveRequestsQueueBehindOne checks that 4096 is hit exactly.
    while (request.ByteSizeLong() < bytes) {
        selector.push_back('s');
        request.set_selector(selector);
    }
    return request;
}

} // namespace

class tst_GameCoreInput : public QObject
{
    Q_OBJECT

private slots:
    // Without a core process the way is free at once: inputReady before the call returns.
    // Anything in flight, a game, a release or an opening refuses.
    void prepareInputGuards_data()
    {
        // Only the empty session, meaning no core process at all, is accepted. Each other row
        // stands for one thing in flight.
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no core process") << "" << true;
        QTest::newRow("a game running") << "running" << false;
        QTest::newRow("a start pending") << "starting" << false;
        QTest::newRow("a snapshot query outstanding") << "query" << false;
        QTest::newRow("the core releasing") << "releasing" << false;
        QTest::newRow("the core opening") << "opening" << false;
        QTest::newRow("a request deferred") << "deferred" << false;
    }

    void prepareInputGuards()
    {
        QFETCH(QString, session);
        QFETCH(bool, accepted);
        UnwiredClient wired;
        GameCoreClientProbe &probe = wired.probe;
        if (session == "query")
            wired.afterHandshake(GameRequest::QUERY);
        // All probe flags are derived from the one session word, so each row sets at most one of
        // them and clears the rest.
        probe.stateText() = session == "running" ? QStringLiteral("Running") : QStringLiteral("Stopped");
        probe.startPending() = session == "starting";
        probe.releasing() = session == "releasing";
        probe.opening() = session == "opening";
        if (session == "deferred")
            probe.deferredRequest() = wired.client.request(GameRequest::PATCHES);
        QStringList ready;
        connect(&wired.client, &GameCoreClient::inputReady, this, [&ready](const QString &game) { ready << game; });
        QCOMPARE(wired.client.prepareInput(QStringLiteral("igspc.x")), accepted);
        // The comparison runs right after the call without any wait. So an accepted row passes
        // only if inputReady was emitted synchronously, and a refusal must emit nothing at all.
        QCOMPARE(ready, accepted ? QStringList{"igspc.x"} : QStringList());
    }

    // An idle tools session is given up: nothing at once, the core is released, and inputReady
    // comes once its process has gone.
    void prepareInputReleasesAnIdleCore()
    {
        ClientFixture fixture;
        GameCoreClient &client = *fixture.client;
        QVERIFY(client.openTools(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        QSignalSpy ready(&client, &GameCoreClient::inputReady);
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.prepareInput(QStringLiteral("igspc.input")));
        // Nothing is emitted while the tools core is still alive. inputReady has to wait for its
        // process to exit.
        QCOMPARE(ready.count(), 0);
        QVERIFY(fixture.probe->releasing());
        // The tools session is no longer kept open, so the release is not followed by a new
        // opening.
        QVERIFY(!fixture.probe->keepSessionOpen());
        QVERIFY(ready.wait(20000));
        QCOMPARE(ready.first().first().toString(), QStringLiteral("igspc.input"));
        QCOMPARE(closed.count(), 1);
        QVERIFY(!client.processRunning());
        // Once inputReady has carried the game name, the pending name is cleared.
        QCOMPARE(fixture.probe->pendingInputGame(), QString());
    }

    // The relay's guards: a running game of a core that said it reloads input (or takes live
    // requests), its event stream begun, the command slot free or held only by a background query.
    void relayGuards_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("sent");
        // Each row is named after its call and its session words, for example "readInput in
        // reload,running,event".
        const auto row = [](const char *call, const char *session, const char *sent) {
            QTest::addRow("%s in %s", call, session) << QString::fromLatin1(call) << QString::fromLatin1(session)
                                                    << QString::fromLatin1(sent);
        };
        row("readInput", "reload,running,event", "INPUT_READ");
        row("readInput", "running,event", "nothing");
        row("readInput", "reload,event", "nothing");
        row("readInput", "reload,running", "nothing"); // event id 0, even while "Running"
        row("readInput", "reload,running,event,closed", "nothing");
        row("readInput", "reload,running,event,patches", "nothing");
        // A background query in the command slot makes the call deferred instead of refused. A
        // PATCHES command, as in the row above, refuses it.
        row("readInput", "reload,running,event,query", "deferred INPUT_READ");
        row("readInput", "reload,running,event,opening", "nothing");
        row("saveInput", "reload,running,event", "INPUT_SAVE");
        row("saveInput", "reload,running", "nothing");
        row("saveInput", "reload,running,event,query", "deferred INPUT_SAVE");
        // A live request does not need the event stream to have begun, unlike the document calls.
        row("liveInput", "live,running", "INPUT_LIVE");
        row("liveInput", "running", "nothing");
        row("liveInput", "live", "nothing");
        row("liveInput", "live,running,closed", "nothing");
        row("liveInput", "live,running,patches", "nothing");
        row("liveInput", "live,running,query", "deferred INPUT_LIVE");
    }

    void relayGuards()
    {
        QFETCH(QString, call);
        QFETCH(QString, session);
        QFETCH(QString, sent);
        UnwiredClient wired;
        QVERIFY(wired.wire());
        GameCoreClientProbe &probe = wired.probe;
        const QStringList words = session.split(QLatin1Char(','));
        const auto has = [&words](const char *word) { return words.contains(QLatin1String(word)); };
        // QUERY wins if both words are present. -1 passes no outstanding operation.
        wired.afterHandshake(has("query") ? GameRequest::QUERY : has("patches") ? GameRequest::PATCHES : -1);
        probe.inputReloadCapable() = has("reload");
        probe.liveInputCapable() = has("live");
        probe.sessionOpen() = !has("closed");
        probe.opening() = has("opening");
        if (has("running"))
            probe.stateText() = QStringLiteral("Running");
        // A native session of 3 on the last event stands for the event stream having begun. With 0
        // the call is refused even when the state reads "Running".
        probe.lastEvent().set_native_session(has("event") ? 3 : 0);
        // The command id is taken beforehand, so refused and deferred rows can both prove that no
        // command id was spent.
        const quint64 before = probe.lastCommandId();

        RunningInputCore *relay = wired.client.inputCore();
        bool result = false;
        if (call == "readInput")
            result = relay->readInput();
        else if (call == "saveInput")
            result = relay->saveInput("{}", 1, {});
        else
            result = relay->liveInput(liveRequestOf(10));

        if (sent == QLatin1String("nothing")) {
            QVERIFY(!result);
            QCOMPARE(probe.lastCommandId(), before);
            QVERIFY(!probe.deferredRequest());
        } else if (sent.startsWith(QLatin1String("deferred "))) {
            QVERIFY(result);
            QCOMPARE(probe.lastCommandId(), before);
            // mid(9) drops the nine characters of "deferred ", so "deferred INPUT_SAVE" is
            // compared as "INPUT_SAVE".
            QCOMPARE(QString::fromStdString(GameRequest::Operation_Name(probe.deferredRequest()->operation())), sent.mid(9));
        } else {
            QVERIFY(result);
            // The frame is read from the core's side, so this checks what actually went out, not
            // just the return value.
            const std::optional<ipc::Frame> frame = wired.core.nextFrame();
            QVERIFY(frame);
            QCOMPARE(QString::fromStdString(GameRequest::Operation_Name(frame->envelope.game_request().operation())), sent);
        }
        // No row leaves an error on the client, not even a refusal.
        QCOMPARE(wired.client.error(), QString());
    }

    // A running mock game: the relay reads the documents, saves a profile of exactly the largest
    // size with its roles, and refuses what is past its limits without sending anything.
    void documentsThroughTheRunningGame()
    {
        RunningGame game;
        GameCoreClient &client = *game.client;
        QVERIFY(game.start());
        RunningInputCore *relay = client.inputCore();
        QCOMPARE(relay->state(), QStringLiteral("Running"));
        QVERIFY(relay->ready() && relay->active() && !relay->commandBusy() && relay->inputReloadSupported());
        QVERIFY(relay->inputCapability(QStringLiteral("game.input.live")));
        QVERIFY(relay->inputCapability(QStringLiteral("game.input.aim")));
        // Capabilities are looked up by their full declared name. Undeclared position fails, and
        // "input.live" without its "game." prefix does not match.
        QVERIFY(!relay->inputCapability(QStringLiteral("game.input.position")));
        QVERIFY(!relay->inputCapability(QStringLiteral("input.live")));

        QSignalSpy documents(relay, &RunningInputCore::inputDocumentResult);
        QSignalSpy finished(&client, &GameCoreClient::commandFinished);
        QVERIFY(relay->readInput());
        QVERIFY(documents.wait(10000));
        QList<QVariant> result = documents.takeFirst();
        QCOMPARE(result.at(0).toInt(), int(GameRequest::INPUT_READ));
        // Argument 9 holds the failure text and is shown if the result is not a success.
        QVERIFY2(result.at(1).toBool(), qPrintable(result.at(9).toString()));
        QVERIFY(!result.at(2).toByteArray().isEmpty() && !result.at(3).toByteArray().isEmpty()
                && !result.at(4).toByteArray().isEmpty());
        // Argument 6 is 1 after the first result and 2 after the save below.
        QCOMPARE(result.at(6).toULongLong(), 1ull);
        QTRY_COMPARE(finished.count(), 1);
        // commandFinished carries the operation and its success, and it comes once for the read.
        QCOMPARE(finished.first(), (QVariantList{int(GameRequest::INPUT_READ), true}));

        // Past the limits: nothing goes out.
        const qsizetype saves = game.requests(GameRequest::INPUT_SAVE).size();
        QHash<QString, quint64> roles;
        // 65 roles, one more than the 64 that go through below.
        for (int role = 0; role < 65; ++role)
            roles.insert(QStringLiteral("role%1").arg(role), quint64(role));
        // 262145 bytes is one byte past the 262144-byte profile that is accepted further down.
        QVERIFY(!relay->saveInput(QByteArray(262145, 'p'), 1, {}));
        QVERIFY(!relay->saveInput(QByteArray(), 1, {}));
        QVERIFY(!relay->saveInput("{}", 0, {}));
        QVERIFY(!relay->saveInput("{}", 1, roles));
        // role1 to role64 are left: 64 roles, the largest count that is sent.
        roles.remove(QStringLiteral("role0"));
        // The count is unchanged, so none of the four refusals reached the core.
        QCOMPARE(game.requests(GameRequest::INPUT_SAVE).size(), saves);

        const QByteArray profile(262144, 'p');
        // Both limits are reached at once, and the save is still taken.
        QVERIFY(relay->saveInput(profile, 1, roles));
        QVERIFY(documents.wait(10000));
        result = documents.takeFirst();
        QCOMPARE(result.at(0).toInt(), int(GameRequest::INPUT_SAVE));
        QVERIFY2(result.at(1).toBool(), qPrintable(result.at(9).toString()));
        QVERIFY(result.at(7).toBool() && result.at(8).toBool()); // saved and applied
        QCOMPARE(result.at(6).toULongLong(), 2ull);
        const GameRequest save = game.requests(GameRequest::INPUT_SAVE).last();
        QCOMPARE(QByteArray::fromStdString(save.input_profile()), profile);
        QCOMPARE(save.input_revision(), 1ull);
        QCOMPARE(save.role_assignments_size(), 64);
        QHash<QString, quint64> sentRoles;
        for (const protocol::InputRoleAssignment &assignment : save.role_assignments())
            sentRoles.insert(QString::fromStdString(assignment.role()), assignment.device_id());
        // Every role arrives with its device id, and none is added or dropped.
        QCOMPARE(sentRoles, roles);
    }

    // Live requests: one in flight, one waiting behind it and sent after its reply, a third
    // refused; a request over 4096 serialized bytes never goes out.
    void liveRequestsQueueBehindOne()
    {
        RunningGame game;
        GameCoreClient &client = *game.client;
        QVERIFY(game.start());
        RunningInputCore *relay = client.inputCore();
        QSignalSpy results(relay, &RunningInputCore::inputLiveResult);

        // One byte over the limit is refused before anything is sent.
        QVERIFY(!relay->liveInput(liveRequestOf(4097)));
        QCOMPARE(game.requests(GameRequest::INPUT_LIVE).size(), 0);

        const protocol::InputRequest first = liveRequestOf(4096);
        QCOMPARE(first.ByteSizeLong(), size_t(4096));
        protocol::InputRequest second;
        second.set_operation(protocol::InputRequest::CATALOG);
        second.set_selector("second");
        QVERIFY(relay->liveInput(first));
        // The live request runs in the background, so the relay's own slot stays free.
        QVERIFY(!relay->commandBusy()); // a live request runs in the background
        QVERIFY(relay->liveInput(second));
        // The waiting second request shows up in the client's busy flag, not in the relay's.
        QVERIFY(client.commandBusy()); // one request waits
        // Only one request may wait behind the one in flight, so this third call is refused.
        QVERIFY(!relay->liveInput(second));
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, 10000);
        const QList<GameRequest> sent = game.requests(GameRequest::INPUT_LIVE);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).input_request().selector(), first.selector());
        QCOMPARE(sent.at(1).input_request().selector(), std::string("second"));
        // Both replies carry status 0, the second one after the first reply came back.
        for (const QList<QVariant> &result : results)
            QCOMPARE(int(result.first().value<protocol::InputReply>().status()), 0);
    }

    // The relay is the client's: it reports the client's changes and end as its own.
    void relayForwardsTheClient()
    {
        // A bare client with no fixture and no core is enough, since only signal forwarding is
        // checked.
        GameCoreClient client;
        RunningInputCore *relay = client.inputCore();
        // inputCore hands out the same relay on every call.
        QCOMPARE(relay, client.inputCore());
        QSignalSpy changed(relay, &RunningInputCore::changed);
        QSignalSpy closed(relay, &RunningInputCore::closed);
        emit client.changed();
        emit client.closed();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(closed.count(), 1);
        // QPointer turns null when the relay is destroyed. Ending the scope of other destroys its
        // relay with it.
        QPointer<RunningInputCore> watched(relay);
        {
            GameCoreClient other;
            watched = other.inputCore();
        }
        QVERIFY(watched.isNull());
    }
};

// QTEST_MAIN builds main and runs every private slot in turn. The .moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(tst_GameCoreInput)
#include "tst_gamecoreinput.moc"
