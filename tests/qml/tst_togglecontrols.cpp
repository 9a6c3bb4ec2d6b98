/*
 * Tests the Orvanel toggle and text controls: colours by pointer state in both schemes, fixed
 * sizes and padding, the knob slide, click and Space toggling, and when keyboard focus shows. Each
 * test builds a fresh KitFixture through createControl. That fixture wraps the control in a root
 * Item exposing it as the alias "control", next to a "toggles" counter. Expected colours are named
 * as Theme tokens and resolved through token(), so a data row names a role rather than a literal
 * colour. cleanup fails the test on any unexpected QML warning and then destroys the fixture.
 */
#include "kitfixture.h"

#include <QTest>

// AppSwitch, AppCheckBox and AppTextField: colours per state, geometry, focus decoration.
class tst_ToggleControls : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it constructs the application object, so anything
    // initKitTestMain sets up is in place before Qt starts.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void switchColours_data();
    void switchColours();
    void switchKnobSlides();
    void switchGeometry_data();
    void switchGeometry();
    void switchTogglesOnceAndNotWhenDisabled();
    void focusFrame_data();
    void focusFrame();
    void checkBoxColours_data();
    void checkBoxColours();
    void checkBoxImplicitSize();
    void textFieldColours_data();
    void textFieldColours();
    void textFieldFocusBorder_data();
    void textFieldFocusBorder();

private:
    QQuickItem *createControl(const QByteArray &type, const QByteArray &properties);
    // Reads from the Theme singleton of the current fixture, so it may only be called after
    // createControl has made m_kit.
    QColor token(const QString &name) { return themeColor(m_kit->singleton("Theme"), name.toLatin1()); }
    // Replaced by every createControl call and reset in cleanup; each test function or data row
    // therefore starts without a fixture.
    std::unique_ptr<KitFixture> m_kit;
    // Points into the scene owned by m_kit and is only meaningful while that same fixture is
    // alive.
    QObject *m_root = nullptr;
};

// Warnings are collected before the reset because they belong to the fixture being destroyed; a
// failing QVERIFY2 returns before the reset, and the next createControl replaces the fixture
// anyway.
void tst_ToggleControls::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

// Each call replaces m_kit, destroying the previous scene, so pointers from an earlier call must
// not be used afterwards. The colour tests rely on this to get a fresh control per scheme. The
// properties text is pasted verbatim into the control's body after "x: 20; y: 20;", so it must be
// valid QML with statements separated by semicolons.
QQuickItem *tst_ToggleControls::createControl(const QByteArray &type, const QByteArray &properties)
{
    m_kit = std::make_unique<KitFixture>();
    m_root = m_kit->create("import QtQuick\nimport Orvanel\nItem {\n    width: 400; height: 300\n"
                           "    property alias control: control\n    property int toggles: 0\n"
                           "    " + type + " { id: control; x: 20; y: 20; " + properties + " }\n}");
    // Yields null when creation failed, which the caller's QVERIFY(control) turns into a test
    // failure instead of a crash.
    return m_root ? m_root->property("control").value<QQuickItem *>() : nullptr;
}

// When off, the track stays "border" and the knob "panel" in every pointer state. When on, the
// track uses "accent", switches to "accentHover" only while hovered, and keeps "accent" when
// disabled.
void tst_ToggleControls::switchColours_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("knob");
    QTest::newRow("off") << false << QStringLiteral("rest") << QStringLiteral("border") << QStringLiteral("panel");
    QTest::newRow("off hovered") << false << QStringLiteral("hovered") << QStringLiteral("border") << QStringLiteral("panel");
    QTest::newRow("off pressed") << false << QStringLiteral("pressed") << QStringLiteral("border") << QStringLiteral("panel");
    QTest::newRow("off disabled") << false << QStringLiteral("disabled") << QStringLiteral("border") << QStringLiteral("panel");
    QTest::newRow("on") << true << QStringLiteral("rest") << QStringLiteral("accent") << QStringLiteral("primaryText");
    QTest::newRow("on hovered") << true << QStringLiteral("hovered") << QStringLiteral("accentHover")
                                << QStringLiteral("primaryText");
    QTest::newRow("on disabled") << true << QStringLiteral("disabled") << QStringLiteral("accent")
                                 << QStringLiteral("primaryText");
}

void tst_ToggleControls::switchColours()
{
    QFETCH(bool, checked);
    QFETCH(QString, state);
    QFETCH(QString, track);
    QFETCH(QString, knob);
    // The control is rebuilt for each scheme and the theme is set only after creation, so the
    // check also covers colours following a theme change on a live control.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QQuickItem *control = createControl("AppSwitch", QByteArray("text: \"On\"; checked: ") + (checked ? "true" : "false"));
        QVERIFY(control);
        m_kit->settings().setTheme(scheme);
        // Puts the control into the row's pointer state; the matching endPointerState call closes
        // each pass before the next scheme builds a new control.
        QVERIFY(applyPointerState(control, state));
        auto *indicator = control->property("indicator").value<QQuickItem *>();
        QCOMPARE(colorOf(indicator, "color"), token(track));
        QCOMPARE(colorOf(itemByName(indicator, QStringLiteral("knob")), "color"), token(knob));
        // The label colour is "textMuted" in every row, independent of checked and pointer state.
        QCOMPARE(colorOf(control, "contentItem.color"), token("textMuted"));
        endPointerState(control, state);
    }
}

// When off, the knob sits 3 pixels in from the track's top-left; when on, it sits at x 19. Both
// directions are checked, so the animation has to run both ways.
void tst_ToggleControls::switchKnobSlides()
{
    QQuickItem *control = createControl("AppSwitch", "checked: false");
    QVERIFY(control);
    QQuickItem *knob = itemByName(control, QStringLiteral("knob"));
    QCOMPARE(knob->x(), 3.0);
    QCOMPARE(knob->y(), 3.0);
    // A change through the binding slides the same way as a click.
    control->setProperty("checked", true);
    // Checked right after the property write: an x still below 19 proves the move is animated
    // rather than a jump; the QTRY then allows up to 1000 ms to arrive.
    QVERIFY(knob->x() < 19.0);
    QTRY_COMPARE_WITH_TIMEOUT(knob->x(), 19.0, 1000);
    control->setProperty("checked", false);
    QTRY_COMPARE_WITH_TIMEOUT(knob->x(), 3.0, 1000);
}

// An empty text means no label, which removes the label's right padding. The last row gives an
// explicit 300 by 50 size, so the indicator's placement is checked against a size larger than the
// implicit one.
void tst_ToggleControls::switchGeometry_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<bool>("hasLabel");
    QTest::newRow("no label") << QByteArray("text: \"\"") << false;
    QTest::newRow("label") << QByteArray("text: \"Off\"") << true;
    QTest::newRow("wider than needed") << QByteArray("text: \"On\"; width: 300; height: 50") << true;
}

void tst_ToggleControls::switchGeometry()
{
    QFETCH(QByteArray, properties);
    QFETCH(bool, hasLabel);
    QQuickItem *control = createControl("AppSwitch", properties);
    QVERIFY(control);
    auto *indicator = control->property("indicator").value<QQuickItem *>();
    auto *label = control->property("contentItem").value<QQuickItem *>();
    // 32 is the implicit height whatever the text.
    QCOMPARE(control->implicitHeight(), 32.0);
    QCOMPARE(indicator->width(), 36.0);
    QCOMPARE(indicator->height(), 20.0);
    // The track is right-aligned and vertically centred; in the 300 by 50 row this gives x = 300 -
    // 36 = 264 and y = (50 - 20) / 2 = 15.
    QCOMPARE(indicator->x(), control->width() - 36);
    QCOMPARE(indicator->y(), (control->height() - 20) / 2);
    // 45 is the 36-pixel track plus the 9-pixel gap described below; without text, no room is
    // reserved.
    QCOMPARE(label->property("rightPadding").toReal(), hasLabel ? 45.0 : 0.0);
    if (hasLabel) {
        const qreal textWidth = label->property("contentWidth").toReal();
        QCOMPARE(control->implicitWidth(), label->implicitWidth());
        // The control's implicit width is the label's, which is the text plus the 45 of padding;
        // the 1-pixel tolerance absorbs fractional text widths.
        QVERIFY(qAbs(control->implicitWidth() - (textWidth + 45)) < 1);
        // The label ends 9 pixels left of the track.
        QCOMPARE(label->x() + label->width() - label->property("rightPadding").toReal(), indicator->x() - 9);
    } else {
        // With no label the control is exactly as wide as its track.
        QCOMPARE(control->implicitWidth(), 36.0);
    }
}

// The onToggled handler runs in the root Item's scope through parent, so the root's "toggles"
// counts emitted toggled signals. A changed "checked" alone does not tell whether the signal fired
// once.
void tst_ToggleControls::switchTogglesOnceAndNotWhenDisabled()
{
    QQuickItem *control = createControl("AppSwitch", "onToggled: parent.toggles++");
    QVERIFY(control);
    // (18, 16) is the middle of the 36 by 32 control, which has no text here; mapToScene turns it
    // into window coordinates for QTest.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier, control->mapToScene(QPointF(18, 16)).toPoint());
    QCOMPARE(control->property("checked").toBool(), true);
    QCOMPARE(m_root->property("toggles").toInt(), 1);
    // Space only reaches the control once it holds active focus, so focus is forced before the key
    // click.
    control->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_kit->window(), Qt::Key_Space);
    QCOMPARE(control->property("checked").toBool(), false);
    QCOMPARE(m_root->property("toggles").toInt(), 2);
    control->setEnabled(false);
    // Same point as the first click; with the control disabled, neither "checked" nor the counter
    // may change.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier, control->mapToScene(QPointF(18, 16)).toPoint());
    QCOMPARE(control->property("checked").toBool(), false);
    QCOMPARE(m_root->property("toggles").toInt(), 2);
}

// The frame is 3 pixels larger than the indicator on each side: a 36 by 20 track gives 42 by 26
// with radius 13, half its height. A 16-pixel-high box gives 22 by 22 with radius 5. Of the five
// rows per control, only Tab focus with keyboard navigation on shows it; navigation off, mouse
// focus, hovering or a held Space key hide it.
void tst_ToggleControls::focusFrame_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("frameParent"); // where the frame sits: "indicator"
    QTest::addColumn<QSizeF>("frameSize");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("visible");

    for (const auto &control : {std::tuple{QByteArray("AppSwitch"), QSizeF(42, 26), 13.0},
                                std::tuple{QByteArray("AppCheckBox"), QSizeF(22, 22), 5.0}}) {
        // Named copies: clang 14 cannot capture structured bindings in a lambda.
        const QByteArray type = std::get<0>(control);
        const QSizeF size = std::get<1>(control);
        const qreal radius = std::get<2>(control);
        // Recreated on each loop pass, so its by-reference captures always refer to the current
        // control's copies; row names come out as e.g. "AppSwitch tab with navigation".
        const auto row = [&](const char *name, int reason, bool navigation, const char *extra, bool visible) {
            QTest::addRow("%s %s", type.constData(), name) << type << QStringLiteral("indicator") << size << radius
                                                          << reason << navigation << QString::fromLatin1(extra) << visible;
        };
        row("tab with navigation", Qt::TabFocusReason, true, "", true);
        row("tab without navigation", Qt::TabFocusReason, false, "", false);
        row("mouse focus", Qt::MouseFocusReason, true, "", false);
        row("hovered", Qt::TabFocusReason, true, "hovered", false);
        row("held down", Qt::TabFocusReason, true, "held", false);
    }
}

// Order matters: hovering happens before focus is given, and Space is pressed only after focus, so
// the checks cover focus arriving on a hovered control and a key held while focused.
void tst_ToggleControls::focusFrame()
{
    QFETCH(QByteArray, type);
    QFETCH(QSizeF, frameSize);
    QFETCH(qreal, radius);
    QFETCH(int, reason);
    QFETCH(bool, navigation);
    QFETCH(QString, extra);
    QFETCH(bool, visible);

    QQuickItem *control = createControl(type, "text: \"Label\"");
    QVERIFY(control);
    QQuickItem *frame = itemByName(control, QStringLiteral("keyboardFocusFrame"));
    QVERIFY(frame);
    // Size, radius and border colour are read before focus, so the frame must exist with its final
    // geometry even while hidden.
    QCOMPARE(frame->size(), frameSize);
    QCOMPARE(frame->property("radius").toReal(), radius);
    QCOMPARE(colorOf(frame, "border.color"), token("accent"));
    if (extra == QLatin1String("hovered"))
        hover(control);
    m_kit->setKeyboardNavigation(navigation);
    // The reason travels through the data table as int and is cast back to Qt::FocusReason here.
    control->forceActiveFocus(Qt::FocusReason(reason));
    if (extra == QLatin1String("held"))
        QTest::keyPress(m_kit->window(), Qt::Key_Space);
    QCOMPARE(control->property("keyboardFocusVisible").toBool(), visible);
    // The control's keyboardFocusVisible flag and the frame's actual visibility must agree in
    // every row.
    QCOMPARE(frame->isVisible(), visible);
    // Releasing Space brings the frame back, since this row otherwise has Tab focus under keyboard
    // navigation.
    if (extra == QLatin1String("held")) {
        QTest::keyRelease(m_kit->window(), Qt::Key_Space);
        QCOMPARE(frame->isVisible(), true);
    }
}

// Only the unchecked box changes fill on hover. A checked box keeps "accent" fill and border
// whether hovered, pressed or disabled. Disabling changes only the label, to "textFaint", in both
// checked states.
void tst_ToggleControls::checkBoxColours_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("label");
    QTest::newRow("unchecked") << false << QStringLiteral("rest") << QStringLiteral("panel") << QStringLiteral("border")
                               << QStringLiteral("text");
    QTest::newRow("unchecked hovered") << false << QStringLiteral("hovered") << QStringLiteral("hover")
                                       << QStringLiteral("border") << QStringLiteral("text");
    QTest::newRow("checked") << true << QStringLiteral("rest") << QStringLiteral("accent") << QStringLiteral("accent")
                             << QStringLiteral("text");
    QTest::newRow("checked hovered") << true << QStringLiteral("hovered") << QStringLiteral("accent")
                                     << QStringLiteral("accent") << QStringLiteral("text");
    QTest::newRow("checked pressed") << true << QStringLiteral("pressed") << QStringLiteral("accent")
                                     << QStringLiteral("accent") << QStringLiteral("text");
    QTest::newRow("checked disabled") << true << QStringLiteral("disabled") << QStringLiteral("accent")
                                      << QStringLiteral("accent") << QStringLiteral("textFaint");
    QTest::newRow("unchecked disabled") << false << QStringLiteral("disabled") << QStringLiteral("panel")
                                        << QStringLiteral("border") << QStringLiteral("textFaint");
}

void tst_ToggleControls::checkBoxColours()
{
    QFETCH(bool, checked);
    QFETCH(QString, state);
    QFETCH(QString, fill);
    QFETCH(QString, border);
    QFETCH(QString, label);
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QQuickItem *control = createControl("AppCheckBox", QByteArray("text: \"Mute\"; checked: ") + (checked ? "true" : "false"));
        QVERIFY(control);
        m_kit->settings().setTheme(scheme);
        QVERIFY(applyPointerState(control, state));
        // The box shows one face, the one of its state, and the mark only when checked.
        auto *indicator = control->property("indicator").value<QQuickItem *>();
        // Both faces always exist and are switched by opacity rather than by creating or removing
        // items, so both lookups must succeed in every row.
        QQuickItem *box = itemByName(indicator, checked ? QStringLiteral("checkBoxCheckedFace") : QStringLiteral("checkBoxFace"));
        QQuickItem *other = itemByName(indicator, checked ? QStringLiteral("checkBoxFace") : QStringLiteral("checkBoxCheckedFace"));
        QVERIFY(box && other);
        QCOMPARE(box->opacity(), 1.0);
        QCOMPARE(other->opacity(), 0.0);
        QCOMPARE(colorOf(box, "color"), token(fill));
        QCOMPARE(colorOf(box, "border.color"), token(border));
        // The mark is also present when unchecked, hidden through opacity 0, and keeps its
        // "primaryText" colour in both cases.
        QQuickItem *mark = itemByName(indicator, QStringLiteral("checkMark"));
        QVERIFY(mark);
        QCOMPARE(mark->property("text").toString(), QStringLiteral("\u2713"));
        QCOMPARE(mark->opacity(), checked ? 1.0 : 0.0);
        QCOMPARE(colorOf(mark, "color"), token("primaryText"));
        QCOMPARE(colorOf(control, "contentItem.color"), token(label));
        endPointerState(control, state);
    }
}

// The implicit height is 28 and the label leaves 24 pixels on its left for the box. The implicit
// width is 2 + 24 + text width + 2, within a pixel. With the explicit height of 60, the 16-pixel
// box is centred at y = (60 - 16) / 2 = 22, and it keeps x 2.
void tst_ToggleControls::checkBoxImplicitSize()
{
    QQuickItem *control = createControl("AppCheckBox", "text: \"Ask again next time\"; height: 60");
    QVERIFY(control);
    auto *label = control->property("contentItem").value<QQuickItem *>();
    auto *box = control->property("indicator").value<QQuickItem *>();
    QCOMPARE(control->implicitHeight(), 28.0);
    QCOMPARE(label->property("leftPadding").toReal(), 24.0);
    QVERIFY(qAbs(control->implicitWidth() - (2 + 24 + label->property("contentWidth").toReal() + 2)) < 1);
    // Stays centred when a layout makes the control taller.
    QCOMPARE(box->x(), 2.0);
    QCOMPARE(box->y(), (60.0 - 16) / 2);
}

// Disabling changes only the fill, from "panel" to "panelRaised", and the ink, from "text" to
// "textFaint"; placeholder and selection colours are checked to be the same in both rows.
void tst_ToggleControls::textFieldColours_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("ink");
    QTest::newRow("enabled") << true << QStringLiteral("panel") << QStringLiteral("text");
    QTest::newRow("disabled") << false << QStringLiteral("panelRaised") << QStringLiteral("textFaint");
}

void tst_ToggleControls::textFieldColours()
{
    QFETCH(bool, enabled);
    QFETCH(QString, fill);
    QFETCH(QString, ink);
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QQuickItem *control = createControl("AppTextField", QByteArray("placeholderText: \"Search\"; enabled: ")
                                                                + (enabled ? "true" : "false"));
        QVERIFY(control);
        m_kit->settings().setTheme(scheme);
        QCOMPARE(colorOf(control, "background.color"), token(fill));
        QCOMPARE(colorOf(control, "color"), token(ink));
        QCOMPARE(colorOf(control, "placeholderTextColor"), token("textFaint"));
        QCOMPARE(colorOf(control, "selectionColor"), token("accent"));
        QCOMPARE(colorOf(control, "selectedTextColor"), token("primaryText"));
        // Height, padding and corner radius are checked in both schemes, so a scheme change must
        // not alter the metrics.
        QCOMPARE(control->implicitHeight(), 35.0);
        QCOMPARE(control->property("leftPadding").toReal(), 10.0);
        QCOMPARE(readPath(control, QStringLiteral("background.radius")).toReal(), 7.0);
    }
}

// Unlike the toggle focus frame, the accent border appears for mouse focus too and stays while
// hovered; it needs keyboard navigation to be on. With navigation off, a focused field keeps the
// plain "border" colour.
void tst_ToggleControls::textFieldFocusBorder_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QString>("border");
    QTest::newRow("tab with navigation") << int(Qt::TabFocusReason) << true << false << QStringLiteral("accent");
    QTest::newRow("click focus, navigation on") << int(Qt::MouseFocusReason) << true << false << QStringLiteral("accent");
    QTest::newRow("hovered keeps it") << int(Qt::TabFocusReason) << true << true << QStringLiteral("accent");
    QTest::newRow("focus without navigation") << int(Qt::TabFocusReason) << false << false << QStringLiteral("border");
}

void tst_ToggleControls::textFieldFocusBorder()
{
    QFETCH(int, reason);
    QFETCH(bool, navigation);
    QFETCH(bool, hovered);
    QFETCH(QString, border);
    QQuickItem *control = createControl("AppTextField", "text: \"abc\"");
    QVERIFY(control);
    // Before any focus, the border uses the "border" token in every row.
    QCOMPARE(colorOf(control, "background.border.color"), token("border"));
    if (hovered)
        hover(control);
    m_kit->setKeyboardNavigation(navigation);
    control->forceActiveFocus(Qt::FocusReason(reason));
    QCOMPARE(colorOf(control, "background.border.color"), token(border));
    // Focus changes only the border colour; the width stays 1 in all rows.
    QCOMPARE(readPath(control, QStringLiteral("background.border.width")).toInt(), 1);
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(tst_ToggleControls)
#include "tst_togglecontrols.moc"
