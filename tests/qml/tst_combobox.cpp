/*
 * Tests AppComboBox by building one fresh combo per test inside a KitFixture and reading
 * properties back from the live QML objects. createCombo writes the QML source text, with an
 * `activations` counter that the combo's onActivated handler increments. openPopup opens the popup
 * and returns its list view, which the popup, row, look and recolouring tests need before they
 * inspect rows. After each test, cleanup fails it on any warning the fixture did not expect, then
 * destroys the fixture, so no engine, window or theme state carries into the next test. The sizes
 * checked here come from fixed numbers: a 35-high box, rows 34 apart and a popup 200 wide.
 */
#include "kitfixture.h"

#include <QSignalSpy>
#include <QTest>

// AppComboBox: its own popup (height formula, scroll bar, row names and looks), labels through
// I18n.option over three kinds of model, focus decoration and the template's choosing.
class tst_ComboBox : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it constructs the application object, so the kit's
    // process-wide setup runs first.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void popupHeight_data();
    void popupHeight();
    void rowsAreNamedAndLaidOut();
    void labels_data();
    void labels();
    void implicitWidth();
    void choosingARow();
    void rowLooks();
    void highlightKeepsRowObjects();
    void closedBoxLooks_data();
    void closedBoxLooks();
    void wheelDoesNotChoose();
    void schemeSwitchRecoloursOpenPopup();

private:
    // The two byte arrays are spliced straight into QML source, so each must be valid QML. Returns
    // null if the component fails to load.
    QQuickItem *createCombo(const QByteArray &properties, QSize window = QSize(400, 600), const QByteArray &extra = {});
    QQuickItem *openPopup();
    // Looks the token up by its Latin-1 name in the Theme singleton, so expected colours follow
    // whichever scheme is active when it is called.
    QColor token(const QString &name) { return themeColor(m_kit->singleton("Theme"), name.toLatin1()); }
    // Owns the engine and the window; resetting it destroys m_root and m_combo, so those two
    // pointers are only usable while it lives.
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_root = nullptr;
    QQuickItem *m_combo = nullptr;
};

// Qt Test runs this after every test function and after every data row. The warning check must
// come before the reset, because warnings raised while the test's own objects are torn down would
// otherwise go unseen.
void tst_ComboBox::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

QQuickItem *tst_ComboBox::createCombo(const QByteArray &properties, QSize window, const QByteArray &extra)
{
    // Replaces any earlier fixture, so a second call in one test, as in closedBoxLooks, starts
    // from a new engine and window.
    m_kit = std::make_unique<KitFixture>();
    // `properties` goes inside the AppComboBox braces, after the fixed x 10, y 5 and width 200.
    // `extra` goes as a sibling in the root Item, for example a ListModel the combo can name by
    // id.
    m_root = m_kit->create("import QtQuick\nimport Orvanel\nItem {\n    anchors.fill: parent\n"
                           "    property alias combo: combo\n    property int activations: 0\n" + extra + "\n"
                           "    AppComboBox { id: combo; objectName: \"picker\"; x: 10; y: 5; width: 200;"
                           " onActivated: parent.activations++; " + properties + " }\n}", window);
    m_combo = m_root ? m_root->property("combo").value<QQuickItem *>() : nullptr;
    return m_combo;
}

QQuickItem *tst_ComboBox::openPopup()
{
    QObject *popup = m_combo->property("popup").value<QObject *>();
    // open() is invoked through the meta-object because the popup is reached only as a QObject
    // property.
    QMetaObject::invokeMethod(popup, "open");
    // Waits for `opened` rather than `visible`, so the geometry read afterwards is the settled
    // one. Returns null if the default qWaitFor timeout passes first.
    if (!QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }))
        return nullptr;
    // The list is found by name, "picker" from createCombo plus the ":popupList" ending, searched
    // from the window's content item.
    return itemByName(m_kit->window()->contentItem(), QStringLiteral("picker:popupList"));
}

void tst_ComboBox::popupHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<bool>("scrollBar");
    // Popup height, list content height and scroll bar follow from the row count. An empty model
    // still gives 10. Three rows give a content height of 3 × 34 − 2 = 100, and the popup is 110.
    // Eight rows give 270 and 280. Nine rows would give 304 + 10, so the popup stops at 300 and
    // the scroll bar appears.
    QTest::newRow("empty model") << 0 << 600 << 10.0 << false;
    QTest::newRow("three rows") << 3 << 600 << 110.0 << false;
    QTest::newRow("eight rows fit") << 8 << 600 << 280.0 << false;
    QTest::newRow("nine rows cap at 300") << 9 << 600 << 300.0 << true;
    QTest::newRow("twenty rows") << 20 << 600 << 300.0 << true;
    // A short window lowers the height below the 300 cap. In the 50-high window a single row no
    // longer fits, so the scroll bar shows.
    QTest::newRow("window 200 high") << 20 << 200 << 184.0 << true;
    QTest::newRow("window 50 high, one row cut to 40") << 1 << 50 << 40.0 << true;
}

void tst_ComboBox::popupHeight()
{
    QFETCH(int, rows);
    QFETCH(int, windowHeight);
    QFETCH(qreal, height);
    QFETCH(bool, scrollBar);
    QVERIFY(createCombo("model: " + QByteArray::number(rows), QSize(400, windowHeight)));
    QQuickItem *list = openPopup();
    QVERIFY(list);
    QObject *popup = m_combo->property("popup").value<QObject *>();
    QCOMPARE(popup->property("height").toReal(), height);
    // In a short window the popup is moved to stay inside it; otherwise it opens 4 below the box.
    if (windowHeight >= 400)
        QCOMPARE(popup->property("y").toReal(), 35.0 + 4);
    // The popup is as wide as the 200-wide box.
    QCOMPARE(popup->property("width").toReal(), 200.0);
    // The zero-row case is handled separately because the formula would give −2.
    QCOMPARE(list->property("contentHeight").toReal(), rows ? rows * 34.0 - 2 : 0.0);
    // The scroll bar exists whatever the row count; only its visibility changes, and it stays 6
    // wide.
    QQuickItem *bar = childOfClass(list, "QQuickScrollBar");
    QVERIFY(bar);
    QCOMPARE(bar->isVisible(), scrollBar);
    QCOMPARE(bar->implicitWidth(), 6.0);
}

void tst_ComboBox::rowsAreNamedAndLaidOut()
{
    QVERIFY(createCombo("model: [\"fit\", \"stretch\", \"original\"]"));
    QQuickItem *list = openPopup();
    QVERIFY(list);
    QCOMPARE(list->property("count").toInt(), 3);
    auto *content = list->property("contentItem").value<QQuickItem *>();
    for (int i = 0; i < 3; ++i) {
        QQuickItem *row = itemByName(list, QStringLiteral("picker:option:%1").arg(i));
        QVERIFY(row);
        // Rows are direct children of the list's contentItem, each as wide as the list and 32
        // high.
        QCOMPARE(row->parentItem(), content);
        QCOMPARE(row->width(), list->width());
        QCOMPARE(row->height(), 32.0);
        QCOMPARE(row->opacity(), 1.0);
        QVERIFY(row->isVisible());
        QVERIFY(!row->property("text").toString().isEmpty());
    }
    // Without an object name the endings stand alone.
    m_combo->setObjectName(QString());
    // The names are bound to the combo's objectName, so clearing it renames the open list and its
    // rows at once.
    QCOMPARE(list->objectName(), QStringLiteral(":popupList"));
    QVERIFY(itemByName(list, QStringLiteral(":option:0")));
}

void tst_ComboBox::labels_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("currentText");

    // For plain strings, displayText is the translated label of the current entry, while
    // currentText keeps the raw model string.
    QTest::newRow("plain strings") << QByteArray("model: [\"system\", \"english\", \"chinese-simplified\"]; currentIndex: 2")
                                   << QByteArray()
                                   << QStringList{QStringLiteral("Follow system"), QStringLiteral("English"), QStringLiteral("简体中文")}
                                   << QStringLiteral("简体中文") << QStringLiteral("chinese-simplified");
    // With textRole, a "label" field is translated ("Graphite", "auto"), and a record without one
    // gives an empty row text. currentIndex defaults to 0, so the first record supplies both
    // texts.
    QTest::newRow("records with textRole")
        << QByteArray("textRole: \"label\"; valueRole: \"value\"; model: [{label: \"Graphite\", value: 1}, "
                      "{label: \"auto\", value: 2}, {value: 3}]")
        << QByteArray()
        << QStringList{QStringLiteral("orvanel - dark"), QStringLiteral("Automatic"), QString()}
        << QStringLiteral("orvanel - dark") << QStringLiteral("Graphite");
    // The ListModel comes in through `extra`, so `model: systems` can refer to it by id. "gun"
    // becomes "Light gun", while "IGS PC" is left as it is.
    QTest::newRow("item model with roles")
        << QByteArray("textRole: \"name\"; valueRole: \"systemId\"; model: systems; currentIndex: 1")
        << QByteArray("ListModel { id: systems; ListElement { name: \"gun\"; systemId: \"a\" } "
                      "ListElement { name: \"IGS PC\"; systemId: \"igspc\" } }")
        << QStringList{QStringLiteral("Light gun"), QStringLiteral("IGS PC")} << QStringLiteral("IGS PC")
        << QStringLiteral("IGS PC");
}

void tst_ComboBox::labels()
{
    QFETCH(QByteArray, properties);
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, rows);
    QFETCH(QString, display);
    QFETCH(QString, currentText);
    QVERIFY(createCombo(properties, QSize(400, 600), extra));
    QCOMPARE(m_combo->property("displayText").toString(), display);
    QCOMPARE(m_combo->property("currentText").toString(), currentText);
    QQuickItem *list = openPopup();
    QVERIFY(list);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(itemByName(list, QStringLiteral("picker:option:%1").arg(i))->property("text").toString(), rows.at(i));
}

void tst_ComboBox::implicitWidth()
{
    QVERIFY(createCombo("model: [\"fit\"]"));
    // createCombo sets width 200; resetting it lets the implicit width be checked against the
    // box's own rules.
    m_combo->resetWidth();
    // With short text the box keeps a 120 minimum width and a 35 height.
    QCOMPARE(m_combo->implicitWidth(), 120.0);
    QCOMPARE(m_combo->implicitHeight(), 35.0);
    m_combo->setProperty("model", QStringList{QStringLiteral("A rather long choice that needs more than the minimum width")});
    auto *content = m_combo->property("contentItem").value<QQuickItem *>();
    QVERIFY(content->implicitWidth() > 100);
    // Once the label needs more room, the width follows the content plus 40, so the 120 minimum no
    // longer applies.
    QCOMPARE(m_combo->implicitWidth(), content->implicitWidth() + 40);
}

void tst_ComboBox::choosingARow()
{
    QVERIFY(createCombo("model: [\"low\", \"balanced\", \"safe\"]"));
    QQuickItem *list = openPopup();
    QVERIFY(list);
    QQuickItem *row = itemByName(list, QStringLiteral("picker:option:2"));
    // The pointer is moved onto the row before clicking, so the row is highlighted first, as a
    // real click would leave it.
    hover(row);
    // (20, 16) lies inside the 32-high row, near its vertical middle.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(20, 16)).toPoint());
    QCOMPARE(m_combo->property("currentIndex").toInt(), 2);
    // currentValue stays the raw model string, while displayText shows its translation.
    QCOMPARE(m_combo->property("currentValue").toString(), QStringLiteral("safe"));
    QCOMPARE(m_combo->property("displayText").toString(), QStringLiteral("Stable"));
    // The click must emit activated exactly once; the QML handler counts it in `activations`.
    QCOMPARE(m_root->property("activations").toInt(), 1);
    // The popup may animate its closing, so visibility is polled.
    QTRY_VERIFY(!m_combo->property("popup").value<QObject *>()->property("visible").toBool());
}

void tst_ComboBox::rowLooks()
{
    QVERIFY(createCombo("model: [\"low\", \"balanced\", \"safe\"]; currentIndex: 1"));
    QQuickItem *list = openPopup();
    QVERIFY(list);
    const auto row = [&](int i) { return itemByName(list, QStringLiteral("picker:option:%1").arg(i)); };
    // Opening highlights the current row.
    QCOMPARE(m_combo->property("highlightedIndex").toInt(), 1);
    // Only the highlighted row takes the selection colour; the rest use the panel colour.
    QCOMPARE(colorOf(row(1), "background.color"), token("selection"));
    QCOMPARE(colorOf(row(0), "background.color"), token("panel"));
    // Bold marks the current row, separate from the highlight, as the hover check below shows.
    QCOMPARE(readPath(row(1), QStringLiteral("contentItem.font.weight")).toInt(), int(QFont::DemiBold));
    QCOMPARE(readPath(row(0), QStringLiteral("contentItem.font.weight")).toInt(), int(QFont::Normal));
    QCOMPARE(colorOf(row(0), "contentItem.color"), token("text"));
    QCOMPARE(readPath(row(0), QStringLiteral("background.radius")).toReal(), 4.0);
    QObject *frame = m_combo->property("popup").value<QObject *>()->property("background").value<QObject *>();
    QCOMPARE(colorOf(frame, "color"), token("panel"));
    QCOMPARE(colorOf(frame, "border.color"), token("border"));
    // The pointer over a row highlights it (the template's choice); the current row stays bold.
    hover(row(2));
    // Hovering moves only highlightedIndex; currentIndex stays 1, so row 1 keeps its weight and
    // loses its fill.
    QCOMPARE(m_combo->property("highlightedIndex").toInt(), 2);
    QCOMPARE(colorOf(row(2), "background.color"), token("selection"));
    QCOMPARE(colorOf(row(1), "background.color"), token("panel"));
    QCOMPARE(readPath(row(1), QStringLiteral("contentItem.font.weight")).toInt(), int(QFont::DemiBold));
}

void tst_ComboBox::highlightKeepsRowObjects()
{
    QVERIFY(createCombo("model: 5"));
    // A tab-reason focus gives the combo the keyboard, so the Down keys sent to the window reach
    // it.
    m_combo->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem *list = openPopup();
    QVERIFY(list);
    QQuickItem *first = nullptr;
    // itemAtIndex returns the delegate object itself, so comparing pointers after the keys shows
    // whether the rows were rebuilt.
    QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0)));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(m_kit->window(), Qt::Key_Down);
    // Down keys move both the combo's highlight and the list's currentIndex, but they leave the
    // popup open without choosing.
    QCOMPARE(m_combo->property("highlightedIndex").toInt(), 3);
    QCOMPARE(list->property("currentIndex").toInt(), 3);
    QQuickItem *again = nullptr;
    QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, again), Q_ARG(int, 0)));
    // The same row object must survive three moves of the highlight.
    QCOMPARE(again, first);
    QVERIFY(m_combo->property("popup").value<QObject *>()->property("visible").toBool());
}

void tst_ComboBox::closedBoxLooks_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("reason"); // -1: no focus
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("border");
    QTest::addColumn<int>("borderWidth");
    QTest::addColumn<QString>("ink");
    // Each row gives a pointer state and a focus reason, then the token names expected for fill,
    // border and text, plus the border width. The accent border, 2 wide, appears only for keyboard
    // focus without hover. Mouse focus shows no ring, and hovering replaces the ring with the
    // hover fill.
    QTest::newRow("rest") << QStringLiteral("rest") << -1 << QStringLiteral("panel") << QStringLiteral("border") << 1
                          << QStringLiteral("text");
    QTest::newRow("hovered") << QStringLiteral("hovered") << -1 << QStringLiteral("hover") << QStringLiteral("border")
                             << 1 << QStringLiteral("text");
    QTest::newRow("disabled") << QStringLiteral("disabled") << -1 << QStringLiteral("panel") << QStringLiteral("border")
                              << 1 << QStringLiteral("textFaint");
    QTest::newRow("tab focus") << QStringLiteral("rest") << int(Qt::TabFocusReason) << QStringLiteral("panel")
                               << QStringLiteral("accent") << 2 << QStringLiteral("text");
    QTest::newRow("click focus") << QStringLiteral("rest") << int(Qt::MouseFocusReason) << QStringLiteral("panel")
                                 << QStringLiteral("border") << 1 << QStringLiteral("text");
    QTest::newRow("tab focus, hovered") << QStringLiteral("hovered") << int(Qt::TabFocusReason) << QStringLiteral("hover")
                                        << QStringLiteral("border") << 1 << QStringLiteral("text");
}

void tst_ComboBox::closedBoxLooks()
{
    QFETCH(QString, state);
    QFETCH(int, reason);
    QFETCH(QString, fill);
    QFETCH(QString, border);
    QFETCH(int, borderWidth);
    QFETCH(QString, ink);
    // Both schemes are checked because a look taken from the wrong token can still match in one
    // scheme. Every pass builds a fresh combo.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QVERIFY(createCombo("model: [\"fit\", \"stretch\"]"));
        // Setting the theme before reading token() makes the expected colours those of this
        // scheme.
        m_kit->settings().setTheme(scheme);
        QVERIFY(applyPointerState(m_combo, state));
        if (reason >= 0) {
            // Keyboard navigation is switched on before focusing; the tab-focus row depends on it.
            m_kit->setKeyboardNavigation(true);
            m_combo->forceActiveFocus(Qt::FocusReason(reason));
        }
        QObject *background = m_combo->property("background").value<QObject *>();
        QCOMPARE(colorOf(background, "color"), token(fill));
        QCOMPARE(colorOf(background, "border.color"), token(border));
        QCOMPARE(readPath(background, QStringLiteral("border.width")).toInt(), borderWidth);
        QCOMPARE(colorOf(m_combo, "contentItem.color"), token(ink));
        QCOMPARE(colorOf(m_combo, "indicator.color"), token("textMuted"));
        // The indicator glyph and its muted colour do not change with state.
        QCOMPARE(readPath(m_combo, QStringLiteral("indicator.text")).toString(), QStringLiteral("\u2304"));
        // The indicator sits 23 in from the right edge of the 200-wide box.
        QCOMPARE(readPath(m_combo, QStringLiteral("indicator.x")).toReal(), 200.0 - 23);
        // Undoes the pointer state before the next pass builds a new combo.
        endPointerState(m_combo, state);
    }
}

void tst_ComboBox::wheelDoesNotChoose()
{
    QVERIFY(createCombo("model: [\"fit\", \"stretch\", \"original\"]"));
    // Scene point over the box's middle: the box is 35 high and sits at (10, 5) in the root.
    const QPointF centre = m_combo->mapToScene(QPointF(50, 17));
    QWheelEvent wheel(centre, m_kit->window()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // One wheel notch down (angle delta −120), sent to the window so that normal event delivery
    // finds the box under the point.
    QCoreApplication::sendEvent(m_kit->window(), &wheel);
    // Neither the index nor the activation count may change from a wheel over a closed box.
    QCOMPARE(m_combo->property("currentIndex").toInt(), 0);
    QCOMPARE(m_root->property("activations").toInt(), 0);
}

void tst_ComboBox::schemeSwitchRecoloursOpenPopup()
{
    QVERIFY(createCombo("model: [\"fit\", \"stretch\", \"original\"]"));
    QQuickItem *list = openPopup();
    QVERIFY(list);
    QObject *popup = m_combo->property("popup").value<QObject *>();
    QObject *frame = popup->property("background").value<QObject *>();
    // The row is taken before the switch, so the pointer comparison below shows it was recoloured
    // in place, not recreated.
    QQuickItem *row = itemByName(list, QStringLiteral("picker:option:2"));
    m_kit->settings().setTheme(QStringLiteral("Graphite"));
    QVERIFY(popup->property("visible").toBool());
    // The expected colours are fixed literals rather than token() calls, so the check does not
    // depend on the Theme singleton having switched.
    QCOMPARE(colorOf(frame, "color"), QColor("#1D293A"));
    QCOMPARE(colorOf(frame, "border.color"), QColor("#3B4C63"));
    QCOMPARE(itemByName(list, QStringLiteral("picker:option:2")), row);
    // Row 2 is neither current nor highlighted, so its fill matches the frame's panel colour.
    QCOMPARE(colorOf(row, "background.color"), QColor("#1D293A"));
    QCOMPARE(colorOf(row, "contentItem.color"), QColor("#E8EEF7"));
}

QTEST_MAIN(tst_ComboBox)
#include "tst_combobox.moc"
