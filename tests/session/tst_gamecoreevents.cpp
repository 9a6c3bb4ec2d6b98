// What the core's events and replies do to the client once the hello is accepted: the bounds on
// what a core reports, the state and its signals, crashes and their launch record, the end of a
// game's activity, and every kind of reply with its checks, effects and the order of its signals.
// Most cases feed frames straight to the receive path; the end of activity runs with a socket.
#include "gamecoretestsupport.h"

#include "windowplacement.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>

#include <cmath>
#include <limits>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

// The front end's id the client is handed; replies and snapshots carry "rf5_m102cn" instead, and
// snapshotIdentity shows a snapshot that carries this front-end id is refused.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");
// Together with kInfinity, used as the non-finite figures that the performance bounds must refuse;
// std::numeric_limits gives both as constexpr values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The callback fills the game_event part of a fresh envelope. mutable_game_event() creates that
// part, so even a callback that sets nothing yields an envelope that carries an event.
protocol::Envelope eventWith(const std::function<void(protocol::GameEvent &)> &fill)
{
    protocol::Envelope envelope;
    fill(*envelope.mutable_game_event());
    return envelope;
}

// A reply without a snapshot, so that only what the case puts in matters.
protocol::Envelope bareReply(GameRequest::Operation operation, bool success = true, const std::string &message = {})
{
    // gameReply comes from the support header; its revision 0 does not matter here, because the
    // next line drops whatever snapshot the reply held.
    protocol::Envelope envelope = gameReply(operation, "rf5_m102cn", 0, success, message);
    envelope.mutable_game_reply()->clear_snapshot();
    return envelope;
}

// Serialises the envelope to protobuf wire bytes and then to Base64, the form scriptedCore puts
// inside the JSON strings of the mock core's script.
QByteArray base64(const protocol::Envelope &envelope)
{
    return QByteArray::fromStdString(envelope.SerializeAsString()).toBase64();
}

} // namespace

// Each slot builds its own client, either unwired or wired to a mock core, so no state carries
// from one case to the next apart from the installed translators, which are removed on leaving
// their scope.
class tst_GameCoreEvents : public QObject
{
    Q_OBJECT

private slots:
    // A report up to 128 KiB is taken; one byte more fails the session. Text that is not a JSON
    // object empties the map, an empty report leaves it.
    void cpuPolicyReport_data()
    {
        QTest::addColumn<bool>("capable");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QVariantMap>("map");
        // The map the client already holds. Rows whose report is refused, or ignored, must leave
        // this exact map in place.
        const QVariantMap before{{QStringLiteral("effective"), QStringLiteral("before")}};
        const QByteArray padded = "{\"effective\":\"balanced\",\"note\":\"";
        // Exactly 131072 bytes: the prefix, then 131072 - prefix - 2 'n' bytes, then the closing
        // "\"}" of two bytes.
        const QByteArray largest = padded + QByteArray(131072 - padded.size() - 2, 'n') + "\"}";
        // The map the largest report must parse into. Its note holds the same number of 'n'
        // characters as the padding.
        const QVariantMap balanced{{QStringLiteral("effective"), QStringLiteral("balanced")},
                                   {QStringLiteral("note"), QString(131072 - padded.size() - 2, QLatin1Char('n'))}};
        QTest::newRow("131,072 bytes") << true << largest << "" << balanced;
        // Adding one space after the opening brace keeps the text valid JSON at 131073 bytes, so
        // only the size check can refuse it. The session fails and the old map stays.
        QTest::newRow("131,073 bytes") << true << QByteArray(largest).insert(1, ' ') << "Invalid CPU policy report." << before;
        // An array parses as JSON but is not an object, so the map is emptied rather than kept.
        QTest::newRow("not an object") << true << QByteArray("[1,2]") << "" << QVariantMap();
        QTest::newRow("not JSON") << true << QByteArray("balanced") << "" << QVariantMap();
        // An empty report is read as "no report in this event", so the old map survives.
        QTest::newRow("empty") << true << QByteArray() << "" << before;
        // Without the capability, 131073 bytes that are not JSON are neither size-checked nor
        // parsed: there is no error and the map is untouched.
        QTest::newRow("without the capability") << false << QByteArray(131073, 'x') << "" << before;
    }

    void cpuPolicyReport()
    {
        QFETCH(bool, capable);
        QFETCH(QByteArray, report);
        QFETCH(QString, error);
        QFETCH(QVariantMap, map);
        // UnwiredClient has no socket. afterHandshake puts the client in the state it has after an
        // accepted hello, so frames can be fed straight to receive.
        UnwiredClient wired;
        wired.afterHandshake();
        // The probe writes the client's private capability flag, game id and current report,
        // standing in for what a real hello and a real start would have set.
        wired.probe.cpuPolicyCapable() = capable;
        wired.probe.cpuPolicyGameId() = kGame;
        wired.probe.cpuPolicyReportMap() = {{QStringLiteral("effective"), QStringLiteral("before")}};
        // The event carries the Running state as well, so the state assertion below can tell an
        // event that was taken from one that failed the session. The frame id 0 is the one
        // unsolicited events use, as endOfActivity writes them.
        wired.probe.receive(eventWith([&](protocol::GameEvent &event) {
                                event.set_state(protocol::RUNTIME_STATE_RUNNING);
                                event.set_cpu_policy_report(report.toStdString());
                            }),
                            0);
        QCOMPARE(wired.client.error(), error);
        QCOMPARE(wired.client.cpuPolicyReport(), map);
        // A failed event is not taken.
        QCOMPARE(wired.client.state(), error.isEmpty() ? QStringLiteral("Running") : QStringLiteral("Crashed"));
    }

    void performance_data()
    {
        QTest::addColumn<bool>("capable");
        QTest::addColumn<QList<double>>("speed"); // empty: no value
        QTest::addColumn<QList<double>>("intervals");
        QTest::addColumn<bool>("accepted");
        // An empty speed list means the simulation speed field stays unset, which the receive path
        // must accept.
        const QList<double> none;
        // 120 frame intervals are allowed, and 121 fail the whole event.
        QTest::newRow("120 intervals") << true << none << QList<double>(120, 16.7) << true;
        QTest::newRow("121 intervals") << true << none << QList<double>(121, 16.7) << false;
        // Speed is taken on the closed range from 0 to 100,000; both ends pass, and 100,000.01 and
        // -0.01 fail.
        QTest::newRow("speed 0") << true << QList<double>{0} << none << true;
        QTest::newRow("speed 100,000") << true << QList<double>{100000} << none << true;
        QTest::newRow("speed above 100,000") << true << QList<double>{100000.01} << none << false;
        QTest::newRow("speed below 0") << true << QList<double>{-0.01} << none << false;
        QTest::newRow("speed NaN") << true << QList<double>{kNaN} << none << false;
        QTest::newRow("speed infinite") << true << QList<double>{kInfinity} << none << false;
        QTest::newRow("speed minus infinity") << true << QList<double>{-kInfinity} << none << false;
        // An interval must be above 0 and at most 60,000. The 60,000.5 row puts a valid 16.7
        // first, to show that each interval is checked and not only the first.
        QTest::newRow("interval 60,000") << true << none << QList<double>{60000} << true;
        QTest::newRow("interval 60,000.5") << true << none << QList<double>{16.7, 60000.5} << false;
        QTest::newRow("interval 0") << true << none << QList<double>{0} << false;
        QTest::newRow("interval NaN") << true << none << QList<double>{kNaN} << false;
        QTest::newRow("interval infinite") << true << none << QList<double>{kInfinity} << false;
        // An empty performance block passes with the capability. Without it, any performance block
        // fails the session, whether it is empty or full.
        QTest::newRow("empty block") << true << none << none << true;
        QTest::newRow("empty block without the capability") << false << none << none << false;
        QTest::newRow("figures without the capability") << false << QList<double>{100} << QList<double>{16.7} << false;
    }

    void performance()
    {
        QFETCH(bool, capable);
        QFETCH(QList<double>, speed);
        QFETCH(QList<double>, intervals);
        QFETCH(bool, accepted);
        UnwiredClient wired;
        wired.afterHandshake();
        wired.probe.performanceCapable() = capable;
        wired.probe.receive(eventWith([&](protocol::GameEvent &event) {
                                // Session id 4 marks whether the event was taken: an accepted
                                // event becomes lastEvent, while a refused one leaves lastEvent at
                                // its default id 0.
                                event.set_native_session(4);
                                event.set_state(protocol::RUNTIME_STATE_RUNNING);
                                protocol::GamePerformance *performance = event.mutable_performance();
                                if (!speed.isEmpty())
                                    performance->set_simulation_speed(speed.first());
                                for (const double interval : intervals)
                                    performance->add_frame_intervals(interval);
                            }),
                            0);
        QCOMPARE(wired.client.error(), accepted ? QString() : QStringLiteral("Invalid performance metrics."));
        QCOMPARE(wired.probe.lastEvent().native_session(), accepted ? quint64(4) : quint64(0));
        // Frame intervals are exposed only for an accepted event. No row pairs acceptance with a
        // missing capability, so the check runs only where both hold.
        if (accepted && capable)
            QCOMPARE(wired.client.frameIntervals(), intervals);
    }

    // The state follows every event; gameStarted comes with the first "Running" of a start only.
    void stateAndGameStarted()
    {
        UnwiredClient wired;
        wired.afterHandshake();
        // Opens a launch attempt for kGame, so that state changes are written to its journal and a
        // completed run can be seen in currentRecord.
        wired.recordAttempt();
        // Marks a start as waiting for its first Running. That flag is what gates gameStarted.
        wired.probe.startPending() = true;
        QSignalSpy started(&wired.client, &GameCoreClient::gameStarted);
        // Running appears three times, twice in a row and once after Stopped. The unknown value 42
        // must fall back to "Stopped".
        const QList<std::pair<protocol::RuntimeState, QString>> states{
            {protocol::RUNTIME_STATE_STARTING, "Starting"}, {protocol::RUNTIME_STATE_RUNNING, "Running"},
            {protocol::RUNTIME_STATE_RUNNING, "Running"},   {protocol::RUNTIME_STATE_STOPPING, "Stopping"},
            {protocol::RuntimeState(42), "Stopped"},        {protocol::RUNTIME_STATE_RUNNING, "Running"}};
        // Ids run from 1 to 6, and source frames are id × 100. The first Running is the second
        // event, so its journal data is nativeSession "2" and sourceFrames 200.
        quint64 id = 0;
        for (const auto &[state, text] : states) {
            protocol::Envelope event = gameEvent(state, ++id);
            event.mutable_game_event()->set_source_frames(id * 100);
            wired.probe.receive(event, 0);
            // The state text follows each event, including the repeated Running and the unknown
            // value.
            QCOMPARE(wired.client.state(), text);
        }
        // Three Running events give one gameStarted, because the first one clears startPending.
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), kGame);
        QVERIFY(!wired.probe.startPending());
        // The first Running of a start also moves the launch stage to "game-run", which is the
        // phase a later crash is recorded under.
        QCOMPARE(wired.probe.launchStage(), QStringLiteral("game-run"));
        // One journal line per change of state, with the event's id and frames.
        const QList<QJsonObject> lines = journal(*wired.client.launchDiagnostics());
        QStringList codes;
        for (const QJsonObject &line : lines)
            codes << line.value(QLatin1String("code")).toString();
        // Six events give five lines: the second Running in a row changes nothing and writes no
        // line.
        QCOMPARE(codes, (QStringList{"Starting", "Running", "Stopping", "Stopped", "Running"}));
        // The session id is journalled as a string, while the frame count stays a number.
        QCOMPARE(lines.at(1).value(QLatin1String("data")).toObject(),
                 (QJsonObject{{"nativeSession", "2"}, {"sourceFrames", 200}}));
        // A game that ran and stopped completes its attempt, which is not a failure.
        QVERIFY(wired.client.launchDiagnostics()->currentRecord().value(QStringLiteral("complete")).toBool());
        // record(kGame) holds failures only, so a run that stopped normally leaves it empty.
        QVERIFY(wired.client.launchDiagnostics()->record(kGame).isEmpty());
    }

    // Every "Crashed" event shows the readable message; the attempt records its first failure
    // only, and its evidence is asked for.
    void crashes()
    {
        UnwiredClient wired;
        wired.afterHandshake();
        wired.recordAttempt();
        // The stage a crash is recorded under is whatever launchStage holds when the event
        // arrives.
        wired.probe.launchStage() = QStringLiteral("game-run");
        const QString detail = QStringLiteral("vkCreateInstance: GPU_ERROR code=no-devices: none found");
        wired.probe.receive(eventWith([&](protocol::GameEvent &event) {
                                event.set_native_session(1);
                                event.set_state(protocol::RUNTIME_STATE_CRASHED);
                                event.set_detail(detail.toStdString());
                                event.set_exit_code(-3);
                                event.set_signal(11);
                            }),
                            0);
        // The client puts a readable sentence, derived from the code in the detail, in front of
        // the core's raw detail. That joined text becomes both the error and the recorded detail.
        const QString message = QStringLiteral("The graphics driver did not expose any Vulkan devices.\n") + detail;
        QCOMPARE(wired.client.error(), message);
        QCOMPARE(wired.client.state(), QStringLiteral("Crashed"));
        LaunchDiagnostics &diagnostics = *wired.client.launchDiagnostics();
        QVariantMap record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("phase")).toString(), QStringLiteral("game-run"));
        QCOMPARE(record.value(QStringLiteral("detail")).toString(), message);
        // The category stays "unclassified" even though the detail carries a GPU_ERROR code.
        QCOMPARE(record.value(QStringLiteral("code")).toString(), QStringLiteral("unclassified"));
        QCOMPARE(record.value(QStringLiteral("exitCode")).toLongLong(), -3);
        QCOMPARE(record.value(QStringLiteral("signal")).toInt(), 11);
        // No structured diagnostics: the evidence ends at once.
        QCOMPARE(record.value(QStringLiteral("evidenceError")).toString(),
                 QStringLiteral("This core does not provide structured diagnostics."));
        // Without the diagnostics capability, no DIAGNOSTICS request is made and the evidence is
        // closed at the first crash.
        QVERIFY(wired.probe.attemptEvidenceFinished());

        // A second crash carries only a plain detail. It replaces the shown error, but it must not
        // overwrite the recorded failure, exit code or signal.
        wired.probe.receive(eventWith([](protocol::GameEvent &event) {
                                event.set_native_session(2);
                                event.set_state(protocol::RUNTIME_STATE_CRASHED);
                                event.set_detail("second");
                            }),
                            0);
        QCOMPARE(wired.client.error(), QStringLiteral("second"));
        record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("detail")).toString(), message); // the first failure stays
        QCOMPARE(record.value(QStringLiteral("exitCode")).toLongLong(), -3);

        // A crash the core does not explain still reads as a failure, in the interface's language.
        QTranslator chinese;
        // The Chinese catalogue is built into the resources. The scope guard removes it when the
        // slot ends, so cases that follow compare English texts.
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        // A crash without a detail: the client's own fallback text is shown, translated through
        // the installed catalogue.
        wired.probe.receive(eventWith([](protocol::GameEvent &event) {
                                event.set_native_session(3);
                                event.set_state(protocol::RUNTIME_STATE_CRASHED);
                            }),
                            0);
        QCOMPARE(wired.client.error(), QString::fromUtf8("核心报告游戏已崩溃。"));
        QCOMPARE(wired.client.state(), QStringLiteral("Crashed"));
    }

    // The controls page is asked for once per request: a new event id or request number asks
    // again, a repeated event does not.
    void controlsRequests()
    {
        UnwiredClient wired;
        wired.afterHandshake();
        QSignalSpy requested(&wired.client, &GameCoreClient::controlsRequested);
        QSignalSpy action(&wired.client, &GameCoreClient::controlsActionRequested);
        // One step of the sequence. The two counts are cumulative spy counts expected after the
        // step has been fed.
        struct Step {
            protocol::RuntimeState state;
            quint64 id, request;
            quint32 action;
            int requests, actions; // counts after the step
        };
        // Trace: no request gives nothing. Request 5 with action 2 gives one of each. The same id
        // and request again gives nothing. A new id 2 with action 0 asks for the page only. Id 3
        // with action 5 asks for the page, but the action is refused. Starting gives nothing. Id 5
        // with action 4 gives both.
        const Step steps[] = {
            {protocol::RUNTIME_STATE_RUNNING, 1, 0, 0, 0, 0},  // no request
            {protocol::RUNTIME_STATE_RUNNING, 1, 5, 2, 1, 1},  // a new request number
            {protocol::RUNTIME_STATE_RUNNING, 1, 5, 2, 1, 1},  // the same event again
            {protocol::RUNTIME_STATE_RUNNING, 2, 5, 0, 2, 1},  // a new event id, no action
            {protocol::RUNTIME_STATE_RUNNING, 3, 6, 5, 3, 1},  // an action out of range
            {protocol::RUNTIME_STATE_STARTING, 4, 7, 1, 3, 1}, // not running
            {protocol::RUNTIME_STATE_RUNNING, 5, 8, 4, 4, 2},
        };
        // All steps go to the same client, so what counts as a repeat depends on the id and
        // request of the step before.
        for (const Step &step : steps) {
            wired.probe.receive(eventWith([&](protocol::GameEvent &event) {
                                    event.set_state(step.state);
                                    event.set_native_session(step.id);
                                    event.set_controls_request(step.request);
                                    event.set_controls_action(step.action);
                                }),
                                0);
            QCOMPARE(requested.count(), step.requests);
            QCOMPARE(action.count(), step.actions);
        }
        QCOMPARE(requested.first().at(0).toString(), kGame);
        // An action signal carries the game id and the action number as sent: 2 from the second
        // step and 4 from the last.
        QCOMPARE(action.at(0), (QVariantList{kGame, 2}));
        QCOMPARE(action.at(1), (QVariantList{kGame, 4}));
    }

    // When the game's activity ends, the idle core is released, or a kept tools session shows its
    // settings again.
    void endOfActivity_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::addColumn<GameRequest::Operation>("next");
        // A game started directly: once it stops, the idle core is told to CLOSE.
        QTest::newRow("a started game") << false << GameRequest::CLOSE;
        // A game started from its tools page: the session stays open, and a QUERY fetches the
        // settings again.
        QTest::newRow("a game started from its tools") << true << GameRequest::QUERY;
    }

    void endOfActivity()
    {
        QFETCH(bool, tools);
        QFETCH(GameRequest::Operation, next);
        // WiredClient runs a real socket to a mock core, so frames are read with nextFrame and
        // results are waited for with QTRY.
        WiredClient wired;
        GameCoreClient &client = *wired.client;
        QVERIFY(wired.begin(!tools));
        QVERIFY(wired.openSession());
        // In the tools row, the START comes from client.start on the open session. In the other
        // row, the first frame read must already be a START without this call.
        if (tools)
            QVERIFY(client.start(kGame));
        std::optional<ipc::Frame> start = wired.core.nextFrame();
        QVERIFY(start);
        QCOMPARE(start->envelope.game_request().operation(), GameRequest::START);
        // The reply reuses the START request's frame id so the client can pair it with the
        // request. Events that follow go out with id 0.
        wired.core.write(gameReply(GameRequest::START, "rf5_m102cn", 2), start->id);
        wired.core.write(gameEvent(protocol::RUNTIME_STATE_RUNNING, 1), 0);
        // The event arrives through the socket asynchronously, hence QTRY.
        QTRY_COMPARE(client.state(), QStringLiteral("Running"));
        QVERIFY(client.active());
        // The Stopped event ends the game's activity. The next frame the core sees is the
        // follow-up request that the data row names.
        wired.core.write(gameEvent(protocol::RUNTIME_STATE_STOPPED, 2), 0);
        const std::optional<ipc::Frame> after = wired.core.nextFrame();
        QVERIFY(after);
        QCOMPARE(after->envelope.game_request().operation(), next);
        QCOMPARE(client.state(), QStringLiteral("Stopped"));
    }

    // INPUT_LIVE passes the core's result on, or a failed one with the reason.
    void inputLiveReply_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("withResult");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("resultMessage");
        QTest::newRow("the core's result") << true << true << "" << 0 << "seen";
        // A failed reply overrides the result it carries: the status becomes 4, and the reply's
        // message "busy" replaces "seen".
        QTest::newRow("failed, with a message") << false << true << "busy" << 4 << "busy";
        // With neither a reason nor a result, the client's own fallback text fills the message.
        QTest::newRow("failed, without one") << false << false << "" << 4 << "Running input observation failed";
        // A success without an input_reply is turned into a failed result as well.
        QTest::newRow("no result") << true << false << "" << 4 << "Running input observation failed";
    }

    void inputLiveReply()
    {
        QFETCH(bool, success);
        QFETCH(bool, withResult);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(QString, resultMessage);
        UnwiredClient wired;
        wired.afterHandshake();
        // The result goes out on the input core object, while commandFinished still goes out on
        // the client.
        QSignalSpy result(wired.client.inputCore(), &RunningInputCore::inputLiveResult);
        QSignalSpy finished(&wired.client, &GameCoreClient::commandFinished);
        protocol::Envelope reply = bareReply(GameRequest::INPUT_LIVE, success, message.toStdString());
        if (withResult)
            reply.mutable_game_reply()->mutable_input_reply()->set_message("seen");
        wired.reply(reply);
        QCOMPARE(result.count(), 1);
        const auto live = result.at(0).at(0).value<protocol::InputReply>();
        QCOMPARE(int(live.status()), status);
        QCOMPARE(QString::fromStdString(live.message()), resultMessage);
        QCOMPARE(finished.count(), 1);
        // commandFinished carries the operation as an int and the reply's own success flag, even
        // where the result was turned into a failure.
        QCOMPARE(finished.at(0), (QVariantList{int(GameRequest::INPUT_LIVE), success}));
        // An INPUT_LIVE reply, failed or not, never sets the client's error.
        QCOMPARE(wired.client.error(), QString());
    }

    void inputDocumentReply_data()
    {
        QTest::addColumn<GameRequest::Operation>("operation");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");
        // A read needs a document with a profile, defaults, a nonzero revision and at most 256
        // keys. A save must also report that it was saved and applied.
        const GameRequest::Operation read = GameRequest::INPUT_READ, save = GameRequest::INPUT_SAVE;
        QTest::newRow("read") << read << true << "" << true << "";
        QTest::newRow("read, 256 keys") << read << true << "256 keys" << true << "";
        QTest::newRow("read, 257 keys") << read << true << "257 keys" << false << "Invalid input profile response.";
        QTest::newRow("read, revision 0") << read << true << "revision 0" << false << "Invalid input profile response.";
        QTest::newRow("read, no profile") << read << true << "no profile" << false << "Invalid input profile response.";
        QTest::newRow("read, no defaults") << read << true << "no defaults" << false << "Invalid input profile response.";
        QTest::newRow("read, no document") << read << true << "no document" << false << "Invalid input profile response.";
        // The core's refusal text becomes the signal's error, and no document is handed on.
        QTest::newRow("read, failed") << read << false << "" << false << "core says no";
        QTest::newRow("save, saved and applied") << save << true << "" << true << "";
        QTest::newRow("save, not applied") << save << true << "not applied" << false << "Invalid input profile response.";
        QTest::newRow("save, not saved") << save << true << "not saved" << false << "Invalid input profile response.";
    }

    // INPUT_READ and INPUT_SAVE hand the document on with a verdict; nothing else follows.
    void inputDocumentReply()
    {
        QFETCH(GameRequest::Operation, operation);
        QFETCH(bool, success);
        QFETCH(QString, change);
        QFETCH(bool, valid);
        QFETCH(QString, error);
        UnwiredClient wired;
        wired.afterHandshake();
        QSignalSpy result(wired.client.inputCore(), &RunningInputCore::inputDocumentResult);
        QSignalSpy finished(&wired.client, &GameCoreClient::commandFinished);
        QSignalSpy snapshot(&wired.client, &GameCoreClient::snapshotChanged);
        // Only a failed reply carries a message, so the error in the valid rows stays empty.
        protocol::Envelope reply = bareReply(operation, success, success ? std::string() : "core says no");
        protocol::GameInputDocument *document = reply.mutable_game_reply()->mutable_input_document();
        // Each change clears or spoils exactly one field, so each invalid row has a single cause
        // of refusal.
        document->set_profile(change == QLatin1String("no profile") ? "" : "profile");
        document->set_actions("actions");
        document->set_defaults(change == QLatin1String("no defaults") ? "" : "defaults");
        document->set_revision(change == QLatin1String("revision 0") ? 0 : 9);
        document->set_saved(change != QLatin1String("not saved"));
        document->set_applied(change != QLatin1String("not applied"));
        // The default document has one key; the 256 and 257 rows fill the keyboard list up to the
        // bound and just past it.
        const int keys = change == QLatin1String("256 keys") ? 256 : change == QLatin1String("257 keys") ? 257 : 1;
        for (int key = 0; key < keys; ++key) {
            protocol::InputKey *entry = document->add_keyboard();
            // Key usages start at 4 and rise by one per key, so the first entry checked below is
            // usage 4.
            entry->set_usage(quint32(4 + key));
            entry->set_name("K");
        }
        // Removing the whole input_document keeps the reply successful but leaves nothing to hand
        // on.
        if (change == QLatin1String("no document"))
            reply.mutable_game_reply()->clear_input_document();
        wired.reply(reply);

        QCOMPARE(result.count(), 1);
        const QVariantList arguments = result.at(0);
        QCOMPARE(arguments.at(0).toInt(), int(operation));
        QCOMPARE(arguments.at(1).toBool(), valid);
        // A successful reply with a document is handed on even when it is judged invalid. The
        // 257-key row still carries all 257 keys with the verdict false, while a failed read
        // carries nothing.
        const bool carried = success && change != QLatin1String("no document");
        // Index 2 holds the profile, 4 the defaults, 5 the key list, 6 the revision and 9 the
        // error. Indexes 3, 7 and 8 are not checked here.
        QCOMPARE(arguments.at(2).toByteArray(), carried && change != QLatin1String("no profile") ? QByteArray("profile") : QByteArray());
        QCOMPARE(arguments.at(4).toByteArray(), carried && change != QLatin1String("no defaults") ? QByteArray("defaults") : QByteArray());
        QCOMPARE(arguments.at(5).toList().size(), carried ? keys : 0);
        if (carried)
            QCOMPARE(arguments.at(5).toList().first().toMap(),
                     (QVariantMap{{QStringLiteral("usage"), 4u}, {QStringLiteral("name"), QStringLiteral("K")}}));
        // A missing document leaves the revision at 0, which the revision 0 row also yields.
        QCOMPARE(arguments.at(6).toULongLong(), carried && change != QLatin1String("revision 0") ? 9ull : 0ull);
        QCOMPARE(arguments.at(9).toString(), error);
        QCOMPARE(finished.count(), 1);
        // The command finishes with the verdict, not with the reply's success flag: a successful
        // reply with 257 keys finishes false.
        QCOMPARE(finished.at(0), (QVariantList{int(operation), valid}));
        // An input document never counts as a settings change, so no snapshotChanged goes out.
        QCOMPARE(snapshot.count(), 0);
        QCOMPARE(wired.client.error(), QString()); // the verdict is the signal's, not the client's
    }

    // A DIAGNOSTICS reply feeds the evidence and finishes no command; a piece that does not fit
    // ends the evidence with the refusal's text, like a reply without a diagnostic.
    void diagnosticsReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("evidenceError");
        QTest::newRow("a first piece") << "piece" << false << "";
        // A chunk whose size equals the announced log size closes the evidence in one reply.
        QTest::newRow("the whole evidence") << "whole" << true << "";
        // A chunk from session 0 does not belong to the crash, so it is refused and the evidence
        // ends with the refusal's text.
        QTest::newRow("a piece that does not fit") << "session 0" << true << "Invalid diagnostic chunk identity/range";
        QTest::newRow("no diagnostic") << "none" << true << "Diagnostic service returned no record";
        QTest::newRow("failed with a message") << "failed" << true << "no log kept";
    }

    void diagnosticsReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, finished);
        QFETCH(QString, evidenceError);
        UnwiredClient wired;
        // Wires a mock core socket as well, so the follow-up DIAGNOSTICS request of an unfinished
        // evidence can be read back.
        QVERIFY(wired.wire());
        wired.afterHandshake();
        // With the capability, the client fetches evidence instead of ending it at once as in
        // crashes.
        wired.probe.diagnosticsCapability() = true;
        wired.recordAttempt();
        LaunchDiagnostics &diagnostics = *wired.client.launchDiagnostics();
        // Records the failure whose evidence the reply feeds, with no extra detail. The probe then
        // marks that failure as recorded and the state as Crashed, as a real crash would have left
        // them.
        diagnostics.setFailed(QStringLiteral("game-run"), QStringLiteral("crashed"), {}, {}, {});
        wired.probe.attemptFailureRecorded() = true;
        wired.probe.stateText() = QStringLiteral("Crashed");
        QSignalSpy commandFinished(&wired.client, &GameCoreClient::commandFinished);
        QSignalSpy changed(&wired.client, &GameCoreClient::changed);

        // Only the "failed" row refuses, and it gives the reason "no log kept".
        protocol::Envelope envelope = bareReply(GameRequest::DIAGNOSTICS, reply != QLatin1String("failed"),
                                                reply == QLatin1String("failed") ? "no log kept" : "");
        if (reply != QLatin1String("none") && reply != QLatin1String("failed")) {
            protocol::GameDiagnostic *piece = envelope.mutable_game_reply()->mutable_diagnostic();
            piece->set_native_session(reply == QLatin1String("session 0") ? 0 : 3);
            // The "piece" row announces 10 log bytes but sends the 4 bytes of "logs", so more must
            // follow. Every other row announces 4 bytes, so one chunk is the whole.
            piece->set_log_bytes(reply == QLatin1String("piece") ? 10 : 4);
            piece->set_log_chunk("logs");
            piece->set_summary("The core gave up.");
        }
        wired.reply(envelope);

        // DIAGNOSTICS is an internal request of the client, so no page sees its end.
        QCOMPARE(commandFinished.count(), 0);
        QVERIFY(changed.count() > 0);
        QCOMPARE(wired.probe.attemptEvidenceFinished(), finished);
        // Closing the evidence also clears the "failure recorded" mark that was waiting on it.
        QCOMPARE(wired.probe.attemptFailureRecorded(), !finished);
        const QVariantMap record = diagnostics.record(kGame);
        QCOMPARE(record.value(QStringLiteral("complete")).toBool(), finished);
        QCOMPARE(record.value(QStringLiteral("evidenceError")).toString(), evidenceError);
        if (reply == QLatin1String("whole"))
            QCOMPARE(record.value(QStringLiteral("log")).toString(), QStringLiteral("logs"));
        if (!finished) {
            // The next piece is asked for from where the evidence stands.
            const std::optional<ipc::Frame> next = wired.core.nextFrame();
            QVERIFY(next);
            QCOMPARE(next->envelope.game_request().operation(), GameRequest::DIAGNOSTICS);
            QCOMPARE(next->envelope.game_request().native_session(), quint64(3));
            QCOMPARE(next->envelope.game_request().diagnostic_offset(), quint64(4));
        }
    }

    // A snapshot must be of the session's game and kind, and not older than the one shown.
    void snapshotIdentity_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<std::string>("snapshotGame");
        QTest::addColumn<bool>("coreScope");
        QTest::addColumn<quint64>("revision");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("newer") << kGame << std::string("rf5_m102cn") << false << quint64(6) << true;
        // A snapshot with the same revision is still taken. Only an older one is refused.
        QTest::newRow("same revision") << kGame << std::string("rf5_m102cn") << false << quint64(5) << true;
        QTest::newRow("older revision") << kGame << std::string("rf5_m102cn") << false << quint64(4) << false;
        QTest::newRow("another game") << kGame << std::string("rf5_m103cn") << false << quint64(6) << false;
        // The snapshot must name the game in the core's form; kGame itself does not match.
        QTest::newRow("the front end's id") << kGame << std::string("igspc.rf5-m102cn") << false << quint64(6) << false;
        QTest::newRow("core scope in a game") << kGame << std::string("rf5_m102cn") << true << quint64(6) << false;
        // Core settings have no game id and are told apart by the core-scope flag alone. The same
        // empty id without the flag is refused.
        QTest::newRow("core settings") << "@core" << std::string() << true << quint64(6) << true;
        QTest::newRow("core settings without the scope") << "@core" << std::string() << false << quint64(6) << false;
    }

    void snapshotIdentity()
    {
        QFETCH(QString, game);
        QFETCH(std::string, snapshotGame);
        QFETCH(bool, coreScope);
        QFETCH(quint64, revision);
        QFETCH(bool, accepted);
        UnwiredClient wired;
        wired.afterHandshake();
        // The shown snapshot is revision 5 of the same game. Its core scope matches the session's
        // kind, so only the reply's fields vary from row to row.
        wired.probe.currentGameId() = game;
        wired.probe.lastSnapshot().set_game_id(snapshotGame);
        wired.probe.lastSnapshot().set_revision(5);
        wired.probe.lastSnapshot().set_core_scope(game == QLatin1String("@core"));
        QSignalSpy finished(&wired.client, &GameCoreClient::commandFinished);
        protocol::Envelope reply = gameReply(GameRequest::QUERY, snapshotGame, revision);
        reply.mutable_game_reply()->mutable_snapshot()->set_core_scope(coreScope);
        // The patch error is a marker: it reaches the snapshot map as "patchError" only if the
        // snapshot was taken.
        reply.mutable_game_reply()->mutable_snapshot()->set_patches_error("seen");
        wired.reply(reply);
        QCOMPARE(wired.client.error(), accepted ? QString() : QStringLiteral("Invalid game settings identity."));
        QCOMPARE(wired.client.snapshot().value(QStringLiteral("patchError")).toString(), accepted ? QStringLiteral("seen") : QString());
        // A refused snapshot fails the session instead of finishing the QUERY command.
        QCOMPARE(finished.count(), accepted ? 1 : 0);
    }

    // The legacy placement a core carries over is adopted once, from a text of at most 4096 bytes,
    // for a game whose core places its windows.
    void legacyPlacement_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("capable");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("imported");
        QTest::newRow("4096 bytes") << kGame << true << 4096 << true;
        QTest::newRow("4097 bytes") << kGame << true << 4097 << false;
        QTest::newRow("without the capability") << kGame << false << 100 << false;
        QTest::newRow("core settings") << "@core" << true << 100 << false;
    }

    void legacyPlacement()
    {
        QFETCH(QString, game);
        QFETCH(bool, capable);
        QFETCH(int, size);
        QFETCH(bool, imported);
        UnwiredClient wired;
        // The placement store lives in the client's temporary folder, with no parent object.
        WindowPlacement placement(nullptr, wired.folder.filePath(QStringLiteral("placement.db")));
        wired.client.setWindowPlacement(&placement);
        wired.afterHandshake();
        wired.probe.currentGameId() = game;
        wired.probe.windowPlacementCapable() = capable;
        // The header carries two displays. The padding brings the text to exactly the row's size:
        // header, then size - header - 2 'p' bytes, then two closing bytes, as the next check
        // shows.
        QByteArray text = "{\"legacy\":{\"0\":\"display-a\",\"1\":\"display-b\"},\"pad\":\"";
        text += QByteArray(size - text.size() - 2, 'p') + "\"}";
        QCOMPARE(text.size(), size);
        // Core settings carry no game id, with the core-scope flag set, so the @core row passes
        // the identity check and is stopped only by the placement rule.
        protocol::Envelope reply = gameReply(GameRequest::QUERY, game == QLatin1String("@core") ? "" : "rf5_m102cn", 1);
        reply.mutable_game_reply()->mutable_snapshot()->set_core_scope(game == QLatin1String("@core"));
        reply.mutable_game_reply()->mutable_snapshot()->set_window_placement(text.toStdString());
        wired.reply(reply);
        // An oversize or unwanted placement is skipped quietly; it is never a session error.
        QCOMPARE(wired.client.error(), QString());
        // Where nothing is imported, both windows keep "inherit".
        QCOMPARE(placement.selection(game, 0), imported ? QStringLiteral("display-a") : QStringLiteral("inherit"));
        QCOMPARE(placement.selection(game, 1), imported ? QStringLiteral("display-b") : QStringLiteral("inherit"));
        // The whole text still reaches the snapshot map.
        QCOMPARE(wired.client.snapshot().value(QStringLiteral("windowPlacement")).toMap().size(), 2);
    }

    // What a finished command does to the session, by its operation and outcome.
    void replyEffects_data()
    {
        QTest::addColumn<GameRequest::Operation>("operation");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("setup");   // "attempt", "starting", "stop sent"
        QTest::addColumn<QString>("state");   // afterwards
        QTest::addColumn<QString>("failure"); // the recorded launch failure's phase; empty: none
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("releasing");
        QTest::addColumn<bool>("sessionOpen");
        using Op = GameRequest;
        // A successful QUERY leaves the earlier "old" error, while a successful PATCHES clears it.
        QTest::newRow("QUERY keeps the error") << Op::QUERY << true << "" << "Stopped" << "" << "old" << false << true;
        QTest::newRow("PATCHES clears it") << Op::PATCHES << true << "" << "Stopped" << "" << "" << false << true;
        QTest::newRow("a failure shows its message") << Op::PATCHES << false << "" << "Stopped" << "" << "refused" << false << true;
        QTest::newRow("OPEN opens") << Op::OPEN << true << "" << "Stopped" << "" << "" << false << true;
        // A failed OPEN or OPEN_CORE leaves the session closed, while other failures keep it open.
        QTest::newRow("OPEN_CORE fails") << Op::OPEN_CORE << false << "" << "Stopped" << "" << "refused" << false << false;
        QTest::newRow("OPEN fails") << Op::OPEN << false << "" << "Stopped" << "" << "refused" << false << false;
        // A failed OPEN during a launch attempt records the failure under "core-open". START
        // failures go under "preflight". Both turn the state to Crashed.
        QTest::newRow("OPEN of an attempt fails") << Op::OPEN << false << "attempt" << "Crashed" << "core-open" << "refused"
                                                  << false << false;
        QTest::newRow("START of an attempt fails") << Op::START << false << "attempt" << "Crashed" << "preflight"
                                                   << "refused" << false << true;
        QTest::newRow("START fails") << Op::START << false << "" << "Stopped" << "" << "refused" << false << true;
        // NATIVE_OPTIONS and CROSSHAIR_ASSET failures count against the attempt only while a start
        // is pending; otherwise the state stays Stopped and nothing is recorded.
        QTest::newRow("NATIVE_OPTIONS of a starting attempt fails")
            << Op::NATIVE_OPTIONS << false << "attempt,starting" << "Crashed" << "preflight" << "refused" << false << true;
        QTest::newRow("NATIVE_OPTIONS of an attempt fails, not starting")
            << Op::NATIVE_OPTIONS << false << "attempt" << "Stopped" << "" << "refused" << false << true;
        QTest::newRow("CROSSHAIR_ASSET of a starting attempt fails")
            << Op::CROSSHAIR_ASSET << false << "attempt,starting" << "Crashed" << "preflight" << "refused" << false << true;
        // CLOSE starts the release and its timer whether or not the core agrees. A successful
        // CLOSE keeps the old error.
        QTest::newRow("CLOSE") << Op::CLOSE << true << "" << "Stopped" << "" << "old" << true << true;
        QTest::newRow("CLOSE fails") << Op::CLOSE << false << "" << "Stopped" << "" << "refused" << true << true;
        // A failed STOP clears the stop-sent mark, checked below.
        QTest::newRow("STOP fails") << Op::STOP << false << "stop sent" << "Stopped" << "" << "refused" << false << true;
    }

    void replyEffects()
    {
        QFETCH(GameRequest::Operation, operation);
        QFETCH(bool, success);
        QFETCH(QString, setup);
        QFETCH(QString, state);
        QFETCH(QString, failure);
        QFETCH(QString, error);
        QFETCH(bool, releasing);
        QFETCH(bool, sessionOpen);
        UnwiredClient wired;
        GameCoreClientProbe &probe = wired.probe;
        wired.afterHandshake();
        // A known error before the reply shows which replies clear it, which keep it and which
        // replace it.
        probe.errorText() = QStringLiteral("old");
        // A launch under way is given up by a failure; a success would go on with it.
        probe.launchPending() = !success;
        if (setup.contains(QLatin1String("attempt")))
            wired.recordAttempt();
        if (setup.contains(QLatin1String("starting")))
            probe.startPending() = true;
        if (setup.contains(QLatin1String("stop sent")))
            probe.stopSent() = true;
        // OPEN and OPEN_CORE arrive while the client is opening with no session yet. That is the
        // state the sessionOpen column is measured against.
        if (operation == GameRequest::OPEN || operation == GameRequest::OPEN_CORE) {
            probe.opening() = true;
            probe.sessionOpen() = false;
            probe.launchPending() = false;
        }
        QSignalSpy finished(&wired.client, &GameCoreClient::commandFinished);
        wired.reply(bareReply(operation, success, success ? std::string() : "refused"));

        QCOMPARE(wired.client.error(), error);
        QCOMPARE(wired.client.state(), state);
        QCOMPARE(probe.releasing(), releasing);
        QCOMPARE(probe.releaseTimer().isActive(), releasing);
        QCOMPARE(probe.sessionOpen(), sessionOpen);
        // Every reply in the table ends any opening.
        QVERIFY(!probe.opening());
        if (!success)
            QVERIFY(!probe.launchPending());
        if (failure.isEmpty()) {
            QVERIFY(!probe.attemptFailureRecorded() && !probe.attemptEvidenceFinished());
        } else {
            const QVariantMap record = wired.client.launchDiagnostics()->record(kGame);
            QCOMPARE(record.value(QStringLiteral("phase")).toString(), failure);
            QCOMPARE(record.value(QStringLiteral("detail")).toString(), QStringLiteral("refused"));
            // Recording a launch failure also drops the pending start, so a later Running cannot
            // announce gameStarted.
            QVERIFY(!probe.startPending());
        }
        if (setup.contains(QLatin1String("stop sent")))
            QVERIFY(!probe.stopSent());
        QCOMPARE(finished.count(), 1);
        // Each reply finishes its command once, with the reply's own success flag.
        QCOMPARE(finished.at(0), (QVariantList{int(operation), success}));
    }

    // A refusal without a reason: the error names the request, the launch attempt records it,
    // and a reason the core gives is shown as it sent it.
    void refusalWithoutAReason_data()
    {
        QTest::addColumn<GameRequest::Operation>("operation");
        QTest::addColumn<QString>("setup");   // "attempt", "starting"
        QTest::addColumn<QString>("message"); // what the core says
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("failure"); // the recorded launch failure's phase; empty: none
        using Op = GameRequest;
        // The same OPEN gets the same text with or without an attempt. Only the attempt decides
        // whether a failure is recorded.
        QTest::newRow("OPEN of a start") << Op::OPEN << "attempt" << "" << "The core refused to open the game."
                                         << "core-open";
        QTest::newRow("OPEN of a tools session") << Op::OPEN << "" << "" << "The core refused to open the game." << "";
        QTest::newRow("OPEN_CORE") << Op::OPEN_CORE << "" << "" << "The core refused to open its settings." << "";
        QTest::newRow("START") << Op::START << "attempt" << "" << "The core refused to start the game." << "preflight";
        QTest::newRow("NATIVE_OPTIONS of a start") << Op::NATIVE_OPTIONS << "attempt,starting" << ""
                                                   << "The core refused to change the settings." << "preflight";
        QTest::newRow("NATIVE_OPTIONS") << Op::NATIVE_OPTIONS << "" << "" << "The core refused to change the settings."
                                        << "";
        QTest::newRow("CROSSHAIR_ASSET of a start") << Op::CROSSHAIR_ASSET << "attempt,starting" << ""
                                                    << "The core refused the crosshair image." << "preflight";
        QTest::newRow("QUERY") << Op::QUERY << "" << "" << "The core refused to report its settings." << "";
        QTest::newRow("AUDIO") << Op::AUDIO << "" << "" << "The core refused to change the audio settings." << "";
        QTest::newRow("DISPLAY") << Op::DISPLAY << "" << "" << "The core refused to change the display settings." << "";
        QTest::newRow("PATCHES") << Op::PATCHES << "" << "" << "The core refused to change the patches." << "";
        QTest::newRow("CARD_SAVE") << Op::CARD_SAVE << "" << "" << "The core refused to save the card." << "";
        QTest::newRow("STOP") << Op::STOP << "" << "" << "The core refused to stop the game." << "";
        QTest::newRow("CLOSE") << Op::CLOSE << "" << "" << "The core refused to close the session." << "";
        // A reason given by the core is shown untranslated, and the attempt records it as the
        // detail.
        QTest::newRow("the core's own reason") << Op::OPEN << "attempt" << "No such game here" << "No such game here"
                                               << "core-open";
    }

    void refusalWithoutAReason()
    {
        QFETCH(GameRequest::Operation, operation);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(QString, error);
        QFETCH(QString, failure);
        // The pages show the error as it comes: the client's own text is made in the interface's
        // language, a core's reason stays as the core sent it.
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        // The expected English text is put through the same catalogue under the client's
        // translation context, so the comparison checks the translated text the client produces.
        if (message.isEmpty())
            error = chinese.translate("orvanel::GameCoreClient", error.toUtf8().constData());
        // translate returns an empty string when the catalogue lacks an entry, so this check also
        // proves that each of the client's refusal texts has a translation.
        QVERIFY(!error.isEmpty());
        UnwiredClient wired;
        GameCoreClientProbe &probe = wired.probe;
        wired.afterHandshake();
        if (setup.contains(QLatin1String("attempt")))
            wired.recordAttempt();
        if (setup.contains(QLatin1String("starting")))
            probe.startPending() = true;
        // As in replyEffects, the OPEN operations start from an opening with no session.
        if (operation == GameRequest::OPEN || operation == GameRequest::OPEN_CORE) {
            probe.opening() = true;
            probe.sessionOpen() = false;
        }
        QSignalSpy finished(&wired.client, &GameCoreClient::commandFinished);
        wired.reply(bareReply(operation, false, message.toStdString()));

        QCOMPARE(wired.client.error(), error);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), (QVariantList{int(operation), false}));
        // Where an attempt records the refusal, the state is Crashed and the detail matches the
        // text shown, translated or not.
        if (!failure.isEmpty()) {
            QCOMPARE(wired.client.state(), QStringLiteral("Crashed"));
            const QVariantMap record = wired.client.launchDiagnostics()->record(kGame);
            QCOMPARE(record.value(QStringLiteral("phase")).toString(), failure);
            QCOMPARE(record.value(QStringLiteral("detail")).toString(), error);
        }
    }

    // Raw card images: exactly 256 bytes, from a core that offers raw export, for a card that is
    // not an SD3 card.
    void rawCardImage_data()
    {
        QTest::addColumn<bool>("capable");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("256 bytes") << true << 256 << "SLE4442" << true;
        QTest::newRow("255 bytes") << true << 255 << "SLE4442" << false;
        QTest::newRow("257 bytes") << true << 257 << "SLE4442" << false;
        QTest::newRow("SD3") << true << 256 << "SD3" << false;
        QTest::newRow("without the capability") << false << 256 << "SLE4442" << false;
        // An empty raw image skips the raw checks entirely, so even an SD3 card from a core
        // without the capability is accepted.
        QTest::newRow("no image") << false << 0 << "SD3" << true;
    }

    void rawCardImage()
    {
        QFETCH(bool, capable);
        QFETCH(int, size);
        QFETCH(QString, format);
        QFETCH(bool, accepted);
        // Each operation gets a fresh client, so the spy counts and the editor document belong to
        // that operation alone.
        for (const GameRequest::Operation operation : {GameRequest::CARD_OPEN, GameRequest::CARD_PREVIEW}) {
            UnwiredClient wired;
            wired.afterHandshake();
            wired.probe.cardRawExportCapable() = capable;
            QSignalSpy document(&wired.client, &GameCoreClient::cardDocumentChanged);
            QSignalSpy preview(&wired.client, &GameCoreClient::cardPreviewReady);
            QSignalSpy finished(&wired.client, &GameCoreClient::commandFinished);
            protocol::Envelope reply = bareReply(operation);
            // 'size' copies of one filler byte. Only the length and the format decide acceptance.
            reply.mutable_game_reply()->mutable_card_document()->set_raw_image(std::string(size_t(size), '\x5a'));
            reply.mutable_game_reply()->mutable_card_document()->set_format(format.toStdString());
            wired.reply(reply);
            // A refused payload fails the session and finishes no command.
            QCOMPARE(wired.client.error(), accepted ? QString() : QStringLiteral("Invalid card export payload."));
            QCOMPARE(finished.count(), accepted ? 1 : 0);
            const bool previewed = operation == GameRequest::CARD_PREVIEW;
            QCOMPARE(preview.count(), accepted && previewed ? 1 : 0);
            QCOMPARE(document.count(), accepted && !previewed ? 1 : 0);
            // Only CARD_OPEN stores the document in the card editor; a preview reaches the pages
            // through cardPreviewReady alone.
            QCOMPARE(wired.probe.cardEditorDocument().raw_image().size(), accepted && !previewed ? size_t(size) : 0u);
        }
    }

    // The common tail: what the pages see, in order, and a created card also after a failure.
    void commonTail_data()
    {
        QTest::addColumn<bool>("success");
        QTest::newRow("succeeded") << true;
        QTest::newRow("failed") << false;
    }

    void commonTail()
    {
        QFETCH(bool, success);
        UnwiredClient wired;
        wired.afterHandshake();
        QStringList order;
        // Each signal appends its name to one shared list, so the test can compare the order in
        // which the pages see them.
        connect(&wired.client, &GameCoreClient::snapshotChanged, this, [&order] { order << QStringLiteral("snapshot"); });
        connect(&wired.client, &GameCoreClient::changed, this, [&order] { order << QStringLiteral("changed"); });
        connect(&wired.client, &GameCoreClient::commandFinished, this, [&order](int operation, bool ok) {
            order << QStringLiteral("finished %1 %2").arg(operation).arg(ok);
        });
        connect(&wired.client, &GameCoreClient::cardCreated, this, [&order](int slot, const QString &id) {
            order << QStringLiteral("card %1 %2").arg(slot).arg(id);
        });
        // The reply is a CREATE_CARD at revision 3, with a message that counts only when the reply
        // fails. The created card also appears in the new snapshot.
        protocol::Envelope reply = gameReply(GameRequest::CREATE_CARD, "rf5_m102cn", 3, success, "full");
        reply.mutable_game_reply()->set_created_card("card-7");
        reply.mutable_game_reply()->set_created_slot(1);
        reply.mutable_game_reply()->mutable_snapshot()->add_cards()->set_id("card-7");
        wired.reply(reply);
        // The snapshot comes first, then changed, then commandFinished, and cardCreated comes
        // last. It still comes on a failure, as long as the reply names a created card. The number
        // 7 is int(CREATE_CARD).
        QCOMPARE(order, (QStringList{"snapshot", "changed", QStringLiteral("finished 7 %1").arg(success), "card 1 card-7"}));

        // The same settings again: the map is unchanged, so no snapshotChanged.
        order.clear();
        // The same revision 3 with the same card list leaves the snapshot map equal to the one
        // shown.
        protocol::Envelope again = gameReply(GameRequest::QUERY, "rf5_m102cn", 3);
        again.mutable_game_reply()->mutable_snapshot()->add_cards()->set_id("card-7");
        wired.reply(again, 8);
        // Without a map change, only changed and commandFinished go out; the 3 is int(QUERY).
        QCOMPARE(order, (QStringList{"changed", "finished 3 1"}));
    }

    // What a misbehaving core sends, scripted into the mock core: a crash while the game runs, a
    // snapshot older than the one shown, a report out of bounds.
    void scriptedCore_data()
    {
        QTest::addColumn<QByteArray>("operations");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        protocol::Envelope running = gameEvent(protocol::RUNTIME_STATE_RUNNING, 1);
        protocol::Envelope crashed = gameEvent(protocol::RUNTIME_STATE_CRASHED, 2);
        // A GPU_ERROR detail, to which the client adds its readable sentence, as the expected
        // error shows.
        crashed.mutable_game_event()->set_detail("GPU_ERROR code=hardware-unavailable: llvmpipe only");
        QTest::newRow("a crash")
            << "\"START\":[{\"events\":[\"" + base64(running) + "\",\"" + base64(crashed) + "\"]}]" << "Crashed"
            << "No supported hardware GPU was found. Software rendering is unavailable.\n"
               "GPU_ERROR code=hardware-unavailable: llvmpipe only";
        protocol::Envelope stale = gameReply(GameRequest::START, "rf5_m102cn", 0); // OPEN brought revision 1
        // Revision 0 is older than the snapshot that OPEN brought, so the START reply fails the
        // session.
        QTest::newRow("a stale snapshot") << "\"START\":[{\"reply\":\"" + base64(stale) + "\"}]" << "Crashed"
                                          << "Invalid game settings identity.";
        protocol::Envelope slow = gameEvent(protocol::RUNTIME_STATE_RUNNING, 1);
        // std::nan("") gives a quiet NaN, which the bounds refuse as in the performance case.
        slow.mutable_game_event()->mutable_performance()->set_simulation_speed(std::nan(""));
        QTest::newRow("a speed that is not a number") << "\"START\":[{\"events\":[\"" + base64(slow) + "\"]}]"
                                                      << "Crashed" << "Invalid performance metrics.";
    }

    void scriptedCore()
    {
        QFETCH(QByteArray, operations);
        QFETCH(QString, state);
        QFETCH(QString, error);
        // ClientFixture starts a real mock core process. The variables set its behaviour and its
        // capabilities, and the capabilities include the performance capability the NaN row needs.
        ClientFixture fixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
                               {"ORVANEL_MOCK_CAPABILITIES", "game.performance:1"}});
        QFile script(fixture.folder("script.json"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The operations fragment is wrapped into the script format the mock core reads. START's
        // entry either emits events or replaces the reply.
        script.write("{\"formatVersion\":1,\"operations\":{" + operations + "}}");
        script.close();
        // The script path is set after the fixture is built and before the client starts the core;
        // QFile::encodeName gives the path in the file system's encoding.
        fixture.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(script.fileName()));
        GameCoreClient &client = *fixture.client;
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QVERIFY(client.start(kGame));
        // The core is a separate process, so the error and the close may take a while; 20 seconds
        // bounds the wait.
        QTRY_COMPARE_WITH_TIMEOUT(client.error(), error, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000); // the core is released or gone
        QCOMPARE(client.state(), state);
        // Each row's failure must be recorded on the attempt and closed with its evidence, since
        // this mock core's capabilities do not include diagnostics.
        const QVariantMap failure = client.launchDiagnostics()->currentFailure(kGame);
        QVERIFY(failure.value(QStringLiteral("failed")).toBool());
        QVERIFY(failure.value(QStringLiteral("complete")).toBool());
        // The fixture's environment checks that every process it started has exited.
        QTRY_VERIFY(fixture.environment.allGone());
    }

    // A CATALOG reply ends the opening and releases the core; the reply of a catalogue run
    // finishes its command.
    void catalogReply()
    {
        UnwiredClient wired;
        wired.afterHandshake();
        // A catalogue run opens a core only to read its catalogue. The CATALOG reply is the last
        // step of that opening.
        wired.probe.opening() = true;
        wired.probe.catalogMode() = true;
        QSignalSpy finished(&wired.client, &GameCoreClient::commandFinished);
        wired.reply(bareReply(GameRequest::CATALOG));
        QVERIFY(!wired.probe.opening());
        QCOMPARE(finished.count(), 1);
        wired.probe.opening() = true;
        // A second CATALOG reply on the same client, this time refused without a reason. The
        // opening still ends, and the client's own failure text becomes the error.
        wired.reply(bareReply(GameRequest::CATALOG, false), 8);
        QVERIFY(!wired.probe.opening());
        // Refused without a reason: a failure all the same.
        QCOMPARE(wired.client.error(), QStringLiteral("Core catalog validation failed."));
    }
};

// QTEST_MAIN creates the application object the translators and signals need, then runs every
// private slot, each _data slot feeding the slot of the same name.
QTEST_MAIN(tst_GameCoreEvents)
#include "tst_gamecoreevents.moc"
