/*
 * Checks, row by row, how feed texts pick a language. languageCandidates turns a locale into an
 * ordered list of tags. localizedText reads either a plain JSON string or a per-language object
 * through those tags. localizedGameInformation applies the same choice field by field to a game
 * information map. Each data function fills a Qt data-driven table, and the slot of the same name
 * fetches its columns and compares one call's result with the expected value.
 */
#include "feed/localizedgameinformation.h"
#include "feed/localizedtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orvanel;

namespace {

// Wrapping the text in brackets lets the parser take a bare scalar such as 7 or null as element 0
// of an array, so rows can hand localizedText any JSON value.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return document.array().at(0);
}

} // namespace

// Picking the language of feed texts and game information: the candidates of a locale, the
// case-blind match of language tags, and where the fallback ends.
class tst_LocalizedText : public QObject
{
    Q_OBJECT

private slots:
    void candidates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("candidates");
        // Underscores become dashes, then one subtag at a time is cut from the end: zh-Hant-TW,
        // zh-Hant, zh. en is appended last as the final fallback.
        QTest::newRow("script and region") << "zh_Hant_TW" << QStringList{"zh-Hant-TW", "zh-Hant", "zh", "en"};
        QTest::newRow("english region") << "en_GB" << QStringList{"en-GB", "en"};
        // The appended en is left out when a candidate already equals it regardless of case, as EN
        // does here. In en_GB the en comes from cutting, not from a second append.
        QTest::newRow("english in capitals") << "EN" << QStringList{"EN"};
        QTest::newRow("empty") << "" << QStringList{"en"};
        // The first candidate keeps its trailing dash, and cutting at that dash leaves de.
        QTest::newRow("a trailing dash stops") << "de-" << QStringList{"de-", "de", "en"};
        // Nothing stands before the dash, so no shorter tag is formed and only en follows.
        QTest::newRow("nothing before the dash") << "-x" << QStringList{"-x", "en"};
    }

    void candidates()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, candidates);
        QCOMPARE(feed::languageCandidates(locale), candidates);
    }

    void text_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("null");
        QTest::newRow("a string serves every locale") << R"("plain")" << "zh_CN" << "plain" << false;
        QTest::newRow("pt_BR falls back to pt") << R"({"en": "A", "pt": "B"})" << "pt_BR" << "B" << false;
        QTest::newRow("fr falls back to en") << R"({"en": "A", "pt": "B"})" << "fr" << "A" << false;
        // A null QString, not just an empty one, marks that no tag matched; the null column tells
        // the two apart.
        QTest::newRow("no candidate matches") << R"({"de": "x"})" << "fr" << "" << true;
        QTest::newRow("tags match in any case") << R"({"EN": "x"})" << "en" << "x" << false;
        QTest::newRow("the most specific tag wins") << R"({"zh": "A", "zh-CN": "B"})" << "zh_CN" << "B" << false;
        // de matches a number. The result is empty but not null, and en is never consulted, so a
        // matching key ends the search even when its value is no string.
        QTest::newRow("a matching key without text ends the search")
            << R"({"de": 5, "en": "x"})" << "de" << "" << false;
        // EN and en both match en when case is ignored. The expected upper follows QJsonObject's
        // sorted key order, where capitals sort before lowercase letters.
        QTest::newRow("the lowest of two keys matching in case")
            << R"({"EN": "upper", "en": "lower"})" << "en" << "upper" << false;
        QTest::newRow("a number is no text") << "7" << "en" << "" << true;
        QTest::newRow("null is no text") << "null" << "en" << "" << true;
    }

    void text()
    {
        QFETCH(QString, value);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, null);
        const QString result = feed::localizedText(json(value.toUtf8().constData()), locale);
        QCOMPARE(result, text);
        // Checked separately because QString equality treats a null and an empty string as equal.
        QCOMPARE(result.isNull(), null);
    }

    void gameInformation_data()
    {
        QTest::addColumn<QString>("information");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const char *const translated = R"({"manufacturer": "IGS", "year": 2008, "summary": "Plain",
            "locales": {"en": {"summary": "English", "genre": "Rhythm"},
                        "zh-CN": {"summary": "中文", "genre": null}}})";
        // The summary comes from the zh-CN block, but genre is null there, so genre falls to en.
        // Manufacturer and year pass through from the top level.
        QTest::newRow("zh_CN reads its own block, then falls back per field")
            << translated << "zh_CN" << R"({"genre": "Rhythm", "manufacturer": "IGS", "summary": "中文", "year": 2008})";
        QTest::newRow("zh-TW has no block and reads en")
            << translated << "zh-TW" << R"({"genre": "Rhythm", "manufacturer": "IGS", "summary": "English", "year": 2008})";
        QTest::newRow("EN matches the en block")
            << translated << "EN" << R"({"genre": "Rhythm", "manufacturer": "IGS", "summary": "English", "year": 2008})";
        // When every block has null, the top-level summary is used.
        QTest::newRow("a null value in every block falls to the top level")
            << R"({"summary": "Top", "locales": {"fr": {"summary": null}, "en": {"summary": null}}})" << "fr"
            << R"({"summary": "Top"})";
        // Title, banner, clearFields and the locale block's note do not appear in the result,
        // while players, dumpCredits and yearByRegion are copied unchanged.
        QTest::newRow("only the seven fields are kept")
            << R"({"title": "x", "banner": "b.png", "players": {"localMax": 2}, "dumpCredits": [{"name": "A"}],
                  "yearByRegion": {"ja": 2001}, "clearFields": ["genre"], "locales": {"en": {"note": "n"}}})"
            << "en" << R"({"dumpCredits": [{"name": "A"}], "players": {"localMax": 2}, "yearByRegion": {"ja": 2001}})";
        // A null top-level value is dropped rather than copied as null.
        QTest::newRow("a null top-level value stays absent") << R"({"genre": null})" << "en" << "{}";
        QTest::newRow("an empty locale reads en")
            << R"({"locales": {"en": {"genre": "Racing"}}})" << "" << R"({"genre": "Racing"})";
    }

    void gameInformation()
    {
        QFETCH(QString, information);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Rows are written as JSON text and turned into the QVariantMap that
        // localizedGameInformation takes. The isEmpty check catches a row whose JSON failed to
        // parse.
        const QVariantMap input = QJsonDocument::fromJson(information.toUtf8()).object().toVariantMap();
        QVERIFY(!input.isEmpty());
        const QVariantMap result = localizedGameInformation(input, locale);
        // Both sides are compared as QJsonObject, so the expected map can be written as JSON text.
        QCOMPARE(QJsonObject::fromVariantMap(result), QJsonDocument::fromJson(expected.toUtf8()).object());
    }
};

QTEST_GUILESS_MAIN(tst_LocalizedText)
#include "tst_localizedtext.moc"
