/*
 * Drives one InputControl through a small window that create() builds for each case. The window is
 * a Rectangle whose note() function appends every chosen, inputPressed and inputReleased signal to
 * a log array, and log() reads that array back as strings. Cases press with the mouse or the
 * keyboard, or set properties such as testing, simulated, analogValue and capability. They then
 * compare the log, geometry, text and colours, with colours matched against Theme tokens through
 * token(). cleanup() runs after each case, fails it on any warning the fixture did not expect, and
 * clears the root pointer before the fixture that owns it is dropped.
 */
#include "kitfixture.h"

#include "controllerart.h"

#include <QJSValue>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

// InputControl: what a press reports in preview and in binding mode however it ends, the level
// of an analog trigger, the glyph or text it shows, its sizes, corners and state colours, its
// name, tool tip and accessible name, and records as a core might garble them.
class tst_InputControl : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before the application object exists, so kit setup that has to
    // come first goes here.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void pressSequences_data();
    void pressSequences();
    void pressTakenByScrolling_data();
    void pressTakenByScrolling();
    void disabledTakesNoPress();
    void triggerLevel_data();
    void triggerLevel();
    void glyphOrText_data();
    void glyphOrText();
    void fontSize_data();
    void fontSize();
    void corners_data();
    void corners();
    void stateColours_data();
    void stateColours();
    void namesAndToolTip();
    void randomRecords();

private:
    // An InputControl at (20, 20), the root's `target`; its signals are written into the root's `log`.
    QQuickItem *create(const QByteArray &record, const QByteArray &extra = QByteArray(), QSize size = QSize(300, 200));
    // Returns the root's log as strings in signal order. It dereferences m_root, so it is only
    // valid after a create() that succeeded.
    QStringList log() const;
    // Reads the Theme singleton of the current fixture at call time, so the colour follows a theme
    // switched through settings().
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    // Every create() call replaces it, which destroys the previous window and every item taken
    // from it.
    std::unique_ptr<KitFixture> m_kit;
    // Points into m_kit's window and is reset to null in cleanup() before the fixture goes.
    QQuickItem *m_root = nullptr;
};

// A bindable face button of a named family; its id also forms the object name inputControl:e:1:0:0
// and the control text in the pressed and chosen log entries.
static const QByteArray kButton = "{ id: \"e:1:0:0\", kind: \"button\", label: \"Cross\", bindable: true, family: \"playstation\", "
                                  "semantic: \"south\" }";
// elementKind 2 is what makes this trigger analog: glyphOrText shows that the same trigger with no
// elementKind, or with 1, draws a glyph and no level bar.
static const QByteArray kAnalogTrigger = "{ id: \"e:2:4:0\", kind: \"trigger\", elementKind: 2, label: \"LT\", bindable: true, "
                                         "family: \"xbox\", semantic: \"lefttrigger\", glyphType: \"trigger\", glyphLabel: \"LT\" }";

void tst_InputControl::cleanup()
{
    // A case that fails before create() leaves no fixture, so there are no warnings to read.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // The root lives in the fixture's window, so the pointer is cleared before the reset destroys
    // that window.
    m_root = nullptr;
    m_kit.reset();
}

// Splices record and extra into the QML source verbatim, so extra must be empty or a list of
// bindings separated by semicolons. The record goes in parentheses so that an object literal is
// not read as a script block. Returns null when the root is not an item.
QQuickItem *tst_InputControl::create(const QByteArray &record, const QByteArray &extra, QSize size)
{
    m_kit = std::make_unique<KitFixture>();
    // The controller image provider is added before the source loads, so images the control asks
    // for while it is created can resolve.
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    // note() assigns a new concatenated array instead of pushing onto the old one. Each handler
    // prefixes its entry, so the order of press, release and choice compares as one list.
    QObject *root = m_kit->create("import QtQuick\nimport QtQuick.Controls\nimport Orvanel\n"
                                  "Rectangle { id: root; width: " + QByteArray::number(size.width()) + "; height: "
                                  + QByteArray::number(size.height()) + "; color: Theme.window\n"
                                  "  property var log: []\n"
                                  "  property Item target: control\n"
                                  "  function note(entry) { log = log.concat([entry]) }\n"
                                  "  InputControl { id: control; x: 20; y: 20; capability: (" + record + "); " + extra + "\n"
                                  "    onChosen: control => root.note(\"chosen:\" + control)\n"
                                  "    onInputPressed: control => root.note(\"pressed:\" + control)\n"
                                  "    onInputReleased: root.note(\"released\") } }",
                                  size);
    m_root = qobject_cast<QQuickItem *>(root);
    // target is a root property bound to the control, so no lookup by object name is needed.
    return m_root ? m_root->property("target").value<QQuickItem *>() : nullptr;
}

QStringList tst_InputControl::log() const
{
    return m_root->property("log").value<QJSValue>().toVariant().toStringList();
}

void tst_InputControl::pressSequences_data()
{
    QTest::addColumn<bool>("testing");
    QTest::addColumn<QString>("modeChange"); // "", "flip" (once) or "flip back" (away and back again)
    QTest::addColumn<QString>("end");        // "inside", "outside" or "key"
    QTest::addColumn<QStringList>("expected");

    // Preview reports the press at once and the release however it ends. Binding mode logs only
    // released, then chosen, and only when the press ends on the control with binding mode kept
    // throughout.
    const QStringList preview{QStringLiteral("pressed:e:1:0:0"), QStringLiteral("released")};
    const QStringList commit{QStringLiteral("released"), QStringLiteral("chosen:e:1:0:0")};
    const QStringList releaseOnly{QStringLiteral("released")};
    QTest::newRow("preview, released inside") << true << "" << "inside" << preview;
    QTest::newRow("preview, released outside") << true << "" << "outside" << preview;
    QTest::newRow("preview, by the keyboard") << true << "" << "key" << preview;
    // Flipping testing in the middle of a preview press changes nothing: it still ends with
    // released and no chosen.
    QTest::newRow("preview press held while a binding is armed") << true << "flip" << "inside" << preview;
    QTest::newRow("binding, released inside") << false << "" << "inside" << commit;
    QTest::newRow("binding, by the keyboard") << false << "" << "key" << commit;
    QTest::newRow("binding, released outside") << false << "" << "outside" << releaseOnly;
    // Leaving binding mode in the middle of a press cancels the choice, and coming back before the
    // release does not restore it.
    QTest::newRow("binding press held while the editor leaves binding mode") << false << "flip" << "inside" << releaseOnly;
    QTest::newRow("binding press held while the editor leaves and re-enters")
        << false << "flip back" << "inside" << releaseOnly;
}

void tst_InputControl::pressSequences()
{
    QFETCH(bool, testing);
    QFETCH(QString, modeChange);
    QFETCH(QString, end);
    QFETCH(QStringList, expected);

    // testing true is preview mode; false is binding mode.
    QQuickItem *control = create(kButton, QByteArray("width: 40; height: 40; testing: ") + (testing ? "true" : "false"));
    QVERIFY(control);
    // On the keyboard path, Space is pressed after tab focus and released further down to end the
    // press.
    if (end == QLatin1String("key")) {
        control->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyPress(m_kit->window(), Qt::Key_Space);
    } else {
        press(control);
    }
    // Only a press taken in binding mode sets bindingPress, and the press alone logs pressed only
    // in preview.
    QCOMPARE(control->property("bindingPress").toBool(), !testing);
    QCOMPARE(log(), testing ? QStringList{QStringLiteral("pressed:e:1:0:0")} : QStringList());
    // flip changes testing once; flip back also restores it, still before the release.
    if (modeChange.startsWith(QLatin1String("flip")))
        control->setProperty("testing", !testing);
    if (modeChange == QLatin1String("flip back"))
        control->setProperty("testing", testing);
    if (end == QLatin1String("key")) {
        QTest::keyRelease(m_kit->window(), Qt::Key_Space);
    } else if (end == QLatin1String("outside")) {
        // The control spans 20 to 60 on both axes, so (250, 150) ends the press away from it.
        QTest::mouseMove(m_kit->window(), QPoint(250, 150));
        QTest::mouseRelease(m_kit->window(), Qt::LeftButton, {}, QPoint(250, 150));
    } else {
        release(control);
    }
    QCOMPARE(log(), expected);
    // bindingPress must clear on every kind of ending, including one that follows a mode change.
    QVERIFY(!control->property("bindingPress").toBool());
}

void tst_InputControl::pressTakenByScrolling_data()
{
    QTest::addColumn<bool>("testing");
    QTest::addColumn<QStringList>("expected");
    // Preview still reports its press and release when a scroll takes the press; binding mode
    // loses the choice.
    QTest::newRow("preview") << true << QStringList{QStringLiteral("pressed:e:1:0:0"), QStringLiteral("released")};
    QTest::newRow("binding") << false << QStringList{QStringLiteral("released")};
}

// The editor's panes scroll: a drag that starts on a control moves the pane and takes the press.
void tst_InputControl::pressTakenByScrolling()
{
    QFETCH(bool, testing);
    QFETCH(QStringList, expected);
    // Built without create() because the root here is an InputPanelScroll; the log and note() work
    // as they do there.
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\n"
                                  "InputPanelScroll { id: pane; width: 300; height: 300; contentHeight: 1200\n"
                                  "  property var log: []\n"
                                  "  property Item target: control\n"
                                  "  function note(entry) { log = log.concat([entry]) }\n"
                                  "  InputControl { id: control; x: 20; y: 200; width: 200; height: 60\n"
                                  "    testing: " + QByteArray(testing ? "true" : "false") + "\n"
                                  "    capability: (" + kButton + ")\n"
                                  "    onChosen: control => pane.note(\"chosen:\" + control)\n"
                                  "    onInputPressed: control => pane.note(\"pressed:\" + control)\n"
                                  "    onInputReleased: pane.note(\"released\") } }",
                                  QSize(300, 300));
    QVERIFY(root);
    m_root = qobject_cast<QQuickItem *>(root);
    QQuickItem *control = itemByName(root, QStringLiteral("inputControl:e:1:0:0"));
    // (100, 230) lands inside the control, which spans y 200 to 260 in the pane.
    QTest::mousePress(m_kit->window(), Qt::LeftButton, {}, QPoint(100, 230));
    // Steps of 15 pixels from 225 up to 60 give the pane a 170 pixel drag to take over, and a
    // contentHeight of 1200 leaves it room to scroll.
    for (int y = 225; y >= 60; y -= 15)
        QTest::mouseMove(m_kit->window(), QPoint(100, y));
    QTest::mouseRelease(m_kit->window(), Qt::LeftButton, {}, QPoint(100, 60));
    // contentY above 0 shows that the pane, not the control, took the drag.
    QVERIFY(root->property("contentY").toReal() > 0);
    QCOMPARE(log(), expected);
    QVERIFY(!control->property("bindingPress").toBool());
    // Neither pressed nor bindingPress may stay set after the press is taken away.
    QVERIFY(!control->property("pressed").toBool());
}

void tst_InputControl::disabledTakesNoPress()
{
    // bindable false is what disables the control.
    QQuickItem *control = create("{ id: \"e:1:3:0\", kind: \"button\", label: \"Y\", bindable: false }",
                                 "width: 60; height: 30; testing: false");
    QVERIFY(control);
    QVERIFY(!control->isEnabled());
    press(control);
    release(control);
    // A disabled control emits none of its three signals.
    QVERIFY(log().isEmpty());
    // It looks like an enabled control: the same background and border.
    QObject *background = readPath(control, QStringLiteral("background")).value<QObject *>();
    QCOMPARE(colorOf(background, "color"), token("panelRaised"));
    QCOMPARE(colorOf(background, "border.color"), token("border"));
    QCOMPARE(colorOf(itemByName(control, QStringLiteral("inputControlLabel")), "color"), token("text"));

    // A record without the field is not bindable either.
    QQuickItem *missing = create("{ id: \"e:1:4:0\" }", "width: 60; height: 30");
    // The create() above replaced the fixture, so control from the first record must not be used
    // past this point.
    QVERIFY(missing);
    QVERIFY(!missing->isEnabled());
}

void tst_InputControl::triggerLevel_data()
{
    QTest::addColumn<qreal>("value");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<qreal>("barHeight"); // at a height of 44: (44 - 4) x the level
    // The track is 40 pixels. 0.125 gives a bar of 5 and 12.5%, which rounds to 13%. 0.005 gives
    // 0.2 and 1%, and 0.004 gives 0.16 and 0%. 1.5 and infinity clamp to 40 and 100%, while
    // negative values and NaN give 0.
    QTest::newRow("half") << 0.5 << "50%" << 20.0;
    QTest::newRow("an eighth rounds up") << 0.125 << "13%" << 5.0;
    QTest::newRow("half a percent rounds up") << 0.005 << "1%" << 0.2;
    QTest::newRow("less than half a percent") << 0.004 << "0%" << 0.16;
    QTest::newRow("over full") << 1.5 << "100%" << 40.0;
    QTest::newRow("below rest") << -0.2 << "0%" << 0.0;
    QTest::newRow("not a number") << qQNaN() << "0%" << 0.0;
    QTest::newRow("infinite") << qInf() << "100%" << 40.0;
}

void tst_InputControl::triggerLevel()
{
    QFETCH(qreal, value);
    QFETCH(QString, percent);
    QFETCH(qreal, barHeight);
    // A size of 58 by 44 gives the 40 pixel track of the data and a bar 54 pixels wide.
    QQuickItem *control = create(kAnalogTrigger, "width: 58; height: 44");
    QVERIFY(control);
    // analogValue is set after creation, so the label and the bar must follow the change.
    control->setProperty("analogValue", value);
    QVERIFY(control->property("analogTrigger").toBool());
    QQuickItem *label = itemByName(control, QStringLiteral("inputControlLabel"));
    QVERIFY(label->isVisible());
    QVERIFY(!itemByName(control, QStringLiteral("inputControlGlyph"))->isVisible());
    QCOMPARE(label->property("text").toString(), QStringLiteral("LT\n") + percent);
    QQuickItem *bar = itemByName(control, QStringLiteral("inputControlLevel"));
    QVERIFY(bar->isVisible());
    // An absolute tolerance, because heights such as 0.16 come from multiplying by the level.
    QVERIFY(qAbs(bar->height() - barHeight) < 1e-9);
    QCOMPARE(bar->width(), 58.0 - 4);
    // The bar grows upward from 2 pixels above the bottom edge, inside the 2 pixel inset.
    QCOMPARE(bar->y() + bar->height(), 44.0 - 2);
    QCOMPARE(bar->property("radius").toReal(), 8.0);
    QCOMPARE(bar->opacity(), 0.35);
    QCOMPARE(colorOf(bar, "color"), token("accent"));
}

void tst_InputControl::glyphOrText_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("glyph");
    QTest::addColumn<QString>("text"); // the label's text, when it shows
    QTest::addColumn<bool>("bar");

    // A face button with a known family and semantic shows a glyph; generic: true falls back to
    // the label.
    QTest::newRow("face button") << kButton << QByteArray() << true << QString() << false;
    QTest::newRow("generic face button") << kButton << QByteArray("generic: true") << false << QStringLiteral("Cross") << false;
    // A trigger with no elementKind still shows its glyph and no level.
    QTest::newRow("preview trigger is not analog")
        << QByteArray("{ id: \"lt\", kind: \"trigger\", label: \"LT\", bindable: true, family: \"xbox\", semantic: \"lefttrigger\" }")
        << QByteArray() << true << QString() << false;
    QTest::newRow("a trigger button is not analog")
        << QByteArray("{ id: \"lt\", kind: \"trigger\", elementKind: 1, label: \"LT\", family: \"xbox\", semantic: \"lefttrigger\" }")
        << QByteArray() << true << QString() << false;
    // An analog trigger puts its label and a percentage on two lines, and at rest the level reads
    // 0%.
    QTest::newRow("analog trigger shows its text") << kAnalogTrigger << QByteArray() << false << QStringLiteral("LT\n0%") << true;
    QTest::newRow("no glyph for the record") << QByteArray("{ id: \"e:1:30:0\", label: \"Button 31\", bindable: true }")
                                             << QByteArray() << false << QStringLiteral("Button 31") << false;
    // compactLabel replaces the label in the shown text, including in front of an analog
    // percentage.
    QTest::newRow("compact label") << QByteArray("{ id: \"tp\", label: \"Touchpad button\", semantic: \"touchpad\" }")
                                   << QByteArray("compactLabel: \"Pad\"") << false << QStringLiteral("Pad") << false;
    QTest::newRow("compact label over an analog trigger") << kAnalogTrigger << QByteArray("compactLabel: \"L\"") << false
                                                          << QStringLiteral("L\n0%") << true;
    // Every row checks that textFormat is PlainText, so markup shows literally.
    QTest::newRow("markup stays text") << QByteArray("{ id: \"x\", label: \"<b>Bold</b>\" }") << QByteArray() << false
                                       << QStringLiteral("<b>Bold</b>") << false;
}

void tst_InputControl::glyphOrText()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, extra);
    QFETCH(bool, glyph);
    QFETCH(QString, text);
    QFETCH(bool, bar);
    // 60 by 34 leaves a content area of 56 by 30 at (2, 2).
    QQuickItem *control = create(record, "width: 60; height: 34; " + extra);
    QVERIFY(control);
    QQuickItem *glyphItem = itemByName(control, QStringLiteral("inputControlGlyph"));
    QQuickItem *label = itemByName(control, QStringLiteral("inputControlLabel"));
    QCOMPARE(glyphItem->isVisible(), glyph);
    QCOMPARE(label->isVisible(), !glyph);
    // The text is compared only where the label shows; glyph rows leave it empty.
    if (!glyph)
        QCOMPARE(label->property("text").toString(), text);
    QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(readPath(label, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    QCOMPARE(itemByName(control, QStringLiteral("inputControlLevel"))->isVisible(), bar);
    // Both fill the content area: the control less 2 on every side.
    for (QQuickItem *item : {glyphItem, label})
        QCOMPARE(item->mapRectToItem(control, QRectF(0, 0, item->width(), item->height())), QRectF(2, 2, 56, 30));

    // While shown as pressed the ink turns and the glyph is drawn for a filled surface.
    QCOMPARE(colorOf(glyphItem, "color"), token("text"));
    QVERIFY(!glyphItem->property("inverted").toBool());
    // simulated gives the pressed look without a real press.
    control->setProperty("simulated", true);
    QCOMPARE(colorOf(glyphItem, "color"), token("primaryText"));
    QCOMPARE(colorOf(label, "color"), token("primaryText"));
    QVERIFY(glyphItem->property("inverted").toBool());
}

void tst_InputControl::fontSize_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixelSize");
    // The pixel size stays between 9 and 12. It steps up from 22 to 27, and a height of 4 still
    // gets 9.
    QTest::newRow("20") << 20 << 9;
    QTest::newRow("22") << 22 << 9;
    QTest::newRow("24") << 24 << 10;
    QTest::newRow("26") << 26 << 11;
    QTest::newRow("27") << 27 << 12;
    QTest::newRow("34") << 34 << 12;
    QTest::newRow("44") << 44 << 12;
    QTest::newRow("tiny") << 4 << 9;
}

void tst_InputControl::fontSize()
{
    QFETCH(int, height);
    QFETCH(int, pixelSize);
    QQuickItem *control = create("{ id: \"x\", label: \"Paddle\" }", "width: 80; height: " + QByteArray::number(height));
    QVERIFY(control);
    QCOMPARE(readPath(itemByName(control, QStringLiteral("inputControlLabel")), QStringLiteral("font.pixelSize")).toInt(), pixelSize);
}

void tst_InputControl::corners_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<bool>("face");

    // Round face buttons use half the side as radius, so 30 gives 15 and 24 gives 12. A stick
    // click is a pill with half its height as radius, so 28 gives 14.
    QTest::newRow("face button on a square cell") << kButton << QByteArray("width: 30; height: 30") << 15.0 << true;
    QTest::newRow("face button without a family") << QByteArray("{ id: \"a\", semantic: \"east\" }")
                                                   << QByteArray("width: 24; height: 24") << 12.0 << true;
    // Family none and generic: true both drop the face shape, giving the 5 pixel corner of other
    // buttons.
    QTest::newRow("face button of no family") << QByteArray("{ id: \"a\", semantic: \"east\", family: \"none\" }")
                                              << QByteArray("width: 24; height: 24") << 5.0 << false;
    QTest::newRow("generic face button") << kButton << QByteArray("width: 30; height: 30; generic: true") << 5.0 << false;
    QTest::newRow("stick click is a pill") << QByteArray("{ id: \"ls\", semantic: \"leftstick\", family: \"xbox\" }")
                                           << QByteArray("width: 50; height: 28") << 14.0 << false;
    // A trigger 44 high gets a radius of 11.
    QTest::newRow("trigger") << kAnalogTrigger << QByteArray("width: 58; height: 44") << 11.0 << false;
    QTest::newRow("other button") << QByteArray("{ id: \"b\", semantic: \"back\", kind: \"button\" }")
                                  << QByteArray("width: 40; height: 20") << 5.0 << false;
}

void tst_InputControl::corners()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, extra);
    QFETCH(qreal, radius);
    QFETCH(bool, face);
    QQuickItem *control = create(record, extra);
    QVERIFY(control);
    // face reports which shape the control chose.
    QCOMPARE(control->property("face").toBool(), face);
    QCOMPARE(readPath(control, QStringLiteral("background.radius")).toReal(), radius);
}

void tst_InputControl::stateColours_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("keyboardFocus");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("border");
    QTest::addColumn<int>("borderWidth");
    // Pressed (simulated) outranks selected, and selected outranks keyboard focus. Every state
    // except rest has a 2 pixel border.
    QTest::newRow("rest") << QByteArray() << false << "panelRaised" << "border" << 1;
    QTest::newRow("keyboard focus") << QByteArray() << true << "panelRaised" << "accent" << 2;
    QTest::newRow("selected") << QByteArray("selected: true") << false << "selection" << "accent" << 2;
    QTest::newRow("selected with keyboard focus") << QByteArray("selected: true") << true << "selection" << "accent" << 2;
    QTest::newRow("pressed") << QByteArray("simulated: true") << false << "success" << "success" << 2;
    QTest::newRow("pressed and selected") << QByteArray("simulated: true; selected: true") << true << "success" << "success" << 2;
}

void tst_InputControl::stateColours()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, keyboardFocus);
    QFETCH(QString, background);
    QFETCH(QString, border);
    QFETCH(int, borderWidth);
    // Each scheme gets a fresh fixture, and the theme is switched after the control exists, so the
    // colours must follow a live change.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QQuickItem *control = create(kButton, "width: 40; height: 40; " + extra);
        QVERIFY(control);
        m_kit->settings().setTheme(scheme);
        if (keyboardFocus) {
            // keyboardFocusVisible needs keyboard navigation turned on as well as tab focus.
            m_kit->setKeyboardNavigation(true);
            control->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(control->property("keyboardFocusVisible").toBool());
        }
        QObject *back = readPath(control, QStringLiteral("background")).value<QObject *>();
        // token() reads the theme now in force, so the expected colour comes from the same scheme.
        QCOMPARE(colorOf(back, "color"), token(background.toLatin1().constData()));
        QCOMPARE(colorOf(back, "border.color"), token(border.toLatin1().constData()));
        QCOMPARE(readPath(back, QStringLiteral("border.width")).toInt(), borderWidth);
        // No hover or pressed look of its own.
        hover(control);
        QCOMPARE(colorOf(back, "color"), token(background.toLatin1().constData()));
        // Warnings are checked for each scheme, because the next create() replaces this fixture
        // before cleanup() can read them.
        QCOMPARE(m_kit->unexpectedWarnings(), QString());
    }
}

void tst_InputControl::namesAndToolTip()
{
    QQuickItem *control = create("{ id: \"e:1:73:0\", label: \"Keyboard\", bindable: true }",
                                 "width: 60; height: 30; compactLabel: \"KB\"");
    QVERIFY(control);
    // The object name is inputControl: followed by the record's id.
    QCOMPARE(control->objectName(), QStringLiteral("inputControl:e:1:73:0"));
    QCOMPARE(control->property("text").toString(), QStringLiteral("Keyboard"));
    QCOMPARE(readPath(control, QStringLiteral("Accessible.name")).toString(), QStringLiteral("Keyboard"));
    // The tool tip waits 650 ms, so it is awaited with QTRY and not read at once.
    QCOMPARE(readPath(control, QStringLiteral("ToolTip.delay")).toInt(), 650);
    QCOMPARE(control->property("leftPadding").toReal(), 2.0);
    QCOMPARE(control->property("rightPadding").toReal(), 2.0);
    hover(control);
    QTRY_COMPARE(shownToolTip(m_kit->window()), QStringLiteral("Keyboard"));
    moveAway(m_kit->window());
    QTRY_VERIFY(shownToolTip(m_kit->window()).isEmpty());

    // The label is translated; the compact label and the percentage never reach the name.
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    QCOMPARE(readPath(control, QStringLiteral("Accessible.name")).toString(), QStringLiteral("键盘"));
    QCOMPARE(itemByName(control, QStringLiteral("inputControlLabel"))->property("text").toString(), QStringLiteral("KB"));

    // Unsized, the kit's button size applies.
    QQuickItem *unsized = create(kButton);
    QVERIFY(unsized);
    // With no width or height given, the implicit size is 80 by 38.
    QCOMPARE(QSizeF(unsized->implicitWidth(), unsized->implicitHeight()), QSizeF(80, 38));
}

// Records as a misbehaving core might send them: every field of any type, non-finite levels,
// huge labels. Nothing may warn, and every size stays finite and not negative.
void tst_InputControl::randomRecords()
{
    QQuickItem *control = create(kButton, "width: 60; height: 34");
    QVERIFY(control);
    // A fixed seed repeats the same 300 records on every run, and failures print the index i so
    // the case can be found again.
    QRandomGenerator random(4102);
    // The values cover null, empty and odd strings, markup, a 400 character label, booleans,
    // numbers including NaN and infinity, a list and a nested map.
    const QVariantList values{QVariant(), QString(), QStringLiteral("xbox"), QStringLiteral("none"), QStringLiteral("a/b?c#d"),
                              QStringLiteral("south"), QStringLiteral("leftstick"), QStringLiteral("trigger"),
                              QStringLiteral("face"), QStringLiteral("mouse"), QStringLiteral("<i>x</i>"),
                              QString(400, QLatin1Char('M')), true, false, 0, 2, -1, 1.5, qQNaN(), qInf(),
                              QVariantList{1, 2}, QVariantMap{{QStringLiteral("id"), 1}}};
    const QStringList fields{QStringLiteral("id"), QStringLiteral("label"), QStringLiteral("bindable"), QStringLiteral("kind"),
                             QStringLiteral("elementKind"), QStringLiteral("family"), QStringLiteral("semantic"),
                             QStringLiteral("glyphType"), QStringLiteral("glyphCode"), QStringLiteral("glyphLabel"),
                             QStringLiteral("glyphFamily")};
    const QList<qreal> levels{0, 0.3, 1, -4, qQNaN(), qInf(), -qInf()};
    for (int i = 0; i < 300; ++i) {
        QVariantMap record;
        for (const QString &field : fields) {
            // Each field is present with even odds, with its value drawn from values.
            if (random.bounded(2))
                record.insert(field, values.at(random.bounded(int(values.size()))));
        }
        // One time in 20 the capability is undefined instead of a map.
        control->setProperty("capability", random.bounded(20) == 0 ? QVariant() : QVariant(record));
        control->setProperty("analogValue", levels.at(random.bounded(int(levels.size()))));
        control->setProperty("generic", random.bounded(2) == 1);
        control->setProperty("simulated", random.bounded(2) == 1);
        // Sizes run from 0 to 119 by 0 to 59, so zero widths and heights come up.
        control->setSize(QSizeF(random.bounded(120), random.bounded(60)));
        // Walks the whole item tree below the control breadth first. Every position, size and
        // implicit size must be finite, and no size may be negative.
        QList<QQuickItem *> pending{control};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            for (const qreal value : {item->x(), item->y(), item->width(), item->height(), item->implicitWidth(), item->implicitHeight()})
                QVERIFY2(std::isfinite(value), qPrintable(QString::number(i)));
            for (const qreal value : {item->width(), item->height(), item->implicitWidth(), item->implicitHeight()})
                QVERIFY2(value >= 0, qPrintable(QString::number(i) + QLatin1Char(' ') + item->objectName()));
            pending.append(item->childItems());
        }
        // corners shows that the radius depends on the size, so it is checked for NaN and infinity
        // as well.
        QVERIFY(std::isfinite(readPath(control, QStringLiteral("background.radius")).toReal()));
    }
    QTest::qWait(50); // let pictures asked for on the way load (or fail) before the warnings are read
}

QTEST_MAIN(tst_InputControl)
#include "tst_inputcontrol.moc"
