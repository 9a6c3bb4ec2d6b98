/*
 * Loads the shell through ShellFixture with a controller image provider, pushes the shell's
 * controller profile fixture page with a record built from the synthetic device list, and checks
 * what the page shows and how it reacts. device() picks one fixture device by row name, profile()
 * turns it into the map the page reads, and differing() counts pixels that stand out from a
 * reference colour so the screenshot test can tell drawn art from plain background. Each test
 * builds its own fixture with load() before calling showProfile(), and ends by requiring that the
 * kit logged no unexpected warnings.
 */
#include "shellfixture.h"

#include "controllerart.h"
#include "controllerfixtures.h"
#include "inputnames.h"

#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QTest>

// The shell's controller profile page over the synthetic controllers, described by the controller
// naming code as the self-test hands them over: heading, diagram wiring, the fixed stick readings
// and the last choice; then screenshots of six controllers in both schemes and languages, at the
// smallest and a large window, with checks that the body and the face buttons are drawn.
class tst_ControllerProfiles : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application object, so whatever initKitTestMain
    // sets up is in place before any test slot runs.
    static void initMain() { initKitTestMain(); }

private slots:
    void page_data();
    void page();
    void oddProfile();
    void screenshots_data();
    void screenshots();

private:
    // The defaults give the light scheme and English. Returns null when the locale cannot be set
    // or the shell fails to load, so every caller must QVERIFY the result before using it.
    std::unique_ptr<ShellFixture> load(const QString &scheme = QStringLiteral("Silver fox"), const QString &language = QStringLiteral("en"));
    // Returns null when the shell declares no object under the fixture page's id.
    QQuickItem *showProfile(ShellFixture &fixture, const QVariant &profile);
};

namespace {

// The synthetic controllers shown here, by the name used in tests and screenshots.
const QStringList kProfiles{QStringLiteral("xbox"), QStringLiteral("playstation"), QStringLiteral("switch"),
                            QStringLiteral("gamecube"), QStringLiteral("steam-deck"), QStringLiteral("joycon-upright")};

// Builds the whole preview fixture list on every call and copies out the entry at the mapped
// position. A name missing from the map gets QMap::value's default of 0, so it yields the first
// fixture rather than failing.
orvanel::protocol::InputDevice device(const QString &name)
{
    const std::vector<orvanel::protocol::InputDevice> devices = orvanel::previewControllerFixtures();
    static const QMap<QString, int> positions{{QStringLiteral("xbox"), 2},     {QStringLiteral("playstation"), 7},
                                              {QStringLiteral("switch"), 9},   {QStringLiteral("gamecube"), 13},
                                              {QStringLiteral("steam-deck"), 14}, {QStringLiteral("joycon-upright"), 12}};
    // at() checks the position against the list's size and throws if it is past the end.
    orvanel::protocol::InputDevice chosen = devices.at(std::size_t(positions.value(name)));
    // The element is added to the local copy only, so later device() calls still start from the
    // unchanged fixture list.
    if (name == QLatin1String("joycon-upright")) {
        // Held upright, a right Joy-Con also reports its stick's second axis.
        orvanel::protocol::InputElement *axis = chosen.add_elements();
        axis->set_kind(2);
        axis->set_index(2);
    }
    return chosen;
}

// The record the self-test hands the page: the controller's naming and its controls, bindable
// for a button action.
QVariantMap profile(const QString &name)
{
    // layoutOf and deviceControls both take the device's address, so the device is kept in a local
    // that lives until the returned map has been built.
    const orvanel::protocol::InputDevice pad = device(name);
    const orvanel::InputNames::ControllerLayout layout = orvanel::InputNames::layoutOf(&pad);
    // These five keys are what the page reads. The 'layout' value comes from the device rather
    // than the row name; page() checks it, for example 'joycon-right-vertical' for the
    // joycon-upright row.
    return {{QStringLiteral("id"), layout.id},
            {QStringLiteral("alias"), layout.label},
            {QStringLiteral("family"), layout.glyphFamily},
            {QStringLiteral("layout"), layout.diagram},
            {QStringLiteral("controls"), orvanel::InputNames::deviceControls(&pad, 0)}};
}

// Counts pixels inside box, given in scene units, whose summed absolute RGB difference from the
// reference colour is above threshold. Pixels whose scene point falls inside any excluded
// rectangle are skipped. The scan runs in image pixels, so at device pixel ratio 2 a 10×10 box
// covers 20×20 pixels, and each pixel is mapped back to scene units for the exclusion test.
// Example: reference (30,30,30) against pixel (50,40,30) gives 20+10+0 = 30, which is counted with
// threshold 24.
int differing(const QImage &image, const QRectF &box, QColor from, int threshold, const QList<QRectF> &excluded = {})
{
    const qreal dpr = image.devicePixelRatio();
    int count = 0;
    for (int y = int(box.top() * dpr); y < int(box.bottom() * dpr); ++y) {
        for (int x = int(box.left() * dpr); x < int(box.right() * dpr); ++x) {
            const QPointF at(x / dpr, y / dpr);
            if (std::any_of(excluded.begin(), excluded.end(), [&](const QRectF &rect) { return rect.contains(at); }))
                continue;
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - from.red()) + qAbs(c.green() - from.green()) + qAbs(c.blue() - from.blue()) > threshold)
                ++count;
        }
    }
    return count;
}

} // namespace

std::unique_ptr<ShellFixture> tst_ControllerProfiles::load(const QString &scheme, const QString &language)
{
    auto fixture = std::make_unique<ShellFixture>();
    // The provider must be added before load() so the QML's controller image URLs resolve on first
    // use. The engine takes ownership of the provider.
    fixture->kit().engine().addImageProvider(QStringLiteral("controller"), new orvanel::ControllerArt);
    fixture->kit().settings().setTheme(scheme);
    // Evaluation stops at the first failure, so the shell is not loaded at all when the locale
    // cannot be set.
    if (!fixture->kit().translations().setLocale(language) || !fixture->load())
        return nullptr;
    return fixture;
}

QQuickItem *tst_ControllerProfiles::showProfile(ShellFixture &fixture, const QVariant &profile)
{
    // The shell's own ids live in the context of the items it declares, such as its page stack.
    QObject *component = qmlContext(itemByName(fixture.shell(), QStringLiteral("pageStack")))
                             ->objectForName(QStringLiteral("controllerProfileFixture"));
    // Callers treat a null result as a failed test.
    if (!component)
        return nullptr;
    // The record goes in as the page's initial profileData property, so the page is built with it
    // already set.
    return fixture.push(component, {{QStringLiteral("profileData"), profile}});
}

void tst_ControllerProfiles::page_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("body");
    QTest::addColumn<QStringList>("sticks"); // the stick panels' titles
    QTest::newRow("xbox") << "xbox" << "Xbox Series \u00b7 xbox-series" << "xbox" << true
                          << QStringList{"Left stick", "Right stick"};
    QTest::newRow("playstation") << "playstation" << "DualSense \u00b7 dualsense" << "playstation" << true
                                 << QStringList{"Left stick", "Right stick"};
    QTest::newRow("switch") << "switch" << "Switch Pro \u00b7 switch-pro" << "switch" << true
                            << QStringList{"Left stick", "Right stick"};
    QTest::newRow("gamecube") << "gamecube" << "GameCube \u00b7 gamecube" << "gamecube" << true
                              << QStringList{"Left stick", "C stick"};
    QTest::newRow("steam deck") << "steam-deck" << "Steam Deck \u00b7 steam-deck" << "steam-deck" << true
                                << QStringList{"Left stick", "Right stick"};
    // This is the only row without body art. Its two stick panels are both titled 'Stick', and its
    // layout name differs from its row name.
    QTest::newRow("joy-con upright") << "joycon-upright" << "Joy-Con R \u00b7 joycon-right" << "joycon-right-vertical" << false
                                     << QStringList{"Stick", "Stick"};
}

void tst_ControllerProfiles::page()
{
    QFETCH(QString, name);
    QFETCH(QString, heading);
    QFETCH(QString, layout);
    QFETCH(bool, body);
    QFETCH(QStringList, sticks);
    std::unique_ptr<ShellFixture> fixture = load();
    QVERIFY(fixture);
    const QVariantMap record = profile(name);
    // Checked before the page is pushed, so a naming mismatch fails here rather than later as a
    // diagram mismatch.
    QCOMPARE(record.value(QStringLiteral("layout")).toString(), layout);
    QQuickItem *page = showProfile(*fixture, record);
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("controllerProfileFixture"));
    QCOMPARE(fixture->currentPage(), page);
    // No section or title of its own.
    QCOMPARE(fixture->section(), QStringLiteral("library"));
    QCOMPARE(fixture->title(), QStringLiteral("Orvanel"));
    // The page's background is the theme's window colour. The screenshot test uses that same
    // colour as the background when counting body pixels.
    QCOMPARE(colorOf(page, "color"), themeColor(fixture->kit().singleton("Theme"), "window"));
    QCOMPARE(itemByName(page, QStringLiteral("controllerProfileHeading"))->property("text").toString(), heading);

    QQuickItem *diagram = itemByName(page, QStringLiteral("controllerProfileDiagram"));
    QCOMPARE(diagram->property("layout").toString(), layout);
    QVERIFY(!diagram->property("testing").toBool());
    // The width is capped at 520 and otherwise leaves 30 of margin: a 500-wide page gives 470, a
    // 1000-wide page gives 520.
    QCOMPARE(diagram->width(), std::min(520.0, page->width() - 30));
    QQuickItem *bodyImage = itemByName(diagram, QStringLiteral("inputControllerBody"));
    // The body image source is empty exactly when the row expects no body.
    QCOMPARE(bodyImage->property("source").toUrl().isEmpty(), !body);
    // frontControls holds a JS array, so it is converted through QJSValue into a variant list that
    // must not be empty.
    QVERIFY(!diagram->property("frontControls").value<QJSValue>().toVariant().toList().isEmpty());
    QStringList titles;
    // Only panels that exist are collected, left before right. A missing panel therefore shortens
    // the list, and the order must match the row's titles.
    for (const QString &side : {QStringLiteral("left"), QStringLiteral("right")}) {
        if (QQuickItem *panel = itemByName(diagram, QStringLiteral("inputStick:") + side))
            titles << itemByName(panel, QStringLiteral("inputStickTitle"))->property("text").toString();
    }
    QCOMPARE(titles, sticks);
    // The fixed readings: the left stick pushed right and up, the left trigger most of the way.
    QQuickItem *left = itemByName(diagram, QStringLiteral("inputStick:left"));
    // QCOMPARE compares doubles with QTest's fuzzy comparison, so these fixed readings need no
    // tolerance here.
    QCOMPARE(left->property("xValue").toReal(), 0.4);
    QCOMPARE(left->property("yValue").toReal(), -0.3);
    // Some layouts have no such control, so the check runs only when it exists. The reading is the
    // second line of its label.
    if (QQuickItem *trigger = itemByName(diagram, QStringLiteral("inputControl:e:2:4:0")))
        QCOMPARE(itemByName(trigger, QStringLiteral("inputControlLabel"))->property("text").toString().section(QLatin1Char('\n'), 1),
                 QStringLiteral("70%"));

    // A click chooses the control at once: the page is in binding mode.
    QQuickItem *south = itemByName(diagram, QStringLiteral("inputControl:e:1:0:0"));
    QVERIFY(south);
    // A bare press and release is enough. lastChosen takes the control's object name without its
    // 'inputControl:' prefix.
    press(south);
    release(south);
    QCOMPARE(page->property("lastChosen").toString(), QStringLiteral("e:1:0:0"));
    // This axis row sits inside the left stick panel, not directly in the diagram, so it is
    // searched from the panel.
    QQuickItem *axisRow = itemByName(left, QStringLiteral("inputControl:e:2:1:0"));
    press(axisRow);
    release(axisRow);
    QCOMPARE(page->property("lastChosen").toString(), QStringLiteral("e:2:1:0"));
    const QString warnings = fixture->kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

// Whatever the self-test hands over, the page stands.
void tst_ControllerProfiles::oddProfile()
{
    std::unique_ptr<ShellFixture> fixture = load();
    QVERIFY(fixture);
    // The inputs are null, an empty map, a bare number, and a map with wrongly typed values and
    // markup in its alias. Every one must still give a page whose diagram family falls back to
    // 'none' with the artboard hidden.
    const QVariantList odd{QVariant(), QVariantMap(), 5,
                           QVariantMap{{QStringLiteral("alias"), QStringLiteral("<b>Pad</b>")}, {QStringLiteral("id"), 7},
                                       {QStringLiteral("family"), 3}, {QStringLiteral("controls"), QStringLiteral("none")}}};
    // All four pages are pushed onto the same fixture in turn, so the page left current at the end
    // is the one from the last record.
    for (const QVariant &value : odd) {
        QQuickItem *page = showProfile(*fixture, value);
        QVERIFY(page);
        QQuickItem *diagram = itemByName(page, QStringLiteral("controllerProfileDiagram"));
        QCOMPARE(diagram->property("family").toString(), QStringLiteral("none"));
        QVERIFY(!itemByName(diagram, QStringLiteral("inputControllerArtboard"))->isVisible());
        QQuickItem *heading = itemByName(page, QStringLiteral("controllerProfileHeading"));
        // Plain text keeps markup in the alias literal instead of rendering it.
        QCOMPARE(heading->property("textFormat").toInt(), int(Qt::PlainText));
        // Forces a JS garbage collection between records, so objects left by the previous page are
        // freed inside the test and any warning they raise is caught by the final check.
        fixture->kit().engine().collectGarbage();
    }
    // In the last record's heading the alias appears verbatim, and the numeric id adds nothing
    // after the separator.
    QCOMPARE(itemByName(fixture->currentPage(), QStringLiteral("controllerProfileHeading"))->property("text").toString(),
             QStringLiteral("<b>Pad</b> \u00b7 "));
    const QString warnings = fixture->kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void tst_ControllerProfiles::screenshots_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    // Two schemes by two languages by two sizes makes eight rows, with tags such as
    // 'dark-zh_CN-1600'. The tag is later part of each screenshot's file name.
    for (const QString &scheme : {QStringLiteral("Silver fox"), QStringLiteral("Graphite")}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
            for (const QSize &size : {QSize(1040, 680), QSize(1600, 1100)}) {
                const QString row = (scheme == QLatin1String("Graphite") ? QStringLiteral("dark-") : QStringLiteral("light-")) + language
                                    + QLatin1Char('-') + QString::number(size.width());
                QTest::newRow(qPrintable(row)) << scheme << language << size;
            }
        }
    }
}

// Saves each controller's page under <build>/screenshots/ and checks the picture: inside the
// artboard, away from the controls, the body covers much of it; a face button's glyph is drawn.
void tst_ControllerProfiles::screenshots()
{
    QFETCH(QString, scheme);
    QFETCH(QString, language);
    QFETCH(QSize, size);
    std::unique_ptr<ShellFixture> fixture = load(scheme, language);
    QVERIFY(fixture);
    // The window is resized before any page is pushed, so each page is laid out at the row's size.
    fixture->window()->resize(size);
    QObject *theme = fixture->kit().singleton("Theme");
    // The folder comes from the environment. If ORVANEL_BINARY_DIR is unset, the path begins at
    // '/screenshots'.
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANEL_BINARY_DIR")) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    // All six pages are pushed onto one fixture in turn, and each is measured while it is current.
    for (const QString &name : kProfiles) {
        QQuickItem *page = showProfile(*fixture, profile(name));
        QVERIFY(page);
        // Waits until the page fills its parent, so the grabbed picture and the mapped rectangles
        // use its final geometry.
        QTRY_COMPARE(page->size(), QSizeF(fixture->currentPage()->parentItem()->size()));
        QQuickItem *diagram = itemByName(page, QStringLiteral("controllerProfileDiagram"));
        QQuickItem *bodyImage = itemByName(diagram, QStringLiteral("inputControllerBody"));
        const bool body = !bodyImage->property("source").toUrl().isEmpty();
        if (body)
            QTRY_COMPARE(bodyImage->property("status").toInt(), 1); // Image.Ready
        QTest::qWait(300); // the face glyphs are rasterised asynchronously
        const QImage image = fixture->window()->grabWindow();
        QVERIFY(!image.isNull());
        // Gives names such as 'controllerprofile-<name>-dark-zh_CN-1600.png'. An existing file of
        // the same name is overwritten.
        QVERIFY(image.save(folder + QStringLiteral("/controllerprofile-") + name + QLatin1Char('-')
                           + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));

        QQuickItem *artboard = itemByName(diagram, QStringLiteral("inputControllerArtboard"));
        // Scene coordinates match the grabbed window's logical coordinates, which differing()
        // scales by the image's device pixel ratio.
        const QRectF board = artboard->mapRectToScene(QRectF(0, 0, artboard->width(), artboard->height()));
        QList<QRectF> controls;
        // Each control's rectangle is grown by one unit on every side, so control edges are not
        // counted as body.
        for (QQuickItem *child : artboard->childItems()) {
            if (child->objectName().startsWith(QLatin1String("inputControl:")))
                controls << child->mapRectToScene(QRectF(0, 0, child->width(), child->height())).adjusted(-1, -1, 1, 1);
        }
        if (body) {
            const int drawn = differing(image, board, themeColor(theme, "window"), 24, controls);
            // More than 15% of the board's logical area must differ from the window colour.
            // Example: a 400×300 board needs more than 18000 pixels.
            QVERIFY2(drawn > int(board.width() * board.height() * 0.15), qPrintable(name + QLatin1Char(' ') + QString::number(drawn)));
        }
        QQuickItem *south = itemByName(artboard, QStringLiteral("inputControl:e:1:0:0"));
        QQuickItem *glyph = itemByName(south, QStringLiteral("inputControlGlyph"));
        QVERIFY2(glyph->isVisible(), qPrintable(name));
        const QRectF box = glyph->mapRectToScene(QRectF(0, 0, glyph->width(), glyph->height()));
        // The glyph must lie wholly inside the board, which ties it to the art that was just
        // measured.
        QVERIFY(board.contains(box));
        const int face = differing(image, box, themeColor(theme, "panelRaised"), 60);
        // Against the raised panel colour with threshold 60, more than a fifth of the glyph box
        // must differ. Example: a 20×20 box needs more than 80 pixels.
        QVERIFY2(face > int(box.width() * box.height() / 5), qPrintable(name + QLatin1Char(' ') + QString::number(face)));
        // Collecting after each controller frees the previous page's JS objects before the next
        // grab.
        fixture->kit().engine().collectGarbage();
    }
    const QString warnings = fixture->kit().unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

QTEST_MAIN(tst_ControllerProfiles)
#include "tst_controllerprofiles.moc"
