// The bindings of a running game edited end to end: the mock core plays the game for a real game
// core client, and the input editing session reads, watches live devices through and saves over
// that client's own connection, as the binding editor does while a game runs.

#include "coreinputsession.h"
#include "documentfixtures.h"
#include "runninggamefixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace orvanel;
using protocol::GameRequest;

namespace {

const QString kGame = QStringLiteral("igspc.gun-game");
// The core's id of it: dashes of "igspc" games become underscores.
const QString kNativeGame = QStringLiteral("gun_game");

// The running game with two identical pads plugged in (each then needs a role of its own).
class RunningGame : public inputtest::RunningGunGame
{
public:
    RunningGame()
        : RunningGunGame(QJsonArray{inputtest::pad(21), inputtest::pad(22)})
    {
    }

    // The live requests the core answered, by their input operation.
    QStringList liveOperations() const
    {
        QStringList names;
        for (const GameRequest &request : requests(GameRequest::INPUT_LIVE))
            names << QString::fromStdString(protocol::InputRequest::Operation_Name(request.input_request().operation()));
        return names;
    }
};

} // namespace

class tst_RunningGameInput : public QObject
{
    Q_OBJECT

private slots:
    void editsTheRunningGamesBindings()
    {
        RunningGame game;
        GameCoreClient &client = game.client;
        QVERIFY(client.start(kGame));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QStringLiteral("Running"), 20000);

        // Loaded through the game's connection: no input service of its own.
        CoreInputSession session;
        session.client().setTimings(inputtest::testTimings());
        QVERIFY2(session.openRunning(client.inputCore()), qPrintable(session.error()));
        QTRY_VERIFY_WITH_TIMEOUT(!session.busy(), 20000);
        QVERIFY2(session.loaded(), qPrintable(session.error()));
        QVERIFY(session.isRunning());
        QCOMPARE(session.runningCore(), client.inputCore());
        QCOMPARE(session.client().attachedCore(), client.inputCore());
        QCOMPARE(session.client().serviceState(), QProcess::NotRunning);
        QCOMPARE(game.requests(GameRequest::INPUT_READ).size(), 1);
        QVERIFY(!session.keyboard().isEmpty()); // the core's key catalogue came with the documents

        // Live input rides the game's connection: the devices, then the details of a watched one.
        QTRY_VERIFY_WITH_TIMEOUT(session.live().inventory().devices_size() == 2, 20000);
        session.live().setFocused(true);
        for (const quint64 device : {21, 22}) {
            session.live().selectDevice(device);
            QTRY_VERIFY_WITH_TIMEOUT(session.live().device(device) != nullptr, 20000);
            QVERIFY2(session.bindControl(device == 21 ? QStringLiteral("p1-lean") : QStringLiteral("p1-crouch"), -1,
                                         fixtures::element(2, device == 21 ? 0 : 4), 1.0f, 1.0f),
                     qPrintable(session.error()));
        }
        const QStringList live = game.liveOperations();
        QVERIFY2(live.contains("CATALOG") && live.contains("DEVICE"), qPrintable(live.join(',')));
        QVERIFY(session.dirty());
        const RoleAssignments roles = session.devices();
        QCOMPARE(roles.size(), 2);

        // The save goes to the running core in one request, with the roles the bindings name.
        const QByteArray draft = session.document().toJson();
        QSignalSpy saved(&session, &CoreInputSession::saved);
        QVERIFY(session.save());
        QVERIFY2(saved.wait(20000), qPrintable(session.error()));
        QVERIFY(!session.dirty());
        QCOMPARE(session.error(), QString());
        const QList<GameRequest> saves = game.requests(GameRequest::INPUT_SAVE);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(QByteArray::fromStdString(saves.first().input_profile()), draft);
        QCOMPARE(saves.first().input_revision(), 1ull);
        QCOMPARE(saves.first().game_id(), kNativeGame.toStdString());
        QSet<quint64> assigned;
        for (const protocol::InputRoleAssignment &assignment : saves.first().role_assignments()) {
            QCOMPARE(roles.value(QString::fromStdString(assignment.role())), assignment.device_id());
            assigned.insert(assignment.device_id());
        }
        QCOMPARE(assigned, (QSet<quint64>{21, 22}));
        QFile file(game.path("state") + QStringLiteral("/input/") + kNativeGame + QStringLiteral(".json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), draft);
        // The core's live requests now carry the new revision.
        QTRY_VERIFY_WITH_TIMEOUT(game.requests(GameRequest::INPUT_LIVE).last().input_request().revision() == 2, 20000);

        // The game ends: the clean session lets the core go.
        QSignalSpy closed(&session, &CoreInputSession::closed);
        client.stop();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
        QCOMPARE(session.runningCore(), nullptr);
        QCOMPARE(session.client().attachedCore(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!client.processRunning(), 20000);
        QVERIFY(game.environment.allGone());
    }
};

QTEST_MAIN(tst_RunningGameInput)
#include "tst_runninggameinput.moc"
