/*
 * Builds small Orvanel scenes inside a KitFixture and checks two pieces of the input page. The
 * first is a summary card with a title, a plain-text summary and a settings button that emits
 * settingsRequested. The second is a scroll pane whose content width, interactivity and scroll bar
 * follow its size and content height. Each test calls create, which makes a fresh fixture and
 * wraps the given QML in an Item with the needed imports. cleanup then fails the test if that
 * fixture logged unexpected warnings, and frees it.
 */
#include "kitfixture.h"

#include <QSignalSpy>
#include <QTest>

// InputSummaryCard and InputPanelScroll: the card's names, wrapping and settings request; the
// pane's width for content, when its bar shows, and how the bar's thumb looks.
class tst_InputPanels : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void summaryCard_data();
    void summaryCard();
    void longTextsWrap();
    void scrollBar_data();
    void scrollBar();
    void thumbLooks();

private:
    QObject *create(const QByteArray &qml, QSize size = QSize(400, 300));
    // Reads a named colour from the Theme singleton of the current fixture, so it may only be
    // called after create has made one.
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    std::unique_ptr<KitFixture> m_kit;
};

// A test that failed before calling create leaves m_kit empty, because the previous cleanup reset
// it, so the warning check is skipped.
void tst_InputPanels::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

// Each call replaces the previous fixture, so a test calls it once. The object returned is the
// wrapping Item, not the component under test.
QObject *tst_InputPanels::create(const QByteArray &qml, QSize size)
{
    m_kit = std::make_unique<KitFixture>();
    return m_kit->create("import QtQuick\nimport QtQuick.Layouts\nimport Orvanel\nItem {\n" + qml + "\n}", size);
}

void tst_InputPanels::summaryCard_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("summaryName");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("aiming") << QByteArray("objectName: \"inputAimAction\"; settingsObjectName: \"adjustPlayerAim\"")
                            << QStringLiteral("inputAimActionSummary") << QStringLiteral("adjustPlayerAim") << true;
    // With no objectName the summary is named just "Summary" and the button gets an empty name, so
    // both names come from the card's objectName and settingsObjectName.
    QTest::newRow("no names") << QByteArray() << QStringLiteral("Summary") << QString() << true;
    QTest::newRow("disabled") << QByteArray("objectName: \"inputPositionAction\"; settingsObjectName: \"configureHeadPosition\"; "
                                            "settingsEnabled: false")
                              << QStringLiteral("inputPositionActionSummary") << QStringLiteral("configureHeadPosition") << false;
}

void tst_InputPanels::summaryCard()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, summaryName);
    QFETCH(QString, buttonName);
    QFETCH(bool, enabled);
    QObject *root = create("InputSummaryCard { id: card; width: 360; title: \"Aiming\"; summary: \"<b>Mouse</b> aims\"; " + properties
                           + " }");
    QVERIFY(root);
    // The card is the wrapping Item's first child, since the snippet declares nothing else.
    auto *card = qobject_cast<QQuickItem *>(root)->childItems().first();
    QQuickItem *summary = itemByName(card, summaryName);
    QVERIFY(summary);
    QCOMPARE(summary->property("text").toString(), QStringLiteral("<b>Mouse</b> aims"));
    // 0 is Qt::PlainText, so the <b> markup must be shown literally rather than as bold.
    QCOMPARE(summary->property("textFormat").toInt(), 0);
    QCOMPARE(readPath(summary, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    QQuickItem *button = childOfClass(card, "QQuickAbstractButton");
    QVERIFY(button);
    QCOMPARE(button->objectName(), buttonName);
    QCOMPARE(button->property("text").toString(), QStringLiteral("Settings\u2026"));
    // The accessible name joins the card's title and the button text with a middle dot: title
    // "Aiming" gives "Aiming · Settings…".
    QCOMPARE(readPath(button, QStringLiteral("Accessible.name")).toString(), QStringLiteral("Aiming \u00b7 Settings\u2026"));
    QCOMPARE(button->isEnabled(), enabled);
    QSignalSpy requested(card, SIGNAL(settingsRequested()));
    press(button);
    release(button);
    // A disabled button ignores the press and release, so the expected count is 0 instead of 1.
    QCOMPARE(requested.size(), enabled ? 1 : 0);
    // The card's height is its row layout's implicit height plus 24 of padding.
    QCOMPARE(card->implicitHeight(), childOfClass(card, "QQuickRowLayout")->implicitHeight() + 24);
    QCOMPARE(colorOf(card, "color"), token("panel"));
}

void tst_InputPanels::longTextsWrap()
{
    // The title repeats "Aiming " eight times and the summary repeats a sentence six times, far
    // more than a 260-wide card fits on one line.
    QObject *root = create("InputSummaryCard { width: 260; height: implicitHeight; objectName: \"card\"; title: \"" + QByteArray("Aiming ").repeated(8)
                           + "\"; summary: \"" + QByteArray("Mouse aims the gun. ").repeated(6) + "\" }");
    QVERIFY(root);
    QQuickItem *card = itemByName(root, QStringLiteral("card"));
    QQuickItem *summary = itemByName(card, QStringLiteral("cardSummary"));
    QVERIFY(summary->property("lineCount").toInt() > 2);
    QVERIFY(card->implicitHeight() > 100);
    // The long texts must not squeeze the settings button: it keeps its implicit width and stays
    // at the row's right end.
    QQuickItem *button = childOfClass(card, "QQuickAbstractButton");
    QVERIFY(qAbs(button->width() - button->implicitWidth()) <= 1); // the layout rounds to whole pixels
    QVERIFY(qAbs(button->x() + button->width() - (260.0 - 24)) <= 1); // in the row, 12 in from the card's edge
    // The summary's right edge, mapped into the card, must not pass the button's left edge, so the
    // wrapped text never runs under the button.
    QVERIFY(summary->mapToItem(card, QPointF(summary->width(), 0)).x() <= button->x());
}

void tst_InputPanels::scrollBar_data()
{
    QTest::addColumn<int>("paneWidth");
    QTest::addColumn<int>("paneHeight");
    QTest::addColumn<qreal>("contentHeight");
    QTest::addColumn<bool>("scrollEnabled");
    QTest::addColumn<qreal>("availableWidth");
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<qreal>("minimumSize");
    // For a 300 by 320 pane the expected available width is 284, 16 less than the pane's width.
    QTest::newRow("fits") << 300 << 320 << 300.0 << true << 284.0 << false << 0.1;
    // Content one pixel taller than the pane still hides the bar, while 1.5 pixels over shows it,
    // so the bar appears only for more than one pixel of overflow.
    QTest::newRow("one pixel over") << 300 << 320 << 321.0 << true << 284.0 << false << 0.1;
    QTest::newRow("one and a half over") << 300 << 320 << 321.5 << true << 284.0 << true << 0.1;
    QTest::newRow("tall, scrolling off") << 300 << 320 << 2000.0 << false << 284.0 << false << 0.1;
    // At 10 wide the expected available width is 0 rather than a negative value, and minimumSize
    // is 1.0 instead of the 0.1 seen for a 320-high pane.
    QTest::newRow("narrow") << 10 << 20 << 200.0 << true << 0.0 << true << 1.0;
}

void tst_InputPanels::scrollBar()
{
    QFETCH(int, paneWidth);
    QFETCH(int, paneHeight);
    QFETCH(qreal, contentHeight);
    QFETCH(bool, scrollEnabled);
    QFETCH(qreal, availableWidth);
    QFETCH(bool, barShown);
    QFETCH(qreal, minimumSize);
    // The red child is 2000 tall in every row, yet the "fits" row hides the bar, so the pane's own
    // contentHeight decides scrolling, not its child's size.
    QObject *root = create("InputPanelScroll { objectName: \"pane\"; width: " + QByteArray::number(paneWidth) + "; height: "
                           + QByteArray::number(paneHeight) + "; contentHeight: " + QByteArray::number(contentHeight)
                           + "; scrollEnabled: " + (scrollEnabled ? "true" : "false") + "\n"
                           "  Rectangle { width: parent.width; height: 2000; color: \"red\" } }");
    QVERIFY(root);
    QQuickItem *pane = itemByName(root, QStringLiteral("pane"));
    QCOMPARE(pane->property("availableWidth").toReal(), availableWidth);
    QCOMPARE(pane->property("contentWidth").toReal(), availableWidth);
    QCOMPARE(pane->property("interactive").toBool(), scrollEnabled);
    QCOMPARE(pane->property("boundsBehavior").toInt(), 0); // Flickable.StopAtBounds
    QQuickItem *bar = itemByName(root, QStringLiteral("paneScrollBar"));
    QVERIFY(bar);
    QCOMPARE(bar->isVisible(), barShown);
    QCOMPARE(bar->property("policy").toInt(), scrollEnabled ? 0 : 1); // AsNeeded, AlwaysOff
    QCOMPARE(bar->property("minimumSize").toReal(), minimumSize);
    // The bar is 12 wide, spans the pane's full height and sits flush with its right edge.
    QCOMPARE(bar->width(), 12.0);
    QCOMPARE(bar->height(), qreal(paneHeight));
    QCOMPARE(bar->x() + bar->width(), qreal(paneWidth));
    if (!scrollEnabled) {
        // Dragging does not move the content.
        QTest::mousePress(m_kit->window(), Qt::LeftButton, {}, QPoint(100, 250));
        for (int y = 240; y > 40; y -= 20)
            QTest::mouseMove(m_kit->window(), QPoint(100, y));
        QTest::mouseRelease(m_kit->window(), Qt::LeftButton, {}, QPoint(100, 40));
        QCOMPARE(pane->property("contentY").toReal(), 0.0);
    }
}

void tst_InputPanels::thumbLooks()
{
    // 900 of content in a 300-high pane gives a thumb about a third of the bar, starting at the
    // top, so the point (6, 20) lands on it in the middle of the 12-wide bar.
    QObject *root = create("InputPanelScroll { objectName: \"pane\"; width: 300; height: 300; contentHeight: 900\n"
                           "  Rectangle { width: parent.width; height: 900; color: \"transparent\" } }");
    QVERIFY(root);
    QQuickItem *bar = itemByName(root, QStringLiteral("paneScrollBar"));
    QQuickItem *thumb = itemByName(root, QStringLiteral("paneScrollThumb"));
    // QTRY_COMPARE polls until the value matches, which lets width and colour changes animate.
    QTRY_COMPARE(thumb->width(), 4.0);
    QCOMPARE(colorOf(thumb, "color"), token("textFaint"));
    // Hovering widens the thumb from 4 to 6 but keeps its colour; only a press turns it to the
    // accent colour.
    hover(bar, QPointF(6, 20));
    QTRY_COMPARE(thumb->width(), 6.0);
    QCOMPARE(colorOf(thumb, "color"), token("textFaint"));
    press(bar, QPointF(6, 20));
    QTRY_COMPARE(colorOf(thumb, "color"), token("accent"));
    QTRY_COMPARE(thumb->width(), 6.0);
    release(bar, QPointF(6, 20));
    // Moving the pointer off the window ends the hover, and the thumb goes back to 4 wide.
    moveAway(m_kit->window());
    QTRY_COMPARE(thumb->width(), 4.0);
}

QTEST_MAIN(tst_InputPanels)
#include "tst_inputpanels.moc"
