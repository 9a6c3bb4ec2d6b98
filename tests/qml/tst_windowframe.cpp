/*
 * Drives the QML AppWindow and its WindowTitleBar through a KitFixture and checks window flags,
 * theme palette, resize regions, title layout, button colours and focus frames, the update and
 * report buttons, and drag and double-click handling. Every test except the drag test builds its
 * window through createWindow, which replaces the fixture and pastes extra QML bindings into one
 * AppWindow template whose signal handlers count report and update requests. The drag test instead
 * loads a bare WindowTitleBar bound to a QtObject that counts startSystemMove and showMaximized
 * calls. The bar, named and token helpers look items and theme colours up afresh on each call, and
 * cleanup fails a test on any unexpected warning before dropping the fixture.
 */
#include "kitfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

// AppWindow and WindowTitleBar: window settings and palette, resize regions and outline, the
// centred title, the window buttons and the drag and double-click handling.
class tst_WindowFrame : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this static hook before it constructs the application object, so
    // initKitTestMain runs ahead of any Qt GUI setup.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void windowSettingsAndPalette();
    void resizeRegions_data();
    void resizeRegions();
    void maximisingHidesFrameAndSwapsGlyph();
    void outlineAndTitleFollowActivity();
    void titleCentredWithReservedEnds_data();
    void titleCentredWithReservedEnds();
    void narrowBarElidesTitle();
    void windowButtonStates_data();
    void windowButtonStates();
    void titleButtonFocusBorder_data();
    void titleButtonFocusBorder();
    void updateAndReportButtons();
    void dragStartsSystemMoveBeyondThreePixels_data();
    void dragStartsSystemMoveBeyondThreePixels();
    void doubleClickTogglesMaximised();
    void titleFonts();

private:
    // Replaces m_kit, so any window from an earlier call is destroyed; returns null when the root
    // object is not a QQuickWindow.
    QQuickWindow *createWindow(const QByteArray &properties = {});
    // Searched by objectName on every call, so tests get the item in the current fixture rather
    // than a cached pointer.
    QQuickItem *bar() { return itemByName(m_kit->window()->contentItem(), QStringLiteral("windowTitleBar")); }
    QQuickItem *named(const QString &name) { return itemByName(m_kit->window()->contentItem(), name); }
    // Theme token names here are plain ASCII, so the Latin-1 conversion loses nothing when passing
    // them to themeColor.
    QColor token(const QString &name) { return themeColor(m_kit->singleton("Theme"), name.toLatin1()); }
    // Owns the engine and window of the current test; reset in cleanup and replaced by
    // createWindow or by the drag test.
    std::unique_ptr<KitFixture> m_kit;
};

void tst_WindowFrame::cleanup()
{
    if (m_kit) {
        // Read before the reset, since destroying the fixture would drop the collected warnings; a
        // test that logged anything unexpected fails here even if its own checks passed.
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // Dropping the fixture here means every test starts from a freshly created fixture.
    m_kit.reset();
}

QQuickWindow *tst_WindowFrame::createWindow(const QByteArray &properties)
{
    m_kit = std::make_unique<KitFixture>();
    // The extra properties are pasted as one line inside the AppWindow body, so a caller can pass
    // several bindings separated by semicolons; the reports and updates counters let C++ see the
    // reportRequested and updateRequested signals.
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\nAppWindow {\n    width: 800; height: 400\n"
                                  "    title: \"Orvanel\"\n    property int reports: 0\n    property int updates: 0\n"
                                  "    onReportRequested: reports++\n    onUpdateRequested: updates++\n"
                                  "    " + properties + "\n}");
    return qobject_cast<QQuickWindow *>(root);
}

void tst_WindowFrame::windowSettingsAndPalette()
{
    QQuickWindow *window = createWindow();
    QVERIFY(window);
    const Qt::WindowFlags flags = window->flags();
    // Each listed flag must be set; other flags may be present too, since only testFlag is used.
    for (Qt::WindowType flag : {Qt::Window, Qt::FramelessWindowHint, Qt::WindowSystemMenuHint,
                                Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        QVERIFY(flags.testFlag(flag));
    QCOMPARE(readPath(window, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    // The title bar is both the window's header and bound back to it through targetWindow, and
    // fills the 800-wide window at 40 pixels tall.
    QCOMPARE(readPath(window, QStringLiteral("header")).value<QQuickItem *>(), bar());
    QCOMPARE(readPath(bar(), QStringLiteral("targetWindow")).value<QObject *>(), window);
    QCOMPARE(bar()->height(), 40.0);
    QCOMPARE(bar()->width(), 800.0);

    // Each pair maps a palette role to the Theme token it must equal, e.g. highlight follows
    // accent and both mid and dark follow border.
    const QList<QPair<const char *, const char *>> roles = {
        {"window", "window"}, {"windowText", "text"}, {"base", "panel"}, {"alternateBase", "panelRaised"},
        {"text", "text"}, {"button", "panelRaised"}, {"buttonText", "text"}, {"highlight", "accent"},
        {"highlightedText", "primaryText"}, {"placeholderText", "textFaint"}, {"light", "panel"},
        {"mid", "border"}, {"dark", "border"}};
    // Running the same checks under two schemes shows the colours are bindings that follow
    // setTheme, not values copied at creation.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        m_kit->settings().setTheme(scheme);
        QCOMPARE(window->color(), token("window"));
        for (const auto &[role, colour] : roles)
            QCOMPARE(colorOf(window, QByteArray("palette.") + role), token(QString::fromLatin1(colour)));
        QCOMPARE(colorOf(bar(), "color"), token("sidebar"));
    }

    // The title bar follows the window's title unless the window binds its own text.
    window->setTitle(QStringLiteral("Renamed"));
    QCOMPARE(named(QStringLiteral("windowTitlePrimary"))->property("text").toString(), QStringLiteral("Renamed"));
}

void tst_WindowFrame::resizeRegions_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QRectF>("geometry");
    QTest::addColumn<int>("cursor");
    // The cursor is stored as int because the column is declared int; resizeRegions casts it back
    // to Qt::CursorShape.
    const auto row = [](const char *name, QRectF rect, Qt::CursorShape cursor) {
        QTest::newRow(name) << QString::fromLatin1(name) << rect << int(cursor);
    };
    // Corners are 5x5 squares at the ends of the 800x400 window, e.g. bottomRight starts at 800 -
    // 5 = 795 and 400 - 5 = 395.
    row("topLeft", QRectF(0, 0, 5, 5), Qt::SizeFDiagCursor);
    row("topRight", QRectF(795, 0, 5, 5), Qt::SizeBDiagCursor);
    row("bottomLeft", QRectF(0, 395, 5, 5), Qt::SizeBDiagCursor);
    row("bottomRight", QRectF(795, 395, 5, 5), Qt::SizeFDiagCursor);
    // Edges fill the gaps between corners: the left strip runs from y 5 to 395, so it is 390 tall,
    // and top and bottom are 790 wide.
    row("left", QRectF(0, 5, 5, 390), Qt::SizeHorCursor);
    row("right", QRectF(795, 5, 5, 390), Qt::SizeHorCursor);
    row("top", QRectF(5, 0, 790, 5), Qt::SizeVerCursor);
    row("bottom", QRectF(5, 395, 790, 5), Qt::SizeVerCursor);
}

void tst_WindowFrame::resizeRegions()
{
    QFETCH(QString, region);
    QFETCH(QRectF, geometry);
    QFETCH(int, cursor);
    QQuickWindow *window = createWindow();
    QVERIFY(window);
    QQuickItem *layer = itemByName(window->contentItem(), QStringLiteral("windowFrameLayer"));
    QVERIFY(layer);
    // Over the whole window, title bar included, above the content.
    QCOMPARE(layer->parentItem(), window->contentItem());
    QCOMPARE(layer->size(), QSizeF(800, 400));
    QCOMPARE(layer->z(), 1000.0);
    QQuickItem *area = itemByName(layer, QStringLiteral("resize:") + region);
    QVERIFY(area);
    // The region's own rectangle is mapped into layer coordinates, so its geometry is checked
    // however the regions are nested inside the layer.
    QCOMPARE(area->mapRectToItem(layer, QRectF(0, 0, area->width(), area->height())), geometry);
    QCOMPARE(area->cursor().shape(), Qt::CursorShape(cursor));
    QCOMPARE(area->acceptedMouseButtons(), Qt::MouseButtons(Qt::LeftButton));
    // The top strip of the title bar belongs to the resize regions, not to the bar.
    QCOMPARE(window->contentItem()->childAt(400, 2), layer);
    // The bar's 800x40 rectangle lands at the layer's origin, so the layer's top 5-pixel strip
    // overlaps the bar, which is why childAt at y 2 yields the layer.
    QVERIFY(bar()->mapRectToItem(layer, QRectF(0, 0, 800, 40)) == QRectF(0, 0, 800, 40));
}

void tst_WindowFrame::maximisingHidesFrameAndSwapsGlyph()
{
    QQuickWindow *window = createWindow();
    QVERIFY(window);
    QQuickItem *layer = itemByName(window->contentItem(), QStringLiteral("windowFrameLayer"));
    QQuickItem *maximize = named(QStringLiteral("maximizeWindowButton"));
    // The button's content item is the maximise glyph; its restored flag shows which of its two
    // shapes is drawn.
    auto *glyph = maximize->property("contentItem").value<QQuickItem *>();
    QCOMPARE(readPath(maximize, QStringLiteral("Accessible.name")).toString(), QStringLiteral("Maximize"));
    // (23, 20) is the centre of the 46x40 button.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, maximize->mapToScene(QPointF(23, 20)).toPoint());
    // QTRY because the window system applies visibility changes asynchronously.
    QTRY_COMPARE(window->visibility(), QWindow::Maximized);
    QCOMPARE(bar()->property("maximized").toBool(), true);
    // With the window maximised the resize layer is hidden, so its edges cannot start a resize.
    QVERIFY(!layer->isVisible());
    QCOMPARE(glyph->property("restored").toBool(), true);
    QCOMPARE(readPath(maximize, QStringLiteral("Accessible.name")).toString(), QStringLiteral("Restore"));
    // A second click on the same button restores the window, and the layer, glyph and accessible
    // name follow back.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, maximize->mapToScene(QPointF(23, 20)).toPoint());
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    QVERIFY(layer->isVisible());
    QCOMPARE(glyph->property("restored").toBool(), false);
}

void tst_WindowFrame::outlineAndTitleFollowActivity()
{
    QQuickWindow *window = createWindow();
    QVERIFY(window);
    QQuickItem *outline = named(QStringLiteral("windowOutline"));
    QQuickItem *title = named(QStringLiteral("windowTitlePrimary"));
    QCOMPARE(colorOf(outline, "border.color"), token("border"));
    QCOMPARE(readPath(outline, QStringLiteral("border.width")).toInt(), 1);
    QCOMPARE(colorOf(title, "color"), token("text"));
    // An ordinary second window is shown and activated to take activation away from the app
    // window; it lives on the stack and closes when the function returns.
    QQuickWindow other;
    other.resize(100, 100);
    other.show();
    other.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Activation changes arrive asynchronously, so the test polls until the app window reports it
    // is no longer active.
    QTRY_VERIFY(!window->isActive());
    // While inactive, the outline and title switch to the subtler tokens.
    QCOMPARE(colorOf(outline, "border.color"), token("borderSubtle"));
    QCOMPARE(colorOf(title, "color"), token("textMuted"));
}

void tst_WindowFrame::titleCentredWithReservedEnds_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<qreal>("reserved");
    // reserved is the room kept free at each end of the 800-wide bar: 154 with only the three
    // 46-pixel window buttons, and 46 more for each visible report or update button, giving 200
    // and 246.
    QTest::newRow("window buttons") << QByteArray() << 154.0;
    QTest::newRow("with report") << QByteArray("reportButtonVisible: true") << 200.0;
    QTest::newRow("with report and update") << QByteArray("reportButtonVisible: true; updateButtonVisible: true") << 246.0;
    // A subtitle adds no reserved room; the centred group then holds both title parts.
    QTest::newRow("subtitle") << QByteArray("reportButtonVisible: true; titleSecondary: \"- v0.1.4\"") << 200.0;
    // Sixty W characters are wider than the 400 pixels left between two 200-pixel reserves, which
    // forces elision.
    QTest::newRow("long title") << QByteArray("titlePrimary: \"" + QByteArray(60, 'W') + "\"; updateButtonVisible: true") << 200.0;
}

void tst_WindowFrame::titleCentredWithReservedEnds()
{
    QFETCH(QByteArray, properties);
    QFETCH(qreal, reserved);
    QQuickWindow *window = createWindow(properties);
    QVERIFY(window);
    QQuickItem *group = named(QStringLiteral("windowTitleGroup"));
    QQuickItem *title = named(QStringLiteral("windowTitlePrimary"));
    // The group's box is mapped into bar coordinates so its centre can be compared with the bar's
    // centre at (400, 20).
    const QRectF box = group->mapRectToItem(bar(), QRectF(0, 0, group->width(), group->height()));
    QVERIFY(box.width() > 0);
    QVERIFY2(qAbs(box.center().x() - 400) <= 1, qPrintable(QString::number(box.center().x())));
    QVERIFY(qAbs(box.center().y() - 20) <= 1);
    // The same reserve must hold at both ends, so the centred box never reaches into the room kept
    // for the buttons; half a pixel allows for rounding.
    QVERIFY(box.left() >= reserved - 0.5);
    QVERIFY(800 - box.right() >= reserved - 0.5);
    if (properties.startsWith("titlePrimary:")) {
        // Too long for the free room: elided, not overlapping the buttons.
        QVERIFY(title->width() < title->implicitWidth());
        // For the 200 reserve this is 800 - 400 = 400, the whole room between the two reserves.
        QCOMPARE(box.width(), 800 - 2 * reserved);
    } else {
        // A title that fits keeps its natural width and is not elided.
        QCOMPARE(title->width(), title->implicitWidth());
    }
}

void tst_WindowFrame::narrowBarElidesTitle()
{
    QQuickWindow *window = createWindow("reportButtonVisible: true; titleSecondary: \"secondary text\"");
    QVERIFY(window);
    // The window is shrunk after creation so the bar has to recompute its layout; QTRY waits until
    // the new width has reached the bar.
    window->resize(380, 300);
    QTRY_COMPARE(bar()->width(), 380.0);
    // Narrower than twice the reserved room (2 x 200): nothing of the title is left.
    QCOMPARE(named(QStringLiteral("windowTitleGroup"))->width(), 0.0);
    QCOMPARE(named(QStringLiteral("windowTitlePrimary"))->width(), 0.0);
}

void tst_WindowFrame::windowButtonStates_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("ink");
    // Minimize and maximize share one style: transparent at rest, the title-button hover and
    // pressed fills, and accent ink once the pointer is on them.
    for (const char *name : {"minimize", "maximize"}) {
        QTest::addRow("%s idle", name) << QString::fromLatin1(name) << QStringLiteral("rest") << QStringLiteral("transparent") << QStringLiteral("textMuted");
        QTest::addRow("%s hovered", name) << QString::fromLatin1(name) << QStringLiteral("hovered") << QStringLiteral("titleButtonHover") << QStringLiteral("accent");
        QTest::addRow("%s pressed", name) << QString::fromLatin1(name) << QStringLiteral("pressed") << QStringLiteral("titleButtonPressed") << QStringLiteral("accent");
    }
    // Close differs only when hovered or pressed, switching to the danger fills and the on-fill
    // ink.
    QTest::newRow("close idle") << QStringLiteral("close") << QStringLiteral("rest") << QStringLiteral("transparent") << QStringLiteral("textMuted");
    QTest::newRow("close hovered") << QStringLiteral("close") << QStringLiteral("hovered") << QStringLiteral("dangerHover") << QStringLiteral("dangerOnFill");
    QTest::newRow("close pressed") << QStringLiteral("close") << QStringLiteral("pressed") << QStringLiteral("dangerPressed") << QStringLiteral("dangerOnFill");
}

void tst_WindowFrame::windowButtonStates()
{
    QFETCH(QString, button);
    QFETCH(QString, state);
    QFETCH(QString, fill);
    QFETCH(QString, ink);
    QQuickWindow *window = createWindow();
    QVERIFY(window);
    // Item names are the button column plus WindowButton, e.g. closeWindowButton.
    QQuickItem *item = named(button + QStringLiteral("WindowButton"));
    QVERIFY(item);
    // Each window button is 46x40, spanning the full height of the 40-pixel bar.
    QCOMPARE(item->size(), QSizeF(46, 40));
    // A false result means the button could not be put into the requested state, which fails the
    // row here.
    QVERIFY(applyPointerState(item, state));
    QObject *background = item->property("background").value<QObject *>();
    // The rest state has no theme token, so it is compared with a fully transparent colour.
    const QColor expected = fill == QLatin1String("transparent") ? QColor(0, 0, 0, 0) : token(fill);
    QCOMPARE(colorOf(background, "color"), expected);
    // stateColor must expose the same colour as the background fill.
    QCOMPARE(colorOf(item, "stateColor"), expected);
    QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), 0);
    QCOMPARE(readPath(background, QStringLiteral("radius")).toReal(), 0.0);
    // Zero radius, zero border and an origin position mean the fill covers the whole button box.
    QCOMPARE(qobject_cast<QQuickItem *>(background)->position(), QPointF(0, 0));
    QCOMPARE(colorOf(item, "contentItem.ink"), token(ink));
    // closeEmphasized is expected only for the close button while hovered or pressed.
    QCOMPARE(item->property("closeEmphasized").toBool(), button == QLatin1String("close") && state != QLatin1String("rest"));
    // A press gives a window button no focus.
    QVERIFY(!item->hasActiveFocus());
    // Paired with applyPointerState above, using the same state name.
    endPointerState(item, state);
}

void tst_WindowFrame::titleButtonFocusBorder_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("navigation");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("colour");
    // width is 1 when the focus frame should show and 0 when hidden; colour is only compared when
    // width is non-zero.
    QTest::newRow("minimize by tab") << QStringLiteral("minimizeWindowButton") << true << false << 1 << QStringLiteral("accent");
    QTest::newRow("minimize without navigation") << QStringLiteral("minimizeWindowButton") << false << false << 0 << QString();
    // Hovering hides the frame for the window and report buttons even under keyboard navigation.
    QTest::newRow("minimize hovered") << QStringLiteral("minimizeWindowButton") << true << true << 0 << QString();
    QTest::newRow("close by tab") << QStringLiteral("closeWindowButton") << true << false << 1 << QStringLiteral("dangerHover");
    QTest::newRow("report by tab") << QStringLiteral("bugReportButton") << true << false << 1 << QStringLiteral("accent");
    QTest::newRow("report hovered") << QStringLiteral("bugReportButton") << true << true << 0 << QString();
    // The update button is the exception and keeps its frame while hovered.
    QTest::newRow("update keeps it while hovered") << QStringLiteral("titleUpdateButton") << true << true << 1 << QStringLiteral("accent");
}

void tst_WindowFrame::titleButtonFocusBorder()
{
    QFETCH(QString, button);
    QFETCH(bool, navigation);
    QFETCH(bool, hovered);
    QFETCH(int, width);
    QFETCH(QString, colour);
    QQuickWindow *window = createWindow("reportButtonVisible: true; updateButtonVisible: true");
    QVERIFY(window);
    QQuickItem *item = named(button);
    // Each of these title buttons takes focus only from the Tab key.
    QCOMPARE(item->property("focusPolicy").toInt(), int(Qt::TabFocus));
    if (hovered)
        hover(item);
    // Navigation mode is set before focus is forced, since the frame depends on this mode and not
    // only on having focus.
    m_kit->setKeyboardNavigation(navigation);
    item->forceActiveFocus(Qt::TabFocusReason);
    auto *background = item->property("background").value<QQuickItem *>();
    // The background draws no border itself; the focus frame is a separate child item.
    QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), 0);
    // The frame lies one pixel inside the button, clear of the window outline and the divider.
    QQuickItem *frame = itemByName(background, QStringLiteral("keyboardFocusFrame"));
    QVERIFY(frame);
    QCOMPARE(frame->isVisible(), width > 0);
    // The 46x40 button minus one pixel on each side gives the 44x38 frame at (1, 1).
    QCOMPARE(frame->mapRectToItem(item, QRectF(0, 0, frame->width(), frame->height())), QRectF(1, 1, 44, 38));
    // The border width stays 1 even when hidden, so visibility alone switches the frame on and
    // off.
    QCOMPARE(readPath(frame, QStringLiteral("border.width")).toInt(), 1);
    if (width)
        QCOMPARE(colorOf(frame, "border.color"), token(colour));
}

void tst_WindowFrame::updateAndReportButtons()
{
    // In QML the \n escape becomes a line break, so the hint text holds two lines and one newline
    // character.
    QQuickWindow *window = createWindow("reportButtonVisible: true; updateButtonVisible: true; updateKind: \"core\"; "
                                        "updateHint: \"Core update available: A 1\\nCore update available: B 2\"");
    QVERIFY(window);
    QQuickItem *update = named(QStringLiteral("titleUpdateButton"));
    QQuickItem *report = named(QStringLiteral("bugReportButton"));
    // Right to left the bar holds close, maximize, minimize, report and update, each 46 wide:
    // update starts at 800 - 230 = 570 and report at 800 - 184 = 616.
    QCOMPARE(update->mapToScene(QPointF()).x(), 800.0 - 5 * 46);
    QCOMPARE(report->mapToScene(QPointF()).x(), 800.0 - 4 * 46);
    QCOMPARE(named(QStringLiteral("closeWindowButton"))->mapToScene(QPointF()).x(), 800.0 - 46);
    QCOMPARE(readPath(update, QStringLiteral("Accessible.name")).toString(), QStringLiteral("Updates available"));
    QCOMPARE(readPath(report, QStringLiteral("Accessible.name")).toString(), QStringLiteral("Report a problem"));

    // The update icon is coloured by kind in every state.
    QQuickItem *updateIcon = update->property("contentItem").value<QQuickItem *>()->childItems().value(0);
    QCOMPARE(colorOf(updateIcon, "color"), token("updateCore"));
    // Hovering leaves the kind colour unchanged, while switching updateKind to app moves it to the
    // success token.
    hover(update);
    QCOMPARE(colorOf(updateIcon, "color"), token("updateCore"));
    window->setProperty("updateKind", QStringLiteral("app"));
    QCOMPARE(colorOf(updateIcon, "color"), token("success"));

    QObject *hint = findByName(update, QStringLiteral("titleUpdateHint"));
    QVERIFY(hint);
    // The hint opens only after the pointer rests on the button; up to three seconds are allowed
    // for that delay.
    QTRY_VERIFY_WITH_TIMEOUT(hint->property("opened").toBool(), 3000);
    // The hint sits 6 pixels below the 40-pixel bar.
    QCOMPARE(hint->property("y").toReal(), 40.0 + 6);
    QCOMPARE(hint->property("text").toString().count(QLatin1Char('\n')), 1);
    // Pressing hides the hint at once, and the release completes a click that raises
    // updateRequested, counted by the window.
    press(update);
    QVERIFY(!hint->property("visible").toBool());
    release(update);
    QCOMPARE(window->property("updates").toInt(), 1);

    // With an empty hint text, hovering again must not show the hint even after 800 ms; moving
    // away first makes the next hover a fresh entry.
    window->setProperty("updateHint", QString());
    moveAway(window);
    hover(update);
    QTest::qWait(800);
    QVERIFY(!hint->property("visible").toBool());

    QQuickItem *reportIcon = report->property("contentItem").value<QQuickItem *>()->childItems().value(0);
    // Unlike the update icon, the report icon switches from muted to accent on hover.
    QCOMPARE(colorOf(reportIcon, "color"), token("textMuted"));
    hover(report);
    QCOMPARE(colorOf(reportIcon, "color"), token("accent"));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, report->mapToScene(QPointF(23, 20)).toPoint());
    QCOMPARE(window->property("reports").toInt(), 1);
    // The click raises reportRequested only and leaves the window unmaximised.
    QCOMPARE(window->visibility(), QWindow::Windowed);

    // Hidden buttons take no room: the window buttons move to the right end.
    window->setProperty("updateButtonVisible", false);
    // Hiding the update button, which sits left of report, does not shift the report button.
    QCOMPARE(report->mapToScene(QPointF()).x(), 800.0 - 4 * 46);
    window->setProperty("reportButtonVisible", false);
    // With both extra buttons hidden, minimize is the leftmost window button at 800 - 138 = 662.
    QCOMPARE(named(QStringLiteral("minimizeWindowButton"))->mapToScene(QPointF()).x(), 800.0 - 3 * 46);
}

void tst_WindowFrame::dragStartsSystemMoveBeyondThreePixels_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("moves");
    // (-3, 3) is more than 4 pixels long yet must not start a move, so the threshold is checked on
    // each axis, not on the distance.
    QTest::newRow("three across") << QPoint(3, 0) << 0;
    QTest::newRow("three both ways") << QPoint(-3, 3) << 0;
    // One pixel past three on either axis starts exactly one system move.
    QTest::newRow("four across") << QPoint(4, 0) << 1;
    QTest::newRow("four down") << QPoint(0, 4) << 1;
    // Even a long drag starts only one move.
    QTest::newRow("far") << QPoint(40, 10) << 1;
}

void tst_WindowFrame::dragStartsSystemMoveBeyondThreePixels()
{
    QFETCH(QPoint, offset);
    QFETCH(int, moves);
    // A stand-in window records the window operations the bar asks for.
    m_kit = std::make_unique<KitFixture>();
    // The bar is bound to a QtObject exposing the window members it uses, so system move and
    // maximise calls are counted instead of acting on a real window.
    QObject *root = m_kit->create(R"(
        import QtQuick
        import Orvanel
        Item {
            width: 600; height: 100
            property alias fake: fake
            QtObject {
                id: fake
                property string title: "Stand-in"
                property int visibility: Window.Windowed
                property bool active: true
                property font font: Qt.font({ family: "Noto Sans" })
                property int moves: 0
                property int maximizes: 0
                function startSystemMove() { moves++; return true }
                function showMaximized() { maximizes++; visibility = Window.Maximized }
                function showNormal() { visibility = Window.Windowed }
            }
            WindowTitleBar { objectName: "bar"; width: 600; targetWindow: fake }
        }
    )", QSize(600, 100));
    QVERIFY(root);
    QObject *fake = root->property("fake").value<QObject *>();
    QQuickItem *titleBar = itemByName(root, QStringLiteral("bar"));
    // The press lands at mid height of the 40-pixel bar, well left of the right-hand buttons.
    const QPoint start = titleBar->mapToScene(QPointF(100, 20)).toPoint();
    QTest::mousePress(m_kit->window(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(m_kit->window(), start + offset);
    // A second move to the same point checks that a drag already handed to the system starts no
    // further move, so moves stays at most 1.
    QTest::mouseMove(m_kit->window(), start + offset);
    QCOMPARE(fake->property("moves").toInt(), moves);
    QTest::mouseRelease(m_kit->window(), Qt::LeftButton, Qt::NoModifier, start + offset);
    // A press, move and release is no double click, so a drag never maximises the window.
    QCOMPARE(fake->property("maximizes").toInt(), 0);
}

void tst_WindowFrame::doubleClickTogglesMaximised()
{
    QQuickWindow *window = createWindow();
    QVERIFY(window);
    const QPoint onTitle = named(QStringLiteral("windowTitlePrimary"))->mapToScene(QPointF(5, 5)).toPoint();
    // A double click on the title text and one on an empty part of the bar both toggle
    // maximisation.
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, onTitle);
    QTRY_COMPARE(window->visibility(), QWindow::Maximized);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    QTRY_COMPARE(window->visibility(), QWindow::Windowed);
    // A double click on a button does not reach the bar.
    QQuickItem *minimize = named(QStringLiteral("minimizeWindowButton"));
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, minimize->mapToScene(QPointF(23, 20)).toPoint());
    // A short wait gives any stray toggle time to arrive before checking that none did.
    QTest::qWait(50);
    QVERIFY(window->visibility() != QWindow::Maximized);
}

void tst_WindowFrame::titleFonts()
{
    QQuickWindow *window = createWindow();
    QVERIFY(window);
    QQuickItem *title = named(QStringLiteral("windowTitlePrimary"));
    // Size and weight are fixed whether or not the bundled fonts load.
    QCOMPARE(readPath(title, QStringLiteral("font.pixelSize")).toInt(), 14);
    QCOMPARE(readPath(title, QStringLiteral("font.weight")).toInt(), int(QFont::Medium));
    // The font files are optional resources, so the test checks whichever behaviour their presence
    // implies.
    if (QFile::exists(QStringLiteral(":/fonts/IBMPlexSans-Regular.ttf"))
        && QFile::exists(QStringLiteral(":/fonts/IBMPlexSans-Medium.ttf"))) {
        // Font loading is asynchronous, so the test polls titleFontsReady before reading the
        // family.
        QTRY_VERIFY(bar()->property("titleFontsReady").toBool());
        QVERIFY(readPath(title, QStringLiteral("font.family")).toString().contains(QLatin1String("IBM Plex Sans")));
    } else {
        // Without the fonts the bar keeps the window's family and works the same.
        QCOMPARE(bar()->property("titleFontsReady").toBool(), false);
        QCOMPARE(readPath(title, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    }
}

// QTEST_MAIN builds the application and runs each private slot in turn; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_WindowFrame)
#include "tst_windowframe.moc"
