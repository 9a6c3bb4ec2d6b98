// Build tool: renders an SVG drawing the way the program's SVG image provider would at run time
// and writes the raw pixels, so that a drawing shown at start-up costs the program nothing to
// decode or rasterise before its first frame.
//   orvanel_svg_raster <drawing.svg> <width> <height> <pixels.argb32>
// The output is width x height premultiplied ARGB32 pixels in the machine's byte order, rows top
// to bottom without padding: a QImage of that format can use the bytes as they are.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <drawing.svg> <width> <height> <pixels.argb32>\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    if (!renderer.isValid() || width <= 0 || height <= 0) {
        std::fprintf(stderr, "%s: cannot render %s at %sx%s\n", argv[0], argv[1], argv[2], argv[3]);
        return 1;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    QFile output(QString::fromLocal8Bit(argv[4]));
    const qint64 bytes = qint64(width) * height * 4;
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || output.write(reinterpret_cast<const char *>(image.constBits()), bytes) != bytes) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[4]);
        return 1;
    }
    return 0;
}
