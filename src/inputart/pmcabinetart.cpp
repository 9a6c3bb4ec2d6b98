/*
 * Paints a cabinet control panel as a Qt Quick item and turns mouse input on it into zone numbers.
 * setFamily loads and adapts the family's drawing, keeps a renderer for painting, and parses each
 * "zoneN" path into m_zonePaths for hit testing and highlights; setPlayer only rebuilds the
 * renderer. Each paint draws the artwork from a pixel cache, then per-zone tint and outline images
 * that are cached per device transform, accent and artwork, then the pressed, hovered and selected
 * overlays in drawing units. m_artGeneration ties both caches to the current renderer. The pressed
 * zone is cleared when the item hides, is disabled, changes window or loses window focus, or when
 * the press leaves its zone.
 */
#include "pmcabinetart.h"

#include "inputartresources.h"
#include "zonepath.h"

#include <QCursor>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace orvanel {
namespace {

// Used to cover the pedal as drawn before the pushed pedal is painted.
const QColor kPanel(0x18, 0x21, 0x2c);
const QColor kPedalRed(0xff, 0x09, 0x18);
const QColor kSelectionShadow(0x15, 0x25, 0x36);
// The pedal stems of the driving panel end here, in the drawing's units.
constexpr double kPedalStemEnd = 390;

// Consulted only together with the family's driving flag.
bool isPedal(int zone)
{
    return zone == 14 || zone == 15;
}

bool isNitro(int zone)
{
    return zone == 4 || zone == 5;
}

// A pedal pushed down: narrower at the top, as if tilted away from the player.
QPolygonF pushedPedal(const QRectF &pedal)
{
    // For a pedal at x 10, y 20, width 30 and bottom 80, the top edge runs from 17 to 33 at y 28,
    // and the bottom edge from 10 to 40 at y 76.
    const double x = pedal.x(), y = pedal.y(), w = pedal.width(), b = pedal.bottom();
    return QPolygonF({QPointF(x + 7, y + 8), QPointF(x + w - 7, y + 8), QPointF(x + w, b - 4), QPointF(x, b - 4)});
}

// "zone12" gives 12; anything but "zone" and plain decimal digits gives 0.
int zoneNumber(QStringView id)
{
    if (!id.startsWith(QLatin1String("zone")))
        return 0;
    const QStringView digits = id.mid(4);
    // At most four digits keeps the number well inside int; "zone" or "zone12345" gives 0, which
    // callers treat as no zone.
    if (digits.isEmpty() || digits.size() > 4)
        return 0;
    int number = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}

std::unique_ptr<QSvgRenderer> loadRenderer(const QByteArray &text)
{
    auto renderer = std::make_unique<QSvgRenderer>();
    // Both checks must pass, or no renderer is returned.
    if (!renderer->load(text) || !renderer->isValid())
        return nullptr;
    return renderer;
}

} // namespace

PmCabinetArt::PmCabinetArt(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Resources are registered before setFamily below reads the file.
    inputart::registerInputArtResources();
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (!isVisible())
            clearPressedZone();
    });
    connect(this, &QQuickItem::enabledChanged, this, [this] {
        if (!isEnabled())
            clearPressedZone();
    });
    connect(this, &QQuickItem::windowChanged, this, &PmCabinetArt::followWindow);
    setFamily(QStringLiteral("pm2008"));
}

PmCabinetArt::~PmCabinetArt() = default;

void PmCabinetArt::setSelectedZone(int zone)
{
    // For example, 20 on a 15-zone panel gives 15, and a negative value gives 0, meaning no
    // selection.
    zone = std::clamp(zone, 0, m_zoneCount);
    if (zone == m_selectedZone)
        return;
    // A press belongs to the control it started on: selecting another control lets it go, except
    // that the two N₂O buttons of a driving panel are one control.
    const bool samePressedControl = m_pressedZone == 0 || m_pressedZone == zone
                                    || (m_familyInfo && m_familyInfo->driving && isNitro(m_pressedZone) && isNitro(zone));
    if (!samePressedControl)
        clearPressedZone();
    m_selectedZone = zone;
    update();
    emit selectedZoneChanged();
}

void PmCabinetArt::setAccent(const QColor &accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    update();
    emit accentChanged();
}

void PmCabinetArt::setFamily(const QString &family)
{
    if (family == m_family)
        return;
    const inputart::CabinetFamily *info = inputart::cabinetFamily(family);
    // An unknown family, a missing file or an invalid drawing leaves everything unchanged and
    // emits nothing.
    if (!info)
        return;
    QFile file(inputart::cabinetArtPath(*info));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray svgText = inputart::cabinetSvgText(*info, file.readAll());
    // The renderer gets the player-adapted text, while m_svgText keeps the family's text so that
    // setPlayer can adapt it again.
    std::unique_ptr<QSvgRenderer> renderer = loadRenderer(inputart::playerSvgText(*info, svgText, m_player));
    if (!renderer)
        return;
    m_renderer = std::move(renderer);
    m_svgText = svgText;
    // A new generation makes the art and zone-layer caches rebuild on the next paint.
    ++m_artGeneration;

    clearPressedZone();
    // Every path is emptied, so zones missing from the new drawing are never hit or drawn.
    for (QPainterPath &path : m_zonePaths)
        path = QPainterPath();
    m_hoverZone = 0;
    m_familyInfo = info;
    // The zone count is updated first, so a selection beyond the new panel is reset to 0 instead
    // of being clamped.
    m_zoneCount = info->zoneCount;
    if (m_selectedZone > m_zoneCount)
        setSelectedZone(0);

    QXmlStreamReader reader(m_svgText);
    // Reading stops at the end or at a parse error; zones already read are kept.
    while (reader.readNext() != QXmlStreamReader::Invalid && !reader.atEnd()) {
        if (!reader.isStartElement() || reader.name() != QLatin1String("path"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const int zone = zoneNumber(attributes.value(QLatin1String("id")));
        // Ids outside 1 to zoneCount are ignored, including the 0 returned for ids that are not
        // zones.
        if (zone >= 1 && zone <= m_zoneCount)
            m_zonePaths[std::size_t(zone - 1)] = inputart::zonePath(attributes.value(QLatin1String("d")));
    }

    m_family = family;
    update();
    emit familyChanged();
}

void PmCabinetArt::setPlayer(int player)
{
    // Only 1 and 2 are accepted.
    if ((player != 1 && player != 2) || player == m_player)
        return;
    m_player = player;
    // Only the "rf" drawing differs by player; if the reload fails, the old renderer stays but the
    // player still changes.
    if (m_familyInfo && qstrcmp(m_familyInfo->id, "rf") == 0) {
        if (std::unique_ptr<QSvgRenderer> renderer = loadRenderer(inputart::playerSvgText(*m_familyInfo, m_svgText, player))) {
            m_renderer = std::move(renderer);
            ++m_artGeneration;
        }
        update();
    }
    emit playerChanged();
}

void PmCabinetArt::setPreviewValues(const QVariantMap &values)
{
    if (values == m_previewValues)
        return;
    m_previewValues = values;
    update();
    emit previewValuesChanged();
}

QRectF PmCabinetArt::artRect() const
{
    if (!m_renderer)
        return {};
    const QRectF box = m_renderer->viewBoxF();
    if (box.width() <= 0 || box.height() <= 0)
        return {};
    // The drawing is fitted with its aspect ratio kept and centred. A 700 by 400 view box in a 350
    // by 400 item gives scale 0.5, and art 350 by 200 placed at y 100.
    double scale = std::min(width() / box.width(), height() / box.height());
    // The negated test also turns a NaN scale into 0.
    if (!(scale > 0))
        scale = 0;
    const QSizeF size(box.width() * scale, box.height() * scale);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

int PmCabinetArt::zoneAt(double x, double y) const
{
    const QRectF rect = artRect();
    if (rect.isEmpty() || !rect.contains(QPointF(x, y)))
        return 0;
    const QRectF box = m_renderer->viewBoxF();
    // Maps the item point into drawing units, where the zone paths live.
    const QPointF point((x - rect.left()) * box.width() / rect.width() + box.left(),
                        (y - rect.top()) * box.height() / rect.height() + box.top());
    // Searching from the highest zone down makes a higher-numbered zone win where paths overlap.
    for (int zone = m_zoneCount; zone >= 1; --zone) {
        const QPainterPath &path = m_zonePaths[std::size_t(zone - 1)];
        if (!path.isEmpty() && path.contains(point))
            return zone;
    }
    return 0;
}

void PmCabinetArt::clearPressedZone()
{
    if (m_pressedZone == 0)
        return;
    m_pressedZone = 0;
    update();
    emit pressedZoneChanged();
}

void PmCabinetArt::followWindow(QQuickWindow *window)
{
    // The connection to the previous window is dropped before a new one is made.
    disconnect(m_windowConnection);
    clearPressedZone();
    if (window) {
        m_windowConnection = connect(window, &QWindow::activeChanged, this, [this, window] {
            if (!window->isActive())
                clearPressedZone();
        });
    }
}

void PmCabinetArt::mousePressEvent(QMouseEvent *event)
{
    const int zone = zoneAt(event->position().x(), event->position().y());
    // The event is ignored for other buttons and for empty areas, so it can reach items below.
    if (event->button() != Qt::LeftButton || zone == 0) {
        event->ignore();
        return;
    }
    // Families with no press feedback never hold a pressed zone.
    if (m_familyInfo && m_familyInfo->feedback != inputart::PressFeedback::None) {
        m_pressedZone = zone;
        update();
        emit pressedZoneChanged();
    }
    // Reported on press, so that the binding editor selects the control as soon as it is touched.
    emit zoneClicked(zone);
    event->accept();
}

void PmCabinetArt::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving the pressed zone releases it; moving back in does not press it again.
    if (m_pressedZone != 0 && zoneAt(event->position().x(), event->position().y()) != m_pressedZone)
        clearPressedZone();
    event->accept();
}

void PmCabinetArt::mouseReleaseEvent(QMouseEvent *event)
{
    clearPressedZone();
    event->accept();
}

// Losing the mouse grab to another item also releases the press.
void PmCabinetArt::mouseUngrabEvent()
{
    clearPressedZone();
}

void PmCabinetArt::hoverMoveEvent(QHoverEvent *event)
{
    const int zone = zoneAt(event->position().x(), event->position().y());
    if (zone != m_hoverZone) {
        m_hoverZone = zone;
        update();
    }
    setCursor(zone != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PmCabinetArt::hoverLeaveEvent(QHoverEvent *)
{
    m_hoverZone = 0;
    update();
    unsetCursor();
}

const QImage &PmCabinetArt::renderedArt(const QSize &pixels)
{
    // The cached image is rebuilt when the pixel size changes or the artwork is replaced.
    if (m_artCache.size() != pixels || m_cachedGeneration != m_artGeneration) {
        m_artCache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_artCache.fill(Qt::transparent);
        QPainter painter(&m_artCache);
        painter.setRenderHint(QPainter::Antialiasing, true);
        m_renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        m_cachedGeneration = m_artGeneration;
    }
    return m_artCache;
}

const PmCabinetArt::ZoneLayer &PmCabinetArt::zoneLayer(int zone, const QTransform &toDevice)
{
    // Any change of transform, artwork or accent drops every layer; each zone is then rebuilt
    // lazily when it is next painted.
    if (toDevice != m_layerTransform || m_layerGeneration != m_artGeneration || m_layerAccent != m_accent.rgba()) {
        m_zoneLayers.fill({});
        m_layerTransform = toDevice;
        m_layerGeneration = m_artGeneration;
        m_layerAccent = m_accent.rgba();
    }
    ZoneLayer &layer = m_zoneLayers[std::size_t(zone - 1)];
    // A non-null fill means this zone is already built for the current transform, artwork and
    // accent.
    if (!layer.fill.isNull())
        return layer;
    const QPainterPath &path = m_zonePaths[std::size_t(zone - 1)];
    // Room for the outline's half width and its antialiased edge.
    const QRectF bounds = path.boundingRect().adjusted(-3, -3, 3, 3);
    // The layer's rectangle is in device pixels, where it is later drawn with an identity
    // transform.
    layer.pixels = toDevice.mapRect(bounds).toAlignedRect();
    const auto render = [&](const QPen &pen, const QBrush &brush) {
        QImage image(layer.pixels.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The translation places the layer's top-left corner at the image origin.
        painter.setTransform(toDevice * QTransform::fromTranslate(-layer.pixels.left(), -layer.pixels.top()));
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawPath(path);
        return image;
    };
    layer.fill = render(Qt::NoPen, m_accent);
    // Rendered separately from the fill, so the tint can fade with the value while the outline
    // stays at full strength.
    layer.outline = render(QPen(m_accent, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin), Qt::NoBrush);
    return layer;
}

QPainterPath PmCabinetArt::selectionPath() const
{
    const auto zone = [this](int n) -> const QPainterPath & { return m_zonePaths[std::size_t(n - 1)]; };
    if (m_familyInfo && m_familyInfo->driving) {
        // Selecting either N₂O button outlines both as one control.
        if (isNitro(m_selectedZone))
            return zone(4).united(zone(5));
        // Zone 1 is outlined together with zones 2 and 3.
        if (m_selectedZone == 1)
            return zone(1).united(zone(2)).united(zone(3));
        // A selected pedal that is pressed is outlined in its pushed shape, to match the pressed
        // drawing.
        if (m_selectedZone == m_pressedZone && isPedal(m_selectedZone) && !zone(m_selectedZone).isEmpty()) {
            QPainterPath pedal;
            pedal.addPolygon(pushedPedal(zone(m_selectedZone).boundingRect()));
            pedal.closeSubpath();
            return pedal;
        }
    }
    return zone(m_selectedZone);
}

void PmCabinetArt::paintPressedZone(QPainter *painter) const
{
    if (m_pressedZone == 0 || !m_familyInfo)
        return;
    const QPainterPath &path = m_zonePaths[std::size_t(m_pressedZone - 1)];
    if (path.isEmpty())
        return;
    if (m_familyInfo->driving && isPedal(m_pressedZone)) {
        const QRectF pedal = path.boundingRect();
        const double x = pedal.x(), y = pedal.y(), w = pedal.width(), b = pedal.bottom();
        // The pedal as drawn is covered, so that only the pushed one shows.
        painter->fillRect(pedal.adjusted(-2, -2, 2, 2), kPanel);
        const QLineF stem(x + w / 2, b - 4, x + w / 2, kPedalStemEnd);
        painter->setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(stem);
        painter->setPen(QPen(kPedalRed, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(stem);
        painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(kPedalRed);
        painter->drawPolygon(pushedPedal(pedal));
        // The arrow points down beside the pedal, on its outer side.
        const double ax = m_pressedZone == 14 ? x - 16 : x + w + 23;
        const QPolygonF arrow({QPointF(ax - 4, y + 5), QPointF(ax + 4, y + 5), QPointF(ax + 4, b - 16),
                               QPointF(ax + 11, b - 16), QPointF(ax, b), QPointF(ax - 11, b - 16),
                               QPointF(ax - 4, b - 16)});
        painter->setPen(QPen(kPedalRed, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::white);
        painter->drawPolygon(arrow);
    } else if (m_familyInfo->feedback == inputart::PressFeedback::Keypad) {
        painter->setPen(QPen(m_accent, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(QColor(0, 0, 0, 65));
        painter->drawPath(path);
    } else {
        painter->setPen(QPen(QColor(255, 255, 210, 110), 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(QColor(255, 255, 225, 65));
        painter->drawPath(path);
    }
    // The brush is reset so the hover and selection strokes that follow are not filled.
    painter->setBrush(Qt::NoBrush);
}

void PmCabinetArt::paint(QPainter *painter)
{
    const QRectF rect = artRect();
    if (rect.isEmpty() || !m_renderer || !m_renderer->isValid())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The artwork is rendered once per size and drawn as pixels after that: live values repaint
    // the item many times a second, and rendering the drawing is most of a paint's cost.
    const QSize pixels = painter->deviceTransform().mapRect(rect).size().toSize();
    if (pixels.isEmpty())
        return;
    painter->drawImage(rect, renderedArt(pixels));

    painter->save();
    const QRectF box = m_renderer->viewBoxF();
    // From here on, painting uses the drawing's own units, mapped onto the fitted art rectangle.
    painter->translate(rect.topLeft());
    painter->scale(rect.width() / box.width(), rect.height() / box.height());
    painter->translate(-box.topLeft());
    painter->setBrush(Qt::NoBrush);

    // Live values change with every repaint, their zones do not: each zone's tint and outline are
    // rendered once and drawn as pixels, the tint at the value's opacity.
    const QTransform toDevice = painter->deviceTransform();
    const QTransform world = painter->worldTransform();
    const qreal opacity = painter->opacity();
    // Combined with the device mapping, this world transform makes drawing coordinates equal
    // device pixels, which is where the layer rectangles lie.
    painter->setWorldTransform(toDevice.inverted() * world);
    for (int zone = 1; zone <= m_zoneCount; ++zone) {
        if (m_zonePaths[std::size_t(zone - 1)].isEmpty())
            continue;
        // Values are keyed by the zone number as text, such as "3"; a missing key reads as 0 and
        // is skipped.
        const double value = m_previewValues.value(QString::number(zone)).toDouble();
        if (!std::isfinite(value) || value <= 0)
            continue;
        const ZoneLayer &layer = zoneLayer(zone, toDevice);
        // A value of 0.5 at full item opacity draws the tint at 0.225; values above 1 are capped
        // at 0.45.
        painter->setOpacity(opacity * 0.45 * std::min(value, 1.0));
        painter->drawImage(layer.pixels.topLeft(), layer.fill);
        painter->setOpacity(opacity);
        painter->drawImage(layer.pixels.topLeft(), layer.outline);
    }
    // The drawing-unit transform is restored for the overlays below.
    painter->setWorldTransform(world);

    paintPressedZone(painter);

    // The hover outline is skipped on the selected zone, which gets its own outline.
    if (m_hoverZone != 0 && m_hoverZone != m_selectedZone && m_hoverZone <= m_zoneCount) {
        painter->setPen(QPen(QColor(255, 255, 255, 180), 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawPath(m_zonePaths[std::size_t(m_hoverZone - 1)]);
    }

    if (m_selectedZone != 0) {
        const QPainterPath selection = selectionPath();
        painter->setBrush(Qt::NoBrush);
        // A wide dark stroke is drawn first, with the accent on top, so the selection shows
        // against both light and dark art.
        painter->setPen(QPen(kSelectionShadow, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(selection);
        painter->setPen(QPen(m_accent, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(selection);
    }
    painter->restore();
}

} // namespace orvanel
