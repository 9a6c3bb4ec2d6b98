/*
 * Turns a path's "d" text into a QPainterPath in two passes: tokens() splits the text into command
 * letters and numbers, and zonePath() walks that list, reading each command's fixed count of
 * numbers through the take lambda. A failure in either pass returns an empty path, never a partly
 * built one.
 */
#include "zonepath.h"

#include <QString>

#include <array>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace orvanel::inputart {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
           || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// One token: a command letter or a number.
using Token = std::variant<char, double>;

// Splits the data into tokens; nothing when any character falls outside the grammar.
std::optional<std::vector<Token>> tokens(QStringView data)
{
    std::vector<Token> result;
    qsizetype i = 0;
    while (i < data.size()) {
        const QChar c = data[i];
        if (isSeparator(c)) {
            ++i;
        } else if (c == QLatin1Char('M') || c == QLatin1Char('L') || c == QLatin1Char('C') || c == QLatin1Char('Z')) {
            result.emplace_back(char(c.unicode()));
            ++i;
        } else if (c == QLatin1Char('-') || isDigit(c)) {
            const qsizetype start = i;
            if (c == QLatin1Char('-'))
                ++i;
            const qsizetype digits = i;
            while (i < data.size() && isDigit(data[i]))
                ++i;
            if (i == digits)
                return std::nullopt;
            if (i < data.size() && data[i] == QLatin1Char('.')) {
                ++i;
                const qsizetype fraction = i;
                while (i < data.size() && isDigit(data[i]))
                    ++i;
                if (i == fraction)
                    return std::nullopt;
            }
            // The span is converted whole; a value that does not convert or is not finite rejects
            // the whole data.
            bool ok = false;
            const double value = data.sliced(start, i - start).toDouble(&ok);
            if (!ok || !std::isfinite(value))
                return std::nullopt;
            result.emplace_back(value);
        } else {
            return std::nullopt;
        }
    }
    return result;
}

} // namespace

QPainterPath zonePath(QStringView data)
{
    const std::optional<std::vector<Token>> list = tokens(data);
    // Empty text yields no tokens and so an empty path too.
    if (!list)
        return {};
    QPainterPath path;
    std::size_t i = 0;
    // Reads count numbers after the command at i; false when any is missing.
    std::array<double, 6> numbers{};
    // Example: "M 10 20" gives three tokens; at i = 0 there are 3 - 0 - 1 = 2 tokens after the
    // command, so take(2) stores 10 and 20 and moves i to 3. The loop keeps i below the size, so
    // the subtraction cannot wrap.
    const auto take = [&](int count) {
        if (list->size() - i - 1 < std::size_t(count))
            return false;
        for (int n = 0; n < count; ++n) {
            const double *value = std::get_if<double>(&(*list)[i + 1 + std::size_t(n)]);
            if (!value)
                return false;
            numbers[std::size_t(n)] = *value;
        }
        i += std::size_t(count) + 1;
        return true;
    };
    while (i < list->size()) {
        const char *command = std::get_if<char>(&(*list)[i]);
        if (!command)
            return {};
        switch (*command) {
        case 'M':
            if (!take(2))
                return {};
            path.moveTo(numbers[0], numbers[1]);
            break;
        case 'L':
            if (!take(2))
                return {};
            path.lineTo(numbers[0], numbers[1]);
            break;
        case 'C':
            if (!take(6))
                return {};
            path.cubicTo(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
            break;
        // tokens() emits no other letter, so nothing but Z reaches this branch.
        default: // 'Z'
            path.closeSubpath();
            ++i;
            break;
        }
    }
    return path;
}

} // namespace orvanel::inputart
