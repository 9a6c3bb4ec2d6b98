/*
 * Tests that clearPlayerBindings empties a player group's bindings, aims and positions, and leaves
 * roles, other players and ungrouped actions in place. It returns false, and changes nothing, for
 * a group that is not a player group or has nothing bound. The helpers build a version 7 draft
 * where both players aim and player 1 has positions. actionsOf reduces entries to one key each, so
 * results compare as ordered string lists.
 */
#include "documentfixtures.h"

using namespace fixtures;
using orvanel::InputBindingDocument;

namespace {

// Minimal aim entry. Its x and y actions are free strings, so one aim can name actions of two
// different players.
QJsonObject aimObject(const char *x, const char *y, const char *roleId)
{
    return QJsonObject{{"xAction", x}, {"yAction", y}, {"role", roleId}};
}

// Every position entry shares the role and recenter action, so only the action name tells them
// apart.
QJsonObject positionObject(const char *action)
{
    return QJsonObject{{"action", action}, {"role", "pad"}, {"recenter", "p1-recenter"}};
}

// A version 7 draft where both players aim and player 1 also has head positions. The edits here
// work on the JSON alone, so the entries need only the keys they read.
InputBindingDocument withAimsAndPositions()
{
    InputBindingDocument document = loaded(profile(7), profile(7));
    document.draft.insert("aims", QJsonArray{aimObject("p1-x", "p1-y", "window"), aimObject("p2-x", "p2-y", "window")});
    document.draft.insert("positions", QJsonArray{positionObject("p1-lean"), positionObject("p1-crouch")});
    return document;
}

// Keeps entry order. An entry without the key yields an empty string, because QJsonValue::toString
// returns one for undefined values.
QStringList actionsOf(const QJsonArray &entries, const char *key)
{
    QStringList list;
    for (const QJsonValue &entry : entries)
        list << entry.toObject().value(key).toString();
    return list;
}

} // namespace

class tst_PlayerGroupBindings : public QObject {
    Q_OBJECT

private slots:
    void clearingOnePlayerKeepsTheOthers();
    void onlyPlayerGroupsAreCleared_data();
    void onlyPlayerGroupsAreCleared();
    void aimAcrossTwoPlayers();
    void olderDraftsGainNoArrays();
    void actionsOutsideAnyGroup();
};

void tst_PlayerGroupBindings::clearingOnePlayerKeepsTheOthers()
{
    InputBindingDocument document = withAimsAndPositions();
    QVERIFY(document.hasGroupBindings("p1"));
    QVERIFY(document.hasGroupBindings("p2"));
    // Snapshot used to show that neither clear touches the device roles.
    const QJsonArray roles = document.roles();

    // After clearing p2, the remaining bindings keep their original order. Only the p2 aim goes,
    // and the two position entries stay.
    QVERIFY(document.clearPlayerBindings("p2"));
    QVERIFY(!document.hasGroupBindings("p2"));
    QVERIFY(document.hasGroupBindings("p1"));
    QCOMPARE(actionsOf(document.bindings(), "action"),
             (QStringList{"coin", "p1-fire", "p1-reload", "p1-offscreen", "p1-x", "p1-y", "p1-steer"}));
    QCOMPARE(actionsOf(document.aims(), "xAction"), QStringList{"p1-x"});
    QCOMPARE(document.draft.value("positions").toArray().size(), 2);
    QCOMPARE(document.roles(), roles);

    // Clearing p1 as well leaves only coin. The cabinet group still reports bindings, so clearing
    // never reaches beyond player groups.
    QVERIFY(document.clearPlayerBindings("p1"));
    QCOMPARE(actionsOf(document.bindings(), "action"), QStringList{"coin"});
    QVERIFY(document.aims().isEmpty());
    QVERIFY(document.draft.value("positions").toArray().isEmpty());
    QCOMPARE(document.roles(), roles); // the players' device roles stay
    QVERIFY(document.hasGroupBindings("cabinet"));
}

// The rows show that cabinet has bindings but is never cleared, that "P1" is not matched as p1,
// and that p5 and an unbound p3 return false.
void tst_PlayerGroupBindings::onlyPlayerGroupsAreCleared_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("hasBindings");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("cabinet") << "cabinet" << true << false;
    QTest::newRow("P1") << "P1" << false << false;
    QTest::newRow("p5") << "p5" << false << false;
    QTest::newRow("p3 with nothing bound") << "p3" << false << false;
    QTest::newRow("p1") << "p1" << true << true;
}

void tst_PlayerGroupBindings::onlyPlayerGroupsAreCleared()
{
    QFETCH(QString, group);
    QFETCH(bool, hasBindings);
    QFETCH(bool, cleared);
    InputBindingDocument document = withAimsAndPositions();
    const InputBindingDocument before = document;
    QCOMPARE(document.hasGroupBindings(group), hasBindings);
    QCOMPARE(document.clearPlayerBindings(group), cleared);
    // A false return must leave the document equal to its copy, with no partial edit.
    if (!cleared)
        QVERIFY(document == before);
}

// The single aim takes its x action from p2 and its y action from p1, so clearing either player
// must drop the whole aim.
void tst_PlayerGroupBindings::aimAcrossTwoPlayers()
{
    for (const char *group : {"p1", "p2"}) {
        InputBindingDocument document = loaded(profile(6), profile(6));
        // After this, the only p2 reference left is the aim's x action. That is why
        // hasGroupBindings("p2") below depends on the aim alone.
        QVERIFY(document.clearPlayerBindings("p2")); // p2-fire's key
        document.draft.insert("aims", QJsonArray{aimObject("p2-x", "p1-y", "window")});
        QVERIFY(document.hasGroupBindings("p2"));
        QVERIFY(document.clearPlayerBindings(group));
        QVERIFY(document.aims().isEmpty());
    }
}

// A version 5 draft has no aims or positions arrays, and clearing must not create them.
void tst_PlayerGroupBindings::olderDraftsGainNoArrays()
{
    InputBindingDocument document = loaded(profile(5), profile(5));
    QVERIFY(document.clearPlayerBindings("p1"));
    QVERIFY(!document.draft.contains("aims"));
    QVERIFY(!document.draft.contains("positions"));
}

void tst_PlayerGroupBindings::actionsOutsideAnyGroup()
{
    InputBindingDocument document = loaded();
    // appendKey accepts "service", an action that belongs to no group.
    QVERIFY(document.appendKey("service", 40)); // "service" has no group
    QJsonArray bindings = document.bindings();
    // "tilt" is written straight into the JSON, because it is not in the catalogue. Clearing p1
    // keeps both of these actions at the end.
    bindings.append(binding(5, "tilt", "keyboard", 0, 41, 0)); // not in the catalogue at all
    document.draft.insert("bindings", bindings);
    QVERIFY(document.clearPlayerBindings("p1"));
    QVERIFY(!document.hasGroupBindings("p1"));
    QCOMPARE(actionsOf(document.bindings(), "action"), (QStringList{"coin", "p2-fire", "service", "tilt"}));
}

QTEST_GUILESS_MAIN(tst_PlayerGroupBindings)
#include "tst_playergroupbindings.moc"
