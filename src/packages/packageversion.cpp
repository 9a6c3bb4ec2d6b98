/*
 * Parses and compares package versions with the front end's semantic-version grammar, rewording
 * its errors for packages.
 */
#include "packageversion.h"

#include "ipc/semanticversion.h"
#include "packageerror.h"

#include <stdexcept>

namespace orvanel::packages {

namespace {

// One grammar serves the front end's versions and the packages'; only the wording differs.
compat::SemanticVersion parseSemantic(const QString &text)
{
    try {
        return compat::parseFrontendVersion(text);
    } catch (const std::runtime_error &error) {
        // The front end's exception text is matched exactly to tell a prerelease fault apart;
        // every other runtime_error becomes the general message with the offending text.
        if (QString::fromUtf8(error.what()) == u"Invalid frontend prerelease version")
            throw Error(QStringLiteral("Invalid prerelease version: ") + text);
        throw Error(QStringLiteral("Invalid package version: ") + text);
    }
}

} // namespace

Version parseVersion(const QString &text)
{
    const compat::SemanticVersion version = parseSemantic(text);
    // The core numbers are copied from the parsed version into a string list.
    return Version{QStringList(version.core.cbegin(), version.core.cend()), version.prerelease};
}

int compareVersions(const QString &a, const QString &b)
{
    const compat::SemanticVersion first = parseSemantic(a);
    const compat::SemanticVersion second = parseSemantic(b);
    // Both texts are parsed before comparing, so a bad first text throws before the second is
    // looked at.
    return compat::compareVersions(first, second);
}

} // namespace orvanel::packages
