#pragma once

#include "statisticspanel.h"

#include <QQuickPaintedItem>
#include <QVariantMap>

namespace orvanel {

// The statistics panel as a running game would show it, painted by the same painter from fixed
// example values: the live preview of the statistics settings page. Every write of `preferences`
// paints anew (the page adds the translation revision to the map, so a new language repaints).
// Nothing to draw gives an implicit size of 0 x 0 and an empty caption.
class StatisticsPreview : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap preferences READ preferences WRITE setPreferences NOTIFY preferencesChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY preferencesChanged)

public:
    explicit StatisticsPreview(QQuickItem *parent = nullptr);
    ~StatisticsPreview() override;

    QVariantMap preferences() const { return m_preferences; }
    void setPreferences(const QVariantMap &preferences);
    QString caption() const { return m_rendered.caption; }

    // The last painting, for tests.
    const StatisticsPanel &rendered() const { return m_rendered; }

    void paint(QPainter *painter) override;

signals:
    void preferencesChanged();

private:
    QVariantMap m_preferences;
    StatisticsPanel m_rendered;
};

// The example values the preview shows, the same on every call.
StatisticsValues previewStatistics();

} // namespace orvanel
