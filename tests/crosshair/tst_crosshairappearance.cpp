/*
 * Checks the appearance helpers: the fixed key list and defaults that normalizeAppearance fills
 * in, the ranges and spellings isValidAppearance accepts, the named presets, and the default
 * colour for each player number. Each data-driven test starts from normalizeAppearance of an empty
 * map and changes only what its row names, so a failing row points at one key. The slots share no
 * state, and none of them needs a GUI.
 */
#include "crosshairappearance.h"

#include <QTest>

#include <limits>

using namespace orvanel::crosshair;

class tst_CrosshairAppearance : public QObject
{
    Q_OBJECT

private slots:
    void keysAndDefaults();
    void normalizeKeepsWhatIsThere();
    void validation_data();
    void validation();
    void presets_data();
    void presets();
    void unknownPresets_data();
    void unknownPresets();
    void playerColours_data();
    void playerColours();
};

void tst_CrosshairAppearance::keysAndDefaults()
{
    const QStringList expectedKeys{"style", "size", "opacity", "colorMode", "color", "tint", "lengthX",
                                   "lengthY", "linked", "thickness", "gap", "diameter", "dot", "dotSize",
                                   "dotShape", "outline", "outlineColor", "outlineWidth", "hotspotX", "hotspotY"};
    // QStringList comparison follows order, so reordering styleKeys fails here even when no key is
    // added or lost.
    QCOMPARE(styleKeys, expectedKeys);

    // Twenty entries, one for each key in styleKeys, so an empty input comes back fully completed.
    const QVariantMap expected{
        {"style", "cross"}, {"size", 24}, {"opacity", 100}, {"colorMode", "player"}, {"color", "#ffffff"},
        {"tint", "white"}, {"lengthX", 18}, {"lengthY", 18}, {"linked", true}, {"thickness", 2}, {"gap", 0},
        {"diameter", 40}, {"dot", false}, {"dotSize", 4}, {"dotShape", "circle"}, {"outline", true},
        {"outlineColor", "#101820"}, {"outlineWidth", 1}, {"hotspotX", 0.5}, {"hotspotY", 0.5}};
    const QVariantMap completed = normalizeAppearance({});
    QCOMPARE(completed, expected);
    // The types matter to consumers that serialise the map: integers stay integers.
    QCOMPARE(completed.value("size").typeId(), QMetaType::Int);
    QCOMPARE(completed.value("linked").typeId(), QMetaType::Bool);
    QCOMPARE(completed.value("hotspotX").typeId(), QMetaType::Double);
    QVERIFY(isValidAppearance(completed));
}

// normalizeAppearance only adds missing keys. Values that are present stay as they are, even when
// they are out of range, have the wrong type or are invalid, and keys outside the list, like
// "name", pass through unchanged.
void tst_CrosshairAppearance::normalizeKeepsWhatIsThere()
{
    const QVariantMap completed = normalizeAppearance(
        {{"name", "Mine"}, {"opacity", 300}, {"size", "large"}, {"linked", QVariant()}});
    QCOMPARE(completed.value("name"), QVariant("Mine"));
    QCOMPARE(completed.value("opacity"), QVariant(300));
    QCOMPARE(completed.value("size"), QVariant("large"));
    // A key holding an invalid QVariant still counts as present, so it is not replaced by the
    // default true.
    QVERIFY(completed.contains("linked"));
    QVERIFY(!completed.value("linked").isValid());
    // 21 is the 20 style keys plus the unknown "name" key.
    QCOMPARE(completed.size(), 21);

    QVariantMap withoutTint = normalizeAppearance({});
    withoutTint.remove("tint");
    // Without tint the map is invalid; normalizing it again puts back the default "white" and
    // makes it valid.
    QVERIFY(!isValidAppearance(withoutTint));
    const QVariantMap repaired = normalizeAppearance(withoutTint);
    QCOMPARE(repaired.value("tint"), QVariant("white"));
    QVERIFY(isValidAppearance(repaired));
}

// Each row lays its changes over the defaults, removes one key if the row names it, and states
// whether isValidAppearance should accept the result.
void tst_CrosshairAppearance::validation_data()
{
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("valid");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto row = [](const char *name, QVariantMap changes, bool valid, QString removed = QString()) {
        QTest::newRow(name) << changes << removed << valid;
    };
    row("defaults", {}, true);
    // Size accepts 8 and 128 but not 200. Fractions and numeric text like "64" pass, while other
    // text, infinity and NaN fail.
    row("size 200", {{"size", 200}}, false);
    row("size 8", {{"size", 8}}, true);
    row("size 128", {{"size", 128}}, true);
    row("size fraction", {{"size", 30.25}}, true);
    row("size as number text", {{"size", "64"}}, true);
    row("size as other text", {{"size", "big"}}, false);
    row("size infinite", {{"size", inf}}, false);
    row("size not a number", {{"size", nan}}, false);
    // 0.5 is accepted and 0.4 is not, so thickness is the one checked key that may go below 1.
    row("thickness 0.5", {{"thickness", 0.5}}, true);
    row("thickness 0.4", {{"thickness", 0.4}}, false);
    // These pairs show that 4 and 16 pass but 4.5 and 16.5 fail, whatever the reason the fraction
    // is refused.
    row("outlineWidth 4", {{"outlineWidth", 4}}, true);
    row("outlineWidth 4.5", {{"outlineWidth", 4.5}}, false);
    // The hotspot accepts 1, so the upper end is included, and it refuses anything past 1 or below
    // 0.
    row("hotspotX 1", {{"hotspotX", 1}}, true);
    row("hotspotX 1.01", {{"hotspotX", 1.01}}, false);
    row("hotspotY below 0", {{"hotspotY", -0.01}}, false);
    row("gap 16", {{"gap", 16}}, true);
    row("gap 16.5", {{"gap", 16.5}}, false);
    row("opacity 0", {{"opacity", 0}}, true);
    row("opacity 101", {{"opacity", 101}}, false);
    row("lengthY 29", {{"lengthY", 29}}, false);
    row("diameter 3", {{"diameter", 3}}, false);
    row("dotSize 17", {{"dotSize", 17}}, false);
    // Style names must match exactly. "png" is a style even though it is not a preset, and the
    // preset name "split-cross" is not a style.
    row("style png", {{"style", "png"}}, true);
    row("style split-cross", {{"style", "split-cross"}}, false);
    row("style capitalised", {{"style", "Cross"}}, false);
    row("style empty", {{"style", ""}}, false);
    row("colorMode capitalised", {{"colorMode", "Player"}}, false);
    row("colorMode custom", {{"colorMode", "custom"}}, true);
    row("tint other", {{"tint", "sepia"}}, false);
    row("dotShape other", {{"dotShape", "triangle"}}, false);
    row("dotShape square", {{"dotShape", "square"}}, true);
    // These colour rows show that five digits and empty text fail, while eight digits with alpha
    // and a colour name pass.
    row("color five digits", {{"color", "#12345"}}, false);
    row("color empty", {{"color", ""}}, false);
    row("color with alpha", {{"color", "#80ff0000"}}, true);
    row("color named", {{"color", "red"}}, true);
    row("outlineColor garbage", {{"outlineColor", "nope"}}, false);
    // The boolean keys are not checked at all, so text, a number or an invalid value still count
    // as valid.
    row("booleans hold anything", {{"linked", "text"}, {"dot", 7}, {"outline", QVariant()}}, true);
    // Removing tint, size or hotspotY makes the map invalid, but removing linked does not.
    row("tint missing", {}, false, "tint");
    row("size missing", {}, false, "size");
    row("hotspotY missing", {}, false, "hotspotY");
    row("linked missing", {}, true, "linked");
}

void tst_CrosshairAppearance::validation()
{
    QFETCH(QVariantMap, changes);
    QFETCH(QString, removed);
    QFETCH(bool, valid);
    QVariantMap values = normalizeAppearance({});
    // insert overwrites the defaults. remove with an empty string removes nothing, because no
    // normalized key is empty.
    values.insert(changes);
    values.remove(removed);
    QCOMPARE(isValidAppearance(values), valid);
}

// Each preset equals the defaults plus its listed differences and a "preset" key set to its own
// name. For example, split-cross keeps style "cross" and only sets gap to 5.
void tst_CrosshairAppearance::presets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("differences");

    QTest::newRow("cross") << "cross" << QVariantMap{};
    QTest::newRow("split-cross") << "split-cross" << QVariantMap{{"gap", 5}};
    QTest::newRow("cross-dot") << "cross-dot" << QVariantMap{{"gap", 5}, {"dot", true}};
    QTest::newRow("ring") << "ring" << QVariantMap{{"style", "ring"}};
    QTest::newRow("ring-dot") << "ring-dot" << QVariantMap{{"style", "ring"}, {"dot", true}};
    QTest::newRow("ring-cross") << "ring-cross" << QVariantMap{{"style", "ring-cross"}};
    QTest::newRow("t") << "t" << QVariantMap{{"style", "t"}};
    QTest::newRow("corners") << "corners"
                             << QVariantMap{{"style", "corners"}, {"gap", 8}, {"lengthX", 12}, {"lengthY", 12}};
    QTest::newRow("dot") << "dot" << QVariantMap{{"style", "dot"}, {"dotSize", 12}};
}

void tst_CrosshairAppearance::presets()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, differences);
    QVariantMap expected = normalizeAppearance({});
    expected.insert(differences);
    expected.insert("preset", name);
    const QVariantMap preset = presetAppearance(name);
    QCOMPARE(preset, expected);
    QVERIFY(isValidAppearance(preset));
    // Every tested preset must also pass validation and appear in presetNames.
    QVERIFY(presetNames().contains(name));
}

// Preset lookup is case-sensitive. "none" and "png" are not presets, and any unknown name gives
// back an empty map.
void tst_CrosshairAppearance::unknownPresets_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("capitalised") << "Cross";
    QTest::newRow("empty") << "";
    QTest::newRow("none is no preset") << "none";
    QTest::newRow("png is no preset") << "png";
}

void tst_CrosshairAppearance::unknownPresets()
{
    QFETCH(QString, name);
    QVERIFY(presetAppearance(name).isEmpty());
}

// Players below 1 get player 1's colour and players above 4 get player 4's: -3 and 0 give the same
// colour as 1, and 9 gives the same as 4.
void tst_CrosshairAppearance::playerColours_data()
{
    QTest::addColumn<int>("player");
    QTest::addColumn<QString>("colour");
    QTest::newRow("below 1") << -3 << "#ff7878";
    QTest::newRow("0") << 0 << "#ff7878";
    QTest::newRow("1") << 1 << "#ff7878";
    QTest::newRow("2") << 2 << "#78dcff";
    QTest::newRow("3") << 3 << "#ffdc64";
    QTest::newRow("4") << 4 << "#9ce68c";
    QTest::newRow("9") << 9 << "#9ce68c";
}

void tst_CrosshairAppearance::playerColours()
{
    QFETCH(int, player);
    QFETCH(QString, colour);
    const QColor result = defaultColor(player);
    QCOMPARE(result.name(), colour);
    // Each default player colour is fully opaque.
    QCOMPARE(result.alpha(), 255);
}

QTEST_GUILESS_MAIN(tst_CrosshairAppearance)
#include "tst_crosshairappearance.moc"
