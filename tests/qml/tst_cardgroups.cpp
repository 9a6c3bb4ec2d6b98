/*
 * Tests CardSongGroup and CardFieldGroup by building each QML scene from text in a KitFixture,
 * finding controls by objectName, clicking or keying them, and checking their properties together
 * with the JSON log that calls(root) returns of what the editor was asked to do. load puts the
 * group inside a root Item that holds the editor from cardEditorStub, configured by each test's
 * settings, and a run() function, so tests can evaluate script against that scene. Data-driven
 * slots pair a *_data method that adds rows with a body that fetches them. Most tests end by
 * requiring kit.unexpectedWarnings() to be empty, so any unexpected QML warning fails the test.
 */
#include "cardeditorscene.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include <QRegularExpression>
#include <QTest>

// The card song and unlock groups of the rhythm cards and the field groups of the racing cards,
// over a recording stand-in of the card editor: headers, group actions, layouts, columns, and
// that a preview rebinds the controls instead of rebuilding them.
class tst_CardGroups : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls a static initMain before it creates the application object, so setup that
    // has to happen before that point goes through initKitTestMain.
    static void initMain() { initKitTestMain(); }

private slots:
    // QtTest runs each slot that has a matching *_data slot once for every row that the _data slot
    // adds.
    void songHeaderCounts_data();
    void songHeaderCounts();
    void songActions_data();
    void songActions();
    void songLayouts_data();
    void songLayouts();
    void songColumns_data();
    void songColumns();
    void songTileNumbers();
    void songOptionRows();
    void songFragmentCards();
    void songBodyBuiltWhileCollapsed();
    void songPreviewKeepsControls();
    void fieldHeader();
    void fieldContentOnlyWhileExpanded();
    void fieldActions_data();
    void fieldActions();
    void fieldColumns_data();
    void fieldColumns();
    void fieldControlChoice();
    void fieldPreviewKeepsControls();
    void keyboardUse();
    void darkSchemeAndChinese();
    void cardTextsArePlain();
};

using cardstub::calls;
using cardstub::click;
using cardstub::run;
using cardstub::whenBuilt;

namespace {

// A root item with the editor stand-in and one group named "group".
QQuickItem *load(KitFixture &kit, const QByteArray &group, const QByteArray &settings, int width = 800)
{
    // The width is used both for the root item and for the window size passed to create, with the
    // height fixed at 700. run() uses eval inside root, so the script it receives can reach ids
    // such as editor. The group text goes last, after the editor declaration.
    const QByteArray qml = "import QtQuick\nimport Orvanel\nItem {\n id: root\n width: " + QByteArray::number(width)
                           + "; height: 700\n function run(source) { return eval(source) }\n" + cardEditorStub(settings)
                           + "\n" + group + " }";
    // The object that create returns is cast to QQuickItem, which gives null when the root is not
    // an item, and then passed through whenBuilt. Every caller checks the result with QVERIFY
    // before using it.
    kit.buildInFrames();
    return whenBuilt(qobject_cast<QQuickItem *>(kit.create(qml, QSize(width, 700))));
}

// The caller's properties come after objectName, width, editor and entries. They must not set any
// of these again, because QML rejects a property that is assigned twice.
QQuickItem *loadSong(KitFixture &kit, const QByteArray &properties, const QByteArray &settings, int width = 800)
{
    return load(kit, "CardSongGroup { objectName: 'group'; width: root.width; editor: editor; entries: editor.fieldsModel; "
                     + properties + " }", settings, width);
}

// Same wrapping as loadSong, but for CardFieldGroup. The same properties are reserved here too.
QQuickItem *loadField(KitFixture &kit, const QByteArray &properties, const QByteArray &settings, int width = 800)
{
    return load(kit, "CardFieldGroup { objectName: 'group'; width: root.width; editor: editor; entries: editor.fieldsModel; "
                     + properties + " }", settings, width);
}

QQuickItem *named(QQuickItem *root, const QString &name)
{
    return itemByName(root, name);
}

// Searches depth-first and checks each child before its own subtree, so the match nearest the top
// in child order wins. The root itself is never tested. A hidden match is skipped, but its
// children are still searched. Returns null when nothing matches.
QQuickItem *buttonWithText(QQuickItem *root, const QString &text)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->inherits("QQuickAbstractButton") && child->property("text").toString() == text && child->isVisible())
            return child;
        if (QQuickItem *found = buttonWithText(child, text))
            return found;
    }
    return nullptr;
}

// `count` flag records "<prefix>.1" … with the given value text.
QByteArray flags(const char *prefix, int count, const char *value = "0")
{
    // For example, flags("g", 2) gives g.1 labelled "Song 1" and g.2 labelled "Song 2", each
    // editable, toggle, maximum '1' and value '0'. The result is a complete fieldsModel setting,
    // so callers can append more settings after a comma.
    QByteArrayList records;
    for (int i = 1; i <= count; ++i)
        records << QByteArray("{id:'") + prefix + "." + QByteArray::number(i) + "', label:'Song " + QByteArray::number(i)
                       + "', editable:true, toggle:true, maximum:'1', value:'" + value + "'}";
    return "fieldsModel: [" + records.join(", ") + "]";
}

// Holds two choice fields with choiceValues 0/3/7, set to 7 and 3, then one flag with maximum 1
// set to 1, then one flag with maximum 3. Four entries in all, shared by the header, layout,
// column and preview tests.
const char *pm2Fragments = "document: { card: 'c', format: 'PM2' }, fieldsModel: ["
                           "{id:'song_parts.1', label:'Part one', editable:true, maximum:'7', value:'7', "
                           "choices:['None','One','All'], choiceValues:['0','3','7']}, "
                           "{id:'song_parts.2', label:'Part two', editable:true, maximum:'7', value:'3', "
                           "choices:['None','One','All'], choiceValues:['0','3','7']}, "
                           "{id:'song_parts.3', label:'Flag', editable:true, toggle:true, maximum:'1', value:'1'}, "
                           "{id:'song_parts.4', label:'Wide flag', editable:true, toggle:true, maximum:'3', value:'3'}]";

} // namespace

void tst_CardGroups::songHeaderCounts_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("header");
    // The collapsed header is the arrow ▸, the title, then the count of set values over the number
    // of entries. With no entries this gives 0 / 0.
    QTest::newRow("no entries") << QByteArray("title: 'Hidden songs'; groupId: 'secret_normal'") << QByteArray()
                                << QStringLiteral("▸  Hidden songs  ·  0 / 0");
    // These entries have no toggle or editable keys, yet all four count toward the total. Values
    // '1' and '2' count as set, while '0' and 'x' do not, which gives 2 / 4.
    QTest::newRow("set values") << QByteArray("title: 'Hidden songs'; groupId: 'secret_normal'")
                                << QByteArray("fieldsModel: [{id:'a', value:'1'}, {id:'b', value:'0'}, {id:'c', value:'x'}, "
                                              "{id:'d', value:'2'}]")
                                << QStringLiteral("▸  Hidden songs  ·  2 / 4");
    // A fragment field counts at 7, not at 3; a flag whose maximum is not 1 has no unlock value.
    QTest::newRow("unlock values") << QByteArray("title: 'Hidden song parts'; groupId: 'song_parts'; unlocks: true")
                                   << QByteArray(pm2Fragments) << QStringLiteral("▸  Hidden song parts  ·  2 / 4");
    // Only the arrow changes when expanded: ▾ instead of ▸.
    QTest::newRow("expanded") << QByteArray("title: 'T'; groupId: 'g'; expanded: true") << QByteArray()
                              << QStringLiteral("▾  T  ·  0 / 0");
}

void tst_CardGroups::songHeaderCounts()
{
    QFETCH(QByteArray, properties);
    QFETCH(QByteArray, settings);
    QFETCH(QString, header);
    KitFixture kit;
    QQuickItem *root = loadSong(kit, properties, settings);
    QVERIFY(root);
    QQuickItem *group = named(root, QStringLiteral("group"));
    // The header's name is "cardGroup:" plus the groupId. The groupId is read back from the group
    // so the same lookup works for every row.
    QQuickItem *button = named(root, "cardGroup:" + group->property("groupId").toString());
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), header);
    const bool expanded = group->property("expanded").toBool();
    click(button);
    QCOMPARE(group->property("expanded").toBool(), !expanded);
    // Expanding or collapsing a group is view state only and must not send anything to the editor.
    QCOMPARE(calls(root), QByteArray("[]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::songActions_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QByteArray>("reported");
    // "Select all" reports setGroup with every id and 1, and "Clear" reports setGroup with every
    // id and 0, in click order.
    QTest::newRow("plain group") << QByteArray("groupId: 'g'") << flags("g", 2) << true
                                 << QByteArray("[[\"setGroup\",[\"g.1\",\"g.2\"],1],[\"setGroup\",[\"g.1\",\"g.2\"],0]]");
    // An unlock group reports setUnlocks with true and false instead of numeric values.
    QTest::newRow("unlock group") << QByteArray("groupId: 'g'; unlocks: true") << flags("g", 1) << true
                                  << QByteArray("[[\"setUnlocks\",[\"g.1\"],true],[\"setUnlocks\",[\"g.1\"],false]]");
    // With no entries, nothing editable, or canEditValues turned off on the editor, both buttons
    // are disabled. The clicks below then record nothing.
    QTest::newRow("no entries") << QByteArray("groupId: 'g'") << QByteArray() << false << QByteArray("[]");
    QTest::newRow("nothing editable") << QByteArray("groupId: 'g'")
                                      << QByteArray("fieldsModel: [{id:'g.1', editable:false, toggle:true, value:'0'}]")
                                      << false << QByteArray("[]");
    QTest::newRow("no value edits") << QByteArray("groupId: 'g'") << flags("g", 1) + ", canEditValues: false" << false
                                    << QByteArray("[]");
}

void tst_CardGroups::songActions()
{
    QFETCH(QByteArray, properties);
    QFETCH(QByteArray, settings);
    QFETCH(bool, enabled);
    QFETCH(QByteArray, reported);
    KitFixture kit;
    // expanded is put first so the action buttons are visible. The group also builds them while
    // collapsed, but hides them.
    QQuickItem *root = loadSong(kit, "expanded: true; " + properties, settings);
    QVERIFY(root);
    QQuickItem *all = named(root, QStringLiteral("cardGroupAll:g"));
    QQuickItem *clear = named(root, QStringLiteral("cardGroupClear:g"));
    QCOMPARE(all->isEnabled(), enabled);
    QCOMPARE(clear->isEnabled(), enabled);
    QCOMPARE(all->property("text").toString(), QStringLiteral("Select all in group"));
    // Both clicks happen in every row, so the disabled rows depend on a click on a disabled button
    // being ignored.
    click(all);
    click(clear);
    QCOMPARE(calls(root), reported);
}

void tst_CardGroups::songLayouts_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("layout");
    QTest::newRow("plain flags: tiles") << QByteArray("groupId: 'g'") << flags("g", 2) << QStringLiteral("tiles 2");
    QTest::newRow("unlock flags: tiles") << QByteArray("groupId: 'g'; unlocks: true") << flags("g", 3)
                                         << QStringLiteral("tiles 3");
    QTest::newRow("unlock with a non-flag: fragments") << QByteArray("groupId: 'song_parts'; unlocks: true")
                                                       << QByteArray(pm2Fragments) << QStringLiteral("fragments 4");
    // option.12 gets no button, as songOptionRows also shows. Only option.0 and option.5 are
    // counted, which gives "options 2".
    QTest::newRow("options") << QByteArray("groupId: 'options'; options: true")
                             << QByteArray("fieldsModel: [{id:'option.0'}, {id:'option.5'}, {id:'option.12'}]")
                             << QStringLiteral("options 2");
}

void tst_CardGroups::songLayouts()
{
    QFETCH(QByteArray, properties);
    QFETCH(QByteArray, settings);
    QFETCH(QString, layout);
    KitFixture kit;
    QQuickItem *root = loadSong(kit, "expanded: true; " + properties, settings);
    QVERIFY(root);
    // A toggle that is a button and whose id starts with "option." counts as an option. Any other
    // toggle counts as a tile, and every control named cardEditorChoice counts as a fragment. For
    // pm2Fragments, all four entries, including the flags, get choice controls, which gives
    // "fragments 4".
    int tiles = 0, fragments = 0, options = 0;
    const QVariantList ids = run(root, "editor.fieldsModel.map(f => f.id)").toList();
    for (const QVariant &id : ids) {
        QQuickItem *toggle = named(root, "cardEditorToggle:" + id.toString());
        if (toggle && toggle->inherits("QQuickAbstractButton") && id.toString().startsWith(QStringLiteral("option.")))
            ++options;
        else if (toggle)
            ++tiles;
        if (named(root, "cardEditorChoice:" + id.toString()))
            ++fragments;
    }
    // The label uses the first nonzero count, in the order tiles, fragments, options. The two
    // checks after it make sure one layout never mixes tiles with the other kinds.
    const QString shown = tiles ? "tiles " + QString::number(tiles)
                        : fragments ? "fragments " + QString::number(fragments)
                        : "options " + QString::number(options);
    QCOMPARE(shown, layout);
    QVERIFY(tiles == 0 || fragments + options == 0);
    QVERIFY(fragments == 0 || tiles + options == 0);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::songColumns_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("columns");
    // The tile grid changes from 4 to 5 columns between widths 774 and 775, and narrows to 1
    // column at 200.
    QTest::newRow("tiles at 774") << QByteArray("groupId: 'g'") << flags("g", 6) << 774 << "cardGroupTiles:g" << 4;
    QTest::newRow("tiles at 775") << QByteArray("groupId: 'g'") << flags("g", 6) << 775 << "cardGroupTiles:g" << 5;
    QTest::newRow("tiles at 200") << QByteArray("groupId: 'g'") << flags("g", 6) << 200 << "cardGroupTiles:g" << 1;
    // The fragment grid has 1 column at 459 and 3 at 690.
    QTest::newRow("fragments at 459") << QByteArray("groupId: 'song_parts'; unlocks: true") << QByteArray(pm2Fragments)
                                      << 459 << "cardGroupFragments:song_parts" << 1;
    QTest::newRow("fragments at 690") << QByteArray("groupId: 'song_parts'; unlocks: true") << QByteArray(pm2Fragments)
                                      << 690 << "cardGroupFragments:song_parts" << 3;
}

void tst_CardGroups::songColumns()
{
    QFETCH(QByteArray, properties);
    QFETCH(QByteArray, settings);
    QFETCH(int, width);
    QFETCH(QString, grid);
    QFETCH(int, columns);
    KitFixture kit;
    QQuickItem *root = loadSong(kit, "expanded: true; " + properties, settings, width);
    QVERIFY(root);
    QQuickItem *layout = named(root, grid);
    QVERIFY(layout);
    // The grid must span the whole group width, so its column count depends only on the width
    // passed to load.
    QCOMPARE(layout->width(), qreal(width));
    QCOMPARE(layout->property("columns").toInt(), columns);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::songTileNumbers()
{
    KitFixture kit;
    // With 23 flags, the tile numbers go past 20.
    QQuickItem *root = loadSong(kit, "expanded: true; groupId: 'secret_normal'", flags("secret_normal", 23));
    QVERIFY(root);
    // A tile's text is its number, two spaces, then the label. Numbers up to 20 stay numeric,
    // while 21 shows as A and 23 as C.
    QCOMPARE(named(root, "cardEditorToggle:secret_normal.20")->property("text").toString(), QStringLiteral("20  Song 20"));
    QCOMPARE(named(root, "cardEditorToggle:secret_normal.21")->property("text").toString(), QStringLiteral("A  Song 21"));
    QCOMPARE(named(root, "cardEditorToggle:secret_normal.23")->property("text").toString(), QStringLiteral("C  Song 23"));

    // A tile's tool tip names its song.
    QQuickItem *tile = named(root, QStringLiteral("cardEditorToggle:secret_normal.1"));
    hover(tile);
    QTRY_COMPARE(shownToolTip(root->window()), QStringLiteral("Song 1"));
    moveAway(root->window());

    // A tile toggles its field; the check mark and the colours follow the editor, and ticking
    // resizes nothing.
    QQuickItem *tick = named(tile, QStringLiteral("cardTileTick"));
    // The sizes are recorded while the tick is hidden. The compares after the click then show that
    // switching the tile on leaves both implicit sizes unchanged.
    QVERIFY(!tick->isVisible());
    const QSizeF size(tile->implicitWidth(), tile->implicitHeight());
    const QSizeF content(tile->property("implicitContentWidth").toReal(), tile->property("implicitContentHeight").toReal());
    click(tile);
    QCOMPARE(tile->property("on").toBool(), true);
    QVERIFY(tick->isVisible());
    QCOMPARE(QSizeF(tile->implicitWidth(), tile->implicitHeight()), size);
    QCOMPARE(QSizeF(tile->property("implicitContentWidth").toReal(), tile->property("implicitContentHeight").toReal()), content);
    click(tile);
    // The first click switches the field on (1) and the second switches it off (0). Both are sent
    // as setField with a number.
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"secret_normal.1\",1],[\"setField\",\"secret_normal.1\",0]]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::songOptionRows()
{
    KitFixture kit;
    // option.7 is not editable, and option.12 and option.x get no button at all. The entries are
    // out of id order to show that each button's placement comes from its id, not from its
    // position in the model.
    QQuickItem *root = loadSong(kit, "expanded: true; groupId: 'options'; options: true",
                                "fieldsModel: [{id:'option.11', label:'Sudden 4', editable:true, value:'0'}, "
                                "{id:'option.0', label:'Fast', editable:true, value:'1'}, "
                                "{id:'option.7', label:'Hide 4', editable:false, value:'0'}, "
                                "{id:'option.12', label:'Beyond', editable:true, value:'0'}, "
                                "{id:'option.x', label:'Bad', editable:true, value:'0'}]");
    QVERIFY(root);
    QQuickItem *fast = named(root, QStringLiteral("cardEditorToggle:option.0"));
    QQuickItem *hide = named(root, QStringLiteral("cardEditorToggle:option.7"));
    QQuickItem *sudden = named(root, QStringLiteral("cardEditorToggle:option.11"));
    QVERIFY(fast && hide && sudden);
    QVERIFY(!named(root, QStringLiteral("cardEditorToggle:option.12")));
    QVERIFY(!named(root, QStringLiteral("cardEditorToggle:option.x")));
    // The button text is a number, not the label: option.0 shows 4, and option.7 and option.11
    // both show 7. The row they sit in tells them apart.
    QCOMPARE(fast->property("text").toString(), QStringLiteral("4"));
    QCOMPARE(hide->property("text").toString(), QStringLiteral("7"));
    QCOMPARE(sudden->property("text").toString(), QStringLiteral("7"));
    // Each button sits in the row of its number, after the row's label.
    auto rowLabel = [](QQuickItem *button) {
        // Assumes each row's label is the first child of the row that holds the button.
        return button->parentItem()->childItems().first()->property("text").toString();
    };
    QCOMPARE(rowLabel(fast), QStringLiteral("Acceleration"));
    QCOMPARE(rowLabel(hide), QStringLiteral("Hidden"));
    QCOMPARE(rowLabel(sudden), QStringLiteral("Sudden"));
    // option.0 has value '1', so it shows as primary. Clicking it below reports 0, and clicking
    // option.11, which is at 0, reports 1.
    QCOMPARE(fast->property("primary").toBool(), true);
    QCOMPARE(hide->isEnabled(), false);
    hover(sudden);
    QTRY_COMPARE(shownToolTip(root->window()), QStringLiteral("Sudden 4"));
    moveAway(root->window());
    click(fast);
    click(sudden);
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"option.0\",0],[\"setField\",\"option.11\",1]]"));
    // Option buttons follow canEdit, not canEditValues.
    run(root, "editor.canEditValues = false");
    QVERIFY(fast->isEnabled());
    run(root, "editor.canEdit = false");
    QVERIFY(!fast->isEnabled());
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::songFragmentCards()
{
    KitFixture kit;
    // Setting a summary makes the summary item visible, as checked further down.
    QQuickItem *root = loadSong(kit, "expanded: true; groupId: 'song_parts'; unlocks: true; summary: 'Tiers: 3'",
                                pm2Fragments);
    QVERIFY(root);
    QObject *theme = kit.singleton("Theme");
    QQuickItem *full = named(root, QStringLiteral("cardEditorChoice:song_parts.1"));
    QQuickItem *partly = named(root, QStringLiteral("cardEditorChoice:song_parts.2"));
    QCOMPARE(full->property("displayText").toString(), QStringLiteral("All"));
    // The card is two parents above its choice control. The fully set part (7) uses the selection
    // colour, and the part at 3 uses the panel colour.
    QCOMPARE(colorOf(full->parentItem()->parentItem(), "color"), themeColor(theme, "selection"));
    QCOMPARE(colorOf(partly->parentItem()->parentItem(), "color"), themeColor(theme, "panel"));
    // A flag shown as a card has no choices: an empty box that shows the preserved value.
    QCOMPARE(named(root, QStringLiteral("cardEditorChoice:song_parts.3"))->property("displayText").toString(),
             QStringLiteral("Unknown value (preserved)"));
    QVERIFY(named(root, QStringLiteral("cardGroupSummary:song_parts"))->isVisible());

    click(partly);
    QObject *popup = partly->property("popup").value<QObject *>();
    // QTRY is used because the popup may finish opening after the click returns.
    QTRY_VERIFY(popup->property("opened").toBool());
    QQuickItem *list = popup->property("contentItem").value<QQuickItem *>();
    QTRY_VERIFY(named(list, QStringLiteral("cardEditorChoice:song_parts.2:option:2")));
    click(named(list, QStringLiteral("cardEditorChoice:song_parts.2:option:2")));
    // Option index 2 is "All". A choice reports its choiceValue as the string "7", unlike tiles,
    // which report numbers. The colour check that follows shows the card picks up the new value.
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"song_parts.2\",\"7\"]]"));
    QCOMPARE(colorOf(partly->parentItem()->parentItem(), "color"), themeColor(theme, "selection"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::songBodyBuiltWhileCollapsed()
{
    KitFixture kit;
    // No expanded property is set, so the group is collapsed. Its body controls must still exist,
    // only hidden.
    QQuickItem *root = loadSong(kit, "groupId: 'g'", flags("g", 2));
    QVERIFY(root);
    for (const char *name : {"cardGroupAll:g", "cardGroupClear:g", "cardEditorToggle:g.1", "cardEditorToggle:g.2"}) {
        QQuickItem *item = named(root, QString::fromLatin1(name));
        QVERIFY2(item, name);
        QVERIFY2(!item->isVisible(), name);
    }
    QVERIFY(!named(root, QStringLiteral("cardGroupSummary:g"))->isVisible());
}

void tst_CardGroups::songPreviewKeepsControls()
{
    KitFixture kit;
    // Three groups share one editor, each taking its entries through editor.matching on its own
    // prefix. The replace puts a g.1 flag and an option.1 entry in front of the pm2Fragments
    // fields.
    QQuickItem *root = load(kit,
                            "Column { width: root.width\n"
                            " CardSongGroup { objectName: 'tiles'; width: parent.width; editor: editor; groupId: 'g'; "
                            "expanded: true; entries: editor.matching('g.') }\n"
                            " CardSongGroup { objectName: 'parts'; width: parent.width; editor: editor; unlocks: true; "
                            "groupId: 'song_parts'; expanded: true; entries: editor.matching('song_parts.') }\n"
                            " CardSongGroup { objectName: 'options'; width: parent.width; editor: editor; options: true; "
                            "groupId: 'options'; expanded: true; entries: editor.matching('option.') } }",
                            QByteArray(pm2Fragments).replace("fieldsModel: [", "fieldsModel: [{id:'g.1', toggle:true, "
                                                             "editable:true, maximum:'1', value:'0'}, {id:'option.1', "
                                                             "editable:true, value:'0'}, "));
    QVERIFY(root);
    const QStringList names{QStringLiteral("cardEditorToggle:g.1"), QStringLiteral("cardEditorChoice:song_parts.2"),
                            QStringLiteral("cardEditorToggle:option.1")};
    QList<QQuickItem *> before;
    for (const QString &name : names)
        before << named(root, name);
    QVERIFY(!before.contains(nullptr));
    // Focus goes on the choice before the preview, to show that keyboard focus survives it.
    before.at(1)->forceActiveFocus();
    run(root, "editor.values = ({ 'g.1': '1', 'song_parts.2': '7', 'option.1': '1' }); editor.preview()");
    // Pointer equality means the preview rebound the same objects instead of creating new ones.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(named(root, names.at(i)), before.at(i));
    QVERIFY(before.at(1)->hasActiveFocus());
    QCOMPARE(before.at(0)->property("on").toBool(), true);
    QCOMPARE(before.at(1)->property("displayText").toString(), QStringLiteral("All"));
    QCOMPARE(before.at(2)->property("primary").toBool(), true);
    // The tiles group has no title, so its header keeps only the spacing around the empty title,
    // followed by the new count 1 / 1.
    QCOMPARE(named(root, QStringLiteral("cardGroup:g"))->property("text").toString(), QStringLiteral("▾    ·  1 / 1"));

    // Editability changes rebind too.
    run(root, "editor.preview({ editable: false })");
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(named(root, names.at(i)), before.at(i));
        QVERIFY2(!before.at(i)->isEnabled(), qPrintable(names.at(i)));
    }
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::fieldHeader()
{
    KitFixture kit;
    // The field header's name is "cardRacingGroup:" plus the title. Its text is the arrow and a
    // single space, with no count.
    QQuickItem *root = loadField(kit, "title: 'Acceleration'", flags("g", 1));
    QVERIFY(root);
    QQuickItem *header = named(root, QStringLiteral("cardRacingGroup:Acceleration"));
    QVERIFY(header);
    QCOMPARE(header->parentItem(), named(root, QStringLiteral("group")));
    QCOMPARE(header->property("text").toString(), QStringLiteral("▸ Acceleration"));
    // The header text must follow a live locale change without being rebuilt.
    QVERIFY(kit.translations().setLocale(QStringLiteral("zh_CN")));
    QCOMPARE(header->property("text").toString(), QStringLiteral("▸ 加速"));
    // The name keeps the untranslated title.
    QCOMPARE(header->objectName(), QStringLiteral("cardRacingGroup:Acceleration"));
    click(header);
    QCOMPARE(header->property("text").toString(), QStringLiteral("▾ 加速"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::fieldContentOnlyWhileExpanded()
{
    KitFixture kit;
    // A collapsed field group builds no field controls, unlike a song group.
    QQuickItem *root = loadField(kit, "title: 'Totals'", flags("g", 2));
    QVERIFY(root);
    QQuickItem *header = named(root, QStringLiteral("cardRacingGroup:Totals"));
    QVERIFY(!named(root, QStringLiteral("cardEditorToggle:g.1")));
    click(header);
    QVERIFY(whenBuilt(root));
    QQuickItem *first = named(root, QStringLiteral("cardEditorToggle:g.1"));
    QVERIFY(first);
    click(header);
    // QTRY is used because the removal after collapsing may not be finished when the click
    // returns.
    QTRY_VERIFY(!named(root, QStringLiteral("cardEditorToggle:g.1")));
    click(header);
    QVERIFY(whenBuilt(root));
    QVERIFY(named(root, QStringLiteral("cardEditorToggle:g.1")));
    QCOMPARE(calls(root), QByteArray("[]"));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::fieldActions_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("unlockText");
    QTest::addColumn<QString>("clearText");
    QTest::addColumn<QByteArray>("reported");
    // With every flag editable, unlock reports unlockGroup with all ids, and the clear button is
    // labelled "Clear group" and reports setGroup with 0.
    QTest::newRow("editable flags") << QByteArray("allowUnlock: true") << flags("g", 2) << "Select all in group"
                                    << "Clear group"
                                    << QByteArray("[[\"unlockGroup\",[\"g.1\",\"g.2\"]],[\"setGroup\",[\"g.1\",\"g.2\"],0]]");
    // A non-editable flag is left out of both calls, and the clear button switches to the "Clear
    // unequipped items" label.
    QTest::newRow("a flag not editable")
        << QByteArray("allowUnlock: true")
        << QByteArray("fieldsModel: [{id:'g.1', toggle:true, editable:true, value:'1'}, "
                      "{id:'g.2', toggle:true, editable:false, value:'1'}]")
        << "Select all in group" << "Clear unequipped items"
        << QByteArray("[[\"unlockGroup\",[\"g.1\"]],[\"setGroup\",[\"g.1\"],0]]");
    // When the group has choice fields, the unlock text changes and no clear button is shown. g.3
    // is left out of the unlockGroup call.
    QTest::newRow("flags and choices")
        << QByteArray("allowUnlock: true")
        << QByteArray("fieldsModel: [{id:'g.1', toggle:true, editable:true, value:'0'}, "
                      "{id:'g.2', editable:true, value:'2', choices:['A','B','C'], choiceValues:['0','1','2']}, "
                      "{id:'g.3', editable:true, value:'0', choices:['A','C'], choiceValues:['0','2']}]")
        << "Unlock available items" << QString() << QByteArray("[[\"unlockGroup\",[\"g.1\",\"g.2\"]]]");
    // Without allowUnlock, with nothing editable, or with no entries, neither button shows and
    // nothing is recorded.
    QTest::newRow("no unlock allowed") << QByteArray("allowUnlock: false") << flags("g", 2) << QString() << QString()
                                       << QByteArray("[]");
    QTest::newRow("no states") << QByteArray("allowUnlock: true")
                               << QByteArray("fieldsModel: [{id:'g.1', toggle:true, editable:false, value:'0'}]")
                               << QString() << QString() << QByteArray("[]");
    QTest::newRow("no entries") << QByteArray("allowUnlock: true") << QByteArray() << QString() << QString()
                                << QByteArray("[]");
}

void tst_CardGroups::fieldActions()
{
    QFETCH(QByteArray, properties);
    QFETCH(QByteArray, settings);
    QFETCH(QString, unlockText);
    QFETCH(QString, clearText);
    QFETCH(QByteArray, reported);
    KitFixture kit;
    QQuickItem *root = loadField(kit, "title: 'Stage'; expanded: true; " + properties, settings);
    QVERIFY(root);
    QQuickItem *unlock = named(root, QStringLiteral("cardRacingUnlock:Stage"));
    // A missing or hidden unlock button counts as an empty text, so rows with no unlock button
    // compare equal to an empty string.
    QCOMPARE(unlock && unlock->isVisible() ? unlock->property("text").toString() : QString(), unlockText);
    QQuickItem *clear = clearText.isEmpty() ? nullptr : buttonWithText(root, clearText);
    QCOMPARE(clear != nullptr, !clearText.isEmpty());
    // Only one of the two clear labels may be showing at a time.
    if (!clearText.isEmpty())
        QVERIFY(!buttonWithText(root, clearText == QLatin1String("Clear group") ? QStringLiteral("Clear unequipped items")
                                                                                : QStringLiteral("Clear group")));
    if (!unlockText.isEmpty())
        click(unlock);
    if (clear)
        click(clear);
    QCOMPARE(calls(root), reported);
    // Turning off canEditValues afterwards must disable both actions.
    if (!unlockText.isEmpty()) {
        run(root, "editor.canEditValues = false");
        QVERIFY(!unlock->isEnabled());
        QVERIFY(!clear || !clear->isEnabled());
    }
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::fieldColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // The racing grid has one column up to width 879 and two from 880.
    QTest::newRow("879") << 879 << 1;
    QTest::newRow("880") << 880 << 2;
}

void tst_CardGroups::fieldColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    KitFixture kit;
    QQuickItem *root = loadField(kit, "title: 'T'; expanded: true", flags("g", 3), width);
    QVERIFY(root);
    QQuickItem *grid = named(root, QStringLiteral("cardRacingGrid:T"));
    QCOMPARE(grid->width(), qreal(width));
    QCOMPARE(grid->property("columns").toInt(), columns);
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::fieldControlChoice()
{
    KitFixture kit;
    // lap and laps differ in the case of their format, in editability and in maximum. Only lap is
    // expected to get the minutes control.
    QQuickItem *root = loadField(kit, "title: 'Play records'; expanded: true",
                                 "fieldsModel: [{id:'lap', label:'Lap', format:'duration-ms', maximum:'599999', value:'1'}, "
                                 "{id:'laps', label:'Laps', format:'Duration-ms', maximum:'99', editable:true, value:'1'}]");
    QVERIFY(root);
    QVERIFY(named(root, QStringLiteral("cardTimeMinutes:lap")));
    QVERIFY(named(root, QStringLiteral("cardEditorField:laps")));
    // The choice follows the record's current format.
    run(root, "editor.preview({ format: '' })");
    QTRY_VERIFY(!named(root, QStringLiteral("cardTimeMinutes:lap")));
    QVERIFY(named(root, QStringLiteral("cardEditorField:lap")));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::fieldPreviewKeepsControls()
{
    KitFixture kit;
    QQuickItem *root = loadField(kit, "title: 'T'; expanded: true",
                                 "fieldsModel: [{id:'c', label:'Colour', editable:true, value:'1', choices:['A','B'], "
                                 "choiceValues:['1','2']}, {id:'lap', format:'duration-ms', maximum:'599999', value:'5'}]");
    QVERIFY(root);
    QQuickItem *choice = named(root, QStringLiteral("cardEditorChoice:c"));
    QQuickItem *minutes = named(root, QStringLiteral("cardTimeMinutes:lap"));
    QVERIFY(choice && minutes);
    choice->forceActiveFocus();
    // A lap value of 60000 ms is one minute, so the minutes control reads 1. The choice moves to
    // option B for value '2'.
    run(root, "editor.values = ({ c: '2', lap: '60000' }); editor.preview({ editable: true })");
    QCOMPARE(named(root, QStringLiteral("cardEditorChoice:c")), choice);
    QCOMPARE(named(root, QStringLiteral("cardTimeMinutes:lap")), minutes);
    QVERIFY(choice->hasActiveFocus());
    QCOMPARE(choice->property("displayText").toString(), QStringLiteral("B"));
    QCOMPARE(minutes->property("value").toInt(), 1);
    // New ids rebuild the grid.
    run(root, "editor.fieldsModel = editor.fieldsModel.concat([{id:'d', maximum:'9', value:'1'}])");
    QVERIFY(named(root, QStringLiteral("cardEditorField:d")));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::keyboardUse()
{
    KitFixture kit;
    // Both groups show the same g. entries and both start collapsed.
    QQuickItem *root = load(kit,
                            "Column { width: root.width\n"
                            " CardSongGroup { width: parent.width; editor: editor; groupId: 'g'; entries: editor.matching('g.') }\n"
                            " CardFieldGroup { width: parent.width; editor: editor; title: 'T'; allowUnlock: true; "
                            "entries: editor.matching('g.') } }",
                            flags("g", 2));
    QVERIFY(root);
    kit.setKeyboardNavigation(true);
    QQuickItem *songHeader = named(root, QStringLiteral("cardGroup:g"));
    songHeader->forceActiveFocus(Qt::TabFocusReason);
    // Collapsed, the tab order passes over the hidden body.
    QCOMPARE(tabWalk(root->window(), 1), QStringList{QStringLiteral("cardRacingGroup:T")});
    QQuickWindow *window = root->window();
    // After the walk, focus is on the racing header. Space expands it, Backtab goes back to the
    // song header, and Space expands that too, so both bodies are in the walk below.
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Backtab);
    QTest::keyClick(window, Qt::Key_Space);
    QVERIFY(whenBuilt(root));
    // Unnamed items show as their class, without the engine's type number.
    const QStringList walked = tabWalk(window, 8).replaceInStrings(QRegularExpression(QStringLiteral("_QMLTYPE_\\d+")),
                                                                   QStringLiteral("_QMLTYPE"));
    // The unnamed button sits between the racing unlock button and the racing tile.
    QCOMPARE(walked,
             (QStringList{"cardGroupAll:g", "cardGroupClear:g", "cardEditorToggle:g.1", "cardEditorToggle:g.2",
                          "cardRacingGroup:T", "cardRacingUnlock:T", "<AppButton_QMLTYPE>", "cardEditorToggle:g.1"}));
    // A walk of zero steps must return no names.
    QVERIFY(tabWalk(window, 0).isEmpty());
    QTest::keyClick(window, Qt::Key_Space);
    // The last walk left focus on the racing tile for g.1. It was at 0, so Space reports 1.
    QCOMPARE(calls(root), QByteArray("[[\"setField\",\"g.1\",1]]"));
}

void tst_CardGroups::darkSchemeAndChinese()
{
    KitFixture kit;
    QQuickItem *root = load(kit,
                            "Column { width: root.width\n"
                            " CardSongGroup { width: parent.width; editor: editor; groupId: 'g'; expanded: true; "
                            "entries: editor.matching('g.') }\n"
                            " CardFieldGroup { width: parent.width; editor: editor; title: 'T'; expanded: true; allowUnlock: true; "
                            "entries: editor.matching('g.') }\n"
                            " CardTimeControl { width: parent.width; editor: editor; field: editor.field('t') } }",
                            "fieldsModel: [{id:'g.1', toggle:true, editable:true, maximum:'1', value:'1'}, "
                            "{id:'g.2', toggle:true, editable:false, maximum:'1', value:'0'}, "
                            "{id:'t', format:'duration-ms', maximum:'599999', value:'0'}]");
    QVERIFY(root);
    // The Graphite theme is expected to be dark, and the texts below are compared with the zh_CN
    // translations.
    kit.settings().setTheme(QStringLiteral("Graphite"));
    QVERIFY(kit.translations().setLocale(QStringLiteral("zh_CN")));
    QObject *theme = kit.singleton("Theme");
    QVERIFY(theme->property("dark").toBool());
    // Both groups show g.1, so two items share this name. The first one found is at value 1 and
    // must use the selection colour.
    const QList<QQuickItem *> tiles = itemsByName(root, QStringLiteral("cardEditorToggle:g.1"));
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(colorOf(tiles.first()->property("background").value<QObject *>(), "color"), themeColor(theme, "selection"));
    QCOMPARE(named(root, QStringLiteral("cardGroupAll:g"))->property("text").toString(), QStringLiteral("全选本组"));
    QCOMPARE(named(root, QStringLiteral("cardGroupClear:g"))->property("text").toString(), QStringLiteral("清空本组"));
    // The racing unlock button is expected to use the same translated text as the song group's
    // select-all.
    QCOMPARE(named(root, QStringLiteral("cardRacingUnlock:T"))->property("text").toString(), QStringLiteral("全选本组"));
    QVERIFY(buttonWithText(root, QStringLiteral("清除未装备项目")));
    // The CardTimeControl field is at 0, and its empty-state text, help line and clear button are
    // checked in translation.
    QCOMPARE(named(root, QStringLiteral("cardTimeEmpty"))->property("text").toString(), QStringLiteral("无记录"));
    QCOMPARE(named(root, QStringLiteral("cardTimeHelp"))->property("text").toString(), QStringLiteral("分 / 秒 / 毫秒"));
    QVERIFY(buttonWithText(root, QStringLiteral("清除记录")));
    QCOMPARE(kit.unexpectedWarnings(), QString());
}

void tst_CardGroups::cardTextsArePlain()
{
    KitFixture kit;
    // Every title, summary, label, choice and help line here contains markup, so any item that
    // rendered it as rich text would be caught.
    QQuickItem *root = load(kit,
                            "Column { width: root.width\n"
                            " CardSongGroup { width: parent.width; editor: editor; groupId: 'g'; title: '<b>T</b>'; "
                            "summary: '<i>S</i>'; expanded: true; entries: editor.matching('g.') }\n"
                            " CardSongGroup { width: parent.width; editor: editor; groupId: 'p'; unlocks: true; expanded: true; "
                            "entries: editor.matching('p.') }\n"
                            " CardFieldGroup { width: parent.width; editor: editor; title: '<b>F</b>'; expanded: true; "
                            "entries: editor.matching('f.') } }",
                            "fieldsModel: [{id:'g.1', label:'<b>Song</b>', toggle:true, editable:true, maximum:'1', value:'1'}, "
                            "{id:'p.1', label:'<u>Part</u>', editable:true, maximum:'7', value:'1', choices:['<s>C</s>'], "
                            "choiceValues:['1']}, "
                            "{id:'f.1', label:'<b>Lap</b>', help:'<i>H</i>', format:'duration-ms', maximum:'9', value:'1'}, "
                            "{id:'f.2', label:'<b>Laps</b>', help:'<i>H</i>', maximum:'9', value:'1', editable:false}]");
    QVERIFY(root);
    int texts = 0;
    // Only QQuickText items whose text contains '<' are counted, and each must use Qt::PlainText.
    // Items without a text property read as an empty string and are skipped, but their children
    // are still walked.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        const QString text = item->property("text").toString();
        if (item->inherits("QQuickText") && text.contains(QLatin1Char('<'))) {
            ++texts;
            QVERIFY2(item->property("textFormat").toInt() == Qt::PlainText, qPrintable(text));
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    // Group titles, the summary, tile texts, the card name and choice, captions and help lines.
    QVERIFY2(texts >= 10, qPrintable(QString::number(texts)));
}

// QTEST_MAIN creates main for this class. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(tst_CardGroups)
#include "tst_cardgroups.moc"
