// The player-card editor through the client: what each card command puts on the wire (read back
// from the mock core's record), the draft's refusals, the document map, the automatic clone names,
// the guards, and the raw SLE4442 export with its refusals, a link into the state folder and a full
// disk.
#include "gamecoretestsupport.h"
#include "hostplatform.h"
#include "platform/writesignals.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTranslator>

#include <limits>
#include <sys/resource.h>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

// The game every tools session in this file opens; cards created by these tests belong to it.
const QString kGame = QStringLiteral("igspc.rf5-m102cn");
// The capabilities the mock core announces unless a test passes its own; exportGuards drops the
// raw-export entry to see export refused.
const QByteArray kCardCapabilities = "cards.editor:2,cards.delete:1,cards.raw-export:1";

// A tools session with the mock core keeping cards, and what reached it.
struct CardSession : ClientFixture {
    // The capability list reaches the mock core through the fixture's environment at construction,
    // so it must be chosen here, before open() starts the core.
    explicit CardSession(const QByteArray &capabilities = kCardCapabilities)
        : ClientFixture({{"ORVANEL_MOCK_CAPABILITIES", capabilities}})
    {
        // The mock core writes every frame it receives to this file; requests() reads it back, so
        // it has to be set before open() starts the core.
        environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(record()));
        // Sets the snapshot poll to an hour (3600 × 1000 ms), far past any wait in these tests.
        setTimings([](GameCoreClient::Timings &timings) { timings.snapshotPollMs = 3600 * 1000; });
    }

    // Kept inside the fixture's own folder, so each session has a record of its own.
    QString record() const { return folder("record.jsonl"); }

    // The wait for ready runs only if openTools accepted the call, and it gives up after 20 s.
    bool open()
    {
        return client->openTools(kGame) && QTest::qWaitFor([this] { return client->ready(); }, 20000);
    }

    // Runs a command and waits for its answer; the answer's success, or false when none came.
    bool answered(const std::function<bool()> &command)
    {
        // The spy is attached before the command runs, so an answer that arrives while the command
        // is still returning is not missed.
        QSignalSpy finished(client.get(), &GameCoreClient::commandFinished);
        // A command the client refuses at once counts as unanswered; the spy is then never waited
        // on.
        if (!command())
            return false;
        // The success flag is the second argument of the last commandFinished seen; a timeout
        // after 10 s also yields false.
        return finished.wait(10000) && finished.last().at(1).toBool();
    }

    // A new card, and its id.
    QString createCard(int slot = 0)
    {
        // Attached before the command so the cardCreated that comes with the answer is caught;
        // createCard gives no result of its own, so the lambda always reports it as sent.
        QSignalSpy created(client.get(), &GameCoreClient::cardCreated);
        if (!answered([&] {
                client->createCard(slot);
                return true;
            }))
            return {};
        // The id is the second argument of the last cardCreated (the first is the slot); an answer
        // without one yields an empty id, which callers check.
        return created.isEmpty() ? QString() : created.last().at(1).toString();
    }

    // Opening is one command: true only when the core answered it with success.
    bool openCard(const QString &id)
    {
        return answered([&] { return client->openCard(id); });
    }

    // The requests of this operation that reached the core, in order.
    QList<GameRequest> requests(GameRequest::Operation operation) const
    {
        // The whole record is read on every call, so callers can count requests before and after a
        // command to see whether exactly one more arrived.
        QList<GameRequest> found;
        for (const protocol::Envelope &frame : recordedFrames(record())) {
            if (frame.has_game_request() && frame.game_request().operation() == operation)
                found.append(frame.game_request());
        }
        // Returned in the order the core received them, so last() is the newest of that operation.
        return found;
    }
};

// A request with what every request carries taken out: only the command's own fields remain.
std::string ownFields(GameRequest request)
{
    // The request is taken by value, so the caller's copy keeps these fields; clearing the four
    // shared fields on both sides lets two requests be compared by the command's fields alone.
    request.clear_operation();
    request.clear_game_id();
    request.clear_snapshot_revision();
    request.clear_native_session();
    // Comparing the serialized bytes makes any extra, missing or different field show up as a
    // mismatch.
    return request.SerializeAsString();
}

// Builds one draft field edit; the id is always set, while an invalid value leaves out "value"
// entirely, which is how the "missing value" row is made.
QVariantMap edit(const char *id, const QVariant &value, const QVariantMap &more = {})
{
    // Starting from `more` lets a row add keys such as "area" and "field"; "id" and "value" are
    // written after them and win.
    QVariantMap map = more;
    map.insert(QStringLiteral("id"), QString::fromLatin1(id));
    if (value.isValid())
        map.insert(QStringLiteral("value"), value);
    return map;
}

// A document field with only an id and a value, used for the summaries in documentMap.
protocol::CardEditorField field(const char *id, quint64 value)
{
    protocol::CardEditorField entry;
    entry.set_id(id);
    entry.set_value(value);
    return entry;
}

} // namespace

// Most tests drive the client against the mock core; cloneNames, cloneNamesRunOut and guards use
// an unwired client whose core end is read frame by frame, and documentMap calls the mapping
// directly.
class tst_GameCoreCards : public QObject
{
    Q_OBJECT

    std::unique_ptr<CardSession> shared; // one core for the tables of drafts
    // The card the shared session created; drafts and saveAndPreview both reopen it, so they act
    // on the same card and each reads its view afresh.
    QString sharedCard;

private slots:
    // A failing check here stops the whole run, since every drafts row and saveAndPreview need
    // this core and card.
    void initTestCase()
    {
        shared = std::make_unique<CardSession>();
        QVERIFY(shared->open());
        sharedCard = shared->createCard();
        QVERIFY(!sharedCard.isEmpty());
    }

    // Ends the shared session after the last test, before the test application goes away.
    void cleanupTestCase() { shared.reset(); }

    // What a save or preview sends for a draft; a value that is not a whole number refuses the
    // draft with its message and sends nothing at all.
    void drafts_data()
    {
        // True for a preview, false for a save; each picks the operation counted and checked in
        // drafts.
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QVariantMap>("draft");
        QTest::addColumn<QString>("refusal"); // empty: sent
        // Kept as serialized bytes so a request can sit in a data table; drafts parses them back.
        QTest::addColumn<QByteArray>("expected"); // what the request carries besides card and view
        const QString notANumber = QStringLiteral("Enter a non-negative whole number.");
        // Wraps edits into a draft of the shape {"fields": [...]}.
        const auto fields = [](std::initializer_list<QVariant> list) { return QVariantMap{{"fields", QVariantList(list)}}; };
        // Builds the expected request by filling an empty GameRequest; drafts then adds card and
        // view itself.
        const auto sent = [](const std::function<void(GameRequest &)> &fill) {
            GameRequest request;
            fill(request);
            return QByteArray::fromStdString(request.SerializeAsString());
        };

        // An empty draft sends a request with nothing but the card and its view.
        QTest::newRow("empty draft: card and view only") << false << QVariantMap() << "" << sent([](GameRequest &) {});
        // The expected request has its label set to an empty string, not left untouched.
        QTest::newRow("empty label goes as present") << false << QVariantMap{{"label", ""}} << ""
                                                     << sent([](GameRequest &r) { r.set_card_label(""); });
        QTest::newRow("label, name and texts") << false
                                               << QVariantMap{{"label", "Alice"}, {"playerName", "AL"}, {"texts", QStringList{"a", "b"}}}
                                               << "" << sent([](GameRequest &r) {
                                                      r.set_card_label("Alice");
                                                      r.set_player_name("AL");
                                                      r.add_card_texts("a");
                                                      r.add_card_texts("b");
                                                  });
        // The text of the largest 64-bit value parses in full; without "area" and "field" keys the
        // edit carries only value and control id.
        QTest::newRow("largest 64-bit value, no area or field")
            << false << fields({edit("score", "18446744073709551615")}) << "" << sent([](GameRequest &r) {
                   protocol::CardFieldEdit *e = r.add_field_edits();
                   e->set_value(std::numeric_limits<quint64>::max());
                   e->set_control_id("score");
               });
        // A number (2) and a text ("7") are both taken as values; the non-numeric area "x" is
        // dropped, so the second edit carries only value 7 and its control id.
        QTest::newRow("edits in order, area and field, a number")
            << true << fields({edit("level", 2, {{"area", 1}, {"field", 2}}), edit("credits", "7", {{"area", "x"}})}) << ""
            << sent([](GameRequest &r) {
                   protocol::CardFieldEdit *e = r.add_field_edits();
                   e->set_area(1);
                   e->set_field(2);
                   e->set_value(2);
                   e->set_control_id("level");
                   e = r.add_field_edits();
                   e->set_value(7);
                   e->set_control_id("credits");
               });
        // Each bad value follows a good edit ("score" 5), so the rows show that one bad value
        // refuses the whole draft. "18446744073709551616" is one more than the largest 64-bit
        // value.
        for (const auto &[name, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"negative", "-1"},
                 {"fraction", "1.5"},
                 {"number and letter", "12a"},
                 {"empty text", ""},
                 {"missing value", QVariant()},
                 {"past 64 bits", "18446744073709551616"},
                 {"fractional number", 1.5}}) {
            // Seven bad values, each for a save and a preview: fourteen rows, all expecting the
            // same message and no bytes.
            for (const bool preview : {false, true}) {
                QTest::addRow("%s (%s)", name, preview ? "preview" : "save")
                    << preview << fields({edit("score", 5), edit("credits", value)}) << notANumber << QByteArray();
            }
        }
    }

    // Runs each row against the shared card: a refused draft must leave no trace on the wire, an
    // accepted one must add exactly one request with exactly the expected fields.
    void drafts()
    {
        QFETCH(bool, preview);
        QFETCH(QVariantMap, draft);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, expected);
        CardSession &session = *shared;
        GameCoreClient &client = *session.client;
        // Reopened on each row so the view below is the card's current one, even after earlier
        // rows saved it.
        QVERIFY(session.openCard(sharedCard));
        // The view number the client holds for the open card; an accepted draft must carry it.
        const quint64 view = session.probe->cardEditorDocument().view();
        const GameRequest::Operation operation = preview ? GameRequest::CARD_PREVIEW : GameRequest::CARD_SAVE;
        // Counted before submitting, so a refused row can show no request of this operation was
        // added.
        const qsizetype before = session.requests(operation).size();
        // An unchanged last command id shows the refusal happened before any command was numbered.
        const quint64 commandsBefore = session.probe->lastCommandId();
        // A refusal must still emit changed, so the error text reaches whoever shows it.
        QSignalSpy changed(&client, &GameCoreClient::changed);

        const auto submit = [&] { return preview ? client.previewCard(draft) : client.saveCard(draft); };
        if (!refusal.isEmpty()) {
            QVERIFY(!submit());
            QCOMPARE(client.error(), refusal);
            QVERIFY(changed.count() > 0);
            QCOMPARE(session.probe->lastCommandId(), commandsBefore);
            QCOMPARE(session.requests(operation).size(), before);
            // Clears the message on the probe so the next row on the shared client starts with no
            // error.
            session.probe->errorText().clear();
            return;
        }
        QVERIFY(session.answered(submit));
        const QList<GameRequest> requests = session.requests(operation);
        // Exactly one more request of this operation, the one this row sent.
        QCOMPARE(requests.size(), before + 1);
        GameRequest expectedRequest;
        // The expected bytes are parsed back and given the card and view the client must have
        // added.
        QVERIFY(expectedRequest.ParseFromString(expected.toStdString()));
        expectedRequest.set_card(sharedCard.toStdString());
        expectedRequest.set_card_view(view);
        // Both sides have the common fields stripped; the remaining bytes must match exactly.
        QCOMPARE(QByteArray::fromStdString(ownFields(requests.last())), QByteArray::fromStdString(ownFields(expectedRequest)));
    }

    // The saved document replaces the open one; a preview comes as its own map and leaves the open
    // document as it was.
    void saveAndPreview()
    {
        // Shares the card with drafts, so labels and values from earlier rows may be on it; only
        // differences and round trips are checked.
        CardSession &session = *shared;
        GameCoreClient &client = *session.client;
        QVERIFY(session.openCard(sharedCard));
        // Remembered so the restore at the end can be seen to bring this label back.
        const QString labelBefore = client.cardDocument().value("label").toString();
        QSignalSpy documentChanged(&client, &GameCoreClient::cardDocumentChanged);
        QVERIFY(session.answered([&] {
            return client.saveCard({{"label", "Saved"}, {"fields", QVariantList{edit("score", "41")}}});
        }));
        // A save replaces the open document: exactly one cardDocumentChanged.
        QCOMPARE(documentChanged.count(), 1);
        const QVariantMap saved = client.cardDocument();
        QCOMPARE(saved.value("label").toString(), QStringLiteral("Saved"));
        // After a save the document reports an earlier version, which restoreCard brings back
        // below.
        QVERIFY(saved.value("hasPrevious").toBool());
        QCOMPARE(saved.value("fields").toList().first().toMap().value("value"), QVariant(QStringLiteral("41")));

        QSignalSpy preview(&client, &GameCoreClient::cardPreviewReady);
        QVERIFY(session.answered([&] { return client.previewCard({{"fields", QVariantList{edit("score", "99")}}}); }));
        QCOMPARE(preview.count(), 1);
        // Still one: a preview arrives through cardPreviewReady and does not touch the open
        // document.
        QCOMPARE(documentChanged.count(), 1);
        const QVariantMap previewed = preview.first().first().toMap();
        // The preview map has the same keys as a saved document, so the card pages can read
        // either.
        QCOMPARE(previewed.keys(), saved.keys());
        QCOMPARE(previewed.value("fields").toList().first().toMap().value("value"), QVariant(QStringLiteral("99")));
        QCOMPARE(client.cardDocument(), saved);

        // Restore brings the version before the save back.
        QVERIFY(session.answered([&] { return client.restoreCard(); }));
        QCOMPARE(client.cardDocument().value("label").toString(), labelBefore);
        const GameRequest restore = session.requests(GameRequest::CARD_RESTORE).last();
        QCOMPARE(restore.card(), sharedCard.toStdString());
        // The restore request carries the view of the saved document; the map holds the view as
        // decimal text, hence stoull.
        QCOMPARE(restore.card_view(), std::stoull(saved.value("view").toString().toStdString()));
    }

    // Create, clone (automatically named after the label), delete, each with exactly its fields.
    void createCloneDelete()
    {
        // A session of its own, since it counts the cards in the snapshot.
        CardSession session;
        GameCoreClient &client = *session.client;
        QVERIFY(session.open());
        QSignalSpy created(&client, &GameCoreClient::cardCreated);
        const QString first = session.createCard(2);
        QCOMPARE(created.count(), 1);
        // cardCreated carries the slot first, then the new id.
        QCOMPARE(created.first(), (QVariantList{2, first}));
        GameRequest create;
        create.set_slot(2);
        QCOMPARE(ownFields(session.requests(GameRequest::CREATE_CARD).last()), ownFields(create));
        QVERIFY(!session.createCard().isEmpty());
        // Called without a slot, createCard sends slot 0.
        QCOMPARE(session.requests(GameRequest::CREATE_CARD).last().slot(), 0u);

        QVERIFY(session.openCard(first));
        QCOMPARE(ownFields(session.requests(GameRequest::CARD_OPEN).last()), [&] {
            GameRequest open;
            open.set_card(first.toStdString());
            return ownFields(open);
        }());
        QVERIFY(session.answered([&] { return client.saveCard({{"label", "Alice"}}); }));
        // Read after the save, because the clone request must carry the view current at that
        // point.
        const QString aliceView = client.cardDocument().value("view").toString();
        QVERIFY(session.answered([&] { return client.cloneCardAutomatically(); }));
        GameRequest clone;
        clone.set_card(first.toStdString());
        clone.set_card_view(aliceView.toULongLong());
        // The open card is labelled "Alice", so the first free name is "Alice clone".
        clone.set_card_label("Alice clone");
        QCOMPARE(ownFields(session.requests(GameRequest::CARD_CLONE).last()), ownFields(clone));
        // The reply's document is the clone's; the snapshot lists it.
        QCOMPARE(client.cardDocument().value("label").toString(), QStringLiteral("Alice clone"));
        const QVariantList cards = client.snapshot().value("cards").toList();
        // The snapshot holds one entry besides the cards: "no card", the two created and the clone
        // make four.
        QCOMPARE(cards.size(), 4); // "no card", the two created, the clone
        QCOMPARE(cards.last().toMap().value("label").toString(), QStringLiteral("Alice clone"));
        // The open card is now the clone "Alice clone"; its stem is "Alice", "Alice clone" is
        // taken, so the next candidate "Alice clone 2" is sent.
        QVERIFY(session.answered([&] { return client.cloneCardAutomatically(); }));
        QCOMPARE(client.cardDocument().value("label").toString(), QStringLiteral("Alice clone 2"));

        // Read before deleting, since delete acts on the open document, the second clone, and
        // sends its id and view.
        const QString cloneId = client.cardDocument().value("card").toString();
        const QString cloneView = client.cardDocument().value("view").toString();
        QVERIFY(session.answered([&] { return client.deleteCard(); }));
        GameRequest removal;
        removal.set_card(cloneId.toStdString());
        removal.set_card_view(cloneView.toULongLong());
        QCOMPARE(ownFields(session.requests(GameRequest::CARD_DELETE).last()), ownFields(removal));
        // Five entries before the delete (two clones now), four after it.
        QCOMPARE(client.snapshot().value("cards").toList().size(), 4);
    }

    // The document as the card pages read it.
    void documentMap()
    {
        // No core is started; the probe calls the client's mapping from protocol document to
        // card-page map directly.
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        protocol::CardEditorDocument document;
        document.set_card("c1");
        document.add_fields()->set_id("x");
        // A document with view 0 maps to an empty map, even with a card and a field set.
        QCOMPARE(probe.cardEditorMap(document), QVariantMap()); // view 0: no document

        document.set_view(3);
        // The largest revision must come through as exact decimal text, as checked below.
        document.set_revision(std::numeric_limits<quint64>::max());
        document.add_name_alphabet("A");
        document.add_name_indices(4);
        *document.add_summaries() = field("total", 1);
        *document.add_summaries() = field("total", 2);
        *document.add_summaries() = field("other", 0);
        // Each field key below gets an edge value: largest value, a zero among the choices, an
        // area past the signed 32-bit range.
        protocol::CardEditorField *f = document.mutable_fields(0);
        f->set_value(std::numeric_limits<quint64>::max());
        f->add_choice_values(0);
        f->add_choice_values(7);
        f->set_area(4000000000u);
        document.set_raw_image(std::string(256, 'r'));
        QVariantMap map = probe.cardEditorMap(document);
        // The key counts pin the map's shape: 16 document keys, 17 per field.
        QCOMPARE(map.size(), 16);
        QCOMPARE(map.value("view"), QVariant(QStringLiteral("3")));
        QCOMPARE(map.value("revision"), QVariant(QStringLiteral("18446744073709551615")));
        // Two summaries named "total": the later value 2 wins; "other" keeps its 0.
        QCOMPARE(map.value("summaries").toMap(), (QVariantMap{{"total", "2"}, {"other", "0"}}));
        // No player name set: nameKnown is false and playerName empty; setting it to "" below
        // makes nameKnown true.
        QCOMPARE(map.value("nameKnown").toBool(), false);
        QCOMPARE(map.value("playerName").toString(), QString());
        QCOMPARE(map.value("nameIndices").toList(), QVariantList{4u});
        // A 256-byte raw image is not enough without the raw-export capability.
        QCOMPARE(map.value("canExportBin").toBool(), false); // no raw-export capability
        const QVariantMap fieldMap = map.value("fields").toList().first().toMap();
        QCOMPARE(fieldMap.size(), 17);
        QCOMPARE(fieldMap.value("value"), QVariant(QStringLiteral("18446744073709551615")));
        // An unset minimum appears as "0", in text like the other 64-bit numbers.
        QCOMPARE(fieldMap.value("minimum"), QVariant(QStringLiteral("0")));
        QCOMPARE(fieldMap.value("choiceValues").toList(), (QVariantList{"0", "7"}));
        QCOMPARE(fieldMap.value("choices").toList(), QVariantList());
        // Unlike the 64-bit values, area stays a number; 4000000000 still reads back whole.
        QCOMPARE(fieldMap.value("area").toUInt(), 4000000000u);

        // With the capability a 256-byte image allows export; one byte shorter does not.
        probe.cardRawExportCapable() = true;
        QCOMPARE(probe.cardEditorMap(document).value("canExportBin").toBool(), true);
        document.set_raw_image(std::string(255, 'r'));
        QCOMPARE(probe.cardEditorMap(document).value("canExportBin").toBool(), false);
        document.set_player_name("");
        map = probe.cardEditorMap(document);
        QCOMPARE(map.value("nameKnown").toBool(), true);
    }

    // The automatic clone name: the open card's label without a clone suffix, " clone" and from
    // the second candidate on a number, the first that no card of the snapshot carries, within 128
    // bytes of UTF-8.
    void cloneNames_data()
    {
        // Label of the open card, other labels in the snapshot, and the name the clone request
        // must carry.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << "Alice" << QStringList() << "Alice clone";
        QTest::newRow("a clone of itself") << "Alice clone" << QStringList() << "Alice clone 2";
        // A trailing clone word in any case, with a number, is taken off: stem "alice", and the
        // word is sent as "clone".
        QTest::newRow("numbered, any case") << "alice CLONE 7" << QStringList() << "alice clone";
        QTest::newRow("two taken") << "Alice" << QStringList{"Alice clone", "Alice clone 2"} << "Alice clone 3";
        // The word alone, or behind blanks only, is kept as the stem and gets " clone" added.
        QTest::newRow("the word alone") << "clone" << QStringList() << "clone clone";
        // The Chinese word with its number is taken off like the English one, leaving "卡".
        QTest::newRow("Chinese suffix") << QString::fromUtf8("卡 克隆 3") << QStringList() << QString::fromUtf8("卡 clone");
        QTest::newRow("only blanks and the word") << "  clone" << QStringList() << "  clone clone";
        // " clone" takes 6 bytes, so the stem is cut to 122 ASCII characters: 122 + 6 = 128.
        QTest::newRow("200 ASCII characters") << QString(200, u'a') << QStringList() << QString(122, u'a') + " clone";
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, a surrogate pair
        // Each emoji is 4 bytes: 30 of them plus " clone" is 126 bytes, 31 would be 130, so the
        // cut falls between whole characters.
        QTest::newRow("4-byte characters") << emoji.repeated(40) << QStringList() << emoji.repeated(30) + " clone";
        // "bbb… clone" at 122 is taken; " clone 2" needs 8 bytes, so the stem drops to 120.
        QTest::newRow("a longer number shortens the stem")
            << QString(200, u'b') << QStringList{QString(122, u'b') + " clone"} << QString(120, u'b') + " clone 2";
    }

    void cloneNames()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, others);
        QFETCH(QString, sent);
        // The client is wired to a fake core end and taken past the handshake; nothing answers, so
        // only the first frame sent is read.
        UnwiredClient wired;
        QVERIFY(wired.wire());
        wired.afterHandshake();
        GameCoreClientProbe &probe = wired.probe;
        probe.cardEditorCapable() = true;
        probe.cardEditorDocument().set_card("c1");
        probe.cardEditorDocument().set_view(5);
        probe.cardEditorDocument().set_label(label.toStdString());
        // The open card's own label is added to the snapshot, so it counts as taken like the
        // others.
        const QStringList labels = QStringList(others) << label;
        for (const QString &taken : labels)
            probe.lastSnapshot().add_cards()->set_label(taken.toStdString());

        QVERIFY(wired.client.cloneCardAutomatically());
        const std::optional<ipc::Frame> frame = wired.core.nextFrame();
        QVERIFY(frame);
        const GameRequest &request = frame->envelope.game_request();
        QCOMPARE(request.operation(), GameRequest::CARD_CLONE);
        QCOMPARE(QString::fromStdString(request.card_label()), sent);
        // Whatever the row, the sent label never exceeds 128 bytes of UTF-8.
        QVERIFY(request.card_label().size() <= 128);
        QCOMPARE(request.card_view(), quint64(5));
        // A successful naming leaves no error behind.
        QCOMPARE(wired.client.error(), QString());
    }

    // Every candidate taken: the client says so and sends nothing. The word is the translated one.
    void cloneNamesRunOut()
    {
        // With "A clone" and "A clone 2" to "A clone 99999" all in the snapshot the client finds
        // no name, so candidates go no further than 99999.
        UnwiredClient wired;
        QVERIFY(wired.wire());
        wired.afterHandshake();
        GameCoreClientProbe &probe = wired.probe;
        probe.cardEditorCapable() = true;
        probe.cardEditorDocument().set_view(5);
        probe.cardEditorDocument().set_label("A");
        probe.lastSnapshot().add_cards()->set_label("A clone");
        for (int n = 2; n <= 99999; ++n)
            probe.lastSnapshot().add_cards()->set_label("A clone " + std::to_string(n));
        // Unchanged below: the refusal numbers no command.
        const quint64 before = probe.lastCommandId();
        QVERIFY(!wired.client.cloneCardAutomatically());
        QCOMPARE(wired.client.error(), QStringLiteral("No available clone name."));
        QCOMPARE(probe.lastCommandId(), before);

        // Installed only around one call; with the catalogue loaded the label is built from the
        // translated word.
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        // Clearing the snapshot's cards makes the first candidate free again.
        probe.lastSnapshot().clear_cards();
        QVERIFY(wired.client.cloneCardAutomatically());
        // Removed before checking so later tests see the untranslated texts.
        QCoreApplication::removeTranslator(&catalogue);
        const std::optional<ipc::Frame> frame = wired.core.nextFrame();
        QVERIFY(frame);
        QCOMPARE(QString::fromStdString(frame->envelope.game_request().card_label()), QString::fromUtf8("A 克隆"));
    }

    // Each card command's guard; a refusal sends nothing and leaves the error text alone.
    void guards_data()
    {
        // One client method to call by name, a comma list of session words, and what must follow.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("sent"); // the operation, "deferred <operation>" or "nothing"
        const auto row = [](const char *call, const char *session, const char *sent) {
            QTest::addRow("%s in %s", call, session) << QString::fromLatin1(call) << QString::fromLatin1(session)
                                                    << QString::fromLatin1(sent);
        };
        // Session words: "editor", "delete" (capabilities), "card" (a document is open), "running",
        // "starting" (a start pending), "query" or "patches" outstanding, "closed" (not ready).
        row("openCard", "editor", "CARD_OPEN");
        // Without the editor capability, opening a card is refused.
        row("openCard", "", "nothing");
        row("openCard", "editor,running", "nothing");
        row("openCard", "editor,starting", "nothing");
        row("saveCard", "editor,card", "CARD_SAVE");
        row("saveCard", "editor", "nothing");
        row("saveCard", "card", "nothing");
        row("saveCard", "editor,card,running", "nothing");
        // With a query outstanding, a save is held back and sent later instead of being refused.
        row("saveCard", "editor,card,query", "deferred CARD_SAVE");
        row("cloneCard", "editor,card", "CARD_CLONE");
        row("cloneCard", "editor", "nothing");
        row("cloneCardAutomatically", "editor", "nothing");
        row("restoreCard", "editor,card", "CARD_RESTORE");
        row("restoreCard", "editor,card,running", "nothing");
        row("deleteCard", "editor,delete,card", "CARD_DELETE");
        row("deleteCard", "editor,card", "nothing");
        row("deleteCard", "delete,card", "nothing");
        row("deleteCard", "editor,delete", "nothing");
        row("deleteCard", "editor,delete,card,running", "nothing");
        row("deleteCard", "editor,delete,card,query", "deferred CARD_DELETE");
        // Outstanding patches refuse a delete outright, unlike an outstanding query.
        row("deleteCard", "editor,delete,card,patches", "nothing");
        row("deleteCard", "editor,delete,card,closed", "nothing");
        // createCard has no guard shown here: it sends even without the editor capability and
        // while running.
        row("createCard", "", "CREATE_CARD");
        row("createCard", "running", "CREATE_CARD");
    }

    void guards()
    {
        QFETCH(QString, call);
        QFETCH(QString, session);
        QFETCH(QString, sent);
        UnwiredClient wired;
        QVERIFY(wired.wire());
        GameCoreClientProbe &probe = wired.probe;
        const QStringList words = session.split(QLatin1Char(','), Qt::SkipEmptyParts);
        const auto has = [&words](const char *word) { return words.contains(QLatin1String(word)); };
        // The handshake leaves a QUERY or PATCHES request outstanding when the row asks for one;
        // -1 leaves none.
        wired.afterHandshake(has("query") ? GameRequest::QUERY : has("patches") ? GameRequest::PATCHES : -1);
        probe.cardEditorCapable() = has("editor");
        probe.cardDeleteCapable() = has("delete");
        // "closed" is the only word that marks the session as not open.
        probe.sessionOpen() = !has("closed");
        if (has("card")) {
            probe.cardEditorDocument().set_card("c1");
            probe.cardEditorDocument().set_view(4);
        }
        if (has("running"))
            probe.stateText() = QStringLiteral("Running");
        probe.startPending() = has("starting");
        // A guard refusal must leave this text unchanged, which is checked after every call.
        probe.errorText() = QStringLiteral("earlier");
        // An unchanged last command id means no command was numbered or sent.
        const quint64 before = probe.lastCommandId();

        GameCoreClient &client = wired.client;
        bool result = true;
        // createCard returns nothing, so its rows keep result true and are judged by the frame
        // sent.
        if (call == "openCard")
            result = client.openCard(QStringLiteral("c1"));
        else if (call == "saveCard")
            result = client.saveCard({});
        else if (call == "cloneCard")
            result = client.cloneCard(QStringLiteral("x"));
        else if (call == "cloneCardAutomatically")
            result = client.cloneCardAutomatically();
        else if (call == "restoreCard")
            result = client.restoreCard();
        else if (call == "deleteCard")
            result = client.deleteCard();
        else if (call == "createCard")
            client.createCard(1);
        else
            QFAIL("unknown call");

        QCOMPARE(client.error(), QStringLiteral("earlier"));
        // Refused: false, nothing numbered, nothing held back.
        if (sent == QLatin1String("nothing")) {
            QVERIFY(!result);
            QCOMPARE(probe.lastCommandId(), before);
            QVERIFY(!probe.deferredRequest());
        } else if (sent.startsWith(QLatin1String("deferred "))) {
            QVERIFY(result);
            QCOMPARE(probe.lastCommandId(), before);
            QVERIFY(probe.deferredRequest());
            QCOMPARE(QString::fromStdString(GameRequest::Operation_Name(probe.deferredRequest()->operation())), sent.mid(9));
        } else {
            QVERIFY(result);
            // Sent at once: the next frame at the fake core is of the named operation.
            const std::optional<ipc::Frame> frame = wired.core.nextFrame();
            QVERIFY(frame);
            QCOMPARE(QString::fromStdString(GameRequest::Operation_Name(frame->envelope.game_request().operation())), sent);
        }
    }

    // The raw image of the open card goes to the chosen file, byte for byte, or the export is
    // refused with its reason and nothing is written.
    void exportBin_data()
    {
        // Paths are relative to the session's folders; only "url:" rows are taken as given, so a
        // remote or empty URL can be tried.
        QTest::addColumn<QString>("target");  // below the test's folder; "url:" for a URL as given
        QTest::addColumn<QString>("card");    // "open" for the open card
        QTest::addColumn<QString>("view");    // "open" for the open view
        QTest::addColumn<QString>("refusal"); // empty: written
        const QString stale = QStringLiteral("Reopen the saved SLE4442 card before exporting.");
        const QString inside = QStringLiteral("Export outside the managed game data directory.");
        QTest::newRow("beside the state folder") << "out/card.bin" << "open" << "open" << "";
        QTest::newRow("over an older file") << "out/old.bin" << "open" << "open" << "";
        // "state2" shares its start with "state" yet is another folder, so the export is written.
        QTest::newRow("sibling state2") << "state2/card.bin" << "open" << "open" << "";
        QTest::newRow("stale view") << "out/card.bin" << "open" << "999" << stale;
        QTest::newRow("another card") << "out/card.bin" << "card-9" << "open" << stale;
        QTest::newRow("not a local file") << "url:https://example.com/card.bin" << "open" << "open"
                                          << "Choose a local BIN destination.";
        QTest::newRow("empty URL") << "url:" << "open" << "open" << "Choose a local BIN destination.";
        QTest::newRow("inside the state folder") << "state/saves/card.bin" << "open" << "open" << inside;
        QTest::newRow("the state folder itself") << "state" << "open" << "open" << inside;
        // The link made in exportBin points at the state folder, so writing through it is refused
        // like writing inside it.
        QTest::newRow("through a link into it") << "link/card.bin" << "open" << "open" << inside;
        QTest::newRow("through dot-dot into it") << "out/../state/card.bin" << "open" << "open" << inside;
        // Letter case: another folder where names are case-sensitive, the same one where not.
        QTest::newRow("another letter case") << "STATE/card.bin" << "open" << "open"
                                             << (platform::fileNameCaseSensitivity() == Qt::CaseSensitive ? "" : inside);
    }

    void exportBin()
    {
        QFETCH(QString, target);
        QFETCH(QString, card);
        QFETCH(QString, view);
        QFETCH(QString, refusal);
        CardSession session;
        GameCoreClient &client = *session.client;
        // "STATE" is created after "state", so on case-insensitive file systems both names open
        // one folder.
        for (const char *name : {"out", "state2", "state/saves", "STATE"})
            QDir(session.folders.path()).mkpath(QLatin1String(name));
        // The link target must resolve into the state folder for the "through a link" row.
        QVERIFY(QFile::link(session.folder("state"), session.folder("link")));
        // An existing file whose three bytes the "over an older file" row must replace.
        QFile old(session.folder("out/old.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QVERIFY(session.open());
        const QString id = session.createCard();
        QVERIFY(session.openCard(id));
        // Both must hold before any row, or every refusal would be the stale-card one.
        QVERIFY(client.cardDocument().value("canExportBin").toBool());
        QVERIFY(client.cardRawExportSupported());

        // Local targets become file URLs under the session's folders; "url:" rows pass the rest as
        // the URL.
        const QUrl url = target.startsWith("url:") ? QUrl(target.mid(4)) : QUrl::fromLocalFile(session.folders.path() + '/' + target);
        const QString cardArgument = card == "open" ? id : card;
        const QString viewArgument = view == "open" ? client.cardDocument().value("view").toString() : view;
        QSignalSpy changed(&client, &GameCoreClient::changed);
        const bool written = client.exportCardBin(url, cardArgument, viewArgument);
        // changed is emitted whether the export is written or refused.
        QVERIFY(changed.count() > 0);
        if (!refusal.isEmpty()) {
            QVERIFY(!written);
            QCOMPARE(client.error(), refusal);
            QCOMPARE(QDir(session.folder("state/saves")).entryList(QDir::Files), QStringList());
            // Nothing was written there but the core's own record of its state.
            QStringList stateFiles = QDir(session.folder("state")).entryList(QDir::Files);
            // The mock core keeps its own state file here; anything else in the folder would have
            // come from the export.
            stateFiles.removeAll(QStringLiteral("mock-state.json"));
            QCOMPARE(stateFiles, QStringList());
            return;
        }
        QVERIFY2(written, qPrintable(client.error()));
        QCOMPARE(client.error(), QString());
        // Compared as another tool sees the file: exactly the document's raw image.
        QFile expected(session.folder("expected.bin"));
        QVERIFY(expected.open(QIODevice::WriteOnly));
        // The expected bytes come from the raw image the client holds for the open card.
        expected.write(QByteArray::fromStdString(session.probe->cardEditorDocument().raw_image()));
        expected.close();
        QCOMPARE(expected.size(), 256);
        // An outside tool compares the two files, so the check does not rely on the client's own
        // reading.
        QProcess cmp;
        cmp.start(QStringLiteral("cmp"), {expected.fileName(), url.toLocalFile()});
        QVERIFY(cmp.waitForFinished(10000));
        // cmp exits 0 only when the files are identical.
        QCOMPARE(cmp.exitCode(), 0);
    }

    // Export needs the raw-export capability, the snapshot's permission and an idle client.
    void exportGuards()
    {
        // The raw-export capability is left out of the list, so export must be refused.
        CardSession session("cards.editor:2");
        GameCoreClient &client = *session.client;
        QVERIFY(session.open());
        const QString id = session.createCard();
        QVERIFY(session.openCard(id));
        QVERIFY(!client.cardDocument().value("canExportBin").toBool());
        QVERIFY(!client.exportCardBin(QUrl::fromLocalFile(session.folder("card.bin")), id,
                                      client.cardDocument().value("view").toString()));
        // Without the capability the refusal is the stale-card message, though card and view are
        // current.
        QCOMPARE(client.error(), QStringLiteral("Reopen the saved SLE4442 card before exporting."));
        // Nothing is created at the target.
        QVERIFY(!QFileInfo::exists(session.folder("card.bin")));
    }

    // A write that fails (here a file-size limit, as on a full disk) reports the file's own error
    // and leaves the older file as it was, with nothing beside it.
    void exportOnAFullDisk()
    {
        CardSession session;
        GameCoreClient &client = *session.client;
        QVERIFY(session.open());
        const QString id = session.createCard();
        QVERIFY(session.openCard(id));
        QDir(session.folders.path()).mkpath(QStringLiteral("out"));
        QFile old(session.folder("out/card.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();

        // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; this is
        // called first so the export can come back with an error.
        platform::reportWriteSignalsAsErrors();
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        // 100 bytes is less than the 256-byte image, so the write cannot finish.
        limited.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool written = client.exportCardBin(QUrl::fromLocalFile(old.fileName()), id,
                                                  client.cardDocument().value("view").toString());
        // The limit is put back right after the export, before any check that could end the test
        // early.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);

        QVERIFY(!written);
        QVERIFY(!client.error().isEmpty());
        // The error must come from the failed write, not from the card guard.
        QVERIFY(client.error() != QStringLiteral("Reopen the saved SLE4442 card before exporting."));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        // Hidden files are listed too, so a leftover file beside card.bin would show up.
        QCOMPARE(QDir(session.folder("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"card.bin"});
    }

    // The card texts are in the Chinese catalogue under the client's context.
    void messagesAreTranslated()
    {
        // Every text must differ from its English original once the catalogue is installed, which
        // shows it is present under GameCoreClient's context.
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QVERIFY(QCoreApplication::installTranslator(&catalogue));
        for (const char *text : {"Enter a non-negative whole number.", "No available clone name.",
                                 "Reopen the saved SLE4442 card before exporting.", "Choose a local BIN destination.",
                                 "Export outside the managed game data directory.", "Cannot create private catalog directory."})
            QVERIFY2(GameCoreClient::tr(text) != QLatin1String(text), text);
        // Removed so the translator does not outlive this test.
        QCoreApplication::removeTranslator(&catalogue);
    }
};

// Builds main: it creates the application object that installTranslator needs and runs the tests.
QTEST_MAIN(tst_GameCoreCards)
#include "tst_gamecorecards.moc"
