/*
 * Parses Semantic Versioning texts into digit strings and pre-release identifiers, and orders two
 * parsed versions by precedence. The anchored pattern checks the syntax, and the parser then
 * rejects numeric pre-release identifiers with leading zeros, which the pattern lets through. The
 * comparison walks major, minor and patch as decimal strings, so no number can overflow, and then
 * the pre-release identifiers one by one.
 */
#include "semanticversion.h"

#include <QRegularExpression>

#include <stdexcept>

namespace orvanel::compat {
namespace {

// \A and \z rather than ^ and $: PCRE's $ also matches before a trailing newline.
const QRegularExpression &versionPattern()
{
    // Groups 1 to 3 are the core numbers, each either 0 or without a leading zero; group 4 is the
    // pre-release and group 5 the build metadata, which is never read.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)"
        "(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?"
        "(?:\\+([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?\\z"));
    return pattern;
}

bool isDigits(const QString &text)
{
    // An empty identifier counts as non-numeric.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

int sign(int value)
{
    // Folds the unbounded result of QString::compare into -1, 0 or 1; for example 5 becomes 1 and
    // -3 becomes -1.
    return (value > 0) - (value < 0);
}

// Digit strings without leading zeros: the longer is the greater, else plain string order.
int compareNumbers(const QString &a, const QString &b)
{
    // This relies on there being no leading zeros, which the pattern ensures for core numbers and
    // the parser ensures for pre-release numbers: "10" against "9" is longer, so it gives 1
    // without looking at the digits.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

// Numeric identifiers rank below alphanumeric ones, so "1" against "alpha" gives -1; two
// alphanumeric identifiers compare by UTF-16 code units, which is ASCII order for the allowed
// characters.
int compareIdentifiers(const QString &a, const QString &b)
{
    const bool numericA = isDigits(a);
    const bool numericB = isDigits(b);
    if (numericA && numericB)
        return compareNumbers(a, b);
    if (numericA != numericB)
        return numericA ? -1 : 1;
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

} // namespace

SemanticVersion parseFrontendVersion(const QString &text)
{
    // The length bound comes before the match, so an overlong text never reaches the pattern.
    if (text.size() > 128)
        throw std::runtime_error("Invalid frontend version");
    const QRegularExpressionMatch match = versionPattern().match(text);
    if (!match.hasMatch())
        throw std::runtime_error("Invalid frontend version");

    SemanticVersion version;
    for (int i = 0; i < 3; ++i)
        version.core[size_t(i)] = match.captured(i + 1);
    // With no pre-release, group 4 is empty and SkipEmptyParts yields an empty list, which
    // compareVersions reads as a release.
    version.prerelease = match.captured(4).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString &identifier : std::as_const(version.prerelease)) {
        // "01" is refused, while "0" and "0a" pass; the second is alphanumeric.
        if (identifier.size() > 1 && identifier.startsWith(QLatin1Char('0')) && isDigits(identifier))
            throw std::runtime_error("Invalid frontend prerelease version");
    }
    return version;
}

int compareVersions(const SemanticVersion &a, const SemanticVersion &b)
{
    for (size_t i = 0; i < 3; ++i) {
        // Build metadata plays no part, so 1.0.0+a and 1.0.0+b compare equal.
        if (const int order = compareNumbers(a.core[i], b.core[i]))
            return order;
    }
    // A release outranks any pre-release of the same core, so 1.0.0 gives 1 against 1.0.0-alpha.
    if (a.prerelease.isEmpty() || b.prerelease.isEmpty()) {
        if (a.prerelease.isEmpty() == b.prerelease.isEmpty())
            return 0;
        return a.prerelease.isEmpty() ? 1 : -1;
    }
    const qsizetype shared = std::min(a.prerelease.size(), b.prerelease.size());
    for (qsizetype i = 0; i < shared; ++i) {
        if (const int order = compareIdentifiers(a.prerelease[i], b.prerelease[i]))
            return order;
    }
    if (a.prerelease.size() == b.prerelease.size())
        return 0;
    // With an equal shared prefix the longer list wins: 1.0.0-alpha is below 1.0.0-alpha.1.
    return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

} // namespace orvanel::compat
