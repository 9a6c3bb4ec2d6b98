/*
 * Tests the InputBindingDocument operations that route actions through the window backend:
 * usesBackend, bindBackend, restoreWindowMouse and clearSystemPointers. Data rows carry Setup
 * callables that edit a loaded document's draft before the call. Every refusal is checked against
 * a copy taken just before the call, so a refused operation must leave the whole document
 * unchanged. The file-local helpers edit a profile's JSON arrays by copying the array out,
 * changing it and writing it back.
 */
#include "documentfixtures.h"

#include <functional>

using namespace fixtures;
using orvanel::InputBindingDocument;

using Setup = std::function<void(InputBindingDocument &)>;
Q_DECLARE_METATYPE(Setup)

namespace {

const QString kWindow = QStringLiteral("viper-window");

// QJsonObject::value hands back a copy, so the array is edited and then reinserted under the same
// key; a missing key reads as an empty array and is created by the insert.
void setArray(QJsonObject &profile, const char *key, const std::function<void(QJsonArray &)> &edit)
{
    QJsonArray array = profile.value(key).toArray();
    edit(array);
    profile.insert(key, array);
}

// Removes every binding of `action` from `profile`.
void unbind(QJsonObject &profile, const char *action)
{
    setArray(profile, "bindings", [&](QJsonArray &bindings) {
        // Walks from the end so that removeAt never shifts an entry that has not been checked yet.
        for (qsizetype i = bindings.size() - 1; i >= 0; --i) {
            if (bindings.at(i).toObject().value("action") == QJsonValue(action))
                bindings.removeAt(i);
        }
    });
}

// Appends "service" keyboard bindings until the array holds count entries; it adds nothing if the
// array is already that long. The key index cycles through 4 to 203.
void fill(QJsonObject &profile, int count)
{
    setArray(profile, "bindings", [&](QJsonArray &bindings) {
        for (int i = 0; bindings.size() < count; ++i)
            bindings.append(binding(5, "service", "keyboard", 0, 4 + i % 200, 0));
    });
}

// Removes the draft's p1-x bindings and changes the key of role 1, the role the default p1-x
// binding uses, so bindBackend no longer finds an equal role and has to add one. An extra role
// with the given id can be appended to take a candidate id.
void renameDraftWindowRole(InputBindingDocument &d, const char *key, const char *extraRole = nullptr)
{
    unbind(d.draft, "p1-x");
    setArray(d.draft, "roles", [&](QJsonArray &roles) {
        QJsonObject window = roles.at(1).toObject();
        window.insert("key", key);
        roles.replace(1, window);
        if (extraRole)
            roles.append(role(extraRole, "xinput", "x", 2, false, 5));
    });
}

// Returns the role ids of the action's bindings in array order, with one entry per binding, so
// duplicates remain visible.
QStringList rolesOf(const QJsonArray &bindings, const QString &action)
{
    QStringList list;
    for (const QJsonValue &entry : bindings) {
        if (entry.toObject().value("action") == QJsonValue(action))
            list << entry.toObject().value("role").toString();
    }
    return list;
}

} // namespace

// Data-driven tests. Where an operation refuses, each test also compares the document against a
// copy made before the call.
class tst_BackendBindings : public QObject {
    Q_OBJECT

private slots:
    void usesBackend_data();
    void usesBackend();
    void bindBackend_data();
    void bindBackend();
    void restoreWindowMouse();
    void restoreWindowMouseIsAllOrNothing();
    void clearSystemPointers_data();
    void clearSystemPointers();
};

void tst_BackendBindings::usesBackend_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("ghostRole");
    QTest::addColumn<bool>("uses");

    QTest::newRow("aim x through the window") << "p1-x" << kWindow << false << true;
    QTest::newRow("coin through the window") << "coin" << kWindow << false << false;
    QTest::newRow("aim x through a mouse") << "p1-x" << "pointer" << false << false;
    // Row where the default AimX binding names role "ghost", which the default roles lack, so the
    // window cannot be found through it.
    QTest::newRow("role missing from the defaults") << "p1-x" << kWindow << true << false;
}

void tst_BackendBindings::usesBackend()
{
    QFETCH(QString, action);
    QFETCH(QString, backend);
    QFETCH(bool, ghostRole);
    QFETCH(bool, uses);
    QJsonObject defaults = profile();
    if (ghostRole) {
        // Points the default aim-x binding at a role id that no default role has.
        setArray(defaults, "bindings", [](QJsonArray &bindings) {
            QJsonObject x = bindings.at(AimX).toObject();
            x.insert("role", "ghost");
            bindings.replace(AimX, x);
        });
    }
    InputBindingDocument document;
    document.defaults = defaults; // the default profile alone decides
    QCOMPARE(document.usesBackend(action, backend), uses);
    // When the defaults do not route the action through the backend, bindBackend has nothing to
    // copy and must refuse without touching a loaded document.
    if (!uses) {
        InputBindingDocument loadedDocument = loaded();
        loadedDocument.defaults = defaults;
        const InputBindingDocument before = loadedDocument;
        QVERIFY(!loadedDocument.bindBackend(action, backend));
        QVERIFY(loadedDocument == before);
    }
}

void tst_BackendBindings::bindBackend_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("rolesOfAction"); // in binding order afterwards
    QTest::addColumn<QString>("newRole");           // the role appended, if any
    QTest::addColumn<bool>("lastIsNew");            // the default binding is the last binding

    const Setup none = [](InputBindingDocument &) {};
    // Already bound the default way: the call is accepted but changes nothing, so the draft is
    // compared whole rather than checking the last binding.
    QTest::newRow("identical binding already there") << none << "p1-x" << true << QStringList{"window"} << QString() << false;
    // The renamed key makes the existing "window" role unequal, and its id is taken, so the copied
    // role gets the first numbered id, "window1".
    QTest::newRow("source id taken by another role") << Setup([](InputBindingDocument &d) { renameDraftWindowRole(d, "other"); })
        << "p1-x" << true << QStringList{"window1"} << "window1" << true;
    // With "window1" also taken, the numbering moves on to "window2".
    QTest::newRow("source id and id1 taken") << Setup([](InputBindingDocument &d) { renameDraftWindowRole(d, "other", "window1"); })
        << "p1-x" << true << QStringList{"window2"} << "window2" << true;
    // Changing role 1's id and key frees the id "window", so the copied default role keeps its
    // plain id.
    QTest::newRow("draft without the role") << Setup([](InputBindingDocument &d) {
        d.draft = loaded().draft;
        unbind(d.draft, "p1-x");
        setArray(d.draft, "roles", [](QJsonArray &roles) {
            QJsonObject window = roles.at(1).toObject();
            window.insert("id", "pointer-window");
            window.insert("key", "other");
            roles.replace(1, window);
        });
    }) << "p1-x" << true << QStringList{"window"} << "window" << true;
    // A role that is otherwise equal but carries the manual or aggregate flag is not reused, so a
    // numbered copy is added.
    for (const char *flag : {"manual", "aggregate"}) {
        QTest::addRow("equivalent role but %s", flag) << Setup([flag](InputBindingDocument &d) {
            unbind(d.draft, "p1-x");
            setArray(d.draft, "roles", [&](QJsonArray &roles) {
                QJsonObject window = roles.at(1).toObject();
                window.insert(flag, true);
                roles.replace(1, window);
            });
        }) << "p1-x" << true << QStringList{"window1"} << "window1" << true;
    }
    // After the rows above, p1-x has a keyboard and a pad binding; both go, and only the window
    // binding remains.
    QTest::newRow("a coordinate keeps one source") << Setup([](InputBindingDocument &d) {
        unbind(d.draft, "p1-x");
        setArray(d.draft, "bindings", [](QJsonArray &bindings) {
            bindings.append(binding(5, "p1-x", "keyboard", 0, 50, 0));
            bindings.append(binding(5, "p1-x", "pad", 2, 0, 1));
        });
    }) << "p1-x" << true << QStringList{"window"} << QString() << true;
    QTest::newRow("a button keeps its keyboard binding") << Setup([](InputBindingDocument &d) {
        // Replaces the fire binding with key 44, so the window binding is appended after a
        // surviving keyboard binding.
        QVERIFY(d.bindKey("p1-fire", FireButton, 44, 1.0f));
    }) << "p1-fire" << true << QStringList{"keyboard", "window"} << QString() << true;
    // The fire binding's element is changed, so it no longer equals the default; it is replaced
    // rather than kept beside the new one.
    QTest::newRow("a button's other window binding is replaced") << Setup([](InputBindingDocument &d) {
        setArray(d.draft, "bindings", [](QJsonArray &bindings) {
            QJsonObject fire = bindings.at(FireButton).toObject();
            fire.insert("element", QJsonObject{{"kind", 1}, {"index", 2}, {"channel", 0}});
            bindings.replace(FireButton, fire);
        });
    }) << "p1-fire" << true << QStringList{"window"} << QString() << true;
    // At 512 bindings, appending the default binding would exceed the cap, so the call is refused.
    QTest::newRow("512 bindings") << Setup([](InputBindingDocument &d) {
        unbind(d.draft, "p1-fire");
        fill(d.draft, 512);
    }) << "p1-fire" << false << QStringList() << QString() << false;
    // The key change forces a new role, and topping the roles up to 64 leaves no room for it, so
    // the call is refused.
    QTest::newRow("64 roles") << Setup([](InputBindingDocument &d) { renameDraftWindowRole(d, "other");
        setArray(d.draft, "roles", [](QJsonArray &roles) {
            for (int i = 0; roles.size() < 64; ++i)
                roles.append(role(qPrintable(QStringLiteral("r%1").arg(i)), "xinput", "x", 2, false, 5));
        });
    }) << "p1-x" << false << QStringList() << QString() << false;
}

void tst_BackendBindings::bindBackend()
{
    QFETCH(Setup, setup);
    QFETCH(QString, action);
    QFETCH(bool, accepted);
    QFETCH(QStringList, rolesOfAction);
    QFETCH(QString, newRole);
    QFETCH(bool, lastIsNew);

    InputBindingDocument document = loaded();
    setup(document);
    // A QVERIFY that fails inside the setup lambda only returns from the lambda, so the test stops
    // here itself.
    if (QTest::currentTestFailed())
        return;
    const InputBindingDocument before = document;
    QCOMPARE(document.bindBackend(action, kWindow), accepted);
    if (!accepted) {
        QVERIFY(document == before);
        return;
    }
    QCOMPARE(rolesOf(document.bindings(), action), rolesOfAction);
    const QJsonArray roles = document.roles();
    // With no new role expected, the roles array must match exactly; otherwise exactly one role is
    // appended.
    if (newRole.isEmpty()) {
        QCOMPARE(roles, before.roles());
    } else {
        QCOMPARE(roles.size(), before.roles().size() + 1);
        // The appended role must be the default profile's role 1 with only its id replaced.
        QJsonObject expected = profile().value("roles").toArray().at(1).toObject(); // a copy of the default role
        expected.insert("id", newRole);
        QCOMPARE(roles.last().toObject(), expected);
    }
    if (lastIsNew) {
        // The last binding must be the default binding for the action, with its role set to the id
        // the action ends up using.
        QJsonObject expected = profile().value("bindings").toArray().at(action == "p1-x" ? AimX : FireButton).toObject();
        expected.insert("role", rolesOfAction.last());
        QCOMPARE(document.bindings().last().toObject(), expected);
    } else {
        QCOMPARE(document.draft, before.draft);
    }
    // Bindings of other actions keep their order.
    QJsonArray others;
    for (const QJsonValue &b : before.bindings()) {
        if (b.toObject().value("action") != QJsonValue(action))
            others.append(b);
    }
    QJsonArray othersAfter;
    for (const QJsonValue &b : document.bindings()) {
        if (b.toObject().value("action") != QJsonValue(action))
            othersAfter.append(b);
    }
    QCOMPARE(othersAfter, others);
}

void tst_BackendBindings::restoreWindowMouse()
{
    // Version 6 drafts carry an "aims" array that pairs x and y actions with a role.
    QJsonObject defaults = profile(6);
    unbind(defaults, "p1-y"); // the defaults aim only x through the window
    InputBindingDocument document = loaded(profile(6), defaults);
    setArray(document.draft, "aims", [](QJsonArray &aims) {
        // Each of these aims names p1-x or p1-y, so restoring is expected to remove them and keep
        // only the p2-x/p2-y aim.
        aims.append(QJsonObject{{"xAction", "p1-x"}, {"yAction", "p2-y"}, {"role", "pad"}});
        aims.append(QJsonObject{{"xAction", "p2-x"}, {"yAction", "p1-y"}, {"role", "pad"}});
        aims.append(QJsonObject{{"xAction", "p2-x"}, {"yAction", "p2-y"}, {"role", "pad"}});
    });
    setArray(document.draft, "bindings", [](QJsonArray &bindings) {
        // Replaces the aim-x binding with a pad binding, which the restore has to swap back for
        // the window binding.
        bindings.replace(AimX, binding(6, "p1-x", "pad", 2, 0, 1));
    });
    // Seeded so the test can see that success clears the message to a null string.
    QString message = QStringLiteral("stale");
    QVERIFY(document.restoreWindowMouse("p1-x", "p1-y", message));
    QVERIFY(message.isNull());
    QCOMPARE(rolesOf(document.bindings(), "p1-x"), QStringList{"window"});
    QVERIFY(rolesOf(document.bindings(), "p1-y").isEmpty());
    QCOMPARE(document.aims().size(), 1);
    QCOMPARE(document.aims().at(0).toObject().value("xAction"), QJsonValue("p2-x"));

    // A version 5 draft has no aims and gains none.
    InputBindingDocument older = loaded(profile(5), profile(5));
    QVERIFY(older.restoreWindowMouse("p1-x", "p1-y", message));
    QVERIFY(!older.draft.contains("aims"));
}

void tst_BackendBindings::restoreWindowMouseIsAllOrNothing()
{
    InputBindingDocument document = loaded(profile(6), profile(6));
    unbind(document.draft, "p1-y");
    // Filling to 512 bindings makes the restore fail partway. The check that follows requires the
    // aims and bindings to be left exactly as they were, together with the error message.
    fill(document.draft, 512);
    document.draft.insert("aims", QJsonArray{QJsonObject{{"xAction", "p1-x"}, {"yAction", "p1-y"}, {"role", "pad"}}});
    const InputBindingDocument before = document;
    QString message;
    QVERIFY(!document.restoreWindowMouse("p1-x", "p1-y", message));
    QCOMPARE(message, QStringLiteral("Cannot restore default window mouse binding"));
    QVERIFY(document == before);
}

void tst_BackendBindings::clearSystemPointers_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("cleared");

    // Rows show that group names match case-sensitively, that "cabinet" is refused and that one
    // invalid name refuses the whole list.
    QTest::newRow("no groups") << QStringList() << false;
    QTest::newRow("upper-case P1") << QStringList{"P1"} << false;
    QTest::newRow("cabinet") << QStringList{"cabinet"} << false;
    QTest::newRow("p1 with a valid and an invalid group") << QStringList{"p1", "p9"} << false;
    // A valid group with nothing to clear also returns false.
    QTest::newRow("p2 without window bindings") << QStringList{"p2"} << false;
    QTest::newRow("p1") << QStringList{"p1"} << true;
    // The order of groups does not matter.
    QTest::newRow("p2 and p1") << QStringList{"p2", "p1"} << true;
}

void tst_BackendBindings::clearSystemPointers()
{
    QFETCH(QStringList, groups);
    QFETCH(bool, cleared);
    InputBindingDocument document = loaded(profile(6), profile(6));
    // Player 1's aim uses the window role and player 2's uses the pad, so only the first should
    // go.
    document.draft.insert("aims", QJsonArray{QJsonObject{{"xAction", "p1-x"}, {"yAction", "p1-y"}, {"role", "window"}},
                                             QJsonObject{{"xAction", "p2-x"}, {"yAction", "p2-y"}, {"role", "pad"}}});
    const InputBindingDocument before = document;
    QCOMPARE(document.clearSystemPointers(groups), cleared);
    if (!cleared) {
        QVERIFY(document == before);
        return;
    }
    // Player 1's window-mouse bindings and aim go; the cabinet, player 2, the pad and the roles stay.
    QStringList actions;
    for (const QJsonValue &b : document.bindings())
        actions << b.toObject().value("action").toString();
    QCOMPARE(actions, (QStringList{"coin", "p2-fire", "p1-steer"}));
    QCOMPARE(document.aims().size(), 1);
    QCOMPARE(document.aims().at(0).toObject().value("role"), QJsonValue("pad"));
    QCOMPARE(document.roles(), before.roles());
}

QTEST_GUILESS_MAIN(tst_BackendBindings)
#include "tst_backendbindings.moc"
