/*
 * Tests how settings are stored per scope. The data-driven slots call the pure helpers directly:
 * scope id sanitizing, document key building and applying one override to a JSON object. The later
 * slots run SettingsModel and FrontendDocumentStore against a FreshConfigRoot and inspect the
 * stored rows through the sqlite helper. Together they show that the document key uses the
 * sanitized id while the document keeps the raw one. They also show that unknown members survive a
 * write, and that unreadable rows or oversized keys fail without changing what is stored.
 */
#include "frontenddocumentstore.h"
#include "settingsmodel.h"
#include "settingsscopedocument.h"
#include "settingstestsupport.h"

#include <QTest>

namespace scope = orvanel::settingsscope;
using orvanel::SettingsModel;

class tst_SettingsScopeDocument : public QObject
{
    Q_OBJECT

private slots:
    void sanitize_data()
    {
        QTest::addColumn<QString>("scopeId");
        QTest::addColumn<QString>("expected");
        // ASCII letters, digits, '.', '-' and '_' pass through unchanged.
        QTest::newRow("allowed ASCII kept") << "igspc.Game-1_x" << "igspc.Game-1_x";
        // Each rejected character becomes exactly one '_'; runs are not collapsed, so "/ " becomes
        // "__".
        QTest::newRow("slash and space replaced each") << "igspc.name/ x" << "igspc.name__x";
        // Dots are allowed and stay, but every slash is replaced, so the result can no longer
        // climb directories as a path.
        QTest::newRow("path traversal defused") << "../../etc" << ".._.._etc";
        QTest::newRow("ASCII punctuation replaced") << "a:b*c?\"<>|\\" << "a_b_c______";
        QTest::newRow("control characters replaced") << QString::fromUtf16(u"a\tb\u007f") << "a_b_";
        // Letters outside ASCII are kept, as are numbers such as superscript two in the rows
        // below.
        QTest::newRow("non-ASCII letter kept") << QString::fromUtf16(u"jeu-\u00e9t\u00e9") << QString::fromUtf16(u"jeu-\u00e9t\u00e9");
        QTest::newRow("CJK letters kept") << QString::fromUtf16(u"\u65e5\u672c") << QString::fromUtf16(u"\u65e5\u672c");
        QTest::newRow("non-ASCII number kept") << QString::fromUtf16(u"x\u00b2") << QString::fromUtf16(u"x\u00b2");
        // The no-break space is neither a letter nor a number, so it is replaced like an ASCII
        // space.
        QTest::newRow("non-ASCII space replaced") << QString::fromUtf16(u"a\u00a0b") << "a_b";
        QTest::newRow("combining mark replaced") << QString::fromUtf16(u"e\u0301") << "e_";
        // Sanitizing works per UTF-16 code unit, so an emoji's surrogate pair becomes two
        // underscores.
        QTest::newRow("outside the BMP becomes two") << QString::fromUtf16(u"a\U0001F600b") << "a__b";
        QTest::newRow("empty stays empty") << QString() << QString();
    }

    void sanitize()
    {
        QFETCH(QString, scopeId);
        QFETCH(QString, expected);
        QCOMPARE(scope::sanitizeScopeId(scopeId), expected);
    }

    void documentKey_data()
    {
        QTest::addColumn<QString>("scopeName");
        QTest::addColumn<QString>("scopeId");
        QTest::addColumn<QString>("expected");
        // The global scope has no id, so its key is the prefix plus an empty id and ends with the
        // slash.
        QTest::newRow("global ends with the slash") << "global" << "" << "settings/global/";
        QTest::newRow("system") << "system" << "igspc" << "settings/system/igspc";
        // The key uses the sanitized id: "igspc.name/ x" becomes "igspc.name__x", with the dot
        // kept.
        QTest::newRow("game keeps the dot") << "game" << "igspc.name/ x" << "settings/game/igspc.name__x";
    }

    void documentKey()
    {
        QFETCH(QString, scopeName);
        QFETCH(QString, scopeId);
        QFETCH(QString, expected);
        QCOMPARE(SettingsModel::documentKey(scopeName, scopeId), expected);
    }

    void applyOverride_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("scopeName");
        QTest::addColumn<QString>("scopeId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QByteArray>("after");

        // The stored scopeId keeps the raw "igspc.x y"; only the key is sanitized. A missing
        // revision starts at 1.
        QTest::newRow("first change of a game scope")
            << QByteArray("{}") << "game" << "igspc.x y" << "video.vsync" << QVariant(false) << false
            << QByteArray(R"({"formatVersion":1,"scope":"game","scopeId":"igspc.x y","revision":1,"overrides":{"video.vsync":false}})");
        QTest::newRow("global scope never gets a scope id")
            << QByteArray("{}") << "global" << "" << "audio.volume" << QVariant(0.5) << false
            << QByteArray(R"({"formatVersion":1,"scope":"global","revision":1,"overrides":{"audio.volume":0.5}})");
        // An integral revision goes up by one (41 to 42) and the earlier overrides stay.
        QTest::newRow("revision counts on")
            << QByteArray(R"({"revision":41,"overrides":{"a":1}})") << "global" << "" << "b" << QVariant("x") << false
            << QByteArray(R"({"formatVersion":1,"scope":"global","revision":42,"overrides":{"a":1,"b":"x"}})");
        // Only a whole number counts as a revision; 2.5 here and the text "7" below both restart
        // at 1.
        QTest::newRow("fractional revision restarts")
            << QByteArray(R"({"revision":2.5})") << "global" << "" << "a" << QVariant(1) << false
            << QByteArray(R"({"formatVersion":1,"scope":"global","revision":1,"overrides":{"a":1}})");
        QTest::newRow("text revision restarts")
            << QByteArray(R"({"revision":"7"})") << "global" << "" << "a" << QVariant(1) << false
            << QByteArray(R"({"formatVersion":1,"scope":"global","revision":1,"overrides":{"a":1}})");
        QTest::newRow("an earlier value is replaced")
            << QByteArray(R"({"revision":1,"overrides":{"a":1}})") << "global" << "" << "a" << QVariant(2) << false
            << QByteArray(R"({"formatVersion":1,"scope":"global","revision":2,"overrides":{"a":2}})");
        // A removal that finds nothing still bumps the revision and writes formatVersion and
        // scope.
        QTest::newRow("removing an absent key still stamps the document")
            << QByteArray(R"({"revision":3,"overrides":{"a":1}})") << "system" << "igspc" << "b" << QVariant() << true
            << QByteArray(R"({"formatVersion":1,"scope":"system","scopeId":"igspc","revision":4,"overrides":{"a":1}})");
        QTest::newRow("removing the last override leaves an empty object")
            << QByteArray(R"({"revision":1,"overrides":{"a":1}})") << "global" << "" << "a" << QVariant() << true
            << QByteArray(R"({"formatVersion":1,"scope":"global","revision":2,"overrides":{}})");
        // Writing the global scope adds no scopeId, but it also leaves an existing one ("old") and
        // unknown members like "note" alone.
        QTest::newRow("foreign members survive")
            << QByteArray(R"({"note":"kept","scopeId":"old","overrides":{"a":1,"z":[1,2]}})") << "global" << "" << "b" << QVariant(true) << false
            << QByteArray(R"({"note":"kept","scopeId":"old","formatVersion":1,"scope":"global","revision":1,"overrides":{"a":1,"z":[1,2],"b":true}})");
        QTest::newRow("overrides that are not an object are started afresh")
            << QByteArray(R"({"overrides":[1,2]})") << "global" << "" << "a" << QVariant(1) << false
            << QByteArray(R"({"formatVersion":1,"scope":"global","revision":1,"overrides":{"a":1}})");
        // Values go in as given: the text "102" is not turned into a number.
        QTest::newRow("value stored unconverted")
            << QByteArray("{}") << "global" << "" << "emulation.speedLimit" << QVariant("102") << false
            << QByteArray(R"({"formatVersion":1,"scope":"global","revision":1,"overrides":{"emulation.speedLimit":"102"}})");
    }

    void applyOverride()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, scopeName);
        QFETCH(QString, scopeId);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, remove);
        QFETCH(QByteArray, after);
        QJsonObject document = QJsonDocument::fromJson(before).object();
        scope::applyOverride(document, scopeName, scopeId, key, value, remove);
        // QJsonObject comparison ignores member order, so the expected JSON may list members in
        // any order.
        QCOMPARE(document, QJsonDocument::fromJson(after).object());
    }

    // The documents as they land in the database, read back with the sqlite3 command line.
    void storedShape()
    {
        FreshConfigRoot root;
        SettingsModel model;
        // Before configure the model writes to the global scope, as the stored keys below show.
        model.setSettingValue(QStringLiteral("audio.volume"), 0.5);
        model.configure(QStringLiteral("game"), QStringLiteral("igspc.x y"));
        model.setSettingValue(QStringLiteral("video.vsync"), false);
        QCOMPARE(model.lastError(), QString());

        // Only two rows exist; the space in "igspc.x y" became '_' in the key.
        QCOMPARE(sqlite(QStringLiteral("SELECT key FROM documents ORDER BY key;")),
                 QStringLiteral("settings/game/igspc.x_y\nsettings/global/"));
        QCOMPARE(storedDocument(QStringLiteral("settings/global/")),
                 QJsonDocument::fromJson(R"({"formatVersion":1,"scope":"global","revision":1,"overrides":{"audio.volume":0.5}})").object());
        QCOMPARE(storedDocument(QStringLiteral("settings/game/igspc.x_y")),
                 QJsonDocument::fromJson(R"({"formatVersion":1,"scope":"game","scopeId":"igspc.x y","revision":1,"overrides":{"video.vsync":false}})").object());
    }

    void foreignMembersSurviveAWrite()
    {
        FreshConfigRoot root;
        const orvanel::FrontendDocumentStore store;
        // update lets the callback replace the whole document, seeding a row that the model did
        // not write.
        QVERIFY(store.update(QStringLiteral("settings/global/"), [](QJsonObject &document) {
            document = QJsonDocument::fromJson(R"({"note":"kept","revision":6,"overrides":{"future.setting":[1,2]}})").object();
        }));
        SettingsModel model;
        model.setSettingValue(QStringLiteral("interface.theme"), QStringLiteral("Graphite"));
        // Revision 6 becomes 7, and the unknown setting and the "note" member are kept next to the
        // new theme.
        QCOMPARE(store.read(QStringLiteral("settings/global/")),
                 QJsonDocument::fromJson(R"({"note":"kept","formatVersion":1,"scope":"global","revision":7,
                     "overrides":{"future.setting":[1,2],"interface.theme":"Graphite"}})").object());
    }

    // A stored row that is no JSON object is neither read as settings nor overwritten.
    void documentThatIsNotAnObject()
    {
        FreshConfigRoot root;
        SettingsModel model;
        model.setSettingValue(QStringLiteral("interface.theme"), QStringLiteral("Graphite"));
        // The payload is corrupted straight in the database, after the first write has created the
        // row.
        sqlite(QStringLiteral("UPDATE documents SET payload='[1,2]' WHERE key='settings/global/';"));

        const char *warning = "Cannot read frontend settings: \"Invalid frontend document; original record retained\"";
        // The ignored warning must be registered before the call that logs it, or the test fails
        // on an unexpected message.
        QTest::ignoreMessage(QtWarningMsg, warning);
        // The unreadable row gives no overrides, so the theme is "Silver fox", not the "Graphite"
        // written earlier.
        QCOMPARE(model.theme(), QStringLiteral("Silver fox"));

        model.setSettingValue(QStringLiteral("general.language"), QStringLiteral("english"));
        QCOMPARE(model.lastError(), QStringLiteral("Invalid frontend document; original record retained"));
        // The failed write left the corrupt payload exactly as it was.
        QCOMPARE(sqlite(QStringLiteral("SELECT payload FROM documents WHERE key='settings/global/';")), QStringLiteral("[1,2]"));
    }

    // A scope id too long for the store's keys: reads fail (logged, no overrides), writes fail.
    void scopeIdBeyondTheKeyLimit()
    {
        FreshConfigRoot root;
        SettingsModel model;
        model.setSettingValue(QStringLiteral("audio.volume"), 0.25); // creates the database

        // An id of kMaxKeyLength characters, plus the "settings/game/" prefix, makes a key longer
        // than the store allows.
        const QString longId(orvanel::FrontendDocumentStore::kMaxKeyLength, QLatin1Char('g'));
        QTest::ignoreMessage(QtWarningMsg, "Cannot read frontend settings: \"Invalid frontend document identity\"");
        model.configure(QStringLiteral("game"), longId);
        // The read fails, but the model still lists its settings.
        QVERIFY(model.rowCount() > 0);

        model.setSettingValue(QStringLiteral("video.vsync"), false);
        QCOMPARE(model.lastError(), QStringLiteral("Invalid frontend document identity"));
        // Only the global row from the first write exists; the game write added nothing.
        QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM documents;")), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsScopeDocument)
#include "tst_settingsscopedocument.moc"
