// Build tool: unwraps a WOFF font into the plain TrueType or OpenType file it carries. The font
// engine reads a plain file as it is, where it would inflate every table of a WOFF file again
// each time it opens the face (at registration and for every size the interface asks for).
//   orvanel_woff_sfnt <font.woff> <font.ttf>
// The tables, their order and their checksums are those the WOFF file records; only the table
// directory is written anew.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <cstdio>

namespace {

constexpr int kHeaderSize = 44;
constexpr int kWoffEntrySize = 20;
constexpr int kSfntEntrySize = 16;

struct Table
{
    quint32 tag = 0;
    quint32 checksum = 0;
    QByteArray data;
};

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

void append32(QByteArray &bytes, quint32 value)
{
    char out[4];
    qToBigEndian(value, out);
    bytes.append(out, 4);
}

void append16(QByteArray &bytes, quint16 value)
{
    char out[2];
    qToBigEndian(value, out);
    bytes.append(out, 2);
}

bool fail(const char *what, const char *path)
{
    std::fprintf(stderr, "orvanel_woff_sfnt: %s: %s\n", path, what);
    return false;
}

// The tables of the WOFF file, each inflated to its original length.
bool readTables(const QByteArray &woff, const char *path, quint32 &flavor, QList<Table> &tables)
{
    if (woff.size() < kHeaderSize || read32(woff, 0) != 0x774F4646) // "wOFF"
        return fail("not a WOFF font", path);
    flavor = read32(woff, 4);
    const quint16 count = read16(woff, 12);
    if (count == 0 || kHeaderSize + qsizetype(count) * kWoffEntrySize > woff.size())
        return fail("truncated table directory", path);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype entry = kHeaderSize + qsizetype(i) * kWoffEntrySize;
        const quint32 offset = read32(woff, entry + 4);
        const quint32 compressed = read32(woff, entry + 8);
        const quint32 original = read32(woff, entry + 12);
        if (compressed > original || quint64(offset) + compressed > quint64(woff.size()))
            return fail("table outside the file", path);
        Table table{read32(woff, entry), read32(woff, entry + 16), woff.mid(offset, compressed)};
        if (compressed < original) {
            // A compressed table is a zlib stream; qUncompress wants its expected size first.
            QByteArray stream;
            append32(stream, original);
            stream.append(table.data);
            table.data = qUncompress(stream);
        }
        if (table.data.size() != qsizetype(original))
            return fail("table does not inflate to its recorded length", path);
        tables.append(table);
    }
    return true;
}

QByteArray sfnt(quint32 flavor, const QList<Table> &tables)
{
    const auto count = quint16(tables.size());
    quint16 power = 1;
    quint16 selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    append32(out, flavor);
    append16(out, count);
    append16(out, quint16(power * kSfntEntrySize));
    append16(out, selector);
    append16(out, quint16(count * kSfntEntrySize - power * kSfntEntrySize));
    quint32 offset = quint32(12 + count * kSfntEntrySize);
    for (const Table &table : tables) {
        append32(out, table.tag);
        append32(out, table.checksum);
        append32(out, offset);
        append32(out, quint32(table.data.size()));
        offset += quint32((table.data.size() + 3) & ~3);
    }
    for (const Table &table : tables) {
        out.append(table.data);
        out.append(QByteArray((4 - table.data.size() % 4) % 4, '\0'));
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <font.woff> <font.ttf>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        fail("cannot read", argv[1]);
        return 1;
    }
    quint32 flavor = 0;
    QList<Table> tables;
    if (!readTables(in.readAll(), argv[1], flavor, tables))
        return 1;
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(sfnt(flavor, tables)) < 0 || !out.flush()) {
        fail("cannot write", argv[2]);
        return 1;
    }
    return 0;
}
