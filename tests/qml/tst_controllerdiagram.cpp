/*
 * Tests ControllerDiagram by building one in a KitFixture, with the "controller" image provider,
 * feeding it capability records and reading back item geometry and properties. The record helpers
 * in the anonymous namespace give each control an id of the form "e:<elementKind>:<index>:0". The
 * index is the semantic's position in kButtons or kAxes, so tests can name any control by
 * semantic. show() sets family, presentation and capabilities in that order, then forces a frame
 * so that layout sizes are applied before anything is measured. Front-view geometry is checked in
 * body units, where one unit is the artboard width / 52 and the artboard is 52 × 36 units.
 * placementTables skips the diagram and calls the placement JavaScript module directly.
 */
#include "kitfixture.h"

#include "controllerart.h"

#include <QJSValue>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>

// ControllerDiagram and its placement tables: where each layout puts every control, the top
// edge, the artboard with its body picture, Joy-Con panel and Steam Deck screen, the stick panels
// and the groups of extra buttons; the one control held down; choices from every kind of control;
// and capability lists as a core might garble them.
class tst_ControllerDiagram : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it constructs the application object, so the kit's process-wide
    // setup runs first.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void placementTables_data();
    void placementTables();
    void frontView_data();
    void frontView();
    void bodyPicture_data();
    void bodyPicture();
    void artboardSize_data();
    void artboardSize();
    void joyConPanelAndScreen_data();
    void joyConPanelAndScreen();
    void compactLabels_data();
    void compactLabels();
    void topView();
    void sticks_data();
    void sticks();
    void positionedGroups();
    void offTheDiagram();
    void heldControl();
    void heldControlOutlivesAnEqualList();
    void choicesFromEveryControl();
    void observationLeavesTheBodyAlone();
    void randomRecords();

private:
    // A ControllerDiagram named "diagram" of the given width; `chosen` logs its choices.
    QQuickItem *create(int width = 600);
    // Family comes first, then presentation, then capabilities, and a frame is made last so that
    // later measurements see the laid-out items.
    void show(const QString &family, const QVariantMap &presentation, const QVariantList &capabilities);
    // Lays the window out again (layouts apply their sizes when the next frame is made).
    void settle() { m_kit->window()->grabWindow(); }
    // `chosen` is a JavaScript array on the root; it goes through QJSValue to reach a string list.
    QStringList chosen() const { return m_root->property("chosen").value<QJSValue>().toVariant().toStringList(); }
    // Every control item is named "inputControl:" plus its capability id. A control that is not
    // drawn gives null.
    QQuickItem *control(const QString &id) const { return itemByName(m_diagram, QStringLiteral("inputControl:") + id); }
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    // Owns the engine and window; the two item pointers below are cleared in cleanup together with
    // it.
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_root = nullptr;
    QQuickItem *m_diagram = nullptr;
};

namespace {

// A semantic's position in this list is its button number in ids, so the order matters. For
// example, south is "e:1:0:0", dpup is "e:1:11:0" and misc2 is "e:1:21:0".
const QStringList kButtons{
    QStringLiteral("south"),    QStringLiteral("east"),         QStringLiteral("west"),          QStringLiteral("north"),
    QStringLiteral("back"),     QStringLiteral("guide"),        QStringLiteral("start"),         QStringLiteral("leftstick"),
    QStringLiteral("rightstick"), QStringLiteral("leftshoulder"), QStringLiteral("rightshoulder"), QStringLiteral("dpup"),
    QStringLiteral("dpdown"),   QStringLiteral("dpleft"),       QStringLiteral("dpright"),       QStringLiteral("misc1"),
    QStringLiteral("paddle1"),  QStringLiteral("paddle2"),      QStringLiteral("paddle3"),       QStringLiteral("paddle4"),
    QStringLiteral("touchpad"), QStringLiteral("misc2")};
// The same scheme for axes: leftx is "e:2:0:0", lefty is "e:2:1:0" and rightx is "e:2:2:0".
// sticks() uses these literal ids.
const QStringList kAxes{QStringLiteral("leftx"),  QStringLiteral("lefty"),       QStringLiteral("rightx"),
                        QStringLiteral("righty"), QStringLiteral("lefttrigger"), QStringLiteral("righttrigger")};

QString buttonId(const QString &semantic)
{
    // A semantic missing from the list gives index −1, so the id becomes "e:1:-1:0".
    return QStringLiteral("e:1:%1:0").arg(kButtons.indexOf(semantic));
}

QString axisId(const QString &semantic)
{
    return QStringLiteral("e:2:%1:0").arg(kAxes.indexOf(semantic));
}

// The label is the semantic itself and bindable is always true; diagram and position can be
// changed per record.
QVariantMap record(const QString &id, const QString &semantic, const QString &kind, int elementKind, const QString &family,
                   bool diagram = true, const QString &position = QString())
{
    return {{QStringLiteral("id"), id},         {QStringLiteral("semantic"), semantic},
            {QStringLiteral("kind"), kind},     {QStringLiteral("elementKind"), elementKind},
            {QStringLiteral("label"), semantic}, {QStringLiteral("bindable"), true},
            {QStringLiteral("family"), family}, {QStringLiteral("diagram"), diagram},
            {QStringLiteral("position"), position}};
}

// A two-handed pad as the model describes it: every button in the backend's order, then the
// axes (its triggers analog); the paddles sit at the back and are not drawn on the picture.
QVariantList gamepad(const QString &family)
{
    // Each paddle takes the entry at its trailing digit minus one, so paddle1 and paddle3 sit on
    // the right, and paddle2 and paddle4 on the left. positionedGroups relies on this split.
    static const QStringList paddlePositions{QStringLiteral("rear-right-upper"), QStringLiteral("rear-left-upper"),
                                             QStringLiteral("rear-right-lower"), QStringLiteral("rear-left-lower")};
    QVariantList records;
    for (const QString &semantic : kButtons) {
        const bool paddle = semantic.startsWith(QLatin1String("paddle"));
        // Paddles are the only buttons marked as not drawn.
        records << record(buttonId(semantic), semantic, QStringLiteral("button"), 1, family, !paddle,
                          paddle ? paddlePositions.at(semantic.back().digitValue() - 1) : QString());
    }
    // Axes come after all buttons. Only the two triggers get kind "trigger"; all axes have
    // elementKind 2.
    for (const QString &semantic : kAxes)
        records << record(axisId(semantic), semantic, semantic.endsWith(QLatin1String("trigger")) ? QStringLiteral("trigger")
                                                                                                  : QStringLiteral("axis"),
                          2, family);
    return records;
}

// A single Joy-Con: its own buttons and one stick, reported as the left or the right one.
QVariantList joyCon(bool left)
{
    // Nine buttons common to both sides. The left one adds the four d-pad buttons, giving
    // thirteen.
    QVariantList records;
    // Index 6 in this list is leftstick; the right-hand branch replaces it at that index.
    for (const QString &semantic : {QStringLiteral("south"), QStringLiteral("east"), QStringLiteral("west"), QStringLiteral("north"),
                                    QStringLiteral("guide"), QStringLiteral("start"), QStringLiteral("leftstick"),
                                    QStringLiteral("leftshoulder"), QStringLiteral("rightshoulder")})
        records << record(buttonId(semantic), semantic, QStringLiteral("button"), 1, QStringLiteral("switch"));
    if (left) {
        for (const QString &semantic : {QStringLiteral("dpup"), QStringLiteral("dpdown"), QStringLiteral("dpleft"), QStringLiteral("dpright")})
            records << record(buttonId(semantic), semantic, QStringLiteral("button"), 1, QStringLiteral("switch"));
    } else {
        // The right one's stick click is reported as the right stick.
        records[6] = record(buttonId(QStringLiteral("rightstick")), QStringLiteral("rightstick"), QStringLiteral("button"), 1,
                            QStringLiteral("switch"));
    }
    // Both sides report their stick on the left axes, leftx and lefty. Only the stick click tells
    // the right Joy-Con apart.
    records << record(axisId(QStringLiteral("leftx")), QStringLiteral("leftx"), QStringLiteral("axis"), 2, QStringLiteral("switch"))
            << record(axisId(QStringLiteral("lefty")), QStringLiteral("lefty"), QStringLiteral("axis"), 2, QStringLiteral("switch"));
    return records;
}

QVariantMap presentation(const QString &id, const QString &layout, const QString &family)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("layout"), layout}, {QStringLiteral("family"), family}};
}

} // namespace

// Qt Test runs this after every test function and after every data row. Warnings are read before
// the fixture is destroyed, so those raised during teardown are not counted.
void tst_ControllerDiagram::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_root = nullptr;
    m_diagram = nullptr;
    m_kit.reset();
}

// The window is as wide as the diagram and 1000 high, so the full stack of views fits.
QQuickItem *tst_ControllerDiagram::create(int width)
{
    m_kit = std::make_unique<KitFixture>();
    // The engine takes ownership of the provider. It is registered before create(), so the body
    // image requests made while loading find it.
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    // Building a new array with concat reassigns `chosen`, so each choice is appended and the list
    // keeps the order of the choices.
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\n"
                                  "Rectangle { id: root; width: " + QByteArray::number(width) + "; height: 1000; color: Theme.window\n"
                                  "  property var chosen: []\n"
                                  "  ControllerDiagram { objectName: \"diagram\"; width: " + QByteArray::number(width) + "\n"
                                  "    onControlChosen: control => root.chosen = root.chosen.concat([control]) } }",
                                  QSize(width, 1000));
    // qobject_cast yields null if the root is not an item; the diagram lookup is then skipped and
    // create() returns null.
    m_root = qobject_cast<QQuickItem *>(root);
    m_diagram = m_root ? itemByName(m_root, QStringLiteral("diagram")) : nullptr;
    return m_diagram;
}

void tst_ControllerDiagram::show(const QString &family, const QVariantMap &presentation, const QVariantList &capabilities)
{
    m_diagram->setProperty("family", family);
    m_diagram->setProperty("presentation", presentation);
    m_diagram->setProperty("capabilities", capabilities);
    settle();
}

// Each expected row has the form "semantic x,y wxh". x and y are the control's centre in body
// units, and w and h its size. The order is the table's order.
void tst_ControllerDiagram::placementTables_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("id");
    // When this is false, the lookup below reports no left stick. The right-hand Joy-Con tables
    // then place "rightstick" where the left one places "leftstick" (19,31 sideways).
    QTest::addColumn<bool>("leftStick"); // whether the device reports a left stick
    QTest::addColumn<QStringList>("rows");

    const QStringList dpadOther{"dpup 25.5,30 3.4x3.4", "dpdown 25.5,35 3.4x3.4", "dpleft 23,32.5 3.4x3.4", "dpright 28,32.5 3.4x3.4"};
    const QStringList xbox = QStringList{"south 43,29 4.6x4.6", "east 47,25 4.6x4.6", "west 39,25 4.6x4.6", "north 43,21 4.6x4.6",
                                         "back 28,23 5x3.4", "start 34,23 5x3.4", "leftstick 20.5,23.5 7x7", "rightstick 36,32 7x7"}
                             + dpadOther;
    const QStringList switchPad = QStringList{"south 45,28 4.6x4.6", "east 49,25 4.6x4.6", "west 41,25 4.6x4.6",
                                              "north 45,22 4.6x4.6", "back 28,23 5x3.4", "start 34,23 5x3.4",
                                              "leftstick 19,24 7x7", "rightstick 38,32 7x7"}
                                  + dpadOther;
    // Any family without its own table falls back to the Xbox table, whatever the layout string.
    QTest::newRow("general, xbox") << "xbox" << "xbox" << "xbox-series" << true << xbox;
    QTest::newRow("general, any other family") << "standard-ish" << "mystery" << "" << true << xbox;
    QTest::newRow("general, playstation")
        << "playstation" << "playstation" << "dualsense" << true
        << QStringList{"south 46.5,29.5 4.6x4.6", "east 49.5,26.5 4.6x4.6", "west 43.5,26.5 4.6x4.6", "north 46.5,23.5 4.6x4.6",
                       "back 22,19 6x3.4", "start 42,19 6x3.4", "leftstick 25,32 7x7", "rightstick 39,32 7x7",
                       "dpup 18,23.5 3.4x3.4", "dpdown 18,28.5 3.4x3.4", "dpleft 15.5,26 3.4x3.4", "dpright 20.5,26 3.4x3.4",
                       "touchpad 32,22 12x6"};
    QTest::newRow("general, switch") << "switch" << "switch" << "switch-pro" << true << switchPad;
    // The Joy-Con pair is the Switch table plus guide and capture (misc1) rows.
    QTest::newRow("general, joy-con pair") << "switch" << "switch" << "joycon-pair" << true
                                           << switchPad + QStringList{"guide 46,36 4x3", "misc1 18,32 4x3"};
    // The general variant follows the family, not the layout.
    QTest::newRow("general, layout and family apart") << "xbox" << "playstation" << "" << true
                                                      << QStringList{"south 46.5,29.5 4.6x4.6"};
    // In both upright Joy-Con tables, guide and misc1 share the spot 32,43.
    QTest::newRow("joy-con right, upright")
        << "joycon-right-vertical" << "switch" << "joycon-right" << false
        << QStringList{"rightstick 32,34 7x7", "back 29,16 4x3", "start 35,16 4x3", "guide 32,43 4x3", "misc1 32,43 4x3",
                       "south 32,28 4x4", "east 36,24 4x4", "west 28,24 4x4", "north 32,20 4x4"};
    QTest::newRow("joy-con left, upright")
        << "joycon-left-vertical" << "switch" << "joycon-left" << true
        << QStringList{"leftstick 32,22 7x7", "back 29,16 4x3", "start 35,16 4x3", "guide 32,43 4x3", "misc1 32,43 4x3",
                       "dpdown 32,38 4x4", "dpright 36,34 4x4", "dpleft 28,34 4x4", "dpup 32,30 4x4"};
    const QStringList sideways{"start 30,29 4x3", "guide 30,36 4x3", "south 44,35 4.8x4.8", "east 48,31 4.8x4.8",
                               "west 40,31 4.8x4.8", "north 44,27 4.8x4.8"};
    QTest::newRow("joy-con left, sideways") << "joycon-left" << "switch" << "joycon-left" << true
                                            << QStringList{"leftstick 19,31 7x7"} + sideways;
    QTest::newRow("joy-con right, sideways") << "joycon-right" << "switch" << "joycon-right" << false
                                             << QStringList{"rightstick 19,31 7x7"} + sideways;
    QTest::newRow("gamecube") << "gamecube" << "gamecube" << "gamecube" << true
                              << QStringList{"south 43,26 7x7", "east 49,25 4.5x6", "west 37,30 4x4", "north 44,19.5 6x4",
                                             "start 31.5,25 6x4", "leftstick 19,24 7x7", "rightstick 40,37 6x6",
                                             "dpup 26,33 3x3", "dpdown 26,39 3x3", "dpleft 23,36 3x3", "dpright 29,36 3x3"};
    QTest::newRow("steam deck") << "steam-deck" << "xbox" << "steam-deck" << true
                                << QStringList{"leftstick 18,24 6x6", "rightstick 46,24 6x6", "south 53,26 3.5x3.5",
                                               "east 56,23 3.5x3.5", "west 50,23 3.5x3.5", "north 53,20 3.5x3.5",
                                               "dpup 10.5,20 3x3", "dpdown 10.5,26 3x3", "dpleft 7.5,23 3x3", "dpright 13.5,23 3x3",
                                               "back 23,19 4x3", "start 41,19 4x3", "guide 16,41 7x3.5", "misc1 48,41 7x3.5",
                                               "misc2 16,33 8x7", "touchpad 48,33 8x7"};
}

// The tables as the placement helper holds them; every row lies wholly inside the artboard.
void tst_ControllerDiagram::placementTables()
{
    QFETCH(QString, layout);
    QFETCH(QString, family);
    QFETCH(QString, id);
    QFETCH(bool, leftStick);
    QFETCH(QStringList, rows);
    m_kit = std::make_unique<KitFixture>();
    // Each row object is turned into the row format above. " outside" is appended for any row that
    // does not fit the artboard, so an out-of-bounds row can never equal an expected one.
    QObject *helper = m_kit->create("import QtQml\nimport \"qrc:/qt/qml/Orvanel/ui/input/ControllerPlacement.js\" as Placement\n"
                                    "QtObject {\n"
                                    "  function table(layout, family, id, leftStick) {\n"
                                    "    const lookup = semantic => semantic === \"leftstick\" && !leftStick ? null : ({ semantic: semantic })\n"
                                    "    return Placement.frontTable(layout, family, id, lookup)\n"
                                    "      .map(r => r.semantic + \" \" + r.x + \",\" + r.y + \" \" + r.w + \"x\" + r.h"
                                    " + (Placement.insideArtboard(r) ? \"\" : \" outside\"))\n"
                                    "  } }");
    QVERIFY(helper);
    QVariant result;
    // Every argument goes as a QVariant, since the JavaScript function is untyped. The result
    // comes back as a QJSValue array.
    QVERIFY(QMetaObject::invokeMethod(helper, "table", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, layout),
                                      Q_ARG(QVariant, family), Q_ARG(QVariant, id), Q_ARG(QVariant, leftStick)));
    const QStringList table = result.value<QJSValue>().toVariant().toStringList();
    // A single expected row means only the table's first row is compared; see the "layout and
    // family apart" case.
    if (rows.size() == 1)
        QCOMPARE(table.first(), rows.first());
    else
        QCOMPARE(table, rows);
}

void tst_ControllerDiagram::frontView_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QVariantMap>("presentation");
    QTest::addColumn<QVariantList>("capabilities");
    QTest::addColumn<QStringList>("placed"); // semantics, in table order

    // Only semantics that have both a table row and a drawn capability appear. Xbox-family records
    // also carry guide, misc1 and touchpad, but the Xbox table has no place for them.
    const QStringList general{"south", "east", "west", "north", "back", "start", "leftstick", "rightstick",
                              "dpup", "dpdown", "dpleft", "dpright"};
    QTest::newRow("xbox") << "xbox" << presentation("xbox-series", "xbox", "xbox") << gamepad("xbox") << general;
    QTest::newRow("playstation: its touchpad") << "playstation" << presentation("dualsense", "playstation", "playstation")
                                               << gamepad("playstation") << general + QStringList{"touchpad"};
    QTest::newRow("switch pro: no touchpad, guide or capture")
        << "switch" << presentation("switch-pro", "switch", "switch") << gamepad("switch") << general;
    QTest::newRow("joy-con pair: guide and capture")
        << "switch" << presentation("joycon-pair", "switch", "switch") << gamepad("switch")
        << general + QStringList{"guide", "misc1"};
    // An empty presentation falls back to the table for the family, here GameCube.
    QTest::newRow("no presentation: the family's layout") << "gamecube" << QVariantMap() << gamepad("gamecube")
                                                          << QStringList{"south", "east", "west", "north", "start", "leftstick",
                                                                         "rightstick", "dpup", "dpdown", "dpleft", "dpright"};
    QTest::newRow("steam deck") << "xbox" << presentation("steam-deck", "steam-deck", "xbox") << gamepad("xbox")
                                << QStringList{"leftstick", "rightstick", "south", "east", "west", "north", "dpup", "dpdown",
                                               "dpleft", "dpright", "back", "start", "guide", "misc1", "misc2", "touchpad"};
    // The right Joy-Con's records lack back and misc1, so those table rows drop out, leaving seven
    // controls.
    QTest::newRow("joy-con right upright: its stick is the right one")
        << "switch" << presentation("joycon-right", "joycon-right-vertical", "switch") << joyCon(false)
        << QStringList{"rightstick", "start", "guide", "south", "east", "west", "north"};
    QTest::newRow("joy-con left sideways") << "switch" << presentation("joycon-left", "joycon-left", "switch") << joyCon(true)
                                           << QStringList{"leftstick", "start", "guide", "south", "east", "west", "north"};
}

// Each placed control where its row says, in body units scaled to the artboard, and wholly inside it.
void tst_ControllerDiagram::frontView()
{
    QFETCH(QString, family);
    QFETCH(QVariantMap, presentation);
    QFETCH(QVariantList, capabilities);
    QFETCH(QStringList, placed);
    QVERIFY(create());
    show(family, presentation, capabilities);
    // frontControls rows carry the capability under "cap", plus the table's x, y, w and h.
    const QVariantList rows = m_diagram->property("frontControls").value<QJSValue>().toVariant().toList();
    QStringList semantics;
    for (const QVariant &row : rows)
        semantics << row.toMap().value(QStringLiteral("cap")).toMap().value(QStringLiteral("semantic")).toString();
    QCOMPARE(semantics, placed);

    QQuickItem *artboard = itemByName(m_diagram, QStringLiteral("inputControllerArtboard"));
    QVERIFY(artboard->clip());
    // At width 600 the 250-high container decides the scale. The artboard is 250 × 52 / 36 ≈ 361.1
    // wide, so one unit is 250 / 36 ≈ 6.944 px.
    const qreal unit = artboard->width() / 52;
    QCOMPARE(unit, 250.0 / 36);
    int controls = 0;
    for (QQuickItem *child : artboard->childItems())
        controls += child->objectName().startsWith(QLatin1String("inputControl:")) ? 1 : 0;
    QCOMPARE(controls, rows.size());
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString id = row.value(QStringLiteral("cap")).toMap().value(QStringLiteral("id")).toString();
        QQuickItem *item = control(id);
        QVERIFY2(item && item->parentItem() == artboard, qPrintable(id));
        const qreal x = row.value(QStringLiteral("x")).toReal(), y = row.value(QStringLiteral("y")).toReal();
        const qreal w = row.value(QStringLiteral("w")).toReal(), h = row.value(QStringLiteral("h")).toReal();
        // Table coordinates are centres on a body whose origin lies 6 units left of and 14 above
        // the artboard. For Xbox south (43,29, 4.6×4.6): x = (43 − 2.3 − 6) × 6.944 ≈ 241.0, and y
        // = (29 − 2.3 − 14) × 6.944 ≈ 88.2.
        QVERIFY(qAbs(item->x() - (x - w / 2 - 6) * unit) < 1e-6);
        QVERIFY(qAbs(item->y() - (y - h / 2 - 14) * unit) < 1e-6);
        QVERIFY(qAbs(item->width() - w * unit) < 1e-6);
        QVERIFY(qAbs(item->height() - h * unit) < 1e-6);
        QVERIFY2(item->x() > -1e-6 && item->y() > -1e-6 && item->x() + item->width() < artboard->width() + 1e-6
                     && item->y() + item->height() < artboard->height() + 1e-6,
                 qPrintable(id));
        // A new diagram starts in preview mode, and placed controls are never drawn as generic
        // buttons.
        QVERIFY(item->property("testing").toBool());
        QVERIFY(!item->property("generic").toBool());
    }
}

void tst_ControllerDiagram::bodyPicture_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QVariantMap>("presentation");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("source");
    // The source path holds the layout, or the family when the presentation is empty, and ends in
    // light or dark according to the scheme.
    QTest::newRow("xbox, light") << "xbox" << presentation("xbox-series", "xbox", "xbox") << "Silver fox"
                                 << "image://controller/body/xbox/base/light";
    QTest::newRow("playstation, dark") << "playstation" << presentation("ds4", "playstation", "playstation") << "Graphite"
                                       << "image://controller/body/playstation/base/dark";
    QTest::newRow("steam deck") << "xbox" << presentation("steam-deck", "steam-deck", "xbox") << "Silver fox"
                                << "image://controller/body/steam-deck/base/light";
    QTest::newRow("empty presentation") << "gamecube" << QVariantMap() << "Graphite" << "image://controller/body/gamecube/base/dark";
    // Single Joy-Cons and a family of "none" have no body picture; an empty source also hides the
    // Image.
    QTest::newRow("single joy-con") << "switch" << presentation("joycon-left", "joycon-left", "switch") << "Silver fox" << "";
    QTest::newRow("upright joy-con") << "switch" << presentation("joycon-right", "joycon-right-vertical", "switch") << "Silver fox"
                                     << "";
    QTest::newRow("no family") << "none" << presentation("unmapped", "none", "none") << "Silver fox" << "";
}

void tst_ControllerDiagram::bodyPicture()
{
    QFETCH(QString, family);
    QFETCH(QVariantMap, presentation);
    QFETCH(QString, scheme);
    QFETCH(QString, source);
    QVERIFY(create());
    m_kit->settings().setTheme(scheme);
    show(family, presentation, gamepad(family));
    QQuickItem *body = itemByName(m_diagram, QStringLiteral("inputControllerBody"));
    QCOMPARE(body->property("source").toUrl().toString(), source);
    QCOMPARE(body->isVisible(), !source.isEmpty());
    // The picture is hidden from accessibility; the control items carry the meaning.
    QCOMPARE(readPath(body, QStringLiteral("Accessible.ignored")).toBool(), true);
    QQuickItem *artboard = body->parentItem();
    const qreal unit = artboard->width() / 52;
    // The body is 64 × 56 units placed at (−6, −14), so the 52 × 36 artboard shows only part of
    // it.
    QCOMPARE(body->x(), -6 * unit);
    QCOMPARE(body->y(), -14 * unit);
    QCOMPARE(body->width(), 64 * unit);
    QCOMPARE(body->height(), 56 * unit);
    // The image is asked for at twice its displayed size, rounded up in each direction.
    QCOMPARE(body->property("sourceSize").toSize(), QSize(int(std::ceil(body->width() * 2)), int(std::ceil(body->height() * 2))));
    if (!source.isEmpty())
        QTRY_COMPARE(body->property("status").toInt(), 1); // Image.Ready: the provider drew it
}

void tst_ControllerDiagram::artboardSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<qreal>("artboardWidth");
    // The container is 250 high and as wide as the diagram. The artboard width is the smaller of
    // that width and 250 × 52 / 36 ≈ 361.1, so 600 gives 361.1, 300 gives 300 and 40 gives 40.
    QTest::newRow("wide: the height decides") << 600 << 250.0 * 52 / 36;
    QTest::newRow("narrow: the width decides") << 300 << 300.0;
    QTest::newRow("very narrow") << 40 << 40.0;
}

void tst_ControllerDiagram::artboardSize()
{
    QFETCH(int, width);
    QFETCH(qreal, artboardWidth);
    QVERIFY(create(width));
    show(QStringLiteral("xbox"), presentation(QStringLiteral("xbox-one"), QStringLiteral("xbox"), QStringLiteral("xbox")),
         gamepad(QStringLiteral("xbox")));
    QQuickItem *artboard = itemByName(m_diagram, QStringLiteral("inputControllerArtboard"));
    QQuickItem *container = artboard->parentItem();
    QCOMPARE(container->height(), 250.0);
    QCOMPARE(container->width(), qreal(width));
    QVERIFY(qAbs(artboard->width() - artboardWidth) < 1e-9);
    // The 52 : 36 ratio holds at every width.
    QVERIFY(qAbs(artboard->height() - artboardWidth * 36 / 52) < 1e-9);
    // Centred, on whole pixels.
    QVERIFY(qAbs(artboard->x() + artboard->width() / 2 - container->width() / 2) <= 0.5);
    QVERIFY(qAbs(artboard->y() + artboard->height() / 2 - container->height() / 2) <= 0.5);
    // The artboard exposes this unit to its children; the controls are placed with it.
    QCOMPARE(artboard->property("unit").toReal(), artboard->width() / 52);
    // The Xbox start and west buttons keep apart.
    QQuickItem *start = control(buttonId(QStringLiteral("start")));
    QQuickItem *west = control(buttonId(QStringLiteral("west")));
    // Start's right edge is at 34 + 2.5 = 36.5 units and west's left edge at 39 − 2.3 = 36.7, so
    // only a 0.2-unit gap stops the two overlapping.
    QVERIFY(start->x() + start->width() <= west->x());
}

void tst_ControllerDiagram::joyConPanelAndScreen_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QSizeF>("panelShare"); // of the artboard; empty when no panel
    QTest::addColumn<bool>("screen");
    // The panel share is its size as a fraction of the artboard's width and height.
    QTest::newRow("upright") << "joycon-left-vertical" << QSizeF(0.34, 0.96) << false;
    QTest::newRow("sideways") << "joycon-right" << QSizeF(0.94, 0.56) << false;
    QTest::newRow("steam deck") << "steam-deck" << QSizeF() << true;
    QTest::newRow("xbox") << "xbox" << QSizeF() << false;
}

void tst_ControllerDiagram::joyConPanelAndScreen()
{
    QFETCH(QString, layout);
    QFETCH(QSizeF, panelShare);
    QFETCH(bool, screen);
    QVERIFY(create());
    // The presentation carries an empty family, and every case reuses Xbox records. Only the
    // layout string decides the panel and screen.
    show(layout.startsWith(QLatin1String("joycon")) ? QStringLiteral("switch") : QStringLiteral("xbox"),
         presentation(layout, layout, QString()), gamepad(QStringLiteral("xbox")));
    QQuickItem *artboard = itemByName(m_diagram, QStringLiteral("inputControllerArtboard"));
    const qreal unit = artboard->width() / 52;
    QQuickItem *panel = itemByName(artboard, QStringLiteral("inputJoyConPanel"));
    QCOMPARE(panel->isVisible(), !panelShare.isEmpty());
    if (!panelShare.isEmpty()) {
        // The panel fills the given share of the artboard and is centred across it, within half a
        // pixel.
        QVERIFY(qAbs(panel->width() - artboard->width() * panelShare.width()) < 1e-9);
        QVERIFY(qAbs(panel->height() - artboard->height() * panelShare.height()) < 1e-9);
        QVERIFY(qAbs(panel->x() + panel->width() / 2 - artboard->width() / 2) <= 0.5);
        QCOMPARE(panel->property("radius").toReal(), 24.0);
        QCOMPARE(colorOf(panel, "color"), token("panelRaised"));
        QCOMPARE(readPath(panel, QStringLiteral("border.width")).toInt(), 2);
    }
    QQuickItem *deckScreen = itemByName(artboard, QStringLiteral("inputSteamDeckScreen"));
    QCOMPARE(deckScreen->isVisible(), screen);
    // The screen's rectangle, 14 × 16 units at (19, 9), is checked on every layout, even where the
    // screen is hidden.
    QCOMPARE(QRectF(deckScreen->x(), deckScreen->y(), deckScreen->width(), deckScreen->height()),
             QRectF(19 * unit, 9 * unit, 14 * unit, 16 * unit));
    QCOMPARE(colorOf(deckScreen, "color"), token("window"));
}

void tst_ControllerDiagram::compactLabels_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("semantic");
    QTest::addColumn<QString>("label");
    // An empty string means the control shows no compact label. Both Steam Deck trackpads,
    // touchpad and misc2, share one label.
    QTest::newRow("gamecube start") << "gamecube" << "gamecube" << "start" << "START";
    QTest::newRow("xbox start") << "xbox" << "xbox" << "start" << "";
    QTest::newRow("steam deck touchpad") << "xbox" << "steam-deck" << "touchpad" << "Trackpad";
    QTest::newRow("steam deck left pad") << "xbox" << "steam-deck" << "misc2" << "Trackpad";
    QTest::newRow("playstation touchpad") << "playstation" << "playstation" << "touchpad" << "Touchpad";
    QTest::newRow("playstation cross") << "playstation" << "playstation" << "south" << "";
}

void tst_ControllerDiagram::compactLabels()
{
    QFETCH(QString, family);
    QFETCH(QString, layout);
    QFETCH(QString, semantic);
    QFETCH(QString, label);
    QVERIFY(create());
    // The presentation has no id here; the layout alone picks the labels.
    show(family, presentation(QString(), layout, family), gamepad(family));
    QQuickItem *item = control(buttonId(semantic));
    QVERIFY(item);
    QCOMPARE(item->property("compactLabel").toString(), label);
    if (label == QLatin1String("START")) {
        // Left as it is in every language.
        QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
        QCOMPARE(item->property("compactLabel").toString(), label);
    }
}

void tst_ControllerDiagram::topView()
{
    QVERIFY(create(600));
    QVariantList records = gamepad(QStringLiteral("xbox"));
    // A right trigger that is a button, as some pads report it.
    records.removeLast();
    // This record replaces the removed right-trigger axis with elementKind 1, under its own id
    // "rt".
    records << record(QStringLiteral("rt"), QStringLiteral("righttrigger"), QStringLiteral("trigger"), 1, QStringLiteral("xbox"));
    show(QStringLiteral("xbox"), presentation(QStringLiteral("xbox-one"), QStringLiteral("xbox"), QStringLiteral("xbox")), records);
    QQuickItem *top = itemByName(m_diagram, QStringLiteral("inputTopView"));
    // At width 600 the top view is 340 × 94. Its controls are centred at 23 % and 77 % of that
    // width.
    QCOMPARE(top->width(), 340.0);
    QCOMPARE(top->height(), 94.0);
    const QString lt = axisId(QStringLiteral("lefttrigger"));
    const QString lb = buttonId(QStringLiteral("leftshoulder"));
    const QString rb = buttonId(QStringLiteral("rightshoulder"));
    struct Expected {
        QString id;
        QRectF geometry;
    };
    // Triggers are 58 × 44 at y 4, and shoulders 82 × 22 at y 61. For example, the left trigger's
    // x is 340 × 0.23 − 29 = 49.2.
    const QList<Expected> expected{{lt, QRectF(340 * 0.23 - 29, 4, 58, 44)},
                                   {QStringLiteral("rt"), QRectF(340 * 0.77 - 29, 4, 58, 44)},
                                   {lb, QRectF(340 * 0.23 - 41, 61, 82, 22)},
                                   {rb, QRectF(340 * 0.77 - 41, 61, 82, 22)}};
    for (const Expected &entry : expected) {
        QQuickItem *item = control(entry.id);
        QVERIFY2(item && item->parentItem() == top, qPrintable(entry.id));
        QCOMPARE(QRectF(item->x(), item->y(), item->width(), item->height()), entry.geometry);
    }
    // The left trigger came from an axis record (elementKind 2); "rt" is a button, so it is not
    // analog.
    QVERIFY(control(lt)->property("analogTrigger").toBool());
    QVERIFY(!control(QStringLiteral("rt"))->property("analogTrigger").toBool());

    // The analog trigger shows its level and is never drawn active; the button trigger is.
    m_diagram->setProperty("analogValues", QVariantMap{{lt, 0.7}});
    QCOMPARE(control(lt)->property("analogValue").toReal(), 0.7);
    // A live value of 1 marks the button trigger and the shoulder as simulated. The analog trigger
    // is not, even at 0.7, and rb has no live value.
    m_diagram->setProperty("liveValues", QVariantMap{{lt, 0.7}, {QStringLiteral("rt"), 1}, {lb, 1}});
    QVERIFY(!control(lt)->property("simulated").toBool());
    QVERIFY(control(QStringLiteral("rt"))->property("simulated").toBool());
    QVERIFY(control(lb)->property("simulated").toBool());
    QVERIFY(!control(rb)->property("simulated").toBool());
    press(control(lt));
    // A press still records the analog trigger as the held control, although the check that
    // follows shows it is not drawn active.
    QCOMPARE(m_diagram->property("pressedControl").toString(), lt);
    QVERIFY(!control(lt)->property("simulated").toBool());
    release(control(lt));
    m_diagram->setProperty("selectedControl", rb);
    QVERIFY(control(rb)->property("selected").toBool());
    QVERIFY(!control(lb)->property("selected").toBool());

    // In a narrow diagram the top view takes the width it has.
    m_diagram->setWidth(200);
    // The root rectangle is narrowed too, so that the diagram's width is not the only thing that
    // changed.
    m_root->setWidth(200);
    settle();
    QCOMPARE(top->width(), 200.0);
    // At width 200 the left shoulder's x is 200 × 0.23 − 41 = 5.
    QCOMPARE(control(lb)->x(), 200 * 0.23 - 41);
}

void tst_ControllerDiagram::sticks_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QVariantList>("capabilities");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("titles"); // by side, left first
    QTest::addColumn<int>("columns");
    // Two columns down to a width of 320; from 319 the stick panels stack.
    QTest::newRow("xbox, wide") << "xbox" << "xbox" << gamepad("xbox") << 600 << QStringList{"Left stick", "Right stick"} << 2;
    QTest::newRow("at 320 two columns") << "xbox" << "xbox" << gamepad("xbox") << 320 << QStringList{"Left stick", "Right stick"}
                                        << 2;
    QTest::newRow("below 320 one") << "xbox" << "xbox" << gamepad("xbox") << 319 << QStringList{"Left stick", "Right stick"} << 1;
    QTest::newRow("gamecube: the C stick") << "gamecube" << "gamecube" << gamepad("gamecube") << 600
                                           << QStringList{"Left stick", "C stick"} << 2;
    // A single Joy-Con reports its stick on the left axes, so only the left panel exists, titled
    // "Stick".
    QTest::newRow("joy-con: one stick") << "switch" << "joycon-right-vertical" << joyCon(false) << 600 << QStringList{"Stick"} << 2;
    QTest::newRow("joy-con sideways") << "switch" << "joycon-left" << joyCon(true) << 600 << QStringList{"Stick"} << 2;
    // No controller to draw, still its sticks.
    QTest::newRow("no family") << "none" << "none" << gamepad("none") << 600 << QStringList{"Left stick", "Right stick"} << 2;
}

void tst_ControllerDiagram::sticks()
{
    QFETCH(QString, family);
    QFETCH(QString, layout);
    QFETCH(QVariantList, capabilities);
    QFETCH(int, width);
    QFETCH(QStringList, titles);
    QFETCH(int, columns);
    QVERIFY(create(width));
    show(family, presentation(QString(), layout, family), capabilities);
    // Values for leftx, lefty and rightx by their literal ids. A live value for leftx is set as
    // well, to show that the panels ignore it.
    const QVariantMap analog{{QStringLiteral("e:2:0:0"), 0.4}, {QStringLiteral("e:2:1:0"), -0.3}, {QStringLiteral("e:2:2:0"), 0.9}};
    m_diagram->setProperty("analogValues", analog);
    m_diagram->setProperty("liveValues", QVariantMap{{QStringLiteral("e:2:0:0"), -1}});
    m_diagram->setProperty("selectedControl", QStringLiteral("e:2:1:0"));
    const QStringList sides{QStringLiteral("left"), QStringLiteral("right")};
    QList<QQuickItem *> panels;
    for (int i = 0; i < 2; ++i) {
        QQuickItem *panel = itemByName(m_diagram, QStringLiteral("inputStick:") + sides.at(i));
        // A panel exists only for the sides listed in titles.
        QCOMPARE(!!panel, i < titles.size());
        if (!panel)
            continue;
        panels << panel;
        QCOMPARE(itemByName(panel, QStringLiteral("inputStickTitle"))->property("text").toString(), titles.at(i));
        // The panel reads the analog map, not the live one.
        QCOMPARE(panel->property("xValue").toReal(), analog.value(QStringLiteral("e:2:%1:0").arg(2 * i)).toReal());
        QCOMPARE(panel->property("selectedControl").toString(), QStringLiteral("e:2:1:0"));
        QVERIFY(panel->property("testing").toBool());
    }
    // The first panel's parent is the grid that decides the columns.
    QQuickItem *grid = panels.first()->parentItem();
    QCOMPARE(grid->property("columns").toInt(), columns);
    if (panels.size() == 2) {
        if (columns == 2) {
            QCOMPARE(panels.at(0)->y(), panels.at(1)->y());
            // Side by side the panels share a row and split the width to within a pixel. Stacked,
            // the second lies lower and the first takes the full width.
            QVERIFY(qAbs(panels.at(0)->width() - panels.at(1)->width()) <= 1);
        } else {
            QVERIFY(panels.at(1)->y() > panels.at(0)->y());
            QCOMPARE(panels.at(0)->width(), qreal(width));
        }
    }
}

// Extra buttons listed by where they sit, whatever their place on the drawing.
void tst_ControllerDiagram::positionedGroups()
{
    QVERIFY(create());
    QVariantList records = gamepad(QStringLiteral("xbox"));
    // f1 is drawn but has a front position. o1 is not drawn and has an outer position; its "upper"
    // suffix still files it under outer-left.
    records << record(QStringLiteral("f1"), QStringLiteral("misc3"), QStringLiteral("button"), 1, QStringLiteral("xbox"), true,
                      QStringLiteral("front-right"))
            << record(QStringLiteral("o1"), QStringLiteral("misc4"), QStringLiteral("button"), 1, QStringLiteral("xbox"), false,
                      QStringLiteral("outer-left-upper"));
    show(QStringLiteral("xbox"), presentation(QStringLiteral("elite2"), QStringLiteral("xbox"), QStringLiteral("xbox")), records);
    // A live value on paddle2 alone, so that the two left paddles differ below.
    m_diagram->setProperty("liveValues", QVariantMap{{buttonId(QStringLiteral("paddle2")), 1}});
    // No record has a rail position, so no rail group is made.
    QCOMPARE(itemByName(m_diagram, QStringLiteral("inputGroup:rail")), nullptr);
    QList<QQuickItem *> groups;
    for (const QString &key : {QStringLiteral("rear"), QStringLiteral("front"), QStringLiteral("outer")}) {
        QQuickItem *group = itemByName(m_diagram, QStringLiteral("inputGroup:") + key);
        QVERIFY2(group, qPrintable(key));
        groups << group;
    }
    // In the groups' own order, below the stick panels.
    QVERIFY(groups.at(0)->y() > itemByName(m_diagram, QStringLiteral("inputStick:left"))->y());
    QVERIFY(groups.at(0)->y() < groups.at(1)->y() && groups.at(1)->y() < groups.at(2)->y());
    QCOMPARE(childOfClass(groups.at(0), "QQuickText")->property("text").toString(),
             QStringLiteral("Back buttons \u00b7 sides as held"));
    QCOMPARE(childOfClass(groups.at(2), "QQuickText")->property("text").toString(),
             QStringLiteral("Outer shoulder buttons \u00b7 sides as held"));

    // Strips the 13-character "inputControl:" prefix from each control name in a column, keeping
    // the order of its children.
    const auto idsOf = [&](const QString &name) {
        QStringList ids;
        QQuickItem *column = itemByName(m_diagram, name);
        for (QQuickItem *child : column->childItems()) {
            if (child->objectName().startsWith(QLatin1String("inputControl:")))
                ids << child->objectName().mid(13);
        }
        return ids;
    };
    // paddle2 and paddle4 come from the left-hand paddle positions set in gamepad().
    QCOMPARE(idsOf(QStringLiteral("inputGroup:rear-left")),
             (QStringList{buttonId(QStringLiteral("paddle2")), buttonId(QStringLiteral("paddle4"))}));
    QCOMPARE(idsOf(QStringLiteral("inputGroup:rear-right")),
             (QStringList{buttonId(QStringLiteral("paddle1")), buttonId(QStringLiteral("paddle3"))}));
    QCOMPARE(idsOf(QStringLiteral("inputGroup:front-left")), QStringList());
    QCOMPARE(idsOf(QStringLiteral("inputGroup:front-right")), QStringList{QStringLiteral("f1")});
    QCOMPARE(idsOf(QStringLiteral("inputGroup:outer-left")), QStringList{QStringLiteral("o1")});
    // A hand without buttons still shows its label.
    QCOMPARE(childOfClass(itemByName(m_diagram, QStringLiteral("inputGroup:front-left")), "QQuickText")->property("text").toString(),
             QStringLiteral("Left hand"));

    // Paddles in a group are drawn as generic buttons, 30 high, as wide as their column.
    QQuickItem *paddle = control(buttonId(QStringLiteral("paddle2")));
    QVERIFY(paddle->property("generic").toBool());
    QCOMPARE(paddle->height(), 30.0);
    // paddle2 has a live value of 1; paddle4 has none.
    QVERIFY(paddle->property("simulated").toBool());
    QVERIFY(!control(buttonId(QStringLiteral("paddle4")))->property("simulated").toBool());
    // The two hands share the row equally.
    QQuickItem *left = itemByName(m_diagram, QStringLiteral("inputGroup:rear-left"));
    // The two hands split the row to within a pixel.
    QQuickItem *right = itemByName(m_diagram, QStringLiteral("inputGroup:rear-right"));
    QVERIFY(qAbs(left->width() - right->width()) <= 1);
    QCOMPARE(paddle->width(), left->width());
}

// A control not drawn on the diagram is placed nowhere on it, even with a semantic that has a
// place; with no family the drawing goes and the sticks stay.
void tst_ControllerDiagram::offTheDiagram()
{
    // South and leftshoulder are marked as not drawn, and so are both right-stick axes. Their
    // semantics all have places on the diagram.
    QVERIFY(create());
    QVariantList records = gamepad(QStringLiteral("xbox"));
    for (QVariant &entry : records) {
        QVariantMap map = entry.toMap();
        const QString semantic = map.value(QStringLiteral("semantic")).toString();
        if (semantic == QLatin1String("south") || semantic == QLatin1String("leftshoulder") || semantic == QLatin1String("rightx")
            || semantic == QLatin1String("righty"))
            map.insert(QStringLiteral("diagram"), false);
        entry = map;
    }
    show(QStringLiteral("xbox"), presentation(QStringLiteral("xbox-one"), QStringLiteral("xbox"), QStringLiteral("xbox")), records);
    QCOMPARE(control(buttonId(QStringLiteral("south"))), nullptr);
    QCOMPARE(control(buttonId(QStringLiteral("leftshoulder"))), nullptr);
    QVERIFY(control(buttonId(QStringLiteral("east"))));
    // With both right axes off, the right stick panel is not made at all; the left one stays.
    QCOMPARE(itemByName(m_diagram, QStringLiteral("inputStick:right")), nullptr);
    QVERIFY(itemByName(m_diagram, QStringLiteral("inputStick:left")));
    // The Xbox table places 12 controls; without south, 11 remain.
    QCOMPARE(m_diagram->property("frontControls").value<QJSValue>().toVariant().toList().size(), 11);

    // Family "none" with an empty presentation hides the top view and the artboard and clears the
    // body source. The stick panels and the rear paddle group stay visible.
    m_diagram->setProperty("family", QStringLiteral("none"));
    m_diagram->setProperty("presentation", QVariantMap());
    QVERIFY(!itemByName(m_diagram, QStringLiteral("inputTopView"))->isVisible());
    QVERIFY(!itemByName(m_diagram, QStringLiteral("inputControllerArtboard"))->isVisible());
    QCOMPARE(itemByName(m_diagram, QStringLiteral("inputControllerBody"))->property("source").toUrl(), QUrl());
    QVERIFY(itemByName(m_diagram, QStringLiteral("inputStick:left"))->isVisible());
    QVERIFY(itemByName(m_diagram, QStringLiteral("inputGroup:rear"))->isVisible());
}

// The one control held down: set by a press in preview mode, cleared by any release and by a
// change of mode, family or controls.
void tst_ControllerDiagram::heldControl()
{
    QVERIFY(create());
    const QVariantList records = gamepad(QStringLiteral("xbox"));
    show(QStringLiteral("xbox"), presentation(QStringLiteral("xbox-one"), QStringLiteral("xbox"), QStringLiteral("xbox")), records);
    const QString south = buttonId(QStringLiteral("south"));
    const QString east = buttonId(QStringLiteral("east"));
    // In preview mode a press makes south the held control and draws it as simulated.
    press(control(south));
    QCOMPARE(m_diagram->property("pressedControl").toString(), south);
    QVERIFY(control(south)->property("simulated").toBool());
    QVERIFY(!control(east)->property("simulated").toBool());
    // Another control's release clears it, whichever was pressed.
    QVERIFY(QMetaObject::invokeMethod(control(east), "inputReleased"));
    QCOMPARE(m_diagram->property("pressedControl").toString(), QString());
    // Ends the pointer press still open on south.
    release(control(south));

    // Holds south, applies one change, and reports what is held afterwards.
    const auto held = [&](const std::function<void()> &change) {
        m_diagram->setProperty("pressedControl", south);
        change();
        return m_diagram->property("pressedControl").toString();
    };
    // Switching testing either way clears the hold, and so does a family change.
    QCOMPARE(held([&] { m_diagram->setProperty("testing", false); }), QString());
    QCOMPARE(held([&] { m_diagram->setProperty("testing", true); }), QString());
    QCOMPARE(held([&] { m_diagram->setProperty("family", QStringLiteral("playstation")); }), QString());
    // Dropping the first record or swapping the first two changes the list of controls, and either
    // clears the hold.
    QCOMPARE(held([&] { m_diagram->setProperty("capabilities", QVariantList(records.mid(1))); }), QString());
    QVariantList reordered = records;
    reordered.swapItemsAt(0, 1);
    QCOMPARE(held([&] { m_diagram->setProperty("capabilities", reordered); }), QString());
    // The same controls again, or with other details, keep it.
    m_diagram->setProperty("capabilities", records);
    // A freshly built but equal list keeps the hold. So does a list that changes only label or
    // bindable, which still updates the control's text and enabled state.
    QCOMPARE(held([&] { m_diagram->setProperty("capabilities", gamepad(QStringLiteral("xbox"))); }), south);
    QVariantList relabelled = records;
    QVariantMap first = relabelled.first().toMap();
    first.insert(QStringLiteral("label"), QStringLiteral("Jump"));
    first.insert(QStringLiteral("bindable"), false);
    relabelled[0] = first;
    QCOMPARE(held([&] { m_diagram->setProperty("capabilities", relabelled); }), south);
    QCOMPARE(control(south)->property("text").toString(), QStringLiteral("Jump"));
    QVERIFY(!control(south)->isEnabled());

    // A binding-mode press holds nothing, though its release still clears.
    m_diagram->setProperty("capabilities", records);
    // Leaving preview mode clears the hold by itself; east is then set by hand to see whether a
    // press replaces it.
    m_diagram->setProperty("testing", false);
    m_diagram->setProperty("pressedControl", east);
    press(control(south));
    // In binding mode a press leaves the held control as it was, while its release still empties
    // it.
    QCOMPARE(m_diagram->property("pressedControl").toString(), east);
    release(control(south));
    QCOMPARE(m_diagram->property("pressedControl").toString(), QString());
}

// The editor re-reads its controls on every model change: an equal list mid-press keeps the
// control under the pointer, so its release still arrives and clears the held control.
void tst_ControllerDiagram::heldControlOutlivesAnEqualList()
{
    QVERIFY(create());
    const QVariantList records = gamepad(QStringLiteral("xbox"));
    show(QStringLiteral("xbox"), presentation(QStringLiteral("xbox-one"), QStringLiteral("xbox"), QStringLiteral("xbox")), records);
    const QString south = buttonId(QStringLiteral("south"));
    // The item under the pointer is taken before the list is replaced, so its identity can be
    // compared afterwards.
    QQuickItem *before = control(south);
    press(before);
    QCOMPARE(m_diagram->property("pressedControl").toString(), south);
    // An equal list must not rebuild the control. The item stays pressed, so the release below
    // reaches it and clears the hold.
    m_diagram->setProperty("capabilities", gamepad(QStringLiteral("xbox")));
    QCOMPARE(control(south), before);
    QCOMPARE(m_diagram->property("pressedControl").toString(), south);
    QVERIFY(before->property("pressed").toBool());
    release(before);
    QCOMPARE(m_diagram->property("pressedControl").toString(), QString());
}

void tst_ControllerDiagram::choicesFromEveryControl()
{
    QVERIFY(create());
    show(QStringLiteral("xbox"), presentation(QStringLiteral("elite2"), QStringLiteral("xbox"), QStringLiteral("xbox")),
         gamepad(QStringLiteral("xbox")));
    // Previewing chooses nothing.
    press(control(buttonId(QStringLiteral("north"))));
    // In preview mode a press and release emit no choice.
    release(control(buttonId(QStringLiteral("north"))));
    QVERIFY(chosen().isEmpty());
    m_diagram->setProperty("testing", false);
    // One control from each place a control can sit: the right trigger in the top view, a
    // shoulder, a face button, a d-pad button, a stick axis in its panel, and a rear paddle in its
    // group.
    const QStringList ids{axisId(QStringLiteral("righttrigger")), buttonId(QStringLiteral("leftshoulder")),
                          buttonId(QStringLiteral("north")), buttonId(QStringLiteral("dpleft")), axisId(QStringLiteral("righty")),
                          buttonId(QStringLiteral("paddle3"))};
    for (const QString &id : ids) {
        QQuickItem *item = control(id);
        QVERIFY2(item, qPrintable(id));
        // Every control follows the diagram's mode.
        QVERIFY(!item->property("testing").toBool());
        press(item);
        release(item);
    }
    // Each press and release must emit exactly one choice, and the order of the log must match.
    QCOMPARE(chosen(), ids);
}

// A live observation changes readings only: the body picture is not asked for again.
void tst_ControllerDiagram::observationLeavesTheBodyAlone()
{
    QVERIFY(create());
    show(QStringLiteral("xbox"), presentation(QStringLiteral("xbox-one"), QStringLiteral("xbox"), QStringLiteral("xbox")),
         gamepad(QStringLiteral("xbox")));
    QQuickItem *body = itemByName(m_diagram, QStringLiteral("inputControllerBody"));
    // Counts requests for a new body picture, whether by source or by size.
    QSignalSpy source(body, SIGNAL(sourceChanged(QUrl)));
    QSignalSpy size(body, SIGNAL(sourceSizeChanged()));
    for (int i = 0; i < 5; ++i) {
        QVariantMap values;
        for (const QVariant &entry : gamepad(QStringLiteral("xbox")))
            values.insert(entry.toMap().value(QStringLiteral("id")).toString(), 0.1 * (i + 1));
        m_diagram->setProperty("liveValues", values);
        m_diagram->setProperty("analogValues", values);
        // Equal capability lists are assigned again in each round, the same way the editor
        // re-reads them.
        m_diagram->setProperty("capabilities", gamepad(QStringLiteral("xbox")));
    }
    QCOMPARE(source.size(), 0);
    QCOMPARE(size.size(), 0);
    // At 0.5, south still shows as simulated, so the values did reach the controls.
    QVERIFY(control(buttonId(QStringLiteral("south")))->property("simulated").toBool());
}

// Capability lists, presentations and value maps as a misbehaving core might send them.
void tst_ControllerDiagram::randomRecords()
{
    QVERIFY(create(500));
    // A fixed seed makes every run produce the same 200 cases.
    QRandomGenerator random(4104);
    // Besides the real semantics there are an empty one and one with URL characters.
    const QStringList semantics = kButtons + kAxes + QStringList{QString(), QStringLiteral("a/b?c#")};
    // Values of the wrong type or range: null, an empty string, markup, a 200-character string,
    // booleans, numbers including NaN and infinity, a list and a map.
    const QVariantList odd{QVariant(), QString(), QStringLiteral("x/y?z#"), QStringLiteral("<b>b</b>"), QString(200, QLatin1Char('W')),
                           true, false, 0, 2, -1, qQNaN(), qInf(), QVariantList{1}, QVariantMap{{QStringLiteral("a"), 1}}};
    const QStringList families{QStringLiteral("xbox"), QStringLiteral("playstation"), QStringLiteral("switch"),
                               QStringLiteral("gamecube"), QStringLiteral("none"), QStringLiteral("a/b?c#")};
    const QStringList layouts{QStringLiteral("xbox"), QStringLiteral("steam-deck"), QStringLiteral("gamecube"),
                              QStringLiteral("joycon-left"), QStringLiteral("joycon-right-vertical"), QStringLiteral("joycon-"),
                              QString(), QStringLiteral("?#/")};
    const QStringList positions{QStringLiteral("rear-left-upper"), QStringLiteral("front-right"), QStringLiteral("rail"),
                                QStringLiteral("outer-"), QString()};
    // Picks a uniformly random element; the list must not be empty.
    const auto pick = [&](const auto &list) { return list.at(random.bounded(int(list.size()))); };
    for (int i = 0; i < 200; ++i) {
        QVariantList records;
        // Up to 39 records. Ids come from only 30 values, so duplicates are common.
        const int count = random.bounded(40);
        for (int n = 0; n < count; ++n) {
            // One record in fifteen is a bare odd value instead of a map.
            if (random.bounded(15) == 0) {
                records << pick(odd);
                continue;
            }
            QVariantMap entry{{QStringLiteral("id"), QStringLiteral("e:%1").arg(random.bounded(30))},
                              {QStringLiteral("semantic"), pick(semantics)},
                              {QStringLiteral("diagram"), random.bounded(4) != 0}};
            for (const QString &field : {QStringLiteral("kind"), QStringLiteral("elementKind"), QStringLiteral("label"),
                                         QStringLiteral("bindable"), QStringLiteral("family"), QStringLiteral("glyphType")}) {
                // Each optional field gets an odd value half the time.
                if (random.bounded(2))
                    entry.insert(field, pick(odd));
            }
            if (random.bounded(3) == 0)
                entry.insert(QStringLiteral("position"), random.bounded(4) ? QVariant(pick(positions)) : pick(odd));
            if (random.bounded(4) == 0)
                entry.insert(QStringLiteral("id"), pick(odd));
            records << entry;
        }
        QVariantMap values;
        for (int n = 0; n < 10; ++n)
            values.insert(QStringLiteral("e:%1").arg(random.bounded(30)), pick(odd));
        m_diagram->setProperty("family", pick(families));
        // One presentation in five is an odd value; otherwise its layout is picked and its id is
        // odd.
        m_diagram->setProperty("presentation", random.bounded(5) == 0 ? pick(odd)
                                                                      : QVariant(QVariantMap{{QStringLiteral("layout"), pick(layouts)},
                                                                                             {QStringLiteral("id"), pick(odd)}}));
        // One capabilities value in ten and one live map in five are odd values rather than a list
        // or map.
        m_diagram->setProperty("capabilities", random.bounded(10) == 0 ? pick(odd) : QVariant(records));
        m_diagram->setProperty("liveValues", random.bounded(5) == 0 ? pick(odd) : QVariant(values));
        m_diagram->setProperty("analogValues", values);
        // Widths from 0 to 699, including zero.
        m_diagram->setWidth(random.bounded(700));
        settle();
        // Walks the whole item tree breadth-first. Every item must have finite geometry and
        // non-negative sizes; a failure reports the round and the item's name.
        QList<QQuickItem *> pending{m_diagram};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            for (const qreal value : {item->x(), item->y(), item->width(), item->height(), item->implicitWidth(), item->implicitHeight()})
                QVERIFY2(std::isfinite(value), qPrintable(QString::number(i) + QLatin1Char(' ') + item->objectName()));
            for (const qreal value : {item->width(), item->height(), item->implicitWidth(), item->implicitHeight()})
                QVERIFY2(value >= 0, qPrintable(QString::number(i) + QLatin1Char(' ') + item->objectName()));
            pending.append(item->childItems());
        }
    }
    QTest::qWait(50); // let pictures asked for on the way load (or fail) before the warnings are read
}

QTEST_MAIN(tst_ControllerDiagram)
#include "tst_controllerdiagram.moc"
