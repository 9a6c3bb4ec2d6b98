#pragma once

#include <QImage>
#include <QSize>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace orvanel {

// The measured values a statistics panel shows. A negative or non-finite number means the value
// is unavailable; producers use -1.
struct StatisticsValues {
    double fps = -1;
    double speed = -1;  // simulation speed, percent
    double memory = -1; // MiB
    double cpu = -1;    // percent of one logical processor
    QList<double> frameIntervals; // milliseconds, oldest first
};

// One shown row.
struct StatisticsRow {
    QString label;
    QString value;
    QString unit;
    friend bool operator==(const StatisticsRow &, const StatisticsRow &) = default;
};

// A painted panel. The image holds 4 bytes per pixel in the order red, green, blue, alpha with
// straight alpha (QImage::Format_RGBA8888), the byte order a core reads; it is null, the size
// -1 x -1 and the caption empty when no row is shown.
struct StatisticsPanel {
    QImage image;
    double width = -1;  // logical size, in whole units
    double height = -1;
    QString caption;    // the rows as one line, for a window title
    double scale = 1.0; // image pixels per logical unit, a multiple of 0.001
};

// The largest panel image: exactly the pixel room of a statistics slot of the overlay file.
inline constexpr int kStatisticsMaxPixelWidth = 2048;
inline constexpr int kStatisticsMaxPixelHeight = 384;

// How a panel of this logical size (whole units) is painted: the largest multiple of 0.001, not
// above 4, that keeps the image within 2048 x 384 pixels, and the image's size at it (rounded up).
struct StatisticsScale {
    double scale = 1.0;
    QSize pixels;
};
StatisticsScale statisticsScale(double width, double height);

// x in fixed-point notation with that many decimals when it is finite and not negative, else an
// em dash.
QString formatStatistic(double x, int decimals);

// The rows that the settings switch on, in their fixed order.
QList<StatisticsRow> statisticsRows(const QVariantMap &settings, const StatisticsValues &values);

// Paints the statistics panel from the statistics settings (keys without "interface.statistics.";
// missing or mistyped ones take their defaults, unknown ones are ignored) and the values. Reads
// nothing else but the translations and the installed fonts; never fails. GUI thread.
StatisticsPanel renderStatistics(const QVariantMap &settings, const StatisticsValues &values);

} // namespace orvanel
