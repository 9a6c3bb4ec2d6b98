/*
 * Tests the QML GameFacts panel: which fact tiles a game's information map produces, the players
 * range text, the compatibility badge, translation, wrapping and rendered colours. Each test calls
 * create, which builds a new KitFixture and QML document and replaces the previous fixture.
 * factTiles walks the visual item tree to find the tiles. shownFacts sorts them by screen position
 * and turns each into "Label=Value", so a whole panel compares as one string list. cleanup fails
 * the test if the fixture recorded warnings it did not expect, then drops the fixture so the next
 * test starts from nothing.
 */
#include "kitfixture.h"

#include <QDir>
#include <QImage>
#include <QQmlProperty>
#include <QTest>

// GameFacts: which tiles a game's information makes, the players range, the compatibility
// badge, and the texts that follow the language.
class tst_GameFacts : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it creates the application object, so whatever
    // initKitTestMain sets up is in place before any QML engine exists.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void players_data();
    void players();
    void facts_data();
    void facts();
    void badge_data();
    void badge();
    void badgeFocusByTabOnly();
    void followsLanguage();
    void longValueWrapsInsidePanel();
    void screenshot_data();
    void screenshot();

private:
    // The window width also becomes the panel's width in the generated QML, so tile wrapping
    // depends on it.
    QObject *create(const QByteArray &properties, QSize window = QSize(400, 300));
    // Reads a colour token from the current fixture's Theme singleton, so it needs m_kit to be set
    // by create first.
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    // The visible tiles' label and value texts, in their order on screen.
    QStringList shownFacts(QObject *root);
    // Owns the window and engine that every returned QObject lives in; any pointer taken from it
    // dies when create or cleanup replaces it.
    std::unique_ptr<KitFixture> m_kit;
};

// Repeater's tiles hang under the panel as items, not as its QObject children.
static QList<QQuickItem *> factTiles(QObject *root)
{
    // The search starts at root cast to QQuickItem, so root must be a QQuickItem. Tiles made by a
    // Repeater are reached through childItems, not QObject children.
    QList<QQuickItem *> tiles;
    QList<QQuickItem *> pending{qobject_cast<QQuickItem *>(root)};
    while (!pending.isEmpty()) {
        // Breadth-first: tiles come out in tree order, not screen order, and the children of a
        // matching tile are still searched.
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == QLatin1String("gameFact"))
            tiles.append(item);
        pending.append(item->childItems());
    }
    return tiles;
}

void tst_GameFacts::cleanup()
{
    // Warnings are checked only while a fixture exists; the check covers everything the test's QML
    // printed.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // Destroying the fixture tears down the window and engine, so no state carries over into the
    // next test.
    m_kit.reset();
}

QObject *tst_GameFacts::create(const QByteArray &properties, QSize window)
{
    // The previous fixture, and every object it made, is destroyed here before the new document is
    // built.
    m_kit = std::make_unique<KitFixture>();
    // The properties bytes are spliced into the QML text unchanged, so the caller must pass valid
    // assignments separated by semicolons.
    return m_kit->create("import QtQuick\nimport Orvanel\nItem { GameFacts { objectName: \"facts\"; width: "
                             + QByteArray::number(window.width()) + "; " + properties + " } }",
                         window);
}

QStringList tst_GameFacts::shownFacts(QObject *root)
{
    // Sorting on (y, x) gives reading order: tiles at (0,0), (100,0) and (0,76) come out in that
    // order.
    QList<QQuickItem *> tiles = factTiles(root);
    std::sort(tiles.begin(), tiles.end(), [](QQuickItem *a, QQuickItem *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    QStringList shown;
    // Each tile must contain items named gameFactLabel and gameFactValue; a missing one would be a
    // null dereference here.
    for (QQuickItem *tile : tiles)
        shown << itemByName(tile, QStringLiteral("gameFactLabel"))->property("text").toString() + QLatin1Char('=')
                     + itemByName(tile, QStringLiteral("gameFactValue"))->property("text").toString();
    return shown;
}

void tst_GameFacts::players_data()
{
    // The players column is raw QML placed after "players: "; an empty expected text means the
    // panel shows no Players tile.
    QTest::addColumn<QByteArray>("players");
    QTest::addColumn<QString>("text");
    // U+2013, the en dash placed between the minimum and the maximum.
    const QString dash = QString(QChar(0x2013));
    // A range is shown only when the minimum is a whole number from 1 up to just below the
    // maximum.
    QTest::newRow("range") << QByteArray("{ localMax: 4, localMin: 1 }") << QStringLiteral("1") + dash + QStringLiteral("4");
    QTest::newRow("maximum alone") << QByteArray("{ localMax: 2 }") << QStringLiteral("2");
    QTest::newRow("minimum equal to maximum") << QByteArray("{ localMax: 2, localMin: 2 }") << QStringLiteral("2");
    // A minimum equal to or above the maximum, zero, or fractional falls back to the maximum
    // alone.
    QTest::newRow("minimum above maximum") << QByteArray("{ localMax: 2, localMin: 3 }") << QStringLiteral("2");
    QTest::newRow("minimum zero") << QByteArray("{ localMax: 4, localMin: 0 }") << QStringLiteral("4");
    QTest::newRow("fractional minimum") << QByteArray("{ localMax: 4, localMin: 1.5 }") << QStringLiteral("4");
    // 16 is the largest maximum accepted; 17 below gives no text at all.
    QTest::newRow("sixteen") << QByteArray("{ localMax: 16 }") << QStringLiteral("16");
    QTest::newRow("seventeen") << QByteArray("{ localMax: 17 }") << QString();
    QTest::newRow("zero") << QByteArray("{ localMax: 0 }") << QString();
    QTest::newRow("negative") << QByteArray("{ localMax: -2 }") << QString();
    QTest::newRow("fraction") << QByteArray("{ localMax: 2.5 }") << QString();
    QTest::newRow("true") << QByteArray("{ localMax: true }") << QString();
    QTest::newRow("array") << QByteArray("{ localMax: [4] }") << QString();
    QTest::newRow("object") << QByteArray("{ localMax: { n: 4 } }") << QString();
    QTest::newRow("not a number") << QByteArray("{ localMax: NaN }") << QString();
    QTest::newRow("infinity") << QByteArray("{ localMax: Infinity }") << QString();
    // Numeric strings count as numbers, so "4" and "1" still make the 1–4 range.
    QTest::newRow("numeric texts") << QByteArray("{ localMax: \"4\", localMin: \"1\" }")
                                   << QStringLiteral("1") + dash + QStringLiteral("4");
    QTest::newRow("word") << QByteArray("{ localMax: \"abc\" }") << QString();
    QTest::newRow("empty text") << QByteArray("{ localMax: \"\" }") << QString();
    // A boolean minimum is ignored rather than read as 1.
    QTest::newRow("minimum true") << QByteArray("{ localMax: 4, localMin: true }") << QStringLiteral("4");
    QTest::newRow("no maximum") << QByteArray("{ localMin: 1 }") << QString();
    // Any players value that is not a map, including null, yields no text.
    QTest::newRow("players not a map") << QByteArray("4") << QString();
    QTest::newRow("players an array") << QByteArray("[4]") << QString();
    QTest::newRow("players null") << QByteArray("null") << QString();
}

void tst_GameFacts::players()
{
    QFETCH(QByteArray, players);
    QFETCH(QString, text);
    // The parentheses make QML read the braces as an object literal instead of a block.
    QObject *root = create("information: ({ players: " + players + " })");
    QVERIFY(root);
    QObject *facts = findByName(root, QStringLiteral("facts"));
    QCOMPARE(facts->property("playersText").toString(), text);
    // Either exactly one Players tile carrying the same text as playersText, or no tile at all.
    const QStringList expected = text.isEmpty() ? QStringList() : QStringList{QStringLiteral("Players=") + text};
    QCOMPARE(shownFacts(root), expected);
}

void tst_GameFacts::facts_data()
{
    QTest::addColumn<QByteArray>("information");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("nothing") << QByteArray("({})") << QStringList();
    // A string in place of the map produces no tiles and no warning.
    QTest::newRow("not a map") << QByteArray("\"year\"") << QStringList();
    // Tiles always come in the order year, genre, manufacturer, players, whatever order the keys
    // have in the map.
    QTest::newRow("all four in order")
        << QByteArray("({ manufacturer: \"Acme\", players: { localMax: 2 }, genre: \"Racing\", year: 2008 })")
        << QStringList{QStringLiteral("Release year=2008"), QStringLiteral("Genre=Racing"),
                       QStringLiteral("Manufacturer=Acme"), QStringLiteral("Players=2")};
    // Empty values make no tile rather than a blank one, and the remaining tiles close up in
    // reading order.
    QTest::newRow("zero year and empty genre leave gaps closed")
        << QByteArray("({ year: 0, genre: \"\", manufacturer: \"Acme\", players: { localMax: 3, localMin: 1 } })")
        << QStringList{QStringLiteral("Manufacturer=Acme"), QStringLiteral("Players=1") + QChar(0x2013) + QStringLiteral("3")};
    // A year given as a string is shown; false and null values are dropped like missing keys.
    QTest::newRow("false and null dropped")
        << QByteArray("({ year: \"1996\", genre: false, manufacturer: null })") << QStringList{QStringLiteral("Release year=1996")};
    // Markup must appear verbatim; the loop below also checks that every text is plain text.
    QTest::newRow("markup shows as written")
        << QByteArray("({ genre: \"<b>x</b><img src='file:///nothing.png'>\" })")
        << QStringList{QStringLiteral("Genre=<b>x</b><img src='file:///nothing.png'>")};
}

void tst_GameFacts::facts()
{
    QFETCH(QByteArray, information);
    QFETCH(QStringList, shown);
    QObject *root = create("information: " + information);
    QVERIFY(root);
    QCOMPARE(shownFacts(root), shown);
    QQuickItem *compatibility = itemByName(root, QStringLiteral("gameCompatibilityTile"));
    // No compatibility rating is set in these rows, so the badge tile must stay hidden.
    QVERIFY(!compatibility->isVisible());
    for (QQuickItem *tile : factTiles(root)) {
        for (const char *name : {"gameFactLabel", "gameFactValue"}) {
            QQuickItem *text = itemByName(tile, QString::fromLatin1(name));
            QCOMPARE(text->property("textFormat").toInt(), 0); // Text.PlainText
            QCOMPARE(readPath(text, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
        }
    }
    // The tiles follow a new map at once.
    QQmlProperty(findByName(root, QStringLiteral("facts")), QStringLiteral("information"))
        .write(QVariantMap{{QStringLiteral("genre"), QStringLiteral("Puzzle")}});
    QCOMPARE(shownFacts(root), QStringList{QStringLiteral("Genre=Puzzle")});
}

void tst_GameFacts::badge_data()
{
    // colour is a Theme token name and icon a glyph name; both are resolved per row below.
    QTest::addColumn<QString>("rating");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("perfect") << QStringLiteral("perfect") << QString() << QStringLiteral("Perfect") << QStringLiteral("success")
                             << QStringLiteral("check") << QStringLiteral("Perfect");
    QTest::newRow("issues with detail") << QStringLiteral("issues") << QStringLiteral("Sound crackles in stage 2.")
                                        << QStringLiteral("Has issues") << QStringLiteral("warning") << QStringLiteral("exclamation")
                                        << QStringLiteral("Has issues\nSound crackles in stage 2.");
    // Any rating other than exactly "perfect" (case matters) gets the issues label, colour and
    // icon.
    QTest::newRow("another rating") << QStringLiteral("playable") << QString() << QStringLiteral("Has issues")
                                    << QStringLiteral("warning") << QStringLiteral("exclamation") << QStringLiteral("Has issues");
    QTest::newRow("not exactly perfect") << QStringLiteral("Perfect") << QString() << QStringLiteral("Has issues")
                                         << QStringLiteral("warning") << QStringLiteral("exclamation") << QStringLiteral("Has issues");
}

void tst_GameFacts::badge()
{
    QFETCH(QString, rating);
    QFETCH(QString, detail);
    QFETCH(QString, label);
    QFETCH(QString, colour);
    QFETCH(QString, icon);
    QFETCH(QString, toolTip);
    // Rating and detail are quoted straight into QML, which works because no row contains a quote
    // or backslash.
    QObject *root = create("compatibilityRating: \"" + rating.toUtf8() + "\"; compatibilityDetail: \"" + detail.toUtf8() + "\"");
    QVERIFY(root);
    QObject *facts = findByName(root, QStringLiteral("facts"));
    QQuickItem *badge = itemByName(root, QStringLiteral("gameCompatibility"));
    QVERIFY(badge);
    QVERIFY(badge->isVisible());
    // With no information map, the badge alone produces no fact tiles.
    QCOMPARE(shownFacts(root), QStringList());
    QCOMPARE(facts->property("compatibilityLabel").toString(), label);
    QCOMPARE(badge->size(), QSizeF(24, 24));
    // The badge background's fill must equal the Theme token named in the row, such as success for
    // perfect.
    QCOMPARE(colorOf(readPath(badge, QStringLiteral("background")).value<QObject *>(), "color"), token(colour.toLatin1()));
    QQuickItem *glyph = itemByName(root, QStringLiteral("gameCompatibilityIcon"));
    QCOMPARE(glyph->property("name").toString(), icon);
    QCOMPARE(glyph->size(), QSizeF(16, 16));
    // The tip is the label alone, or the label, a newline and the detail when a detail is given.
    QCOMPARE(badge->property("toolTipText").toString(), toolTip);
    // 68 matches the height of a one-line fact tile, checked again in longValueWrapsInsidePanel.
    QCOMPARE(itemByName(root, QStringLiteral("gameCompatibilityTile"))->height(), 68.0);

    // Hovering shows the tip, with the detail on its own line.
    QCOMPARE(readPath(badge, QStringLiteral("focusPolicy")).toInt(), int(Qt::TabFocus));
    hover(badge);
    // QTRY because the tool tip appears after a delay; moving away must hide it again.
    QTRY_VERIFY(shownToolTip(m_kit->window()) == toolTip);
    moveAway(m_kit->window());
    QTRY_VERIFY(shownToolTip(m_kit->window()).isEmpty());
}

void tst_GameFacts::badgeFocusByTabOnly()
{
    QObject *root = create("compatibilityRating: \"issues\"");
    QVERIFY(root);
    QQuickItem *badge = itemByName(root, QStringLiteral("gameCompatibility"));
    QCOMPARE(badge->property("focusPolicy").toInt(), int(Qt::TabFocus));
    // A mouse press and release must not give the badge focus, since its policy is Tab focus only.
    press(badge);
    release(badge);
    QVERIFY(!badge->hasActiveFocus());
    QTest::keyClick(m_kit->window(), Qt::Key_Tab);
    // Tab reaches the badge, and its focus ring is a border 2 wide.
    QTRY_VERIFY(badge->hasActiveFocus());
    QCOMPARE(readPath(badge, QStringLiteral("background.border.width")).toInt(), 2);
}

void tst_GameFacts::followsLanguage()
{
    QObject *root = create("compatibilityRating: \"perfect\"; information: ({ year: 1999, genre: \"Shooter\" })");
    QVERIFY(root);
    QObject *facts = findByName(root, QStringLiteral("facts"));
    // Switching locale retranslates bound labels in place; the panel is not rebuilt, and data
    // values such as "Shooter" and 1999 stay as given.
    QVERIFY(m_kit->translations().setLocale(QStringLiteral("zh_CN")));
    QCOMPARE(facts->property("compatibilityLabel").toString(), QStringLiteral("完美"));
    QCOMPARE(shownFacts(root), (QStringList{QStringLiteral("发行年份=1999"), QStringLiteral("类型=Shooter")}));
    // A rating changed after the switch must also come out in the new language.
    root->findChild<QObject *>(QStringLiteral("facts"))->setProperty("compatibilityRating", QStringLiteral("issues"));
    QCOMPARE(facts->property("compatibilityLabel").toString(), QStringLiteral("存在问题"));
}

void tst_GameFacts::longValueWrapsInsidePanel()
{
    const QByteArray words = QByteArray("Interactive multiplayer tactical racing adventure with puzzles ").repeated(4);
    // A 300-wide window makes the panel 300 wide; only two keys are given, so exactly two tiles
    // exist.
    QObject *root = create("information: ({ genre: \"" + words + "\", manufacturer: \"Acme\" })", QSize(300, 400));
    QVERIFY(root);
    QList<QQuickItem *> tiles = factTiles(root);
    QCOMPARE(tiles.size(), 2);
    // The first tile found is taken as the genre tile.
    QQuickItem *genre = tiles.at(0);
    // A value too long for one line stretches its tile to the full panel width and wraps.
    QCOMPARE(genre->width(), 300.0);
    QQuickItem *value = itemByName(genre, QStringLiteral("gameFactValue"));
    QVERIFY(value->property("lineCount").toInt() > 1);
    // Tile height is label plus value plus 32 of padding, so it grows with each wrapped line.
    QCOMPARE(genre->height(), itemByName(genre, QStringLiteral("gameFactLabel"))->height() + value->height() + 32);
    // A short value takes its label's natural width, at least 88.
    const qreal labelWidth = itemByName(tiles.at(1), QStringLiteral("gameFactLabel"))->implicitWidth();
    QVERIFY(labelWidth > 0);
    // A short tile's width is max(88, label width + 28): a 50-wide label gives 88, a 70-wide label
    // gives 98.
    QCOMPARE(tiles.at(1)->width(), std::max(88.0, labelWidth + 28));
    QCOMPARE(tiles.at(1)->height(), 68.0);
    // The manufacturer's tile wraps onto the next line, 8 below.
    QCOMPARE(tiles.at(1)->y(), genre->y() + genre->height() + 8);
}

void tst_GameFacts::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("rating");
    // 2 schemes × 2 languages × 2 ratings make 8 rows, tagged like "light-en-perfect" or
    // "dark-zh_CN-issues"; the tag becomes part of the file name.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
            for (const QString &rating : {QStringLiteral("perfect"), QStringLiteral("issues")}) {
                const QString row = (scheme == QLatin1String("Graphite") ? QStringLiteral("dark-") : QStringLiteral("light-"))
                                    + language + QLatin1Char('-') + rating;
                QTest::newRow(qPrintable(row)) << scheme << language << rating;
            }
        }
    }
}

// Saves the panel under <build>/screenshots/ for a person to look at, and checks the tile and
// badge colours in the picture.
void tst_GameFacts::screenshot()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QString, rating);
    // Built by hand instead of through create, because theme and locale must be set before the QML
    // is made.
    m_kit = std::make_unique<KitFixture>();
    m_kit->settings().setTheme(scheme);
    QVERIFY(m_kit->translations().setLocale(language));
    QObject *root = m_kit->create(
        "import QtQuick\nimport Orvanel\nRectangle { width: 560; height: 220; color: Theme.window\n"
        "  GameFacts { objectName: \"facts\"; x: 16; y: 16; width: 528;\n"
        "    information: ({ year: 1998, genre: \"Light-gun shooter\", manufacturer: \"Acme Amusements\",\n"
        "                    players: { localMin: 1, localMax: 2 } })\n"
        "    compatibilityRating: \"" + rating.toUtf8() + "\"; compatibilityDetail: \"Stage 3 slows down.\" } }",
        QSize(560, 220));
    QVERIFY(root);
    QTest::qWait(300); // icons are rasterised asynchronously
    const QImage image = m_kit->window()->grabWindow();
    QVERIFY(!image.isNull());
    // The screenshots folder sits under the directory named by the ORVANEL_BINARY_DIR environment
    // variable.
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QStringLiteral("/gamefacts-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));

    const qreal dpr = image.devicePixelRatio();
    // Scene points are scaled by the device pixel ratio to find image pixels: (5, 40) at ratio 2
    // reads pixel (10, 80).
    const auto pixel = [&](QPointF at) { return image.pixelColor(QPoint(int(at.x() * dpr), int(at.y() * dpr))); };
    // Colours match when each channel is within 2, which allows for small blending differences.
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
    };
    // Year, genre, manufacturer and players all hold values here, so four tiles must exist.
    QCOMPARE(factTiles(root).size(), 4);
    QQuickItem *tile = factTiles(root).first();
    // 5 in from the first tile's left edge, halfway down, reads the tile fill rather than its
    // text.
    QVERIFY(near(pixel(tile->mapToScene(QPointF(5, tile->height() / 2))), token("panelRaised")));
    // (4, 200) lies left of the panel, which starts at x 16, so the window colour shows there.
    QVERIFY(near(pixel(QPointF(4, 200)), token("window")));
    QQuickItem *badge = itemByName(root, QStringLiteral("gameCompatibility"));
    // Left of the icon, inside the circle.
    QVERIFY(near(pixel(badge->mapToScene(QPointF(3, 12))), token(rating == QLatin1String("perfect") ? "success" : "warning")));
}

QTEST_MAIN(tst_GameFacts)
#include "tst_gamefacts.moc"
