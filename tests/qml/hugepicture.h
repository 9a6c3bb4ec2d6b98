#pragma once
// A picture file whose PNG header claims 20000 × 20000 pixels over a few rows of data: what a
// reader that believed it would allocate 1.6 GB for. Items showing outside pictures must give
// up on it at once, as on any other broken file.
#include <QByteArray>
#include <QDataStream>
#include <QFile>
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

} // namespace hugepicture
