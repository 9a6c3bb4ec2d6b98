#pragma once

#include <QByteArray>
#include <QString>

namespace orvanel::benchmarks {

// Writes `size` bytes of mixed compressibility to `path` (its folder made as needed): every other
// 64 KiB block is random from `seed`, the rest repeats a short text, so an archive of it is about
// half its size. Written in pieces of at most 8 MiB, so that making the data never holds a whole
// file in memory and the peak memory a benchmark reports is that of the work it measures. Returns
// the content's SHA-256 in lower-case hex; stops the program when the file cannot be written.
QByteArray writeContent(const QString &path, quint64 seed, qint64 size);

} // namespace orvanel::benchmarks
