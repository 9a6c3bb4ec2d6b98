// Catalogue validation through the client and the mock core: when a validation starts (and when it
// only waits), what the core is given with and without reused answers, the entries and the ids the
// client keeps, an answer made stale meanwhile, the failures with their texts and log lines, and a
// private folder that cannot be written.
#include "catalogreuse.h"
#include "gamecoretestsupport.h"
#include "platform/writesignals.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSignalSpy>

#include <sys/resource.h>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

// The game id that waitsForTheCore passes to openTools, used exactly as written.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");
// Sixty-four hex characters, the length of a hex SHA-256 digest. The fixture gives it both to
// setCorePackage and to the core entry of every catalogue that publish writes, so the two always
// agree.
const QString kCoreDigest = QString(64, u'c');

// The information lines the client logs, while the object lives.
class LogCapture
{
public:
    // Each capture starts with an empty list. The list is static and shared, so it holds only the
    // lines logged since the latest capture was constructed.
    LogCapture()
    {
        lines().clear();
        // The previous handler is kept only so the destructor can put it back. handle never
        // forwards to it, so captured messages are not printed while the capture lives.
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    // A function-local static, so the plain function pointer installed as the message handler can
    // reach the list without an instance.
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
    // The prefix is inserted into a regular expression unescaped. It therefore matches literally
    // only while it has no special characters, as is true of every prefix passed in this file.
    QStringList starting(const QString &prefix) const { return lines().filter(QRegularExpression('^' + prefix)); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Keeps only qInfo output in the "default" category, which is the category of calls made
        // without a named logging category. Every other message is dropped.
        if (type == QtInfoMsg && QByteArray(context.category) == "default")
            lines().append(message);
    }
    QtMessageHandler previous = nullptr;
};

// A client whose mock core validates the games published in its work folder, with a document store
// of its own for the reuse cache.
struct CatalogFixture : ClientFixture {
    // The behaviour string reaches the mock core through ORVANEL_MOCK_BEHAVIOUR. The failures test
    // passes its own string, with refusal flags added.
    explicit CatalogFixture(const QByteArray &behaviour = "info-no-service-init")
        : ClientFixture({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}})
    {
        // The config root is a fresh temporary folder for each fixture. Reuse answers therefore
        // never carry over between tests, and they vanish when the QTemporaryDir is destroyed.
        environment.set("ORVANEL_CONFIG_ROOT", QFile::encodeName(config.path()));
        // The mock core appends one JSON line for each event to this file. starts and
        // catalogRequests read their counts back from it.
        environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(folder("record.jsonl")));
        client->setCorePackage(QStringLiteral("core"), QStringLiteral("1.0.0"), kCoreDigest);
    }

    // A game package folder and its entry in "installed-games.json".
    QJsonObject game(const QString &native, const QJsonObject &browser = {})
    {
        // Each game lives in its own folder under "games", named after its native id.
        const QString root = folder("games") + '/' + native;
        QDir().mkpath(root);
        // The manifestDigest below is computed over these exact bytes, so the digest in the entry
        // matches the file on disk.
        const QByteArray manifest = "{\"game\":\"" + native.toUtf8() + "\"}";
        QFile file(root + "/manifest.json");
        file.open(QIODevice::WriteOnly);
        file.write(manifest);
        // This is a copy, because replace changes the string in place and native is const. For
        // example, "game_b" becomes "igspc.game-b".
        QString id = native;
        return QJsonObject{{"gameId", "igspc." + id.replace('_', '-')},
                           {"nativeGameId", native},
                           {"packageRoot", root},
                           {"manifestDigest", QString::fromLatin1(QCryptographicHash::hash(manifest, QCryptographicHash::Sha256).toHex())},
                           {"source", "package"},
                           {"title", "Title of " + native},
                           {"browser", browser},
                           {"inputSupported", true}};
    }

    // Truncates any earlier catalogue, so each call fully replaces the published games. The
    // "other" member lets tests check that a private copy keeps unknown top-level members.
    void publish(const QJsonArray &games)
    {
        QFile file(folder("work") + "/installed-games.json");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QJsonDocument(QJsonObject{{"formatVersion", 1},
                                             {"core", QJsonObject{{"manifestDigest", kCoreDigest}}},
                                             {"games", games},
                                             {"other", "kept"}})
                       .toJson());
    }

    // Asks for a validation and waits for its end; the catalogues received meanwhile.
    QList<QVariantList> validate()
    {
        // The spy is created before refreshCatalog, so emissions made during the call and
        // emissions made later are both counted.
        QSignalSpy received(client.get(), &GameCoreClient::catalogReceived);
        client->refreshCatalog();
        // Waits up to 20 s for both the validation flag and the process to end. On a timeout the
        // list comes back empty, which the callers' size checks then report.
        if (!QTest::qWaitFor([this] { return !probe->catalogValidating() && !client->processRunning(); }, 20000))
            return {};
        QList<QVariantList> lists;
        // The first argument of each emission is the catalogue list.
        for (const QList<QVariant> &arguments : received)
            lists.append(arguments.first().toList());
        return lists;
    }

    QList<QJsonObject> starts() const
    {
        QList<QJsonObject> found;
        // Every process start is recorded, including the descriptor probes. The filter below keeps
        // only the real core starts.
        for (const QJsonObject &line : recordLines(folder("record.jsonl"))) {
            // Core processes only, not the probes that read its descriptor.
            if (line.value("event").toString() == "start"
                && !line.value("arguments").toArray().contains(QJsonValue("--orvanel-core-info")))
                found.append(line);
        }
        return found;
    }

    int catalogRequests() const
    {
        int count = 0;
        // A bool is added as 1 or 0, so only frames whose game request is CATALOG are counted.
        for (const protocol::Envelope &frame : recordedFrames(folder("record.jsonl")))
            count += frame.game_request().operation() == GameRequest::CATALOG;
        return count;
    }

    // Destroyed with the fixture, which removes the reuse store along with it.
    QTemporaryDir config;
};

// Keeps the order of the list, so the tests can check the order of the catalogue as well as its
// content.
QStringList idsOf(const QVariantList &games)
{
    QStringList ids;
    for (const QVariant &game : games)
        ids << game.toMap().value("id").toString();
    return ids;
}

// The underscore in the fixed id should come out as a hyphen behind the system prefix. The gallery
// "[1]" is not a JSON object, and entries expects it to turn into an empty map.
protocol::InstalledGame installed(const std::string &browser, bool nativeSettings, bool offline)
{
    protocol::InstalledGame game;
    game.set_id("sd1_m112cn");
    game.set_title("Title");
    game.set_browser_metadata(browser);
    game.set_gallery_metadata("[1]");
    game.set_native_settings_supported(nativeSettings);
    game.set_offline_display_supported(offline);
    return game;
}

} // namespace

// Each slot builds its own client or fixture, so no state is shared between slots.
class tst_GameCoreCatalog : public QObject
{
    Q_OBJECT

private slots:
    // Nothing to validate with: no core, a client shutting down, a validation already running.
    void refreshDoesNothing_data()
    {
        // One row for each reason a refresh must return without doing anything.
        QTest::addColumn<QString>("situation");
        QTest::newRow("not configured") << "unconfigured";
        QTest::newRow("shutting down") << "shutting down";
        QTest::newRow("validating") << "validating";
    }

    void refreshDoesNothing()
    {
        QFETCH(QString, situation);
        // A bare client with no fixture. No core can start here, because the refresh is expected
        // to return early.
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        // The path given to configure is never used; configuring only removes the "unconfigured"
        // reason, so the other rows test their own reason alone.
        if (situation != "unconfigured")
            client.configure(QStringLiteral("/cores/x"), {}, {}, {}, true, QStringLiteral("igspc"));
        // The probe's accessors return references, so assigning to them sets the client's internal
        // flags directly.
        probe.shuttingDown() = situation == "shutting down";
        probe.catalogValidating() = situation == "validating";
        QSignalSpy state(&client, &GameCoreClient::catalogStateChanged);
        QSignalSpy changed(&client, &GameCoreClient::changed);
        client.refreshCatalog();
        // Lets any queued work run, so that a deferred start would show up in the spies below.
        QCoreApplication::processEvents();
        QCOMPARE(state.count(), 0);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!probe.catalogRefreshPending());
        // An ongoing validation is left as it was, neither cleared nor restarted.
        QCOMPARE(probe.catalogValidating(), situation == "validating");
    }

    // Without reuse the core reads the published catalogue itself; the entries carry the 15 keys,
    // and the ids join those the client already knew.
    void validatesThePublishedCatalogue()
    {
        CatalogFixture fixture;
        GameCoreClient &client = *fixture.client;
        // game_b is published first and is the only game with a mediaKey. This checks both that
        // the core's order is kept and that media keys are recorded only where they exist.
        fixture.publish({fixture.game("game_b", {{"mediaKey", "media-b"}}), fixture.game("game_a")});
        // Ids the client already knew, seeded here to show that the results are merged in rather
        // than replacing what was there.
        fixture.probe->nativeGameIds().insert(QStringLiteral("igspc.old"), QStringLiteral("old"));
        fixture.probe->catalogMediaKeys().insert(QStringLiteral("igspc.old"), QStringLiteral("media-old"));
        // Created after setup, so only the lines logged by the validation are captured.
        LogCapture log;
        QSignalSpy state(&client, &GameCoreClient::catalogStateChanged);
        QSignalSpy closed(&client, &GameCoreClient::closed);

        const QList<QVariantList> received = fixture.validate();
        QCOMPARE(received.size(), 1);
        QCOMPARE(idsOf(received.first()), (QStringList{"igspc.game-b", "igspc.game-a"})); // the core's order
        for (const QVariant &entry : received.first())
            QCOMPARE(entry.toMap().size(), 15);
        QCOMPARE(received.first().first().toMap().value("title").toString(), QStringLiteral("Title of game_b"));
        QCOMPARE(state.count(), 3); // asked for, started, ended
        QCOMPARE(client.catalogErrorText(), QString());
        // The core process ends once the catalogue is in, which emits closed exactly once.
        QCOMPARE(closed.count(), 1);
        // Without reuse no private folder is made, and the core works in the published work folder
        // directly.
        QVERIFY(!fixture.probe->catalogDirectory());
        QCOMPARE(fixture.starts().size(), 1);
        const QJsonObject environment = fixture.starts().first().value("environment").toObject();
        QCOMPARE(environment.value("ORVANEL_GAME_WORK").toString(), fixture.folder("work"));
        QCOMPARE(fixture.catalogRequests(), 1);

        // game_a has no mediaKey, so it gets an id mapping but no media key, while the seeded
        // igspc.old entries stay.
        QCOMPARE(fixture.probe->nativeGameIds(),
                 (QHash<QString, QString>{{"igspc.old", "old"}, {"igspc.game-a", "game_a"}, {"igspc.game-b", "game_b"}}));
        QCOMPARE(fixture.probe->catalogMediaKeys(),
                 (QHash<QString, QString>{{"igspc.old", "media-old"}, {"igspc.game-b", "media-b"}}));
        QCOMPARE(log.starting("Catalog reuse"), QStringList()); // no reuse, no reuse line
        const QStringList finished = log.starting("Catalog validation igspc completed ");
        QCOMPARE(finished.size(), 1);
        // A successful run ends with the duration in ms followed by a trailing space and no
        // further text. In the failures test, the error text follows that space.
        QVERIFY2(QRegularExpression("^Catalog validation igspc completed \\d+ ms $").match(finished.first()).hasMatch(),
                 qPrintable(finished.first()));
    }

    // With reuse: the first run asks the core about every game and keeps the answers; the next one
    // starts no core and gives exactly the kept entries; a new game goes to the core alone, in a
    // private copy of the catalogue that the core gets as its work folder.
    void reusesEarlierAnswers_data()
    {
        // When the folders are shared, the core's package folder must also move to the private
        // copy.
        QTest::addColumn<bool>("sharedFolder"); // the package folder is the work folder
        QTest::newRow("separate package folder") << false;
        QTest::newRow("package folder is the work folder") << true;
    }

    void reusesEarlierAnswers()
    {
        QFETCH(bool, sharedFolder);
        CatalogFixture fixture;
        GameCoreClient &client = *fixture.client;
        // Reconfigures with "work" as both the package folder and the work folder, and "state" as
        // the state folder.
        if (sharedFolder)
            client.configure(mocktest::mockCorePath(), fixture.folder("work"), fixture.folder("work"),
                             fixture.folder("state"), true, QStringLiteral("igspc"));
        // The core package is given again after configure in both rows, so both validate against
        // the same digest.
        client.setCorePackage(QStringLiteral("core"), QStringLiteral("1.0.0"), kCoreDigest);
        // The reuse store starts empty, so the first run has nothing cached and sends both games
        // to the core.
        client.setCatalogReuseEnabled(true);
        // The first and second entries are kept, so republishing them later gives identical
        // entries and digests that still match the cache.
        const QJsonObject first = fixture.game("game_a"), second = fixture.game("game_b");
        fixture.publish({first, second});
        LogCapture log;

        const QList<QVariantList> validated = fixture.validate();
        QCOMPARE(validated.size(), 1);
        QCOMPARE(idsOf(validated.first()), (QStringList{"igspc.game-a", "igspc.game-b"}));
        QCOMPARE(fixture.starts().size(), 1);
        QCOMPARE(log.starting("Catalog reuse"), QStringList{"Catalog reuse igspc 0 cached, 2 require core validation"});

        // Everything kept: no core, the kept entries on a later turn, and closed.
        QSignalSpy closed(&client, &GameCoreClient::closed);
        QSignalSpy received(&client, &GameCoreClient::catalogReceived);
        // With every game cached, no core is needed, but the catalogue is still delivered on a
        // later turn of the event loop rather than during the call.
        client.refreshCatalog();
        QCOMPARE(received.count(), 0); // not during the call
        QTRY_COMPARE(received.count(), 1);
        // The cached entries are exactly the list that the core produced before.
        QCOMPARE(received.first().first().toList(), validated.first());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!client.processRunning());
        // Still a single start, the one from the first validation.
        QCOMPARE(fixture.starts().size(), 1);
        QCOMPARE(client.catalogErrorText(), QString());
        QCOMPARE(log.starting("Catalog reuse").last(), QStringLiteral("Catalog reuse igspc 2 cached, 0 require core validation"));

        // One new game: only it goes to the core, through a private folder.
        fixture.publish({first, second, fixture.game("game_c")});
        // Clears the spy so that only the catalogue of the three-game run is counted.
        received.clear();
        // The deadline starts with the core's process, after its probe.
        int deadline = -1;
        // The largest deadline seen on any changed emission is kept. The deadline is expected to
        // reach 120000 ms only once the core process itself has started.
        const QMetaObject::Connection watch = connect(&client, &GameCoreClient::changed, this, [&] {
            deadline = qMax(deadline, fixture.probe->deadlineMs());
        });
        client.refreshCatalog();
        // The private folder already exists when refreshCatalog returns, so it is created and
        // written during the call.
        QVERIFY(fixture.probe->catalogDirectory());
        const QString privateFolder = fixture.probe->catalogDirectory()->path();
        QVERIFY2(QFileInfo(privateFolder).fileName().startsWith("orvanel-catalog-"), qPrintable(privateFolder));
        // Compared with the canonical temp path, so a temp folder reached through a symlink still
        // matches.
        QCOMPARE(QFileInfo(privateFolder).absolutePath(), QDir(QDir::tempPath()).canonicalPath());
        QTRY_COMPARE_WITH_TIMEOUT(deadline, 120000, 20000);
        disconnect(watch);
        QFile written(privateFolder + "/installed-games.json");
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // A newline would mean indented JSON, so its absence shows the private catalogue is
        // written compactly.
        QVERIFY(!bytes.contains('\n')); // compact
        const QJsonObject request = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(request.value("other").toString(), QStringLiteral("kept"));
        // Only the game without a cached answer goes into the private catalogue.
        QCOMPARE(request.value("games").toArray(), QJsonArray{fixture.game("game_c")});
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 20000);
        // The cached answers and the new one are merged in the order a, b, c.
        QCOMPARE(idsOf(received.first().first().toList()), (QStringList{"igspc.game-a", "igspc.game-b", "igspc.game-c"}));
        QCOMPARE(log.starting("Catalog reuse").last(), QStringLiteral("Catalog reuse igspc 2 cached, 1 require core validation"));

        QCOMPARE(fixture.starts().size(), 2);
        const QJsonObject environment = fixture.starts().last().value("environment").toObject();
        QCOMPARE(environment.value("ORVANEL_GAME_WORK").toString(), privateFolder);
        QCOMPARE(environment.value("ORVANEL_GAME_PACKAGE").toString(),
                 sharedFolder ? privateFolder : fixture.folder("package"));
        QTRY_VERIFY(!client.processRunning());
    }

    // The reuse document changes while the core validates: its answer is dropped and a new
    // validation follows once the core has gone; only that one's catalogue arrives.
    void staleAnswerValidatesAgain()
    {
        CatalogFixture fixture;
        GameCoreClient &client = *fixture.client;
        client.setCatalogReuseEnabled(true);
        fixture.publish({fixture.game("game_a")});
        bool invalidated = false;
        // After the reuse state was read, before the core answers.
        connect(&client, &GameCoreClient::changed, this, [&] {
            // Fires once, at the first change where the validation is running and the core is up,
            // which falls after the reuse state was read and before the core's answer arrives.
            if (!invalidated && fixture.probe->catalogValidating() && client.processRunning()) {
                invalidated = true;
                CatalogReuse::invalidate(QStringLiteral("igspc"), QString());
            }
        });
        QSignalSpy received(&client, &GameCoreClient::catalogReceived);
        client.refreshCatalog();
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 20000);
        QVERIFY(invalidated);
        // Two catalog requests and two starts: the first answer is discarded and a second core
        // validates again.
        QCOMPARE(fixture.catalogRequests(), 2);
        QCOMPARE(fixture.starts().size(), 2);
        QCOMPARE(idsOf(received.first().first().toList()), QStringList{"igspc.game-a"});
        QTRY_VERIFY(!client.processRunning());
        // One more turn of the event loop, to show that the dropped answer never arrives late.
        QCoreApplication::processEvents();
        QCOMPARE(received.count(), 1);
    }

    // A core running a session keeps the validation waiting until it has gone; maintenance keeps
    // it waiting until it is switched off, and then it starts on the next turn.
    void waitsForTheCore()
    {
        CatalogFixture fixture;
        GameCoreClient &client = *fixture.client;
        fixture.publish({fixture.game("game_a")});
        // Opens a session so that a core is already running when the refresh is asked for.
        QVERIFY(client.openTools(kGame));
        QTRY_VERIFY_WITH_TIMEOUT(client.ready(), 20000);
        QSignalSpy received(&client, &GameCoreClient::catalogReceived);
        client.refreshCatalog();
        // The refresh is recorded as pending but not started while the session core runs.
        QVERIFY(fixture.probe->catalogRefreshPending());
        QVERIFY(!fixture.probe->catalogValidating());
        // Leaving the tools lets the session core go, and the pending validation then starts by
        // itself.
        client.leaveTools();
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 20000);
        // Only the validation's core was sent a catalog request, not the session core.
        QCOMPARE(fixture.catalogRequests(), 1);
        QTRY_VERIFY(!client.processRunning());

        QSignalSpy changed(&client, &GameCoreClient::changed);
        client.setMaintenance(true);
        QVERIFY(client.maintenance());
        // Switching maintenance on emits changed exactly once.
        QCOMPARE(changed.count(), 1);
        client.refreshCatalog();
        // While maintenance is on, a refresh only becomes pending.
        QVERIFY(fixture.probe->catalogRefreshPending());
        QVERIFY(!fixture.probe->catalogValidating());
        QVERIFY(!client.openTools(kGame)); // the core is held
        client.leaveTools();
        client.setMaintenance(false);
        // Switching maintenance off does not start the validation during the call; it starts on a
        // later turn.
        QVERIFY(!fixture.probe->catalogValidating()); // not during the call
        QTRY_VERIFY(fixture.probe->catalogValidating());
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 20000);
    }

    // The entry of one installed game, with the two flags older cores only imply.
    void entries_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QByteArray>("browser");
        QTest::addColumn<bool>("nativeSettings"); // InstalledGame field 13
        QTest::addColumn<bool>("offline");        // field 14
        QTest::addColumn<bool>("expectedSettings");
        QTest::addColumn<bool>("expectedOffline");
        // Rows with a flag set expect it passed through. With both flags clear, settings are
        // expected when the metadata has selected.configurations or executionBackendSupported is
        // true, and offline display only for the sd1 family on igspc.
        QTest::newRow("both flags set") << "igspc" << QByteArray("{}") << true << true << true << true;
        QTest::newRow("metadata not an object") << "igspc" << QByteArray("[1]") << true << false << true << false;
        // Metadata that does not parse as JSON gives no derived flags.
        QTest::newRow("metadata not JSON") << "igspc" << QByteArray("{") << false << false << false << false;
        QTest::newRow("configurations selected") << "igspc" << QByteArray(R"({"selected":{"configurations":[]}})") << false
                                                 << false << true << false;
        QTest::newRow("selection without configurations")
            << "igspc" << QByteArray(R"({"selected":{},"executionBackendSupported":true})") << false << false << true << false;
        QTest::newRow("selection of other members")
            << "igspc" << QByteArray(R"({"selected":{"boards":2,"region":"CN"},"executionBackendSupported":true})") << false
            << false << true << false;
        // A selection without configurations counts only when executionBackendSupported is true.
        QTest::newRow("selection of other members, no backend")
            << "igspc" << QByteArray(R"({"selected":{"boards":2},"executionBackendSupported":false})") << false << false
            << false << false;
        QTest::newRow("execution backend") << "igspc" << QByteArray(R"({"executionBackendSupported":true})") << false
                                           << false << true << false;
        QTest::newRow("SD1 family on igspc") << "igspc" << QByteArray(R"({"family":"sd1"})") << false << false << false << true;
        QTest::newRow("SD1 family elsewhere") << "konami-viper" << QByteArray(R"({"family":"sd1"})") << false << false << false
                                              << false;
    }

    void entries()
    {
        QFETCH(QString, system);
        QFETCH(QByteArray, browser);
        QFETCH(bool, nativeSettings);
        QFETCH(bool, offline);
        QFETCH(bool, expectedSettings);
        QFETCH(bool, expectedOffline);
        GameCoreClient client;
        // Only the system matters here, because it becomes the prefix of the entry id.
        client.configure({}, {}, {}, {}, true, system);
        GameCoreClientProbe probe{client};
        // Converts one core answer directly, with no process involved.
        const QVariantMap entry = probe.catalogEntry(installed(browser.toStdString(), nativeSettings, offline));
        // QVariantMap keeps its keys sorted, so the order is alphabetical. This is the same 15-key
        // set that validatesThePublishedCatalogue counts.
        QCOMPARE(entry.keys(), (QStringList{"browser", "cardsSupported", "compatibility", "description", "error", "gallery",
                                            "id", "inputSupported", "nativeGameId", "nativeSettingsSupported",
                                            "offlineDisplaySupported", "patchesSupported", "region", "title", "version"}));
        QCOMPARE(entry.value("id").toString(), system + QStringLiteral(".sd1-m112cn"));
        QCOMPARE(entry.value("nativeGameId").toString(), QStringLiteral("sd1_m112cn"));
        QCOMPARE(entry.value("gallery").toMap(), QVariantMap());
        // The browser member is expected to be a map even for the rows whose metadata is not a
        // JSON object or does not parse.
        QCOMPARE(entry.value("browser").typeId(), QMetaType::QVariantMap);
        QCOMPARE(entry.value("nativeSettingsSupported").toBool(), expectedSettings);
        QCOMPARE(entry.value("offlineDisplaySupported").toBool(), expectedOffline);
    }

    // A validation that fails: its text for the catalogue, a log line, no catalogue.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("error");
        // The old-style behaviour. Some rows append refusal flags to it.
        const QByteArray old = "info-no-service-init";
        // A CATALOG reply with INVALID_STATE status and no message, serialized and base64-encoded
        // for the script. The client's generic text is expected for it.
        const QByteArray failed = [] {
            protocol::Envelope envelope;
            envelope.mutable_game_reply()->set_operation(GameRequest::CATALOG);
            envelope.mutable_game_reply()->set_status(protocol::ServiceResult::INVALID_STATE);
            return QByteArray::fromStdString(envelope.SerializeAsString()).toBase64();
        }();
        // The same reply carrying a message, which the client is expected to show verbatim.
        const QByteArray refused = [] {
            protocol::Envelope envelope;
            envelope.mutable_game_reply()->set_operation(GameRequest::CATALOG);
            envelope.mutable_game_reply()->set_status(protocol::ServiceResult::INVALID_STATE);
            envelope.mutable_game_reply()->set_message("Catalogue refused");
            return QByteArray::fromStdString(envelope.SerializeAsString()).toBase64();
        }();
        // Builds a script that maps the CATALOG operation to a list of steps whose reply is the
        // given base64 envelope.
        const auto replaced = [](const QByteArray &reply) {
            return QJsonDocument(QJsonObject{{"CATALOG", QJsonArray{QJsonObject{{"reply", QString::fromLatin1(reply)}}}}})
                .toJson(QJsonDocument::Compact);
        };
        QTest::newRow("failed without a message") << old << replaced(failed) << "Core catalog validation failed.";
        QTest::newRow("failed with a message") << old << replaced(refused) << "Catalogue refused";
        QTest::newRow("refused by flag, without a message")
            << old + ",refuse-empty:CATALOG" << QByteArray("{}") << "Core catalog validation failed.";
        QTest::newRow("hello refused without a message")
            << old + ",refuse-empty:HELLO" << QByteArray("{}") << "The core refused the connection.";
        // Without info-no-service-init, the refusals of HELLO and INITIALIZE are checked through
        // the service path.
        QTest::newRow("hello of a service refused without a message")
            << QByteArray("refuse-empty:HELLO") << QByteArray("{}") << "The core refused the connection.";
        QTest::newRow("service set-up refused without a message")
            << QByteArray("refuse-empty:INITIALIZE") << QByteArray("{}") << "Core initialization failed.";
        // No reply and no events, then the core exits with code 3. The expected text includes that
        // code.
        QTest::newRow("the core exits first")
            << old << QJsonDocument(QJsonObject{{"CATALOG", QJsonArray{QJsonObject{{"reply", QJsonValue::Null},
                                                                            {"events", QJsonArray()},
                                                                            {"then", "exit:3"}}}}})
                   .toJson(QJsonDocument::Compact)
            << "Core exited unexpectedly (3).";
    }

    void failures()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(QByteArray, script);
        QFETCH(QString, error);
        CatalogFixture fixture(behaviour);
        QFile file(fixture.folder("script.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Wraps the row's operations in a format-1 script document.
        file.write("{\"formatVersion\":1,\"operations\":" + script + "}");
        file.close();
        // Set on the fixture environment, like the behaviour, so the core started by validate runs
        // this script.
        fixture.environment.set("ORVANEL_MOCK_SCRIPT", QFile::encodeName(file.fileName()));
        fixture.publish({fixture.game("game_a")});
        LogCapture log;
        const QList<QVariantList> received = fixture.validate();
        // A failed validation emits no catalogue at all.
        QCOMPARE(received.size(), 0);
        QCOMPARE(fixture.client->catalogErrorText(), error);
        const QStringList lines = log.starting("Catalog validation igspc failed ");
        QCOMPARE(lines.size(), 1);
        // The log line ends with " ms " followed by the same text that catalogErrorText returns.
        QVERIFY2(lines.first().endsWith(" ms " + error), qPrintable(lines.first()));
        // The error stays until the next refresh clears it.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.client->catalogErrorText(), error);
        // Removes the script, so that the next refresh runs the plain mock.
        fixture.environment.set("ORVANEL_MOCK_SCRIPT", QByteArray());
        QSignalSpy state(fixture.client.get(), &GameCoreClient::catalogStateChanged);
        fixture.client->refreshCatalog();
        // The error is cleared during the refreshCatalog call itself.
        QCOMPARE(fixture.client->catalogErrorText(), QString());
        QVERIFY(state.count() >= 1);
        // Waits for the retried validation to finish, so no core outlives the test.
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.probe->catalogValidating() && !fixture.client->processRunning(), 20000);
    }

    // The private catalogue cannot be written (a file-size limit, as on a full disk, or a
    // temporary folder that does not exist): the validation ends with its message, no core is
    // started and no folder is made anywhere else.
    void privateFolderCannotBeWritten_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("file size limit") << "limit";
        QTest::newRow("temporary folder missing") << "missing";
    }

    void privateFolderCannotBeWritten()
    {
        QFETCH(QString, why);
        CatalogFixture fixture;
        GameCoreClient &client = *fixture.client;
        // With reuse on, the second run needs a private catalogue that holds only the uncached
        // game.
        client.setCatalogReuseEnabled(true);
        QJsonArray games;
        games.append(fixture.game("game_a"));
        fixture.publish(games);
        // The first validation caches game_a, so the later refresh has to write a private
        // catalogue for game_b alone.
        QCOMPARE(fixture.validate().size(), 1);
        QJsonObject large = fixture.game("game_b");
        // 4096 padding characters push the private catalogue well past the 1024-byte limit set
        // below.
        large.insert("padding", QString(4096, u'p'));
        games.append(large);
        fixture.publish(games);

        if (why == QLatin1String("limit")) {
            // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. This
            // call is made before the limit is lowered.
            platform::reportWriteSignalsAsErrors();
            rlimit saved{};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit limited = saved;
            // Only the soft limit is lowered, to 1024 bytes, so the saved limit can be restored
            // afterwards.
            limited.rlim_cur = 1024;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
            // The limit covers just this call, which writes the private folder before returning.
            // It is restored at once so the test's own writes are unaffected.
            client.refreshCatalog();
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        } else {
            // Relative to the working folder and to the root, where a folder might land instead.
            const QStringList elsewhere{QDir::currentPath(), QDir::rootPath()};
            const auto strays = [&elsewhere] {
                QStringList found;
                for (const QString &folder : elsewhere)
                    found += QDir(folder).entryList({QStringLiteral("orvanel-catalog-*")}, QDir::Dirs | QDir::Hidden);
                return found;
            };
            // A snapshot taken first, so that folders left over from earlier runs are not counted
            // as new.
            const QStringList before = strays();
            const QByteArray previous = qgetenv("TMPDIR");
            // QDir::tempPath follows TMPDIR on Unix, so the private folder is aimed at a folder
            // that does not exist.
            qputenv("TMPDIR", QFile::encodeName(fixture.folder("no-such-folder")));
            client.refreshCatalog();
            // An empty previous value is treated as unset and removed, not restored as an empty
            // variable.
            if (previous.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", previous);
            QCOMPARE(strays(), before);
        }

        // Both rows expect the same message.
        QCOMPARE(client.catalogErrorText(), QStringLiteral("Cannot create private catalog directory."));
        QVERIFY(!fixture.probe->catalogValidating());
        QVERIFY(!fixture.probe->catalogDirectory());
        QVERIFY(!client.processRunning());
        // Only the start from the first, successful validation is recorded.
        QCOMPARE(fixture.starts().size(), 1);
    }
};

// Supplies main, which creates the application object and runs each private slot in turn.
QTEST_MAIN(tst_GameCoreCatalog)
#include "tst_gamecorecatalog.moc"
