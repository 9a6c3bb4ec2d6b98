// The outline reader of cabinet zones on arbitrary path data: it must never crash, and whatever it
// accepts is made only of the absolute commands and plain numbers it reads, with finite points.
#include "zonepath.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

bool readable(QChar c)
{
    return QStringLiteral("MLCZ0123456789.-, \t\n\r\f").contains(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QPainterPath path = orvanel::inputart::zonePath(text);
    if (path.isEmpty())
        return 0;
    for (const QChar c : text) {
        if (!readable(c))
            __builtin_trap();
    }
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (!std::isfinite(element.x) || !std::isfinite(element.y))
            __builtin_trap();
    }
    path.contains(QPointF(1, 1));
    return 0;
}
