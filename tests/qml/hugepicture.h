#pragma once
// A picture file whose PNG header claims 20000 × 20000 pixels over a few rows of data: what a
// reader that believed it would allocate 1.6 GB for. Items showing outside pictures must give
// up on it at once, as on any other broken file. Also a sound picture made as large as asked.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QString>

namespace hugepicture {

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(data.size());
    stream.writeRawData(type.constData(), int(type.size()));
    stream.writeRawData(data.constData(), int(data.size()));
    stream << crc32(type + data);
    return out;
}

inline bool write(const QString &path)
{
    QByteArray header;
    QDataStream fields(&header, QIODevice::WriteOnly);
    fields << quint32(20000) << quint32(20000) << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    // Three rows of 20000 RGB pixels, each after its filter byte; qCompress puts a length in front
    // of the zlib stream that PNG does not want.
    const QByteArray rows = qCompress(QByteArray(3 * (1 + 3 * 20000), '\0')).mid(4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", rows) + chunk("IEND", {})) > 0;
}

// A 640 × 400 PNG of one colour, exactly `bytes` long (at least a few KiB): private chunks that
// readers skip fill it up before the end chunk, each under the 8 MB that libpng reads of one.
inline bool writePadded(const QString &path, qint64 bytes, QColor colour)
{
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    constexpr qint64 kChunk = 4 * 1024 * 1024;
    qint64 padding = bytes - png.size();
    QByteArray chunks;
    while (padding > 0) {
        const qint64 data = qMin(kChunk, padding - 12); // less the chunk's length, type and CRC
        if (data < 0)
            return false;
        chunks += chunk("prIv", QByteArray(data, 'x'));
        padding -= data + 12;
    }
    png.insert(png.size() - 12, chunks); // before IEND
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png) == bytes;
}

} // namespace hugepicture
