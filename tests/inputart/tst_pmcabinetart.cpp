/*
 * Checks the cabinet panel item by sizing it so that drawing units map to known pixels, painting
 * it into images to sample colours, asking zoneAt for hits, and sending real mouse events through
 * a shown window. itemPoint and sizeFor both use the same scale and left margin, so every drawing
 * point in the tables turns into one item and window pixel. Scene stacks a PressCatcher under the
 * art to count the presses the art lets through. Signal spies are attached after any setup calls,
 * so only the step under test is counted.
 */
#include "pmcabinetart.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace orvanel;

namespace {

// The view boxes of the drawings, in their units.
QSizeF viewBoxOf(const QString &family)
{
    // Any other family name, including sd1, sd2 and sd3, falls through to the last size, 560 by
    // 420.
    if (family == QLatin1String("pm2008"))
        return {220, 220};
    if (family == QLatin1String("pm3"))
        return {290, 330};
    if (family == QLatin1String("rf"))
        return {316, 354};
    if (family == QLatin1String("wedo2"))
        return {350, 240};
    if (family == QLatin1String("keypad"))
        return {180, 234};
    return {560, 420};
}

// Every item is twice the drawing's size plus 40 units of width, so the drawing is drawn at twice
// its size, 20 pixels in from the left: points in the drawing's units map to (20 + 2x, 2y).
constexpr double kScale = 2;
constexpr double kLeft = 20;

// For example, the first drum pad at (59.4, 38) maps to (138.8, 76).
QPointF itemPoint(const QPointF &art)
{
    return {kLeft + kScale * art.x(), kScale * art.y()};
}

void sizeFor(PmCabinetArt &art, const QString &family)
{
    const QSizeF box = viewBoxOf(family);
    // For pm2008 the 220 by 220 box gives an item of 480 by 440.
    art.setSize(QSizeF(kScale * box.width() + 2 * kLeft, kScale * box.height()));
}

QImage render(PmCabinetArt &art)
{
    // The image matches the item's size, and the transparent fill makes every pixel the art leaves
    // unpainted read back with alpha 0.
    QImage image(art.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    art.paint(&painter);
    return image;
}

QColor pixelAt(const QImage &image, const QPointF &art)
{
    // toPoint rounds to the nearest pixel, so drawing point (30, 25) is read at pixel (80, 50).
    return image.pixelColor(itemPoint(art).toPoint());
}

// Every one of the four channels must be within the tolerance, inclusive; the default of 12
// absorbs antialiasing at the edges of shapes.
bool near(const QColor &actual, const QColor &expected, int tolerance = 12)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

QByteArray describe(const QColor &colour)
{
    // The #AARRGGBB form is used only in failure messages.
    return colour.name(QColor::HexArgb).toLatin1();
}

// Takes the presses that the cabinet art leaves alone, as an item below it would.
class PressCatcher : public QQuickItem
{
public:
    explicit PressCatcher(QQuickItem *parent)
        : QQuickItem(parent)
    {
        // Accepting every button lets right-button presses that the art ignores still arrive here
        // and be counted.
        setAcceptedMouseButtons(Qt::AllButtons);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Accepting the press keeps it from travelling on to any item below.
        event->accept();
    }
};

// A shown window with a press catcher under one cabinet art that fills it.
struct Scene {
    QQuickWindow window;
    PressCatcher *catcher = nullptr;
    PmCabinetArt *art = nullptr;

    explicit Scene(const QString &family)
    {
        // The catcher is created before the art, so as the earlier sibling it lies underneath and
        // only gets presses the art does not accept.
        catcher = new PressCatcher(window.contentItem());
        art = new PmCabinetArt(window.contentItem());
        art->setFamily(family);
        sizeFor(*art, family);
        // With the same size as the art, every point the art passes on lands on the catcher.
        catcher->setSize(art->size());
        // The art sits at the window's origin, so window pixels equal item pixels and itemPoint
        // can be used for both.
        window.resize(art->size().toSize());
        window.show();
    }

    void press(const QPointF &artPoint, Qt::MouseButton button = Qt::LeftButton)
    {
        // The press goes to the window, so it reaches the items through normal Qt Quick delivery
        // rather than by calling the art directly.
        QTest::mousePress(&window, button, {}, itemPoint(artPoint).toPoint());
    }
    void release(const QPointF &artPoint, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(&window, button, {}, itemPoint(artPoint).toPoint());
    }
    void move(const QPointF &artPoint) { QTest::mouseMove(&window, itemPoint(artPoint).toPoint()); }
};

// Zone centres of the drawings, in their units.
const QPointF kDrumPad1(59.4, 38), kDrumLeftFace(83, 115);
// These sd3 points are reused by sd1 and sd2, whose drawings share the same 560 by 420 box.
const QPointF kSd3Start(338, 219), kSd3Brake(332, 316), kSd3Gas(448, 316);
const QPointF kSd3Nitro1(94, 134), kSd3Nitro2(206, 134), kSd3GearDown(478, 148);

} // namespace

// The cabinet panel element: families and their zones, hit tests, clicks and presses, and what it
// paints over the artwork, checked at known points of the drawings.
class tst_PmCabinetArt : public QObject
{
    Q_OBJECT
private slots:
    // The constructor's family loads its artwork: the drum panel is drawn and clickable at once.
    void startsWithTheDrumPanel()
    {
        PmCabinetArt art;
        // A default-built item has the pm2008 family, player 1, no selection and this accent.
        QCOMPARE(art.family(), QStringLiteral("pm2008"));
        QCOMPARE(art.player(), 1);
        QCOMPARE(art.selectedZone(), 0);
        QCOMPARE(art.accent(), QColor(QStringLiteral("#80c7e6")));
        sizeFor(art, QStringLiteral("pm2008"));
        // zoneAt takes item coordinates, not drawing units, hence the conversion.
        QCOMPARE(art.zoneAt(itemPoint(kDrumPad1).x(), itemPoint(kDrumPad1).y()), 1);
        const QImage image = render(art);
        // No setFamily call comes before this render, so this colour proves the artwork was loaded
        // by the constructor.
        QVERIFY2(near(pixelAt(image, QPointF(30, 25)), QColor(QStringLiteral("#3d6fb6"))),
                 describe(pixelAt(image, QPointF(30, 25))));

        QSignalSpy familyChanged(&art, &PmCabinetArt::familyChanged);
        // Setting the current family again emits no familyChanged.
        art.setFamily(QStringLiteral("pm2008"));
        QCOMPARE(familyChanged.count(), 0);
    }

    void zonesAtTheirCentres_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QPolygonF>("points");
        QTest::addColumn<QList<int>>("zones");
        // Corners of the panel and the gaps between controls belong to no zone.
        QTest::newRow("pm2008") << "pm2008"
                                << QPolygonF({kDrumPad1, {160.6, 38}, {48, 142}, {83, 142}, {137, 142}, {172, 142}, {1, 1}, {110, 66}})
                                << QList<int>{1, 2, 3, 4, 5, 6, 0, 0};
        QTest::newRow("pm3") << "pm3"
                             << QPolygonF({{78.3, 54}, {211.7, 54}, {56, 215}, {106, 215}, {184, 215}, {234, 215}, {145, 100}})
                             << QList<int>{1, 2, 3, 4, 5, 6, 0};
        QTest::newRow("rf") << "rf"
                            << QPolygonF({{158, 69}, {92, 140}, {224, 140}, {52, 224}, {120, 224}, {196, 224}, {264, 224},
                                          {158, 304}, {158, 34}})
                            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 0};
        QTest::newRow("wedo2") << "wedo2" << QPolygonF({{88, 120}, {255, 58}, {193, 120}, {317, 120}, {255, 182}, {255, 120}})
                               << QList<int>{1, 2, 3, 4, 5, 0};
        QPolygonF keys;
        QList<int> keyZones;
        // The keys form a grid three wide, 54 units apart: key 10 lands at (36 + 1·54, 37 + 3·54)
        // = (90, 199) and is zone 11, the same point the clicks table uses for "keypad 0".
        for (int key = 0; key < 12; ++key) {
            keys << QPointF(36 + key % 3 * 54, 37 + key / 3 * 54);
            keyZones << key + 1;
        }
        QTest::newRow("keypad") << "keypad" << keys << keyZones;
        // The N₂O buttons lie on the wheel: the higher zone wins.
        const QPolygonF driving({{150, 170}, {51, 170}, {249, 170}, kSd3Nitro1, kSd3Nitro2, kSd3GearDown, {478, 100},
                                 {350, 94}, {350, 164}, {312, 129}, {388, 129}, kSd3Start, {442, 219}, kSd3Brake,
                                 kSd3Gas, {350, 380}});
        // The last point, (350, 380), lies below every control and hits nothing.
        QTest::newRow("sd3") << "sd3" << driving << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
        // sd1 and sd2 lack zones 8 to 11 but keep the numbering, so the start button is still zone
        // 12.
        QTest::newRow("sd2 has no menu buttons")
            << "sd2" << driving << QList<int>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 12, 13, 14, 15, 0};
        QTest::newRow("sd1 has no menu buttons")
            << "sd1" << driving << QList<int>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 12, 13, 14, 15, 0};
    }

    void zonesAtTheirCentres()
    {
        QFETCH(QString, family);
        QFETCH(QPolygonF, points);
        QFETCH(QList<int>, zones);
        PmCabinetArt art;
        art.setFamily(family);
        QCOMPARE(art.family(), family);
        sizeFor(art, family);
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF at = itemPoint(points[i]);
            // On failure the message prints the drawing point and the zone that was actually
            // found.
            QVERIFY2(art.zoneAt(at.x(), at.y()) == zones[i],
                     qPrintable(QStringLiteral("at %1,%2: %3").arg(points[i].x()).arg(points[i].y()).arg(art.zoneAt(at.x(), at.y()))));
        }
        // Outside the drawing, in the margin of the item, nothing is hit.
        QCOMPARE(art.zoneAt(kLeft / 2, art.height() / 2), 0);
    }

    void emptyItemHitsAndDrawsNothing()
    {
        PmCabinetArt art;
        // An item with no size yet hits nothing, even at its origin.
        QCOMPARE(art.zoneAt(0, 0), 0);
        // A zero height still hits nothing at an x inside the width.
        art.setSize(QSizeF(200, 0));
        QCOMPARE(art.zoneAt(100, 0), 0);
        QImage image(200, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        art.paint(&painter);
        painter.end();
        // Painting with a zero height leaves the image transparent.
        QCOMPARE(image.pixelColor(100, 5).alpha(), 0);
    }

    void familyChanges()
    {
        PmCabinetArt art;
        QSignalSpy familyChanged(&art, &PmCabinetArt::familyChanged);
        QSignalSpy selectedChanged(&art, &PmCabinetArt::selectedZoneChanged);
        // Family names are case-sensitive, and unknown or empty names are ignored without a
        // signal.
        for (const QString &unknown : {QString(), QStringLiteral("PM3"), QStringLiteral("pm4")})
            art.setFamily(unknown);
        QCOMPARE(art.family(), QStringLiteral("pm2008"));
        QCOMPARE(familyChanged.count(), 0);

        art.setFamily(QStringLiteral("sd3"));
        QCOMPARE(familyChanged.count(), 1);
        // The trace: 12 survives the switch to keypad, which has twelve keys, but wedo2 has only
        // five zones, so the selection drops to 0 instead of being clamped to 5; that makes two
        // selection signals (set to 12, reset to 0) and three family changes.
        art.setSelectedZone(12);
        art.setFamily(QStringLiteral("keypad"));
        QCOMPARE(art.selectedZone(), 12); // still within the keypad's twelve keys
        art.setFamily(QStringLiteral("wedo2"));
        QCOMPARE(art.selectedZone(), 0);
        QCOMPARE(selectedChanged.count(), 2);
        QCOMPARE(familyChanged.count(), 3);
    }

    void selectionIsClamped_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("selected");
        // A request above the range takes the highest zone, while a negative one gives 0.
        QTest::newRow("above wedo2's zones") << "wedo2" << 99 << 5;
        QTest::newRow("negative") << "pm3" << -4 << 0;
        // sd1 still counts fifteen zones, although zones 8 to 11 hit nothing.
        QTest::newRow("sd1 counts fifteen zones") << "sd1" << 15 << 15;
        QTest::newRow("keypad's last key") << "keypad" << 12 << 12;
    }

    void selectionIsClamped()
    {
        QFETCH(QString, family);
        QFETCH(int, requested);
        QFETCH(int, selected);
        PmCabinetArt art;
        art.setFamily(family);
        art.setSelectedZone(requested);
        QCOMPARE(art.selectedZone(), selected);
    }

    // Player 2 of the "rf" panel is labelled "2P"; other panels look the same for both players.
    void playerLabel_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("redrawn");
        QTest::newRow("rf") << "rf" << true;
        QTest::newRow("pm2008") << "pm2008" << false;
    }

    void playerLabel()
    {
        QFETCH(QString, family);
        QFETCH(bool, redrawn);
        PmCabinetArt art;
        art.setFamily(family);
        sizeFor(art, family);
        const QImage first = render(art);
        QSignalSpy playerChanged(&art, &PmCabinetArt::playerChanged);
        // Player 3 is ignored and 1 is already current, so neither call emits anything.
        art.setPlayer(3);
        art.setPlayer(1);
        QCOMPARE(playerChanged.count(), 0);
        art.setPlayer(2);
        QCOMPARE(playerChanged.count(), 1);
        QCOMPARE(art.player(), 2);
        // Only the label at the top of the panel differs.
        const QRect label = QRectF(itemPoint(QPointF(128, 14)), itemPoint(QPointF(188, 46))).toRect();
        const QImage second = render(art);
        QCOMPARE(first.copy(label) != second.copy(label), redrawn);
        // A strip 200 pixels tall, just below the label and as wide as the image, must be
        // identical in both renders.
        QCOMPARE(first.copy(0, label.bottom() + 1, first.width(), 200), second.copy(0, label.bottom() + 1, first.width(), 200));
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("pressed");
        // On pm2008, pm3 and rf a press reports the zone but leaves pressedZone at 0, because
        // those panels show no pressed state.
        QTest::newRow("pm2008 pad without press feedback") << "pm2008" << kDrumPad1 << int(Qt::LeftButton) << 1 << 0;
        QTest::newRow("pm3 rim without press feedback") << "pm3" << QPointF(234, 215) << int(Qt::LeftButton) << 6 << 0;
        QTest::newRow("rf button without press feedback") << "rf" << QPointF(224, 140) << int(Qt::LeftButton) << 3 << 0;
        QTest::newRow("wedo2 OK") << "wedo2" << QPointF(88, 120) << int(Qt::LeftButton) << 1 << 1;
        QTest::newRow("sd3 gas") << "sd3" << kSd3Gas << int(Qt::LeftButton) << 15 << 15;
        QTest::newRow("sd2 start") << "sd2" << kSd3Start << int(Qt::LeftButton) << 12 << 12;
        QTest::newRow("keypad 0") << "keypad" << QPointF(90, 199) << int(Qt::LeftButton) << 11 << 11;
        // A miss, a missing sd1 menu button and a right-button press are all left to the catcher,
        // with no click and no pressed zone.
        QTest::newRow("outside every zone") << "sd3" << QPointF(350, 380) << int(Qt::LeftButton) << 0 << 0;
        QTest::newRow("sd1's missing menu button") << "sd1" << QPointF(350, 94) << int(Qt::LeftButton) << 0 << 0;
        QTest::newRow("right button on a zone") << "wedo2" << QPointF(88, 120) << int(Qt::RightButton) << 0 << 0;
    }

    void clicks()
    {
        QFETCH(QString, family);
        QFETCH(QPointF, point);
        QFETCH(int, button);
        QFETCH(int, clicked);
        QFETCH(int, pressed);
        Scene scene(family);
        QSignalSpy zoneClicked(scene.art, &PmCabinetArt::zoneClicked);
        QSignalSpy pressedChanged(scene.art, &PmCabinetArt::pressedZoneChanged);
        scene.press(point, Qt::MouseButton(button));
        // Reported on press; what the art does not take reaches the item below.
        QCOMPARE(zoneClicked.count(), clicked ? 1 : 0);
        if (clicked)
            QCOMPARE(zoneClicked.first().first().toInt(), clicked);
        // The catcher counts a press exactly when the art reported no click, which shows the art
        // accepts only the presses it reports.
        QCOMPARE(scene.catcher->presses, clicked ? 0 : 1);
        QCOMPARE(scene.art->pressedZone(), pressed);
        QCOMPARE(pressedChanged.count(), pressed ? 1 : 0);
        scene.release(point, Qt::MouseButton(button));
        // Release clears the pressed zone, and the click count stays the same, so no second click
        // is reported on release.
        QCOMPARE(scene.art->pressedZone(), 0);
        QCOMPARE(zoneClicked.count(), clicked ? 1 : 0);
    }

    void pressedZoneEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");
        QTest::newRow("moving within the zone") << "move within" << true;
        QTest::newRow("moving off the zone") << "move off" << false;
        QTest::newRow("releasing") << "release" << false;
        QTest::newRow("hiding") << "hide" << false;
        QTest::newRow("disabling") << "disable" << false;
        QTest::newRow("leaving the window") << "unparent" << false;
        QTest::newRow("another family") << "family" << false;
        QTest::newRow("selecting the pressed zone") << "select same" << true;
        QTest::newRow("selecting another zone") << "select other" << false;
    }

    void pressedZoneEnds()
    {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        Scene scene(QStringLiteral("sd3"));
        scene.press(kSd3Start);
        // Pressing the start button makes zone 12 the pressed zone; the spy is attached after
        // that, so it counts only the ending step.
        QCOMPARE(scene.art->pressedZone(), 12);
        QSignalSpy pressedChanged(scene.art, &PmCabinetArt::pressedZoneChanged);
        if (how == QLatin1String("move within"))
            scene.move(kSd3Start + QPointF(20, 3));
        else if (how == QLatin1String("move off"))
            scene.move(QPointF(350, 380));
        else if (how == QLatin1String("release"))
            scene.release(kSd3Start);
        else if (how == QLatin1String("hide"))
            scene.art->setVisible(false);
        else if (how == QLatin1String("disable"))
            scene.art->setEnabled(false);
        else if (how == QLatin1String("unparent"))
            scene.art->setParentItem(nullptr);
        else if (how == QLatin1String("family"))
            scene.art->setFamily(QStringLiteral("keypad"));
        else if (how == QLatin1String("select same"))
            scene.art->setSelectedZone(12);
        else
            scene.art->setSelectedZone(13);
        // A kept press emits nothing, while every ending clears the zone to 0 with exactly one
        // signal.
        QCOMPARE(scene.art->pressedZone(), kept ? 12 : 0);
        QCOMPARE(pressedChanged.count(), kept ? 0 : 1);
        if (scene.art->parentItem() == nullptr)
            delete scene.art;
    }

    // The two N₂O buttons are one control: selecting one keeps the other pressed.
    void nitroButtonsAreOneControl()
    {
        Scene scene(QStringLiteral("sd3"));
        scene.press(kSd3Nitro1);
        QCOMPARE(scene.art->pressedZone(), 4);
        // Selecting the other N₂O button, zone 5, keeps zone 4 pressed; selecting any further
        // zone, such as 6, clears it.
        scene.art->setSelectedZone(5);
        QCOMPARE(scene.art->pressedZone(), 4);
        QCOMPARE(scene.art->selectedZone(), 5);
        scene.art->setSelectedZone(6);
        QCOMPARE(scene.art->pressedZone(), 0);
        QCOMPARE(scene.art->selectedZone(), 6);
    }

    void hoverShowsThePointingHand()
    {
        Scene scene(QStringLiteral("wedo2"));
        // Hover moves only reach the item once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        // The first move lands in a gap, so the second enters zone 2 from outside and the cursor
        // changes on that move.
        scene.move(QPointF(255, 120));
        scene.move(QPointF(255, 58));
        // QTRY_COMPARE retries while events are processed, because the cursor may change only
        // after the move has been handled.
        QTRY_COMPARE(scene.art->cursor().shape(), Qt::PointingHandCursor);
        scene.move(QPointF(255, 120));
        QTRY_COMPARE(scene.art->cursor().shape(), Qt::ArrowCursor);
    }

    // A zone's live value tints it with the accent, up to 0.45 at 1 and above; values that are
    // not positive numbers leave it as drawn.
    void liveValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << QVariant(1.0) << "full";
        QTest::newRow("above one") << QVariant(3) << "full";
        QTest::newRow("half") << QVariant(0.5) << "half";
        QTest::newRow("zero") << QVariant(0) << "none";
        QTest::newRow("negative") << QVariant(-1.0) << "none";
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "none";
        QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << "none";
        QTest::newRow("text") << QVariant(QStringLiteral("pressed")) << "none";
    }

    void liveValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        PmCabinetArt art;
        sizeFor(art, QStringLiteral("pm2008"));
        // With a pure blue accent, a tint scales red and green down and pushes blue up, so the
        // blend formula below can predict it.
        art.setAccent(QColor(0, 0, 255));
        const QColor face = pixelAt(render(art), kDrumLeftFace);
        // The untinted left face of the drum must show its drawn colour first, or the blend check
        // below would start from the wrong base.
        QVERIFY2(near(face, QColor(QStringLiteral("#efe2c4"))), describe(face));

        QSignalSpy valuesChanged(&art, &PmCabinetArt::previewValuesChanged);
        // The key is the zone number as text; zone 4 covers the drum's left face sampled here.
        art.setPreviewValues({{QStringLiteral("4"), value}});
        QCOMPARE(valuesChanged.count(), 1);
        const QColor tinted = pixelAt(render(art), kDrumLeftFace);
        // Opacity grows with the value, so 0.5 gives half of 0.45, that is 0.225.
        const double opacity = expected == QLatin1String("full") ? 0.45 : expected == QLatin1String("half") ? 0.225 : 0;
        // Blue is laid over the face at that opacity: each channel becomes c·(1 − a) + accent·a;
        // at full strength a red of 239 becomes int(239 · 0.55) = 131.
        const QColor blended(int(face.red() * (1 - opacity)), int(face.green() * (1 - opacity)),
                             int(face.blue() * (1 - opacity) + 255 * opacity));
        // The tolerance of 4 is tighter than the default, so even a small error in opacity is
        // caught.
        QVERIFY2(near(tinted, blended, 4), describe(tinted) + " instead of " + describe(blended));
    }

    void equalValuesRepaintNothing()
    {
        PmCabinetArt art;
        QSignalSpy valuesChanged(&art, &PmCabinetArt::previewValuesChanged);
        // The same pairs given in another order count as equal and emit nothing.
        art.setPreviewValues({{QStringLiteral("1"), 0.5}, {QStringLiteral("2"), 1}});
        art.setPreviewValues({{QStringLiteral("2"), 1}, {QStringLiteral("1"), 0.5}});
        QCOMPARE(valuesChanged.count(), 1);
        // Dropping a key counts as a change.
        art.setPreviewValues({{QStringLiteral("1"), 0.5}});
        QCOMPARE(valuesChanged.count(), 2);
    }

    // The selection is outlined in the accent; on the driving panels the wheel is outlined with
    // its rim and the N₂O buttons together.
    void selectionOutline_data()
    {
        QTest::addColumn<int>("zone");
        QTest::addColumn<QPolygonF>("outlined");
        QTest::addColumn<QPolygonF>("plain");
        // Two points in braces would also make a QRectF, so each point is named.
        QTest::newRow("wheel with its rim") << 1 << QPolygonF{QPointF(38, 170), QPointF(262, 170)}
                                            << QPolygonF{QPointF(64, 170), QPointF(236, 170)};
        // Zone 2, the left half of the rim, is outlined at both of its edges, 38 and 64, and
        // nothing is outlined on the right half.
        QTest::newRow("left rim half") << 2 << QPolygonF{QPointF(38, 170), QPointF(64, 170)}
                                       << QPolygonF{QPointF(262, 170), QPointF(236, 170)};
        // Whichever N₂O button is selected, the outline runs around both, at 77 and 223, while the
        // selected button's centre stays unlit.
        QTest::newRow("first N₂O button") << 4 << QPolygonF{QPointF(77, 134), QPointF(223, 134)} << QPolygonF{kSd3Nitro1};
        QTest::newRow("second N₂O button") << 5 << QPolygonF{QPointF(77, 134), QPointF(223, 134)} << QPolygonF{kSd3Nitro2};
        QTest::newRow("gear down alone") << 6 << QPolygonF{QPointF(478, 128)} << QPolygonF{QPointF(478, 80)};
    }

    void selectionOutline()
    {
        QFETCH(int, zone);
        QFETCH(QPolygonF, outlined);
        QFETCH(QPolygonF, plain);
        PmCabinetArt art;
        art.setFamily(QStringLiteral("sd3"));
        sizeFor(art, QStringLiteral("sd3"));
        const QColor accent(0, 255, 0);
        art.setAccent(accent);
        art.setSelectedZone(zone);
        const QImage image = render(art);
        for (const QPointF &point : outlined)
            QVERIFY2(near(pixelAt(image, point), accent), describe(pixelAt(image, point)));
        for (const QPointF &point : plain)
            QVERIFY2(!near(pixelAt(image, point), accent, 60), describe(pixelAt(image, point)));
    }

    // A pushed pedal is drawn red with an arrow on its outer side: left of the brake, right of the gas.
    void pushedPedal_data()
    {
        QTest::addColumn<QPointF>("pedal");
        QTest::addColumn<QPointF>("arrow");
        QTest::addColumn<QPointF>("otherArrow");
        QTest::newRow("brake") << kSd3Brake << QPointF(286, 310) << QPointF(501, 310);
        QTest::newRow("gas") << kSd3Gas << QPointF(501, 310) << QPointF(286, 310);
    }

    void pushedPedal()
    {
        QFETCH(QPointF, pedal);
        QFETCH(QPointF, arrow);
        QFETCH(QPointF, otherArrow);
        Scene scene(QStringLiteral("sd3"));
        scene.press(pedal);
        const QImage image = render(*scene.art);
        // The pedal's red is sampled 4 units below its centre.
        QVERIFY2(near(pixelAt(image, pedal + QPointF(0, 4)), QColor(0xff, 0x09, 0x18)), describe(pixelAt(image, pedal)));
        QVERIFY2(near(pixelAt(image, arrow), Qt::white), describe(pixelAt(image, arrow)));
        // The arrow spot on the other pedal's outer side keeps the panel's dark colour.
        QVERIFY2(near(pixelAt(image, otherArrow), QColor(0x18, 0x21, 0x2c)), describe(pixelAt(image, otherArrow)));
        // The stem reaches down to the panel's floor.
        QVERIFY2(near(pixelAt(image, QPointF(pedal.x(), 386)), QColor(0xff, 0x09, 0x18)),
                 describe(pixelAt(image, QPointF(pedal.x(), 386))));
    }

    // Other pressed controls: a key is darkened, a wedo2 button glows.
    void pressFeedback_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("lighter");
        QTest::newRow("keypad 5 darkens") << "keypad" << QPointF(90, 76) << false;
        QTest::newRow("wedo2 OK glows") << "wedo2" << QPointF(88, 80) << true;
    }

    void pressFeedback()
    {
        QFETCH(QString, family);
        QFETCH(QPointF, point);
        QFETCH(bool, lighter);
        Scene scene(family);
        const QColor before = pixelAt(render(*scene.art), point);
        scene.press(point);
        QVERIFY(scene.art->pressedZone() != 0);
        const QColor after = pixelAt(render(*scene.art), point);
        // Lightness must move by more than 10 in the expected direction, so antialiasing noise
        // alone cannot pass.
        QVERIFY2(lighter ? after.lightness() > before.lightness() + 10 : after.lightness() < before.lightness() - 10,
                 describe(before) + " then " + describe(after));
    }
};

// QTEST_MAIN creates the GUI application that the window and the painting need.
QTEST_MAIN(tst_PmCabinetArt)
#include "tst_pmcabinetart.moc"
