#include "processstat.h"

#include <QByteArray>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace orvanel::platform {
namespace {

// Positions after the command name: 0 is the state (field 3 of the line), 1 the parent (field 4),
// 11 and 12 the user and system times (fields 14 and 15), 19 the start time (field 22).
constexpr int kStateField = 0;
constexpr int kParentField = 1;
constexpr int kUserField = 11;
constexpr int kSystemField = 12;
constexpr int kStartField = 19;

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t';
}

// A field of decimal digits only; the kernel writes these fields unsigned.
std::optional<quint64> number(QByteArrayView field)
{
    if (field.isEmpty() || field.size() > 20)
        return std::nullopt;
    quint64 value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const quint64 digit = quint64(c - '0');
        if (value > (~quint64(0) - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<ProcessStat> parseProcessStat(QByteArrayView text)
{
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    ProcessStat stat;
    int index = 0;
    qsizetype at = close + 1;
    while (index <= kStartField) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
        if (at >= text.size())
            return std::nullopt;
        const qsizetype begin = at;
        while (at < text.size() && !isSpace(text[at]))
            ++at;
        const QByteArrayView field = text.sliced(begin, at - begin);
        if (index == kStateField) {
            if (field.size() != 1)
                return std::nullopt;
            stat.state = field[0];
        } else if (index == kParentField || index == kUserField || index == kSystemField || index == kStartField) {
            const std::optional<quint64> value = number(field);
            if (!value)
                return std::nullopt;
            if (index == kParentField) {
                if (*value > quint64(INT_MAX))
                    return std::nullopt;
                stat.parentPid = qint64(*value);
            } else if (index == kUserField) {
                stat.userTicks = *value;
            } else if (index == kSystemField) {
                stat.systemTicks = *value;
            } else {
                stat.startTicks = *value;
            }
        }
        ++index;
    }
    return stat;
}

std::optional<ProcessStat> readProcessStat(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report a size of 0; the line is short, so a bounded read takes it whole.
    return parseProcessStat(file.read(4096));
}

long processClockTicksPerSecond()
{
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks;
}

} // namespace orvanel::platform
