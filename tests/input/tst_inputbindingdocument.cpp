/*
 * Tests InputBindingDocument, which parses a profile, an action catalogue and a defaults profile
 * from JSON text into draft, saved, defaults, actions and the presentation, aim and position
 * sections. Most rows start from the fixture objects, change them through a Mutation that takes
 * all three by reference, serialise them with text and parse the result. A refused parse must
 * report an exact error text and leave the document equal to its earlier copy, even when the draft
 * has been edited. parseProfile replaces only saved. checkCompatible moves a profile written
 * against another catalogue into draft under the target's game.
 */
#include "documentfixtures.h"

#include <functional>

using namespace fixtures;
using orvanel::InputBindingDocument;

using Mutation = std::function<void(QJsonObject &profile, QJsonObject &catalog, QJsonObject &defaults)>;
// Lets QTest data columns and QFETCH carry the std::function type.
Q_DECLARE_METATYPE(Mutation)

namespace {

// These are the exact error texts the rows compare against, so a wording change in the parser has
// to be mirrored here.
const QString kInvalidDocument = QStringLiteral("Invalid or unsupported input document");
const QString kInvalidCatalog = QStringLiteral("Invalid input action catalog");
const QString kInvalidProfile = QStringLiteral("Unsupported or incomplete input profile; existing draft retained");

// Applies `edit` to entry `index` of the array under `key`.
void editEntry(QJsonObject &object, const char *key, int index, const std::function<void(QJsonObject &)> &edit)
{
    // QJsonArray and QJsonObject hold values, so the entry is copied out, edited, put back into
    // the array, and the array is reinserted. Skipping either write-back would leave object
    // unchanged.
    QJsonArray array = object.value(key).toArray();
    QJsonObject entry = array.at(index).toObject();
    edit(entry);
    array.replace(index, entry);
    object.insert(key, array);
}

void editSection(QJsonObject &catalog, const char *key, const std::function<void(QJsonObject &)> &edit)
{
    // Uses the same copy, edit and reinsert steps for a nested object. A missing or non-object key
    // starts from an empty object, which then gets stored under key.
    QJsonObject section = catalog.value(key).toObject();
    edit(section);
    catalog.insert(key, section);
}

void appendActions(QJsonObject &catalog, int total)
{
    // Pads the actions up to total with kind 0 entries named extra-0, extra-1 and so on. The loop
    // tests the array size, so an array already at total is left untouched.
    QJsonArray list = catalog.value("actions").toArray();
    for (int i = 0; list.size() < total; ++i)
        list.append(QJsonObject{{"id", QStringLiteral("extra-%1").arg(i)}, {"kind", 0}});
    catalog.insert("actions", list);
}

QJsonObject aimMapping(const char *roleId)
{
    // A complete aim mapping for p2-x and p2-y. Rows vary only the role it names, and the expected
    // result shows whether that role is accepted.
    return QJsonObject{{"xAction", "p2-x"}, {"yAction", "p2-y"}, {"role", roleId},
                       {"x", QJsonObject{{"kind", 3}, {"index", 0}, {"channel", 0}}},
                       {"y", QJsonObject{{"kind", 3}, {"index", 1}, {"channel", 0}}},
                       {"mode", 1}, {"sensitivityX", 0.0025}, {"sensitivityY", 0.0025}, {"speedX", 1.0},
                       {"speedY", 1.0}, {"deadzone", 0.12}, {"exponent", 1.0}, {"reverseX", false},
                       {"reverseY", false}, {"calibration", QJsonArray{1, 0, 0, 0, 1, 0}}, {"surface", "side"}};
}

void row(const char *name, const Mutation &mutation, const QString &message = QString())
{
    // An empty message means the parse must succeed.
    QTest::newRow(name) << mutation << message;
}

} // namespace

class tst_InputBindingDocument : public QObject {
    Q_OBJECT

private slots:
    void parseLoadsEverything();
    void parseRefusals_data();
    void parseRefusals();
    void textLimits_data();
    void textLimits();
    void storedSections_data();
    void storedSections();
    void parseProfile_data();
    void parseProfile();
    void accessorsOfAnOldDraft();
    void checkCompatible_data();
    void checkCompatible();
};

void tst_InputBindingDocument::parseLoadsEverything()
{
    InputBindingDocument document;
    QString error = QStringLiteral("left over from before");
    // The stale error text must be cleared on success. saved must equal draft, and toJson must
    // give back exactly the input profile's text.
    QVERIFY(document.parse(text(profile(7)), text(catalog()), text(profile(5)), error));
    QVERIFY(error.isEmpty());
    QCOMPARE(document.draft, profile(7));
    QCOMPARE(document.saved, document.draft);
    QCOMPARE(document.defaults, profile(5));
    QCOMPARE(document.actions, actions());
    QCOMPARE(document.presentation, catalog().value("presentation").toObject());
    QCOMPARE(document.aim, aimSection());
    QCOMPARE(document.position, catalog().value("position").toObject());
    QCOMPARE(document.toJson(), text(profile(7)));
    // The version 7 fixture has three roles, eight bindings and no aims.
    QCOMPARE(document.roles().size(), 3);
    QCOMPARE(document.bindings().size(), 8);
    QVERIFY(document.aims().isEmpty());
}

void tst_InputBindingDocument::parseRefusals_data()
{
    // Each row mutates the fixture profile, catalogue or defaults and names the error the parse
    // must report, or none.
    QTest::addColumn<Mutation>("mutation");
    QTest::addColumn<QString>("message");

    // Catalogue
    row("128 actions", [](auto &, QJsonObject &c, auto &) { appendActions(c, 128); });
    // 128 actions parse, and one more refuses the whole document.
    row("129 actions", [](auto &, QJsonObject &c, auto &) { appendActions(c, 129); }, kInvalidDocument);
    row("no actions", [](auto &, QJsonObject &c, auto &) { c.insert("actions", QJsonArray{}); }, kInvalidDocument);
    row("actions as object", [](auto &, QJsonObject &c, auto &) { c.insert("actions", QJsonObject{}); }, kInvalidDocument);
    // The catalogue version must be the number 1: 2, the text "1" and a missing version are all
    // refused.
    row("catalog version 2", [](auto &, QJsonObject &c, auto &) { c.insert("version", 2); }, kInvalidDocument);
    row("catalog version as text", [](auto &, QJsonObject &c, auto &) { c.insert("version", "1"); }, kInvalidDocument);
    row("catalog without version", [](auto &, QJsonObject &c, auto &) { c.remove("version"); }, kInvalidDocument);
    // Action ids must be present and unique. Kind 5, 2.5 and the text "1" are all refused.
    row("duplicate action id", [](auto &, QJsonObject &c, auto &) {
        editEntry(c, "actions", 1, [](QJsonObject &a) { a.insert("id", "coin"); });
    }, kInvalidCatalog);
    row("action without id", [](auto &, QJsonObject &c, auto &) {
        editEntry(c, "actions", 1, [](QJsonObject &a) { a.remove("id"); });
    }, kInvalidCatalog);
    row("action kind 5", [](auto &, QJsonObject &c, auto &) {
        editEntry(c, "actions", 1, [](QJsonObject &a) { a.insert("kind", 5); });
    }, kInvalidCatalog);
    row("action kind 2.5", [](auto &, QJsonObject &c, auto &) {
        editEntry(c, "actions", 1, [](QJsonObject &a) { a.insert("kind", 2.5); });
    }, kInvalidCatalog);
    row("action kind as text", [](auto &, QJsonObject &c, auto &) {
        editEntry(c, "actions", 1, [](QJsonObject &a) { a.insert("kind", "1"); });
    }, kInvalidCatalog);
    // Unknown keys are ignored at both the catalogue and the action level, so this row must parse.
    row("extra keys in the catalog", [](auto &, QJsonObject &c, auto &) {
        c.insert("vendor", "x");
        editEntry(c, "actions", 1, [](QJsonObject &a) { a.insert("icon", "coin.svg"); });
    });

    // Presentation
    row("presentation as empty object", [](auto &, QJsonObject &c, auto &) { c.insert("presentation", QJsonObject{}); },
        QStringLiteral("Invalid input presentation"));
    // Presentation versions 0 and 70000 are refused. So are an empty object and an array in place
    // of the section.
    row("presentation version 0", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("version", 0); });
    }, QStringLiteral("Invalid input presentation"));
    row("presentation version 70000", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("version", 70000); });
    }, QStringLiteral("Invalid input presentation"));
    row("presentation as array", [](auto &, QJsonObject &c, auto &) { c.insert("presentation", QJsonArray{1}); },
        QStringLiteral("Invalid input presentation"));
    // A layout of 65 characters is refused.
    row("layout of 65 characters", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("layout", QString(65, QLatin1Char('l'))); });
    }, QStringLiteral("Invalid input presentation"));
    // A missing keypads key is refused, but an empty keypads object is accepted.
    row("presentation without keypads", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.remove("keypads"); });
    }, QStringLiteral("Invalid input presentation groups"));
    row("presentation with empty keypads", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("keypads", QJsonObject{}); });
    });
    // Zone groups p5 and P1 are refused while p1 is accepted, so the group name is case-sensitive.
    row("zones of p5", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("zones", QJsonObject{{"p5", QJsonArray{}}}); });
    }, QStringLiteral("Invalid input presentation group"));
    row("zones of P1", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("zones", QJsonObject{{"P1", QJsonArray{}}}); });
    }, QStringLiteral("Invalid input presentation group"));
    // A zone list of 64 entries parses and one of 65 does not. Odd entries name p1-fire and even
    // ones are empty strings, so empty slots are allowed.
    for (const int count : {64, 65}) {
        QTest::addRow("zones of %d entries", count) << Mutation([count](auto &, QJsonObject &c, auto &) {
            QJsonArray zones;
            for (int i = 0; i < count; ++i)
                zones.append(i % 2 ? "p1-fire" : "");
            editSection(c, "presentation", [&](QJsonObject &s) { s.insert("zones", QJsonObject{{"p1", zones}}); });
        }) << (count == 64 ? QString() : QStringLiteral("Invalid input presentation group"));
    }
    // Zone and keypad entries must name catalogue actions. A number or an unknown id is reported
    // as an unknown action.
    row("zone entry 7", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("zones", QJsonObject{{"p1", QJsonArray{"", 7}}}); });
    }, QStringLiteral("Input presentation references an unknown action"));
    row("keypad naming no action", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("keypads", QJsonObject{{"cabinet", QJsonArray{"tilt"}}}); });
    }, QStringLiteral("Input presentation references an unknown action"));

    // Profiles
    row("profile version 1", [](QJsonObject &p, auto &, auto &) { p.insert("version", 1); }, kInvalidProfile);
    // Profile versions 1 and 8 and a version given as text are refused.
    row("profile version 8", [](QJsonObject &p, auto &, auto &) { p.insert("version", 8); }, kInvalidProfile);
    row("profile version as text", [](QJsonObject &p, auto &, auto &) { p.insert("version", "5"); }, kInvalidProfile);
    // An empty game is refused even when the defaults name the same empty game.
    row("empty game", [](QJsonObject &p, auto &, QJsonObject &d) { p.insert("game", ""); d.insert("game", ""); },
        kInvalidProfile);
    // 65 roles are refused, and so are 513 bindings made by repeating the first one.
    row("65 roles", [](QJsonObject &p, auto &, auto &) {
        QJsonArray roles = p.value("roles").toArray();
        for (int i = 0; roles.size() < 65; ++i)
            roles.append(role(qPrintable(QStringLiteral("r%1").arg(i)), "xinput", "k", 2, false, 5));
        p.insert("roles", roles);
    }, kInvalidProfile);
    row("513 bindings", [](QJsonObject &p, auto &, auto &) {
        QJsonArray bindings = p.value("bindings").toArray();
        while (bindings.size() < 513)
            bindings.append(bindings.at(0));
        p.insert("bindings", bindings);
    }, kInvalidProfile);
    // The defaults must name the profile's game.
    row("defaults of another game", [](auto &, auto &, QJsonObject &d) { d.insert("game", "other-game"); }, kInvalidProfile);
    // Bindings must name a catalogue action and a defined role. The second row breaks only the
    // defaults, so defaults are checked as strictly as the profile.
    row("binding of an unknown action", [](QJsonObject &p, auto &, auto &) {
        editEntry(p, "bindings", CoinKey, [](QJsonObject &b) { b.insert("action", "tilt"); });
    }, kInvalidProfile);
    row("binding through an unknown role", [](auto &, auto &, QJsonObject &d) {
        editEntry(d, "bindings", CoinKey, [](QJsonObject &b) { b.insert("role", "ghost"); });
    }, kInvalidProfile);
    // At version 4 a binding without calibration is refused, while version 3 bindings parse
    // without it.
    row("version 4 binding without calibration", [](QJsonObject &p, auto &, QJsonObject &d) {
        p = profile(4);
        d = profile(4);
        editEntry(p, "bindings", CoinKey, [](QJsonObject &b) { b.remove("calibration"); });
    }, kInvalidProfile);
    row("version 3 bindings without calibration", [](QJsonObject &p, auto &, auto &) { p = profile(3); });
    // Version 5 refuses an output of 0.5 and a pulse of 250001 microseconds.
    row("version 5 output 0.5", [](QJsonObject &p, auto &, auto &) {
        editEntry(p, "bindings", CoinKey, [](QJsonObject &b) { b.insert("output", 0.5); });
    }, kInvalidProfile);
    row("pulse of 250001 us", [](QJsonObject &p, auto &, auto &) {
        editEntry(p, "bindings", CoinKey, [](QJsonObject &b) { b.insert("pulse_us", 250001); });
    }, kInvalidProfile);
    // A version 2 role may omit manual, but a version 3 role may not.
    row("version 2 role without manual", [](QJsonObject &p, auto &, auto &) { p = profile(2); });
    row("version 3 role without manual", [](QJsonObject &p, auto &, auto &) {
        p = profile(3);
        editEntry(p, "roles", 1, [](QJsonObject &r) { r.remove("manual"); });
    }, kInvalidProfile);
    row("role that is no object", [](QJsonObject &p, auto &, auto &) {
        QJsonArray roles = p.value("roles").toArray();
        roles.append("pad");
        p.insert("roles", roles);
    }, kInvalidProfile);
    // From version 6, aims are checked and an aim through the keyboard role is refused. At version
    // 5 the same aims key is not looked at.
    row("version 6 aim through the keyboard", [](QJsonObject &p, auto &, auto &) {
        p = profile(6);
        p.insert("aims", QJsonArray{aimMapping("keyboard")});
    }, QStringLiteral("Aim requires an independent device role"));
    row("the same aim at version 5 is not looked at", [](QJsonObject &p, auto &, auto &) {
        p.insert("aims", QJsonArray{aimMapping("keyboard")});
    });
    row("version 7 defaults with a broken position", [](auto &, auto &, QJsonObject &d) {
        // At version 7 the positions in the defaults are checked too. This entry is refused with
        // the position error text.
        d = profile(7);
        d.insert("positions", QJsonArray{QJsonObject{{"action", "p1-lean"}, {"role", "pad"}, {"recenter", ""},
                                                     {"element", QJsonObject{{"kind", 2}, {"index", 0}, {"channel", 0}}},
                                                     {"mode", 2}, {"sensitivity", 0.0025}, {"speed", 1.0},
                                                     {"deadzone", 0.12}, {"exponent", 1.0}, {"reverse", false}}});
    }, QStringLiteral("Invalid position actions or device role"));

    // Aim section
    row("aim section of version 2 is not checked", [](auto &, QJsonObject &c, auto &) {
        // An aim section of version 2 is not validated even with players given as text, and
        // neither is one without a version. storedSections shows such sections are dropped.
        c.insert("aim", QJsonObject{{"version", 2}, {"players", "none"}});
    });
    row("aim section without version is not checked", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "aim", [](QJsonObject &s) { s.remove("version"); s.remove("surfaces"); });
    });
    // Five players and a missing surfaces list are both refused.
    row("five aim players", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "aim", [](QJsonObject &s) { s.insert("players", QJsonArray{1, 2, 3, 4, 5}); });
    }, QStringLiteral("Invalid aim presentation"));
    row("aim without surfaces", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "aim", [](QJsonObject &s) { s.remove("surfaces"); });
    }, QStringLiteral("Invalid aim presentation"));
    // Screen ids must be non-empty and unique, and a screen name of 129 characters is refused.
    row("screen with empty id", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "aim", [](QJsonObject &s) { editEntry(s, "surfaces", 1, [](QJsonObject &e) { e.insert("id", ""); }); });
    }, QStringLiteral("Invalid aim screen"));
    row("two screens of one id", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "aim", [](QJsonObject &s) { editEntry(s, "surfaces", 1, [](QJsonObject &e) { e.insert("id", "main"); }); });
    }, QStringLiteral("Invalid aim screen"));
    row("screen name of 129 characters", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "aim", [](QJsonObject &s) {
            editEntry(s, "surfaces", 1, [](QJsonObject &e) { e.insert("name", QString(129, QLatin1Char('n'))); });
        });
    }, QStringLiteral("Invalid aim screen"));
    // Returns a mutation that sets the test geometry of the first screen.
    const auto testGeometry = [](const QJsonObject &test) {
        return Mutation([test](auto &, QJsonObject &c, auto &) {
            editSection(c, "aim", [&](QJsonObject &s) { editEntry(s, "surfaces", 0, [&](QJsonObject &e) { e.insert("test", test); }); });
        });
    };
    // Builds a test geometry with the given region, width and version and a fixed height of 480.
    const auto geometry = [](QJsonArray region, int width = 640, int version = 1) {
        return QJsonObject{{"version", version}, {"width", width}, {"height", 480}, {"region", region}};
    };
    // The region entries must stay within 1: 0.5 plus 0.5 reaches 1 and passes, 0.6 plus 0.5 goes
    // past 1 and fails, and a zero fourth entry fails.
    QTest::newRow("test region reaching 1") << testGeometry(geometry({0.5, 0, 0.5, 1})) << QString();
    QTest::newRow("test region past 1") << testGeometry(geometry({0.6, 0, 0.5, 1})) << QStringLiteral("Invalid aim test region");
    QTest::newRow("test region of zero height") << testGeometry(geometry({0, 0, 1, 0})) << QStringLiteral("Invalid aim test region");
    QTest::newRow("test region entry as text") << testGeometry(geometry({0, "0", 1, 1})) << QStringLiteral("Invalid aim test region");
    // Three region entries, width 0, width 8193 or version 2 give the geometry message rather than
    // the region one.
    QTest::newRow("test region of 3 entries") << testGeometry(geometry({0, 0, 1})) << QStringLiteral("Invalid aim test geometry");
    QTest::newRow("test width 0") << testGeometry(geometry({0, 0, 1, 1}, 0)) << QStringLiteral("Invalid aim test geometry");
    QTest::newRow("test width 8193") << testGeometry(geometry({0, 0, 1, 1}, 8193)) << QStringLiteral("Invalid aim test geometry");
    QTest::newRow("test version 2") << testGeometry(geometry({0, 0, 1, 1}, 640, 2)) << QStringLiteral("Invalid aim test geometry");
    row("test that is no object", [](auto &, QJsonObject &c, auto &) {
        editSection(c, "aim", [](QJsonObject &s) { editEntry(s, "surfaces", 0, [](QJsonObject &e) { e.insert("test", 1); }); });
    }, QStringLiteral("Invalid aim test geometry"));
    // Returns a mutation that sets one key on the player at index.
    const auto player = [](int index, const char *key, const QJsonValue &value) {
        return Mutation([=](auto &, QJsonObject &c, auto &) {
            editSection(c, "aim", [&](QJsonObject &s) { editEntry(s, "players", index, [&](QJsonObject &e) { e.insert(key, value); }); });
        });
    };
    // A player's x and y must be two different actions, must not be taken by another player, and
    // must not be the axis action p1-steer.
    QTest::newRow("two players on one x") << player(1, "x", "p1-x") << QStringLiteral("Invalid aim player actions");
    QTest::newRow("player x of an axis action") << player(0, "x", "p1-steer") << QStringLiteral("Invalid aim player actions");
    QTest::newRow("player x and y alike") << player(0, "y", "p1-x") << QStringLiteral("Invalid aim player actions");
    // An unknown screen, station 4, slot 2, id p5 and a second p1 are all refused as invalid
    // stations.
    QTest::newRow("player on an unknown screen") << player(0, "surface", "rear") << QStringLiteral("Invalid aim station");
    QTest::newRow("player station 4") << player(0, "station", 4) << QStringLiteral("Invalid aim station");
    QTest::newRow("player slot 2") << player(0, "slot", 2) << QStringLiteral("Invalid aim station");
    QTest::newRow("player p5") << player(1, "id", "p5") << QStringLiteral("Invalid aim station");
    QTest::newRow("two players p1") << player(1, "id", "p1") << QStringLiteral("Invalid aim station");

    // Position section
    const auto group = [](const char *key, const QJsonValue &value) {
        return Mutation([=](auto &, QJsonObject &c, auto &) {
            // Each mutation replaces the whole position section with a single headGroup copy
            // changed in one key.
            QJsonObject g = headGroup();
            g.insert(key, value);
            c.insert("position", QJsonObject{{"version", 1}, {"groups", QJsonArray{g}}});
        });
    };
    // Recenter may not be the axis action p1-steer, x may not be the digital action p1-fire, and y
    // may not equal x.
    QTest::newRow("recenter of an axis action") << group("recenter", "p1-steer") << QStringLiteral("Invalid position group actions");
    QTest::newRow("group x of a digital action") << group("x", "p1-fire") << QStringLiteral("Invalid position group actions");
    QTest::newRow("group y equal to x") << group("y", "p1-lean") << QStringLiteral("Invalid position group actions");
    // A group of p5, a label of 129 characters and an id of 65 characters are refused.
    QTest::newRow("group of p5") << group("group", "p5") << QStringLiteral("Invalid position group");
    QTest::newRow("group label of 129 characters") << group("label", QString(129, QLatin1Char('l'))) << QStringLiteral("Invalid position group");
    QTest::newRow("group id of 65 characters") << group("id", QString(65, QLatin1Char('g'))) << QStringLiteral("Invalid position group");
    // A second group may not reuse an axis action of the first, even with a different recenter.
    row("a second group reusing the first one's x", [](auto &, QJsonObject &c, auto &) {
        QJsonObject second = headGroup();
        second.insert("x", "p1-steer");
        second.insert("y", "p1-lean");
        second.insert("recenter", "service");
        c.insert("position", QJsonObject{{"version", 1}, {"groups", QJsonArray{headGroup(), second}}});
    }, QStringLiteral("Invalid position group actions"));
    // A repeated group id alone is not refused.
    row("two groups of one id", [](auto &, QJsonObject &c, auto &) {
        QJsonObject second{{"id", "head-p1"}, {"group", "p2"}, {"x", "p1-steer"}, {"y", "p1-gas"}, {"recenter", "service"}};
        c.insert("position", QJsonObject{{"version", 1}, {"groups", QJsonArray{headGroup(), second}}});
    });
    // Five groups are refused with the groups message.
    row("five position groups", [](auto &, QJsonObject &c, auto &) {
        c.insert("position", QJsonObject{{"version", 1}, {"groups", QJsonArray{1, 2, 3, 4, 5}}});
    }, QStringLiteral("Invalid position groups"));
}

void tst_InputBindingDocument::parseRefusals()
{
    QFETCH(Mutation, mutation);
    QFETCH(QString, message);

    // Defaults start as a copy of the profile, so the game and roles match unless a row changes
    // them.
    QJsonObject p = profile();
    QJsonObject c = catalog();
    QJsonObject d = profile();
    mutation(p, c, d);

    // Every row parses into the same starting document, loaded at version 7 and then edited. A
    // refused parse therefore has to keep an unsaved draft.
    InputBindingDocument document = loaded(profile(7), profile(7));
    QVERIFY(document.removeBinding(0)); // a draft the user has begun to edit
    // A copy taken before parsing, so operator== checks every field at once.
    const InputBindingDocument before = document;
    QString error = QStringLiteral("stale");
    const bool accepted = document.parse(text(p), text(c), text(d), error);
    QCOMPARE(error, message.isEmpty() ? QString() : message);
    QCOMPARE(accepted, message.isEmpty());
    // An accepted parse replaces both draft and saved with the new profile.
    if (accepted) {
        QCOMPARE(document.draft, p);
        QCOMPARE(document.saved, p);
    } else {
        QVERIFY(document == before);
    }
}

void tst_InputBindingDocument::textLimits_data()
{
    QTest::addColumn<QByteArray>("profileText");
    QTest::addColumn<bool>("accepted");

    const QByteArray base = text(profile());
    // The size limit applies to raw bytes: the fixture padded with spaces to 262144 bytes parses,
    // and one byte more is refused.
    QTest::newRow("exactly 256 KiB") << base + QByteArray(262144 - base.size(), ' ') << true;
    QTest::newRow("one byte more") << base + QByteArray(262145 - base.size(), ' ') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("{\"version\":") << false;
    QTest::newRow("top-level array") << QByteArray("[") + base + "]" << false;
}

void tst_InputBindingDocument::textLimits()
{
    QFETCH(QByteArray, profileText);
    QFETCH(bool, accepted);
    InputBindingDocument document;
    QString error;
    QCOMPARE(document.parse(profileText, text(catalog()), text(profile()), error), accepted);
    // Oversized, empty, unreadable and non-object text all give the generic invalid document
    // message.
    QCOMPARE(error, accepted ? QString() : kInvalidDocument);
    // The same limits hold for the catalogue and the defaults.
    QCOMPARE(document.parse(text(profile()), text(catalog()), profileText, error), accepted);
}

void tst_InputBindingDocument::storedSections_data()
{
    QTest::addColumn<Mutation>("mutation");
    QTest::addColumn<bool>("presentationKept");
    QTest::addColumn<bool>("aimKept");
    QTest::addColumn<bool>("positionKept");

    // Each row says which optional catalogue sections survive a successful parse.
    QTest::newRow("all three") << Mutation([](auto &, auto &, auto &) {}) << true << true << true;
    QTest::newRow("none") << Mutation([](auto &, QJsonObject &c, auto &) {
        c.remove("presentation");
        c.remove("aim");
        c.remove("position");
    }) << false << false << false;
    // Sections of version 2 are dropped rather than refused, and parsing still succeeds.
    QTest::newRow("later versions") << Mutation([](auto &, QJsonObject &c, auto &) {
        editSection(c, "presentation", [](QJsonObject &s) { s.insert("version", 2); });
        editSection(c, "aim", [](QJsonObject &s) { s.insert("version", 2); });
        editSection(c, "position", [](QJsonObject &s) { s.insert("version", 2); });
    }) << false << false << false;
    // Non-object aim and position values are dropped while presentation is kept.
    QTest::newRow("sections that are no objects") << Mutation([](auto &, QJsonObject &c, auto &) {
        c.insert("aim", 1);
        c.insert("position", "none");
    }) << true << false << false;
}

void tst_InputBindingDocument::storedSections()
{
    QFETCH(Mutation, mutation);
    QFETCH(bool, presentationKept);
    QFETCH(bool, aimKept);
    QFETCH(bool, positionKept);
    QJsonObject p = profile();
    QJsonObject c = catalog();
    QJsonObject d = profile();
    mutation(p, c, d);
    InputBindingDocument document;
    QString error;
    // QVERIFY2 prints the parser's error if a row fails unexpectedly.
    QVERIFY2(document.parse(text(p), text(c), text(d), error), qPrintable(error));
    QCOMPARE(!document.presentation.isEmpty(), presentationKept);
    QCOMPARE(!document.aim.isEmpty(), aimKept);
    QCOMPARE(!document.position.isEmpty(), positionKept);
}

void tst_InputBindingDocument::parseProfile_data()
{
    QTest::addColumn<QByteArray>("profileText");
    QTest::addColumn<bool>("accepted");

    QJsonObject edited = profile();
    edited.insert("bindings", QJsonArray{binding(5, "service", "keyboard", 0, 7, 0)});
    QTest::newRow("a confirmed edit") << text(edited) << true;
    QJsonObject other = profile();
    other.insert("game", "other-game");
    QTest::newRow("another game") << text(other) << false;
    QJsonObject unknown = profile();
    unknown.insert("bindings", QJsonArray{binding(5, "tilt", "keyboard", 0, 7, 0)});
    QTest::newRow("an action outside the catalog") << text(unknown) << false;
    QTest::newRow("not JSON") << QByteArray("nope") << false;
    // This version 6 profile with a keyboard aim is refused by parse but accepted by parseProfile,
    // which therefore does not check aims.
    QJsonObject withBadAim = profile(6);
    withBadAim.insert("aims", QJsonArray{aimMapping("keyboard")});
    QTest::newRow("version 6 is not fully decoded") << text(withBadAim) << true;
}

void tst_InputBindingDocument::parseProfile()
{
    QFETCH(QByteArray, profileText);
    QFETCH(bool, accepted);
    // draft must never change. saved takes the new profile only when it is accepted; otherwise the
    // whole document stays as it was.
    InputBindingDocument document = loaded();
    const InputBindingDocument before = document;
    QCOMPARE(document.parseProfile(profileText), accepted);
    QCOMPARE(document.draft, before.draft);
    if (accepted)
        QCOMPARE(document.saved, QJsonDocument::fromJson(profileText).object());
    else
        QVERIFY(document == before);
}

void tst_InputBindingDocument::accessorsOfAnOldDraft()
{
    // On a version 3 draft, aims is empty and a non-array roles value reads as an empty list.
    // bindings is unaffected by that, and a default document returns an empty array.
    InputBindingDocument document = loaded(profile(3), profile(3));
    QVERIFY(document.aims().isEmpty());
    document.draft.insert("roles", "not an array");
    QVERIFY(document.roles().isEmpty());
    QCOMPARE(document.bindings().size(), 8);
    QCOMPARE(InputBindingDocument().bindings(), QJsonArray());
}

void tst_InputBindingDocument::checkCompatible_data()
{
    // Each row gives the source catalogue's actions, the source profile text and the expected
    // reason, which is empty when the two are compatible.
    QTest::addColumn<QJsonArray>("sourceActions");
    QTest::addColumn<QByteArray>("sourceProfile");
    QTest::addColumn<QString>("message");

    // Moving the first action to the end keeps the same controls, so action order does not matter.
    // The source also names another game and binds a different element.
    QJsonArray reordered = actions();
    const QJsonValue first = reordered.takeAt(0);
    reordered.append(first);
    QJsonObject source = profile(7);
    source.insert("game", "gun-game-jp");
    editEntry(source, "bindings", CoinKey, [](QJsonObject &b) {
        b.insert("element", QJsonObject{{"kind", 0}, {"index", 7}, {"channel", 0}});
    });
    QTest::newRow("same controls in another order") << reordered << text(source) << QString();

    // Differences in label and group alone are ignored.
    QJsonArray relabelled = actions();
    QJsonObject coin = relabelled.at(0).toObject();
    coin.insert("label", "Insert coin");
    coin.insert("group", "p1");
    relabelled.replace(0, coin);
    QTest::newRow("only labels and groups differ") << relabelled << text(source) << QString();

    // A changed kind makes the controls differ. The next row gets the same reason for unreadable
    // text, so the actions are compared before the profile text is read.
    QJsonArray otherKind = actions();
    QJsonObject steer = otherKind.at(7).toObject();
    steer.insert("kind", 4);
    otherKind.replace(7, steer);
    QTest::newRow("one kind differs") << otherKind << text(source) << QStringLiteral("Different cabinet controls");
    QTest::newRow("controls differ and text unreadable") << otherKind << QByteArray("{") << QStringLiteral("Different cabinet controls");

    QJsonArray extra = actions();
    // One extra action also counts as different controls.
    extra.append(action("p2-reload", 0, "p2"));
    QTest::newRow("one action more") << extra << text(source) << QStringLiteral("Different cabinet controls");

    // Profile versions 1 and 8 and unreadable text give the format message.
    QJsonObject v1 = source;
    v1.insert("version", 1);
    QTest::newRow("version 1") << actions() << text(v1) << QStringLiteral("Different input profile format");
    QJsonObject v8 = source;
    v8.insert("version", 8);
    QTest::newRow("version 8") << actions() << text(v8) << QStringLiteral("Different input profile format");
    QTest::newRow("not JSON") << actions() << QByteArray("nope") << QStringLiteral("Different input profile format");
    // A version 7 profile without positions is reported as missing a field.
    QJsonObject incomplete = source;
    incomplete.remove("positions");
    QTest::newRow("version 7 without positions") << actions() << text(incomplete)
                                                 << QStringLiteral("Missing input profile field");
    // A binding to an action the target lacks gives the same message as a refused parse.
    QJsonObject unknownAction = source;
    editEntry(unknownAction, "bindings", CoinKey, [](QJsonObject &b) { b.insert("action", "tilt"); });
    QTest::newRow("a binding the target cannot read") << actions() << text(unknownAction) << kInvalidProfile;
}

void tst_InputBindingDocument::checkCompatible()
{
    QFETCH(QJsonArray, sourceActions);
    QFETCH(QByteArray, sourceProfile);
    QFETCH(QString, message);

    InputBindingDocument target = loaded(profile(7), profile(7));
    const InputBindingDocument before = target;
    QString reason = QStringLiteral("stale");
    // On refusal reason carries the message and the target must stay unchanged. On success reason
    // is cleared.
    const bool accepted = target.checkCompatible(sourceProfile, sourceActions, reason);
    QCOMPARE(reason, message);
    QCOMPARE(accepted, message.isEmpty());
    if (!accepted) {
        QVERIFY(target == before);
        return;
    }
    QJsonObject expected = QJsonDocument::fromJson(sourceProfile).object();
    // Only draft takes the source profile, with game replaced by the target's own. saved,
    // defaults, actions and aim keep their earlier values.
    expected.insert("game", "gun-game"); // the target's own game
    QCOMPARE(target.draft, expected);
    QCOMPARE(target.saved, before.saved);
    QCOMPARE(target.defaults, before.defaults);
    QCOMPARE(target.actions, before.actions);
    QCOMPARE(target.aim, before.aim);
}

QTEST_GUILESS_MAIN(tst_InputBindingDocument)
#include "tst_inputbindingdocument.moc"
