#include "cardpreviewchanges.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanel;

// A game core client as the card editor sees it: its card document and its preview signal.
class FakeCardClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap cardDocument MEMBER document)
public:
    QVariantMap document;
signals:
    void cardPreviewReady(const QVariantMap &document);
};

// Which records of a preview the card editor is handed: those that differ from the records it
// shows, unless the two lists are not of the same ids in the same order.
class tst_CardPreviewChanges : public QObject
{
    Q_OBJECT

private slots:
    void changes_data();
    void changes();
    void followsWhatTheEditorShows();
    void largeCardPreviewsInTurn();
};

namespace {

QVariantMap record(const QVariant &id, const QString &value, const QVariantMap &more = {})
{
    QVariantMap result = more;
    if (id.isValid())
        result.insert(QStringLiteral("id"), id);
    result.insert(QStringLiteral("value"), value);
    return result;
}

QVariantMap preview(const QVariantList &fields)
{
    return {{QStringLiteral("card"), QStringLiteral("card-1")}, {QStringLiteral("fields"), fields},
            {QStringLiteral("summaries"), QVariantMap{{QStringLiteral("total"), QStringLiteral("9")}}}};
}

} // namespace

void tst_CardPreviewChanges::changes_data()
{
    QTest::addColumn<QVariantList>("shown");
    QTest::addColumn<QVariantList>("fields");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QVariantList>("handed"); // the records handed on
    QTest::addColumn<QVariantList>("positions");

    const QVariantList three{record("a", "1"), record("b", "2"), record("c", "3")};
    QTest::newRow("one value changed") << three << QVariantList{record("a", "1"), record("b", "7"), record("c", "3")}
                                       << true << QVariantList{record("b", "7")} << QVariantList{1};
    QTest::newRow("a key added, a nested list changed")
        << QVariantList{record("a", "1", {{"choices", QVariantList{"x"}}}), record("b", "2")}
        << QVariantList{record("a", "1", {{"choices", QVariantList{"y"}}}), record("b", "2", {{"help", "h"}})} << true
        << QVariantList{record("a", "1", {{"choices", QVariantList{"y"}}}), record("b", "2", {{"help", "h"}})}
        << QVariantList{0, 1};
    QTest::newRow("nothing changed") << three << three << true << QVariantList{} << QVariantList{};
    QTest::newRow("ids in another order") << three << QVariantList{record("b", "2"), record("a", "1"), record("c", "3")}
                                          << false << QVariantList{} << QVariantList{};
    QTest::newRow("a record more") << three << (QVariantList(three) << record("d", "4")) << false << QVariantList{}
                                   << QVariantList{};
    QTest::newRow("nothing shown") << QVariantList{} << three << false << QVariantList{} << QVariantList{};
    QTest::newRow("no fields") << three << QVariantList{} << false << QVariantList{} << QVariantList{};
    QTest::newRow("records without ids")
        << QVariantList{record({}, "1"), record("b", "2")} << QVariantList{record({}, "5"), record("b", "2")} << true
        << QVariantList{record({}, "5")} << QVariantList{0};
}

void tst_CardPreviewChanges::changes()
{
    QFETCH(QVariantList, shown);
    QFETCH(QVariantList, fields);
    QFETCH(bool, partial);
    QFETCH(QVariantList, handed);
    QFETCH(QVariantList, positions);

    bool reduced = !partial;
    const QVariantMap result = CardPreviewChanges::changes(preview(fields), shown, &reduced);
    QCOMPARE(reduced, partial);
    QCOMPARE(result.value("card"), QVariant("card-1"));
    QCOMPARE(result.value("summaries"), preview({}).value("summaries"));
    if (partial) {
        QCOMPARE(result.value("fields").toList(), handed);
        QCOMPARE(result.value("fieldPositions").toList(), positions);
    } else {
        QCOMPARE(result, preview(fields));
    }
}

// The records compared with are the saved card's, the last preview taken, or none; a preview
// the editor did not take leaves them as they were.
void tst_CardPreviewChanges::followsWhatTheEditorShows()
{
    FakeCardClient client;
    client.document = preview({record("a", "1"), record("b", "2")});
    CardPreviewChanges changes;
    QSignalSpy arrived(&changes, &CardPreviewChanges::previewArrived);
    changes.setClient(&client);

    changes.showSaved();
    emit client.cardPreviewReady(preview({record("a", "1"), record("b", "5")}));
    QCOMPARE(arrived.count(), 1);
    QVERIFY(arrived.at(0).at(1).toBool());
    QCOMPARE(arrived.at(0).at(0).toMap().value("fields").toList(), (QVariantList{record("b", "5")}));
    QCOMPARE(changes.previewFields(), (QVariantList{record("a", "1"), record("b", "5")}));

    // Not taken: the next preview is still compared with the saved card.
    emit client.cardPreviewReady(preview({record("a", "3"), record("b", "5")}));
    QCOMPARE(arrived.at(1).at(0).toMap().value("fieldPositions").toList(), (QVariantList{0, 1}));
    changes.showPreview();
    emit client.cardPreviewReady(preview({record("a", "3"), record("b", "6")}));
    QCOMPARE(arrived.at(2).at(0).toMap().value("fieldPositions").toList(), QVariantList{1});

    changes.showNothing();
    emit client.cardPreviewReady(preview({record("a", "3"), record("b", "6")}));
    QVERIFY(!arrived.at(3).at(1).toBool());
    QCOMPARE(arrived.at(3).at(0).toMap().value("fields").toList().size(), 2);

    // Another client: nothing from the first one any more.
    FakeCardClient other;
    changes.setClient(&other);
    emit client.cardPreviewReady(preview({}));
    QCOMPARE(arrived.count(), 4);
}

// A card of a thousand records, previewed again and again: each preview taken lets go of the
// records shown before it, and every next preview is still
// compared with the records of the last one taken.
void tst_CardPreviewChanges::largeCardPreviewsInTurn()
{
    auto card = [](int changed, const QString &value) {
        QVariantList fields;
        for (int i = 0; i < 1000; ++i)
            fields << record(QStringLiteral("f%1").arg(i), i == changed ? value : QString::number(i));
        return fields;
    };
    FakeCardClient client;
    client.document = preview(card(-1, {}));
    CardPreviewChanges changes;
    QSignalSpy arrived(&changes, &CardPreviewChanges::previewArrived);
    changes.setClient(&client);
    changes.showSaved();
    for (int round = 0; round < 20; ++round) {
        emit client.cardPreviewReady(preview(card(round, QStringLiteral("v%1").arg(round))));
        const QVariantMap handed = arrived.last().at(0).toMap();
        QVERIFY(arrived.last().at(1).toBool());
        // The record changed in this round, and the one changed in the last round back as it was.
        const QVariantList positions = round == 0 ? QVariantList{0} : QVariantList{round - 1, round};
        QCOMPARE(handed.value("fieldPositions").toList(), positions);
        changes.showPreview();
        QCOMPARE(changes.previewFields().size(), 1000);
        QCOMPARE(changes.previewFields().at(round).toMap().value("value").toString(), QStringLiteral("v%1").arg(round));
    }
}

QTEST_GUILESS_MAIN(tst_CardPreviewChanges)
#include "tst_cardpreviewchanges.moc"
