/*
 * Checks the AppButton and AppToolButton QML controls by loading each one into a small generated
 * scene and reading back their colours, border widths, sizes, focus flags and tool tip state.
 * Every test builds its control through createControl, which replaces the fixture held in m_kit
 * and stores the scene root in m_root; token and the accessible-name and tool-tip checks depend on
 * that call having been made. Data-driven tests pair a _data slot that names theme tokens with a
 * body that turns them into colours through token and compares them with what the control shows.
 * cleanup runs after each row, fails it when the fixture gathered unexpected warnings, and then
 * drops the fixture.
 */
#include "kitfixture.h"

#include <QTest>

// AppButton and AppToolButton: colours per variant and state, focus outlines, sizes, tool tips.
class tst_Buttons : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls a static initMain, when the test class has one, before it creates the
    // application object, so the kit's setup runs ahead of any QML engine.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void buttonColours_data();
    void buttonColours();
    void buttonFocusOutline_data();
    void buttonFocusOutline();
    void buttonImplicitSize_data();
    void buttonImplicitSize();
    void buttonIconFilledOnlyForPlay_data();
    void buttonIconFilledOnlyForPlay();
    void toolButtonColours_data();
    void toolButtonColours();
    void toolButtonFocusOutline_data();
    void toolButtonFocusOutline();
    void toolButtonImplicitSize_data();
    void toolButtonImplicitSize();
    void toolButtonAccessibleNameAndToolTip();
    void onlyTintedToolButtonsAnimate();

private:
    QQuickItem *createControl(const QByteArray &type, const QByteArray &properties);
    QColor token(const QString &name);
    // Owns the window and engine of the current row. Each createControl replaces it, and cleanup
    // releases it.
    std::unique_ptr<KitFixture> m_kit;
    // Root item of the generated scene, owned by the fixture. It exposes the control and its
    // attached Accessible and ToolTip values as plain properties.
    QObject *m_root = nullptr;
};

// Qt Test calls this after every test function and every data row, so warnings gathered during one
// row fail that row and not a later one. Resetting the fixture closes its window before the next
// row builds its own.
void tst_Buttons::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
    m_root = nullptr;
}

QQuickItem *tst_Buttons::createControl(const QByteArray &type, const QByteArray &properties)
{
    // A fresh fixture on every call, so the scheme loops in the colour tests get a new window and
    // control for each pass and nothing carries over from the previous one.
    m_kit = std::make_unique<KitFixture>();
    // The root binds the control's Accessible.name and ToolTip values to its own properties, so
    // tests read them through m_root. The sibling named other starts out holding focus, so the
    // control has no focus until a test gives it one with a chosen reason. Example: type AppButton
    // with properties primary: true produces AppButton { id: control; x: 20; y: 20; primary: true
    // }.
    m_root = m_kit->create("import QtQuick\nimport QtQuick.Controls\nimport Orvanel\nItem {\n"
                           "    width: 400; height: 300\n"
                           "    property alias control: control\n"
                           "    property string accessibleName: control.Accessible.name\n"
                           "    property bool tipVisible: control.ToolTip.visible\n"
                           "    property int tipDelay: control.ToolTip.delay\n"
                           "    property string tipText: control.ToolTip.text\n"
                           "    Item { objectName: \"other\"; focus: true; width: 10; height: 10; x: 300; y: 200; activeFocusOnTab: true }\n"
                           "    " + type + " { id: control; x: 20; y: 20; " + properties + " }\n}");
    // Null when the scene failed to load; every caller checks the result with QVERIFY before using
    // it.
    return m_root ? m_root->property("control").value<QQuickItem *>() : nullptr;
}

// The name transparent is answered here without a lookup. Every other name is read from the
// current fixture's Theme singleton, so this must run after createControl. In the scheme loops it
// runs after setTheme, so the expected colour belongs to the scheme under test.
QColor tst_Buttons::token(const QString &name)
{
    if (name == QLatin1String("transparent"))
        return QColor(Qt::transparent);
    return themeColor(m_kit->singleton("Theme"), name.toLatin1());
}

void tst_Buttons::buttonColours_data()
{
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("border"); // "fill" means the border merges into the fill
    QTest::addColumn<QString>("ink");

    // plain is an empty QByteArray, so its rows add nothing to the control's properties. both sets
    // danger and primary together to show which one decides the colours.
    const QByteArray plain, primary("primary: true"), danger("danger: true"), both("danger: true; primary: true");
    // The values streamed into a row must match the column types declared above, in order, so each
    // literal is converted to QString here.
    const auto row = [](const char *name, const QByteArray &variant, const char *state, const char *fill,
                        const char *border, const char *ink) {
        QTest::newRow(name) << variant << QString::fromLatin1(state) << QString::fromLatin1(fill)
                            << QString::fromLatin1(border) << QString::fromLatin1(ink);
    };
    row("plain rest", plain, "rest", "panel", "border", "text");
    row("plain hovered", plain, "hovered", "hover", "border", "text");
    row("plain pressed", plain, "pressed", "hover", "border", "text");
    // Every variant falls back to the same disabled look: a panelRaised fill, the border outline
    // and textFaint ink.
    row("plain disabled", plain, "disabled", "panelRaised", "border", "textFaint");
    // While enabled, a primary button hides its outline with a transparent border.
    row("primary rest", primary, "rest", "accent", "transparent", "primaryText");
    row("primary hovered", primary, "hovered", "accentHover", "transparent", "primaryText");
    row("primary pressed", primary, "pressed", "accentMuted", "transparent", "primaryText");
    row("primary disabled", primary, "disabled", "panelRaised", "border", "textFaint");
    row("danger rest", danger, "rest", "dangerBackground", "danger", "danger");
    // When hovered or pressed, a danger button's border takes the fill colour and its ink switches
    // to dangerOnFill. These are the only rows where dangerEmphasized is expected to be true.
    row("danger hovered", danger, "hovered", "dangerHover", "fill", "dangerOnFill");
    row("danger pressed", danger, "pressed", "dangerPressed", "fill", "dangerOnFill");
    row("danger disabled", danger, "disabled", "panelRaised", "border", "textFaint");
    // With both flags set, each of these three states expects the danger colours, so primary has
    // no visible effect.
    row("danger wins over primary at rest", both, "rest", "dangerBackground", "danger", "danger");
    row("danger wins over primary hovered", both, "hovered", "dangerHover", "fill", "dangerOnFill");
    row("danger wins over primary pressed", both, "pressed", "dangerPressed", "fill", "dangerOnFill");
}

void tst_Buttons::buttonColours()
{
    QFETCH(QByteArray, variant);
    QFETCH(QString, state);
    QFETCH(QString, fill);
    QFETCH(QString, border);
    QFETCH(QString, ink);

    // Each pass creates its control and only then switches the scheme, so the checks cover a live
    // control following a scheme change, not just the colours it was created with.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QQuickItem *button = createControl("AppButton", "text: \"Apply\"; iconName: \"check\"; " + variant);
        QVERIFY(button);
        m_kit->settings().setTheme(scheme);
        // Puts the control into rest, hovered, pressed or disabled. A false return fails the row
        // before any colour is read.
        QVERIFY(applyPointerState(button, state));
        QObject *background = readPath(button, QStringLiteral("background")).value<QObject *>();
        QCOMPARE(colorOf(background, "color"), token(fill));
        QCOMPARE(colorOf(background, "border.color"), border == QLatin1String("fill") ? token(fill) : token(border));
        // The width stays 1 in every row, whether the border colour is visible or not.
        QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), 1);
        QCOMPARE(colorOf(button, "ink"), token(ink));
        // The label's colour must equal the button's ink property, so both are checked against the
        // same token.
        QCOMPARE(colorOf(button, "contentItem.color"), token(ink));
        // Example: the danger hovered row expects true, while danger disabled and primary pressed
        // expect false.
        QCOMPARE(button->property("dangerEmphasized").toBool(),
                 variant.contains("danger") && (state == QLatin1String("hovered") || state == QLatin1String("pressed")));
        endPointerState(button, state);
        // Each scheme's pass must end with no gathered warnings, so a failure is reported inside
        // the loop for that scheme and not only later in cleanup.
        QVERIFY(m_kit->takeWarnings().isEmpty());
    }
}

void tst_Buttons::buttonFocusOutline_data()
{
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<QString>("extra"); // "", "hovered" or "held"
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("outline");

    // The outline shows only for Tab or Backtab focus with keyboard navigation on. Mouse focus,
    // other reasons, or navigation turned off leave it hidden.
    QTest::newRow("tab with navigation") << QByteArray() << int(Qt::TabFocusReason) << true << QString() << true
                                         << QStringLiteral("accent");
    QTest::newRow("backtab with navigation") << QByteArray() << int(Qt::BacktabFocusReason) << true << QString()
                                             << true << QStringLiteral("accent");
    // A danger button outlines in dangerHover, while a primary button keeps the accent outline.
    QTest::newRow("danger outline") << QByteArray("danger: true") << int(Qt::TabFocusReason) << true << QString()
                                    << true << QStringLiteral("dangerHover");
    QTest::newRow("primary outline is accent") << QByteArray("primary: true") << int(Qt::TabFocusReason) << true
                                               << QString() << true << QStringLiteral("accent");
    QTest::newRow("tab without navigation") << QByteArray() << int(Qt::TabFocusReason) << false << QString()
                                            << false << QString();
    QTest::newRow("mouse focus") << QByteArray() << int(Qt::MouseFocusReason) << true << QString() << false
                                 << QString();
    QTest::newRow("other reason") << QByteArray() << int(Qt::OtherFocusReason) << true << QString() << false
                                  << QString();
    QTest::newRow("hover keeps it") << QByteArray() << int(Qt::TabFocusReason) << true << QStringLiteral("hovered")
                                    << true << QStringLiteral("accent");
    QTest::newRow("held down hides it") << QByteArray() << int(Qt::TabFocusReason) << true
                                        << QStringLiteral("held") << false << QString();
}

void tst_Buttons::buttonFocusOutline()
{
    QFETCH(QByteArray, variant);
    QFETCH(int, reason);
    QFETCH(bool, navigation);
    QFETCH(QString, extra);
    QFETCH(bool, visible);
    QFETCH(QString, outline);

    QQuickItem *button = createControl("AppButton", "text: \"Apply\"; " + variant);
    QVERIFY(button);
    QObject *background = readPath(button, QStringLiteral("background")).value<QObject *>();
    // Read before any hover, focus or key press, as the reference for rows where the outline stays
    // hidden.
    const QColor restBorder = colorOf(background, "border.color");
    // Hovering turns keyboard navigation off only through a press, so it is done first.
    if (extra == QLatin1String("hovered"))
        hover(button);
    // Applied before focus is given, so the row's navigation flag is already in effect when the
    // focus reason arrives.
    m_kit->setKeyboardNavigation(navigation);
    button->forceActiveFocus(Qt::FocusReason(reason));
    QVERIFY(button->hasActiveFocus());
    // The key goes to the window, which passes it to the focused control, so the button is held
    // down from the keyboard and not the mouse.
    if (extra == QLatin1String("held"))
        QTest::keyPress(m_kit->window(), Qt::Key_Space);

    QCOMPARE(button->property("keyboardFocusVisible").toBool(), visible);
    // A visible outline shows as a 2-pixel border, and a hidden one as the usual 1 pixel.
    QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), visible ? 2 : 1);
    // A hidden outline is compared with the rest border only in rows without extra state, because
    // the held row is in its pressed look.
    if (visible)
        QCOMPARE(colorOf(background, "border.color"), token(outline));
    else if (extra.isEmpty())
        QCOMPARE(colorOf(background, "border.color"), restBorder);

    if (extra == QLatin1String("held")) {
        QTest::keyRelease(m_kit->window(), Qt::Key_Space);
        // Released, the outline returns while focus and navigation remain.
        QCOMPARE(button->property("keyboardFocusVisible").toBool(), true);
    }
}

void tst_Buttons::buttonImplicitSize_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("extra"); // added to the label's width; -1: the minimum of 80 applies
    // Both short labels fall below the 80-pixel minimum, so the expected width is exactly 80.
    QTest::newRow("empty label") << QByteArray("text: \"\"") << -1;
    QTest::newRow("two letters") << QByteArray("text: \"OK\"") << -1;
    // Without an icon, the width is the label's implicit width plus 32.
    QTest::newRow("long label") << QByteArray("text: \"Install the selected packages now\"") << 32;
    // An icon adds 24 more, giving 56 in all, and an unknown icon name still reserves that room.
    QTest::newRow("long label with icon") << QByteArray("text: \"Install the selected packages now\"; iconName: \"install\"") << 56;
    QTest::newRow("unknown icon still takes its room")
        << QByteArray("text: \"Install the selected packages now\"; iconName: \"numpad\"") << 56;
    // With leftPadding 40 and rightPadding 2 the row still expects 32, so the implicit width does
    // not follow the padding properties.
    QTest::newRow("paddings do not count")
        << QByteArray("text: \"Install the selected packages now\"; leftPadding: 40; rightPadding: 2") << 32;
    // Font size 15 still expects an 18 by 18 icon, which the body checks for every row.
    QTest::newRow("larger font keeps the 18-pixel icon")
        << QByteArray("text: \"Play the game right now\"; iconName: \"play\"; font.pixelSize: 15") << 56;
}

void tst_Buttons::buttonImplicitSize()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, extra);
    QQuickItem *button = createControl("AppButton", properties);
    QVERIFY(button);
    auto *content = button->property("contentItem").value<QQuickItem *>();
    // The content item's first child is a row whose children are the icon and then the label. The
    // indexes below depend on that order.
    QQuickItem *row = content->childItems().value(0);
    QQuickItem *icon = row->childItems().value(0);
    QQuickItem *label = row->childItems().value(1);
    // The height is 38 in every row, whatever the label, icon or font size.
    QCOMPARE(button->implicitHeight(), 38.0);
    if (extra < 0)
        QCOMPARE(button->implicitWidth(), 80.0);
    else
        QCOMPARE(button->implicitWidth(), label->implicitWidth() + extra);
    QCOMPARE(icon->width(), 18.0);
    QCOMPARE(icon->height(), 18.0);
    QCOMPARE(label->property("elide").toInt(), 3); // Text.ElideNone
}

void tst_Buttons::buttonIconFilledOnlyForPlay_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("filled");
    QTest::newRow("play") << QStringLiteral("play") << true;
    QTest::newRow("favorite") << QStringLiteral("favorite") << false;
    QTest::newRow("stop") << QStringLiteral("stop") << false;
}

void tst_Buttons::buttonIconFilledOnlyForPlay()
{
    QFETCH(QString, icon);
    QFETCH(bool, filled);
    QQuickItem *button = createControl("AppButton", "text: \"Go\"; iconName: \"" + icon.toUtf8() + "\"");
    QVERIFY(button);
    // Same path as in buttonImplicitSize: the content item, then its row, then the row's first
    // child, which is the icon.
    QQuickItem *iconItem = button->property("contentItem").value<QQuickItem *>()->childItems().value(0)->childItems().value(0);
    QCOMPARE(iconItem->property("name").toString(), icon);
    // Among these rows only play is drawn filled, and the icon stays visible either way.
    QCOMPARE(iconItem->property("filled").toBool(), filled);
    QVERIFY(iconItem->isVisible());
}

void tst_Buttons::toolButtonColours_data()
{
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("ink"); // "foreground": the button's own foreground colour

    const QByteArray plain, tinted("tinted: true"), danger("danger: true"), both("danger: true; tinted: true");
    const auto row = [](const char *name, const QByteArray &variant, const char *state, const char *fill, const char *ink) {
        QTest::newRow(name) << variant << QString::fromLatin1(state) << QString::fromLatin1(fill) << QString::fromLatin1(ink);
    };
    // A plain tool button has no fill at rest, and pressing it uses selection rather than hover.
    row("plain rest", plain, "rest", "transparent", "text");
    row("plain hovered", plain, "hovered", "hover", "text");
    row("plain pressed", plain, "pressed", "selection", "text");
    row("plain disabled", plain, "disabled", "transparent", "textFaint");
    // A tinted button rests on panelRaised and uses titleButtonPressed when pressed.
    row("tinted rest", tinted, "rest", "panelRaised", "text");
    row("tinted hovered", tinted, "hovered", "hover", "text");
    row("tinted pressed", tinted, "pressed", "titleButtonPressed", "text");
    row("tinted disabled", tinted, "disabled", "transparent", "textFaint");
    // A danger button keeps a transparent fill at rest and shows its colour through the ink
    // instead.
    row("danger rest", danger, "rest", "transparent", "danger");
    row("danger hovered", danger, "hovered", "dangerHover", "dangerOnFill");
    row("danger pressed", danger, "pressed", "dangerPressed", "dangerOnFill");
    row("danger disabled", danger, "disabled", "transparent", "textFaint");
    // With tinted and danger together, the rest fill comes from tinted, while the ink and the
    // hover and press fills come from danger.
    row("danger tinted rest", both, "rest", "panelRaised", "danger");
    row("danger tinted hovered", both, "hovered", "dangerHover", "dangerOnFill");
    row("danger tinted pressed", both, "pressed", "dangerPressed", "dangerOnFill");
    // A foreground given as a #rrggbb text is compared literally. When disabled, textFaint still
    // overrides it.
    row("own foreground", QByteArray("foreground: \"#123456\""), "hovered", "hover", "#123456");
    row("own foreground disabled", QByteArray("foreground: \"#123456\""), "disabled", "transparent", "textFaint");
}

void tst_Buttons::toolButtonColours()
{
    QFETCH(QByteArray, variant);
    QFETCH(QString, state);
    QFETCH(QString, fill);
    QFETCH(QString, ink);

    // As with AppButton, the scheme changes after the control exists, so each pass checks a live
    // switch.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QQuickItem *button = createControl("AppToolButton", "iconName: \"close\"; " + variant);
        QVERIFY(button);
        m_kit->settings().setTheme(scheme);
        QVERIFY(applyPointerState(button, state));
        QObject *background = readPath(button, QStringLiteral("background")).value<QObject *>();
        // Tinted buttons fade over 110 ms; the others must show the colour at once.
        if (variant.contains("tinted"))
            QTRY_COMPARE_WITH_TIMEOUT(colorOf(background, "color"), token(fill), 1000);
        else
            QCOMPARE(colorOf(background, "color"), token(fill));
        // Tool buttons have no border outside keyboard focus, in every state and scheme.
        QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), 0);
        // An ink starting with # is a literal colour, not a token name.
        QCOMPARE(colorOf(button, "ink"), ink.startsWith(QLatin1Char('#')) ? QColor(ink) : token(ink));
        endPointerState(button, state);
    }
}

void tst_Buttons::toolButtonFocusOutline_data()
{
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("outline");
    QTest::newRow("tab with navigation") << QByteArray() << int(Qt::TabFocusReason) << true << true << QStringLiteral("accent");
    QTest::newRow("danger") << QByteArray("danger: true") << int(Qt::TabFocusReason) << true << true
                            << QStringLiteral("dangerHover");
    QTest::newRow("tab without navigation") << QByteArray() << int(Qt::TabFocusReason) << false << false << QString();
    QTest::newRow("mouse focus") << QByteArray() << int(Qt::MouseFocusReason) << true << false << QString();
}

void tst_Buttons::toolButtonFocusOutline()
{
    QFETCH(QByteArray, variant);
    QFETCH(int, reason);
    QFETCH(bool, navigation);
    QFETCH(bool, visible);
    QFETCH(QString, outline);
    QQuickItem *button = createControl("AppToolButton", "iconName: \"back\"; " + variant);
    QVERIFY(button);
    // Set before focus is given, as in the AppButton test.
    m_kit->setKeyboardNavigation(navigation);
    button->forceActiveFocus(Qt::FocusReason(reason));
    QObject *background = readPath(button, QStringLiteral("background")).value<QObject *>();
    QCOMPARE(button->property("keyboardFocusVisible").toBool(), visible);
    // For tool buttons, the outline takes the border from 0 to 2 pixels.
    QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), visible ? 2 : 0);
    if (visible)
        QCOMPARE(colorOf(background, "border.color"), token(outline));
    // Held down, the outline goes.
    QTest::keyPress(m_kit->window(), Qt::Key_Space);
    // Checked in every row, including those where the outline was already hidden before the key
    // press.
    QCOMPARE(button->property("keyboardFocusVisible").toBool(), false);
    QTest::keyRelease(m_kit->window(), Qt::Key_Space);
}

void tst_Buttons::toolButtonImplicitSize_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<qreal>("width"); // -1: the label's width + 12, at least 32
    // Icon sizes 14, 17 and the default all give 32, and 24 gives 36, which is the icon plus 12.
    QTest::newRow("default icon") << QByteArray("iconName: \"close\"") << 32.0;
    QTest::newRow("icon 17") << QByteArray("iconName: \"close\"; iconSize: 17") << 32.0;
    QTest::newRow("icon 14") << QByteArray("iconName: \"close\"; iconSize: 14") << 32.0;
    QTest::newRow("icon 24") << QByteArray("iconName: \"close\"; iconSize: 24") << 36.0;
    // A single letter stays at the 32 minimum, while the long text follows the label's width plus
    // 12.
    QTest::newRow("short text") << QByteArray("text: \"X\"") << 32.0;
    QTest::newRow("long text") << QByteArray("text: \"Identify displays\"") << -1.0;
    // With both an icon and a text set, the icon is shown and the width stays 32.
    QTest::newRow("icon and text show the icon") << QByteArray("iconName: \"close\"; text: \"Identify displays\"") << 32.0;
}

void tst_Buttons::toolButtonImplicitSize()
{
    QFETCH(QByteArray, properties);
    QFETCH(qreal, width);
    QQuickItem *button = createControl("AppToolButton", properties);
    QVERIFY(button);
    auto *content = button->property("contentItem").value<QQuickItem *>();
    // Here the content item's first child is the icon and its second is the label, with no row in
    // between.
    QQuickItem *icon = content->childItems().value(0);
    QQuickItem *label = content->childItems().value(1);
    QCOMPARE(button->implicitHeight(), 32.0);
    if (width < 0)
        QCOMPARE(button->implicitWidth(), std::max(32.0, label->implicitWidth() + 12));
    else
        QCOMPARE(button->implicitWidth(), width);
    // Icon or text, never both.
    const bool hasIcon = !button->property("iconName").toString().isEmpty();
    QCOMPARE(icon->isVisible(), hasIcon);
    QCOMPARE(label->isVisible(), !hasIcon);
    if (hasIcon)
        QCOMPARE(icon->width(), button->property("iconSize").toReal());
}

void tst_Buttons::toolButtonAccessibleNameAndToolTip()
{
    // text and tooltip differ so the checks can tell which one feeds the accessible name and the
    // tip.
    QQuickItem *button = createControl("AppToolButton", "iconName: \"close\"; text: \"Shut\"; tooltip: \"Close\"");
    QVERIFY(button);
    QCOMPARE(m_root->property("accessibleName").toString(), QStringLiteral("Close"));
    QCOMPARE(m_root->property("tipText").toString(), QStringLiteral("Close"));
    // A 600 ms delay; the later waits allow up to 3000 ms for it to pass.
    QCOMPARE(m_root->property("tipDelay").toInt(), 600);
    QCOMPARE(m_root->property("tipVisible").toBool(), false);
    hover(button);
    // Shown only after the delay.
    QCOMPARE(m_root->property("tipVisible").toBool(), false);
    // QTRY keeps processing events until the tip appears after the delay, or fails at the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(m_root->property("tipVisible").toBool(), 3000);
    press(button);
    // A press hides the tip at once.
    QCOMPARE(m_root->property("tipVisible").toBool(), false);
    release(button);
    // After the release, with the pointer still over the button, the tip returns once the delay
    // passes again.
    QTRY_VERIFY_WITH_TIMEOUT(m_root->property("tipVisible").toBool(), 3000);
    moveAway(m_kit->window());
    // Leaving the button hides the tip without waiting.
    QCOMPARE(m_root->property("tipVisible").toBool(), false);

    // Without a tool tip text: no tip, and the text names the button.
    button->setProperty("tooltip", QString());
    hover(button);
    // 800 ms is past the 600 ms delay, so a tip would already be showing if the empty tooltip
    // still produced one.
    QTest::qWait(800);
    QCOMPARE(m_root->property("tipVisible").toBool(), false);
    QCOMPARE(m_root->property("accessibleName").toString(), QStringLiteral("Shut"));
}

void tst_Buttons::onlyTintedToolButtonsAnimate()
{
    QQuickItem *button = createControl("AppToolButton", "iconName: \"close\"; tinted: true");
    QVERIFY(button);
    QObject *background = readPath(button, QStringLiteral("background")).value<QObject *>();
    // The rest fill of a tinted tool button, read without waiting because nothing has changed yet.
    QCOMPARE(colorOf(background, "color"), token("panelRaised"));
    hover(button);
    // No time has passed: the fade has only begun.
    QVERIFY(colorOf(background, "color") != token("hover"));
    QTRY_COMPARE_WITH_TIMEOUT(colorOf(background, "color"), token("hover"), 1000);

    // With tinted off, the same control must switch colours at once in both directions.
    button->setProperty("tinted", false);
    moveAway(m_kit->window());
    // Leaving the button drops the fill to transparent without a fade.
    QCOMPARE(colorOf(background, "color"), QColor(Qt::transparent));
    hover(button);
    // Compared right after the hover, with no wait, since only tinted buttons fade.
    QCOMPARE(colorOf(background, "color"), token("hover"));
}

// QTEST_MAIN supplies main() and runs every private slot in turn, feeding each slot from the _data
// slot of the same name. The moc include is needed because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(tst_Buttons)
#include "tst_buttons.moc"
