#include "kitfixture.h"

#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>

// AppIcon: the name vocabulary, the SVG document it builds, the raster size it asks for, and
// that the picture is really drawn.
class tst_AppIcon : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it constructs the application object, which is the point
    // where the kit's process-wide setup has to happen.
    static void initMain() { initKitTestMain(); }

private slots:
    void cleanup();
    void pathData_data();
    void pathData();
    void svgDocument_data();
    void svgDocument();
    void sourceSizeFollowsItemSize_data();
    void sourceSizeFollowsItemSize();
    void defaultColourFollowsScheme();
    void rendersStrokeAndFill();
    void drawsWithoutImagePlugins();

private:
    QObject *createIcon(const QByteArray &properties);
    QString svgOf(QObject *icon);
    // Owns the current test's scene. Each createIcon call or rendering test replaces it, and
    // cleanup resets it so no scene survives into the next test.
    std::unique_ptr<KitFixture> m_kit;
};

void tst_AppIcon::cleanup()
{
    // A test that failed before creating anything leaves m_kit empty, so there are no warnings to
    // check.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_kit.reset();
}

// Splices the property text straight into the AppIcon declaration, so it must be valid QML members
// separated by semicolons. For example, name: "close" yields AppIcon { objectName: "icon"; name:
// "close" }. A document that fails to compile gives a null root and therefore a null result, which
// the callers' QVERIFY catches.
QObject *tst_AppIcon::createIcon(const QByteArray &properties)
{
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create("import QtQuick\nimport Orvanel\nItem { width: 200; height: 200\n"
                                  "AppIcon { objectName: \"icon\"; " + properties + " } }");
    return root ? findByName(root, QStringLiteral("icon")) : nullptr;
}

QString tst_AppIcon::svgOf(QObject *icon)
{
    // The image is taken to be the icon's first visual child; pathData separately checks that
    // there is exactly one child.
    auto *image = qobject_cast<QQuickItem *>(icon)->childItems().value(0);
    const QString source = image->property("source").toUrl().toString();
    const QString prefix = QStringLiteral("image://svg/");
    // An empty source means nothing is drawn and maps to an empty string, matching an empty
    // expected path. Any other non-provider address comes back as a readable marker, so a mismatch
    // shows in the failure message instead of looking like an empty document.
    if (!source.startsWith(prefix))
        return source.isEmpty() ? QString() : QStringLiteral("<not an SVG provider address: %1>").arg(source);
    // Decoding the percent escapes lets the expected documents in svgDocument_data be written with
    // literal quotes, spaces and hash signs.
    return QUrl::fromPercentEncoding(source.mid(prefix.size()).toUtf8());
}

// The vocabulary is matched exactly, so a different letter case, an empty name, or a name every
// JavaScript object carries as a member (constructor) all yield no path.
void tst_AppIcon::pathData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("close") << QStringLiteral("close") << QStringLiteral("M6 6 L18 18 M18 6 L6 18");
    QTest::newRow("arrow-up") << QStringLiteral("arrow-up") << QStringLiteral("M12 19 V5 M7 10 L12 5 L17 10");
    QTest::newRow("key-enter") << QStringLiteral("key-enter") << QStringLiteral("M19 5 V12 H5 M10 7 L5 12 L10 17");
    QTest::newRow("axis-vertical") << QStringLiteral("axis-vertical")
                                   << QStringLiteral("M12 4 V20 M8 8 L12 4 L16 8 M8 16 L12 20 L16 16");
    QTest::newRow("view-grid") << QStringLiteral("view-grid")
                               << QStringLiteral("M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z");
    QTest::newRow("stop") << QStringLiteral("stop") << QStringLiteral("M6 6 H18 V18 H6 Z");
    QTest::newRow("unknown name") << QStringLiteral("numpad") << QString();
    QTest::newRow("empty name") << QString() << QString();
    QTest::newRow("other letter case") << QStringLiteral("Close") << QString();
    QTest::newRow("name of an object member") << QStringLiteral("constructor") << QString();
}

void tst_AppIcon::pathData()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    // The name is placed inside QML string quotes, so an empty name becomes name: "".
    QObject *icon = createIcon("name: \"" + name.toUtf8() + "\"");
    QVERIFY(icon);
    QCOMPARE(icon->property("pathData").toString(), path);
    // An icon without a path gets no source at all, while one with a path always gets a non-empty
    // SVG document.
    QCOMPARE(svgOf(icon).isEmpty(), path.isEmpty());
    // Drawn or not, the item keeps its implicit size.
    QCOMPARE(icon->property("implicitWidth").toReal(), 22.0);
    QCOMPARE(icon->property("implicitHeight").toReal(), 22.0);
    // The image child stays in place even for unknown names, so the icon's structure never depends
    // on the name.
    QCOMPARE(qobject_cast<QQuickItem *>(icon)->childItems().size(), 1);
}

void tst_AppIcon::svgDocument_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("svg");
    // Every document shares the 24-unit viewBox and the stroke settings, and only the fill and
    // stroke attributes between head and tail vary. Colours come out as lower-case #rrggbb, or as
    // #aarrggbb when the alpha is below one.
    const QString head = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" ");
    const QString tail = QStringLiteral(" stroke-width=\"1.7\" stroke-linecap=\"round\" stroke-linejoin=\"round\">");
    // Outline mode sets fill to none and strokes in the colour; the upper-case input #287EAA comes
    // out lower-case.
    QTest::newRow("outline") << QByteArray("name: \"check\"; color: \"#287EAA\"")
                             << head + "fill=\"none\" stroke=\"#287eaa\"" + tail + "<path d=\"M5 12 L10 17 L19 7\"/></svg>";
    // With filled set, the colour is used for both fill and stroke.
    QTest::newRow("filled") << QByteArray("name: \"play\"; filled: true; color: \"#112233\"")
                            << head + "fill=\"#112233\" stroke=\"#112233\"" + tail + "<path d=\"M7 4 L20 12 L7 20 Z\"/></svg>";
    QTest::newRow("colour by name") << QByteArray("name: \"add\"; color: \"white\"")
                                    << head + "fill=\"none\" stroke=\"#ffffff\"" + tail + "<path d=\"M12 5 V19 M5 12 H19\"/></svg>";
    // An alpha of 0.5 appears as 80 in front of the red, green and blue digits, so the
    // translucency survives into the document.
    QTest::newRow("translucent keeps alpha")
        << QByteArray("name: \"add\"; filled: true; color: Qt.rgba(1, 0, 0, 0.5)")
        << head + "fill=\"#80ff0000\" stroke=\"#80ff0000\"" + tail + "<path d=\"M12 5 V19 M5 12 H19\"/></svg>";
}

void tst_AppIcon::svgDocument()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, svg);
    QObject *icon = createIcon(properties);
    QVERIFY(icon);
    QCOMPARE(svgOf(icon), svg);
}

// The requested raster is twice the item size, rounded up. Implicit 22 gives 44, and 46 gives 92.
// For the fractional row, 10.2 doubled is 20.4, which rounds up to 21, while 10.5 doubled is
// exactly 21.
void tst_AppIcon::sourceSizeFollowsItemSize_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QSize>("sourceSize");
    QTest::newRow("implicit") << QByteArray() << QSize(44, 44);
    QTest::newRow("46 square") << QByteArray("width: 46; height: 46") << QSize(92, 92);
    QTest::newRow("11 by 13") << QByteArray("width: 11; height: 13") << QSize(22, 26);
    QTest::newRow("fractional rounds up") << QByteArray("width: 10.2; height: 10.5") << QSize(21, 21);
}

void tst_AppIcon::sourceSizeFollowsItemSize()
{
    QFETCH(QByteArray, size);
    QFETCH(QSize, sourceSize);
    QObject *icon = createIcon("name: \"close\"; " + size);
    QVERIFY(icon);
    auto *image = qobject_cast<QQuickItem *>(icon)->childItems().value(0);
    QCOMPARE(image->property("sourceSize").toSize(), sourceSize);
    QCOMPARE(image->property("fillMode").toInt(), 1); // Image.PreserveAspectFit
    // The image spans the icon's full width, so the aspect-fit drawing is scaled to the item
    // itself.
    QCOMPARE(image->width(), qobject_cast<QQuickItem *>(icon)->width());
}

void tst_AppIcon::defaultColourFollowsScheme()
{
    QObject *icon = createIcon("name: \"close\"");
    QVERIFY(icon);
    // Without an explicit colour, the icon takes the scheme's colour, and switching the theme
    // updates both the property and the SVG stroke without recreating the icon.
    QCOMPARE(colorOf(icon, "color"), QColor("#29364E"));
    QVERIFY(svgOf(icon).contains(QLatin1String("stroke=\"#29364e\"")));
    m_kit->settings().setTheme(QStringLiteral("Graphite"));
    QCOMPARE(colorOf(icon, "color"), QColor("#E8EEF7"));
    QVERIFY(svgOf(icon).contains(QLatin1String("stroke=\"#e8eef7\"")));
}

void tst_AppIcon::rendersStrokeAndFill()
{
    // Builds its own scene in a 200 by 100 window, so three icons can sit side by side at x 0, 60
    // and 120.
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create(R"(
        import QtQuick
        import Orvanel
        Rectangle {
            width: 200; height: 100; color: "white"
            AppIcon { x: 0; width: 48; height: 48; name: "stop"; color: "#FF0000" }
            AppIcon { x: 60; width: 48; height: 48; name: "stop"; color: "#FF0000"; filled: true }
            AppIcon { x: 120; width: 48; height: 48; name: "numpad"; color: "#FF0000" }
        }
    )", QSize(200, 100));
    QVERIFY(root);
    // Waits up to three seconds until the outline's top edge at (24, 12) turns red, which shows
    // that a frame with the icons has been rendered; each condition check grabs a fresh frame.
    QTRY_VERIFY_WITH_TIMEOUT(m_kit->window()->grabWindow().pixelColor(24, 12).red() > 200
                                 && m_kit->window()->grabWindow().pixelColor(24, 12).green() < 80, 3000);
    // A single frame serves all three probes, so they see the same rendering.
    const QImage frame = m_kit->window()->grabWindow();
    // The square runs from 6 to 18 of 24 units: its top edge is at y 12 of 48.
    QCOMPARE(frame.pixelColor(24, 24), QColor(Qt::white));        // outline: the inside stays empty
    QCOMPARE(frame.pixelColor(60 + 24, 24).rgb(), QColor("#FF0000").rgb()); // filled: solid inside
    // Row y 12 is where the stop square's edge would be drawn, so white there means the unknown
    // name drew nothing.
    QCOMPARE(frame.pixelColor(120 + 24, 12), QColor(Qt::white));  // unknown name: nothing drawn
}

void tst_AppIcon::drawsWithoutImagePlugins()
{
    // Every icon of the vocabulary, drawn: not one image format plugin is loaded for them (an
    // image loader given an SVG without a file name tries every plugin it has).
    m_kit = std::make_unique<KitFixture>();
    QObject *root = m_kit->create(R"(
        import QtQuick
        import Orvanel
        Flow {
            width: 400; height: 200
            Repeater {
                model: ["close", "bug", "update", "library", "screenshots", "systems", "settings", "about", "play"]
                delegate: AppIcon { required property string modelData; name: modelData; width: 30; height: 30 }
            }
        }
    )", QSize(400, 200));
    QVERIFY(root);
    // The first icon's cross runs through its centre.
    QTRY_VERIFY_WITH_TIMEOUT(m_kit->window()->grabWindow().pixelColor(15, 15) != QColor(Qt::white), 3000);
    // /proc/self/maps lists every file mapped into this Linux process, and a loaded plugin library
    // appears with a path containing /imageformats/.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            plugins.append(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
    }
    // One library maps several segments, so its path repeats across lines; the duplicates are
    // removed to keep the failure list short.
    plugins.removeDuplicates();
    QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(QLatin1Char('\n'))));
}

// The moc output is included here because the test class is declared in this source file.
QTEST_MAIN(tst_AppIcon)
#include "tst_appicon.moc"
