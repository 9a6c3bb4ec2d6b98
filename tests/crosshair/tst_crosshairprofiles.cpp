/*
 * Exercises CrosshairProfiles end to end against a temporary store: the built-in catalogue,
 * lookups, the precedence of saved game entries over assignments, migration of older documents,
 * and each mutating call with its error message, revision and change-signal rules. Most cases seed
 * a JSON document (seed, or seedRaw for exact bytes), build an instance with make, call one
 * method, then compare library.document() or the raw payload with what was seeded. A failing call
 * must leave the stored payload byte-identical and the revision unchanged while still emitting
 * changed. Per-player data lives under keys made of the game id, "/p" and the player number.
 */
#include "crosshairappearance.h"
#include "crosshairmutations.h"
#include "crosshairtestsupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using namespace orvanel;
using namespace orvanel::crosshair;
using namespace crosshairtest;

namespace {

// Exact message texts; any change of user-facing wording breaks these comparisons.
const QString kInvalid = QStringLiteral("Invalid crosshair appearance settings.");
const QString kInvalidPlayer = QStringLiteral("Invalid player or crosshair profile.");
const QString kNoCrosshair = QStringLiteral("No crosshair has no editable appearance.");
const QString kNotFound = QStringLiteral("Crosshair profile not found.");
const QString kBuiltinEdit = QStringLiteral("Duplicate a built-in profile before editing it.");
const QString kCannotDelete = QStringLiteral("This profile cannot be deleted.");
const QString kInUse = QStringLiteral("This template is in use. Confirm deletion; saved game appearances will be kept.");
const QString kDamagedDocument = QStringLiteral("Invalid frontend document; original record retained");

QJsonObject json(const QVariantMap &map)
{
    return QJsonObject::fromVariantMap(map);
}

// A custom profile as an older release stored it: no colour mode, its own colours.
QJsonObject legacyProfile(const QString &name)
{
    return {{"name", name}, {"style", "ring"}, {"color", "#00ff00"}, {"diameter", 30}};
}

// A custom profile in the current stored form: the ring preset's values without the preset marker,
// plus a name and a size.
QJsonObject drawnProfile(const QString &name, int size = 40)
{
    QVariantMap values = presetAppearance("ring");
    values.remove("preset");
    values.insert("name", name);
    values.insert("size", size);
    return json(values);
}

// Every entry of expected is in actual with an equal value (numbers compared as numbers).
void verifyContains(const QVariantMap &actual, const QVariantMap &expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(actual.contains(it.key()), qPrintable("missing " + it.key()));
        const QVariant value = actual.value(it.key());
        // Texts are left out because a QString converts to double even when it holds no number,
        // giving 0.0, so "ring" and "dot" would otherwise compare equal.
        const bool numeric = value.canConvert<double>() && it.value().canConvert<double>()
            && value.typeId() != QMetaType::QString && it.value().typeId() != QMetaType::QString
            && value.typeId() != QMetaType::Bool;
        // Numbers compare by value, so an int 30 in one map matches a double 30.0 read from JSON
        // in the other.
        const bool same = numeric ? value.toDouble() == it.value().toDouble() : value == it.value();
        QVERIFY2(same, qPrintable(it.key() + ": " + value.toString() + " != " + it.value().toString()));
    }
}

QVariantMap expectedPreset(const QString &preset, const QVariantMap &extra)
{
    QVariantMap values = presetAppearance(preset);
    // Inserting a map overwrites equal keys, so extra wins over the preset's values.
    values.insert(extra);
    return values;
}

QJsonObject section(const QJsonObject &document, const char *member)
{
    // A missing member, or one that is not an object, yields an empty object.
    return document.value(QLatin1String(member)).toObject();
}

} // namespace

class tst_CrosshairProfiles : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void errorAndRevisionRules();
    void builtinCatalogue();
    void languageChangeIsAChange();
    void profileLookup_data();
    void profileLookup();
    void gameProfilePrecedence_data();
    void gameProfilePrecedence();
    void migration_data();
    void migration();
    void insertDoesNotMigrate();
    void wrongTypesAndUnknownMembers();
    void damagedDocument();
    void savedPlayers();
    void uses();
    void saveTemplate_data();
    void saveTemplate();
    void saveTemplateKeepsOnlyTheRecord();
    void duplicate();
    void edit_data();
    void edit();
    void editKeepsAssignedPlayers();
    void editMutationOfVanishedProfile();
    void remove();
    void saveGame_data();
    void saveGame();
    void saveGameKeepsOtherPlayers();
    void assign();
    void twoInstancesShareOneStore();
};

void tst_CrosshairProfiles::construction()
{
    TempLibrary library;
    const auto profiles = library.make();
    QVERIFY(profiles->error().isNull());
    QCOMPARE(profiles->revision(), 0);
    // The editable parameters are exactly 20 keys, running from style to hotspotY, and the
    // property seen from QML returns the same list as styleKeys.
    QCOMPARE(profiles->parameterKeys().size(), 20);
    QCOMPARE(profiles->parameterKeys().first(), QStringLiteral("style"));
    QCOMPARE(profiles->parameterKeys().last(), QStringLiteral("hotspotY"));
    QCOMPARE(profiles->property("parameterKeys").toStringList(), styleKeys);
    // Construction and queries neither create the database nor the image folder.
    QCOMPARE(profiles->profiles().size(), 7);
    QVERIFY(!QFileInfo::exists(library.databasePath()));
    QVERIFY(!QFileInfo::exists(library.imagesFolder()));
    // An image path is the images folder, a slash, the 64-character digest and ".png".
    QCOMPARE(profiles->imagePath(QString(64, QLatin1Char('a'))),
             library.imagesFolder() + "/" + QString(64, QLatin1Char('a')) + ".png");
}

void tst_CrosshairProfiles::errorAndRevisionRules()
{
    TempLibrary library;
    const auto profiles = library.make();
    QSignalSpy changed(profiles.get(), &CrosshairProfiles::changed);

    // Clearing when there is no error emits nothing.
    profiles->clearError();
    QCOMPARE(changed.size(), 0);

    // refresh counts as a change even with nothing new: revision 0 becomes 1, with one signal.
    profiles->refresh();
    QCOMPARE(profiles->revision(), 1);
    QCOMPARE(changed.size(), 1);

    // A failure sets the error and emits changed but keeps the revision: two signals now, revision
    // still 1.
    QVERIFY(!profiles->saveGame(QString(), {}));
    QCOMPARE(profiles->error(), kInvalidPlayer);
    QCOMPARE(profiles->property("error").toString(), kInvalidPlayer);
    QCOMPARE(profiles->revision(), 1);
    QCOMPARE(changed.size(), 2);
    // The same failure again is announced again.
    QVERIFY(!profiles->saveGame(QString(), {}));
    QCOMPARE(changed.size(), 3);

    profiles->clearError();
    QVERIFY(profiles->error().isEmpty());
    QCOMPARE(changed.size(), 4);
    profiles->clearError();
    QCOMPARE(changed.size(), 4);

    // A failure followed by a success: the error is gone and the revision one higher.
    QVERIFY(profiles->saveTemplate({}, QString()).isEmpty());
    QCOMPARE(profiles->error(), kNameForm);
    QVERIFY(!profiles->saveTemplate({}, "Mine").isEmpty());
    QVERIFY(profiles->error().isNull());
    QCOMPARE(profiles->revision(), 2);
    QCOMPARE(changed.size(), 6);

    // refresh clears an error too.
    QVERIFY(!profiles->remove("builtin-cross"));
    profiles->refresh();
    QVERIFY(profiles->error().isNull());
    QCOMPARE(profiles->revision(), 3);
}

void tst_CrosshairProfiles::builtinCatalogue()
{
    TempLibrary library;
    const auto profiles = library.make();
    const QVariantList list = profiles->property("profiles").toList();
    const QStringList names{"No crosshair", "Cross", "Ring", "Ring with cross", "T-shape", "Corner brackets", "Dot"};
    const QStringList ids{"builtin-none", "builtin-cross", "builtin-ring", "builtin-ring-cross", "builtin-t",
                          "builtin-corners", "builtin-dot"};
    // Seven visible built-ins in a fixed order; other presets are reachable only by id, as
    // profileLookup shows.
    QCOMPARE(list.size(), 7);
    for (int i = 0; i < list.size(); ++i) {
        const QVariantMap entry = list.at(i).toMap();
        QCOMPARE(entry.value("id").toString(), ids.at(i));
        QCOMPARE(entry.value("name").toString(), names.at(i));
        QCOMPARE(entry.value("builtin").toBool(), true);
        // Only the no-crosshair entry is read-only.
        QCOMPARE(entry.value("readOnly").toBool(), i == 0);
        QCOMPARE(entry.value("available").toBool(), true);
        QVERIFY(isValidAppearance(entry));
    }

    const QVariantMap none = profiles->profile("builtin-none");
    verifyContains(none, {{"readOnly", true}, {"builtin", true}, {"templateId", "builtin-none"},
                          {"visibility", "off"}, {"available", true}});
    const QVariantMap cross = profiles->profile("builtin-cross");
    verifyContains(cross, {{"readOnly", false}, {"preset", "cross"}, {"style", "cross"}});
    // The cross entry names its preset but carries no templateId, unlike builtin-none.
    QVERIFY(!cross.contains("templateId"));
}

// A catalogue that knows one built-in name.
class NoneTranslator : public QTranslator
{
public:
    // Answers for one context and source text only; an empty result tells Qt that no translation
    // exists, so every other text stays in the source language.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return QByteArray(context) == "orvanel::CrosshairProfiles" && QByteArray(source) == "No crosshair"
            ? QString::fromUtf8("无准星")
            : QString();
    }
    // Reports itself as non-empty although nothing is loaded into it.
    bool isEmpty() const override { return false; }
};

// Installing or removing a catalogue renames the built-ins, so it counts as a change.
void tst_CrosshairProfiles::languageChangeIsAChange()
{
    TempLibrary library;
    const auto profiles = library.make();
    QSignalSpy changed(profiles.get(), &orvanel::CrosshairProfiles::changed);
    const int before = profiles->revision();
    NoneTranslator catalogue;
    // The rename must be seen at once, without turning the event loop: one revision higher and
    // exactly one signal.
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    QCOMPARE(profiles->revision(), before + 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(profiles->profiles().constFirst().toMap().value("name").toString(), QString::fromUtf8("无准星"));
    QVERIFY(QCoreApplication::removeTranslator(&catalogue));
    QCOMPARE(profiles->revision(), before + 2);
    QCOMPARE(profiles->profile("builtin-none").value("name").toString(), QStringLiteral("No crosshair"));
}

void tst_CrosshairProfiles::profileLookup_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVariantMap>("expected");
    // Presets missing from the list, such as split-cross, still resolve by id and report
    // themselves as editable built-ins.
    QTest::newRow("hidden preset") << "builtin-split-cross"
                                   << QVariantMap{{"name", "Split cross"}, {"gap", 5}, {"builtin", true},
                                                  {"readOnly", false}, {"preset", "split-cross"}};
    QTest::newRow("ring with dot") << "builtin-ring-dot" << QVariantMap{{"name", "Ring with dot"}, {"dot", true}};
    // Ids are matched exactly: the bare prefix, an unknown preset and a different letter case all
    // give an empty map.
    QTest::newRow("prefix only") << "builtin-" << QVariantMap{};
    QTest::newRow("unknown preset") << "builtin-star" << QVariantMap{};
    QTest::newRow("case matters") << "builtin-Cross" << QVariantMap{};
    QTest::newRow("unknown custom") << "6f1c2a34-0000-4000-8000-000000000000" << QVariantMap{};
    // A legacy entry is completed on read with custom colour mode, original tint, no outline,
    // thickness 1 and both lengths 28; it keeps its own colour and diameter, and gains id and
    // available.
    QTest::newRow("legacy custom") << "legacy"
                                   << QVariantMap{{"name", "Old"}, {"colorMode", "custom"}, {"tint", "original"},
                                                  {"outline", false}, {"thickness", 1}, {"lengthX", 28},
                                                  {"lengthY", 28}, {"color", "#00ff00"}, {"diameter", 30},
                                                  {"available", true}, {"id", "legacy"}};
    QTest::newRow("current custom") << "current"
                                    << QVariantMap{{"name", "New"}, {"colorMode", "player"}, {"thickness", 2},
                                                   {"outline", true}, {"size", 40}};
    // A profile entry that is not a JSON object is treated as absent.
    QTest::newRow("entry not an object") << "broken" << QVariantMap{};
}

void tst_CrosshairProfiles::profileLookup()
{
    QFETCH(QString, id);
    QFETCH(QVariantMap, expected);
    TempLibrary library;
    library.seed({{"profiles", QJsonObject{{"legacy", legacyProfile("Old")},
                                           {"current", drawnProfile("New")},
                                           {"broken", QJsonArray{1, 2}}}}});
    const QVariantMap found = library.make()->profile(id);
    if (expected.isEmpty()) {
        QVERIFY(found.isEmpty());
        return;
    }
    verifyContains(found, expected);
    // Custom profiles carry neither builtin nor readOnly.
    if (!id.startsWith("builtin-")) {
        QVERIFY(!found.contains("builtin"));
        QVERIFY(!found.contains("readOnly"));
    }
}

void tst_CrosshairProfiles::gameProfilePrecedence_data()
{
    QTest::addColumn<QJsonObject>("document");
    QTest::addColumn<int>("player");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("visibility");

    const QString deleted = QStringLiteral("0b7a3c62-5d41-4e53-9a3c-6b8d0f1e2a77");
    const QJsonObject custom{{"profiles", QJsonObject{{"c1", drawnProfile("Mine", 64)}}}};
    // With nothing stored, every player gets the cross preset, shown always.
    QTest::newRow("nothing stored") << QJsonObject() << 1
        << expectedPreset("cross", {{"templateId", "builtin-cross"}, {"visibility", "always"}}) << "builtin-cross"
        << "always";
    QTest::newRow("assignment with legacy visibility")
        << QJsonObject{{"assignments", QJsonObject{{"g/p1", "builtin-ring"}}},
                       {"visibility", QJsonObject{{"g/p1", "automatic"}}}}
        << 1 << expectedPreset("ring", {{"templateId", "builtin-ring"}, {"visibility", "automatic"}})
        << "builtin-ring" << "automatic";
    // A dangling assignment draws the cross preset yet keeps the deleted id as templateId, while
    // selected reports builtin-cross.
    QTest::newRow("assignment to a deleted profile")
        << QJsonObject{{"assignments", QJsonObject{{"g/p2", deleted}}}} << 2
        << expectedPreset("cross", {{"templateId", deleted}, {"visibility", "always"}}) << "builtin-cross"
        << "always";
    QTest::newRow("assignment to a custom profile")
        << QJsonObject{{"profiles", custom.value("profiles")}, {"assignments", QJsonObject{{"g/p1", "c1"}}}} << 1
        << QVariantMap{{"size", 64}, {"style", "ring"}, {"templateId", "c1"}, {"name", "Mine"}} << "c1" << "always";
    QTest::newRow("assignment not a text") << QJsonObject{{"assignments", QJsonObject{{"g/p1", 7}}}} << 1
        << expectedPreset("cross", {{"templateId", "builtin-cross"}}) << "builtin-cross" << "always";
    // A saved entry is used as stored even when its template is gone, and the old per-player
    // visibility map does not apply to it: visibility reads always, not off; missing keys are
    // completed, opacity as 100.
    QTest::newRow("saved entry wins, even without its profile")
        << QJsonObject{{"games", QJsonObject{{"g/p1", QJsonObject{{"style", "dot"}, {"size", 90},
                                                                  {"templateId", deleted}}}}},
                       {"assignments", QJsonObject{{"g/p1", "builtin-ring"}}},
                       {"visibility", QJsonObject{{"g/p1", "off"}}}}
        << 1 << QVariantMap{{"style", "dot"}, {"size", 90}, {"templateId", deleted}, {"opacity", 100}}
        << "builtin-ring" << "always";
    // An empty object, or an entry that is not an object, counts as no entry, so the assignment
    // decides.
    QTest::newRow("empty saved entry falls back")
        << QJsonObject{{"games", QJsonObject{{"g/p1", QJsonObject()}}},
                       {"assignments", QJsonObject{{"g/p1", "builtin-t"}}}}
        << 1 << expectedPreset("t", {{"templateId", "builtin-t"}}) << "builtin-t" << "always";
    QTest::newRow("saved entry not an object falls back")
        << QJsonObject{{"games", QJsonObject{{"g/p1", "ring"}}},
                       {"assignments", QJsonObject{{"g/p1", "builtin-dot"}}}}
        << 1 << expectedPreset("dot", {{"templateId", "builtin-dot"}}) << "builtin-dot" << "always";
    // The key g/p12 must not be confused with g/p1.
    QTest::newRow("player 12 has its own key")
        << QJsonObject{{"assignments", QJsonObject{{"g/p12", "builtin-corners"}, {"g/p1", "builtin-ring"}}}} << 12
        << expectedPreset("corners", {{"templateId", "builtin-corners"}}) << "builtin-corners" << "always";
    // Only templateId and visibility are checked for builtin-none; the loop in the test still
    // requires every style key.
    QTest::newRow("no crosshair assigned")
        << QJsonObject{{"assignments", QJsonObject{{"g/p1", "builtin-none"}}}} << 1
        << QVariantMap{{"templateId", "builtin-none"}, {"visibility", "always"}} << "builtin-none" << "always";
}

void tst_CrosshairProfiles::gameProfilePrecedence()
{
    QFETCH(QJsonObject, document);
    QFETCH(int, player);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, selected);
    QFETCH(QString, visibility);

    TempLibrary library;
    library.seed(document);
    const auto profiles = library.make();
    const QVariantMap result = profiles->gameProfile("g", player);
    verifyContains(result, expected);
    // Whatever its source, the result holds every style key.
    for (const QString &key : styleKeys)
        QVERIFY2(result.contains(key), qPrintable(key));
    QCOMPARE(profiles->selected("g", player), selected);
    QCOMPARE(profiles->visibility("g", player), visibility);
}

void tst_CrosshairProfiles::migration_data()
{
    QTest::addColumn<QJsonObject>("document");
    QTest::addColumn<QVariantMap>("expectedEntry");

    const QString unknown = QStringLiteral("5c0ffee0-1111-4222-8333-944445555666");
    QTest::newRow("built-in assignment with legacy visibility")
        << QJsonObject{{"assignments", QJsonObject{{"g/p1", "builtin-ring"}}},
                       {"visibility", QJsonObject{{"g/p1", "automatic"}}}}
        << expectedPreset("ring", {{"templateId", "builtin-ring"}, {"visibility", "automatic"}});
    QTest::newRow("unknown custom id keeps its id")
        << QJsonObject{{"assignments", QJsonObject{{"g/p1", unknown}}}}
        << expectedPreset("cross", {{"templateId", unknown}, {"visibility", "always"}});
    // A non-text assignment migrates to an entry whose templateId is an empty text.
    QTest::newRow("assignment not a text")
        << QJsonObject{{"assignments", QJsonObject{{"g/p1", true}}}}
        << expectedPreset("cross", {{"templateId", ""}, {"visibility", "always"}});
    QTest::newRow("legacy custom profile")
        << QJsonObject{{"assignments", QJsonObject{{"g/p1", "legacy"}}},
                       {"profiles", QJsonObject{{"legacy", legacyProfile("Old")}}}}
        << QVariantMap{{"templateId", "legacy"}, {"visibility", "always"}, {"colorMode", "custom"},
                       {"tint", "original"}, {"diameter", 30}, {"name", "Old"}};
    // No crosshair is stored with the cross style and visibility always.
    QTest::newRow("no crosshair")
        << QJsonObject{{"assignments", QJsonObject{{"g/p1", "builtin-none"}}}}
        << QVariantMap{{"templateId", "builtin-none"}, {"visibility", "always"}, {"style", "cross"}};
    // A player that already has an entry keeps it unchanged.
    QTest::newRow("existing entry untouched")
        << QJsonObject{{"assignments", QJsonObject{{"g/p1", "builtin-ring"}}},
                       {"games", QJsonObject{{"g/p1", QJsonObject{{"style", "dot"}, {"templateId", "builtin-dot"}}}}}}
        << QVariantMap{{"style", "dot"}, {"templateId", "builtin-dot"}};
}

// Seeds an older document directly in SQLite, runs a migrating edit and checks what was stored.
void tst_CrosshairProfiles::migration()
{
    QFETCH(QJsonObject, document);
    QFETCH(QVariantMap, expectedEntry);

    TempLibrary library;
    QJsonObject seeded = document;
    QJsonObject profiles = section(seeded, "profiles");
    // An unrelated profile to delete, and an unknown member that must survive the rewrite.
    profiles.insert("victim", drawnProfile("Victim"));
    seeded.insert("profiles", profiles);
    seeded.insert("extra", QJsonArray{1, "two"});
    library.seedRaw(QJsonDocument(seeded).toJson(QJsonDocument::Compact));

    const auto library_ = library.make();
    // Deleting an unrelated profile is a migrating edit.
    QVERIFY2(library_->remove("victim"), qPrintable(library_->error()));

    const QJsonObject stored = library.document();
    // The rewrite sets schema 2, keeps unknown members and leaves the assignments and the old
    // visibility map as seeded; a visibility section is present only if one was seeded.
    QCOMPARE(stored.value("schema").toInt(), 2);
    QCOMPARE(stored.value("extra"), seeded.value("extra"));
    QCOMPARE(section(stored, "assignments"), section(document, "assignments"));
    QCOMPARE(stored.contains("visibility"), document.contains("visibility"));
    QCOMPARE(section(stored, "visibility"), section(document, "visibility"));
    const QJsonObject entry = section(stored, "games").value("g/p1").toObject();
    // An existing entry must equal the seeded one exactly.
    if (document.contains("games")) {
        QCOMPARE(entry, section(document, "games").value("g/p1").toObject());
        return;
    }
    verifyContains(entry.toVariantMap(), expectedEntry);
    for (const QString &key : styleKeys)
        QVERIFY2(entry.contains(key), qPrintable(key));
}

void tst_CrosshairProfiles::insertDoesNotMigrate()
{
    TempLibrary library;
    library.seedRaw(R"({"assignments":{"g/p1":"builtin-ring"}})");
    const auto profiles = library.make();
    // saveTemplate writes schema 2 yet adds no games entry for the seeded assignment, unlike the
    // edits and removals elsewhere in this file.
    const QString id = profiles->saveTemplate(presetAppearance("t"), "Tee");
    QVERIFY(!id.isEmpty());
    const QJsonObject stored = library.document();
    QCOMPARE(stored.value("schema").toInt(), 2);
    QVERIFY(!stored.contains("games"));
    QCOMPARE(section(stored, "profiles").keys(), QStringList{id});
    // The id is a braceless lower-case UUID.
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch());
}

void tst_CrosshairProfiles::wrongTypesAndUnknownMembers()
{
    TempLibrary library;
    // Each known section has the wrong JSON type; reads ignore them all, and the unknown custom
    // member must be kept.
    library.seedRaw(R"({"profiles":[{"name":"lost"}],"games":"x","assignments":[1],"custom":{"keep":true}})");
    const auto profiles = library.make();
    QCOMPARE(profiles->profiles().size(), 7);
    QCOMPARE(profiles->gameProfile("g", 1).value("templateId").toString(), QStringLiteral("builtin-cross"));
    QVERIFY(profiles->savedPlayers().isEmpty());

    const QString id = profiles->saveTemplate(presetAppearance("ring"), "Round");
    QVERIFY(!id.isEmpty());
    const QJsonObject stored = library.document();
    // Saving replaces the array in the profiles section with an object holding only the new
    // profile.
    QCOMPARE(section(stored, "profiles").keys(), QStringList{id});
    QCOMPARE(stored.value("custom").toObject(), (QJsonObject{{"keep", true}}));
    QCOMPARE(profiles->profiles().size(), 8);
}

void tst_CrosshairProfiles::damagedDocument()
{
    TempLibrary library;
    // Cut off in the middle of an object, so it does not parse; reads fall back to the built-ins
    // alone.
    const QByteArray payload = "{\"profiles\": {\"x\": ";
    library.seedRaw(payload);
    const auto profiles = library.make();
    QCOMPARE(profiles->profiles().size(), 7);
    QCOMPARE(profiles->gameProfile("g", 1).value("templateId").toString(), QStringLiteral("builtin-cross"));

    QSignalSpy changed(profiles.get(), &CrosshairProfiles::changed);
    // Each write is refused with the damaged-document message and emits changed, but the revision
    // stays 0 and the stored bytes are left as they were.
    QVERIFY(profiles->saveTemplate(presetAppearance("ring"), "Round").isEmpty());
    QCOMPARE(profiles->error(), kDamagedDocument);
    QVERIFY(!profiles->assign("g", 1, "builtin-ring"));
    QCOMPARE(profiles->error(), kDamagedDocument);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(profiles->revision(), 0);
    QCOMPARE(library.rawPayload(), payload);
}

void tst_CrosshairProfiles::savedPlayers()
{
    TempLibrary library;
    const QJsonObject entry{{"style", "cross"}};
    // Keys split at the last "/p": a/p2/p3 gives game a/p2 and player 3; a player part like X or
    // the 11-digit number gives player 0; a key without "/p", or with an empty game, is skipped.
    library.seed({{"games", QJsonObject{{"g/p1", entry}, {"a/p2/p3", entry}, {"b/pX", entry}, {"nokey", entry},
                                        {"/p1", entry}, {"h/p99999999999", entry}}},
                  {"assignments", QJsonObject{{"c/p2", "builtin-ring"}, {"g/p1", "builtin-dot"}}}});
    const QByteArray before = library.rawPayload();
    const auto profiles = library.make();
    // Assignments add players too (c/p2), a player found in both sections appears once, and the
    // list is in ascending game order.
    const QVariantList expected{
        QVariantMap{{"game", "a/p2"}, {"player", 3}}, QVariantMap{{"game", "b"}, {"player", 0}},
        QVariantMap{{"game", "c"}, {"player", 2}}, QVariantMap{{"game", "g"}, {"player", 1}},
        QVariantMap{{"game", "h"}, {"player", 0}}};
    QCOMPARE(profiles->savedPlayers(), expected);
    // Listing players must not migrate or otherwise rewrite the store.
    QCOMPARE(library.rawPayload(), before);
}

void tst_CrosshairProfiles::uses()
{
    TempLibrary library;
    const QString id = QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001");
    library.seed({{"profiles", QJsonObject{{id, drawnProfile("Used")}}},
                  {"assignments", QJsonObject{{"h/p1", id}, {"g/p2", "builtin-ring"}, {"g/p1", id},
                                              {"x/p1", id.toUpper()}}},
                  {"games", QJsonObject{{"z/p1", QJsonObject{{"templateId", id}}}}}});
    // Only assignments count, matched case-sensitively, so the upper-case x/p1 and the saved z/p1
    // entry are left out; the result is in key order.
    QCOMPARE(library.make()->uses(id), (QVariantList{"g/p1", "h/p1"}));
}

void tst_CrosshairProfiles::saveTemplate_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");

    // Names are trimmed and compared case-insensitively, against custom profiles and built-in
    // labels alike.
    QTest::newRow("spaces only") << presetAppearance("ring") << "   " << kNameForm;
    QTest::newRow("name of an existing profile") << presetAppearance("ring") << "  EXISTING  " << kNameTaken;
    QTest::newRow("built-in label") << presetAppearance("ring") << "Ring" << kNameTaken;
    // Visibility off and the no-crosshair template are both refused as no crosshair.
    QTest::newRow("player set to no crosshair") << expectedPreset("cross", {{"visibility", "off"}}) << "Off" << kNoCrosshair;
    QTest::newRow("no-crosshair template") << expectedPreset("cross", {{"templateId", "builtin-none"}}) << "None"
                                           << kNoCrosshair;
    QTest::newRow("size out of range") << expectedPreset("cross", {{"size", 200}}) << "Big" << kInvalid;
    QTest::newRow("preset name as style") << expectedPreset("cross", {{"style", "ring-dot"}}) << "Odd" << kInvalid;
    // An image style whose digest names no stored file is invalid.
    QTest::newRow("image without a file")
        << expectedPreset("cross", {{"style", "png"}, {"sha256", QString(64, QLatin1Char('0'))}, {"pixels", 32}})
        << "Pic" << kInvalid;
    // Missing keys are completed, so a style and a visibility are enough.
    QTest::newRow("partial values are completed") << QVariantMap{{"style", "t"}, {"visibility", "always"}} << "Tee"
                                                  << "";
}

void tst_CrosshairProfiles::saveTemplate()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, name);
    QFETCH(QString, error);

    TempLibrary library;
    library.seed({{"profiles", QJsonObject{{"e1", drawnProfile("Existing")}}}});
    const QByteArray before = library.rawPayload();
    const auto profiles = library.make();
    const QString id = profiles->saveTemplate(values, name);
    QCOMPARE(profiles->error(), error.isEmpty() ? QString() : error);
    QCOMPARE(id.isEmpty(), !error.isEmpty());
    // A success counts once; a failure leaves the revision at 0 and the stored bytes unchanged.
    QCOMPARE(profiles->revision(), error.isEmpty() ? 1 : 0);
    if (!error.isEmpty())
        QCOMPARE(library.rawPayload(), before);
    else
        QCOMPARE(profiles->profile(id).value("name").toString(), name);
}

void tst_CrosshairProfiles::saveTemplateKeepsOnlyTheRecord()
{
    TempLibrary library;
    const auto profiles = library.make();
    // The player, the visibility and the unknown key are inputs that must not reach the stored
    // record.
    QVariantMap values = expectedPreset("cross", {{"sha256", QString(64, QLatin1Char('a'))}, {"pixels", 32},
                                                  {"player", 2}, {"unknown", 1}, {"templateId", "builtin-cross"},
                                                  {"visibility", "always"}});
    // A decomposed "é" and surrounding spaces: stored trimmed in composed form.
    const QString id = profiles->saveTemplate(values, QString::fromUtf8(" Cafe\u0301 "));
    QVERIFY(!id.isEmpty());
    const QJsonObject stored = section(library.document(), "profiles").value(id).toObject();
    QStringList expectedKeys = styleKeys;
    expectedKeys << "name" << "templateId";
    // QJsonObject::keys returns the keys sorted, so the expected list is sorted too.
    expectedKeys.sort();
    QCOMPARE(stored.keys(), expectedKeys);
    QCOMPARE(stored.value("name").toString(), QString::fromUtf8("Caf\u00e9"));
}

void tst_CrosshairProfiles::duplicate()
{
    TempLibrary library;
    QJsonObject source = drawnProfile("Source");
    source.insert("note", "kept");
    library.seed({{"profiles", QJsonObject{{"s1", source}}}});
    const auto profiles = library.make();

    const QString fromBuiltin = profiles->duplicate("builtin-cross", "My cross");
    QVERIFY(!fromBuiltin.isEmpty());
    const QVariantMap copy = profiles->profile(fromBuiltin);
    verifyContains(copy, expectedPreset("cross", {{"name", "My cross"}, {"readOnly", false}}));
    QVERIFY(!copy.contains("builtin"));
    // id and available are added only when a profile is read; the stored copy has neither.
    const QJsonObject storedCopy = section(library.document(), "profiles").value(fromBuiltin).toObject();
    QVERIFY(!storedCopy.contains("id"));
    QVERIFY(!storedCopy.contains("available"));

    const QString fromCustom = profiles->duplicate("s1", "Second");
    QVERIFY(!fromCustom.isEmpty());
    // A copy of a custom profile keeps unknown members such as note.
    verifyContains(profiles->profile(fromCustom), {{"note", "kept"}, {"size", 40}, {"name", "Second"}});

    QVERIFY(profiles->duplicate("builtin-none", "Nothing").isEmpty());
    QCOMPARE(profiles->error(), kNoCrosshair);
    QVERIFY(profiles->duplicate("missing", "Nothing").isEmpty());
    QCOMPARE(profiles->error(), kNotFound);
    // "Source" already exists, and names compare case-insensitively, so "source" is taken.
    QVERIFY(profiles->duplicate("s1", "source").isEmpty());
    QCOMPARE(profiles->error(), kNameTaken);
    // Only the two successful duplicates raised the revision.
    QCOMPARE(profiles->revision(), 2);
}

void tst_CrosshairProfiles::edit_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("built-in") << "builtin-ring" << QVariantMap{{"size", 30}} << kBuiltinEdit << QVariantMap{};
    // An unknown id gets the same message as a built-in.
    QTest::newRow("unknown id") << "nope" << QVariantMap{{"size", 30}} << kBuiltinEdit << QVariantMap{};
    // sha256 cannot be set through edit, and keys are case-sensitive.
    QTest::newRow("digest is no setting") << "p1" << QVariantMap{{"sha256", "x"}} << "Unknown crosshair setting."
                                          << QVariantMap{};
    QTest::newRow("key case matters") << "p1" << QVariantMap{{"Size", 30}} << "Unknown crosshair setting."
                                      << QVariantMap{};
    QTest::newRow("name of spaces") << "p1" << QVariantMap{{"name", "   "}} << kInvalid << QVariantMap{};
    QTest::newRow("size out of range") << "p1" << QVariantMap{{"size", 300}} << kInvalid << QVariantMap{};
    QTest::newRow("name of another profile") << "p1" << QVariantMap{{"name", "other"}} << kNameTaken << QVariantMap{};
    QTest::newRow("built-in label") << "p1" << QVariantMap{{"name", "T-shape"}} << kNameTaken << QVariantMap{};
    // A profile's own name does not count as taken, so a change of case is allowed; the stored
    // name is trimmed.
    QTest::newRow("own name in capitals") << "p1" << QVariantMap{{"name", "  FIRST "}} << ""
                                          << QVariantMap{{"name", "FIRST"}};
    // Only the given keys change; unknown members such as note survive.
    QTest::newRow("restyle keeps the rest") << "p1" << QVariantMap{{"size", 64}, {"style", "corners"}} << ""
                                            << QVariantMap{{"size", 64}, {"style", "corners"}, {"name", "First"},
                                                           {"note", "kept"}, {"diameter", 40}};
    // Even an empty edit stores the name again, here trimmed and composed from the decomposed form
    // that was seeded.
    QTest::newRow("empty map re-stores the name") << "p2" << QVariantMap{} << ""
                                                  << QVariantMap{{"name", QString::fromUtf8("Caf\u00e9")}};
}

void tst_CrosshairProfiles::edit()
{
    QFETCH(QString, id);
    QFETCH(QVariantMap, values);
    QFETCH(QString, error);
    QFETCH(QVariantMap, expected);

    TempLibrary library;
    QJsonObject first = drawnProfile("First");
    first.insert("note", "kept");
    library.seed({{"profiles", QJsonObject{{"p1", first}, {"p2", drawnProfile(QString::fromUtf8(" Cafe\u0301"))},
                                           {"p3", drawnProfile("Other")}}},
                  {"assignments", QJsonObject{{"g/p1", "p1"}}}});
    const QByteArray before = library.rawPayload();
    const auto profiles = library.make();

    const bool ok = profiles->edit(id, values);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(profiles->error(), error.isEmpty() ? QString() : error);
    QCOMPARE(profiles->revision(), ok ? 1 : 0);
    if (!ok) {
        QCOMPARE(library.rawPayload(), before);
        return;
    }
    const QJsonObject stored = library.document();
    verifyContains(section(stored, "profiles").value(id).toObject().toVariantMap(), expected);
    // Every edit upgrades the document first.
    QCOMPARE(stored.value("schema").toInt(), 2);
    // The seeded assignment g/p1 gained a games entry during the upgrade.
    QVERIFY(section(stored, "games").contains("g/p1"));
}

void tst_CrosshairProfiles::editKeepsAssignedPlayers()
{
    TempLibrary library;
    library.seed({{"profiles", QJsonObject{{"p1", drawnProfile("Shared", 40)}}},
                  {"assignments", QJsonObject{{"g/p1", "p1"}, {"h/p2", "p1"}}}});
    const auto profiles = library.make();
    QCOMPARE(profiles->gameProfile("g", 1).value("size").toInt(), 40);

    // Assigned players hold their own copy made by the upgrade, so an edit of the template from 40
    // to 100 does not reach them.
    QVERIFY(profiles->edit("p1", {{"size", 100}}));
    QCOMPARE(profiles->gameProfile("g", 1).value("size").toInt(), 40);
    QCOMPARE(profiles->gameProfile("h", 2).value("size").toInt(), 40);
    // A new assignment takes the profile as it is now.
    QVERIFY(profiles->assign("g", 1, "p1"));
    QCOMPARE(profiles->gameProfile("g", 1).value("size").toInt(), 100);
    QCOMPARE(profiles->gameProfile("h", 2).value("size").toInt(), 40);
}

// A profile deleted by another writer between the check and the transaction: nothing changes and
// the caller learns that it is gone.
void tst_CrosshairProfiles::editMutationOfVanishedProfile()
{
    const QJsonObject original{{"assignments", QJsonObject{{"g/p1", "builtin-ring"}}},
                               {"profiles", QJsonObject{{"other", drawnProfile("Other")}}}};
    QJsonObject document = original;
    bool found = false;
    // The document-level mutation is called directly with an absent id: found reports false and
    // the document compares equal to the original.
    crosshairEditProfile(document, "gone", {{"size", 30}}, found);
    QVERIFY(!found);
    QCOMPARE(document, original);

    bool replaced = false;
    crosshairReplaceImage(document, "gone", {{"style", "png"}, {"sha256", "a"}, {"pixels", 16}}, replaced);
    QVERIFY(!replaced);
    // After the image replacement only the profiles section is compared.
    QCOMPARE(section(document, "profiles"), section(original, "profiles"));
}

void tst_CrosshairProfiles::remove()
{
    TempLibrary library;
    library.seed({{"profiles", QJsonObject{{"used", drawnProfile("Used", 40)}, {"free", drawnProfile("Free")}}},
                  {"assignments", QJsonObject{{"g/p1", "used"}, {"h/p3", "used"}, {"k/p1", "builtin-ring"}}}});
    const auto profiles = library.make();

    // Built-in and unknown ids are refused even with confirmation.
    QVERIFY(!profiles->remove("builtin-cross", true));
    QCOMPARE(profiles->error(), kCannotDelete);
    QVERIFY(!profiles->remove("unknown", true));
    QCOMPARE(profiles->error(), kCannotDelete);

    // Without confirmation an assigned template is refused, yet the upgrade that ran first is
    // stored: each of the three assignments now has a games entry.
    QVERIFY(!profiles->remove("used"));
    QCOMPARE(profiles->error(), kInUse);
    QCOMPARE(profiles->revision(), 0);
    QJsonObject stored = library.document();
    QVERIFY(section(stored, "profiles").contains("used"));
    // Only the upgrade was stored.
    QCOMPARE(section(stored, "games").keys(), (QStringList{"g/p1", "h/p3", "k/p1"}));
    QCOMPARE(section(stored, "assignments").value("g/p1").toString(), QStringLiteral("used"));

    // Confirmed: the profile goes, its assignments fall back to builtin-cross, others stay, and
    // saved entries keep their appearance along with the old templateId.
    QVERIFY(profiles->remove("used", true));
    QVERIFY(profiles->error().isNull());
    stored = library.document();
    QVERIFY(!section(stored, "profiles").contains("used"));
    QCOMPARE(section(stored, "assignments").value("g/p1").toString(), QStringLiteral("builtin-cross"));
    QCOMPARE(section(stored, "assignments").value("h/p3").toString(), QStringLiteral("builtin-cross"));
    QCOMPARE(section(stored, "assignments").value("k/p1").toString(), QStringLiteral("builtin-ring"));
    verifyContains(profiles->gameProfile("g", 1), {{"size", 40}, {"templateId", "used"}});
    QCOMPARE(profiles->selected("g", 1), QStringLiteral("builtin-cross"));
    QVERIFY(profiles->uses("used").isEmpty());

    QVERIFY(profiles->remove("free"));
    // Two successes give revision 2, and the list is back to the seven built-ins.
    QCOMPARE(profiles->revision(), 2);
    QCOMPARE(profiles->profiles().size(), 7);
}

void tst_CrosshairProfiles::saveGame_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QVariantList>("players");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QVariantMap>("expectedEntry"); // the entry of player 1, when saved
    QTest::addColumn<QString>("expectedAssignment");

    // Builds one player's values from a preset, with the matching built-in template and the player
    // number; extra overrides any of them.
    auto player = [](int number, const QString &preset, QVariantMap extra = {}) {
        QVariantMap values = presetAppearance(preset);
        values.insert("templateId", "builtin-" + preset);
        values.insert("player", number);
        values.insert(extra);
        return QVariant(values);
    };
    // What a hidden player is stored as.
    const QVariantMap noCrosshair{{"templateId", "builtin-none"}, {"visibility", "off"}, {"style", "cross"}};
    QVariantMap ring = expectedPreset("ring", {{"templateId", "builtin-ring"}, {"visibility", "always"}});
    // Stored entries carry no preset marker.
    ring.remove("preset");
    QTest::newRow("one player") << "g" << QVariantList{player(1, "ring")} << "" << ring << "builtin-ring";
    // Repeated player numbers make the whole set invalid.
    QTest::newRow("same player twice") << "g" << QVariantList{player(2, "ring"), player(2, "dot")} << kInvalid
                                       << QVariantMap{} << "";
    // Five entries exceed the count, and the player message wins even though player 1 also
    // repeats.
    QTest::newRow("five players") << "g"
                                  << QVariantList{player(1, "ring"), player(2, "ring"), player(3, "ring"),
                                                  player(4, "ring"), player(1, "ring")}
                                  << kInvalidPlayer << QVariantMap{} << "";
    QTest::newRow("no players") << "g" << QVariantList{} << kInvalidPlayer << QVariantMap{} << "";
    // Game ids must be non-empty and free of slashes, and the following rows put the length limit
    // between 256 and 257 UTF-16 units.
    QTest::newRow("empty game id") << "" << QVariantList{player(1, "ring")} << kInvalidPlayer << QVariantMap{} << "";
    QTest::newRow("game id with a slash") << "a/b" << QVariantList{player(1, "ring")} << kInvalidPlayer
                                          << QVariantMap{} << "";
    QTest::newRow("game id of 257 units") << QString(257, QLatin1Char('g')) << QVariantList{player(1, "ring")}
                                          << kInvalidPlayer << QVariantMap{} << "";
    QTest::newRow("game id of 256 units") << QString(256, QLatin1Char('g')) << QVariantList{player(1, "ring")} << ""
                                          << QVariantMap{{"style", "ring"}} << "builtin-ring";
    // Player numbers 0 and 5 are out of range; a non-number text fails, but "1" as text is
    // accepted further down.
    QTest::newRow("player 0") << "g" << QVariantList{player(0, "ring")} << kInvalid << QVariantMap{} << "";
    QTest::newRow("player 5") << "g" << QVariantList{player(5, "ring")} << kInvalid << QVariantMap{} << "";
    QTest::newRow("player not a number") << "g" << QVariantList{player(1, "ring", {{"player", "first"}})} << kInvalid
                                         << QVariantMap{} << "";
    QTest::newRow("player missing")
        << "g" << QVariantList{QVariantMap{{"style", "ring"}, {"templateId", "builtin-ring"}}} << kInvalid
        << QVariantMap{} << "";
    // Visibility values are case-sensitive.
    QTest::newRow("visibility in capitals") << "g" << QVariantList{player(1, "ring", {{"visibility", "Always"}})}
                                            << kInvalid << QVariantMap{} << "";
    QTest::newRow("invalid appearance") << "g" << QVariantList{player(1, "ring", {{"size", 7}})} << kInvalid
                                        << QVariantMap{} << "";
    QTest::newRow("image that is not there")
        << "g"
        << QVariantList{player(1, "ring", {{"style", "png"}, {"sha256", QString(64, QLatin1Char('b'))}})}
        << "The saved crosshair image is unavailable." << QVariantMap{} << "";
    // Visibility off stores the no-crosshair entry and assignment; the no-crosshair template
    // forces off even when always is asked for.
    QTest::newRow("visibility off stores no crosshair")
        << "g" << QVariantList{player(1, "ring", {{"visibility", "off"}})} << "" << noCrosshair << "builtin-none";
    QTest::newRow("no-crosshair template is always off")
        << "g" << QVariantList{player(1, "cross", {{"templateId", "builtin-none"}, {"visibility", "always"}})} << ""
        << noCrosshair << "builtin-none";
    QTest::newRow("hide when inactive")
        << "g" << QVariantList{player(1, "dot", {{"visibility", "automatic"}})} << ""
        << QVariantMap{{"visibility", "automatic"}, {"style", "dot"}} << "builtin-dot";
    // Without a template, the assignment falls back to builtin-cross and the visibility to always.
    QTest::newRow("without a template id")
        << "g" << QVariantList{QVariantMap{{"player", 1}, {"style", "t"}}} << ""
        << QVariantMap{{"style", "t"}, {"visibility", "always"}} << "builtin-cross";
    QTest::newRow("player given as text") << "g" << QVariantList{player(1, "ring", {{"player", "1"}})} << ""
                                          << QVariantMap{{"style", "ring"}} << "builtin-ring";
}

void tst_CrosshairProfiles::saveGame()
{
    QFETCH(QString, game);
    QFETCH(QVariantList, players);
    QFETCH(QString, error);
    QFETCH(QVariantMap, expectedEntry);
    QFETCH(QString, expectedAssignment);

    TempLibrary library;
    library.seed({{"assignments", QJsonObject{{"other/p1", "builtin-t"}}}});
    const QByteArray before = library.rawPayload();
    const auto profiles = library.make();
    const bool ok = profiles->saveGame(game, players);
    QCOMPARE(profiles->error(), error.isEmpty() ? QString() : error);
    QCOMPARE(ok, error.isEmpty());
    if (!ok) {
        QCOMPARE(library.rawPayload(), before);
        QCOMPARE(profiles->revision(), 0);
        return;
    }
    QCOMPARE(profiles->revision(), 1);
    const QJsonObject stored = library.document();
    // The key adds "/p1" to the game id, so the 256-unit game id gives a key of 259 units.
    const QString key = game + "/p1";
    const QJsonObject entry = section(stored, "games").value(key).toObject();
    verifyContains(entry.toVariantMap(), expectedEntry);
    // A saved entry holds the appearance, the template, the visibility and at most a name.
    for (const QString &field : entry.keys())
        QVERIFY2(styleKeys.contains(field) || field == "templateId" || field == "visibility" || field == "name",
                 qPrintable(field));
    QCOMPARE(section(stored, "assignments").value(key).toString(), expectedAssignment);
    // The save upgraded the document: the other game's assignment has its entry now.
    QVERIFY(section(stored, "games").contains("other/p1"));
}

void tst_CrosshairProfiles::saveGameKeepsOtherPlayers()
{
    TempLibrary library;
    const auto profiles = library.make();
    QVariantList three;
    for (int player = 1; player <= 3; ++player)
        three.append(QVariantMap{{"player", player}, {"style", "ring"}, {"templateId", "builtin-ring"}});
    QVERIFY(profiles->saveGame("g", three));
    const QJsonObject third = section(library.document(), "games").value("g/p3").toObject();

    // A second save that names only players 1 and 2 must leave player 3's entry equal to what the
    // first save stored.
    QVERIFY(profiles->saveGame("g", {QVariantMap{{"player", 1}, {"style", "dot"}, {"templateId", "builtin-dot"}},
                                     QVariantMap{{"player", 2}, {"style", "t"}, {"templateId", "builtin-t"}}}));
    QCOMPARE(section(library.document(), "games").value("g/p3").toObject(), third);
    QCOMPARE(profiles->gameProfile("g", 1).value("style").toString(), QStringLiteral("dot"));
    QCOMPARE(profiles->gameProfile("g", 2).value("style").toString(), QStringLiteral("t"));
    QCOMPARE(profiles->gameProfile("g", 3).value("style").toString(), QStringLiteral("ring"));
}

void tst_CrosshairProfiles::assign()
{
    TempLibrary library;
    const auto profiles = library.make();
    QVERIFY(profiles->assign("g", 1, "builtin-ring"));
    const QJsonObject stored = library.document();
    QJsonObject expected = json(expectedPreset("ring", {{"templateId", "builtin-ring"}, {"visibility", "always"},
                                                        {"name", "Ring"}}));
    expected.remove("preset");
    // An assignment stores a full entry: the preset's values without the preset marker, plus
    // templateId, visibility always and the built-in's name.
    QCOMPARE(section(stored, "games").value("g/p1").toObject(), expected);
    QCOMPARE(section(stored, "assignments"), (QJsonObject{{"g/p1", "builtin-ring"}}));
    QCOMPARE(profiles->visibility("g", 1), QStringLiteral("always"));

    // builtin-none is stored as off; an explicit visibility argument is kept.
    QVERIFY(profiles->assign("g", 2, "builtin-none"));
    QCOMPARE(profiles->visibility("g", 2), QStringLiteral("off"));
    QVERIFY(profiles->assign("g", 3, "builtin-dot", "automatic"));
    QCOMPARE(profiles->visibility("g", 3), QStringLiteral("automatic"));

    QVERIFY(!profiles->assign("g", 1, "missing"));
    QCOMPARE(profiles->error(), kNotFound);
    // Player 9 is out of range and is reported as invalid settings, not as an invalid player.
    QVERIFY(!profiles->assign("g", 9, "builtin-ring"));
    QCOMPARE(profiles->error(), kInvalid);
}

void tst_CrosshairProfiles::twoInstancesShareOneStore()
{
    TempLibrary library;
    const auto first = library.make();
    const auto second = library.make();
    const QString id = first->saveTemplate(presetAppearance("corners"), "Brackets");
    QVERIFY(!id.isEmpty());
    // The second instance sees the first one's insert without a refresh.
    QCOMPARE(second->profiles().size(), 8);
    // nameError compares case-insensitively.
    QCOMPARE(second->nameError("brackets"), kNameTaken);

    QVERIFY(second->edit(id, {{"size", 50}}));
    QCOMPARE(first->profile(id).value("size").toInt(), 50);
    QVERIFY(second->remove(id));
    QVERIFY(first->profile(id).isEmpty());
    // Once the profile is gone, an edit reports the built-in message, as for any unknown id.
    QVERIFY(!first->edit(id, {{"size", 60}}));
    QCOMPARE(first->error(), kBuiltinEdit);
}

QTEST_MAIN(tst_CrosshairProfiles)
#include "tst_crosshairprofiles.moc"
