/*
 * Checks the style's ToolTip as used by plain QtQuick.Controls QML, with no Orvanel import in the
 * test scenes. Each test makes its own KitFixture, and cleanup fails on unexpected QML warnings
 * before destroying it. geometry opens a tip on an anchor item and derives its expected width,
 * position and height from the content item's measured size. look checks fixed timing, close
 * policy, colours, text format and padding. The last test covers a tip with no item parent.
 */
#include "kitfixture.h"

#include <QTest>

// The ToolTip of the style "OrvanelStyle": size, wrapping, placement and the same look in both
// colour schemes.
class tst_ToolTipStyle : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void geometry_data();
    void geometry();
    void look();
    void withoutParentSitsAtZero();

private:
    std::unique_ptr<KitFixture> m_kit;
};

void tst_ToolTipStyle::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

// 100 and 101 give an even and an odd difference against the tip width, which exercises the
// rounding in the centring. Forty repeated words exceed the width cap and must wrap. An embedded
// line feed must give exactly two lines.
void tst_ToolTipStyle::geometry_data()
{
    QTest::addColumn<qreal>("parentWidth");
    QTest::addColumn<QString>("text");
    QTest::newRow("short text over a wide item") << 100.0 << QStringLiteral("Close");
    QTest::newRow("odd difference") << 101.0 << QStringLiteral("Close");
    QTest::newRow("long text wraps") << 100.0 << QString(QStringLiteral("word ")).repeated(40).trimmed();
    QTest::newRow("line feed is a line break") << 100.0 << QStringLiteral("first\nsecond");
}

void tst_ToolTipStyle::geometry()
{
    QFETCH(qreal, parentWidth);
    QFETCH(QString, text);
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create("import QtQuick\nimport QtQuick.Controls\nItem {\n width: 600; height: 300\n"
                                  " property alias tip: tip\n property alias anchorItem: anchorItem\n"
                                  " Item { id: anchorItem; x: 250; y: 150; width: " + QByteArray::number(parentWidth)
                                  + "; height: 30\n  ToolTip { id: tip } }\n}", QSize(600, 300));
    QVERIFY(root);
    QObject *tip = root->property("tip").value<QObject *>();
    // Passes when the tip's class is a QML-derived ToolTip type or its direct superclass has
    // ToolTip in its name, confirming a ToolTip was created.
    QVERIFY(QString::fromLatin1(tip->metaObject()->className()).startsWith(QLatin1String("ToolTip_QMLTYPE"))
            || QString::fromLatin1(tip->metaObject()->superClass()->className()).contains(QLatin1String("ToolTip")));
    tip->setProperty("text", text);
    QMetaObject::invokeMethod(tip, "open");
    // Opening does not complete synchronously, so the test waits for "opened" before measuring.
    QTRY_VERIFY(tip->property("opened").toBool());
    auto *content = tip->property("contentItem").value<QQuickItem *>();
    const qreal natural = content->implicitWidth();
    const qreal width = tip->property("width").toReal();
    // The width is the text's natural width plus 20, capped at 360; e.g. a natural width of 40
    // gives 60, and 500 gives 360.
    QCOMPARE(width, std::min(360.0, natural + 20));
    // x is relative to the anchor, centred and rounded half up: with parent 101 and width 60, (101
    // - 60) / 2 + 0.5 = 21 after floor.
    QCOMPARE(tip->property("x").toReal(), std::floor((parentWidth - width) / 2 + 0.5));
    // The tip sits above its parent, with a 6-pixel gap between its bottom and the parent's top.
    QCOMPARE(tip->property("y").toReal(), -tip->property("implicitHeight").toReal() - 6);
    // The height is the content height plus 16 of vertical padding.
    QCOMPARE(tip->property("height").toReal(), content->height() + 16);
    // Wrapping is required only when the cap actually cut the natural width.
    if (natural + 20 > 360)
        QVERIFY(content->property("lineCount").toInt() >= 2);
    if (text.contains(QLatin1Char('\n')))
        QCOMPARE(content->property("lineCount").toInt(), 2);
}

void tst_ToolTipStyle::look()
{
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create(R"(
        import QtQuick
        import QtQuick.Controls
        Item {
            width: 300; height: 200
            property alias tip: tip
            Item { x: 50; y: 100; width: 80; height: 20; ToolTip { id: tip; text: "<b>markup</b>" } }
        }
    )");
    QVERIFY(root);
    QObject *tip = root->property("tip").value<QObject *>();
    // A timeout of -1 means the tip does not hide by itself after a time.
    QCOMPARE(tip->property("delay").toInt(), 550);
    QCOMPARE(tip->property("timeout").toInt(), -1);
    QCOMPARE(tip->property("closePolicy").toInt(), 0x10 | 0x2 | 0x8); // Escape, press and release outside parent
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        m_kit->settings().setTheme(scheme);
        // The background is one fixed colour, not a Theme token, so it must be identical in both
        // schemes.
        QCOMPARE(colorOf(tip, "background.color"), QColor(0x22, 0x26, 0x30, 0xE6));
        QCOMPARE(readPath(tip, QStringLiteral("background.radius")).toReal(), 5.0);
        QCOMPARE(colorOf(tip, "contentItem.color"), QColor(Qt::white));
    }
    // With PlainText, the "<b>" in the text is shown literally instead of being rendered as bold.
    QCOMPARE(readPath(tip, QStringLiteral("contentItem.textFormat")).toInt(), int(Qt::PlainText));
    QCOMPARE(readPath(tip, QStringLiteral("contentItem.font.pixelSize")).toInt(), 12);
    QCOMPARE(tip->property("leftPadding").toReal(), 10.0);
    QCOMPARE(tip->property("topPadding").toReal(), 8.0);
}

// Here the ToolTip is the scene root, with no parent item to centre on, so x must stay 0.
void tst_ToolTipStyle::withoutParentSitsAtZero()
{
    m_kit = std::make_unique<KitFixture>();
    QObject *tip = m_kit->create("import QtQuick.Controls\nToolTip { text: \"loose\" }");
    QVERIFY(tip);
    QCOMPARE(tip->property("x").toReal(), 0.0);
}

QTEST_MAIN(tst_ToolTipStyle)
#include "tst_tooltipstyle.moc"
