/*
 * Tests for AppSlider and AppSpinBox, each row building its own small scene through createControl:
 * a root Item holding the control at (20, 20) and a 5×5 focusable item named "other" that tests
 * use to pull focus away. Data-driven tests pair a _data function with columns read back by
 * QFETCH. Expected colours are looked up by token name in the Theme singleton of the live fixture,
 * so one row holds for any colour scheme. cleanup runs after every row and fails it if the fixture
 * logged warnings that were not expected.
 */
#include "kitfixture.h"

#include <QSignalSpy>
#include <QTest>

// AppSlider and AppSpinBox: geometry in both orientations and directions, colours per state,
// focus decoration, and the value handling they leave to the templates.
class tst_ValueControls : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before the application object exists, so kit-wide setup done by
    // initKitTestMain is in place when the QApplication is constructed.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void sliderGeometry_data();
    void sliderGeometry();
    void sliderColours_data();
    void sliderColours();
    void sliderFocusRing_data();
    void sliderFocusRing();
    void sliderClickAndWheel();
    void spinBoxIndicators_data();
    void spinBoxIndicators();
    void spinBoxGlyphsAtBounds_data();
    void spinBoxGlyphsAtBounds();
    void spinBoxTyping_data();
    void spinBoxTyping();
    void spinBoxStepByPointer();
    void spinBoxFocusAndDisabled();

private:
    // Assigning m_kit destroys the previous fixture and its scene, so each call starts from a
    // clean engine. The window size defaults to the root Item's 400×300.
    QQuickItem *createControl(const QByteArray &type, const QByteArray &properties, QSize window = QSize(400, 300));
    // Reads the colour from the current fixture's Theme singleton, so it needs a prior
    // createControl and reflects whichever scheme was set last.
    QColor token(const QString &name) { return themeColor(m_kit->singleton("Theme"), name.toLatin1()); }
    // Owns the engine, window and scene; m_root and every item returned by createControl die with
    // it.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_root = nullptr;
};

void tst_ValueControls::cleanup()
{
    // Tests that fail before createControl leave m_kit null, so the warning check is skipped for
    // them.
    if (m_kit) {
        // Warnings must be read before reset, because the fixture that recorded them is destroyed
        // there.
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

QQuickItem *tst_ValueControls::createControl(const QByteArray &type, const QByteArray &properties, QSize window)
{
    m_kit = std::make_unique<KitFixture>();
    // The caller's properties are spliced into the control's body after "x: 20; y: 20; ", so they
    // must be QML bindings separated by semicolons. The root keeps a "modified" counter that
    // onValueModified handlers increment through parent.modified.
    m_root = m_kit->create("import QtQuick\nimport Orvanel\nItem {\n    width: 400; height: 300\n"
                           "    property alias control: control\n    property int modified: 0\n"
                           "    Item { objectName: \"other\"; x: 390; y: 290; width: 5; height: 5; activeFocusOnTab: true }\n"
                           "    " + type + " { id: control; x: 20; y: 20; " + properties + " }\n}", window);
    // Returns null when the scene failed to build, which every caller turns into a failure with
    // QVERIFY.
    return m_root ? m_root->property("control").value<QQuickItem *>() : nullptr;
}

// Geometry rule: the groove is inset 8 px on each side and is 4 px thick, centred across the
// control. The 16 px handle travels over the groove length minus 16. For a width of 200 the groove
// is 184 long and the travel 168, so value 0.5 puts the handle at 8 + 0.5 × 168 = 92 and the fill
// at 0.5 × 184 = 92.
void tst_ValueControls::sliderGeometry_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QRectF>("groove");
    QTest::addColumn<QRectF>("fill"); // in groove coordinates
    QTest::addColumn<QPointF>("handle");

    QTest::newRow("implicit, minimum") << QByteArray("value: 0") << QSizeF(160, 32) << QRectF(8, 14, 144, 4)
                                       << QRectF(0, 0, 0, 4) << QPointF(8, 8);
    QTest::newRow("implicit, maximum") << QByteArray("value: 1") << QSizeF(160, 32) << QRectF(8, 14, 144, 4)
                                       << QRectF(0, 0, 144, 4) << QPointF(136, 8);
    QTest::newRow("200 wide at one half") << QByteArray("width: 200; height: 32; value: 0.5") << QSizeF(200, 32)
                                          << QRectF(8, 14, 184, 4) << QRectF(0, 0, 92, 4) << QPointF(92, 8);
    // Mirrored, both fill and handle run from the right. At 0.25 the fill is 46 wide, starting at
    // 184 − 46 = 138, and the handle sits at 8 + 0.75 × 168 = 134.
    QTest::newRow("mirrored at one quarter")
        << QByteArray("width: 200; height: 32; value: 0.25; LayoutMirroring.enabled: true") << QSizeF(200, 32)
        << QRectF(8, 14, 184, 4) << QRectF(138, 0, 46, 4) << QPointF(8 + 0.75 * 168, 8);
    // Vertical sliders fill from the bottom: at 0.25 the fill is 36 tall, starting at 144 − 36 =
    // 108, and the handle is at y = 8 + 0.75 × 128 = 104.
    QTest::newRow("vertical at one quarter") << QByteArray("orientation: Qt.Vertical; value: 0.25") << QSizeF(32, 160)
                                             << QRectF(14, 8, 4, 144) << QRectF(0, 108, 4, 36)
                                             << QPointF(8, 8 + 0.75 * 128);
}

void tst_ValueControls::sliderGeometry()
{
    QFETCH(QByteArray, properties);
    QFETCH(QSizeF, size);
    QFETCH(QRectF, groove);
    QFETCH(QRectF, fill);
    QFETCH(QPointF, handle);
    QQuickItem *slider = createControl("AppSlider", properties);
    QVERIFY(slider);
    QCOMPARE(slider->size(), size);
    auto *grooveItem = slider->property("background").value<QQuickItem *>();
    auto *handleItem = slider->property("handle").value<QQuickItem *>();
    // The fill is a named child of the groove, so its rectangle is compared in groove coordinates.
    QQuickItem *fillItem = itemByName(grooveItem, QStringLiteral("sliderFill"));
    QCOMPARE(QRectF(grooveItem->position(), grooveItem->size()), groove);
    QCOMPARE(QRectF(fillItem->position(), fillItem->size()), fill);
    QCOMPARE(handleItem->position(), handle);
    QCOMPARE(handleItem->size(), QSizeF(16, 16));
    QQuickItem *ring = itemByName(handleItem, QStringLiteral("keyboardFocusFrame"));
    // The focus ring is checked in every geometry row, even though it is hidden here. It reaches 4
    // px past each side of the 16 px handle: 16 + 2 × 4 = 24.
    QCOMPARE(QRectF(ring->position(), ring->size()), QRectF(-4, -4, 24, 24));
}

// Hover and press change only the handle face. Disabling changes the fill and the handle border,
// and leaves the face on "panel".
void tst_ValueControls::sliderColours_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("handleBorder");
    QTest::newRow("rest") << QStringLiteral("rest") << QStringLiteral("accent") << QStringLiteral("panel") << QStringLiteral("accent");
    QTest::newRow("hovered") << QStringLiteral("hovered") << QStringLiteral("accent") << QStringLiteral("hover") << QStringLiteral("accent");
    QTest::newRow("pressed") << QStringLiteral("pressed") << QStringLiteral("accent") << QStringLiteral("selection") << QStringLiteral("accent");
    QTest::newRow("disabled") << QStringLiteral("disabled") << QStringLiteral("textFaint") << QStringLiteral("panel") << QStringLiteral("border");
}

void tst_ValueControls::sliderColours()
{
    QFETCH(QString, state);
    QFETCH(QString, fill);
    QFETCH(QString, handle);
    QFETCH(QString, handleBorder);
    // The same rows are checked under two schemes. A new control is built on each pass, so the
    // state left by the previous scheme cannot carry over.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QQuickItem *slider = createControl("AppSlider", "value: 0.5");
        QVERIFY(slider);
        // The scheme is switched after the control exists, so the comparisons also prove that the
        // colours follow a theme change made at run time.
        m_kit->settings().setTheme(scheme);
        QVERIFY(applyPointerState(slider, state));
        auto *grooveItem = slider->property("background").value<QQuickItem *>();
        auto *handleItem = slider->property("handle").value<QQuickItem *>();
        // The groove takes "border" in every state, including disabled.
        QCOMPARE(colorOf(grooveItem, "color"), token("border"));
        QCOMPARE(colorOf(itemByName(grooveItem, QStringLiteral("sliderFill")), "color"), token(fill));
        QCOMPARE(colorOf(handleItem, "color"), token(handle));
        QCOMPARE(colorOf(handleItem, "border.color"), token(handleBorder));
        QCOMPARE(readPath(handleItem, QStringLiteral("border.width")).toInt(), 2);
        // Undoes the state that applyPointerState applied, so pointer state does not carry into
        // the next pass.
        endPointerState(slider, state);
    }
}

// The ring should show only for Tab focus with keyboard navigation on, and only while the slider
// is neither hovered nor has a stepping key held down.
void tst_ValueControls::sliderFocusRing_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("visible");
    QTest::newRow("tab with navigation") << int(Qt::TabFocusReason) << true << QString() << true;
    QTest::newRow("tab without navigation") << int(Qt::TabFocusReason) << false << QString() << false;
    QTest::newRow("mouse focus") << int(Qt::MouseFocusReason) << true << QString() << false;
    QTest::newRow("hovered") << int(Qt::TabFocusReason) << true << QStringLiteral("hovered") << false;
    QTest::newRow("stepping key held") << int(Qt::TabFocusReason) << true << QStringLiteral("key") << false;
}

void tst_ValueControls::sliderFocusRing()
{
    QFETCH(int, reason);
    QFETCH(bool, navigation);
    QFETCH(QString, extra);
    QFETCH(bool, visible);
    QQuickItem *slider = createControl("AppSlider", "value: 0.5; stepSize: 0.1");
    QVERIFY(slider);
    auto *handleItem = slider->property("handle").value<QQuickItem *>();
    QQuickItem *ring = itemByName(handleItem, QStringLiteral("keyboardFocusFrame"));
    // Hovering happens before focus arrives, so it suppresses the ring even though the focus
    // reason is Tab.
    if (extra == QLatin1String("hovered"))
        hover(slider);
    m_kit->setKeyboardNavigation(navigation);
    slider->forceActiveFocus(Qt::FocusReason(reason));
    if (extra == QLatin1String("key"))
        QTest::keyPress(m_kit->window(), Qt::Key_Right);
    QCOMPARE(slider->property("keyboardFocusVisible").toBool(), visible);
    QCOMPARE(ring->isVisible(), visible);
    // The handle's own border never changes with focus.
    QCOMPARE(readPath(handleItem, QStringLiteral("border.width")).toInt(), 2);
    // While Right is held the handle shows the pressed colour "selection". After release the ring
    // returns and the value has stepped once: 0.5 + 0.1 = 0.6. QCOMPARE on doubles is fuzzy, so
    // the floating-point sum still matches 0.6.
    if (extra == QLatin1String("key")) {
        QCOMPARE(colorOf(handleItem, "color"), token("selection"));
        QTest::keyRelease(m_kit->window(), Qt::Key_Right);
        QCOMPARE(ring->isVisible(), true);
        QCOMPARE(slider->property("value").toDouble(), 0.6);
    }
}

void tst_ValueControls::sliderClickAndWheel()
{
    // The height stays at the implicit 32, so y 16 is the vertical middle.
    QQuickItem *slider = createControl("AppSlider", "width: 200; value: 0.1");
    QVERIFY(slider);
    QSignalSpy moved(slider, SIGNAL(moved()));
    // Clicking at x 100 aims for value 0.5: the handle centre is at 16 + value × 168, and 16 + 84
    // = 100. The 0.01 tolerance allows for rounding of the point to whole pixels.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier, slider->mapToScene(QPointF(100, 16)).toPoint());
    QVERIFY(qAbs(slider->property("value").toDouble() - 0.5) < 0.01);
    // "moved" is only required to fire at least once for the press-and-release.
    QVERIFY(moved.count() >= 1);
    // A wheel turn goes to whatever lies beneath; the value stays.
    QWheelEvent wheel(slider->mapToScene(QPointF(100, 16)), slider->mapToGlobal(QPointF(100, 16)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_kit->window(), &wheel);
    QVERIFY(qAbs(slider->property("value").toDouble() - 0.5) < 0.01);
}

// Indicator names are the control's objectName followed by ":increase" or ":decrease", so an
// unnamed control yields ":increase". The increase button sits 2 px from the right edge: 140 − 30
// − 2 = 108. Mirroring swaps the two sides.
void tst_ValueControls::spinBoxIndicators_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<qreal>("increaseX");
    QTest::addColumn<qreal>("decreaseX");
    QTest::newRow("named") << QByteArray("objectName: \"settingInput:emulation.speedLimit\"")
                           << QStringLiteral("settingInput:emulation.speedLimit") << 140.0 - 30 - 2 << 2.0;
    QTest::newRow("unnamed") << QByteArray() << QString() << 108.0 << 2.0;
    QTest::newRow("right to left") << QByteArray("LayoutMirroring.enabled: true") << QString() << 2.0 << 108.0;
}

void tst_ValueControls::spinBoxIndicators()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, prefix);
    QFETCH(qreal, increaseX);
    QFETCH(qreal, decreaseX);
    QQuickItem *spin = createControl("AppSpinBox", "value: 50; " + properties);
    QVERIFY(spin);
    // Expected layout: the implicit size is 140×35, and each indicator is 30 wide and inset 2 px,
    // which gives a height of 35 − 4 = 31. The text spans from 2 + 30 + 4 = 36 to 140 − 36, a
    // width of 68.
    QCOMPARE(spin->size(), QSizeF(140, 35));
    QQuickItem *increase = itemByName(spin, prefix + QStringLiteral(":increase"));
    QQuickItem *decrease = itemByName(spin, prefix + QStringLiteral(":decrease"));
    QVERIFY(increase && decrease);
    QCOMPARE(QRectF(increase->position(), increase->size()), QRectF(increaseX, 2, 30, 31));
    QCOMPARE(QRectF(decrease->position(), decrease->size()), QRectF(decreaseX, 2, 30, 31));
    QCOMPARE(increase->childItems().size(), 2); // plus
    QCOMPARE(decrease->childItems().size(), 1); // minus
    auto *text = spin->property("contentItem").value<QQuickItem *>();
    QCOMPARE(QRectF(text->position(), text->size()), QRectF(36, 1, 68, 33));

    // Each indicator colours itself from its own pressed and hovered state.
    QCOMPARE(colorOf(increase, "color"), QColor(Qt::transparent));
    hover(increase);
    QCOMPARE(colorOf(increase, "color"), token("hover"));
    QCOMPARE(colorOf(decrease, "color"), QColor(Qt::transparent));
    // The press follows the hover, so "selection" has to win over "hover" while both hold.
    press(increase);
    QCOMPARE(colorOf(increase, "color"), token("selection"));
    release(increase);
}

// At a bound, the glyph whose step is impossible turns "textFaint". With wrap on, stepping up from
// 10 is still possible, so both glyphs stay "text".
void tst_ValueControls::spinBoxGlyphsAtBounds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("plus");
    QTest::addColumn<QString>("minus");
    QTest::newRow("middle") << 5 << false << QStringLiteral("text") << QStringLiteral("text");
    QTest::newRow("upper bound") << 10 << false << QStringLiteral("textFaint") << QStringLiteral("text");
    QTest::newRow("lower bound") << 0 << false << QStringLiteral("text") << QStringLiteral("textFaint");
    QTest::newRow("upper bound with wrap") << 10 << true << QStringLiteral("text") << QStringLiteral("text");
}

void tst_ValueControls::spinBoxGlyphsAtBounds()
{
    QFETCH(int, value);
    QFETCH(bool, wrap);
    QFETCH(QString, plus);
    QFETCH(QString, minus);
    QQuickItem *spin = createControl("AppSpinBox", QByteArray("from: 0; to: 10; value: ") + QByteArray::number(value)
                                                       + "; wrap: " + (wrap ? "true" : "false"));
    QVERIFY(spin);
    // The control is unnamed, so the indicator names start with the bare ":" prefix.
    QQuickItem *increase = itemByName(spin, QStringLiteral(":increase"));
    QQuickItem *decrease = itemByName(spin, QStringLiteral(":decrease"));
    // Every bar of the plus is checked, both horizontal and vertical, not just the first.
    for (QQuickItem *bar : increase->childItems())
        QCOMPARE(colorOf(bar, "color"), token(plus));
    // QList::value returns null rather than asserting if the minus has no child.
    QCOMPARE(colorOf(decrease->childItems().value(0), "color"), token(minus));
}

// Each row gives the QML range, the keys to type, the value expected after the text is committed,
// and how many times valueModified should fire. "99" against a maximum of 50 commits as 50, and a
// reversed range from 10 to 1 still accepts 5.
void tst_ValueControls::spinBoxTyping_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("modifications");
    QTest::newRow("in range") << QByteArray("from: 0; to: 200; value: 100") << QStringLiteral("135") << 135 << 1;
    QTest::newRow("reversed range") << QByteArray("from: 10; to: 1; value: 10") << QStringLiteral("5") << 5 << 1;
    // Letters are typed after the shown text (a leading "+" keeps it from being cleared).
    QTest::newRow("letters refused") << QByteArray("from: 0; to: 200; value: 100") << QStringLiteral("+abc") << 100 << 0;
    QTest::newRow("above the range is bounded") << QByteArray("from: 0; to: 50; value: 20") << QStringLiteral("99") << 50 << 1;
}

void tst_ValueControls::spinBoxTyping()
{
    QFETCH(QByteArray, range);
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(int, modifications);
    // An editable box hands the typing to its text item; each valueModified increments the root's
    // counter.
    QQuickItem *spin = createControl("AppSpinBox", "editable: true; onValueModified: parent.modified++; " + range);
    QVERIFY(spin);
    auto *text = spin->property("contentItem").value<QQuickItem *>();
    QCOMPARE(text->property("readOnly").toBool(), false);
    spin->forceActiveFocus(Qt::TabFocusReason);
    QString keys = typed;
    // A "+" row keeps the shown text and appends after End. The other rows select all and delete
    // first, so only the typed digits remain.
    if (keys.startsWith(QLatin1Char('+'))) {
        keys.remove(0, 1);
        QTest::keyClick(m_kit->window(), Qt::Key_End);
    } else {
        QTest::keyClick(m_kit->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_kit->window(), Qt::Key_Backspace);
    }
    for (const QChar c : keys)
        QTest::keyClick(m_kit->window(), c.toLatin1());
    // Focus leaving the field commits the text.
    if (typed.startsWith(QLatin1Char('+')))
        QCOMPARE(text->property("text").toString(), spin->property("displayText").toString());
    // Tab focus moving to "other" is what commits the text. The counter then shows whether the
    // commit counted as a user change: once for accepted input, never for refused letters.
    itemByName(m_root, QStringLiteral("other"))->forceActiveFocus(Qt::TabFocusReason);
    QCOMPARE(spin->property("value").toInt(), value);
    QCOMPARE(m_root->property("modified").toInt(), modifications);
}

// Checks a pointer step on a box that already has Tab focus with navigation on. While the button
// is held the focus decoration stays off and the border stays at 1 px. After release the value has
// moved one stepSize, 100 → 105, with a single valueModified.
void tst_ValueControls::spinBoxStepByPointer()
{
    QQuickItem *spin = createControl("AppSpinBox", "from: 0; to: 200; value: 100; stepSize: 5; "
                                                   "onValueModified: parent.modified++");
    QVERIFY(spin);
    m_kit->setKeyboardNavigation(true);
    spin->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem *increase = itemByName(spin, QStringLiteral(":increase"));
    press(increase);
    // readPath follows the dotted path, here to the template's up indicator, to confirm the press
    // reached it.
    QCOMPARE(readPath(spin, QStringLiteral("up.pressed")).toBool(), true);
    QCOMPARE(spin->property("keyboardFocusVisible").toBool(), false);
    QCOMPARE(readPath(spin, QStringLiteral("background.border.width")).toInt(), 1);
    release(increase);
    QCOMPARE(spin->property("value").toInt(), 105);
    QCOMPARE(m_root->property("modified").toInt(), 1);
}

// Traces the border through its states: mouse focus gives 1 px in "border", and re-focusing with
// Tab while already focused keeps that. Losing focus and regaining it by Tab gives 2 px in
// "accent", and hovering drops it back to 1. Disabling then fades the background, the text and
// both glyphs.
void tst_ValueControls::spinBoxFocusAndDisabled()
{
    QQuickItem *spin = createControl("AppSpinBox", "value: 5");
    QVERIFY(spin);
    QObject *background = spin->property("background").value<QObject *>();
    QCOMPARE(colorOf(background, "color"), token("panel"));
    m_kit->setKeyboardNavigation(true);
    spin->forceActiveFocus(Qt::MouseFocusReason);
    QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), 1);
    QCOMPARE(colorOf(background, "border.color"), token("border"));
    spin->forceActiveFocus(Qt::TabFocusReason);
    QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), 1); // already focused: reason kept
    itemByName(m_root, QStringLiteral("other"))->forceActiveFocus(Qt::TabFocusReason);
    spin->forceActiveFocus(Qt::TabFocusReason);
    QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), 2);
    QCOMPARE(colorOf(background, "border.color"), token("accent"));
    hover(spin);
    QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), 1);

    spin->setEnabled(false);
    QCOMPARE(colorOf(background, "color"), token("panelRaised"));
    QCOMPARE(colorOf(spin, "contentItem.color"), token("textFaint"));
    QCOMPARE(colorOf(itemByName(spin, QStringLiteral(":increase"))->childItems().value(0), "color"), token("textFaint"));
    QCOMPARE(colorOf(itemByName(spin, QStringLiteral(":decrease"))->childItems().value(0), "color"), token("textFaint"));
}

// Expands to main(), which calls initMain and then runs every private slot in this class.
QTEST_MAIN(tst_ValueControls)
#include "tst_valuecontrols.moc"
