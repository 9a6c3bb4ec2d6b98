/*
 * Qt Test cases that load InputGlyphPreview inside a new KitFixture, with the ControllerArt image
 * provider and the row list set as a context property, and then inspect the item tree by
 * objectName. Every case calls create() first; create() replaces m_kit, so each case gets its own
 * engine, theme and locale. cleanup() fails the case if the fixture reports unexpected warnings,
 * then drops it. Items are fetched through itemsNamed, which sorts them into on-screen reading
 * order, so badge indexes such as 3, 20 or 29 depend on the layout as well as on the row data.
 */
#include "kitfixture.h"

#include "controllerart.h"
#include "glyphpreviewrows.h"

#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QTest>

// InputGlyphPreview over the program's own sample rows: one card per row, the badges with their
// full labels, the row geometry at a small and a large size, keyboard scrolling, both languages,
// and screenshots in both schemes with checks that the glyph artwork is drawn.
class tst_InputGlyphPreview : public QObject
{
    Q_OBJECT
public:
    // Qt Test calls this before it creates the application object; it only forwards to
    // initKitTestMain.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void content();
    void emptyRows();
    void geometry_data();
    void geometry();
    void keyboardScrolls();
    void followsLanguage();
    void screenshot_data();
    void screenshot();

private:
    // Defaults are the program's sample rows, the "Silver fox" scheme and English. Returns nullptr
    // if the locale cannot be set or the QML does not load, so callers must QVERIFY the result
    // before using it.
    QQuickItem *create(QSize size, const QVariantList &rows = orvanel::startup::glyphPreviewRows(),
                       const QString &scheme = QStringLiteral("Silver fox"), const QString &language = QStringLiteral("en"));
    // Reads a named colour from the Theme singleton of the current fixture, so it is only usable
    // after create().
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    // Owned fixture; each create() replaces it and cleanup() destroys it.
    std::unique_ptr<KitFixture> m_kit;
};

static QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found = itemsByName(root, name);
    // In reading order.
    std::stable_sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
        const QPointF pa = a->mapToScene(QPointF()), pb = b->mapToScene(QPointF());
        // Rows are compared on rounded scene y first and x second. Two items at y 39.6 and 40.4
        // both round to 40, so x decides their order. stable_sort keeps tree order for exact ties.
        return std::pair(qRound(pa.y()), pa.x()) < std::pair(qRound(pb.y()), pb.x());
    });
    return found;
}

void tst_InputGlyphPreview::cleanup()
{
    if (m_kit) {
        // Warnings are read while the fixture still exists; a non-empty result fails the case and
        // is printed as the message.
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

QQuickItem *tst_InputGlyphPreview::create(QSize size, const QVariantList &rows, const QString &scheme, const QString &language)
{
    m_kit = std::make_unique<KitFixture>();
    // Registered before any QML is created, so images requested from the "controller" provider
    // resolve when the page loads; the engine takes ownership of the provider.
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    // Set before creation so the page's bindings see the rows on their first evaluation.
    m_kit->engine().rootContext()->setContextProperty(QStringLiteral("inputGlyphPreviewRows"), rows);
    m_kit->settings().setTheme(scheme);
    if (!m_kit->translations().setLocale(language))
        return nullptr;
    // The Loader has focus and forces active focus onto the loaded page, so key clicks sent to the
    // window reach it; keyboardScrolls depends on this.
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\nItem { anchors.fill: parent\n"
                                  "  Loader { anchors.fill: parent; focus: true; sourceComponent: InputGlyphPreview {}\n"
                                  "           onLoaded: item.forceActiveFocus() } }",
                                  size);
    if (!root)
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(root);
    // The root is sized explicitly so the anchored Loader and page take exactly the requested
    // size, which geometry() compares.
    item->setSize(size);
    // Returns the page found by objectName inside the root, not the wrapper item.
    return itemByName(root, QStringLiteral("inputGlyphPreview"));
}

void tst_InputGlyphPreview::content()
{
    QQuickItem *page = create(QSize(1000, 1400));
    QVERIFY(page);
    QCOMPARE(itemsNamed(page, QStringLiteral("glyphPreviewRow")).size(), 11);
    const QList<QQuickItem *> badges = itemsNamed(page, QStringLiteral("glyphPreviewBadge"));
    // Badge counts per row, in reading order, total 40. Row starts fall at indexes 0, 4, 9, 12,
    // 15, 20, 25, 29, 32, 35 and 38, so index 20 opens the sixth row.
    QCOMPARE(badges.size(), 4 + 5 + 3 + 3 + 5 + 5 + 4 + 3 + 3 + 3 + 2);
    // Badge labels are joined with a space, a middle dot and a space.
    const QString dot = QStringLiteral(" \u00b7 ");
    QCOMPARE(badges.at(0)->property("fullLabel").toString(), QStringLiteral("Keyboard") + dot + QStringLiteral("Return"));
    QCOMPARE(badges.at(3)->property("fullLabel").toString(), QStringLiteral("Elite 2") + dot + QStringLiteral("Menu"));
    QCOMPARE(badges.at(20)->property("fullLabel").toString(), QStringLiteral("Mouse") + dot + QStringLiteral("Left mouse button"));
    // The last row holds exactly two badges: the custom controller input and the MIDI input.
    QQuickItem *custom = badges.at(badges.size() - 2);
    QQuickItem *midi = badges.last();
    QCOMPARE(custom->property("fullLabel").toString(),
             QStringLiteral("Custom controller") + dot + QStringLiteral("Button 17") + dot + QStringLiteral("Disconnected"));
    QCOMPARE(midi->property("fullLabel").toString(), QStringLiteral("MIDI") + dot + QStringLiteral("Note 38") + dot + QStringLiteral("CH 10"));
    // Every sample of the first ten rows has a glyph; the two plain inputs show their names.
    for (int i = 0; i < badges.size() - 2; ++i)
        QVERIFY2(badges.at(i)->property("hasGlyph").toBool(), qPrintable(badges.at(i)->property("fullLabel").toString()));
    QVERIFY(!custom->property("hasGlyph").toBool());
    QCOMPARE(custom->property("fallbackLabel").toString(), QStringLiteral("Button 17"));
    QVERIFY(custom->property("disconnected").toBool());
    QVERIFY(!midi->property("disconnected").toBool());
    // readPath follows the dotted path, here into the heading's font group.
    QCOMPARE(readPath(itemByName(page, QStringLiteral("inputGlyphPreviewHeading")), QStringLiteral("font.family")).toString(),
             QStringLiteral("Noto Sans"));
    for (QQuickItem *title : itemsNamed(page, QStringLiteral("glyphPreviewTitle"))) {
        // 0 is Text.PlainText, so titles never interpret markup in row labels.
        QCOMPARE(title->property("textFormat").toInt(), 0);
        QCOMPARE(readPath(title, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    }
}

void tst_InputGlyphPreview::emptyRows()
{
    // Three malformed entries: a null variant, a bare number, and a map whose label holds markup
    // and whose bindings field is not a list.
    const QVariantList odd{QVariant(), 4, QVariantMap{{QStringLiteral("label"), QStringLiteral("<b>Only</b>")},
                                                      {QStringLiteral("bindings"), QStringLiteral("not a list")}}};
    QQuickItem *page = create(QSize(640, 480), odd);
    QVERIFY(page);
    const QList<QQuickItem *> cards = itemsNamed(page, QStringLiteral("glyphPreviewRow"));
    // Each malformed entry still produces a card rather than being dropped.
    QCOMPARE(cards.size(), 3);
    for (QQuickItem *card : cards)
        QCOMPARE(card->height(), 48.0);
    QVERIFY(itemsNamed(page, QStringLiteral("glyphPreviewBadge")).isEmpty());
    QVERIFY(itemByName(page, QStringLiteral("inputGlyphPreviewHeading"))->isVisible());
}

void tst_InputGlyphPreview::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << QSize(640, 480);
    QTest::newRow("narrow") << QSize(400, 600);
    QTest::newRow("large") << QSize(1600, 1000);
}

void tst_InputGlyphPreview::geometry()
{
    QFETCH(QSize, size);
    QQuickItem *page = create(size);
    QVERIFY(page);
    QCOMPARE(page->size(), QSizeF(size));
    QQuickItem *scroll = itemByName(page, QStringLiteral("inputGlyphPreviewScroll"));
    for (QQuickItem *card : itemsNamed(page, QStringLiteral("glyphPreviewRow"))) {
        QVERIFY(card->height() >= 48);
        QVERIFY(card->width() <= scroll->width());
        QQuickItem *title = itemByName(card, QStringLiteral("glyphPreviewTitle"));
        const qreal rowWidth = card->width() - 20;
        // Title width is 27% of the card width minus 20, capped at 155. A 400 px card gives 380 *
        // 0.27 = 102.6; a 1000 px card gives 264.6, which is capped to 155.
        QCOMPARE(title->width(), std::min(155.0, rowWidth * 0.27));
        for (QQuickItem *badge : itemsNamed(card, QStringLiteral("glyphPreviewBadge"))) {
            // The badge's parent is the flow that wraps the badges, so its width is the limit each
            // badge must fit.
            QQuickItem *flow = badge->parentItem();
            // The 0.01 margin absorbs floating-point rounding in the flow layout.
            QVERIFY(badge->x() + badge->width() <= flow->width() + 0.01);
            // A badge keeps its implicit width unless that exceeds the flow, in which case it
            // shrinks to the flow width.
            QCOMPARE(badge->width(), std::min(flow->width(), badge->implicitWidth()));
            QCOMPARE(badge->height(), badge->implicitHeight());
            QVERIFY(badge->y() + badge->height() <= card->height());
        }
    }
}

void tst_InputGlyphPreview::keyboardScrolls()
{
    QQuickItem *page = create(QSize(640, 400));
    QVERIFY(page);
    // Focus arrives through onLoaded, so the check polls instead of testing once.
    QTRY_VERIFY(page->hasActiveFocus());
    // The scroll view's contentItem is the Flickable that carries contentY and contentHeight.
    QObject *flick = itemByName(page, QStringLiteral("inputGlyphPreviewScroll"))->property("contentItem").value<QObject *>();
    QVERIFY(flick);
    QCOMPARE(flick->property("contentY").toReal(), 0.0);
    QTest::keyClick(m_kit->window(), Qt::Key_Down);
    // One arrow step scrolls 40 px.
    QCOMPARE(flick->property("contentY").toReal(), 40.0);
    QTest::keyClick(m_kit->window(), Qt::Key_PageDown);
    const qreal afterPage = flick->property("contentY").toReal();
    // After Down and PageDown the offset has gone well past a single step.
    QVERIFY(afterPage > 100);
    QTest::keyClick(m_kit->window(), Qt::Key_End);
    // End stops at the lower bound, which is content height minus view height.
    const qreal end = flick->property("contentHeight").toReal() - flick->property("height").toReal();
    QCOMPARE(flick->property("contentY").toReal(), end);
    QTest::keyClick(m_kit->window(), Qt::Key_PageUp);
    QVERIFY(flick->property("contentY").toReal() < end);
    QTest::keyClick(m_kit->window(), Qt::Key_Home);
    QCOMPARE(flick->property("contentY").toReal(), 0.0);
    QTest::keyClick(m_kit->window(), Qt::Key_Up);
    // Up at the top is clamped and does not go negative.
    QCOMPARE(flick->property("contentY").toReal(), 0.0);
}

void tst_InputGlyphPreview::followsLanguage()
{
    QQuickItem *page = create(QSize(1000, 1400));
    QVERIFY(page);
    // The locale changes after the page is built, so this checks that visible text retranslates
    // live without recreating the page.
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    QCOMPARE(itemByName(page, QStringLiteral("inputGlyphPreviewHeading"))->property("text").toString(), QStringLiteral("输入绑定"));
    const QList<QQuickItem *> titles = itemsNamed(page, QStringLiteral("glyphPreviewTitle"));
    QCOMPARE(titles.first()->property("text").toString(), QStringLiteral("开始按钮"));
    const QList<QQuickItem *> badges = itemsNamed(page, QStringLiteral("glyphPreviewBadge"));
    QVERIFY(badges.first()->property("fullLabel").toString().startsWith(QStringLiteral("键盘")));
    QVERIFY(badges.at(badges.size() - 2)->property("fullLabel").toString().startsWith(QStringLiteral("自定义控制器")));
}

void tst_InputGlyphPreview::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
            for (const QSize &size : {QSize(800, 600), QSize(1400, 1000)}) {
                // The tag reads, for example, "dark-zh_CN-1400" for Graphite, Chinese and 1400 px,
                // and later becomes the screenshot file name.
                const QString row = (scheme == QLatin1String("Graphite") ? QStringLiteral("dark-") : QStringLiteral("light-")) + language
                                    + QLatin1Char('-') + QString::number(size.width());
                QTest::newRow(qPrintable(row)) << scheme << language << size;
            }
        }
    }
}

// Saves the page under <build>/screenshots/ and checks the cards, a face button's artwork and a
// key's frame in the picture.
void tst_InputGlyphPreview::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QQuickItem *page = create(size, orvanel::startup::glyphPreviewRows(), scheme, language);
    QVERIFY(page);
    QTest::qWait(400); // pictures are rasterised asynchronously
    const QImage image = m_kit->window()->grabWindow();
    QVERIFY(!image.isNull());
    // If the variable is unset, the folder becomes "/screenshots" at the filesystem root.
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QStringLiteral("/inputglyphpreview-") + QString::fromLatin1(QTest::currentDataTag())
                       + QStringLiteral(".png")));

    const qreal dpr = image.devicePixelRatio();
    // Scene coordinates are logical, so they are scaled by the device pixel ratio and truncated to
    // an image pixel.
    const auto pixel = [&](QPointF at) { return image.pixelColor(QPoint(int(at.x() * dpr), int(at.y() * dpr))); };
    // Colours count as equal when each channel is within 3.
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
    };
    const QList<QQuickItem *> cards = itemsNamed(page, QStringLiteral("glyphPreviewRow"));
    // 4 px inside a card's left edge at mid-height must show the panel colour, and the window
    // corner must show the window colour.
    QVERIFY(near(pixel(cards.first()->mapToScene(QPointF(4, cards.first()->height() / 2))), token("panel")));
    QVERIFY(near(pixel(QPointF(8, 8)), token("window")));
    // The Xbox row's first badge: its face artwork covers much of the glyph's box with colours
    // that are neither the badge's background nor its ink.
    const QList<QQuickItem *> badges = itemsNamed(page, QStringLiteral("glyphPreviewBadge"));
    // Index 29 is the first badge after 4+5+3+3+5+5+4 = 29 badges in the first seven rows.
    QQuickItem *faceBadge = badges.at(29);
    QCOMPARE(faceBadge->property("fullLabel").toString(), QStringLiteral("Elite 2 \u00b7 A"));
    QQuickItem *glyph = nullptr;
    // The glyph is the child exposing an "available" property; if several do, the last one wins.
    for (QQuickItem *child : faceBadge->childItems()) {
        if (child->property("available").isValid())
            glyph = child;
    }
    QVERIFY(glyph);
    // The pixel check runs only if the glyph's bottom lies inside the window; at smaller sizes
    // this row can sit below the visible area.
    if (glyph->mapToScene(QPointF(0, glyph->height())).y() < size.height()) {
        const QRectF box = glyph->mapRectToScene(QRectF(0, 0, glyph->width(), glyph->height()));
        const QColor background = token("panelRaised");
        int drawn = 0;
        for (int y = int(box.top() * dpr); y < int(box.bottom() * dpr); ++y) {
            for (int x = int(box.left() * dpr); x < int(box.right() * dpr); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as drawn when its summed channel distance from the raised panel
                // colour exceeds 60.
                if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) + qAbs(c.blue() - background.blue()) > 60)
                    ++drawn;
            }
        }
        // More than a fifth of the box's device pixels must be drawn. A 32x32 box at ratio 1 gives
        // int(204.8) = 204, so at least 205 pixels are needed.
        QVERIFY2(drawn > int(box.width() * box.height() * dpr * dpr / 5), qPrintable(QString::number(drawn)));
    }
    // The first key's frame: its left border is drawn in the ink, inside it the panel colour.
    QQuickItem *firstBadge = badges.first();
    QQuickItem *key = nullptr;
    for (QQuickItem *child : firstBadge->childItems()) {
        if (child->property("available").isValid())
            key = child;
    }
    // 3 px in from the key's left edge and 6 px above mid-height lies inside the frame; a
    // lightness within 12 of the panel also passes, to allow for antialiasing.
    const QColor inside = pixel(key->mapToScene(QPointF(3, key->height() / 2 - 6)));
    QVERIFY2(near(inside, token("panel")) || qAbs(inside.lightness() - token("panel").lightness()) < 12, qPrintable(inside.name()));
    // Half a pixel in from the left edge hits the border, whose lightness must differ from the
    // raised panel by more than 20.
    const QColor edge = pixel(key->mapToScene(QPointF(0.5, key->height() / 2)));
    QVERIFY2(qAbs(edge.lightness() - token("panelRaised").lightness()) > 20, qPrintable(edge.name()));
}

// QTEST_MAIN builds main() and calls initMain(); the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(tst_InputGlyphPreview)
#include "tst_inputglyphpreview.moc"
