// What a core answers for external content is outside input: only a well-formed identity of the
// asked system passes, whatever the bytes.
#include "packages/contentidentity.h"

#include "packagetestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace orvanel::packages;

namespace {

// A well-formed identity for "konami-viper"; each rejected row below changes exactly one part of
// it, so each row tests a single defect.
const QJsonObject kIdentity{{"formatVersion", 1},     {"source", "external"}, {"systemId", "konami-viper"},
                            {"gameId", "viper.abc"},  {"nativeGameId", "abc"}, {"mediaKey", "disk:1"},
                            {"media", "/media/abc.img"}, {"coreId", "orvanel.viper"}};

// Copies kIdentity, then removes key when value is Undefined or sets it otherwise, and returns
// compact JSON bytes; identityWith("mediaKey", QJsonValue::Null) keeps the key with a null value.
QByteArray identityWith(const QString &key, const QJsonValue &value)
{
    QJsonObject identity = kIdentity;
    if (value.isUndefined())
        identity.remove(key);
    else
        identity.insert(key, value);
    return QJsonDocument(identity).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_ContentIdentity : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("accepted");

        // An unknown member such as "name" does not cause a refusal.
        QTest::newRow("an identity") << identityWith("name", "A game") << true;
        QTest::newRow("members beyond the known ones") << identityWith("extra", QJsonObject{{"a", 1}}) << true;
        // The double 1.0 must pass like the integer 1.
        QTest::newRow("format 1.0") << identityWith("formatVersion", 1.0) << true;
        QTest::newRow("not JSON") << QByteArray("identity: abc") << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("a list") << QByteArray("[{\"gameId\":\"viper.abc\"}]") << false;
        QTest::newRow("a text") << QByteArray("\"viper.abc\"") << false;
        // Two compact objects back to back: a valid first object does not save an answer with more
        // after it.
        QTest::newRow("two objects") << identityWith("name", "x") + identityWith("name", "y") << false;
        QTest::newRow("format 2") << identityWith("formatVersion", 2) << false;
        // The text "1" is refused, so the version is not converted from a string.
        QTest::newRow("format as text") << identityWith("formatVersion", "1") << false;
        QTest::newRow("no format") << identityWith("formatVersion", QJsonValue::Undefined) << false;
        QTest::newRow("source package") << identityWith("source", "package") << false;
        QTest::newRow("another system") << identityWith("systemId", "igspc") << false;
        QTest::newRow("empty game id") << identityWith("gameId", "") << false;
        QTest::newRow("game id as a number") << identityWith("gameId", 7) << false;
        QTest::newRow("no native game id") << identityWith("nativeGameId", QJsonValue::Undefined) << false;
        QTest::newRow("empty media key") << identityWith("mediaKey", "") << false;
        // A null media key is refused just like an empty one.
        QTest::newRow("media key null") << identityWith("mediaKey", QJsonValue::Null) << false;
        // Invalid UTF-8 cannot be written through a QString, so the bytes are swapped in
        // afterwards; "AB" occurs only in the name value.
        QByteArray invalid = identityWith("name", "AB");
        invalid.replace("AB", "\xff\xfe");
        QTest::newRow("bytes that are not UTF-8") << invalid << false;
        // 5000 nested arrays: never an object, and this must be refused like any other bad answer.
        QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
        QTest::newRow("deep nesting") << deep << false;
    }

    void check()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, accepted);
        QJsonObject identity;
        // failureWithKind gives an empty string when nothing was thrown, so accepted rows expect
        // the empty string.
        QCOMPARE(testkit::failureWithKind([&] { identity = checkContentIdentity(answer, "konami-viper"); }),
                 accepted ? QString() : QStringLiteral("Error: Core returned an invalid content identity"));
        if (accepted)
            QCOMPARE(identity, QJsonDocument::fromJson(answer).object()); // kept as it came
    }

    void contentPathBySystem()
    {
        const QJsonObject both{{"workDirectory", "/games/abc"}, {"media", "/media/abc.img"}};
        // The choice follows the system: igspc uses workDirectory and konami-viper uses media.
        QCOMPARE(contentPathFor(both, "igspc"), QString("/games/abc"));
        QCOMPARE(contentPathFor(both, "konami-viper"), QString("/media/abc.img"));
        QJsonObject igspc = both;
        igspc.insert("systemId", "igspc");
        // contentPath reads the system from the object's own systemId.
        QCOMPARE(contentPath(igspc), QString("/games/abc"));
        QCOMPARE(contentPath(kIdentity), QString("/media/abc.img"));
        // An igspc object without workDirectory gives an empty path and does not fall back to
        // media.
        QCOMPARE(contentPathFor(QJsonObject{{"media", "/m"}}, "igspc"), QString());
    }

    void registrationsOfADocument_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QStringList>("games");
        QTest::newRow("no document") << QJsonObject() << QStringList();
        // keys() comes back sorted, so "b" inserted first still appears after "a".
        QTest::newRow("games") << QJsonObject{{"formatVersion", 1}, {"games", QJsonObject{{"b", kIdentity}, {"a", kIdentity}}}}
                               << QStringList{"a", "b"};
        // games must be an object; a list or text gives no registrations and no error.
        QTest::newRow("games as a list") << QJsonObject{{"games", QJsonArray{kIdentity}}} << QStringList();
        QTest::newRow("games as text") << QJsonObject{{"games", "a"}} << QStringList();
    }

    void registrationsOfADocument()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QStringList, games);
        QCOMPARE(externalGames(document).keys(), games);
    }
};

QTEST_GUILESS_MAIN(tst_ContentIdentity)
#include "tst_contentidentity.moc"
