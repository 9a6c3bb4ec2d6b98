#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace orvanel::compat {

// A parsed semantic version. The numbers stay decimal digit strings so that versions of any
// length compare correctly; build metadata is accepted by the syntax and dropped.
struct SemanticVersion {
    std::array<QString, 3> core; // major, minor, patch
    QStringList prerelease;
    friend bool operator==(const SemanticVersion &, const SemanticVersion &) = default;
};

// Parses a Semantic Versioning 2.0.0 text of at most 128 characters.
// Throws std::runtime_error "Invalid frontend version" for anything else, and
// "Invalid frontend prerelease version" for a numeric pre-release identifier with a leading zero.
SemanticVersion parseFrontendVersion(const QString &text);

// -1, 0 or 1 in semantic-version precedence (a release outranks its pre-releases).
int compareVersions(const SemanticVersion &a, const SemanticVersion &b);

} // namespace orvanel::compat
