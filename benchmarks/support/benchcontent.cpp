/*
 * Fills the file piece by piece, word by word, from a counter of 64-bit words that runs from the
 * start of the file, and feeds every written piece into a SHA-256 whose hex digest it returns.
 */
#include "benchcontent.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace orvanel::benchmarks {

QByteArray writeContent(const QString &path, quint64 seed, qint64 size)
{
    constexpr qint64 kPieceBytes = 8 * 1048576;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    quint64 state = seed * 0x9E3779B97F4A7C15ull + 1;
    // Whole words: a size that is no multiple of 8 takes the first bytes of the last word.
    QByteArray piece((std::min(size, kPieceBytes) + 7) / 8 * 8, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint64 *>(piece.data());
    for (qint64 written = 0; written < size;) {
        for (qint64 i = 0; i < piece.size() / 8; ++i) {
            const qint64 word = written / 8 + i;
            // Word indexes count from the start of the file, so the 8192-word (64 KiB) runs
            // alternate across pieces; word 8192, at byte 65536, takes the pattern branch.
            if ((word / 8192) % 2 == 0) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                words[i] = state;
            } else {
                words[i] = 0x2079726f6d656d20ull + quint64(word % 16);
            }
        }
        // Only the last piece is cut short: with size 10 the piece holds 16 bytes and 10 are
        // written.
        const qint64 length = std::min<qint64>(piece.size(), size - written);
        if (file.write(piece.constData(), length) != length)
            qFatal("cannot write %s", qPrintable(path));
        // Only the written bytes are hashed, so the padding beyond size never reaches the digest.
        hash.addData(QByteArrayView(piece.constData(), length));
        written += length;
    }
    return hash.result().toHex();
}

} // namespace orvanel::benchmarks
