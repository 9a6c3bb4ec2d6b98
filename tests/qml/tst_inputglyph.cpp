/*
 * Data-driven tests of the InputGlyph QML component. Each row builds a small scene through
 * create(), a Rectangle holding one InputGlyph named "glyph" whose binding is the row's record,
 * and then reads properties and named child items back from it. A KitFixture with the controller
 * image provider is made lazily per row, or made ahead by tests that must set the theme first, and
 * cleanup() drops it after every row once no unexpected warnings are left. mouseDrawing and
 * stickDrawing also keep each SVG document they see in m_documents, which persists across rows.
 * Because QTest runs slots in declaration order, documentsParseElsewhere runs after them and can
 * feed those documents to a second XML parser.
 */
#include "kitfixture.h"

#include "controllerart.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQmlProperty>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>

// InputGlyph: which kind a record stands for, its sizes, frame and centre row, the face artwork's
// address and the stick and mouse drawings it composes, and how it looks in both schemes.
class tst_InputGlyph : public QObject
{
    Q_OBJECT
public:
    // QTest calls initMain() before it constructs the application object, so the kit's
    // process-wide setup happens in time.
    static void initMain() { initKitTestMain(); }

private slots:
    // Runs after every data row, not just once per test function, so every row starts without a
    // kit.
    void cleanup();
    void typeRule_data();
    void typeRule();
    void keyLike_data();
    void keyLike();
    void faceAddress_data();
    void faceAddress();
    void mouseDrawing_data();
    void mouseDrawing();
    void stickDrawing();
    void documentsParseElsewhere();
    void screenshot_data();
    void screenshot();

private:
    // extra is pasted after the binding inside the InputGlyph block, so it can set any other
    // property, such as "inverted: true" or "width: 25.5".
    QQuickItem *create(const QByteArray &record, const QByteArray &extra = QByteArray());
    // Reads a colour from the current kit's Theme singleton, so it needs m_kit to exist and
    // follows whichever scheme that kit was given.
    QColor token(const char *name) { return themeColor(m_kit->singleton("Theme"), name); }
    // Either made by create() on first use or made beforehand by a test that must change settings
    // before the QML loads; cleanup() resets it.
    std::unique_ptr<KitFixture> m_kit;
    // Never cleared in cleanup(), so documents from all mouse and stick rows pile up here for
    // documentsParseElsewhere.
    QStringList m_documents;
};

// The SVG text behind a "data:image/svg+xml," address, or "" for anything else.
static QString decodedDocument(const QVariant &source)
{
    const QString prefix = QStringLiteral("data:image/svg+xml,");
    // FullyEncoded gives one fixed percent-encoding of the URL, so the prefix test and the later
    // decoding see the same bytes whatever the glyph wrote.
    const QString text = source.toUrl().toString(QUrl::FullyEncoded);
    if (!text.startsWith(prefix))
        return QString();
    // Everything after the comma is percent-decoded as UTF-8 to get the plain SVG text.
    return QUrl::fromPercentEncoding(text.mid(prefix.size()).toUtf8());
}

// One line per element of the document: its name and the attributes that tell the rows of the
// drawing apart, with the ink and highlight colours written as "ink" and "hi".
static QStringList elementsOf(const QString &document, const QString &ink, const QString &highlight)
{
    // The result is compared as a whole list, so element order and attribute order both count.
    QStringList elements;
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        // Only start tags are recorded; text, end tags and comments are skipped.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        QString line = reader.name().toString();
        // A document that drops its xmlns would still list its elements, but each would carry this
        // note and fail the comparison.
        if (reader.namespaceUri() != QLatin1String("http://www.w3.org/2000/svg"))
            line += QStringLiteral(" (outside the SVG namespace)");
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QString name = attribute.name().toString();
            QString value = attribute.value().toString();
            // The ink check runs first, so if ink and highlight were the same colour every match
            // would read as "ink".
            if (value == ink)
                value = QStringLiteral("ink");
            else if (value == highlight)
                value = QStringLiteral("hi");
            line += QLatin1Char(' ') + name + QLatin1Char('=') + value;
        }
        elements << line;
    }
    // A parse error is added as one more line, so a malformed document fails the list comparison
    // and the message shows the reader's error.
    if (reader.hasError())
        elements << QStringLiteral("error: ") + reader.errorString();
    return elements;
}

// Warnings are read before the fixture is destroyed, so this covers what the row produced while
// the scene was alive.
void tst_InputGlyph::cleanup()
{
    if (m_kit) {
        // unexpectedWarnings() returns the kit's collected messages that are not on its allowed
        // list; an empty string passes.
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // After the reset, the next create() builds a fresh engine and window.
    m_kit.reset();
}

// Returns nullptr if the component fails to load, and every caller checks that with QVERIFY.
QQuickItem *tst_InputGlyph::create(const QByteArray &record, const QByteArray &extra)
{
    // A kit made beforehand by faceAddress or by a test that sets the theme is kept, so its
    // settings hold for the glyph.
    if (!m_kit) {
        m_kit = std::make_unique<KitFixture>();
        m_kit->engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    }
    // The record goes inside parentheses so that QML reads "{ ... }" as an object literal rather
    // than a block of script.
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\nRectangle { width: 200; height: 60; color: Theme.window\n"
                                  "  InputGlyph { objectName: \"glyph\"; x: 10; y: 10; binding: (" + record + "); " + extra + " } }",
                                  QSize(200, 60));
    return root ? itemByName(root, QStringLiteral("glyph")) : nullptr;
}

// Each row gives a binding record and the type, code, label, implicit width and frame radius the
// glyph should derive from it.
void tst_InputGlyph::typeRule_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    // Key-like widths depend on the rendered text width, so those rows skip the width check here.
    QTest::addColumn<int>("width"); // -1: a key-like width, checked elsewhere
    QTest::addColumn<int>("radius"); // -1: no frame

    // With nothing to go on, the type stays empty; height is still 24 and the width falls to 24.
    QTest::newRow("empty record") << QByteArray("{}") << QString() << QString() << QString() << 24 << -1;
    // An explicit glyphType of "" is respected even though family and semantic would yield "face";
    // the code still comes from semantic.
    QTest::newRow("explicit empty type wins") << QByteArray("{ glyphType: \"\", family: \"xbox\", semantic: \"south\" }")
                                              << QString() << QStringLiteral("south") << QString() << 24 << -1;
    QTest::newRow("face by family") << QByteArray("{ family: \"xbox\", semantic: \"south\" }") << QStringLiteral("face")
                                    << QStringLiteral("south") << QString() << 24 << -1;
    QTest::newRow("family none") << QByteArray("{ family: \"none\", semantic: \"south\" }") << QString() << QStringLiteral("south")
                                 << QString() << 24 << -1;
    QTest::newRow("family empty") << QByteArray("{ family: \"\", semantic: \"north\" }") << QString() << QStringLiteral("north")
                                  << QString() << 24 << -1;
    // A family that is not a string gives no type, the same as "none" or "".
    QTest::newRow("family not a text") << QByteArray("{ family: 4, semantic: \"north\" }") << QString() << QStringLiteral("north")
                                       << QString() << 24 << -1;
    // A trigger with no glyphLabel shows the plain label "L2", and its frame has radius 8.
    QTest::newRow("trigger by family takes the label")
        << QByteArray("{ family: \"playstation\", semantic: \"lefttrigger\", label: \"L2\" }") << QStringLiteral("trigger")
        << QStringLiteral("lefttrigger") << QStringLiteral("L2") << -1 << 8;
    QTest::newRow("shoulder by family") << QByteArray("{ family: \"switch\", semantic: \"rightshoulder\", glyphLabel: \"R\" }")
                                        << QStringLiteral("shoulder") << QStringLiteral("rightshoulder") << QStringLiteral("R") << -1 << 4;
    // A family alone only yields a type for certain semantics; a stick semantic gives none here.
    QTest::newRow("other semantic of a family") << QByteArray("{ family: \"xbox\", semantic: \"leftstick\" }") << QString()
                                                << QStringLiteral("leftstick") << QString() << 24 << -1;
    // A glyphLabel of "" wins over label "Start", so no text shows and the button is 26 wide.
    QTest::newRow("empty glyph label hides the label")
        << QByteArray("{ glyphType: \"button\", glyphCode: \"start\", glyphLabel: \"\", label: \"Start\" }") << QStringLiteral("button")
        << QStringLiteral("start") << QString() << 26 << 10;
    QTest::newRow("label stands in") << QByteArray("{ glyphType: \"button\", label: \"Start\" }") << QStringLiteral("button")
                                     << QString() << QStringLiteral("Start") << -1 << 10;
    // An empty glyphCode gives way to semantic, so the code becomes "dpup".
    QTest::newRow("semantic stands in for an empty code") << QByteArray("{ glyphType: \"dpad\", glyphCode: \"\", semantic: \"dpup\" }")
                                                          << QStringLiteral("dpad") << QStringLiteral("dpup") << QString() << 24 << 4;
    QTest::newRow("dpad") << QByteArray("{ glyphType: \"dpad\", glyphCode: \"arrow-left\" }") << QStringLiteral("dpad")
                          << QStringLiteral("arrow-left") << QString() << 24 << 4;
    QTest::newRow("stick") << QByteArray("{ glyphType: \"stick\", glyphCode: \"horizontal\", glyphLabel: \"L\" }")
                           << QStringLiteral("stick") << QStringLiteral("horizontal") << QStringLiteral("L") << 40 << -1;
    QTest::newRow("mouse") << QByteArray("{ glyphType: \"mouse\", glyphCode: \"left\" }") << QStringLiteral("mouse")
                           << QStringLiteral("left") << QString() << 32 << -1;
    // An unrecognised glyphType is kept as the type, but no frame is drawn.
    QTest::newRow("unknown kind") << QByteArray("{ glyphType: \"pedal\" }") << QStringLiteral("pedal") << QString() << QString()
                                  << 24 << -1;
    // A record that is a string or null is handled like {}.
    QTest::newRow("not an object") << QByteArray("\"key\"") << QString() << QString() << QString() << 24 << -1;
    QTest::newRow("null") << QByteArray("null") << QString() << QString() << QString() << 24 << -1;
}

// Checks that available follows the type being non-empty and that every kind is 24 high.
void tst_InputGlyph::typeRule()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(QString, label);
    QFETCH(int, width);
    QFETCH(int, radius);
    QQuickItem *glyph = create(record);
    QVERIFY(glyph);
    QCOMPARE(glyph->property("type").toString(), type);
    QCOMPARE(glyph->property("available").toBool(), !type.isEmpty());
    QCOMPARE(glyph->property("code").toString(), code);
    QCOMPARE(glyph->property("label").toString(), label);
    QCOMPARE(glyph->implicitHeight(), 24.0);
    if (width >= 0)
        QCOMPARE(glyph->implicitWidth(), qreal(width));
    // The first QQuickRectangle child is the frame; a radius of -1 in the row means the frame must
    // be hidden.
    QQuickItem *frame = childOfClass(glyph, "QQuickRectangle");
    QCOMPARE(frame->isVisible(), radius >= 0);
    if (radius >= 0)
        QCOMPARE(frame->property("radius").toInt(), radius);
}

// Rows for glyphs drawn as a framed label: text size, optional icon, keypad mark and base line.
void tst_InputGlyph::keyLike_data()
{
    QTest::addColumn<QByteArray>("record");
    // For example, the "enter" row has an empty label, so the text counts as 0 wide and the width
    // is max(26, 0 + 12 + 0) = 26.
    QTest::addColumn<int>("extra"); // implicit width = max(26, text width + 12 + extra)
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("icon"); // "" when hidden
    QTest::addColumn<bool>("numpadMark");
    QTest::addColumn<bool>("baseLine");

    QTest::newRow("enter") << QByteArray("{ glyphType: \"key\", glyphCode: \"enter\", glyphLabel: \"\" }") << 0 << 11
                           << QStringLiteral("key-enter") << false << true;
    // The keypad Enter shows "Num" at pixel size 10 with the enter icon, and 14 more is added to
    // the width.
    QTest::newRow("keypad enter") << QByteArray("{ glyphType: \"key\", glyphCode: \"numpad-enter\", glyphLabel: \"Num\" }") << 14
                                  << 10 << QStringLiteral("key-enter") << false << true;
    QTest::newRow("keypad digit") << QByteArray("{ glyphType: \"key\", glyphCode: \"numpad\", glyphLabel: \"7\" }") << 0 << 10
                                  << QString() << true << true;
    QTest::newRow("long label") << QByteArray("{ glyphType: \"key\", glyphCode: \"rshift\", glyphLabel: \"R Shift\" }") << 0 << 11
                                << QString() << false << true;
    QTest::newRow("arrow key") << QByteArray("{ glyphType: \"key\", glyphCode: \"arrow-left\", glyphLabel: \"\" }") << 0 << 11
                               << QStringLiteral("arrow-left") << false << true;
    // A trigger has a frame and a label but no base line.
    QTest::newRow("trigger") << QByteArray("{ glyphType: \"trigger\", glyphCode: \"lefttrigger\", glyphLabel: \"LT\" }") << 0 << 11
                             << QString() << false << false;
    // Markup in a label is shown as literal text and is not rendered.
    QTest::newRow("markup stays text") << QByteArray("{ glyphType: \"key\", glyphLabel: \"<b>x</b>\" }") << 0 << 11 << QString()
                                       << false << true;
}

// Checks text, font, width, icon, keypad mark and base line, then squeezes the glyph to 20 wide.
void tst_InputGlyph::keyLike()
{
    QFETCH(QByteArray, record);
    QFETCH(int, extra);
    QFETCH(int, pixelSize);
    QFETCH(QString, icon);
    QFETCH(bool, numpadMark);
    QFETCH(bool, baseLine);
    QQuickItem *glyph = create(record);
    QVERIFY(glyph);
    QQuickItem *text = itemByName(glyph, QStringLiteral("inputGlyphText"));
    const QString label = glyph->property("label").toString();
    QCOMPARE(text->isVisible(), !label.isEmpty());
    QCOMPARE(text->property("text").toString(), label);
    QCOMPARE(text->property("textFormat").toInt(), 0); // Text.PlainText
    QCOMPARE(readPath(text, QStringLiteral("font.family")).toString(), QStringLiteral("Noto Sans"));
    QCOMPARE(readPath(text, QStringLiteral("font.pixelSize")).toInt(), pixelSize);
    // A hidden label adds nothing to the width, even though the Text item may still report its own
    // implicit width.
    const qreal textWidth = label.isEmpty() ? 0 : text->implicitWidth();
    QCOMPARE(glyph->implicitWidth(), std::max<qreal>(26, textWidth + 12 + extra));
    QQuickItem *iconItem = itemByName(glyph, QStringLiteral("inputGlyphIcon"));
    QCOMPARE(iconItem->isVisible(), !icon.isEmpty());
    if (!icon.isEmpty()) {
        QCOMPARE(iconItem->property("name").toString(), icon);
        QCOMPARE(iconItem->size(), QSizeF(17, 17));
        if (!label.isEmpty()) // 3 apart, after the text
            QCOMPARE(iconItem->x(), text->x() + text->width() + 3);
    }
    QCOMPARE(itemByName(glyph, QStringLiteral("inputGlyphNumpadMark"))->isVisible(), numpadMark);
    QQuickItem *line = itemByName(glyph, QStringLiteral("inputGlyphBaseLine"));
    QCOMPARE(line->isVisible(), baseLine);
    // The base line sits at y 20 in the 24-high glyph, whether it is shown or not.
    QCOMPARE(line->y(), 20.0);

    // Narrower than its natural width: the frame shrinks, the row keeps its width, centred.
    glyph->setWidth(20);
    QQuickItem *frame = childOfClass(glyph, "QQuickRectangle");
    QCOMPARE(frame->width(), 20.0);
    QQuickItem *row = childOfClass(glyph, "QQuickRow");
    // Half of the new width is 10, and the row's centre must land there within half a pixel.
    QVERIFY(qAbs(row->x() + row->width() / 2 - 10.0) <= 0.5); // centring snaps to whole pixels
}

void tst_InputGlyph::faceAddress_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("source");

    QTest::newRow("xbox light") << QByteArray("{ family: \"xbox\", semantic: \"south\" }") << QByteArray() << QStringLiteral("Silver fox")
                                << QStringLiteral("image://controller/button/xbox/south/light");
    QTest::newRow("dark scheme") << QByteArray("{ family: \"playstation\", semantic: \"east\" }") << QByteArray()
                                 << QStringLiteral("Graphite") << QStringLiteral("image://controller/button/playstation/east/dark");
    // inverted chooses the dark artwork even under the light "Silver fox" scheme.
    QTest::newRow("inverted asks for dark") << QByteArray("{ family: \"switch\", semantic: \"west\" }") << QByteArray("inverted: true")
                                            << QStringLiteral("Silver fox") << QStringLiteral("image://controller/button/switch/west/dark");
    // A non-empty glyphFamily takes the place of family in the address.
    QTest::newRow("glyph family wins") << QByteArray("{ glyphType: \"face\", family: \"switch\", glyphFamily: \"joycon-left\", semantic: \"north\" }")
                                       << QByteArray() << QStringLiteral("Silver fox")
                                       << QStringLiteral("image://controller/button/joycon-left/north/light");
    QTest::newRow("empty glyph family") << QByteArray("{ family: \"gamecube\", glyphFamily: \"\", semantic: \"north\" }")
                                        << QByteArray() << QStringLiteral("Silver fox")
                                        << QStringLiteral("image://controller/button/gamecube/north/light");
    // A family or semantic holding '/', '?' or '#' would change the address's path or cut it
    // short, so no address is built.
    QTest::newRow("family with a slash") << QByteArray("{ family: \"xbox/body\", semantic: \"south\" }") << QByteArray()
                                         << QStringLiteral("Silver fox") << QString();
    QTest::newRow("family with a query") << QByteArray("{ glyphType: \"face\", glyphFamily: \"xbox?x\", semantic: \"south\" }")
                                         << QByteArray() << QStringLiteral("Silver fox") << QString();
    QTest::newRow("semantic with a hash") << QByteArray("{ glyphType: \"face\", family: \"xbox\", semantic: \"south#\" }")
                                          << QByteArray() << QStringLiteral("Silver fox") << QString();
    // An invisible glyph asks the provider for nothing.
    QTest::newRow("hidden glyph asks nothing") << QByteArray("{ family: \"xbox\", semantic: \"south\" }") << QByteArray("visible: false")
                                               << QStringLiteral("Silver fox") << QString();
}

// The theme has to be set before the QML loads, so this test makes the kit itself and create()
// reuses it.
void tst_InputGlyph::faceAddress()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, extra);
    QFETCH(QString, scheme);
    QFETCH(QString, source);
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    m_kit->settings().setTheme(scheme);
    // The width 25.5 is always added, after the row's own extra when it has one.
    QQuickItem *glyph = create(record, (extra.isEmpty() ? QByteArray() : extra + "; ") + "width: 25.5");
    QVERIFY(glyph);
    QQuickItem *face = itemByName(glyph, QStringLiteral("inputGlyphFace"));
    QCOMPARE(face->property("source").toUrl().toString(), source);
    // 51 by 48 is twice the 25.5 by 24 item; the mouse and stick drawings further down are also
    // asked at twice their size.
    QCOMPARE(face->property("sourceSize").toSize(), QSize(51, 48));
    QCOMPARE(face->property("fillMode").toInt(), 1); // Image.PreserveAspectFit
    // Ready is only awaited when an address was built, since an empty source never loads.
    if (!source.isEmpty())
        QTRY_COMPARE(face->property("status").toInt(), 1); // Image.Ready
}

// extra lists the elements added to the mouse's base drawing; wheelLit says whether the wheel is
// filled with the highlight; number is the side-button digit shown, if any.
void tst_InputGlyph::mouseDrawing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("extra"); // elements besides the body, split and wheel
    QTest::addColumn<bool>("wheelLit");
    QTest::addColumn<QString>("number");

    const QString leftLit = QStringLiteral("path d=M14 3H12C6 3 4 7 4 13h10Z fill=hi fill-opacity=.6");
    const QString rightLit = QStringLiteral("path d=M14 3h2c6 0 8 4 8 10H14Z fill=hi fill-opacity=.6");
    const QString side = QStringLiteral("path d=M4 16v6 stroke=hi stroke-width=3");
    // Every arrow is stroked in the highlight colour, so only its path data differs between rows.
    const auto arrow = [](const char *d) { return QStringLiteral("path d=%1 stroke=hi").arg(QLatin1String(d)); };
    QTest::newRow("left") << QStringLiteral("left") << QStringList{leftLit} << false << QString();
    QTest::newRow("right") << QStringLiteral("right") << QStringList{rightLit} << false << QString();
    // A middle click only lights the wheel and adds no elements.
    QTest::newRow("middle") << QStringLiteral("middle") << QStringList() << true << QString();
    // Back and forward share one side mark and differ only in the digit 4 or 5.
    QTest::newRow("back") << QStringLiteral("back") << QStringList{side} << false << QStringLiteral("4");
    QTest::newRow("forward") << QStringLiteral("forward") << QStringList{side} << false << QStringLiteral("5");
    QTest::newRow("outside") << QStringLiteral("outside") << QStringList{QStringLiteral("path d=M11 21h12m-4-4 4 4-4 4")} << false
                             << QString();
    QTest::newRow("move-x") << QStringLiteral("move-x") << QStringList{QStringLiteral("path d=M8 21h12m-9-3-3 3 3 3m6-6 3 3-3 3")}
                            << false << QString();
    QTest::newRow("move-y") << QStringLiteral("move-y") << QStringList{QStringLiteral("path d=M14 17v9m-3-6 3-3 3 3m-6 3 3 3 3-3")}
                            << false << QString();
    QTest::newRow("wheel") << QStringLiteral("wheel") << QStringList{QStringLiteral("path d=M30 3v11m-3-8 3-3 3 3m-6 5 3 3 3-3")}
                           << true << QString();
    QTest::newRow("wheel-horizontal") << QStringLiteral("wheel-horizontal")
                                      << QStringList{QStringLiteral("path d=M26 8h8m-5-3-3 3 3 3m2-6 3 3-3 3")} << true << QString();
    QTest::newRow("wheel-up") << QStringLiteral("wheel-up") << QStringList{arrow("M30 14V3m-3 3 3-3 3 3")} << true << QString();
    QTest::newRow("wheel-down") << QStringLiteral("wheel-down") << QStringList{arrow("M30 3v11m-3-3 3 3 3-3")} << true << QString();
    QTest::newRow("wheel-horizontal-left") << QStringLiteral("wheel-horizontal-left") << QStringList{arrow("M26 8h8m-5-3-3 3 3 3")}
                                           << true << QString();
    QTest::newRow("wheel-horizontal-right") << QStringLiteral("wheel-horizontal-right")
                                            << QStringList{arrow("M26 8h8m-3-3 3 3-3 3")} << true << QString();
    // An unknown code draws just the body, with nothing lit.
    QTest::newRow("unknown code") << QStringLiteral("x") << QStringList() << false << QString();
}

// Every code is drawn twice: first with the accent as highlight, then inverted, with primaryText
// as highlight.
void tst_InputGlyph::mouseDrawing()
{
    QFETCH(QString, code);
    QFETCH(QStringList, extra);
    QFETCH(bool, wheelLit);
    QFETCH(QString, number);
    for (const bool inverted : {false, true}) {
        // create() builds a new kit on each pass, because the previous pass reset it at the end of
        // the loop.
        QQuickItem *glyph = create("{ glyphType: \"mouse\", glyphCode: \"" + code.toUtf8() + "\" }",
                                   inverted ? QByteArray("inverted: true") : QByteArray());
        QVERIFY(glyph);
        QQuickItem *mouse = itemByName(glyph, QStringLiteral("inputGlyphMouse"));
        QCOMPARE(mouse->size(), QSizeF(32, 28));
        QCOMPARE(mouse->position(), QPointF(0, -2));
        QCOMPARE(mouse->property("sourceSize").toSize(), QSize(64, 56));
        // The colours are read from the Theme of the same kit, so the expected names match what
        // the glyph embedded.
        const QString ink = token("textMuted").name();
        const QString highlight = token(inverted ? "primaryText" : "accent").name();
        QCOMPARE(mouse->property("highlight").toString(), highlight);
        const QString document = decodedDocument(mouse->property("source"));
        // 15 rows times 2 passes add 30 documents here.
        m_documents << document;
        QStringList expected{QStringLiteral("svg viewBox=0 0 36 32 stroke-linecap=round stroke-linejoin=round")};
        // The lit left or right fill comes before the body group, so it is painted underneath the
        // outline; every other extra comes after it and is painted on top.
        const bool lead = code == QLatin1String("left") || code == QLatin1String("right");
        if (lead)
            expected << extra;
        expected << QStringLiteral("g fill=none stroke=ink stroke-width=1.6")
                 << QStringLiteral("rect x=4 y=3 width=20 height=26 rx=10") << QStringLiteral("path d=M14 3v10M4 13h20")
                 << QStringLiteral("rect x=12 y=6 width=4 height=6 rx=2") + (wheelLit ? QStringLiteral(" fill=hi") : QString());
        if (!lead)
            expected << extra;
        QCOMPARE(elementsOf(document, ink, highlight), expected);
        QQuickItem *numberText = itemByName(glyph, QStringLiteral("inputGlyphMouseNumber"));
        QCOMPARE(numberText->isVisible(), !number.isEmpty());
        if (!number.isEmpty()) {
            QCOMPARE(numberText->property("text").toString(), number);
            QCOMPARE(numberText->position(), QPointF(9, 14));
        }
        // A Ready status shows that the image loader accepted the composed data address.
        QTRY_COMPARE(mouse->property("status").toInt(), 1); // Image.Ready
        // The second pass needs a fresh window, since create() would otherwise reuse this kit and
        // its scene.
        m_kit.reset();
    }
}

// A stick glyph draws a fixed SVG in the muted ink, a label shown as plain text, and a direction
// icon picked by its code.
void tst_InputGlyph::stickDrawing()
{
    QQuickItem *glyph = create("{ glyphType: \"stick\", glyphCode: \"press\", glyphLabel: \"<b>L</b>\" }");
    QVERIFY(glyph);
    QQuickItem *drawing = itemByName(glyph, QStringLiteral("inputGlyphStickDrawing"));
    QCOMPARE(drawing->size(), QSizeF(24, 24));
    QCOMPARE(drawing->property("sourceSize").toSize(), QSize(48, 48));
    const QString ink = token("textMuted").name();
    const QString document = decodedDocument(drawing->property("source"));
    m_documents << document;
    // The stick drawing has no highlight, so an empty string is passed for it.
    QCOMPARE(elementsOf(document, ink, QString()),
             (QStringList{QStringLiteral("svg viewBox=0 0 24 24 fill=none stroke=ink "
                                         "stroke-width=1.5 stroke-linecap=round"),
                          QStringLiteral("ellipse cx=12 cy=7 rx=5 ry=3"),
                          QStringLiteral("path d=M7 7v4c0 4 10 4 10 0V7M12 14v3M5 17q7 6 14 0")}));
    QTRY_COMPARE(drawing->property("status").toInt(), 1);
    QQuickItem *side = itemByName(glyph, QStringLiteral("inputGlyphStickSide"));
    QCOMPARE(side->property("textFormat").toInt(), 0); // Text.PlainText: a label is never markup
    // The label begins at x 23, just past the 24-wide drawing, which starts at x 0.
    QCOMPARE(side->position(), QPointF(23, 0));
    QQuickItem *icon = itemByName(glyph, QStringLiteral("inputGlyphStickIcon"));
    QCOMPARE(icon->property("name").toString(), QStringLiteral("arrow-down"));
    QCOMPARE(QRectF(icon->position(), icon->size()), QRectF(23, 10, 16, 14));
    // Setting a new binding record swaps the icon in place, with no rebuild of the scene.
    glyph->setProperty("binding", QVariantMap{{QStringLiteral("glyphType"), QStringLiteral("stick")},
                                              {QStringLiteral("glyphCode"), QStringLiteral("vertical")}});
    QCOMPARE(icon->property("name").toString(), QStringLiteral("axis-vertical"));
    // A new ink recomposes the drawing.
    glyph->setProperty("color", QColor(QStringLiteral("#123456")));
    QVERIFY(decodedDocument(drawing->property("source")).contains(QLatin1String("stroke=\"#123456\"")));
}

// Another XML reader (Python's) takes every document the glyph composed in the tests above.
void tst_InputGlyph::documentsParseElsewhere()
{
    // The test is skipped, not failed, when no python3 is on the PATH.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    // Running the whole class gives 31 documents: 30 from mouseDrawing and 1 from stickDrawing.
    QVERIFY(m_documents.size() > 20);
    QProcess process;
    // Python splits the input on newlines and drops empty parts, so each document must sit on one
    // line, and an empty document would make the printed count fall short.
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                          "docs = [d for d in sys.stdin.read().split('\\n') if d]\n"
                                          "for d in docs:\n"
                                          "    E.fromstring(d)\n"
                                          "print(len(docs))\n")});
    QVERIFY(process.waitForStarted());
    // Closing the write channel sends end-of-file, so sys.stdin.read() in Python returns.
    process.write(m_documents.join(QLatin1Char('\n')).toUtf8());
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    // A document that ElementTree rejects raises an error, so Python exits non-zero and its stderr
    // becomes the failure message.
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    // The printed count must match, so no document went missing in the split.
    QCOMPARE(process.readAllStandardOutput().trimmed().toInt(), m_documents.size());
}

// One screenshot per colour scheme, named after the data tag.
void tst_InputGlyph::screenshot_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("light") << QStringLiteral("Silver fox");
    QTest::newRow("dark") << QStringLiteral("Graphite");
}

// Saves a row of glyphs under <build>/screenshots/ and checks that each drew something of its own.
void tst_InputGlyph::screenshot()
{
    QFETCH(QString, scheme);
    // The theme is set before the scene loads, just as in faceAddress.
    m_kit = std::make_unique<KitFixture>();
    m_kit->engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    m_kit->settings().setTheme(scheme);
    QObject *root = m_kit->create(
        "import QtQuick\nimport Orvanel\nRectangle { width: 400; height: 60; color: Theme.window\n"
        "  Row { x: 10; y: 18; spacing: 12\n"
        "    InputGlyph { objectName: \"key\"; binding: ({ glyphType: \"key\", glyphCode: \"a\", glyphLabel: \"A\" }) }\n"
        "    InputGlyph { objectName: \"face\"; binding: ({ family: \"xbox\", semantic: \"south\" }) }\n"
        "    InputGlyph { objectName: \"stick\"; binding: ({ glyphType: \"stick\", glyphCode: \"horizontal\", glyphLabel: \"L\" }) }\n"
        "    InputGlyph { objectName: \"mouse\"; binding: ({ glyphType: \"mouse\", glyphCode: \"left\" }) }\n"
        "    InputGlyph { objectName: \"pad\"; binding: ({ glyphType: \"dpad\", glyphCode: \"arrow-up\" }) }\n"
        "  } }",
        QSize(400, 60));
    QVERIFY(root);
    // The SVG and provider images appear asynchronously, so the grab waits first.
    QTest::qWait(300); // pictures are rasterised asynchronously
    const QImage image = m_kit->window()->grabWindow();
    QVERIFY(!image.isNull());
    // The folder comes from ORVANEL_BINARY_DIR, and mkpath creates it if it is missing.
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(image.save(folder + QStringLiteral("/inputglyph-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));

    // Item boxes are in scene units, so each coordinate is multiplied by the device pixel ratio to
    // find image pixels.
    const qreal dpr = image.devicePixelRatio();
    const QColor window = token("window");
    // Pixels inside an item's box that are clearly not the window's background.
    const auto inked = [&](QQuickItem *item) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        int count = 0;
        for (int y = int(box.top() * dpr); y < int(box.bottom() * dpr); ++y) {
            for (int x = int(box.left() * dpr); x < int(box.right() * dpr); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - window.red()) + qAbs(c.green() - window.green()) + qAbs(c.blue() - window.blue()) > 60)
                    ++count;
            }
        }
        return count;
    };
    // More than 20 such pixels shows that the key, stick and pad each drew something.
    for (const char *name : {"key", "stick", "pad"})
        QVERIFY2(inked(itemByName(root, QString::fromLatin1(name))) > 20, name);
    // The face artwork and the mouse drawing fill a good part of their boxes.
    QVERIFY(inked(itemByName(root, QStringLiteral("face"))) > 100);
    QQuickItem *mouse = itemByName(root, QStringLiteral("mouse"));
    // The mouse is a 32 by 28 drawing, so it is held to a higher count of 60 than the small glyphs
    // above.
    QVERIFY(inked(mouse) > 60);
    // The lit left button carries the accent.
    const QColor accent = token("accent");
    const QPointF lit = mouse->mapToScene(QPointF(9, 6));
    const QColor c = image.pixelColor(int(lit.x() * dpr), int(lit.y() * dpr));
    // Hue within 25 degrees of the accent together with saturation above 40 tells the lit fill
    // apart from the grey ink, which has low saturation.
    QVERIFY2(qAbs(c.hue() - accent.hue()) < 25 && c.saturation() > 40, qPrintable(c.name()));
    // The key's frame is filled with the panel colour.
    QQuickItem *key = itemByName(root, QStringLiteral("key"));
    // The point (3, 4) lies inside the key's frame, near its top-left corner.
    const QPointF inside = key->mapToScene(QPointF(3, 4));
    const QColor fill = image.pixelColor(int(inside.x() * dpr), int(inside.y() * dpr));
    // The fill only has to be within 40 lightness of the window colour, so a slightly different
    // panel shade still passes in either scheme.
    QVERIFY2(qAbs(fill.lightness() - token("window").lightness()) < 40, qPrintable(fill.name()));
}

// QTEST_MAIN builds the GUI application and runs the slots in declaration order, so
// documentsParseElsewhere runs after both drawing tests.
QTEST_MAIN(tst_InputGlyph)
#include "tst_inputglyph.moc"
