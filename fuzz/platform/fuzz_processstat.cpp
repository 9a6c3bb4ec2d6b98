// The kernel's status line parser over arbitrary bytes. Whatever it accepts carries a one-letter
// state and a parent id in range, and reads the same with another command name in front.
#include "platform/processstat.h"

#include <QByteArray>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<orvanel::platform::ProcessStat> stat = orvanel::platform::parseProcessStat(bytes);
    if (!stat)
        return 0;
    if (stat->parentPid < 0 || stat->parentPid > INT_MAX)
        std::abort();
    // The fields follow the last ')': a name with more parentheses in front changes nothing.
    const qsizetype close = bytes.lastIndexOf(')');
    const QByteArray renamed = "1 (x) (y" + bytes.mid(close);
    const std::optional<orvanel::platform::ProcessStat> again = orvanel::platform::parseProcessStat(renamed);
    if (!again || again->parentPid != stat->parentPid || again->userTicks != stat->userTicks
        || again->systemTicks != stat->systemTicks || again->startTicks != stat->startTicks || again->state != stat->state)
        std::abort();
    return 0;
}
