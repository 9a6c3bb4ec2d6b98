/*
 * Runs the three card-content QML components, Rf5CardContent, PmCardContent and RacingCardContent,
 * inside generated QML scenes. Each scene's root holds an editor object made by cardEditorStub
 * from a settings string. Tests then inspect the built items by objectName, along with the calls
 * the editor recorded. Each test builds its scene through load, which joins the QML text, switches
 * the fixture to building in frames and hands the root to whenBuilt. The settings come from rf5,
 * pm and racing, which append a selectedSection and extra settings to a fixed card literal through
 * withSection. State changes go through run, which evaluates JavaScript inside the root's run
 * function so it can reach the editor by id. Every test ends by requiring an empty string from
 * kit.unexpectedWarnings().
 */
#include "cardeditorscene.h"
#include "kitfixture.h"
#include "pagescreenshot.h"
#include "shellfixture.h"

#include <QTest>

// The RF5, PM and racing card contents over a recording stand-in of the card editor: what each
// section shows, which edits reach the editor, the column rules, that previews and section changes
// keep the built controls, and a picture of each card format.
class tst_CardContents : public QObject
{
    Q_OBJECT
public:
    // QTest calls a static initMain before QTEST_MAIN constructs the application object, so
    // whatever initKitTestMain prepares is in place before any slot runs.
    static void initMain() { initKitTestMain(); }

private slots:
    // Each slot with a _data twin runs once per row that twin adds; QTest pairs them by the
    // "_data" suffix and QFETCH reads the columns by name and type.
    void rf5Sections_data();
    void rf5Sections();
    void rf5Basic();
    void rf5NextLevel_data();
    void rf5NextLevel();
    void rf5AbilityEdits();
    void rf5GrowthRoute_data();
    void rf5GrowthRoute();
    void rf5Columns_data();
    void rf5Columns();
    void rf5Records_data();
    void rf5Records();
    void rf5Counters();
    void rf5SongGroups();
    void rf5Disabled();
    // The PM slots share one card literal built by pm, switched between the formats "PM1+", "PM2"
    // and "PM2008".
    void pmBasic_data();
    void pmBasic();
    void pmSections_data();
    void pmSections();
    void pmUnlockGroups_data();
    void pmUnlockGroups();
    void pmChartRecords();
    void pmCounters_data();
    void pmCounters();
    void pmLargeCounter_data();
    void pmLargeCounter();
    void pmRecords_data();
    void pmRecords();
    void pmDisabled();
    // The racing slots use the racing literal with the formats "SD1", "SD2" and "SD3"; SD3 is the
    // format without a name picker.
    void racingBasicForm_data();
    void racingBasicForm();
    void racingPartnerRule();
    void racingTeamBlock();
    void racingGroups_data();
    void racingGroups();
    void racingGroupIdentity();
    // Mismatched cards, empty documents and out-of-range values must build without warnings and
    // leave no control showing an unusable number.
    void harmlessOnOtherFormats_data();
    void harmlessOnOtherFormats();
    void keyboardUse();
    void darkSchemeAndChinese();
    // Each row of screenshot_data pairs a card with a look, a language and a window size.
    void screenshot_data();
    void screenshot();
};

using cardstub::calls;
using cardstub::click;
using cardstub::run;
using cardstub::whenBuilt;

namespace {

// A root item with the editor stand-in and one content named "content", `width` wide.
QQuickItem *load(KitFixture &kit, const QByteArray &content, const QByteArray &settings, int width = 1000,
                 int height = 900)
{
    // The root gets a function that evals its argument, so code passed to run resolves ids such as
    // editor in the root's scope. The content is bound to root.width, so the width argument sizes
    // the content as well. For example, load(kit, "Rf5CardContent", rf5("Abilities"), 679) gives a
    // 679 wide root and a 679 wide content.
    const QByteArray qml = "import QtQuick\nimport Orvanel\nItem {\n id: root\n width: " + QByteArray::number(width)
                           + "; height: " + QByteArray::number(height)
                           + "\n function run(source) { return eval(source) }\n" + cardEditorStub(settings) + "\n"
                           + content + " { objectName: 'content'; width: root.width; editor: editor } }";
    // The frame-by-frame build mode is switched on before create so it applies to this scene. If
    // create returns nothing or a non-item, qobject_cast yields null, and each caller checks for
    // that with QVERIFY(root).
    kit.buildInFrames();
    return whenBuilt(qobject_cast<QQuickItem *>(kit.create(qml, QSize(width, height))));
}

// Tests that expect a control to be absent check this result against null, so a missing name must
// come back as null here.
QQuickItem *named(QQuickItem *root, const QString &name)
{
    return itemByName(root, name);
}

// The text is a comma-separated run of object-literal properties rather than a complete object, so
// withSection can append more properties after it. ability_4 holds 150 against a maximum of 255,
// growth_route holds 2, and one of the two option toggles and one of the two played_normal toggles
// are set. battles 9 and victories 7 give the 77.8% win rate, and plays 30 is the "games played
// 30" of the next-level line.
const char *rf5Card =
    "document: { card: 'c', format: 'RF5', nameSupported: true, nameAlphabet: ['A','B','C'], nameIndices: [0, 1, 255] }, "
    "summaries: { level_xp_current: '40', level_xp_required: '100', level_games_required: '12', remaining_saves: '3' }, "
    "fieldsModel: ["
    "{id:'player_area', label:'Area', editable:true, maximum:'47', value:'3'}, "
    "{id:'level', label:'Level', editable:true, maximum:'50', value:'10'}, "
    "{id:'experience_percent', label:'Experience', editable:true, maximum:'100', value:'40'}, "
    "{id:'ability_1', maximum:'100', editable:true, value:'10'}, {id:'ability_2', maximum:'100', editable:true, value:'20'}, "
    "{id:'ability_3', maximum:'100', editable:true, value:'30'}, {id:'ability_4', maximum:'255', editable:true, value:'150'}, "
    "{id:'ability_5', maximum:'100', editable:true, value:'50'}, {id:'growth_route', maximum:'4', editable:true, value:'2'}, "
    "{id:'option.0', label:'Accel 4', editable:true, toggle:true, maximum:'1', value:'0'}, "
    "{id:'option.7', label:'Hidden 7', editable:true, toggle:true, maximum:'1', value:'1'}, "
    "{id:'secret_normal.1', label:'Song A', editable:true, toggle:true, maximum:'1', value:'1'}, "
    "{id:'secret_fv1.1', label:'FV A', editable:true, toggle:true, maximum:'1', value:'0'}, "
    "{id:'played_normal.1', label:'Song A', editable:true, toggle:true, maximum:'1', value:'1'}, "
    "{id:'played_normal.2', label:'Song B', editable:true, toggle:true, maximum:'1', value:'0'}, "
    "{id:'max_combo', maximum:'65535', editable:true, value:'1200'}, {id:'battles', maximum:'65535', editable:true, value:'9'}, "
    "{id:'victories', maximum:'65535', editable:true, value:'7'}, {id:'plays', maximum:'65535', editable:true, value:'30'}]";

// Appends the selected section in single quotes and adds the extra properties only when there are
// some, so no trailing comma is left. For example, withSection(rf5Card, "Basic details",
// "labelDraft: 'Mine'") ends with ", selectedSection: 'Basic details', labelDraft: 'Mine'".
// Settings given later in the string, such as values or canEditValues, sit next to the card's own
// properties.
QByteArray withSection(const char *card, const QByteArray &section, const QByteArray &more)
{
    return QByteArray(card) + ", selectedSection: '" + section + "'" + (more.isEmpty() ? "" : ", " + more);
}

// The RF5 literal takes no format argument; only the section and the extras vary between tests.
QByteArray rf5(const QByteArray &section, const QByteArray &more = {})
{
    return withSection(rf5Card, section, more);
}

// A PM card of the given format ("PM1+", "PM2", "PM2008") with basic fields (no "role"), counters,
// the unlock fields of PM2 and PM1+ and the chart records of PM2008.
QByteArray pm(const QByteArray &format, const QByteArray &section, const QByteArray &more = {})
{
    // nameSupported is false on purpose, because pmBasic checks that the PM picker shows anyway.
    // win_streak starts at 3000000000, above the 2147483647 limit of a spin box, which makes it
    // the large-counter case. song_parts.1 is at its full value 7 while hidden_parts.1 is at 3,
    // which gives the headers "1 / 1" and "0 / 1". The unlock fields appear in the model order
    // that pmUnlockGroups expects back from setUnlocks.
    const QByteArray card =
        "document: { card: 'c', format: '" + format + "', nameSupported: false, nameAlphabet: ['A','B'], nameIndices: [1, 0] }, "
        "fieldsModel: ["
        "{id:'level', label:'Level', editable:true, maximum:'99', value:'20'}, "
        "{id:'title_points', label:'Title points', editable:true, maximum:'999', value:'5'}, "
        "{id:'experience_percent', label:'Experience', editable:true, maximum:'100', value:'40'}, "
        "{id:'max_combo', maximum:'65535', editable:true, value:'321'}, {id:'plays', maximum:'65535', editable:true, value:'40'}, "
        "{id:'battles', maximum:'65535', editable:true, value:'9'}, {id:'victories', maximum:'65535', editable:true, value:'7'}, "
        "{id:'win_streak', maximum:'4294967295', editable:true, value:'3000000000'}, "
        "{id:'song_parts.1', section:'Stages and unlocks', label:'Part', editable:true, maximum:'7', value:'7', "
        "choices:['None','All'], choiceValues:['0','7']}, "
        "{id:'hidden_parts.1', section:'Stages and unlocks', label:'Hidden part', editable:true, maximum:'7', value:'3', "
        "choices:['None','One','All'], choiceValues:['0','3','7']}, "
        "{id:'hidden_tiers', section:'Stages and unlocks', label:'Hidden tiers', editable:false, maximum:'3', value:'2'}, "
        "{id:'hidden_option.1', section:'Stages and unlocks', label:'Option', editable:true, toggle:true, maximum:'1', value:'1'}, "
        "{id:'costume.1', section:'Stages and unlocks', label:'Costume', editable:true, toggle:true, maximum:'1', value:'0'}, "
        "{id:'special_1.1', section:'Chart records', label:'Song', editable:true, toggle:true, maximum:'1', value:'1'}]";
    // card is alive for the whole call, and withSection copies its bytes into a new QByteArray at
    // once, so the constData pointer is only read while card exists.
    return withSection(card.constData(), section, more);
}

// A racing card of the given format with every section: plain and team fields, the partner's
// fields, vehicle fields of two groups, unlocks, and play records with times and crashes.
QByteArray racing(const QByteArray &format, const QByteArray &section, const QByteArray &more = {})
{
    // Fields without a section are the Basic details ones. Region and City are the team fields
    // shown only inside the team block. The partner's level depends on 18_Partner, which starts at
    // 0. lap.1 uses the duration format, whose empty value equals its maximum. The three textDraft
    // entries are texts 0, 1 and 2 of the racing card.
    const QByteArray card =
        "document: { card: 'c', format: '" + format + "', nameSupported: true, nameAlphabet: ['A','B'], nameIndices: [0] }, "
        "textDraft: ['Ann', 'Centre', 'Team'], "
        "fieldsModel: ["
        "{id:'02_PlayerLevel', label:'Level', editable:true, maximum:'99', value:'12'}, "
        "{id:'01_Region', label:'Region', editable:true, maximum:'9', value:'1'}, "
        "{id:'18_Partner', label:'Partner', editable:true, maximum:'9', value:'0'}, "
        "{id:'20_PartnerLevel', label:'Partner level', editable:true, maximum:'9', value:'1'}, "
        "{id:'05_City', label:'City', editable:true, maximum:'99', value:'4'}, "
        "{id:'03_CarType', section:'Vehicle setup', label:'Car', editable:true, maximum:'9', value:'1'}, "
        "{id:'tune.1', section:'Vehicle setup', group:'Vehicle tuning', label:'Tune', editable:true, maximum:'9', value:'1'}, "
        "{id:'sticker.1', section:'Vehicle setup', group:'Stickers', label:'Sticker', editable:true, toggle:true, "
        "maximum:'1', value:'0'}, "
        "{id:'course.1', section:'Stages and unlocks', label:'Course', editable:true, toggle:true, maximum:'1', value:'1'}, "
        "{id:'wins', section:'Play records', label:'Wins', editable:true, maximum:'999', value:'3'}, "
        "{id:'lap.1', section:'Play records', label:'Lap', format:'duration-ms', editable:true, maximum:'599999', "
        "value:'65000', emptyValue:'599999'}, "
        "{id:'crash.1', section:'Play records', label:'Crashes', editable:true, maximum:'99', value:'2'}]";
    return withSection(card.constData(), section, more);
}

// Reads "text" from every item in order; an item without that property contributes an empty
// string, because an invalid QVariant converts to one.
QStringList texts(const QList<QQuickItem *> &items)
{
    QStringList all;
    for (QQuickItem *item : items)
        all << item->property("text").toString();
    return all;
}

} // namespace

// Each row names the selected section and the one column expected to show. "Chart records" is not
// an RF5 section, so its expected column is empty and every column must stay hidden.
void tst_CardContents::rf5Sections_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("column");
    QTest::newRow("basic details") << "Basic details" << "rf5Section:Basic details";
    QTest::newRow("abilities") << "Abilities" << "rf5Section:Abilities";
    QTest::newRow("stages and unlocks") << "Stages and unlocks" << "rf5Section:Stages and unlocks";
    QTest::newRow("play records") << "Play records" << "rf5Section:Play records";
    QTest::newRow("a section of no column") << "Chart records" << "";
}

void tst_CardContents::rf5Sections()
{
    QFETCH(QString, section);
    QFETCH(QString, column);
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5(section.toUtf8()));
    QVERIFY(root);
    // The loop compares every column against the expected one, so a wrong column showing fails
    // just as the right one hiding does.
    const QStringList columns{"rf5Section:Basic details", "rf5Section:Abilities", "rf5Section:Stages and unlocks",
                              "rf5Section:Play records"};
    for (const QString &name : columns)
        QCOMPARE(named(root, name)->isVisible(), name == column);
    // All four are built once: a group left expanded and the name picker are the same objects
    // after a tour of the sections.
    QQuickItem *picker = named(root, QStringLiteral("rf5NamePicker"));
    // The header carries the objectName, while its parent is the group item that owns the
    // "expanded" property, which is why parentItem is taken.
    QQuickItem *group = named(root, QStringLiteral("cardGroup:secret_normal"))->parentItem();
    QVERIFY(picker && group);
    // The group is opened before the tour; if a section change rebuilt it, the new group would
    // start closed and the check below would fail.
    group->setProperty("expanded", true);
    for (const QString &name : columns)
        run(root, "editor.selectedSection = '" + name.mid(name.indexOf(':') + 1).toUtf8() + "'");
    // Pointer equality with the items found before the tour shows that neither the picker nor the
    // group was destroyed and rebuilt.
    QCOMPARE(named(root, QStringLiteral("rf5NamePicker")), picker);
    QCOMPARE(named(root, QStringLiteral("cardGroup:secret_normal"))->parentItem(), group);
    QVERIFY(group->property("expanded").toBool());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5Basic()
{
    KitFixture kit;
    // No "title" field: its row is there all the same, over the empty record.
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Basic details", "labelDraft: 'Mine'"));
    QVERIFY(root);
    QQuickItem *label = named(root, QStringLiteral("cardEditorLabel"));
    QCOMPARE(label->property("text").toString(), QStringLiteral("Mine"));
    QCOMPARE(label->property("maximumLength").toInt(), 128);
    // The key click is sent to the window, which delivers it to the item holding active focus.
    // "Mine" becoming "Minex" shows that the typed text is written back to the editor's labelDraft
    // right away.
    label->forceActiveFocus();
    QTest::keyClick(root->window(), Qt::Key_X);
    QCOMPARE(run(root, "editor.labelDraft").toString(), QStringLiteral("Minex"));

    QQuickItem *picker = named(root, QStringLiteral("rf5NamePicker"));
    QCOMPARE(plain(picker->property("alphabet")).toStringList(), (QStringList{"A", "B", "C"}));
    // invokeMethod calls the picker's edited and validity signals by name, as the picker itself
    // would. The content must forward both to nameDraft and nameInputValid on the editor.
    QMetaObject::invokeMethod(picker, "edited", Q_ARG(QString, QStringLiteral("CAB")));
    QMetaObject::invokeMethod(picker, "validity", Q_ARG(bool, false));
    QCOMPARE(run(root, "[editor.nameDraft, editor.nameInputValid]").toList(), (QVariantList{"CAB", false}));

    QQuickItem *basic = named(root, QStringLiteral("rf5Section:Basic details"));
    // Basic details shows four value captions even though the card lacks one of the fields,
    // because the content lays out its own rows rather than only the card's fields.
    QCOMPARE(itemsByName(basic, QStringLiteral("cardValueCaption")).size(), 4);
    QVERIFY(named(basic, QStringLiteral("cardEditorField:player_area")));
    QVERIFY(named(basic, QStringLiteral("cardExperienceProgress")));
    // The root is 1000 wide, so this checks that the section caps its own width rather than
    // filling the content.
    QVERIFY(basic->width() <= 700);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5NextLevel_data()
{
    QTest::addColumn<QByteArray>("summaries");
    QTest::addColumn<QString>("line"); // empty: hidden
    // The line shows the experience figures and then the plays field against the games required.
    // With level_xp_required missing, the line hides. The third row shows that a missing current
    // value and an empty games requirement both read as 0, and an undefined summaries object hides
    // the line.
    QTest::newRow("all figures") << QByteArray("{ level_xp_current: '40', level_xp_required: '100', level_games_required: '12' }")
                                 << "Next level: experience 40 / 100 · games played 30 / 12";
    QTest::newRow("without the requirement")
        << QByteArray("{ level_xp_current: '40', level_games_required: '12' }") << QString();
    QTest::newRow("absent and empty figures read 0") << QByteArray("{ level_xp_required: '100', level_games_required: '' }")
                                                     << "Next level: experience 0 / 100 · games played 30 / 0";
    QTest::newRow("no summaries") << QByteArray("undefined") << QString();
}

void tst_CardContents::rf5NextLevel()
{
    QFETCH(QByteArray, summaries);
    QFETCH(QString, line);
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Basic details"));
    QVERIFY(root);
    // The assignment replaces the summaries given by rf5Card, so each row sees only its own
    // figures.
    run(root, "editor.summaries = " + summaries);
    QQuickItem *next = named(root, QStringLiteral("rf5NextLevel"));
    QCOMPARE(next->isVisible(), !line.isEmpty());
    if (!line.isEmpty()) {
        QCOMPARE(next->property("text").toString(), line);
        // The games played follow the draft at once, before any preview.
        run(root, "editor.setField(editor.field('plays'), 31)");
        QVERIFY(next->property("text").toString().contains(QStringLiteral("games played 31 / ")));
    }
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5AbilityEdits()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Abilities"));
    QVERIFY(root);
    QQuickItem *chart = named(root, QStringLiteral("rf5AbilityChart"));
    // The fourth ability holds 150 beyond its range: every control shows 100.
    QCOMPARE(plain(chart->property("values")).toList(), (QVariantList{10, 20, 30, 100, 50}));
    // The slider names count from 0 while the field ids count from 1, so "rf5Ability:3" is the
    // control for ability_4.
    QCOMPARE(named(root, QStringLiteral("rf5Ability:3"))->property("value").toReal(), 100.0);
    QCOMPARE(plain(chart->property("labels")).toStringList(),
             (QStringList{"Concentration", "Stability", "Precision", "Burst", "Courage"}));

    // The chart, the fourth slider and the fourth spin box all write "ability_4".
    QMetaObject::invokeMethod(chart, "edited", Q_ARG(int, 3), Q_ARG(int, 64));
    QQuickItem *slider = named(root, QStringLiteral("rf5Ability:3"));
    QCOMPARE(slider->property("value").toReal(), 64.0);
    slider->forceActiveFocus();
    QTest::keyClick(root->window(), Qt::Key_Right);
    QQuickItem *spin = nullptr;
    // The spin box is not named, so it is looked up among the children of the slider's
    // grandparent, the row holding both controls; the last QQuickSpinBox found in that row is
    // used.
    for (QQuickItem *child : slider->parentItem()->parentItem()->childItems())
        if (child->inherits("QQuickSpinBox"))
            spin = child;
    QVERIFY(spin);
    QCOMPARE(spin->property("value").toInt(), 65);
    spin->forceActiveFocus();
    QTest::keyClick(root->window(), Qt::Key_Up);
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"ability_4\",64],[\"setField\",\"ability_4\",65],"
                                     "[\"setField\",\"ability_4\",66]]"));
    // The chart's values follow the last edit, 66, because the stub applied each setField to the
    // draft that the chart reads.
    QCOMPARE(plain(chart->property("values")).toList(), (QVariantList{10, 20, 30, 66, 50}));

    // A drag on the chart hands every move on, never more than 100.
    run(root, "editor.calls = []");
    // The press lands straight above the centre at half the chart radius, which the chart turns
    // into 50 on ability_1. The move goes to twice the radius, and the value is held at 100. The
    // release adds no further call, so exactly two setField calls are expected.
    const QPointF centre = chart->mapToScene(QPointF(chart->width() / 2, chart->height() / 2));
    const qreal r = chart->property("radius").toReal();
    QTest::mousePress(root->window(), Qt::LeftButton, {}, (centre + QPointF(0, -r / 2)).toPoint());
    QTest::mouseMove(root->window(), (centre + QPointF(0, -r * 2)).toPoint());
    QTest::mouseRelease(root->window(), Qt::LeftButton, {}, (centre + QPointF(0, -r * 2)).toPoint());
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"ability_1\",50],[\"setField\",\"ability_1\",100]]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5GrowthRoute_data()
{
    // The value is pasted as JavaScript into editor.values, so it carries its own quotes. Only a
    // whole number from 0 to 4 checks a button; '5', 'x', '', '1.5' and a missing field check
    // none.
    QTest::addColumn<QByteArray>("route"); // the value of "growth_route"; "none" removes the field
    QTest::addColumn<int>("checked");      // -1: none
    QTest::newRow("precision") << QByteArray("'2'") << 2;
    QTest::newRow("outside the five") << QByteArray("'5'") << -1;
    QTest::newRow("not a number") << QByteArray("'x'") << -1;
    QTest::newRow("empty") << QByteArray("''") << -1;
    QTest::newRow("fraction") << QByteArray("'1.5'") << -1;
    QTest::newRow("no field") << QByteArray("none") << -1;
}

void tst_CardContents::rf5GrowthRoute()
{
    QFETCH(QByteArray, route);
    QFETCH(int, checked);
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Abilities"));
    QVERIFY(root);
    if (route == "none")
        run(root, "editor.fieldsModel = editor.fieldsModel.filter(f => f.id !== 'growth_route')");
    else
        run(root, "editor.values = ({ growth_route: " + route + " })");
    for (int i = 0; i < 5; ++i)
        QCOMPARE(named(root, "rf5GrowthRoute:" + QString::number(i))->property("checked").toBool(), i == checked);
    if (route != "none") {
        // A click hands the index to the editor, which decides what shows.
        QQuickItem *burst = named(root, QStringLiteral("rf5GrowthRoute:3"));
        QCOMPARE(burst->property("text").toString(), QStringLiteral("Burst"));
        // The click lands 8 pixels in from the button's left edge, halfway down, inside the
        // button, and sends growth_route 3.
        QTest::mouseClick(root->window(), Qt::LeftButton, {}, burst->mapToScene(QPointF(8, burst->height() / 2)).toPoint());
        QCOMPARE(calls(root), QByteArray("[[\"setField\",\"growth_route\",3]]"));
        QVERIFY(burst->property("checked").toBool());
        // When a route was checked before, the click must uncheck it, since only one route shows
        // as chosen; rows with no starting route skip this through checked < 0.
        QVERIFY(checked < 0 || !named(root, "rf5GrowthRoute:" + QString::number(checked))->property("checked").toBool());
        // A refused edit leaves the click unchecked.
        run(root, "editor.applies = false");
        QQuickItem *courage = named(root, QStringLiteral("rf5GrowthRoute:4"));
        QTest::mouseClick(root->window(), Qt::LeftButton, {}, courage->mapToScene(QPointF(8, courage->height() / 2)).toPoint());
        QVERIFY(!courage->property("checked").toBool());
        QVERIFY(burst->property("checked").toBool());
    }
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5Columns_data()
{
    // The rows straddle both width limits: the abilities move to two columns from 760 pixels, and
    // the records move from two to three columns from 680 pixels. 679 and 680 test the record
    // limit, and 759 and 760 test the ability limit.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("abilityColumns");
    QTest::addColumn<int>("recordColumns");
    QTest::newRow("679") << 679 << 1 << 2;
    QTest::newRow("680") << 680 << 1 << 3;
    QTest::newRow("759") << 759 << 1 << 3;
    QTest::newRow("760") << 760 << 2 << 3;
}

void tst_CardContents::rf5Columns()
{
    QFETCH(int, width);
    QFETCH(int, abilityColumns);
    QFETCH(int, recordColumns);
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Abilities"), width);
    QVERIFY(root);
    QQuickItem *abilities = named(root, QStringLiteral("rf5AbilityGrid"));
    QCOMPARE(abilities->width(), qreal(width));
    QCOMPARE(abilities->property("columns").toInt(), abilityColumns);
    // Side by side, the chart is left of the controls; stacked, above them.
    QQuickItem *chart = named(root, QStringLiteral("rf5AbilityChart"));
    QQuickItem *slider = named(root, QStringLiteral("rf5Ability:0"));
    // The slider's origin is mapped into the grid's coordinates so it can be compared with the
    // chart's own x and y there.
    const QPointF sliderAt = slider->mapToItem(abilities, QPointF(0, 0));
    if (abilityColumns == 2)
        QVERIFY(sliderAt.x() >= chart->x() + chart->width());
    else
        QVERIFY(sliderAt.y() >= chart->y() + chart->height());
    run(root, "editor.selectedSection = 'Play records'");
    QQuickItem *records = named(root, QStringLiteral("rf5RecordGrid"));
    // QTRY_COMPARE waits, because the record grid's width may settle only after the section
    // switch.
    QTRY_COMPARE(records->width(), qreal(width));
    QCOMPARE(records->property("columns").toInt(), recordColumns);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5Records_data()
{
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QByteArray>("summaries");
    QTest::addColumn<QString>("winRate");
    QTest::addColumn<QString>("saves");
    // The RF5 win rate keeps one decimal: 7 of 9 is 0.7777, shown as "77.8%", and 1 of 3 is
    // 0.3333, shown as "33.3%". No battles, or non-numbers, give "0.0%". A missing or undefined
    // remaining_saves shows "—", while a real 0 shows "0".
    QTest::newRow("7 of 9") << QByteArray("{ battles: '9', victories: '7' }") << QByteArray("{ remaining_saves: '3' }")
                            << "77.8%" << "3";
    QTest::newRow("1 of 3") << QByteArray("{ battles: '3', victories: '1' }") << QByteArray("{ remaining_saves: '0' }")
                            << "33.3%" << "0";
    QTest::newRow("no battles") << QByteArray("{ battles: '0', victories: '0' }") << QByteArray("{}") << "0.0%"
                                << "—";
    QTest::newRow("not numbers") << QByteArray("{ battles: 'x', victories: '' }") << QByteArray("undefined") << "0.0%"
                                 << "—";
}

void tst_CardContents::rf5Records()
{
    QFETCH(QByteArray, values);
    QFETCH(QByteArray, summaries);
    QFETCH(QString, winRate);
    QFETCH(QString, saves);
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Play records"));
    QVERIFY(root);
    // Both properties are assigned in one evaluation, replacing the card's values and summaries
    // before the labels are read.
    run(root, "editor.values = " + values + "; editor.summaries = " + summaries);
    QCOMPARE(named(root, QStringLiteral("rf5WinRate"))->property("text").toString(), winRate);
    QCOMPARE(named(root, QStringLiteral("rf5RemainingSaves"))->property("text").toString(), saves);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5Counters()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Play records"));
    QVERIFY(root);
    QQuickItem *combo = named(root, QStringLiteral("cardEditorField:max_combo"));
    QQuickItem *victories = named(root, QStringLiteral("cardEditorField:victories"));
    QVERIFY(combo && victories && named(root, QStringLiteral("cardEditorField:battles"))
            && named(root, QStringLiteral("cardEditorField:plays")));
    QCOMPARE(combo->property("to").toInt(), 65535);
    QCOMPARE(combo->property("value").toInt(), 1200);
    // Wins are bounded by the battles, and lowering the battles lowers the bound at once.
    QCOMPARE(victories->property("to").toInt(), 9);
    run(root, "editor.setField(editor.field('battles'), 5)");
    QCOMPARE(victories->property("to").toInt(), 5);
    // The click lands 5 pixels into the increase button of the max combo spin box, which must send
    // 1200 + 1 as a setField call after the battles call.
    QTest::mouseClick(root->window(), Qt::LeftButton, {},
                      named(root, QStringLiteral("cardEditorField:max_combo:increase"))->mapToScene(QPointF(5, 5)).toPoint());
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"battles\",5],[\"setField\",\"max_combo\",1201]]"));
    QCOMPARE(combo->property("value").toInt(), 1201);
    // A counter the card lacks is bounded to 0.
    run(root, "editor.fieldsModel = editor.fieldsModel.filter(f => f.id !== 'plays')");
    // With plays removed from the model, its spin box still exists but is bounded at 0.
    QCOMPARE(named(root, QStringLiteral("cardEditorField:plays"))->property("to").toInt(), 0);
    // A limit beyond the spin box's range is held to it.
    run(root, "editor.preview({ maximum: '18446744073709551615' })");
    QCOMPARE(combo->property("to").toInt(), 2147483647);
    QCOMPARE(named(root, QStringLiteral("cardGroup:played_normal"))->property("text").toString(),
             QStringLiteral("▸  Normal song records  ·  1 / 2"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5SongGroups()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Stages and unlocks"));
    QVERIFY(root);
    // Each header counts the set toggles against the fields of its group: option.7 is set and
    // option.0 is not, giving "1 / 2". secret_fv2 has no fields on this card and still shows "0 /
    // 0".
    const QList<std::pair<QString, QString>> headers{{"options", "▸  Hidden options  ·  1 / 2"},
                                                     {"secret_normal", "▸  Hidden songs  ·  1 / 1"},
                                                     {"secret_fv1", "▸  FV charts  ·  0 / 1"},
                                                     {"secret_fv2", "▸  PRO FV charts  ·  0 / 0"}};
    for (const auto &[id, text] : headers)
        QCOMPARE(named(root, "cardGroup:" + id)->property("text").toString(), text);
    // The hidden options are option rows: number 7 is the button "7" of the "Hidden" row.
    QCOMPARE(named(root, QStringLiteral("cardEditorToggle:option.7"))->property("text").toString(), QStringLiteral("7"));
    // The toggle text puts the number from the id, padded to two digits, before the label, so
    // secret_normal.1 reads "01  Song A".
    QCOMPARE(named(root, QStringLiteral("cardEditorToggle:secret_normal.1"))->property("text").toString(),
             QStringLiteral("01  Song A"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::rf5Disabled()
{
    KitFixture kit;
    // canEditValues is false in the settings and canEdit is turned off afterwards, so both
    // switches are off when the controls are checked.
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Basic details", "canEditValues: false"));
    QVERIFY(root);
    run(root, "editor.canEdit = false");
    QStringList names{"cardEditorLabel", "rf5NamePicker", "rf5AbilityChart", "cardEditorField:battles"};
    // The loop adds all five route buttons and all five ability sliders, making fourteen names in
    // all.
    for (int i = 0; i < 5; ++i)
        names << "rf5GrowthRoute:" + QString::number(i) << "rf5Ability:" + QString::number(i);
    for (const QString &name : names)
        QVERIFY2(!named(root, name)->isEnabled(), qPrintable(name));
    QQuickItem *slider = named(root, QStringLiteral("rf5Ability:0"));
    // The ability spin boxes have no names, so they are found in each slider's row, as in
    // rf5AbilityEdits; this checks only the row of the first ability.
    for (QQuickItem *child : slider->parentItem()->parentItem()->childItems())
        if (child->inherits("QQuickSpinBox"))
            QVERIFY(!child->isEnabled());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::pmBasic_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PM1+") << QByteArray("PM1+");
    QTest::newRow("PM2") << QByteArray("PM2");
    QTest::newRow("PM2008") << QByteArray("PM2008");
}

void tst_CardContents::pmBasic()
{
    QFETCH(QByteArray, format);
    KitFixture kit;
    QQuickItem *root = load(kit, "PmCardContent", pm(format, "Basic details", "labelDraft: 'Card'"));
    QVERIFY(root);
    QQuickItem *label = named(root, QStringLiteral("pmCardLabel"));
    QCOMPARE(label->property("text").toString(), QStringLiteral("Card"));
    QCOMPARE(label->property("maximumLength").toInt(), 128);
    // The picker shows on every PM card, whatever "nameSupported" says.
    QQuickItem *picker = named(root, QStringLiteral("pm2008NamePicker"));
    QVERIFY(picker && picker->isVisible());
    // The picker's "original" holds the card's nameIndices [1, 0] unchanged, not text built from
    // the alphabet.
    QCOMPARE(plain(picker->property("original")).toList(), (QVariantList{1, 0}));
    QMetaObject::invokeMethod(picker, "edited", Q_ARG(QString, QStringLiteral("BA")));
    QMetaObject::invokeMethod(picker, "validity", Q_ARG(bool, false));
    QCOMPARE(run(root, "[editor.nameDraft, editor.nameInputValid]").toList(), (QVariantList{"BA", false}));
    // Only the fields the card has, in the table's order: no "role", "title" or "card_region".
    QQuickItem *basic = named(root, QStringLiteral("pmSection:Basic details"));
    // The card model lists title_points before experience_percent, yet Experience comes second, so
    // the order comes from the content and not from the model.
    QCOMPARE(texts(itemsByName(basic, QStringLiteral("cardValueCaption"))),
             (QStringList{"Level", "Experience", "Title points"}));
    QVERIFY(basic->width() <= 700);
    // A preview with the same fields keeps the rows; a new field takes its place in the order.
    QQuickItem *level = named(root, QStringLiteral("cardEditorField:level"));
    // A preview whose fields keep the same ids must leave the level row as the same object.
    run(root, "editor.preview({})");
    QCOMPARE(named(root, QStringLiteral("cardEditorField:level")), level);
    // role is appended at the end of the model yet shows first, because its place in the content's
    // order comes before level.
    run(root, "editor.fieldsModel = editor.fieldsModel.concat([{id:'role', label:'Role', editable:true, maximum:'3', value:'1'}])");
    QCOMPARE(texts(itemsByName(basic, QStringLiteral("cardValueCaption"))),
             (QStringList{"Role", "Level", "Experience", "Title points"}));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::pmSections_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("column"); // empty: none shows
    QTest::newRow("PM2 basic") << QByteArray("PM2") << "Basic details" << "pmSection:Basic details";
    QTest::newRow("PM2 unlocks") << QByteArray("PM2") << "Stages and unlocks" << "pmSection:Stages and unlocks";
    QTest::newRow("PM1+ unlocks") << QByteArray("PM1+") << "Stages and unlocks" << "pmSection:Stages and unlocks";
    // PM2008 has no unlocks column: even with "Stages and unlocks" selected, all four columns stay
    // hidden.
    QTest::newRow("PM2008 never shows unlocks") << QByteArray("PM2008") << "Stages and unlocks" << "";
    QTest::newRow("PM2008 chart records") << QByteArray("PM2008") << "Chart records" << "pmSection:Chart records";
    QTest::newRow("PM2 records") << QByteArray("PM2") << "Play records" << "pmSection:Play records";
}

void tst_CardContents::pmSections()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, section);
    QFETCH(QString, column);
    KitFixture kit;
    QQuickItem *root = load(kit, "PmCardContent", pm(format, section.toUtf8()));
    QVERIFY(root);
    // Each C string in the list is converted into a QString, so name == column compares text
    // rather than pointers.
    for (const QString name : {"pmSection:Basic details", "pmSection:Stages and unlocks", "pmSection:Chart records",
                                "pmSection:Play records"})
        QCOMPARE(named(root, name)->isVisible(), name == column);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::pmUnlockGroups_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QStringList>("headers"); // of the groups that show, in order
    QTest::addColumn<QStringList>("hidden");  // groups of the format without fields
    QTest::addColumn<QString>("summary");     // of the HIDDEN group
    QTest::addColumn<QString>("note");        // the PM2 note shows
    // A part group counts an item only at its full value. song_parts.1 at 7 gives "1 / 1", while
    // hidden_parts.1 at 3 of 7 gives "0 / 1". On PM1+, costume.1 off and hidden_option.1 on give
    // "0 / 1" and "1 / 1". The hidden_tiers value 2 becomes the PM2 summary "Hidden tiers: 2",
    // PM1+ has no summary, and only PM2 shows the fragment note.
    QTest::newRow("PM2") << QByteArray("PM2")
                         << QStringList{"▸  Hidden song parts  ·  1 / 1", "▸  HIDDEN  ·  0 / 1"}
                         << QStringList{"speed_parts", "cursor_parts", "hidden_chart"} << "Hidden tiers: 2" << "shown";
    QTest::newRow("PM1+") << QByteArray("PM1+") << QStringList{"▸  Costumes  ·  0 / 1", "▸  HIDDEN  ·  1 / 1"}
                          << QStringList{"speed_option", "cursor", "hidden_song", "hidden_mode"} << "" << "";
}

void tst_CardContents::pmUnlockGroups()
{
    QFETCH(QByteArray, format);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, hidden);
    QFETCH(QString, summary);
    QFETCH(QString, note);
    KitFixture kit;
    QQuickItem *root = load(kit, "PmCardContent", pm(format, "Stages and unlocks"));
    QVERIFY(root);
    QStringList shown;
    // The second id of each pair is the HIDDEN group, whose summary is read below through
    // ids.at(1).
    const QList<QByteArray> ids = format == "PM2" ? QList<QByteArray>{"song_parts", "hidden_parts"}
                                                  : QList<QByteArray>{"costume", "hidden_option"};
    for (const QByteArray &id : ids) {
        QQuickItem *header = named(root, "cardGroup:" + QString::fromUtf8(id));
        // The group's parent item must be visible, not just built, for the header to count as
        // shown.
        QVERIFY(header && header->parentItem()->isVisible());
        shown << header->property("text").toString();
        QCOMPARE(named(root, "cardGroupAll:" + QString::fromUtf8(id))->property("text").toString(), QStringLiteral("Unlock group"));
    }
    QCOMPARE(shown, headers);
    for (const QString &id : hidden)
        QVERIFY2(!named(root, "cardGroup:" + id)->parentItem()->isVisible(), qPrintable(id));
    QQuickItem *hiddenSummary = named(root, "cardGroupSummary:" + QString::fromUtf8(ids.at(1)));
    QCOMPARE(hiddenSummary->property("text").toString(), summary);
    const QString pm2Note = QStringLiteral("Each item needs all three fragments. HIDDEN and SPEED require earlier tiers to be complete.");
    QQuickItem *section = named(root, QStringLiteral("pmSection:Stages and unlocks"));
    bool noteShown = false;
    // The note is found among the section's direct children by its exact English text and must
    // also be visible, because the text is present even when it is hidden.
    for (QQuickItem *child : section->childItems())
        noteShown = noteShown || (child->property("text").toString() == pm2Note && child->isVisible());
    QCOMPARE(noteShown, !note.isEmpty());

    // The two buttons hand every field of the section to the editor's unlock rule.
    click(named(root, QStringLiteral("pmCardUnlockAll")));
    click(named(root, QStringLiteral("pmCardClearAll")));
    const QByteArray entries = "[\"song_parts.1\",\"hidden_parts.1\",\"hidden_tiers\",\"hidden_option.1\",\"costume.1\"]";
    QCOMPARE(calls(root), "[[\"setUnlocks\"," + entries + ",true],[\"setUnlocks\"," + entries + ",false]]");
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::pmChartRecords()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "PmCardContent", pm("PM2008", "Chart records"));
    QVERIFY(root);
    // One of the single special_1 record's toggles is set, so the header reads "1 / 1".
    QCOMPARE(named(root, QStringLiteral("cardGroup:special_1"))->property("text").toString(),
             QStringLiteral("▸  SPECIAL records  ·  1 / 1"));
    // Shown even when empty.
    QQuickItem *master = named(root, QStringLiteral("cardGroup:master_1"));
    QVERIFY(master->isVisible());
    QCOMPARE(master->property("text").toString(), QStringLiteral("▸  MASTER records  ·  0 / 0"));
    QCOMPARE(named(root, QStringLiteral("cardGroupAll:special_1"))->property("text").toString(),
             QStringLiteral("Mark all records"));
    QCOMPARE(named(root, QStringLiteral("cardGroupClear:special_1"))->property("text").toString(),
             QStringLiteral("Clear play records"));
    // Not an unlock group: the buttons set the records to 1 and 0.
    click(master);
    click(named(root, QStringLiteral("cardGroup:special_1")));
    click(named(root, QStringLiteral("cardGroupAll:special_1")));
    QCOMPARE(calls(root), QByteArray("[[\"setGroup\",[\"special_1.1\"],1]]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::pmCounters_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QStringList>("captions");
    // The plays counter is captioned "Songs played" on PM2008 and "Games played" on PM2, while the
    // other four captions are the same.
    QTest::newRow("PM2008") << QByteArray("PM2008")
                            << QStringList{"MAX COMBO", "Songs played", "Battles played", "Battles won", "Consecutive wins"};
    QTest::newRow("PM2") << QByteArray("PM2")
                         << QStringList{"MAX COMBO", "Games played", "Battles played", "Battles won", "Consecutive wins"};
}

void tst_CardContents::pmCounters()
{
    QFETCH(QByteArray, format);
    QFETCH(QStringList, captions);
    KitFixture kit;
    QQuickItem *root = load(kit, "PmCardContent", pm(format, "Play records"));
    QVERIFY(root);
    // The content's counters list has one entry per caption, so no counter is left hidden.
    QCOMPARE(plain(root->findChild<QObject *>(QStringLiteral("content"))->property("counters")).toList().size(), captions.size());
    QStringList shownCaptions;
    QQuickItem *grid = named(root, QStringLiteral("pmCounterGrid"));
    // The counter cards are the visible Rectangle children of the grid, and the caption is the
    // first Text inside each card.
    for (QQuickItem *card : grid->childItems())
        if (card->isVisible() && card->inherits("QQuickRectangle"))
            shownCaptions << childOfClass(card, "QQuickText")->property("text").toString();
    QCOMPARE(shownCaptions, captions);
    // Exactly one control per counter: a spin box up to 2147483647, a digits field above.
    QVERIFY(named(root, QStringLiteral("pmCardCounter:max_combo")));
    QVERIFY(!named(root, QStringLiteral("pmCardLargeCounter:max_combo")));
    QVERIFY(named(root, QStringLiteral("pmCardLargeCounter:win_streak")));
    QVERIFY(!named(root, QStringLiteral("pmCardCounter:win_streak")));
    QVERIFY(!named(root, QStringLiteral("pmCardCounter:continues")));
    // Wins are bounded by the battles.
    QQuickItem *victories = named(root, QStringLiteral("pmCardCounter:victories"));
    QCOMPARE(victories->property("to").toInt(), 9);
    run(root, "editor.setField(editor.field('battles'), 4)");
    QCOMPARE(victories->property("to").toInt(), 4);
    click(named(root, QStringLiteral("pmCardCounter:max_combo:increase")));
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"battles\",4],[\"setField\",\"max_combo\",322]]"));
    // At 1000 pixels the grid has three columns. At 679 it drops to two and at 680 it returns to
    // three, the same limit as the RF5 records. QTRY is used because the width change reaches the
    // grid through layout.
    QCOMPARE(grid->property("columns").toInt(), 3);
    root->setWidth(679);
    QTRY_COMPARE(grid->property("columns").toInt(), 2);
    root->setWidth(680);
    QTRY_COMPARE(grid->property("columns").toInt(), 3);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::pmLargeCounter_data()
{
    // Tracing the first row: ten digits are taken, "x" and "-" are refused, and the final "1"
    // would be an eleventh digit, so 3000000000 is sent. "9999999999" passes the digit limit but
    // is above 4294967295, so Enter sends and shows the maximum. "x-" leaves the field empty, and
    // nothing is sent.
    QTest::addColumn<QString>("typed"); // signs and letters are refused, an eleventh digit too
    QTest::addColumn<QByteArray>("sent"); // the calls after Enter
    QTest::addColumn<QString>("shown");
    QTest::newRow("3000000000 kept") << "3000000000x-1" << QByteArray("[[\"setField\",\"win_streak\",3000000000]]")
                                     << "3000000000";
    QTest::newRow("9999999999 gives the maximum") << "9999999999x-1"
                                                  << QByteArray("[[\"setField\",\"win_streak\",4294967295]]")
                                                  << "4294967295";
    QTest::newRow("empty sends nothing") << "x-" << QByteArray("[]") << "";
}

void tst_CardContents::pmLargeCounter()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    QFETCH(QString, shown);
    KitFixture kit;
    QQuickItem *root = load(kit, "PmCardContent", pm("PM2008", "Play records", "values: { win_streak: '12' }"));
    QVERIFY(root);
    QQuickItem *field = named(root, QStringLiteral("pmCardLargeCounter:win_streak"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("12"));
    field->forceActiveFocus();
    // Select-all and Backspace clear the starting "12" before typing, so the typed row alone
    // decides the text.
    QTest::keyClick(root->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(root->window(), Qt::Key_Backspace);
    for (const QChar c : typed)
        QTest::keyClick(root->window(), c.toLatin1());
    QTest::keyClick(root->window(), Qt::Key_Return);
    QCOMPARE(calls(root), sent);
    QCOMPARE(field->property("text").toString(), shown);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::pmRecords_data()
{
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QString>("winRate");
    // The PM win rate drops the fraction instead of rounding: 7 of 9 is 77.7, shown as "77%", and
    // 2 of 3 is 66.6, shown as "66%". No battles gives "0%" even with 3 victories.
    QTest::newRow("7 of 9") << QByteArray("{ battles: '9', victories: '7' }") << "77%";
    QTest::newRow("2 of 3") << QByteArray("{ battles: '3', victories: '2' }") << "66%";
    QTest::newRow("no battles") << QByteArray("{ battles: '0', victories: '3' }") << "0%";
    QTest::newRow("not numbers") << QByteArray("{ battles: '', victories: 'x' }") << "0%";
}

void tst_CardContents::pmRecords()
{
    QFETCH(QByteArray, values);
    QFETCH(QString, winRate);
    KitFixture kit;
    QQuickItem *root = load(kit, "PmCardContent", pm("PM1+", "Play records", "values: " + values));
    QVERIFY(root);
    QCOMPARE(named(root, QStringLiteral("pmWinRate"))->property("text").toString(), winRate);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::pmDisabled()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "PmCardContent", pm("PM2", "Play records", "canEditValues: false"));
    QVERIFY(root);
    // Values locked: counters and the unlock buttons; label and name still open.
    for (const char *name : {"pmCardCounter:max_combo", "pmCardLargeCounter:win_streak", "pmCardUnlockAll", "pmCardClearAll"})
        QVERIFY2(!named(root, name)->isEnabled(), name);
    // canEditValues only locks the value controls; the label and the name picker follow canEdit,
    // which is still true at this point.
    QVERIFY(named(root, QStringLiteral("pmCardLabel"))->isEnabled());
    QVERIFY(named(root, QStringLiteral("pm2008NamePicker"))->isEnabled());
    run(root, "editor.canEdit = false");
    QVERIFY(!named(root, QStringLiteral("pmCardLabel"))->isEnabled());
    QVERIFY(!named(root, QStringLiteral("pm2008NamePicker"))->isEnabled());
    // A counter that is not editable stays disabled while values may be edited.
    run(root, "editor.canEdit = true; editor.canEditValues = true; editor.preview({ editable: false })");
    QVERIFY(!named(root, QStringLiteral("pmCardCounter:max_combo"))->isEnabled());
    QVERIFY(named(root, QStringLiteral("pmCardUnlockAll"))->isEnabled());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::racingBasicForm_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<QStringList>("rows"); // value rows of the form, in order
    // SD1 and SD2 show the name picker and all five rows. On SD3 the picker gives way to text 0
    // and the team toggle. Region and City wait in the closed team block, and Partner level hides
    // because 18_Partner is 0.
    QTest::newRow("SD1") << QByteArray("SD1") << true
                         << QStringList{"Level", "Region", "Partner", "Partner level", "City"};
    QTest::newRow("SD2") << QByteArray("SD2") << true
                         << QStringList{"Level", "Region", "Partner", "Partner level", "City"};
    // Without a partner the partner's level is hidden; the team fields wait in their block.
    QTest::newRow("SD3") << QByteArray("SD3") << false << QStringList{"Level", "Partner"};
}

void tst_CardContents::racingBasicForm()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, picker);
    QFETCH(QStringList, rows);
    KitFixture kit;
    QQuickItem *root = load(kit, "RacingCardContent", racing(format, "Basic details", "labelDraft: 'L'"));
    QVERIFY(root);
    QObject *content = root->findChild<QObject *>(QStringLiteral("content"));
    QQuickItem *form = named(root, QStringLiteral("racingBasicForm"));
    QVERIFY(form->isVisible());
    // The form stops at 760 pixels inside the 1000 wide content.
    QVERIFY(form->width() <= 760);
    // Basic details is one group, so no group component is built for it, as checked below.
    QCOMPARE(plain(content->property("groups")).toStringList(), QStringList{"Basic details"});
    QCOMPARE(named(root, QStringLiteral("cardEditorLabel"))->property("text").toString(), QStringLiteral("L"));
    QCOMPARE(texts(itemsByName(form, QStringLiteral("cardValueCaption"))), rows);
    QQuickItem *namePicker = named(root, QStringLiteral("racingNamePicker"));
    QCOMPARE(namePicker->isVisible(), picker);
    QCOMPARE(shownByName(root, QStringLiteral("cardRacingText:0")), !picker);
    QCOMPARE(shownByName(root, QStringLiteral("racingTeamToggle")), !picker);
    // The picker's validity reaches the editor on SD1 and SD2 only; its name always.
    QMetaObject::invokeMethod(namePicker, "edited", Q_ARG(QString, QStringLiteral("AB")));
    QMetaObject::invokeMethod(namePicker, "validity", Q_ARG(bool, false));
    // On SD3 the hidden picker's validity is ignored, so nameInputValid stays true, while the name
    // "AB" still reaches nameDraft.
    QCOMPARE(run(root, "[editor.nameDraft, editor.nameInputValid]").toList(), (QVariantList{"AB", !picker}));
    // No group component in Basic details.
    QVERIFY(!named(root, QStringLiteral("cardRacingGroup:Basic details")));
    // Without "nameSupported" there is no picker on any card.
    run(root, "editor.document = Object.assign({}, editor.document, { nameSupported: false })");
    QVERIFY(!namePicker->isVisible());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::racingPartnerRule()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "RacingCardContent", racing("SD3", "Basic details"));
    QVERIFY(root);
    QQuickItem *form = named(root, QStringLiteral("racingBasicForm"));
    QQuickItem *level = named(form, QStringLiteral("cardEditorField:02_PlayerLevel"));
    QVERIFY(!named(form, QStringLiteral("cardEditorField:20_PartnerLevel")));
    // A partner chosen in the draft shows the partner's level at once, and keeps the other rows.
    run(root, "editor.setField(editor.field('18_Partner'), 1)");
    QVERIFY(named(form, QStringLiteral("cardEditorField:20_PartnerLevel")));
    QCOMPARE(named(form, QStringLiteral("cardEditorField:02_PlayerLevel")), level);
    QCOMPARE(texts(itemsByName(form, QStringLiteral("cardValueCaption"))),
             (QStringList{"Level", "Partner", "Partner level"}));
    // A partner value that is not a number counts as no partner. QTRY waits because the row is
    // removed only after the change settles.
    run(root, "editor.values = ({ '18_Partner': 'x' })");
    QTRY_VERIFY(!named(form, QStringLiteral("cardEditorField:20_PartnerLevel")));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::racingTeamBlock()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "RacingCardContent", racing("SD3", "Basic details"));
    QVERIFY(root);
    QQuickItem *toggle = named(root, QStringLiteral("racingTeamToggle"));
    QCOMPARE(toggle->property("text").toString(), QStringLiteral("▸ Team and location"));
    // Closed: neither the texts 1 and 2 nor the team fields are built.
    QVERIFY(!named(root, QStringLiteral("cardRacingText:1")));
    QVERIFY(!named(root, QStringLiteral("cardEditorField:01_Region")));
    click(toggle);
    QCOMPARE(toggle->property("text").toString(), QStringLiteral("▾ Team and location"));
    QQuickItem *block = named(root, QStringLiteral("racingTeamBlock"));
    QCOMPARE(named(block, QStringLiteral("cardRacingText:1"))->property("text").toString(), QStringLiteral("Centre"));
    QCOMPARE(named(block, QStringLiteral("cardRacingText:2"))->property("text").toString(), QStringLiteral("Team"));
    QCOMPARE(texts(itemsByName(block, QStringLiteral("cardValueCaption"))), (QStringList{"Region", "City"}));
    // Text 1 edited: a new list with texts 0 and 2 unchanged, kept while the block is closed.
    QQuickItem *centre = named(block, QStringLiteral("cardRacingText:1"));
    centre->forceActiveFocus();
    QTest::keyClick(root->window(), 's');
    click(toggle);
    QCOMPARE(run(root, "editor.textDraft").toStringList(), (QStringList{"Ann", "Centres", "Team"}));
    // The text items are destroyed after the close, so QTRY waits for them to go.
    QTRY_VERIFY(!named(root, QStringLiteral("cardRacingText:1")));
    // The block stays open across sections.
    click(toggle);
    run(root, "editor.selectedSection = 'Play records'");
    run(root, "editor.selectedSection = 'Basic details'");
    QVERIFY(root->findChild<QObject *>(QStringLiteral("content"))->property("teamExpanded").toBool());
    QVERIFY(named(root, QStringLiteral("cardEditorField:05_City")));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::racingGroups_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QList<bool>>("expanded");
    QTest::addColumn<QList<bool>>("unlockShown");
    // The card gives Vehicle setup one ungrouped field and two named groups; the content lists the
    // ungrouped field first as "Vehicle configuration". The first two groups start open, and only
    // Stickers, made of toggles, allows the unlock button. Stages and unlocks is one closed group
    // with unlocking. Play records splits into totals, lap times and crashes, with only Totals
    // open.
    QTest::newRow("vehicle setup") << "Vehicle setup" << QStringList{"Vehicle configuration", "Vehicle tuning", "Stickers"}
                                   << QList<bool>{true, true, false} << QList<bool>{false, false, true};
    QTest::newRow("stages and unlocks") << "Stages and unlocks" << QStringList{"Stages and unlocks"} << QList<bool>{false}
                                        << QList<bool>{true};
    QTest::newRow("play records") << "Play records" << QStringList{"Totals", "Time attack records", "Crash records"}
                                  << QList<bool>{true, false, false} << QList<bool>{false, false, false};
}

void tst_CardContents::racingGroups()
{
    QFETCH(QString, section);
    QFETCH(QStringList, groups);
    QFETCH(QList<bool>, expanded);
    QFETCH(QList<bool>, unlockShown);
    KitFixture kit;
    QQuickItem *root = load(kit, "RacingCardContent", racing("SD1", section.toUtf8()));
    QVERIFY(root);
    QObject *content = root->findChild<QObject *>(QStringLiteral("content"));
    QCOMPARE(plain(content->property("groups")).toStringList(), groups);
    QVERIFY(!named(root, QStringLiteral("racingBasicForm"))->isVisible());
    QVERIFY(!named(root, QStringLiteral("cardEditorLabel"))->isVisible());
    // Each group must sit lower than the one before, so the groups are laid out in list order.
    qreal lastY = -1;
    for (int i = 0; i < groups.size(); ++i) {
        QQuickItem *header = named(root, "cardRacingGroup:" + groups.at(i));
        QVERIFY2(header, qPrintable(groups.at(i)));
        QQuickItem *group = header->parentItem();
        QVERIFY(group->y() > lastY);
        lastY = group->y();
        QCOMPARE(group->property("expanded").toBool(), expanded.at(i));
        QCOMPARE(group->property("allowUnlock").toBool(), unlockShown.at(i));
        // Closed groups are opened first, so the unlock button, built only inside an open group,
        // can be checked in every group.
        if (!expanded.at(i))
            click(header);
        QVERIFY(whenBuilt(root));
        QCOMPARE(shownByName(root, "cardRacingUnlock:" + groups.at(i)), unlockShown.at(i));
    }
    // The time record has the time control, in its own group.
    if (section == QLatin1String("Play records")) {
        QVERIFY(named(root, QStringLiteral("cardTimeMinutes:lap.1")));
        // Play records holds wins, lap.1 and crash.1, three fields. groupFor places "crash.9", an
        // id the card does not have, in Crash records as well.
        QCOMPARE(plain(content->property("sectionFields")).toList().size(), 3);
        QCOMPARE(call(content, "groupFor", {QVariantMap{{"id", "crash.9"}}}).toString(), QStringLiteral("Crash records"));
    }
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::racingGroupIdentity()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "RacingCardContent", racing("SD1", "Vehicle setup"));
    QVERIFY(root);
    QQuickItem *configuration = named(root, QStringLiteral("cardRacingGroup:Vehicle configuration"))->parentItem();
    QQuickItem *stickers = named(root, QStringLiteral("cardRacingGroup:Stickers"))->parentItem();
    // The user closes one group and opens another, and focuses a control.
    click(named(root, QStringLiteral("cardRacingGroup:Vehicle configuration")));
    click(named(root, QStringLiteral("cardRacingGroup:Stickers")));
    QQuickItem *tune = named(root, QStringLiteral("cardEditorField:tune.1"));
    QVERIFY(tune);
    tune->forceActiveFocus();
    // An edit and a preview bring a new field list with the same group names.
    run(root, "editor.setField(editor.field('tune.1'), 5); editor.preview({ editable: true })");
    QCOMPARE(named(root, QStringLiteral("cardRacingGroup:Vehicle configuration"))->parentItem(), configuration);
    QCOMPARE(named(root, QStringLiteral("cardRacingGroup:Stickers"))->parentItem(), stickers);
    QVERIFY(!configuration->property("expanded").toBool());
    QVERIFY(stickers->property("expanded").toBool());
    QCOMPARE(named(root, QStringLiteral("cardEditorField:tune.1")), tune);
    QVERIFY(tune->hasActiveFocus());
    QCOMPARE(tune->property("value").toInt(), 5);
    // A new group name rebuilds the list; another section too, in the starting states.
    run(root, "editor.fieldsModel = editor.fieldsModel.concat([{id:'paint', section:'Vehicle setup', group:'Paint'}])");
    QVERIFY(named(root, QStringLiteral("cardRacingGroup:Paint")));
    run(root, "editor.selectedSection = 'Play records'");
    // Leaving the section removes its groups. Coming back builds them anew, so Vehicle
    // configuration is open again, as at the start, despite being closed above.
    QTRY_VERIFY(!named(root, QStringLiteral("cardRacingGroup:Stickers")));
    run(root, "editor.selectedSection = 'Vehicle setup'");
    QVERIFY(whenBuilt(root));
    QVERIFY(named(root, QStringLiteral("cardRacingGroup:Vehicle configuration"))->parentItem()->property("expanded").toBool());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::harmlessOnOtherFormats_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("settings");
    // Each row puts a content on a card that is not its own, or on an empty document, and tours
    // every section. The last row feeds values beyond reason: a 20-digit count, an empty text, a
    // negative number, a number too large for a double ("1e400") and a fraction.
    QTest::newRow("RF5 content, racing card") << QByteArray("Rf5CardContent") << racing("SD3", "Abilities");
    QTest::newRow("PM content, RF5 card") << QByteArray("PmCardContent") << rf5("Stages and unlocks");
    QTest::newRow("PM content, no card") << QByteArray("PmCardContent")
                                         << QByteArray("document: {}, selectedSection: 'Play records'");
    QTest::newRow("racing content, PM card") << QByteArray("RacingCardContent") << pm("PM2", "Stages and unlocks");
    QTest::newRow("racing content, no card") << QByteArray("RacingCardContent") << QByteArray("document: {}");
    // Values from cores beyond reason: 20 digits, empty texts, a minimum above the maximum.
    QTest::newRow("RF5 content, bad values") << QByteArray("Rf5CardContent")
                                             << rf5("Play records", "values: { battles: '18446744073709551615', victories: '', "
                                                                    "max_combo: '-4', ability_1: '1e400', plays: '2.5' }");
}

void tst_CardContents::harmlessOnOtherFormats()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, settings);
    KitFixture kit;
    QQuickItem *root = load(kit, content, settings);
    QVERIFY(root);
    // The list covers the sections of all three contents, so each content also meets sections it
    // does not have.
    for (const QString section : {"Basic details", "Abilities", "Stages and unlocks", "Chart records", "Play records",
                                   "Vehicle setup"}) {
        run(root, "editor.selectedSection = '" + section.toUtf8() + "'");
        QVERIFY(whenBuilt(root));
    }
    // No control shows NaN, a negative or a fractional value.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->inherits("QQuickSpinBox") || item->inherits("QQuickSlider")) {
            const qreal value = item->property("value").toReal();
            // qIsFinite rejects NaN and infinity, and comparing with std::floor rejects fractions,
            // so only whole numbers of 0 or more pass.
            QVERIFY2(qIsFinite(value) && value >= 0 && value == std::floor(value), qPrintable(item->objectName()));
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::keyboardUse()
{
    KitFixture kit;
    QQuickItem *root = load(kit, "Rf5CardContent", rf5("Abilities"));
    QVERIFY(root);
    // Keyboard navigation is turned on before focusing the first route button with TabFocusReason,
    // so focus moves the way it does under Tab.
    kit.setKeyboardNavigation(true);
    named(root, QStringLiteral("rf5GrowthRoute:0"))->forceActiveFocus(Qt::TabFocusReason);
    // Route button, slider and spin box (its text input) of each ability in turn.
    QCOMPARE(tabWalk(root->window(), 3), (QStringList{"rf5Ability:0", "<QQuickTextInput>", "rf5GrowthRoute:1"}));
    QTest::keyClick(root->window(), Qt::Key_Space);
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"growth_route\",1]]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::darkSchemeAndChinese()
{
    KitFixture kit;
    // All three contents share one editor holding the SD3 racing card on Basic details. The RF5
    // and PM contents still build, and their labels show translated text.
    const QByteArray qml = "import QtQuick\nimport Orvanel\nColumn {\n id: root\n width: 1000\n"
                           " function run(source) { return eval(source) }\n"
                           + cardEditorStub(racing("SD3", "Basic details")) + "\n"
                           " Rf5CardContent { width: root.width; editor: editor }\n"
                           " PmCardContent { width: root.width; editor: editor }\n"
                           " RacingCardContent { width: root.width; editor: editor } }";
    kit.buildInFrames();
    QQuickItem *root = whenBuilt(qobject_cast<QQuickItem *>(kit.create(qml, QSize(1000, 900))));
    QVERIFY(root);
    // The theme and the locale change after the scene is built, so the checked texts and colours
    // show that bindings follow both changes live.
    kit.settings().setTheme(QStringLiteral("Graphite"));
    QVERIFY(kit.translations().setLocale(QStringLiteral("zh_CN")));
    QObject *theme = kit.singleton("Theme");
    QVERIFY(theme->property("dark").toBool());
    // The toggle is closed, so its text starts with "▸". The secret_normal header counts "0 / 0"
    // because the racing card has no such fields.
    QCOMPARE(named(root, QStringLiteral("racingTeamToggle"))->property("text").toString(), QStringLiteral("▸ 车队与地区"));
    QCOMPARE(named(root, QStringLiteral("pmCardUnlockAll"))->property("text").toString(), QStringLiteral("全部解锁"));
    QCOMPARE(named(root, QStringLiteral("rf5GrowthRoute:0"))->property("text").toString(), QStringLiteral("专注"));
    QCOMPARE(named(root, QStringLiteral("cardGroup:secret_normal"))->property("text").toString(),
             QStringLiteral("▸  隐藏歌曲  ·  0 / 0"));
    run(root, "editor.selectedSection = 'Play records'");
    QVERIFY(whenBuilt(root));
    // After the switch to Play records, Totals is open, so its header starts with "▾".
    QCOMPARE(named(root, QStringLiteral("cardRacingGroup:Totals"))->property("text").toString(), QStringLiteral("▾ 总计"));
    // The route button's indicator border must use the dark theme's accent colour, read through
    // the Theme singleton.
    QCOMPARE(colorOf(named(root, QStringLiteral("rf5GrowthRoute:0"))->property("indicator").value<QObject *>(),
                     "border.color"),
             themeColor(theme, "accent"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardContents::screenshot_data()
{
    // The look columns come first, and every row below supplies them in that order, theme name,
    // language and window size, before content and settings.
    pagescreenshot::addLookColumns();
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("settings");
    const QList<std::tuple<const char *, QByteArray, QByteArray>> cards{
        {"RF5 abilities", "Rf5CardContent", rf5("Abilities")},
        {"PM1+ unlocks", "PmCardContent", pm("PM1+", "Stages and unlocks")},
        {"PM2 unlocks", "PmCardContent", pm("PM2", "Stages and unlocks")},
        {"PM2008 records", "PmCardContent", pm("PM2008", "Play records")},
        {"SD1 basic", "RacingCardContent", racing("SD1", "Basic details")},
        {"SD2 vehicle", "RacingCardContent", racing("SD2", "Vehicle setup")},
        {"SD3 records", "RacingCardContent", racing("SD3", "Play records")}};
    for (const auto &[name, content, settings] : cards) {
        // Each of the seven cards gets two rows, light English at 960 by 600 and dark Chinese at
        // 2560 by 1440, fourteen rows in all.
        QTest::addRow("%s light en small", name) << "Silver fox" << "en" << QSize(960, 600) << content << settings;
        QTest::addRow("%s dark zh_CN large", name) << "Graphite" << "zh_CN" << QSize(2560, 1440) << content << settings;
    }
}

// One card of each format in both looks, on the window's background as the page shows it.
void tst_CardContents::screenshot()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, settings);
    QFETCH(QSize, window);
    KitFixture kit;
    QVERIFY(pagescreenshot::applyLook(kit).isValid());
    // The content sits 20 pixels in from the top left, and its width is the smaller of 1010 and
    // the window width less 40. That gives 920 in the small window and 1010 in the large one.
    const QByteArray qml = "import QtQuick\nimport Orvanel\nRectangle {\n id: root\n color: Theme.window\n width: "
                           + QByteArray::number(window.width()) + "; height: " + QByteArray::number(window.height()) + "\n"
                           + cardEditorStub(settings) + "\n" + content
                           + " { objectName: 'content'; x: 20; y: 20; width: Math.min(1010, root.width - 40); "
                             "editor: editor } }";
    QQuickItem *root = qobject_cast<QQuickItem *>(kit.create(qml, window));
    QVERIFY(root);
    // This scene does not go through whenBuilt, so the fixed wait gives it time to build and
    // render before the grab.
    QTest::qWait(200);
    const QImage image = pagescreenshot::grab(kit, QStringLiteral("cardcontent"));
    QVERIFY(!image.isNull());
    QObject *theme = kit.singleton("Theme");
    // The pixel at (5, 5) lies inside the 20-pixel margin, outside the content, so it must be the
    // theme's window colour that the Rectangle paints.
    QCOMPARE(image.pixelColor(QPoint(5, 5)), themeColor(theme, "window"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

// QTEST_MAIN provides main, and it calls the static initMain before creating the application.
QTEST_MAIN(tst_CardContents)
#include "tst_cardcontents.moc"
