/*
 * Drives the core settings page against a real GameCoreClient whose process is the mock core,
 * opened for its core-wide configuration. openCore builds one ClientFixture per test from the
 * mock's environment (behaviour, native options, outputs, a record file and an optional script),
 * then asks for the core settings and can wait until the client is settled on "@core". loadPage
 * creates the page in a fresh KitFixture with that client bound as igsCore. leave asks the page to
 * go back and waits for leaveApproved. cleanup fails on unexpected QML warnings, then drops the
 * page, the kit and the client in that order, so the page never outlives the client it is bound
 * to.
 */
#include "gamecoretestsupport.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

// The core settings page over a real game core client whose core is orvanel_mock_core opened for
// its core-wide configuration: a pick reaches the core as one request with one key, the choices
// come back from a restarted core, and a core killed or gone silent under the page still lets it
// be left.
using namespace orvanel;

class tst_CoreSettingsEndToEnd : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this static hook before it creates the application object, so the kit's
    // process-wide setup happens first.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void picksReachTheCoreAndReturn();
    void killedCoreStillLeaves();
    void silentCoreTimesOut_data();
    void silentCoreTimesOut();

private:
    bool openCore(const QByteArray &script = {}, bool waitReady = true);
    QQuickItem *loadPage();
    QQuickItem *item(const QString &name) const { return itemByName(m_page, name); }
    bool leave();

    // Built by the first openCore of a test and kept across later calls, so a restarted client in
    // the same test reuses its folders and mock environment.
    std::unique_ptr<gamecoretest::ClientFixture> m_client;
    std::unique_ptr<KitFixture> m_kit;
    // Path of the JSONL file the mock core writes each received frame to, read back through
    // gamecoretest::recordedFrames.
    QString m_record;
    // Owned by m_kit's engine; it is only a view and is nulled before the kit is reset.
    QQuickItem *m_page = nullptr;
};

void tst_CoreSettingsEndToEnd::cleanup()
{
    // A test that failed before loadPage has no kit, so there are no warnings to check.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_page = nullptr;
    m_kit.reset();
    m_client.reset();
}

// A script (the operations of the mock core's scripted mode) also shortens the command deadline.
bool tst_CoreSettingsEndToEnd::openCore(const QByteArray &script, bool waitReady)
{
    // Only the first call sets up the environment; on any later call `script` is ignored and the
    // existing fixture is reused.
    if (!m_client) {
        m_client = std::make_unique<gamecoretest::ClientFixture>(std::initializer_list<std::pair<const char *, QByteArray>>{
            {"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
            {"ORVANEL_MOCK_NATIVE_OPTIONS", R"({"emulationMode": "fast", "gpuSelection": "automatic"})"},
            {"ORVANEL_MOCK_OUTPUTS", R"([{"id": "", "name": "Default"}, {"id": "hw:1", "name": "Speakers"}])"}});
        // The record file sits one level above the work folder, beside it rather than inside it.
        m_record = m_client->folder("work") + QStringLiteral("/../record.jsonl");
        m_client->environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(m_record));
        if (!script.isEmpty()) {
            QFile file(m_client->folder("script.json"));
            if (!file.open(QIODevice::WriteOnly))
                return false;
            // The script is wrapped into a whole document: the opening-silent row becomes
            // {"formatVersion":1,"operations":{"OPEN_CORE":[{"reply":null,"then":"silent"}]}}.
            file.write(R"({"formatVersion":1,"operations":{)" + script + "}}");
            file.close();
            m_client->environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(file.fileName()));
            // A 3000 ms command deadline lets the timeout error appear well within the 30000 ms
            // polling window in silentCoreTimesOut.
            m_client->setTimings([](GameCoreClient::Timings &timings) { timings.commandMs = 3000; });
        }
    }
    GameCoreClient *client = m_client->client.get();
    // Without waiting, the result only says whether the request was accepted; a core silent from
    // the opening never becomes ready, so waiting would fail.
    if (!waitReady)
        return client->openCoreSettings();
    // Ready alone is not enough: the client must also be idle and switched to the "@core" game id,
    // within 20 s.
    return client->openCoreSettings()
        && QTest::qWaitFor([client] { return client->ready() && !client->busy() && client->gameId() == QLatin1String("@core"); },
                           20000);
}

QQuickItem *tst_CoreSettingsEndToEnd::loadPage()
{
    m_kit = std::make_unique<KitFixture>();
    // Set before the page is created, so its bindings see the client from the first evaluation.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("igsCore"), m_client->client.get());
    m_page = qobject_cast<QQuickItem *>(m_kit->create("import QtQuick\nimport Orvanel\n"
                                                      "CoreSettingsPage { width: 1040; height: 680 }", QSize(1040, 680)));
    return m_page;
}

bool tst_CoreSettingsEndToEnd::leave()
{
    // The spy exists before requestLeave is invoked, so an approval emitted synchronously inside
    // the call is already counted; checking count() first avoids waiting 20 s for a signal that
    // has already arrived.
    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    const QVariant route = QVariantMap{{QStringLiteral("kind"), QStringLiteral("back")}};
    QMetaObject::invokeMethod(m_page, "requestLeave", Q_ARG(QVariant, route));
    return approved.count() == 1 || approved.wait(20000);
}

void tst_CoreSettingsEndToEnd::picksReachTheCoreAndReturn()
{
    QVERIFY(openCore());
    QVERIFY(loadPage());
    QCOMPARE(m_page->property("gameCore").value<QObject *>(), m_client->client.get());
    QQuickItem *gpu = item(QStringLiteral("coreGpuSelection"));
    QVERIFY(gpu && gpu->isVisible());
    // Three GPU choices, with index 0 matching the mock's starting "automatic"; the next steps
    // show index 1 maps to "discrete".
    QCOMPARE(plain(gpu->property("model")).toList().size(), 3);
    QCOMPARE(gpu->property("currentIndex").toInt(), 0);

    // Emitting the box's activated signal stands in for a user pick, so the page's own handler
    // sends the request.
    QMetaObject::invokeMethod(gpu, "activated", Q_ARG(int, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_client->client->snapshot().value("nativeOptions").toMap().value("gpuSelection").toString(),
                              QStringLiteral("discrete"), 15000);
    // After a pick the controls are disabled while the command runs, so each following pick first
    // waits for its box to be enabled again.
    QTRY_VERIFY(item(QStringLiteral("coreOutput"))->isEnabled());
    QMetaObject::invokeMethod(item(QStringLiteral("coreOutput")), "activated", Q_ARG(int, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_client->client->snapshot().value("selectedOutput").toString(), QStringLiteral("hw:1"), 15000);
    QTRY_VERIFY(item(QStringLiteral("coreWindowMode"))->isEnabled());
    QMetaObject::invokeMethod(item(QStringLiteral("coreWindowMode")), "activated", Q_ARG(int, 1));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->client->snapshot().value("startupFullscreen").toBool(), 15000);

    // One NATIVE_OPTIONS request with one key reached the core.
    QStringList sent;
    // Output and fullscreen picks travel as other requests, so only the GPU pick should appear
    // here as NATIVE_OPTIONS.
    for (const protocol::Envelope &frame : gamecoretest::recordedFrames(m_record)) {
        if (frame.has_game_request() && frame.game_request().operation() == protocol::GameRequest::NATIVE_OPTIONS)
            sent << QString::fromStdString(frame.game_request().native_options());
    }
    QCOMPARE(sent.size(), 1);
    // The payload carries just the changed key; the unchanged emulationMode is not resent.
    QCOMPARE(QJsonDocument::fromJson(sent.first().toUtf8()).object().keys(), QStringList{"gpuSelection"});

    // Left, the core ends; the program starts anew on the same folders (a new client and page),
    // and a new core reports the choices.
    const qint64 first = m_client->client->coreProcessId();
    QVERIFY(leave());
    m_page = nullptr;
    // The page and its kit go before the client they are bound to.
    m_kit.reset();
    // The probe is built from the client it watches, so it is dropped before the client is
    // replaced and rebuilt afterwards.
    m_client->probe.reset();
    m_client->client = std::make_unique<GameCoreClient>();
    m_client->setTimings([](GameCoreClient::Timings &) {});
    // The same package, work and state folders as before, so the new core starts from what the
    // first one stored.
    m_client->client->configure(mocktest::mockCorePath(), m_client->folder("package"), m_client->folder("work"),
                                m_client->folder("state"), true, QStringLiteral("igspc"));
    m_client->client->setCaptureDirectory(m_client->folder("captures"));
    m_client->probe = std::make_unique<gamecoretest::GameCoreClientProbe>(gamecoretest::GameCoreClientProbe{*m_client->client});
    // m_client already exists, so this reuses the first environment and waits for the new client
    // to be ready.
    QVERIFY(openCore());
    QVERIFY(m_client->client->coreProcessId() != first);
    QVERIFY(loadPage());
    // Each box shows index 1, the choice picked before the restart.
    QCOMPARE(item(QStringLiteral("coreGpuSelection"))->property("currentIndex").toInt(), 1);
    QCOMPARE(item(QStringLiteral("coreOutput"))->property("currentIndex").toInt(), 1);
    QCOMPARE(item(QStringLiteral("coreWindowMode"))->property("currentIndex").toInt(), 1);
    QVERIFY(leave());
}

// kill -9 under the page: the error line and "Connecting to core", and leaving completes.
void tst_CoreSettingsEndToEnd::killedCoreStillLeaves()
{
    QVERIFY(openCore());
    QVERIFY(loadPage());
    const qint64 pid = m_client->client->coreProcessId();
    // The pid > 0 check also keeps kill away from the special values 0 and -1, which would signal
    // a process group or every process.
    QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
    // The page first drops back to its connecting state, then shows the error line.
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("coreSettingsConnecting"))->isVisible(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("coreSettingsError"))->isVisible(), 15000);
    QVERIFY(!item(QStringLiteral("coreOutput"))->isVisible());
    QVERIFY(leave());
}

// A core that stops answering, at the opening or after a pick: the controls stay unusable until
// "Core command timed out." shows, and leaving completes, asked while the core is silent or after.
void tst_CoreSettingsEndToEnd::silentCoreTimesOut_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("pick");          // a pick is the request left unanswered
    QTest::addColumn<bool>("leaveWhileSilent");
    // A null reply followed by silence leaves the matching request unanswered and the core mute
    // afterwards.
    const QByteArray atOpening = R"("OPEN_CORE":[{"reply":null,"then":"silent"}])";
    const QByteArray atPick = R"("NATIVE_OPTIONS":[{"reply":null,"then":"silent"}])";
    QTest::newRow("silent from the opening, left after") << atOpening << false << false;
    QTest::newRow("silent from the opening, left while silent") << atOpening << false << true;
    QTest::newRow("silent after a pick, left after") << atPick << true << false;
    QTest::newRow("silent after a pick, left while silent") << atPick << true << true;
}

void tst_CoreSettingsEndToEnd::silentCoreTimesOut()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, pick);
    QFETCH(bool, leaveWhileSilent);
    // `pick` doubles as waitReady: a core silent from the opening never becomes ready, while one
    // silent after a pick must finish opening first.
    QVERIFY(openCore(script, pick));
    QVERIFY(loadPage());
    const QStringList controls{"coreGpuSelection", "coreEmulationMode", "coreOutput", "coreWindowMode"};
    const auto usable = [this](const QString &name) {
        QQuickItem *control = item(name);
        return control && control->isVisible() && control->isEnabled();
    };
    if (pick) {
        QVERIFY(usable(QStringLiteral("coreGpuSelection")));
        QMetaObject::invokeMethod(item(QStringLiteral("coreGpuSelection")), "activated", Q_ARG(int, 1));
        // The unanswered pick holds the command busy, which disables the GPU box.
        QTRY_VERIFY_WITH_TIMEOUT(!usable(QStringLiteral("coreGpuSelection")), 10000);
    } else {
        // The opening is still unanswered, so the page shows its connecting state.
        QVERIFY(item(QStringLiteral("coreSettingsConnecting"))->isVisible());
    }

    QSignalSpy approved(m_page, SIGNAL(leaveApproved(QVariant)));
    const QVariant route = QVariantMap{{QStringLiteral("kind"), QStringLiteral("back")}};
    // Asked now, the leave must stay pending until the error appears.
    if (leaveWhileSilent)
        QMetaObject::invokeMethod(m_page, "requestLeave", Q_ARG(QVariant, route));

    // Until the deadline passes, no control can be used and the page is not left.
    QQuickItem *error = item(QStringLiteral("coreSettingsError"));
    // Polls every 50 ms for up to 30 s; each round checks that no control is usable and no
    // approval has come. If the deadline expires, the text comparison after the loop fails.
    QDeadlineTimer deadline(30000);
    while (!error->isVisible() && !deadline.hasExpired()) {
        for (const QString &name : controls)
            QVERIFY2(!usable(name), qPrintable(name));
        QCOMPARE(approved.count(), 0);
        QTest::qWait(50);
    }
    QCOMPARE(error->property("text").toString(), QStringLiteral("Core command timed out."));
    for (const QString &name : controls)
        QVERIFY2(!usable(name), qPrintable(name));

    // In the "left after" rows the request comes only once the error is visible.
    if (!leaveWhileSilent)
        QMetaObject::invokeMethod(m_page, "requestLeave", Q_ARG(QVariant, route));
    // Exactly one approval, whichever order the leave and the timeout came in.
    QVERIFY(approved.count() == 1 || approved.wait(20000));
    QCOMPARE(approved.count(), 1);
    // Leaving also ends the client's session with the core.
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->client->active(), 20000);
}

QTEST_MAIN(tst_CoreSettingsEndToEnd)
#include "tst_coresettingsendtoend.moc"
