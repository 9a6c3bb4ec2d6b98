/*
 * Checks InputBindingBadge: where its device text, glyph or fallback label and two marks sit, its
 * implicit size, its flags, heights, colours and tooltip, and that random binding records never
 * give a warning or a bad size. Every test goes through create, which makes a new fixture with the
 * controller image provider and a single badge named badge whose extra QML properties are spliced
 * in verbatim. layout compares positions with fixed expected numbers, or with a formula over the
 * label's width and trailingWidth where the label wraps. randomRecords pushes 300 seeded records
 * through one badge and walks every descendant item. cleanup fails the test on any warning the
 * fixture recorded.
 */
#include "kitfixture.h"

#include "controllerart.h"

#include <QDir>
#include <QImage>
#include <QQmlProperty>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

// InputBindingBadge: where the device name, glyph or fallback label and the two marks go inside
// the width the badge is given, what it reports as its natural size, its colours, and that no
// record a core can send makes it warn or lay out with a negative or non-finite size.
class tst_InputBindingBadge : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls a static initMain before it builds the application object, so
    // initKitTestMain runs ahead of it.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void layout_data();
    void layout();
    void flags_data();
    void flags();
    void heights();
    void colours_data();
    void colours();
    void toolTipAndName();
    void randomRecords();

private:
    // Replaces m_kit, so fixture state set before the call, such as a theme, is lost; returns the
    // badge, or null when the QML did not compile.
    QQuickItem *create(const QByteArray &properties, QSize window = QSize(300, 80));
    // Reads a named colour from the current fixture's Theme singleton, so it must be called after
    // create.
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    std::unique_ptr<KitFixture> m_kit;
};

// A long device name (wider than 88 at 11 px), a 26-wide key glyph (Enter), a 24-wide d-pad glyph.
static const QByteArray kLongDevice = "deviceName: \"Wireless Controller Deluxe Edition\"";
// Key glyph for enter with an empty glyphLabel.
static const QByteArray kEnter = "glyphType: \"key\", glyphCode: \"enter\", glyphLabel: \"\"";
// Unlike kEnter it carries no glyphLabel field at all.
static const QByteArray kPad = "glyphType: \"dpad\", glyphCode: \"arrow-up\"";

void tst_InputBindingBadge::cleanup()
{
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

QQuickItem *tst_InputBindingBadge::create(const QByteArray &properties, QSize window)
{
    m_kit = std::make_unique<KitFixture>();
    // The provider is added before the component is created, so glyph pictures requested during
    // creation can resolve.
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    // deviceObjectName and labelObjectName name the badge's inner texts device and label so that
    // itemByName can reach them.
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\nItem {\n  InputBindingBadge { objectName: \"badge\"; "
                                  "deviceObjectName: \"device\"; labelObjectName: \"label\"; "
                                  + properties + " } }",
                                  window);
    // Returns null rather than searching when creation failed, leaving the caller's QVERIFY to
    // report it.
    return root ? itemByName(root, QStringLiteral("badge")) : nullptr;
}

void tst_InputBindingBadge::layout_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("width"); // -1: left at the implicit width
    // Expected values; -1 where the text's own width decides (checked by formula below).
    QTest::addColumn<qreal>("implicitWidth");
    QTest::addColumn<QRectF>("device"); // empty: hidden
    QTest::addColumn<qreal>("glyphX");
    QTest::addColumn<qreal>("glyphWidth");
    QTest::addColumn<qreal>("arrowX"); // -1: hidden
    QTest::addColumn<qreal>("disconnectedX"); // -1: hidden

    // An x of -1 marks the device text as hidden; layout checks its visibility against x >= 0.
    const QRectF none(-1, 0, 0, 0);
    // Trace: the device text spans 6 to 94, a 6 gap puts the glyph at 100, the glyph ends at 126,
    // the 3 gap puts the arrow at 129, and 126 + 17 trailingWidth + 6 inset gives the implicit
    // 149.
    QTest::newRow("full badge") << QByteArray("binding: ({ " + kLongDevice + ", " + kEnter + ", directional: true })") << -1
                                << 149.0 << QRectF(6, 0, 88, 0) << 100.0 << 26.0 << 129.0 << -1.0;
    // At width 120 the device text gives up the 29 missing pixels (88 to 59), and the glyph and
    // arrow move left by the same 29 to 71 and 100; implicitWidth stays 149.
    QTest::newRow("full badge at 120") << QByteArray("binding: ({ " + kLongDevice + ", " + kEnter + ", directional: true })")
                                       << 120 << 149.0 << QRectF(6, 0, 59, 0) << 71.0 << 26.0 << 100.0 << -1.0;
    // keyboard true hides the device text and backgroundVisible false drops the 6 inset, so the
    // glyph starts at 0.
    QTest::newRow("chip of a key") << QByteArray("backgroundVisible: false; deviceLimit: 112; fontSize: 13; binding: ({ keyboard: true, "
                                                 + kLongDevice + ", " + kEnter + " })")
                                   << -1 << 38.0 << none << 0.0 << 26.0 << -1.0 << -1.0;
    // available false adds the disconnected mark and widens the badge to 50.
    QTest::newRow("disconnected pad") << QByteArray("binding: ({ " + kPad + ", available: false })") << -1 << 50.0 << none << 6.0
                                      << 24.0 << -1.0 << 35.0;
    // virtualWindow suppresses the mark, leaving 6 inset + 24 glyph + 6 inset = 36.
    QTest::newRow("not disconnected in game") << QByteArray("binding: ({ " + kPad + ", available: false, virtualWindow: true })") << -1
                                              << 36.0 << none << 6.0 << 24.0 << -1.0 << -1.0;
    // With no glyph the fallback label fills the middle slot: its room is 100 - 6 - 17 - 6 = 71,
    // and the arrow sits at 100 - 6 - 14 = 80, inside the right inset.
    QTest::newRow("long label wraps, arrow inside")
        << QByteArray("fallbackLabel: \"Analog throttle axis with reversal and dead zone\"; binding: ({ directional: true })") << 100
        << -1.0 << none << 6.0 << 71.0 << 80.0 << -1.0;
    // At width 0 the device text collapses to 0, so the glyph sits at 6 + 0 + 6 = 12 and the arrow
    // at 12 + 26 + 3 = 41; the mark's -15 is a real position, not the -1 hidden marker, and
    // implicitWidth is 14 more than the full badge's.
    QTest::newRow("width zero") << QByteArray("binding: ({ " + kLongDevice + ", " + kEnter + ", directional: true, available: false })")
                                << 0 << 163.0 << QRectF(6, 0, 0, 0) << 12.0 << 26.0 << 41.0 << -15.0;
}

void tst_InputBindingBadge::layout()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, width);
    QFETCH(qreal, implicitWidth);
    QFETCH(QRectF, device);
    QFETCH(qreal, glyphX);
    QFETCH(qreal, glyphWidth);
    QFETCH(qreal, arrowX);
    QFETCH(qreal, disconnectedX);
    QQuickItem *badge = create(properties);
    QVERIFY(badge);
    QQuickItem *label = itemByName(badge, QStringLiteral("label"));
    // A negative expectation switches to the formula: 12 for the two 6 insets, plus the label's
    // unwrapped width, plus trailingWidth.
    if (implicitWidth >= 0)
        QCOMPARE(badge->implicitWidth(), implicitWidth);
    else // the label's own unwrapped width decides
        QCOMPARE(badge->implicitWidth(), 12 + label->implicitWidth() + badge->property("trailingWidth").toReal());
    if (width >= 0)
        badge->setWidth(width);
    QCOMPARE(badge->width(), width >= 0 ? qreal(width) : badge->implicitWidth());

    QQuickItem *deviceText = itemByName(badge, QStringLiteral("device"));
    QCOMPARE(deviceText->isVisible(), device.x() >= 0);
    if (device.x() >= 0) {
        QCOMPARE(deviceText->x(), device.x());
        QCOMPARE(deviceText->width(), device.width());
        QCOMPARE(deviceText->property("elide").toInt(), int(Qt::ElideRight));
    }
    const bool glyphShown = badge->property("hasGlyph").toBool();
    QQuickItem *middle = label;
    if (glyphShown) {
        // The glyph is told apart from the other children by having an available property; with no
        // glyph the label is the middle item.
        for (QQuickItem *child : badge->childItems()) {
            if (child->property("available").isValid()) // the glyph
                middle = child;
        }
    }
    QCOMPARE(middle->x(), glyphX);
    const qreal inset = badge->property("backgroundVisible").toBool() ? 6 : 0;
    // room is the space right of the middle item after the trailing marks and the right inset,
    // clamped at 0; a shown glyph must shrink to it when it is narrower than glyphWidth.
    const qreal room = std::max<qreal>(0, badge->width() - glyphX - badge->property("trailingWidth").toReal() - inset);
    if (glyphShown)
        QCOMPARE(middle->width(), std::min(glyphWidth, room));
    else
        QVERIFY(label->property("lineCount").toInt() > 1);
    QCOMPARE(badge->property("glyphWidth").toReal(), glyphWidth);

    QQuickItem *arrow = itemByName(badge, QStringLiteral("inputBadgeDirection"));
    QCOMPARE(arrow->isVisible(), arrowX >= 0);
    if (arrowX >= 0) {
        QCOMPARE(arrow->x(), arrowX);
        QCOMPARE(arrow->size(), QSizeF(14, 14));
        // The arrow must end inside the badge unless its x already lies past the edge, as it does
        // at width 0.
        QVERIFY(arrow->x() + arrow->width() <= std::max<qreal>(badge->width(), arrowX + 14));
    }
    QQuickItem *mark = itemByName(badge, QStringLiteral("inputBadgeDisconnected"));
    // Only -1 means hidden, so a negative x such as -15 still expects the mark to show.
    QCOMPARE(mark->isVisible(), disconnectedX != -1);
    if (disconnectedX != -1) {
        QCOMPARE(mark->x(), disconnectedX);
        QCOMPARE(mark->size(), QSizeF(11, 13));
    }
    // Whatever the squeeze, none of the three middle pieces may get a negative width.
    for (QQuickItem *item : {deviceText, label, middle})
        QVERIFY(item->width() >= 0);
}

void tst_InputBindingBadge::flags_data()
{
    // Each record maps to the device text chosen, whether the output arrow and the disconnected
    // mark show, the trailingWidth they reserve, and the arrow's icon name.
    QTest::addColumn<QByteArray>("binding");
    QTest::addColumn<QString>("deviceText");
    QTest::addColumn<bool>("outputDirection");
    QTest::addColumn<bool>("disconnected");
    QTest::addColumn<qreal>("trailingWidth");
    QTest::addColumn<QString>("arrow");

    QTest::newRow("empty record") << QByteArray("{}") << QString() << false << false << 0.0 << QStringLiteral("arrow-right");
    // deviceAlias wins over deviceName and deviceId.
    QTest::newRow("alias first") << QByteArray("{ deviceAlias: \"Pad\", deviceName: \"Name\", deviceId: \"id\" }") << QStringLiteral("Pad")
                                 << false << false << 0.0 << QStringLiteral("arrow-right");
    // An empty alias is passed over, and with no name present the id is shown.
    QTest::newRow("empty alias skipped") << QByteArray("{ deviceAlias: \"\", deviceId: \"usb:1\" }") << QStringLiteral("usb:1") << false
                                         << false << 0.0 << QStringLiteral("arrow-right");
    QTest::newRow("keyboard hides the device") << QByteArray("{ keyboard: true, deviceName: \"Keyboard\" }") << QString() << false
                                               << false << 0.0 << QStringLiteral("arrow-right");
    // output -1 points the arrow left, while 0 keeps arrow-right; the arrow alone reserves 17.
    QTest::newRow("left output") << QByteArray("{ directional: true, output: -1 }") << QString() << true << false << 17.0
                                 << QStringLiteral("arrow-left");
    QTest::newRow("zero output") << QByteArray("{ directional: true, output: 0 }") << QString() << true << false << 17.0
                                 << QStringLiteral("arrow-right");
    // Fields are checked by type: the string "true" is not directional, 0 is not available false,
    // and a number is not a device name.
    QTest::newRow("directional not a boolean") << QByteArray("{ directional: \"true\" }") << QString() << false << false << 0.0
                                               << QStringLiteral("arrow-right");
    // Both marks together reserve 31.
    QTest::newRow("both marks") << QByteArray("{ directional: true, available: false }") << QString() << true << true << 31.0
                                << QStringLiteral("arrow-right");
    QTest::newRow("available missing") << QByteArray("{ available: 0 }") << QString() << false << false << 0.0
                                       << QStringLiteral("arrow-right");
    // virtualWindowKeyboard also suppresses the disconnected mark.
    QTest::newRow("keyboard window") << QByteArray("{ available: false, virtualWindowKeyboard: true }") << QString() << false << false
                                     << 0.0 << QStringLiteral("arrow-right");
    QTest::newRow("device name not a text") << QByteArray("{ deviceName: 7 }") << QString() << false << false << 0.0
                                            << QStringLiteral("arrow-right");
}

void tst_InputBindingBadge::flags()
{
    QFETCH(QByteArray, binding);
    QFETCH(QString, deviceText);
    QFETCH(bool, outputDirection);
    QFETCH(bool, disconnected);
    QFETCH(qreal, trailingWidth);
    QFETCH(QString, arrow);
    QQuickItem *badge = create("binding: (" + binding + ")");
    QVERIFY(badge);
    QCOMPARE(badge->property("deviceText").toString(), deviceText);
    QCOMPARE(badge->property("outputDirection").toBool(), outputDirection);
    QCOMPARE(badge->property("disconnected").toBool(), disconnected);
    QCOMPARE(badge->property("trailingWidth").toReal(), trailingWidth);
    QCOMPARE(itemByName(badge, QStringLiteral("inputBadgeDirection"))->property("name").toString(), arrow);
    // In every row, face follows hasGlyph.
    QCOMPARE(badge->property("face").toBool(), badge->property("hasGlyph").toBool());
}

void tst_InputBindingBadge::heights()
{
    QQuickItem *badge = create("binding: ({ " + kPad + " })");
    QVERIFY(badge);
    // A glyph badge on one line is 28 tall.
    QCOMPARE(badge->implicitHeight(), 28.0);
    // A label that wraps onto more lines makes the badge taller.
    badge->setProperty("binding", QVariantMap());
    badge->setProperty("fallbackLabel", QStringLiteral("Analog throttle axis with reversal and dead zone"));
    // Still at the implicit width, the label is laid out unwrapped, so the height stays 28 until
    // the width is forced to 60.
    QCOMPARE(badge->implicitHeight(), 28.0);
    badge->setWidth(60);
    QQuickItem *label = itemByName(badge, QStringLiteral("label"));
    QVERIFY(label->property("lineCount").toInt() > 2);
    // Once the label wraps past two lines, the height follows it: its implicit height plus 8.
    QCOMPARE(badge->implicitHeight(), label->implicitHeight() + 8);
    QVERIFY(badge->implicitHeight() > 38);
    QCOMPARE(readPath(label, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    QCOMPARE(label->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
}

void tst_InputBindingBadge::colours_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("inverted");
    // Both colour schemes are crossed with inverted on and off, giving four rows.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        QTest::newRow(qPrintable(scheme + QStringLiteral(" plain"))) << scheme << false;
        QTest::newRow(qPrintable(scheme + QStringLiteral(" inverted"))) << scheme << true;
    }
}

void tst_InputBindingBadge::colours()
{
    QFETCH(QString, scheme);
    QFETCH(bool, inverted);
    m_kit = std::make_unique<KitFixture>();
    m_kit->settings().setTheme(scheme);
    QByteArray properties = "inverted: " + QByteArray(inverted ? "true" : "false")
                            + "; binding: ({ deviceName: \"Pad\", " + kPad + ", directional: true, available: false })";
    // create() makes a new fixture: set the scheme on it again.
    QQuickItem *badge = create(properties);
    QVERIFY(badge);
    m_kit->settings().setTheme(scheme);
    // Inverted badges draw the device text, label, arrow and glyph in primaryText and plain ones
    // in textMuted; the disconnected mark uses warning unless inverted.
    const QColor ink = token(inverted ? "primaryText" : "textMuted");
    QCOMPARE(colorOf(itemByName(badge, QStringLiteral("device")), "color"), ink);
    QCOMPARE(colorOf(itemByName(badge, QStringLiteral("label")), "color"), ink);
    QCOMPARE(colorOf(itemByName(badge, QStringLiteral("inputBadgeDirection")), "color"), ink);
    QCOMPARE(colorOf(itemByName(badge, QStringLiteral("inputBadgeDisconnected")), "color"),
             token(inverted ? "primaryText" : "warning"));
    // The background rectangle keeps panelRaised in both modes.
    QCOMPARE(colorOf(childOfClass(badge, "QQuickRectangle"), "color"), token("panelRaised"));
    // The glyph takes the same ink and the inverted flag.
    for (QQuickItem *child : badge->childItems()) {
        if (child->property("available").isValid()) {
            QCOMPARE(colorOf(child, "color"), ink);
            QCOMPARE(child->property("inverted").toBool(), inverted);
        }
    }
}

void tst_InputBindingBadge::toolTipAndName()
{
    // fullLabel feeds both the accessible name and the tooltip shown on hover; moving the pointer
    // away must clear the tooltip.
    QQuickItem *badge = create("fullLabel: \"Pad · Button 17 · Disconnected\"; binding: ({ deviceName: \"Pad\" })");
    QVERIFY(badge);
    QCOMPARE(readPath(badge, QStringLiteral("Accessible.name")).toString(), QStringLiteral("Pad · Button 17 · Disconnected"));
    hover(badge);
    QTRY_COMPARE(shownToolTip(m_kit->window()), QStringLiteral("Pad · Button 17 · Disconnected"));
    moveAway(m_kit->window());
    QTRY_VERIFY(shownToolTip(m_kit->window()).isEmpty());
}

// Records as a misbehaving core might send them: every field of any type, NaN and infinite
// numbers, long labels, ids with "/", "?" and "#". No warning, and every size finite and >= 0.
void tst_InputBindingBadge::randomRecords()
{
    QQuickItem *badge = create("fallbackLabel: \"Fallback\"");
    QVERIFY(badge);
    // The fixed seed keeps the 300 records the same on every run, so the failing index printed by
    // QVERIFY2 can be replayed.
    QRandomGenerator random(41);
    const QVariantList values{QVariant(), QString(), QStringLiteral("xbox"), QStringLiteral("x/y?z#"), QStringLiteral("south"),
                              QStringLiteral("key"), QStringLiteral("face"), QStringLiteral("stick"), QStringLiteral("mouse"),
                              QStringLiteral("wheel-down"), QStringLiteral("numpad-enter"), QStringLiteral("<b>x</b>"),
                              QString(300, QLatin1Char('W')), true, false, 0, -1, 1.5, qQNaN(), qInf(), -qInf(),
                              QVariantList{1, 2}, QVariantMap{{QStringLiteral("a"), 1}}};
    const QStringList fields{QStringLiteral("glyphType"), QStringLiteral("glyphCode"), QStringLiteral("glyphLabel"),
                             QStringLiteral("glyphFamily"), QStringLiteral("family"), QStringLiteral("semantic"),
                             QStringLiteral("label"), QStringLiteral("deviceAlias"), QStringLiteral("deviceName"),
                             QStringLiteral("deviceId"), QStringLiteral("keyboard"), QStringLiteral("directional"),
                             QStringLiteral("available"), QStringLiteral("output"), QStringLiteral("virtualWindow")};
    for (int i = 0; i < 300; ++i) {
        QVariantMap record;
        for (const QString &field : fields) {
            // Each field is present with one chance in two and then takes a random value from the
            // list.
            if (random.bounded(2))
                record.insert(field, values.at(random.bounded(int(values.size()))));
        }
        badge->setProperty("binding", record);
        // Half the time the badge takes its implicit width, otherwise any width from 0 to 199.
        badge->setWidth(random.bounded(2) ? badge->implicitWidth() : random.bounded(200));
        // Walks the badge and every descendant item, breadth first, so nested pieces are checked
        // too.
        QList<QQuickItem *> pending{badge};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            // Positions may be negative but must be finite; sizes below must also be at least 0.
            for (const qreal value : {item->x(), item->y(), item->width(), item->height(), item->implicitWidth(), item->implicitHeight()})
                QVERIFY2(std::isfinite(value), qPrintable(QString::number(i)));
            for (const qreal value : {item->width(), item->height(), item->implicitWidth(), item->implicitHeight()})
                QVERIFY2(value >= 0, qPrintable(QString::number(i) + QLatin1Char(' ') + item->objectName()));
            pending.append(item->childItems());
        }
    }
    QTest::qWait(50); // let pictures asked for on the way load (or fail) before the warnings are read
}

QTEST_MAIN(tst_InputBindingBadge)
#include "tst_inputbindingbadge.moc"
