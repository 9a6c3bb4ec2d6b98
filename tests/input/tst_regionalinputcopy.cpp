// Regional input copy against the mock core's input service: one result per variant in order
// (saved, shared, unchanged, skipped, failed), the time limit, and what it refuses.

#include "coreinputsession.h"
#include "inputservicefixture.h"
#include "regionalinputcopy.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace orvanel;
using inputtest::InputService;

namespace {

// Wraps the fixture's client timings in the copy's own Timings and leaves every other field,
// targetMs included, at its default; the time-limit tests override targetMs afterwards.
RegionalInputCopy::Timings testTimings()
{
    RegionalInputCopy::Timings timings;
    timings.client = inputtest::testTimings();
    return timings;
}

// Names the source by the mock service's program, package and state directory plus the
// "orvanel.mock" string and an empty last field, the same values editedSource opens with.
RegionalInputCopy::Source sourceOf(const InputService &service)
{
    return RegionalInputCopy::Source{service.program(), service.package(), service.state(),
                                     QStringLiteral("orvanel.mock"), QString()};
}

// The copy names a target by its "mock."-prefixed id, while sessionGameId keeps the bare name the
// service knows. result() prefixes the same way, so "bad game" is expected as "mock.bad game".
RegionalInputCopy::Target target(const QString &game, const QString &label)
{
    RegionalInputCopy::Target entry;
    entry.gameId = QStringLiteral("mock.") + game;
    entry.sessionGameId = game;
    entry.label = label;
    return entry;
}

// Compact JSON bytes, the form start takes as the document and the form written into the service's
// files.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The source variant as the user left it: its document loaded through the service, one key added.
struct Source {
    // The document as the service saved it, before any edit.
    QJsonObject loaded;
    // The draft after addKey. It stays empty if the open, the wait or addKey fails.
    QJsonObject edited;
    // The session's action catalogue, filled even when addKey failed.
    QJsonArray actions;
};

// Opens gun-game through the service, waits up to 20 s for loading to end, then adds the "service"
// key. Each failure returns early with fewer fields set, which the first test catches by checking
// that edited is not empty.
Source editedSource(const InputService &service)
{
    Source source;
    CoreInputSession session;
    session.client().setTimings(inputtest::testTimings());
    if (!session.open(service.program(), service.package(), service.state(), QStringLiteral("gun-game"), false,
                      QStringLiteral("orvanel.mock"), {}, false, {}))
        return source;
    if (!QTest::qWaitFor([&] { return !session.busy(); }, 20000))
        return source;
    source.loaded = session.document().saved;
    if (session.addKey(QStringLiteral("service"), 4))
        source.edited = session.document().draft;
    source.actions = session.document().actions;
    return source;
}

// Builds one expected entry of the "regions" list. The reason defaults to empty, so saved, shared
// and unchanged rows expect an empty reason string.
QVariantMap result(const QString &game, const QString &label, const QString &outcome, const QString &reason = {})
{
    return QVariantMap{{"game", QStringLiteral("mock.") + game}, {"label", label}, {"result", outcome}, {"reason", reason}};
}

} // namespace

class tst_RegionalInputCopy : public QObject
{
    Q_OBJECT

private slots:
    void oneResultPerVariantInOrder();
    void refusedSavesFail();
    void silentServiceRunsOutOfTime();
    void startRefusals();
};

void tst_RegionalInputCopy::oneResultPerVariantInOrder()
{
    InputService service;
    const Source source = editedSource(service);
    QVERIFY(!source.edited.isEmpty());

    // Japan already has what the source has; Europe is the source game under another name; Korea
    // has other cabinet controls.
    QJsonObject japan = source.edited;
    // Japan already holds the edited profile under its own game name, so the copy finds nothing to
    // change and reports "unchanged".
    japan.insert("game", "gun-game-jp");
    QDir().mkpath(service.state() + QStringLiteral("/input"));
    QFile saved(service.savedProfile(QStringLiteral("gun-game-jp")));
    QVERIFY(saved.open(QIODevice::WriteOnly));
    saved.write(compact(japan));
    saved.close();
    // Europe's profile and defaults both equal the source as loaded, so it reports "shared" and
    // gets no saved profile of its own (checked below).
    service.writeDocument(QStringLiteral("gun-game-eu"), "profile", compact(source.loaded));
    service.writeDocument(QStringLiteral("gun-game-eu"), "defaults", compact(source.loaded));
    QJsonArray korean;
    // Korea's catalogue drops the "service" action the edit added, so the copy skips it with
    // "Different cabinet controls".
    for (const QJsonValue &action : source.actions) {
        if (action.toObject().value("id") != QLatin1String("service"))
            korean.append(action);
    }
    QJsonObject koreanCatalog{{"version", 1}, {"actions", korean}};
    service.writeDocument(QStringLiteral("gun-game-kr"), "actions", compact(koreanCatalog));

    RegionalInputCopy copy;
    copy.setTimings(testTimings());
    QSignalSpy finished(&copy, &RegionalInputCopy::finished);
    // Targets are reported in the order given here. "bad game" has no data in the service and ends
    // as "failed" with "Unknown game".
    QVERIFY(copy.start(sourceOf(service),
                       {target("gun-game-us", "USA"), target("gun-game-eu", "Europe"), target("gun-game-jp", "Japan"),
                        target("gun-game-kr", "Korea"), target("bad game", "Nowhere")},
                       compact(source.edited), source.actions));
    // start returns while the copy is still running, so the work completes later and is signalled
    // through finished.
    QVERIFY(copy.running());
    QVERIFY(finished.wait(60000));
    // The short wait lets any second finished signal arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!copy.running());

    // finished carries one map whose "regions" list holds one map per target.
    const QVariantList regions = finished.first().first().toMap().value("regions").toList();
    const QVariantList expected{result("gun-game-us", "USA", "saved"), result("gun-game-eu", "Europe", "shared"),
                                result("gun-game-jp", "Japan", "unchanged"),
                                result("gun-game-kr", "Korea", "skipped", "Different cabinet controls"),
                                result("bad game", "Nowhere", "failed", "Unknown game")};
    QCOMPARE(regions.size(), expected.size());
    // Compared entry by entry so a failure points at the first region that differs.
    for (qsizetype at = 0; at < expected.size(); ++at)
        QCOMPARE(regions.at(at).toMap(), expected.at(at).toMap());

    // The saved variant holds the source's profile under its own name.
    QFile us(service.savedProfile(QStringLiteral("gun-game-us")));
    QVERIFY(us.open(QIODevice::ReadOnly));
    QJsonObject expectedUs = source.edited;
    expectedUs.insert("game", "gun-game-us");
    QCOMPARE(QJsonDocument::fromJson(us.readAll()).object(), expectedUs);
    QVERIFY(!QFile::exists(service.savedProfile(QStringLiteral("gun-game-eu"))));
    // Every variant's service was closed and has ended.
    QTRY_VERIFY_WITH_TIMEOUT(service.environment.allGone(), 10000);
    // Across all five variants exactly one SAVE reached the service, the one for USA.
    QCOMPARE(service.operations().count(QStringLiteral("SAVE")), 1);
}

void tst_RegionalInputCopy::refusedSavesFail()
{
    // In "save-conflict" mode the mock refuses every save, and both regions fail with the conflict
    // reason instead of being saved.
    InputService service({{"ORVANEL_MOCK_BEHAVIOUR", "save-conflict"}});
    const Source source = editedSource(service);
    RegionalInputCopy copy;
    copy.setTimings(testTimings());
    QSignalSpy finished(&copy, &RegionalInputCopy::finished);
    QVERIFY(copy.start(sourceOf(service), {target("gun-game-us", "USA"), target("gun-game-jp", "Japan")},
                       compact(source.edited), source.actions));
    QVERIFY(finished.wait(60000));
    const QVariantList regions = finished.first().first().toMap().value("regions").toList();
    QCOMPARE(regions.size(), 2);
    for (const QVariant &region : regions) {
        QCOMPARE(region.toMap().value("result").toString(), QStringLiteral("failed"));
        QCOMPARE(region.toMap().value("reason").toString(), QStringLiteral("Input profile changed elsewhere"));
    }
}

void tst_RegionalInputCopy::silentServiceRunsOutOfTime()
{
    // In "no-listen" mode the service never answers. With a 600 ms limit for each of two targets,
    // the check at 1200 ms expects the limits to run one after the other: 2 × 600 = 1200.
    InputService service({{"ORVANEL_MOCK_BEHAVIOUR", "no-listen"}});
    RegionalInputCopy copy;
    RegionalInputCopy::Timings timings = testTimings();
    timings.targetMs = 600;
    copy.setTimings(timings);
    QSignalSpy finished(&copy, &RegionalInputCopy::finished);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(copy.start(sourceOf(service), {target("gun-game-us", "USA"), target("gun-game-jp", "Japan")},
                       R"({"version":7,"game":"gun-game"})", QJsonArray{QJsonObject{{"id", "coin"}, {"kind", 0}}}));
    QVERIFY(finished.wait(60000));
    QVERIFY(clock.elapsed() >= 1200);
    const QVariantList regions = finished.first().first().toMap().value("regions").toList();
    QCOMPARE(regions.size(), 2);
    for (const QVariant &region : regions)
        QCOMPARE(region.toMap().value("reason").toString(),
                 QStringLiteral("Save could not be confirmed; reopen this region to verify"));
    QTRY_VERIFY_WITH_TIMEOUT(service.environment.allGone(), 10000);
}

void tst_RegionalInputCopy::startRefusals()
{
    // start is refused with no targets, an empty document or an empty catalogue, and while a copy
    // is already running; a refused start changes nothing.
    InputService service({{"ORVANEL_MOCK_BEHAVIOUR", "no-listen"}});
    RegionalInputCopy copy;
    RegionalInputCopy::Timings timings = testTimings();
    // A 300 ms limit keeps the one accepted copy short against the silent service.
    timings.targetMs = 300;
    copy.setTimings(timings);
    const QByteArray document = R"({"version":7,"game":"gun-game"})";
    const QJsonArray controls{QJsonObject{{"id", "coin"}, {"kind", 0}}};
    QVERIFY(!copy.start(sourceOf(service), {}, document, controls));
    QVERIFY(!copy.start(sourceOf(service), {target("gun-game-us", "USA")}, {}, controls));
    QVERIFY(!copy.start(sourceOf(service), {target("gun-game-us", "USA")}, document, {}));
    QVERIFY(!copy.running());

    QSignalSpy finished(&copy, &RegionalInputCopy::finished);
    QVERIFY(copy.start(sourceOf(service), {target("gun-game-us", "USA")}, document, controls));
    // The second start is refused because the first copy is still running, so only the USA region
    // is reported.
    QVERIFY(!copy.start(sourceOf(service), {target("gun-game-jp", "Japan")}, document, controls));
    QVERIFY(finished.wait(30000));
    const QVariantList regions = finished.first().first().toMap().value("regions").toList();
    QCOMPARE(regions.size(), 1);
    QCOMPARE(regions.first().toMap().value("game").toString(), QStringLiteral("mock.gun-game-us"));
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_RegionalInputCopy)
#include "tst_regionalinputcopy.moc"
