// How the client composes every request, and the read-only questions asked before a command goes
// out: no process, no socket, the client's members set directly.
#include "gamecoreprobe.h"
#include "windowplacement.h"

#include <QJsonDocument>
#include <QTest>

using namespace orvanel;
using protocol::GameRequest;

// Each test builds a bare GameCoreClient and writes its private members through
// GameCoreClientProbe, whose accessors return references, so each case maps chosen member values
// straight to a composed request or to the answers of the client's query methods.
class tst_GameCoreRequest : public QObject
{
    Q_OBJECT

private slots:
    // One row per case of the composition: the client's state, then what the request carries.
    void compose_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("capabilities"); // letters: w placement, c CPU, x crosshair, n native ids
        QTest::addColumn<bool>("placementService");
        QTest::addColumn<bool>("attempt");
        QTest::addColumn<QString>("tableEntry"); // the catalogue's native id of the game, if any
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<QString>("startFields"); // letters: w placement, c CPU, d session, x appearances

        // The operations are stored as plain ints so the data rows stay simple; compose() casts
        // the request's operation back to int when it compares.
        const int query = GameRequest::QUERY;
        const int start = GameRequest::START;
        const int open = GameRequest::OPEN;
        const QString igs = QStringLiteral("igspc");
        const QString viper = QStringLiteral("konami-viper");
        // An "@core" session sends an empty game id even with every capability, a placement
        // service and an attempt, and a QUERY carries no launch settings at all.
        QTest::newRow("core session has no game id") << query << igs << "@core" << "wcxn" << true << true << "" << ""
                                                     << "";
        // The system prefix and its dot are dropped and dashes become underscores:
        // "igspc.rf5-m102cn" gives "rf5_m102cn".
        QTest::newRow("igspc: dashes become underscores") << open << igs << "igspc.rf5-m102cn" << "" << false << false
                                                          << "" << "rf5_m102cn" << "";
        QTest::newRow("igspc: native identifiers change nothing") << open << igs << "igspc.rf5-m102cn" << "n" << false
                                                                  << false << "" << "rf5_m102cn" << "";
        QTest::newRow("viper without native identifiers") << open << viper << "konami-viper.p9112-japan" << "" << false
                                                          << false << "" << "p9112_japan" << "";
        // For this system the native identifiers capability keeps the dashes ("p9112-japan"),
        // while the igspc row above shows the same capability changes nothing there.
        QTest::newRow("viper with native identifiers") << open << viper << "konami-viper.p9112-japan" << "n" << false
                                                       << false << "" << "p9112-japan" << "";
        // A catalogue entry for the game replaces the converted id as it stands, spaces and letter
        // case included.
        QTest::newRow("the catalogue's id wins") << open << igs << "igspc.rf5-m102cn" << "" << false << false
                                                 << "RF5 (native)" << "RF5 (native)" << "";
        // Each START field has its own condition: w needs both the capability and a placement
        // service, c and x need only their capability, and d needs only an active attempt, as the
        // next rows show by removing one at a time.
        QTest::newRow("start with everything") << start << igs << "igspc.a-b" << "wcx" << true << true << "" << "a_b"
                                               << "wcdx";
        QTest::newRow("start: placement service without the capability") << start << igs << "igspc.a" << "c" << true
                                                                         << true << "" << "a" << "cd";
        QTest::newRow("start: capability without a service") << start << igs << "igspc.a" << "w" << false << true << ""
                                                              << "a" << "d";
        QTest::newRow("start without an attempt") << start << igs << "igspc.a" << "wc" << true << false << "" << "a"
                                                  << "wc";
        // With nothing declared only the diagnostic session remains, because it depends on the
        // attempt alone.
        QTest::newRow("start of a core with nothing declared") << start << igs << "igspc.a" << "" << true << true << ""
                                                               << "a" << "d";
        // OPEN with every condition met still carries none of the START fields.
        QTest::newRow("other operations carry no launch settings") << open << igs << "igspc.a" << "wcx" << true << true
                                                                   << "" << "a" << "";
    }

    void compose()
    {
        QFETCH(int, operation);
        QFETCH(QString, system);
        QFETCH(QString, game);
        QFETCH(QString, capabilities);
        QFETCH(bool, placementService);
        QFETCH(bool, attempt);
        QFETCH(QString, tableEntry);
        QFETCH(QString, gameId);
        QFETCH(QString, startFields);

        WindowPlacement placement;
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        // The system passed here decides which id conversion compose() meets.
        client.configure(QStringLiteral("/cores/core"), {}, {}, {}, true, system);
        if (placementService)
            client.setWindowPlacement(&placement);
        if (!tableEntry.isEmpty())
            client.setNativeGameIds({{game, tableEntry}});
        probe.currentGameId() = game;
        probe.windowPlacementCapable() = capabilities.contains(QLatin1Char('w'));
        probe.cpuPolicyCapable() = capabilities.contains(QLatin1Char('c'));
        probe.crosshairCapable() = capabilities.contains(QLatin1Char('x'));
        probe.nativeIdentifiersCapable() = capabilities.contains(QLatin1Char('n'));
        // Revision 41 and native session 7 are checked for every row, so each request copies them
        // whatever its operation.
        probe.lastSnapshot().set_revision(41);
        probe.lastEvent().set_native_session(7);
        // Two appearances with only the second styled let the check on index 1 show that both are
        // sent in order.
        probe.crosshairAppearances().resize(2);
        probe.crosshairAppearances()[1].set_style("ring");
        if (attempt) {
            // The diagnostics record and the client's own attempt flag are both set, so the row's
            // attempt column covers both.
            client.launchDiagnostics()->begin(game, QStringLiteral("/cores/core"));
            probe.attemptActive() = true;
        }

        const GameRequest request = client.request(operation);
        QCOMPARE(int(request.operation()), operation);
        QCOMPARE(QString::fromStdString(request.game_id()), gameId);
        QCOMPARE(request.snapshot_revision(), quint64(41));
        QCOMPARE(request.native_session(), quint64(7));
        QCOMPARE(!request.window_placement().empty(), startFields.contains(QLatin1Char('w')));
        QCOMPARE(!request.cpu_policy().empty(), startFields.contains(QLatin1Char('c')));
        QCOMPARE(!request.diagnostic_session().empty(), startFields.contains(QLatin1Char('d')));
        QCOMPARE(request.crosshair_appearances_size(), startFields.contains(QLatin1Char('x')) ? 2 : 0);
        // The placement travels as JSON text; it is parsed back and compared with what the
        // placement service resolves for the frontend game id, not for the converted id.
        if (startFields.contains(QLatin1Char('w')))
            QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(request.window_placement())).object(),
                     placement.resolve(game));
        // With no policy requested the client sends "automatic".
        if (startFields.contains(QLatin1Char('c')))
            QCOMPARE(request.cpu_policy(), std::string("automatic"));
        if (startFields.contains(QLatin1Char('d')))
            QCOMPARE(QString::fromStdString(request.diagnostic_session()),
                     client.launchDiagnostics()->currentRecord().value(QStringLiteral("attempt")).toString());
        if (startFields.contains(QLatin1Char('x')))
            QCOMPARE(request.crosshair_appearances(1).style(), std::string("ring"));
    }

    // Only the CPU capability is set, with no configure call and no attempt, yet a START request
    // carries the policy set through setCpuPolicy.
    void theRequestedCpuPolicyTravels()
    {
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        probe.cpuPolicyCapable() = true;
        client.setCpuPolicy(QStringLiteral("performance"));
        QCOMPARE(client.request(GameRequest::START).cpu_policy(), std::string("performance"));
    }

    // frontendGameId runs the conversion the other way: the system and a dot go in front and
    // underscores become dashes.
    void frontendIds_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("frontend");
        QTest::newRow("underscores become dashes") << "igspc" << QByteArray("rf5_m102cn") << "igspc.rf5-m102cn";
        // Existing dashes are kept and only the underscore changes: "rf5-m102_cn" gives
        // "igspc.rf5-m102-cn".
        QTest::newRow("dashes stay") << "igspc" << QByteArray("rf5-m102_cn") << "igspc.rf5-m102-cn";
        QTest::newRow("another system") << "konami-viper" << QByteArray("p9112") << "konami-viper.p9112";
        // The native bytes are read as UTF-8, so the multi-byte sequence stays one character and
        // "_1" still becomes "-1".
        QTest::newRow("UTF-8") << "igspc" << QByteArray("\xe9\xbe\x99_1") << "igspc.\u9f99-1";
    }

    void frontendIds()
    {
        QFETCH(QString, system);
        QFETCH(QByteArray, native);
        QFETCH(QString, frontend);
        GameCoreClient client;
        client.configure({}, {}, {}, {}, true, system);
        // The catalogue maps this frontend id to "ignored", and the expected result is still the
        // converted id, so the reverse lookup does not return catalogue values.
        client.setNativeGameIds({{frontend, QStringLiteral("ignored")}});
        QCOMPARE(client.frontendGameId(native.toStdString()), frontend);
    }

    // What may be sent now, read from the command in flight (its operation from the table of sent
    // commands) and the states that hold everything up.
    void commandQueries_data()
    {
        // The outstanding command always gets id 5; with -2 the id is set but the table has no
        // entry for it.
        QTest::addColumn<int>("outstanding"); // operation of command 5; -1: none, -2: id not in the table
        QTest::addColumn<QString>("holds");   // letters: o opening, r releasing, d deferred
        QTest::addColumn<bool>("commandBusy");
        QTest::addColumn<bool>("pendingOperation");
        QTest::addColumn<bool>("busy");
        QTest::newRow("nothing") << -1 << "" << false << false << false;
        // QUERY and INPUT_LIVE count as background work: they make the client busy without
        // blocking a new command.
        QTest::newRow("a QUERY") << int(GameRequest::QUERY) << "" << false << true << true;
        QTest::newRow("an INPUT_LIVE") << int(GameRequest::INPUT_LIVE) << "" << false << true << true;
        // A START in flight blocks further commands but is not a background operation.
        QTest::newRow("a START") << int(GameRequest::START) << "" << true << false << true;
        // An outstanding id missing from the table is treated as blocking.
        QTest::newRow("an id the table lacks") << -2 << "" << true << false << true;
        QTest::newRow("opening") << -1 << "o" << true << false << true;
        QTest::newRow("releasing") << -1 << "r" << true << false << true;
        // A deferred request blocks commands even when only a background QUERY is in flight.
        QTest::newRow("a QUERY and a deferred request") << int(GameRequest::QUERY) << "d" << true << true << true;
    }

    void commandQueries()
    {
        QFETCH(int, outstanding);
        QFETCH(QString, holds);
        QFETCH(bool, commandBusy);
        QFETCH(bool, pendingOperation);
        QFETCH(bool, busy);

        GameCoreClient client;
        GameCoreClientProbe probe{client};
        if (outstanding != -1) {
            probe.outstandingCommandId() = 5;
            // The table sits behind a shared pointer, so it is created before any entry is
            // inserted.
            probe.pendingCommands() = std::make_shared<QHash<quint64, int>>();
            if (outstanding >= 0)
                probe.pendingCommands()->insert(5, outstanding);
        }
        probe.opening() = holds.contains(QLatin1Char('o'));
        probe.releasing() = holds.contains(QLatin1Char('r'));
        if (holds.contains(QLatin1Char('d')))
            probe.deferredRequest() = GameRequest();
        QCOMPARE(client.commandBusy(), commandBusy);
        QCOMPARE(client.pendingOperation(), pendingOperation);
        // backgroundCommandPending gives the same answer as pendingOperation in every row.
        QCOMPARE(client.backgroundCommandPending(), pendingOperation);
        QCOMPARE(client.busy(), busy);
    }

    void activeStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("startPending");
        QTest::addColumn<bool>("active");
        QTest::newRow("stopped") << "Stopped" << false << false;
        // An accepted start counts as active even while the state still reads "Stopped".
        QTest::newRow("start accepted") << "Stopped" << true << true;
        QTest::newRow("starting") << "Starting" << false << true;
        QTest::newRow("running") << "Running" << false << true;
        QTest::newRow("stopping") << "Stopping" << false << true;
        QTest::newRow("crashed") << "Crashed" << false << false;
        // The state text is compared with letter case, so "running" is not active.
        QTest::newRow("letter case counts") << "running" << false << false;
    }

    void activeStates()
    {
        QFETCH(QString, state);
        QFETCH(bool, startPending);
        QFETCH(bool, active);
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        probe.stateText() = state;
        probe.startPending() = startPending;
        probe.memoryMegabytes() = 512.0;
        QCOMPARE(client.active(), active);
        // A stored memory figure is reported only while active; otherwise memoryMiB gives -1.
        QCOMPARE(client.memoryMiB(), active ? 512.0 : -1.0);
    }
};

// The class is declared in this source file with Q_OBJECT, so the generated moc file must be
// included here for its slots to run.
QTEST_MAIN(tst_GameCoreRequest)
#include "tst_gamecorerequest.moc"
