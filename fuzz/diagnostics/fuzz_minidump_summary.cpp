// Crash dumps come from crashed processes: whatever their bytes, the summary reader must neither
// crash nor read outside the file, and an accepted dump always names this product.
#include "minidumpsummary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz-minidump-%1.dmp").arg(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    // The reader takes a path; the file lives only for this one input so that no run leaves it
    // behind in the temporary folder.
    const QVariantMap summary = orvanel::readMinidumpSummary(path);
    QFile::remove(path);
    if (summary.isEmpty())
        return 0;
    static const QRegularExpression session(QStringLiteral("\\A([a-f0-9]{32})?\\z"));
    if (summary.value(QStringLiteral("product")) != QStringLiteral("Orvanel")
        || !session.match(summary.value(QStringLiteral("session")).toString()).hasMatch()
        || !summary.contains(QStringLiteral("timestamp")))
        __builtin_trap();
    return 0;
}
