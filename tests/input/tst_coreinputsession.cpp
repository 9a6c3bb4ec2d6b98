// The input editing session: loading and saving through the mock core's input service (with its
// failures, a killed service and a full disk among them), the same through a running game's core
// played by the test, the draft edits and their guards, and every text it can show.

#include "coreinputsession.h"
#include "documentfixtures.h"
#include "fakerunningcore.h"
#include "inputprobes.h"
#include "inputservicefixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <functional>

using namespace orvanel;
using inputtest::FakeRunningCore;
using inputtest::InputService;
using protocol::InputReply;
using protocol::InputRequest;

namespace {

const QString kGame = QStringLiteral("gun-game");

// A session on the mock core's input service.
class ServiceSession
{
public:
    // Each settings pair is a name and value handed to the mock service, as the ORVANEL_MOCK_*
    // settings the tests pass; an empty list starts the service with its own behaviour.
    explicit ServiceSession(std::initializer_list<std::pair<const char *, QByteArray>> settings = {})
        : service(settings)
    {
        // The test timings go onto the session's client here, before any open, so they are in
        // place from the first request the session makes.
        session.client().setTimings(inputtest::testTimings());
    }

    // Starts the open against this fixture's service program, package and state folder; the return
    // value only says whether the open could begin, because the load itself finishes later, which
    // is why load() waits on busy(). The remaining arguments are the same for every test that uses
    // this helper.
    bool open(const QString &game = kGame)
    {
        return session.open(service.program(), service.package(), service.state(), game, false,
                            QStringLiteral("orvanel.mock"), QString(), false, QJsonObject());
    }

    // Opens and waits for the load; fails the test when it does not load.
    void load(const QString &game = kGame)
    {
        // A failed check inside this helper ends only the helper, not the calling test, so callers
        // keep going after a failed load with the failure already recorded.
        QVERIFY(open(game));
        // busy() clears on success and on failure alike; loaded() then tells the two apart, and
        // the session's error text becomes the failure message.
        QTRY_VERIFY_WITH_TIMEOUT(!session.busy(), 20000);
        QVERIFY2(session.loaded(), qPrintable(session.error()));
    }

    // Watches a device of the inventory and waits for its details.
    void select(quint64 id)
    {
        // Focus is set before the selection, and the helper then polls device(id) until the
        // details of the chosen device have arrived; without them the binding edits in the tests
        // are refused.
        session.live().setFocused(true);
        session.live().selectDevice(id);
        QTRY_VERIFY_WITH_TIMEOUT(session.live().device(id) != nullptr, 10000);
    }

    // Saves and waits for the confirmation; fails the test without one.
    void save()
    {
        // The spy is made before save() so that a confirmation emitted at any point after the call
        // is still counted.
        QSignalSpy saved(&session, &CoreInputSession::saved);
        QVERIFY(session.save());
        QVERIFY2(saved.wait(20000), qPrintable(session.error()));
    }

    // The input requests of the last save, from APPLY on.
    QStringList saveRequests() const
    {
        // Only the operations from the last APPLY on are kept, and of those only APPLY, ASSIGN and
        // SAVE, so inventory polls that land between them drop out. For example APPLY, CATALOG,
        // ASSIGN, SAVE, CATALOG gives APPLY, ASSIGN, SAVE.
        const QStringList operations = service.operations();
        const qsizetype apply = operations.lastIndexOf(QStringLiteral("APPLY"));
        QStringList transaction;
        for (const QString &operation : operations.mid(apply)) {
            if (operation == QLatin1String("APPLY") || operation == QLatin1String("ASSIGN")
                || operation == QLatin1String("SAVE"))
                transaction.append(operation);
        }
        return transaction;
    }

    // The service is declared first, so it is built before the session and destroyed after it.
    InputService service;
    CoreInputSession session;
};

// A profile file that cannot be opened reads as an empty array, so a missing file never matches a
// non-empty expected profile.
QByteArray savedFile(const InputService &service)
{
    QFile file(service.savedProfile(kGame));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The running game's documents, as the fixture's light-gun game.
void answerRunningRead(FakeRunningCore &core, int version = 7, quint64 revision = 7)
{
    // The same profile text fills both profile positions of the read answer, next to the action
    // catalogue; the two keyboard entries, usages 4 and 5, make up the running core's key
    // catalogue, so only those two keys can be added on a running session.
    core.answerRead(fixtures::text(fixtures::profile(version)), fixtures::text(fixtures::catalog()),
                    fixtures::text(fixtures::profile(version)),
                    QVariantList{QVariantMap{{"usage", 4}, {"name", "A"}}, QVariantMap{{"usage", 5}, {"name", "B"}}},
                    revision);
}

// A session on a running game played by the test, loaded.
struct RunningSession {
    // The core is declared before the session, so the session is destroyed first and never
    // outlives the core it is attached to.
    FakeRunningCore core;
    CoreInputSession session;

    void load()
    {
        // Opening sends exactly one read to the core; the session is loaded only once the test
        // answers it, and that answer takes effect at once, since loaded() is checked with no wait
        // in between.
        QVERIFY(session.openRunning(&core));
        QCOMPARE(core.reads, 1);
        answerRunningRead(core);
        QVERIFY2(session.loaded(), qPrintable(session.error()));
    }

    // An edit and its save handed to the running core.
    void startSave()
    {
        // The save is handed to the core but not answered, so the session stays busy until a test
        // calls answerSave or stops the game.
        QVERIFY(session.addKey(QStringLiteral("service"), 4));
        QVERIFY(session.save());
        QCOMPARE(core.saves.size(), 1);
    }
};

} // namespace

// Each slot ending in _data supplies the rows of the test with the same name without that suffix.
class tst_CoreInputSession : public QObject
{
    Q_OBJECT

private slots:
    void loadsInOneTransaction();
    void missingServiceIsKnownInEveryLanguage_data();
    void missingServiceIsKnownInEveryLanguage();
    void aimProfilesNeedTheAimCapability_data();
    void aimProfilesNeedTheAimCapability();
    void saveRoundTrip();
    void saveSendsNamedAssignments_data();
    void saveSendsNamedAssignments();
    void saveRefusals();
    void editsWaitForTheSave();
    void serviceFailuresKeepTheDraft_data();
    void serviceFailuresKeepTheDraft();
    void killedDuringTheSave_data();
    void killedDuringTheSave();
    void fullDisk();
    void closeAndReopen();
    void liveCatalogueRepliesAreNotTheSessions();
    void transactionTexts_data();
    void transactionTexts();
    void keyEdits();
    void bindingEdits();
    void aimAndPositionNeedTheirCapabilities();
    void restoreDefaultsAndImport();
    void runningOpenRefusals_data();
    void runningOpenRefusals();
    void runningLoadAndSave();
    void runningSaveNotConfirmed();
    void runningGameStops_data();
    void runningGameStops();
    void runningCloseWaitsForAnIdleCore();
    void runningResultTexts_data();
    void runningResultTexts();
    void runningAssignmentCarriesTheRevision();
    void textsAreInTheChineseCatalogue();
    void textsAreInTheInterfaceLanguage_data();
    void textsAreInTheInterfaceLanguage();
};

void tst_CoreInputSession::loadsInOneTransaction()
{
    ServiceSession fixture;
    QSignalSpy changed(&fixture.session, &CoreInputSession::changed);
    fixture.load();
    // Only the first five operations are compared, because the live inventory poll keeps adding
    // CATALOG requests after the load.
    QCOMPARE(fixture.service.operations().mid(0, 5), (QStringList{"OPEN", "PROFILE", "ACTIONS", "DEFAULTS", "CATALOG"}));
    const CoreInputSession &session = fixture.session;
    QVERIFY(session.isRunning());
    QVERIFY(!session.dirty());
    QVERIFY(session.error().isEmpty());
    QCOMPARE(session.document().draft.value("game").toString(), kGame);
    QCOMPARE(session.document().draft.value("version").toInt(), 7);
    QVERIFY(!session.document().aim.isEmpty());
    QVERIFY(!session.document().position.isEmpty());
    // A session opened on the service has no running core behind it.
    QVERIFY(session.runningCore() == nullptr);
    // A lower bound, because the count can grow while the test runs.
    QVERIFY(changed.size() >= 2);
}

void tst_CoreInputSession::aimProfilesNeedTheAimCapability_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("capabilities");
    QTest::addColumn<QString>("error");

    // A version 6 profile needs the aim capability, which the setting takes away in this row;
    // version 5 loads without it, and version 6 loads when the capability is left in place. An
    // empty expected error stands for a successful load.
    QTest::newRow("version 6 without aim") << 6 << QByteArray("-input.aim")
                                           << "This core did not negotiate aim profile support";
    QTest::newRow("version 5 without aim") << 5 << QByteArray("-input.aim") << QString();
    QTest::newRow("version 6 with aim") << 6 << QByteArray() << QString();
}

void tst_CoreInputSession::aimProfilesNeedTheAimCapability()
{
    QFETCH(int, version);
    QFETCH(QByteArray, capabilities);
    QFETCH(QString, error);

    ServiceSession fixture({{"ORVANEL_MOCK_CAPABILITIES", capabilities}});
    // The three documents are written before the open, so the service serves this profile version
    // and not its own.
    fixture.service.writeDocument(kGame, "profile", fixtures::text(fixtures::profile(version)));
    fixture.service.writeDocument(kGame, "defaults", fixtures::text(fixtures::profile(version)));
    fixture.service.writeDocument(kGame, "actions", fixtures::text(fixtures::catalog()));
    QVERIFY(fixture.open());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.session.busy(), 20000);
    QCOMPARE(fixture.session.error(), error);
    // The session is loaded exactly when the load left no error.
    QCOMPARE(fixture.session.loaded(), error.isEmpty());
}

void tst_CoreInputSession::saveRoundTrip()
{
    ServiceSession fixture;
    fixture.load();
    // The regular inventory poll is slowed down so that only the save can bring the next one early.
    fixture.session.live().setCatalogIntervalMs(60000);
    QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
    QVERIFY(fixture.session.dirty());
    // The draft is taken as bytes before the save, so the saved file and the reloaded document
    // must both match it byte for byte.
    const QByteArray draft = fixture.session.document().toJson();
    fixture.save();
    // No device roles were made, so the transaction has no ASSIGN step.
    QCOMPARE(fixture.saveRequests(), (QStringList{"APPLY", "SAVE"}));
    QVERIFY(!fixture.session.dirty());
    QVERIFY(!fixture.session.busy());
    QCOMPARE(savedFile(fixture.service), draft);
    // The inventory is asked for again at the next chance: either that chance is still to come, or
    // (on a loaded machine) the poll has already sent it since the save.
    const auto catalogueSinceSave = [&] {
        // Looks only at the operations after the last SAVE for an inventory request.
        const QStringList operations = fixture.service.operations();
        return operations.mid(operations.lastIndexOf(QStringLiteral("SAVE"))).contains(QStringLiteral("CATALOG"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(fixture.session.live().nextCatalogAt() == 0 || catalogueSinceSave(), 5000);

    // Closed and opened again, the service serves the saved profile.
    QSignalSpy closed(&fixture.session, &CoreInputSession::closed);
    // The draft is clean after the save, so close() goes ahead here, unlike with the dirty draft
    // in closeAndReopen.
    fixture.session.close();
    QVERIFY(closed.wait(20000));
    QVERIFY(!fixture.session.loaded());
    // The same session object is loaded a second time, showing that a closed session can be opened
    // again.
    fixture.load();
    QCOMPARE(fixture.session.document().toJson(), draft);
}

void tst_CoreInputSession::saveSendsNamedAssignments_data()
{
    QTest::addColumn<bool>("dropSecond");
    QTest::addColumn<QList<int>>("assigned");

    // With the second binding dropped, no binding names the role of device 22 any more, so only
    // device 21's role is assigned.
    QTest::newRow("two roles") << false << QList<int>{21, 22};
    QTest::newRow("a role no binding names any more") << true << QList<int>{21};
}

void tst_CoreInputSession::saveSendsNamedAssignments()
{
    QFETCH(bool, dropSecond);
    QFETCH(QList<int>, assigned);

    ServiceSession fixture;
    // Two identical controllers: each needs a role of its own.
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{inputtest::pad(21), inputtest::pad(22)}}});
    fixture.load();
    // Waiting for both devices keeps the selections below from racing the inventory poll.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.session.live().inventory().devices_size() == 2, 10000);
    fixture.select(21);
    QVERIFY2(fixture.session.bindControl(QStringLiteral("p1-lean"), -1, fixtures::element(2, 0), 1.0f, 1.0f),
             qPrintable(fixture.session.error()));
    fixture.select(22);
    QVERIFY2(fixture.session.bindControl(QStringLiteral("p1-crouch"), -1, fixtures::element(2, 4), 1.0f, 1.0f),
             qPrintable(fixture.session.error()));
    // The devices come back as role assignments, read here both as device ids, by iterating them,
    // and as role names, through contains() further down.
    const RoleAssignments devices = fixture.session.devices();
    QCOMPARE(devices.size(), 2);
    QCOMPARE(QSet<quint64>(devices.begin(), devices.end()), (QSet<quint64>{21, 22}));
    if (dropSecond) {
        const QJsonArray bindings = fixture.session.document().bindings();
        // The crouch binding was the last one added, so removing the last binding takes away the
        // only binding that names device 22's role.
        QVERIFY(fixture.session.removeBinding(int(bindings.size()) - 1));
    }

    fixture.save();
    // One ASSIGN is expected per assigned device, between APPLY and SAVE; the two-role row expects
    // APPLY, ASSIGN, ASSIGN, SAVE.
    QStringList expected{"APPLY"};
    for (qsizetype at = 0; at < assigned.size(); ++at)
        expected.append(QStringLiteral("ASSIGN"));
    expected.append(QStringLiteral("SAVE"));
    QCOMPARE(fixture.saveRequests(), expected);
    QList<int> sent;
    // Every ASSIGN request has to name one of the session's roles; the handles are gathered and
    // sorted because the order in which the two roles are sent is not fixed.
    for (const QJsonObject &request : fixture.service.records(QStringLiteral("inputRequest"))) {
        if (request.value("operation").toString() == QLatin1String("ASSIGN")) {
            QVERIFY(devices.contains(request.value("selector").toString()));
            sent.append(request.value("handle").toInt());
        }
    }
    std::sort(sent.begin(), sent.end());
    QCOMPARE(sent, assigned);
    // Confirmed: the session's own assignments are done; the service's roles now name the devices.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.session.devices().size(), assigned.size(), 10000);
}

void tst_CoreInputSession::saveRefusals()
{
    // The 200 ms job delay keeps the live assignment below busy long enough for the second save to
    // meet it.
    ServiceSession fixture({{"ORVANEL_MOCK_JOB_DELAY_MS", "200"}});
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{inputtest::pad(21)}}});
    fixture.load();
    QSignalSpy changed(&fixture.session, &CoreInputSession::changed);
    QVERIFY(!fixture.session.save()); // nothing changed
    // A save refused for having nothing to save does not announce a change.
    QVERIFY(changed.isEmpty());

    fixture.select(21);
    QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
    // A live role assignment goes through the live input, not through the draft.
    QVERIFY(fixture.session.live().assignRole(QStringLiteral("keyboard"), 21));
    QVERIFY(!fixture.session.save()); // a live assignment waits
    // Once no live request is queued or running, the same save goes through.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.session.live().requestQueued() && !fixture.session.live().busy(), 10000);
    fixture.save();
}

void tst_CoreInputSession::editsWaitForTheSave()
{
    // The 300 ms job delay keeps the save in flight while every edit below is tried.
    ServiceSession fixture({{"ORVANEL_MOCK_JOB_DELAY_MS", "300"}});
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{inputtest::pad(21)}}});
    fixture.load();
    fixture.select(21);
    QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
    QVERIFY(fixture.session.save());
    QVERIFY(fixture.session.busy());

    CoreInputSession &session = fixture.session;
    // The first position group of the loaded document is a real group, so a refusal can only come
    // from the running save.
    const QJsonObject group = session.document().position.value("groups").toArray().first().toObject();
    // Every kind of draft edit the session offers, each expected to be refused while a save is in
    // flight.
    const std::function<bool()> edits[] = {
        [&] { return session.bindControl("p1-lean", -1, fixtures::element(2, 0), 1.0f, 1.0f); },
        [&] { return session.setBindingKey(0, 5); },
        [&] { return session.bindPhysicalKey("service", -1, 5, 1.0f); },
        [&] { return session.addKey("service", 5); },
        [&] { return session.tuneBinding(0, {{"deadzone", 0.2}}); },
        [&] { return session.removeBinding(0); },
        [&] { return session.setPositionConfiguration(group, {}); },
        [&] { return session.resetPositionConfiguration(group); },
        [&] { return session.setAimConfiguration("p1-x", "p1-y", {}); },
        [&] { return session.resetAimConfiguration("p1-x", "p1-y"); },
        [&] { return session.clearPlayerBindings("p1"); },
        [&] { return session.useWindowMouse("p1-fire", "viper-window"); },
        [&] { return session.clearConflictingSystemPointers({"p1"}); },
        [&] { return session.importDraft(session.document().toJson(), session.document().actions, nullptr); },
    };
    const QJsonObject draft = session.document().draft;
    for (const auto &edit : edits)
        QVERIFY(!edit());
    // restoreDefaults() returns nothing, so its refusal shows only in the draft staying as it was.
    session.restoreDefaults();
    QCOMPARE(session.document().draft, draft);
    // The refused edits leave the save in flight untouched; its confirmation still arrives.
    QSignalSpy saved(&session, &CoreInputSession::saved);
    QVERIFY(saved.wait(20000));
}

void tst_CoreInputSession::serviceFailuresKeepTheDraft_data()
{
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QString>("error");

    QTest::newRow("conflict") << QByteArray("save-conflict") << "Input profile changed elsewhere";
    QTest::newRow("not durable") << QByteArray("save-not-durable")
                                 << "Core did not confirm durable input save; draft retained";
}

void tst_CoreInputSession::serviceFailuresKeepTheDraft()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(QString, error);

    // The behaviour setting makes the mock service fail the save in the way named by the row.
    ServiceSession fixture({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
    fixture.load();
    QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
    const QJsonObject draft = fixture.session.document().draft;
    QSignalSpy saved(&fixture.session, &CoreInputSession::saved);
    QVERIFY(fixture.session.save());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.session.busy(), 20000);
    QCOMPARE(fixture.session.error(), error);
    // A failed save emits no saved signal; the session stays loaded and dirty with the same draft,
    // so the user can try again.
    QVERIFY(saved.isEmpty());
    QVERIFY(fixture.session.loaded());
    QVERIFY(fixture.session.dirty());
    QCOMPARE(fixture.session.document().draft, draft);
}

void tst_CoreInputSession::killedDuringTheSave_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("during APPLY") << QStringLiteral("APPLY");
    QTest::newRow("during SAVE") << QStringLiteral("SAVE");
}

void tst_CoreInputSession::killedDuringTheSave()
{
    QFETCH(QString, operation);

    // A one second job delay gives the test time to kill the service while the named operation is
    // still being handled.
    ServiceSession fixture({{"ORVANEL_MOCK_JOB_DELAY_MS", "1000"}});
    // What the service saved before: the profile it serves, and what must survive.
    QJsonObject before = fixtures::profile(7);
    before.insert("game", kGame);
    QDir().mkpath(fixture.service.state() + QStringLiteral("/input"));
    QFile seed(fixture.service.savedProfile(kGame));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(fixtures::text(before));
    seed.close();
    // Actions and defaults are written as well, so the load succeeds from the seeded profile.
    fixture.service.writeDocument(kGame, "actions", fixtures::text(fixtures::catalog()));
    fixture.service.writeDocument(kGame, "defaults", fixtures::text(fixtures::profile(7)));
    fixture.load();

    QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
    QVERIFY(fixture.session.save());
    QTRY_VERIFY_WITH_TIMEOUT(fixture.service.operations().contains(operation), 20000);
    // The last process the test environment started is taken to be the input service and is killed
    // outright.
    const QList<qint64> pids = fixture.service.environment.startedProcesses();
    QVERIFY(!pids.isEmpty());
    QCOMPARE(::kill(pid_t(pids.last()), SIGKILL), 0);

    QTRY_VERIFY_WITH_TIMEOUT(!fixture.session.busy(), 20000);
    // Only the start of the text is fixed; whatever follows it may vary.
    QVERIFY2(fixture.session.error().startsWith(QLatin1String("Input service exited (9/1); draft retained.")),
             qPrintable(fixture.session.error()));
    QVERIFY(fixture.session.dirty());
    // With its service gone the session is no longer running, yet it keeps the dirty draft.
    QVERIFY(!fixture.session.isRunning());
    // The profile on disk is still the one seeded before the save, and no other file is left next
    // to it.
    QCOMPARE(savedFile(fixture.service), fixtures::text(before));
    QCOMPARE(QDir(fixture.service.state() + QStringLiteral("/input")).entryList(QDir::Files),
             QStringList{kGame + QStringLiteral(".json")});
}

void tst_CoreInputSession::fullDisk()
{
    // The setting makes writing the profile fail, so the save reaches the service but cannot be
    // stored.
    ServiceSession fixture({{"ORVANEL_MOCK_FSIZE_LIMIT", "1024"}});
    fixture.load();
    QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
    QVERIFY(fixture.session.save());
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.session.busy(), 20000);
    QVERIFY2(fixture.session.error().startsWith(QLatin1String("Cannot write input profile:")),
             qPrintable(fixture.session.error()));
    QVERIFY(fixture.session.dirty());
    QVERIFY(fixture.session.isRunning()); // the service goes on; the draft can be saved elsewhere later
    // Nothing half-written is left behind.
    QCOMPARE(QDir(fixture.service.state() + QStringLiteral("/input")).entryList(QDir::Files | QDir::Hidden),
             QStringList());
}

void tst_CoreInputSession::closeAndReopen()
{
    ServiceSession fixture;
    fixture.load();
    QSignalSpy closed(&fixture.session, &CoreInputSession::closed);
    QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
    QSignalSpy changed(&fixture.session, &CoreInputSession::changed);
    // close() with a dirty draft does nothing and announces nothing.
    fixture.session.close(); // a dirty draft keeps it open
    QVERIFY(changed.isEmpty());
    QVERIFY(!fixture.open()); // and cannot be replaced
    // Discarding drops the unsaved edits, so the next close() goes ahead.
    fixture.session.discard();
    QVERIFY(!fixture.session.dirty());
    fixture.session.close();
    // Closing takes a round trip to the service, so the session is busy until closed is emitted.
    QVERIFY(fixture.session.busy());
    QVERIFY(closed.wait(20000));
    QVERIFY(!fixture.session.busy());
    QVERIFY(!fixture.session.loaded());
    // CLOSE is the last operation the service records.
    QCOMPARE(fixture.service.operations().last(), QStringLiteral("CLOSE"));
    // Every started process must have exited before the same session loads again.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.service.environment.allGone(), 10000);
    fixture.load();
}

void tst_CoreInputSession::liveCatalogueRepliesAreNotTheSessions()
{
    ServiceSession fixture;
    fixture.load();
    QSignalSpy changed(&fixture.session, &CoreInputSession::changed);
    // Replies to the live input's own requests reach handleReply as well, but CATALOG, MONITOR and
    // ASSIGN replies that are not part of the session's transaction must neither change the
    // session nor set its error.
    fixture.session.handleReply(InputRequest::CATALOG, InputReply::UNAVAILABLE, {}, QStringLiteral("no"));
    fixture.session.handleReply(InputRequest::MONITOR, InputReply::UNAVAILABLE, {}, QStringLiteral("no"));
    fixture.session.handleReply(InputRequest::ASSIGN, InputReply::UNAVAILABLE, {}, QStringLiteral("no"));
    QVERIFY(changed.isEmpty());
    QVERIFY(fixture.session.error().isEmpty());
}

void tst_CoreInputSession::transactionTexts_data()
{
    using Step = std::function<void(CoreInputSession &, CoreInputSessionProbe &)>;
    // Each step puts the session into one phase through the probe and leaves an error text behind.
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("error");

    // The session's client here has no service: every request it is asked to send is refused.
    const auto saving = [](CoreInputSessionProbe &probe) {
        probe.busy() = true;
        probe.submitted() = "{}";
    };
    QTest::newRow("service start refused") << Step([](CoreInputSession &session, CoreInputSessionProbe &) {
        // The program path does not exist, so the open is refused before the service starts.
        QVERIFY(!session.open(QStringLiteral("/nonexistent/core"), QString(), QStringLiteral("/tmp"), kGame, false,
                              QStringLiteral("orvanel.mock"), {}, false, {}));
    }) << "Input configuration is unavailable";
    QTest::newRow("profile refused") << Step([](CoreInputSession &, CoreInputSessionProbe &probe) {
        probe.requestProfile();
    }) << "Cannot read input profile";
    QTest::newRow("actions refused") << Step([](CoreInputSession &session, CoreInputSessionProbe &probe) {
        // An open in progress that gets its profile goes on to ask for the actions, and that
        // request is refused.
        probe.opening() = true;
        probe.busy() = true;
        session.handleReply(InputRequest::PROFILE, InputReply::OK, "{}", {});
    }) << "Input service cannot continue the transaction";
    QTest::newRow("save refused") << Step([saving](CoreInputSession &session, CoreInputSessionProbe &probe) {
        saving(probe);
        // With no assignment waiting, an accepted APPLY is followed by SAVE, which is refused.
        session.handleReply(InputRequest::APPLY, InputReply::OK, {}, {});
    }) << "Input service cannot continue the transaction";
    QTest::newRow("assignment refused") << Step([saving](CoreInputSession &session, CoreInputSessionProbe &probe) {
        saving(probe);
        // With one assignment waiting, an accepted APPLY is followed by ASSIGN first, so this
        // refusal has a text of its own.
        probe.transactionAssignments().insert(QStringLiteral("device_1"), 21);
        session.handleReply(InputRequest::APPLY, InputReply::OK, {}, {});
    }) << "Cannot assign selected device";
    QTest::newRow("draft refused") << Step([saving](CoreInputSession &session, CoreInputSessionProbe &probe) {
        saving(probe);
        // A pending submission is sent by pump(); the client refuses it.
        probe.submitPending() = true;
        session.pump();
    }) << "Cannot submit input draft";
    QTest::newRow("unexpected phase") << Step([](CoreInputSession &session, CoreInputSessionProbe &) {
        // A CLOSE reply while nothing is in progress matches no phase.
        session.handleReply(InputRequest::CLOSE, InputReply::OK, {}, {});
    }) << "Unexpected input transaction phase";
    QTest::newRow("refusal without a message") << Step([](CoreInputSession &session, CoreInputSessionProbe &) {
        // A refusal that carries no message shows the session's general text, while one with a
        // message shows that message unchanged, as in the next row.
        session.handleReply(InputRequest::PROFILE, InputReply::INVALID, {}, {});
    }) << "Core rejected the input operation";
    QTest::newRow("refusal with a message") << Step([](CoreInputSession &session, CoreInputSessionProbe &) {
        session.handleReply(InputRequest::APPLY, InputReply::CONFLICT, {}, QStringLiteral("Changed elsewhere"));
    }) << "Changed elsewhere";
    QTest::newRow("acknowledgement without a save") << Step([](CoreInputSession &session, CoreInputSessionProbe &probe) {
        // Busy but with no submitted snapshot, a SAVE acknowledgement has no draft to confirm.
        probe.busy() = true;
        session.handleReply(InputRequest::SAVE, InputReply::OK, {}, {});
    }) << "Save acknowledgement has no matching snapshot";
}

void tst_CoreInputSession::transactionTexts()
{
    using Step = std::function<void(CoreInputSession &, CoreInputSessionProbe &)>;
    QFETCH(Step, step);
    QFETCH(QString, error);

    CoreInputSession session;
    // The probe reaches into the session's state so each step can set up a phase without a
    // service.
    CoreInputSessionProbe probe{session};
    QSignalSpy changed(&session, &CoreInputSession::changed);
    step(session, probe);
    QCOMPARE(session.error(), error);
    // Every failure ends the transaction and is announced through changed.
    QVERIFY(!session.busy());
    QVERIFY(!changed.isEmpty());
}

void tst_CoreInputSession::keyEdits()
{
    ServiceSession fixture;
    fixture.load();
    CoreInputSession &session = fixture.session;
    QSignalSpy changed(&session, &CoreInputSession::changed);
    // Only keys of the service's catalogue (the keyboard usages 4 to 231 here).
    QVERIFY(!session.setBindingKey(0, 240));
    // Usage 3 lies below the catalogue's range, and 240 above it.
    QVERIFY(!session.addKey(QStringLiteral("service"), 3));
    QVERIFY(changed.isEmpty());

    QVERIFY(session.addKey(QStringLiteral("service"), 4));
    const QJsonObject added = session.document().draft;
    // Discarding between the two edits shows that addKey and bindPhysicalKey with these arguments
    // give the same draft.
    session.discard();
    QVERIFY(session.bindPhysicalKey(QStringLiteral("service"), -1, 4, 1.0f));
    QCOMPARE(session.document().draft, added);

    // The coin key's usage changes in place.
    QVERIFY(session.setBindingKey(0, 5));
    // The coin key's usage is stored as the index of the binding's element.
    QCOMPARE(session.document().bindings().first().toObject().value("element").toObject().value("index").toInt(), 5);
}

void tst_CoreInputSession::bindingEdits()
{
    ServiceSession fixture;
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{inputtest::pad(21)}}});
    fixture.load();
    CoreInputSession &session = fixture.session;
    QSignalSpy changed(&session, &CoreInputSession::changed);
    // Without a selected device the control binding is refused, and silently.
    QVERIFY(!session.bindControl(QStringLiteral("p1-lean"), -1, fixtures::element(2, 0), 1.0f, 1.0f));
    QVERIFY(changed.isEmpty()); // no device selected

    // Waiting for the inventory lets select() find the pad.
    QTRY_VERIFY_WITH_TIMEOUT(session.live().inventory().devices_size() == 1, 10000);
    fixture.select(21);
    QVERIFY(session.bindControl(QStringLiteral("p1-lean"), -1, fixtures::element(2, 0), 1.0f, 1.0f));
    QVERIFY(session.devices().isEmpty()); // one controller of its kind: no role of its own
    changed.clear();
    // A duplicate binding is refused like the one above, but this time the refusal is announced
    // once with its text.
    QVERIFY(!session.bindControl(QStringLiteral("p1-lean"), -1, fixtures::element(2, 0), 1.0f, 1.0f));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(session.error(), QStringLiteral("This input is already bound to the action"));

    // A refused tuning still says so.
    changed.clear();
    // A deadzone of 2.0 is refused with a text and 0.0 is taken.
    QVERIFY(!session.tuneBinding(0, {{"deadzone", 2.0}}));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!session.error().isEmpty());
    QVERIFY(session.tuneBinding(0, {{"deadzone", 0.0}}));

    QVERIFY(session.clearPlayerBindings(QStringLiteral("p1")));
    QVERIFY(!session.clearPlayerBindings(QStringLiteral("p1"))); // nothing left to clear
    // A successful edit leaves no error text behind from the earlier refusals.
    QVERIFY(session.useWindowMouse(QStringLiteral("p1-fire"), QStringLiteral("viper-window")));
    QVERIFY(session.error().isEmpty());
}

void tst_CoreInputSession::aimAndPositionNeedTheirCapabilities()
{
    // Both capabilities are taken away, and version 5 profiles are used because version 6 would
    // fail to load without aim support.
    ServiceSession fixture({{"ORVANEL_MOCK_CAPABILITIES", "-input.aim,-input.position"}});
    fixture.service.writeDocument(kGame, "profile", fixtures::text(fixtures::profile(5)));
    fixture.service.writeDocument(kGame, "defaults", fixtures::text(fixtures::profile(5)));
    fixture.service.writeDocument(kGame, "actions", fixtures::text(fixtures::catalog()));
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{inputtest::mouse(11)}}});
    fixture.load();
    fixture.select(11);
    CoreInputSession &session = fixture.session;
    QSignalSpy changed(&session, &CoreInputSession::changed);
    const QJsonObject group = fixtures::headGroup();
    // All four aim and position edits are refused silently, and so is the pointer preview of the
    // live input.
    QVERIFY(!session.setAimConfiguration(QStringLiteral("p1-x"), QStringLiteral("p1-y"), {}));
    QVERIFY(!session.resetAimConfiguration(QStringLiteral("p1-x"), QStringLiteral("p1-y")));
    QVERIFY(!session.setPositionConfiguration(group, {}));
    QVERIFY(!session.resetPositionConfiguration(group));
    QVERIFY(changed.isEmpty());
    QVERIFY(!session.live().previewPointer(0.5f, 0.5f, true));
}

void tst_CoreInputSession::restoreDefaultsAndImport()
{
    ServiceSession fixture;
    // Two identical pads make a binding on one of them need a role of its own, unlike the single
    // pad in bindingEdits.
    fixture.service.writeInventory(QJsonObject{{"devices", QJsonArray{inputtest::pad(21), inputtest::pad(22)}}});
    fixture.load();
    CoreInputSession &session = fixture.session;
    QTRY_VERIFY_WITH_TIMEOUT(session.live().inventory().devices_size() == 2, 10000);
    fixture.select(21);
    QVERIFY(session.bindControl(QStringLiteral("p1-lean"), -1, fixtures::element(2, 0), 1.0f, 1.0f));
    QCOMPARE(session.devices().size(), 1);
    QVERIFY(session.addKey(QStringLiteral("service"), 4));
    // The first save sends the role for device 21 along with the key.
    fixture.save();

    // Back to the defaults: unsaved until saved, and without the roles assigned since.
    fixture.select(22);
    QVERIFY(session.bindControl(QStringLiteral("p1-crouch"), -1, fixtures::element(2, 4), 1.0f, 1.0f));
    // Binding device 22 queues a second role assignment, which the restore below must drop.
    QCOMPARE(CoreInputSessionProbe{session}.assignments().size(), 1);
    session.restoreDefaults();
    QCOMPARE(session.document().draft, session.document().defaults);
    QVERIFY(CoreInputSessionProbe{session}.assignments().isEmpty());
    fixture.save();
    // With the waiting assignment dropped, the save sends no ASSIGN, and the file on disk is the
    // compact JSON of the defaults.
    QCOMPARE(fixture.saveRequests(), (QStringList{"APPLY", "SAVE"}));
    QCOMPARE(savedFile(fixture.service), QJsonDocument(session.document().defaults).toJson(QJsonDocument::Compact));

    // Another variant's profile: refused for other controls, taken when they match.
    QString reason;
    // An action list one action short counts as different cabinet controls, so the import is
    // refused with that reason.
    QJsonArray otherActions = session.document().actions;
    otherActions.removeLast();
    QVERIFY(!session.importDraft(fixtures::text(fixtures::profile(7)), otherActions, &reason));
    QCOMPARE(reason, QStringLiteral("Different cabinet controls"));
    // The saved profile, renamed to another variant and one binding short, still matches the
    // actions; it is taken as an unsaved draft that keeps this session's game name.
    QJsonObject variant = session.document().saved;
    variant.insert("game", "gun-game-jp");
    QJsonArray bindings = variant.value("bindings").toArray();
    bindings.removeLast();
    variant.insert("bindings", bindings);
    QVERIFY(session.importDraft(fixtures::text(variant), session.document().actions, &reason));
    QVERIFY(session.dirty());
    QCOMPARE(session.document().draft.value("game").toString(), kGame);
}

void tst_CoreInputSession::runningOpenRefusals_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("error");

    // The refusal is checked in the order the rows list: a game still starting, then a core that
    // cannot reload, then a refused read.
    QTest::newRow("starting") << "Starting" << true << true << "Wait for the game to finish starting before editing input";
    QTest::newRow("no reload") << "Running" << false << true << "This core cannot reload input while a game is running";
    QTest::newRow("read refused") << "Running" << true << false
                                  << "Running core cannot read input settings; try again when the current command completes";
}

void tst_CoreInputSession::runningOpenRefusals()
{
    QFETCH(QString, state);
    QFETCH(bool, reload);
    QFETCH(bool, read);
    QFETCH(QString, error);

    FakeRunningCore core;
    core.stateText = state;
    core.reloadSupported = reload;
    core.acceptRead = read;
    CoreInputSession session;
    // Each refusal leaves nothing attached: no running core and no core on the client.
    QVERIFY(!session.openRunning(&core));
    QCOMPARE(session.error(), error);
    QVERIFY(!session.busy());
    QCOMPARE(session.runningCore(), nullptr);
    QCOMPARE(session.client().attachedCore(), nullptr);
}

void tst_CoreInputSession::runningLoadAndSave()
{
    RunningSession fixture;
    fixture.load();
    CoreInputSession &session = fixture.session;
    QVERIFY(session.isRunning());
    // The two keyboard entries from the read answer, at revision 7, and the default fake core
    // offers aim.
    QCOMPARE(session.keyboard().size(), 2);
    QCOMPARE(session.client().revision(), std::uint64_t(7));
    QCOMPARE(session.client().attachedCore(), &fixture.core);
    QVERIFY(session.client().aimSupported());
    // Usage 6 is not among the running core's two keys, 4 and 5.
    QVERIFY(!session.addKey(QStringLiteral("service"), 6)); // not in the running core's key catalogue
    // Importing is refused on a running session, even for its own document.
    QVERIFY(!session.importDraft(session.document().toJson(), session.document().actions, nullptr));

    fixture.startSave();
    const FakeRunningCore::Save &sent = fixture.core.saves.first();
    // The save carries the whole draft, the revision the read returned and no roles.
    QCOMPARE(sent.profile, session.document().toJson());
    QCOMPARE(sent.revision, quint64(7));
    QVERIFY(sent.roles.isEmpty());
    QVERIFY(session.busy());
    QSignalSpy saved(&session, &CoreInputSession::saved);
    // With the second flag true the answer confirms the save; saved fires at once, the draft
    // becomes clean and the revision moves to 8.
    fixture.core.answerSave(true, true, 8);
    QCOMPARE(saved.size(), 1);
    QVERIFY(!session.dirty());
    QCOMPARE(session.client().revision(), std::uint64_t(8));

    QVERIFY(session.addKey(QStringLiteral("service"), 5));
    QVERIFY(session.save());
    // The next save carries the new revision, 8, not the 7 from the load.
    QCOMPARE(fixture.core.saves.last().revision, quint64(8));
}

void tst_CoreInputSession::runningSaveNotConfirmed()
{
    RunningSession fixture;
    fixture.load();
    fixture.startSave();
    QSignalSpy saved(&fixture.session, &CoreInputSession::saved);
    // With the second flag false the save is not confirmed; the session stays loaded and dirty and
    // shows why.
    fixture.core.answerSave(true, false, 8);
    QCOMPARE(fixture.session.error(), QStringLiteral("Running core did not confirm the saved input draft"));
    QVERIFY(saved.isEmpty());
    QVERIFY(fixture.session.dirty());
    QVERIFY(fixture.session.loaded());
}

void tst_CoreInputSession::runningGameStops_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<bool>("byClosed");
    QTest::addColumn<QString>("error");

    const QString idle = QStringLiteral("Running game stopped; reopen input settings");
    const QString duringSave = QStringLiteral("Game stopped during input save; reopen settings to verify the result");
    // Each row stops the game while idle or mid-save, signalled either by a state change or by the
    // core closing.
    QTest::newRow("idle, state change") << false << false << idle;
    QTest::newRow("idle, core closed") << false << true << idle;
    QTest::newRow("saving, state change") << true << false << duringSave;
    QTest::newRow("saving, core closed") << true << true << duringSave;
}

void tst_CoreInputSession::runningGameStops()
{
    QFETCH(bool, saving);
    QFETCH(bool, byClosed);
    QFETCH(QString, error);

    RunningSession fixture;
    fixture.load();
    if (saving)
        fixture.startSave();
    QSignalSpy closed(&fixture.session, &CoreInputSession::closed);
    QStringList shown;
    // Records the error at every changed emission, so the first text is kept even after a later
    // close clears it.
    connect(&fixture.session, &CoreInputSession::changed, &fixture.session, [&] { shown.append(fixture.session.error()); });
    // The core is made to look stopped before either signal is emitted.
    fixture.core.stateText = QStringLiteral("Stopped");
    fixture.core.isActive = false;
    if (byClosed)
        emit fixture.core.closed();
    else
        emit fixture.core.changed();
    QCOMPARE(shown.first(), error);
    QVERIFY(!fixture.session.loaded());
    QVERIFY(!fixture.session.isRunning());
    // Without unsaved changes it closes (and the text goes with it); with them it waits for the
    // draft to be discarded.
    QCOMPARE(fixture.session.error(), saving ? error : QString());
    QCOMPARE(closed.size(), saving ? 0 : 1);
    if (saving) {
        // After the stop no save is possible, and the session shows the idle stop text.
        QVERIFY(!fixture.session.save());
        QCOMPARE(fixture.session.error(), QStringLiteral("Running game stopped; reopen input settings"));
        fixture.session.discard();
        // With the draft discarded, the next signal from the core lets the session finish closing.
        emit fixture.core.changed();
        QCOMPARE(closed.size(), 1);
    }
    QCOMPARE(fixture.session.runningCore(), nullptr);
}

void tst_CoreInputSession::runningCloseWaitsForAnIdleCore()
{
    RunningSession fixture;
    fixture.load();
    QSignalSpy closed(&fixture.session, &CoreInputSession::closed);
    // While the core is busy the close is held back and marked pending; after 60 ms there is still
    // no closed signal.
    fixture.core.busy = true;
    fixture.session.close();
    QVERIFY(closed.isEmpty());
    QVERIFY(CoreInputSessionProbe{fixture.session}.closePending());
    QTest::qWait(60);
    QVERIFY(closed.isEmpty());

    QStringList order;
    connect(&fixture.session, &CoreInputSession::changed, &fixture.session, [&] { order.append("changed"); });
    connect(&fixture.session, &CoreInputSession::closed, &fixture.session, [&] { order.append("closed"); });
    fixture.core.busy = false;
    // Once the core is idle the close completes, with changed emitted before closed.
    QVERIFY(closed.wait(5000));
    QCOMPARE(order, (QStringList{"changed", "closed"}));
    QVERIFY(!fixture.session.loaded());
    QCOMPARE(fixture.session.client().attachedCore(), nullptr);
}

void tst_CoreInputSession::runningResultTexts_data()
{
    using Step = std::function<void(RunningSession &)>;
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("error");

    // Each step leaves one error text; the session is expected to be idle afterwards.
    QTest::newRow("read failed without text") << Step([](RunningSession &fixture) {
        QVERIFY(fixture.session.openRunning(&fixture.core));
        fixture.core.answerFailure(26, {});
    }) << "Running core rejected the input operation";
    QTest::newRow("read failed with text") << Step([](RunningSession &fixture) {
        QVERIFY(fixture.session.openRunning(&fixture.core));
        fixture.core.answerFailure(26, QStringLiteral("No input for this game"));
    }) << "No input for this game";
    QTest::newRow("read after the game stopped") << Step([](RunningSession &fixture) {
        QVERIFY(fixture.session.openRunning(&fixture.core));
        // A read answered after the game has begun stopping is not taken as loaded.
        fixture.core.stateText = QStringLiteral("Stopping");
        answerRunningRead(fixture.core);
    }) << "Game stopped during input request; reopen settings to verify the result";
    QTest::newRow("aim profile without aim") << Step([](RunningSession &fixture) {
        // Without the game.input.aim capability a version 6 read is refused, just as on the
        // service.
        fixture.core.capabilities.remove(QStringLiteral("game.input.aim"));
        QVERIFY(fixture.session.openRunning(&fixture.core));
        answerRunningRead(fixture.core, 6);
    }) << "This core did not negotiate aim profile support";
    QTest::newRow("save refused") << Step([](RunningSession &fixture) {
        fixture.load();
        fixture.core.acceptSave = false;
        QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
        QVERIFY(fixture.session.save());
    }) << "Running core cannot save input settings";
    QTest::newRow("save on a stopped game") << Step([](RunningSession &fixture) {
        fixture.load();
        QVERIFY(fixture.session.addKey(QStringLiteral("service"), 4));
        // The game stops before the save, so save() refuses it straight away.
        fixture.core.stateText = QStringLiteral("Stopped");
        QVERIFY(!fixture.session.save());
    }) << "Running game stopped; reopen input settings";
}

void tst_CoreInputSession::runningResultTexts()
{
    using Step = std::function<void(RunningSession &)>;
    QFETCH(Step, step);
    QFETCH(QString, error);

    RunningSession fixture;
    step(fixture);
    QCOMPARE(fixture.session.error(), error);
    QVERIFY(!fixture.session.busy());
}

void tst_CoreInputSession::runningAssignmentCarriesTheRevision()
{
    RunningSession fixture;
    fixture.load();
    CoreInputSession &session = fixture.session;
    // The running core answers every live request as it comes; the assignment moves its revision on.
    qsizetype answered = 0;
    // Answers every live request not yet answered, in order, giving each ASSIGN reply revision 9;
    // it returns true so it can sit inside the polled conditions below and run on every poll.
    const auto serve = [&] {
        while (answered < fixture.core.liveRequests.size()) {
            const InputRequest request = fixture.core.liveRequests.at(answered++);
            InputReply reply;
            reply.set_operation(request.operation());
            if (request.operation() == InputRequest::ASSIGN)
                reply.set_revision(9);
            fixture.core.answerLive(reply);
        }
        return true;
    };
    session.live().setFocused(true);
    QVERIFY(session.live().assignRole(QStringLiteral("window"), 11));
    // Waits until the role assignment is answered and the live input reports it.
    QTRY_VERIFY_WITH_TIMEOUT(serve() && session.live().status() == QLatin1String("Device assigned for this session"), 5000);
    QVERIFY(session.addKey(QStringLiteral("service"), 4));
    QVERIFY(session.save());
    QTRY_VERIFY_WITH_TIMEOUT(serve() && fixture.core.saves.size() == 1, 5000);
    // The save carries revision 9, the one from the assignment reply, not the 7 from the load.
    QCOMPARE(fixture.core.saves.first().revision, quint64(9));
}

void tst_CoreInputSession::missingServiceIsKnownInEveryLanguage_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

// The pages tell a service that cannot be started from every other failure by the session's flag,
// whatever language its text was made in.
void tst_CoreInputSession::missingServiceIsKnownInEveryLanguage()
{
    QFETCH(bool, chinese);
    QTranslator catalogue;
    // The catalogue is loaded in both rows so the expected Chinese text can be taken from it; it
    // is installed only in the Chinese row.
    QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    if (chinese)
        QCoreApplication::installTranslator(&catalogue);
    // The guard removes the translator even when a check fails early, so no later test runs in
    // Chinese.
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&catalogue); });

    ServiceSession fixture;
    CoreInputSession &session = fixture.session;
    QVERIFY(!session.serviceMissing());
    // A path inside the fixture's folder where no service exists.
    const QString missing = fixture.service.folder.filePath(QStringLiteral("no-such-service"));
    QVERIFY(!session.open(missing, fixture.service.package(), fixture.service.state(), kGame, false,
                          QStringLiteral("orvanel.mock"), QString(), false, QJsonObject()));
    QCOMPARE(session.error(), chinese ? catalogue.translate("Orvanel", "Input service executable is unavailable")
                                      : QStringLiteral("Input service executable is unavailable"));
    // The flag, not the text, tells a missing service from other failures.
    QVERIFY(session.serviceMissing());

    // The same session opened again with its service is no longer missing it.
    fixture.load();
    QVERIFY(!session.serviceMissing());
    session.close();
    QTRY_VERIFY_WITH_TIMEOUT(!session.busy(), 20000);

    // A service that starts and then refuses is another failure.
    ServiceSession refusing({{"ORVANEL_MOCK_BEHAVIOUR", "hello-error"}});
    // This service starts and then fails, so the session gets an error but is not missing its
    // service.
    QVERIFY(refusing.open());
    QTRY_VERIFY_WITH_TIMEOUT(!refusing.session.error().isEmpty(), 20000);
    QVERIFY(!refusing.session.serviceMissing());
}

void tst_CoreInputSession::textsAreInTheChineseCatalogue()
{
    // The texts the session, its client, its document, live input and regional copy show, in the
    // catalogue's "Orvanel" context: the session, its client and its document translate theirs
    // where they make them; live input's states and a regional skip's reason are translated by the
    // pages that show them.
    const char *const texts[] = {
        "Input service executable is unavailable",
        "Cannot create private input IPC directory",
        "Input service timed out; draft retained",
        "Input service disconnected; draft retained",
        "Oversized input response",
        "Unexpected input response identity",
        "Core lacks input configuration capability",
        "Input bootstrap and handshake capabilities disagree",
        "Input initialization failed",
        "Cannot write input command",
        "Input service exited before confirming a clean release",
        "This core cannot select regional input profiles; update the core",
        "Stale input service response",
        "Input reply expected",
        "Invalid input response",
        "Core did not confirm durable input save; draft retained",
        "Core returned an invalid native input choice",
        "Core opened another native input choice",
        "Oversized physical key catalog",
        "Cannot update input focus",
        "Invalid running input response",
        "Input configuration is unavailable",
        "Cannot read input profile",
        "Input service cannot continue the transaction",
        "Unexpected input transaction phase",
        "Core rejected the input operation",
        "This core did not negotiate aim profile support",
        "Cannot assign selected device",
        "Save acknowledgement has no matching snapshot",
        "Cannot submit input draft",
        "Wait for the game to finish starting before editing input",
        "This core cannot reload input while a game is running",
        "Running core cannot read input settings; try again when the current command completes",
        "Running core cannot save input settings",
        "Game stopped during input request; reopen settings to verify the result",
        "Running core rejected the input operation",
        "Running core did not confirm the saved input draft",
        "Running game stopped; reopen input settings",
        "Game stopped during input save; reopen settings to verify the result",
        "Input capture cancelled",
        "Device disconnected",
        "Preparing input capture",
        "Invalid learning ticket",
        "Listening for input",
        "Input captured",
        "Input capture timed out",
        "Opening MIDI input",
        "Waiting for MIDI input",
        "Device assigned for this session",
        "Input service could not accept the save",
        "Save could not be confirmed; reopen this region to verify",
        // The binding document's refusals, and those of its aim and position edits.
        "Input service exited (%1/%2); draft retained. %3",
        "Cannot restore default window mouse binding",
        "Choose a button, note or wheel input",
        "This core does not support continuous button bindings",
        "Move an axis or press a button for this action",
        "Input kind does not match this action",
        "Device is unavailable",
        "Device key is not valid UTF-8",
        "Input was not reported by this device",
        "Action no longer exists",
        "Binding target changed",
        "Replace the existing coordinate binding instead",
        "Too many device roles",
        "This input is already bound to the action",
        "Too many bindings",
        "Invalid input action catalog",
        "Invalid or unsupported input document",
        "Unsupported or incomplete input profile; existing draft retained",
        "Invalid input presentation groups",
        "Invalid input presentation group",
        "Input presentation references an unknown action",
        "Invalid aim test geometry",
        "Invalid aim test region",
        "Invalid input presentation",
        "Invalid aim presentation",
        "Invalid aim screen",
        "Invalid aim station",
        "Invalid aim player actions",
        "Invalid position groups",
        "Invalid position group",
        "Invalid position group actions",
        "Invalid aim axis",
        "Invalid aim mode",
        "This device does not provide the selected aim axis",
        "This source has no usable absolute position. Use the window pointer or an absolute device.",
        "Unknown aiming station or game screen",
        "Unknown game screen display binding",
        "Select a display for the absolute device",
        "Calibration needs six coefficients",
        "Invalid position axis",
        "This device does not provide the selected position axis",
        "Unknown position group",
        "Invalid position mode",
        "Choose different horizontal and crouch axes",
    };
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    // An empty translation counts as missing; the failure message names the text that lacks one.
    for (const char *text : texts)
        QVERIFY2(!catalogue.translate("Orvanel", text).isEmpty(), text);
}

void tst_CoreInputSession::textsAreInTheInterfaceLanguage_data()
{
    // Each step leaves the text the pages would show, made while the Chinese catalogue is loaded;
    // the text itself tells whether the step went the way it should.
    using Shown = std::function<QString(RunningSession &)>;
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<QString>("text");

    QTest::newRow("game still starting") << Shown([](RunningSession &fixture) {
        fixture.core.stateText = QStringLiteral("Starting");
        // Each row makes its text while the Chinese catalogue is installed by the test function.
        fixture.session.openRunning(&fixture.core);
        return fixture.session.error();
    }) << QString::fromUtf8("请等待游戏启动完成后再编辑输入");
    QTest::newRow("game stopped") << Shown([](RunningSession &fixture) {
        fixture.load();
        fixture.session.addKey(QStringLiteral("service"), 4);
        fixture.core.stateText = QStringLiteral("Stopped");
        fixture.session.save();
        return fixture.session.error();
    }) << QString::fromUtf8("运行中的游戏已停止；请重新打开输入设置");
    QTest::newRow("core refused without a text") << Shown([](RunningSession &fixture) {
        fixture.session.openRunning(&fixture.core);
        fixture.core.answerFailure(26, {});
        return fixture.session.error();
    }) << QString::fromUtf8("运行中的核心拒绝了输入操作");
    // A core's own text is shown as the core sent it.
    QTest::newRow("core's own text") << Shown([](RunningSession &fixture) {
        fixture.session.openRunning(&fixture.core);
        fixture.core.answerFailure(26, QStringLiteral("No input for this game"));
        return fixture.session.error();
    }) << "No input for this game";
    // A document that is not a session's: parsing three texts that are not JSON gives the
    // document's own refusal, translated.
    QTest::newRow("unreadable document") << Shown([](RunningSession &) {
        InputBindingDocument document;
        QString error;
        document.parse("{", "{", "{", error);
        return error;
    }) << QString::fromUtf8("无效或不受支持的输入文档");
}

void tst_CoreInputSession::textsAreInTheInterfaceLanguage()
{
    using Shown = std::function<QString(RunningSession &)>;
    QFETCH(Shown, shown);
    QFETCH(QString, text);

    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
    // The translator is installed before the fixture is built, and the guard removes it when the
    // test ends, even after a failed check.
    QCoreApplication::installTranslator(&chinese);
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
    RunningSession fixture;
    QCOMPARE(shown(fixture), text);
}

// Runs the test class with a core application and no GUI.
QTEST_GUILESS_MAIN(tst_CoreInputSession)
#include "tst_coreinputsession.moc"
