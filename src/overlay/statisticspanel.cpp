/*
 * Turns the settings map and the current measurements into the statistics panel: the rows to show,
 * a one-line caption, and an RGBA picture that fits the slot. statisticsRows chooses and formats
 * the rows. renderStatistics measures the rows in the configured font and lays them out in one of
 * two styles: a label and value table on a rounded background, or shadowed cells wrapped into
 * columns. It can add a frame-interval graph below and paints at the scale that statisticsScale
 * derives. A negative or non-finite value counts as unavailable.
 */
#include "statisticspanel.h"

#include "storage/variantnumber.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace orvanel {
namespace {

// Every size here is in logical units; the painter's scale turns them into pixels.
constexpr double kGap = 12;         // between label and value, and between compact columns
constexpr double kCompactWrap = 460; // widest compact panel before its cells wrap
constexpr double kGraphHeight = 42;
constexpr double kCornerRadius = 6;
constexpr double kShadowOffset = 0.75;
const QColor kPanelColour(16, 25, 37);
const QColor kMutedColour(209, 218, 232); // #D1DAE8
const QColor kGraphColour(142, 209, 231);
const QColor kShadowColour(0, 0, 0, 210);
// Value columns reserve the width of this text, so the panel keeps its size as the numbers change.
const QString kWidestValue = QStringLiteral("99999.9");

bool available(double x)
{
    // Negative and non-finite values both count as unavailable, which covers the -1 used for
    // unmeasured values.
    return std::isfinite(x) && x >= 0;
}

// A switch of the map: a bool, or the default for anything else.
bool flag(const QVariantMap &settings, const QString &key, bool fallback)
{
    const QVariant value = settings.value(key);
    // Only a real bool counts; a string or number stored under the key falls back to the default.
    return value.metaType() == QMetaType::fromType<bool>() ? value.toBool() : fallback;
}

// A number of the map, rounded and clamped; the default for anything that is not a number.
int integer(const QVariantMap &settings, const QString &key, int fallback, int low, int high)
{
    return int(wholeNumber(settings.value(key), low, high).value_or(fallback));
}

// Every text of the panel goes through here: the compact style draws it over a shadow so that it
// reads on any game picture.
void drawText(QPainter &painter, bool panelStyle, const QRectF &rect, int flags, const QString &text, bool muted)
{
    if (!panelStyle) {
        painter.setPen(kShadowColour);
        painter.drawText(rect.translated(kShadowOffset, kShadowOffset), flags, text);
    }
    painter.setPen(muted ? kMutedColour : QColor(Qt::white));
    painter.drawText(rect, flags, text);
}

QString suffixOf(const StatisticsRow &row)
{
    // An unavailable value is shown without its unit, because the row's value is compared with the
    // text formatStatistic gives for -1.
    return row.value == formatStatistic(-1, 0) ? QString() : QLatin1Char(' ') + row.unit;
}

} // namespace

// milli is the largest number of thousandths at which the rounded-up logical size stays within
// each pixel limit, capped at 4000 and never below 1. Because milli = limit*1000/logical rounds
// down, logical*milli is at most limit*1000, so the rounded-up pixel count cannot pass the limit.
// The final min is only a guard.
StatisticsScale statisticsScale(double width, double height)
{
    // In thousandths and integers, so that no rounding can take the image past the slot's room.
    const qint64 logicalWidth = std::max<qint64>(1, qint64(std::ceil(width)));
    const qint64 logicalHeight = std::max<qint64>(1, qint64(std::ceil(height)));
    const qint64 milli = std::max<qint64>(
        1, std::min({qint64(4000), kStatisticsMaxPixelWidth * qint64(1000) / logicalWidth,
                     kStatisticsMaxPixelHeight * qint64(1000) / logicalHeight}));
    StatisticsScale result;
    result.scale = double(milli) / 1000.0;
    result.pixels = QSize(int(std::min<qint64>((logicalWidth * milli + 999) / 1000, kStatisticsMaxPixelWidth)),
                          int(std::min<qint64>((logicalHeight * milli + 999) / 1000, kStatisticsMaxPixelHeight)));
    return result;
}

QString formatStatistic(double x, int decimals)
{
    if (!available(x))
        return QStringLiteral("\u2014");
    return QString::number(x, 'f', decimals);
}

QList<StatisticsRow> statisticsRows(const QVariantMap &settings, const StatisticsValues &values)
{
    // A row is shown when its switch is on and, while hideUnavailable is true (the default), when
    // its value is available. FPS, speed and memory are on by default; CPU and frame interval are
    // off.
    const bool hideUnavailable = flag(settings, QStringLiteral("hideUnavailable"), true);
    QList<StatisticsRow> rows;
    const auto add = [&](const QString &key, bool fallback, bool isAvailable, StatisticsRow row) {
        if (flag(settings, key, fallback) && (!hideUnavailable || isAvailable))
            rows.append(std::move(row));
    };
    add(QStringLiteral("fps"), true, available(values.fps), {QStringLiteral("FPS"), formatStatistic(values.fps, 1), QString()});
    add(QStringLiteral("speed"), true, available(values.speed),
        {QCoreApplication::translate("Orvanel", "Simulation speed"), formatStatistic(values.speed, 1), QStringLiteral("%")});
    add(QStringLiteral("memory"), true, available(values.memory),
        {QCoreApplication::translate("Orvanel", "Memory"), formatStatistic(values.memory, 0), QStringLiteral("MiB")});
    add(QStringLiteral("cpu"), false, available(values.cpu), {QStringLiteral("CPU"), formatStatistic(values.cpu, 0), QStringLiteral("%")});
    // The frame-interval row shows the newest entry of the list. Its availability depends only on
    // the list being non-empty.
    const double lastInterval = values.frameIntervals.isEmpty() ? -1 : values.frameIntervals.constLast();
    add(QStringLiteral("frameTime"), false, !values.frameIntervals.isEmpty(),
        {QCoreApplication::translate("Orvanel", "Frame interval"), formatStatistic(lastInterval, 1), QStringLiteral("ms")});
    return rows;
}

StatisticsPanel renderStatistics(const QVariantMap &settings, const StatisticsValues &values)
{
    const QList<StatisticsRow> rows = statisticsRows(settings, values);
    if (rows.isEmpty())
        return {};

    // Any style text other than "Panel" selects the compact style.
    const bool panelStyle = settings.value(QStringLiteral("style")).toString() == QLatin1String("Panel");
    // Drawn exactly when the frame interval row is shown.
    const bool graph = flag(settings, QStringLiteral("frameTime"), false)
        && (!flag(settings, QStringLiteral("hideUnavailable"), true) || !values.frameIntervals.isEmpty());
    QFont font(QStringLiteral("IBM Plex Sans"));
    font.setPixelSize(integer(settings, QStringLiteral("size"), 15, 10, 24));
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.lineSpacing() + 4;
    const double padding = panelStyle ? 12 : 4;
    const double graphHeight = graph ? kGraphHeight : 0;

    QStringList captionParts;
    double labelWidth = 0;
    double valueWidth = 0;
    for (const StatisticsRow &row : rows) {
        // The caption uses the same unit rule as the drawn values.
        captionParts << row.label + QLatin1Char(' ') + row.value + suffixOf(row);
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(row.label));
        // The value column is as wide as the widest actual value or the reserved placeholder, each
        // with its unit.
        valueWidth = std::max({valueWidth, metrics.horizontalAdvance(row.value + QLatin1Char(' ') + row.unit),
                               metrics.horizontalAdvance(kWidestValue + QLatin1Char(' ') + row.unit)});
    }

    // Compact cells, laid out in as many columns as fit.
    struct Cell {
        QString text;
        double width = 0;
    };
    QList<Cell> cells;
    QList<double> columnWidths;
    int columns = 1;
    double width = 0;
    double height = 0;
    if (panelStyle) {
        width = 2 * padding + labelWidth + kGap + valueWidth;
        height = rows.size() * lineHeight + 2 * padding;
    } else {
        for (const StatisticsRow &row : rows) {
            const QString text = row.label + QLatin1Char(' ') + row.value + suffixOf(row);
            const double widest = metrics.horizontalAdvance(row.label + QLatin1Char(' ') + kWidestValue + QLatin1Char(' ') + row.unit);
            cells.append({text, std::max(metrics.horizontalAdvance(text), widest)});
        }
        // The layout starts with every cell in one line and drops one column at a time until the
        // panel fits 460 or only one column is left. Example: three 150-wide cells with padding 4
        // give 482 in three columns, too wide. Two columns give 320, so the cells go into two
        // lines.
        for (columns = int(cells.size());; --columns) {
            columnWidths.fill(0, columns);
            for (int i = 0; i < cells.size(); ++i)
                columnWidths[i % columns] = std::max(columnWidths[i % columns], cells[i].width);
            width = (columns - 1) * kGap + 2 * padding;
            for (const double column : columnWidths)
                width += column;
            if (width <= kCompactWrap || columns == 1)
                break;
        }
        // This rounds the division up: five cells in two columns need three lines.
        const int lines = int((cells.size() + columns - 1) / columns);
        height = lines * lineHeight + 2 * padding;
    }
    height += graphHeight;

    StatisticsPanel panel;
    // The size is rounded up to whole logical units before it is scaled, so no text is cut at the
    // edge.
    panel.width = std::ceil(width);
    panel.height = std::ceil(height);
    panel.caption = captionParts.join(QStringLiteral(" \u00b7 "));
    const StatisticsScale scale = statisticsScale(panel.width, panel.height);
    panel.scale = scale.scale;

    // The image has the pixel size and the painter is scaled, so every drawing coordinate below is
    // logical.
    QImage image(scale.pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(panel.scale, panel.scale);
        painter.setFont(font);
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        if (panelStyle) {
            QColor background = kPanelColour;
            // The opacity percentage becomes an alpha value: 85 gives lround(216.75), which is
            // 217.
            background.setAlpha(int(std::lround(integer(settings, QStringLiteral("panelOpacity"), 85, 0, 100) * 255.0 / 100.0)));
            painter.setPen(Qt::NoPen);
            painter.setBrush(background);
            painter.drawRoundedRect(QRectF(0, 0, panel.width, panel.height), kCornerRadius, kCornerRadius);
            painter.setBrush(Qt::NoBrush);
            for (int k = 0; k < rows.size(); ++k) {
                const double top = padding + k * lineHeight;
                drawText(painter, true, QRectF(padding, top, labelWidth, lineHeight), left, rows[k].label, true);
                drawText(painter, true, QRectF(padding + labelWidth + kGap, top, valueWidth, lineHeight), right,
                         rows[k].value + suffixOf(rows[k]), false);
            }
        } else {
            for (int i = 0; i < cells.size(); ++i) {
                double x = padding;
                for (int c = 0; c < i % columns; ++c)
                    x += columnWidths[c] + kGap;
                const double y = (i / columns) * lineHeight + padding;
                // Each compact cell's rectangle runs to the panel's right edge, so no text is
                // clipped at its column boundary.
                drawText(painter, false, QRectF(x, y, width - x, lineHeight), left, cells[i].text, false);
            }
        }
        if (graph) {
            // The graph fills the inner width, starting where the text ends and stopping one
            // padding above the bottom.
            const QRectF area(padding, height - graphHeight, width - 2 * padding, graphHeight - padding);
            const QList<double> &samples = values.frameIntervals;
            if (samples.isEmpty()) {
                drawText(painter, panelStyle, area, Qt::AlignCenter, QCoreApplication::translate("Orvanel", "Unavailable"), true);
            } else if (samples.size() > 1) {
                // The vertical range is the largest finite sample but never less than 20. Samples
                // of 10 and 30 give a top of 30, so the 10 is drawn at one third of the height.
                double top = 20;
                for (const double sample : samples) {
                    if (std::isfinite(sample))
                        top = std::max(top, sample);
                }
                QPolygonF line;
                // At least two samples reach this point, so the max only guards against a division
                // by zero.
                const double step = area.width() / double(std::max<qsizetype>(samples.size() - 1, 1));
                for (qsizetype j = 0; j < samples.size(); ++j) {
                    // A non-finite sample is drawn on the bottom line.
                    const double ratio = std::isfinite(samples[j]) ? std::clamp(samples[j] / top, 0.0, 1.0) : 0.0;
                    line << QPointF(area.left() + double(j) * step, area.bottom() - ratio * area.height());
                }
                QPen pen(kGraphColour, 1.25);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawPolyline(line);
            }
        }
    }
    // The straight-alpha RGBA8888 conversion gives the only format the controller accepts.
    panel.image = image.convertToFormat(QImage::Format_RGBA8888);
    return panel;
}

} // namespace orvanel
