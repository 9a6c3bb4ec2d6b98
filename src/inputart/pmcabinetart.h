#pragma once

#include "cabinetfamily.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QTransform>
#include <QVariantMap>

#include <array>
#include <memory>

class QSvgRenderer;

namespace orvanel {

// The control panel of an arcade cabinet, drawn from its built-in artwork, in which every control
// is a clickable zone. Over the artwork it shows each zone's live value, the control held down,
// the zone under the mouse and the selected zone. QML: "PmCabinetArt" in "Orvanel.Models".
class PmCabinetArt : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(int selectedZone READ selectedZone WRITE setSelectedZone NOTIFY selectedZoneChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    Q_PROPERTY(QString family READ family WRITE setFamily NOTIFY familyChanged)
    Q_PROPERTY(int player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int pressedZone READ pressedZone NOTIFY pressedZoneChanged)
    Q_PROPERTY(QVariantMap previewValues READ previewValues WRITE setPreviewValues NOTIFY previewValuesChanged)

public:
    static constexpr int kMaxZones = 15;

    explicit PmCabinetArt(QQuickItem *parent = nullptr);
    ~PmCabinetArt() override;

    int selectedZone() const { return m_selectedZone; }
    void setSelectedZone(int zone);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    QString family() const { return m_family; }
    void setFamily(const QString &family);
    int player() const { return m_player; }
    void setPlayer(int player);
    int pressedZone() const { return m_pressedZone; }
    QVariantMap previewValues() const { return m_previewValues; }
    void setPreviewValues(const QVariantMap &values);

    // The zone at a point in item coordinates, 0 for none; where zones overlap the highest wins.
    Q_INVOKABLE int zoneAt(double x, double y) const;

    void paint(QPainter *painter) override;

signals:
    void selectedZoneChanged();
    void accentChanged();
    void familyChanged();
    void playerChanged();
    void pressedZoneChanged();
    void previewValuesChanged();
    void zoneClicked(int zone);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    // Where the artwork is drawn: its view box scaled to fit the item, centred.
    QRectF artRect() const;
    void clearPressedZone();
    void followWindow(QQuickWindow *window);
    bool loadArt(const QByteArray &text);
    // The path stroked for the selection: the wheel and the N₂O buttons of the driving panels
    // are outlined as one control, a pushed pedal as it is drawn.
    QPainterPath selectionPath() const;
    void paintPressedZone(QPainter *painter) const;
    // The artwork rendered at the size it is drawn at, kept until that size or the artwork changes.
    const QImage &renderedArt(const QSize &pixels);
    // One zone's live-value tint and outline, rendered in device pixels.
    struct ZoneLayer {
        QRect pixels; // where it is drawn, in device pixels
        QImage fill;  // the zone filled with the accent
        QImage outline;
    };
    // The zone's layer for this mapping from drawing units to device pixels, rendered on first use
    // and kept until the mapping, the artwork or the accent changes.
    const ZoneLayer &zoneLayer(int zone, const QTransform &toDevice);

    std::unique_ptr<QSvgRenderer> m_renderer;
    // Empty at first, so that the constructor's first family loads its artwork.
    QString m_family;
    const inputart::CabinetFamily *m_familyInfo = nullptr;
    QByteArray m_svgText;
    QMetaObject::Connection m_windowConnection;
    std::array<QPainterPath, kMaxZones> m_zonePaths;
    int m_zoneCount = 6;
    int m_player = 1;
    int m_selectedZone = 0;
    int m_hoverZone = 0;
    int m_pressedZone = 0;
    QColor m_accent = QColor(QStringLiteral("#80c7e6"));
    QVariantMap m_previewValues;
    QImage m_artCache;
    quint64 m_artGeneration = 0;
    quint64 m_cachedGeneration = 0;
    std::array<ZoneLayer, kMaxZones> m_zoneLayers;
    QTransform m_layerTransform;
    quint64 m_layerGeneration = 0;
    QRgb m_layerAccent = 0;
};

} // namespace orvanel
