#pragma once

#include <QString>
#include <QStringList>

namespace orvanel::packages {

// A semantic version 2.0.0 with its numbers kept as digit strings, so any length compares correctly.
struct Version
{
    QStringList core;       // major, minor, patch
    QStringList prerelease; // dot-separated identifiers; empty for a release
    friend bool operator==(const Version &, const Version &) = default;
};

// "Invalid package version: <text>" or "Invalid prerelease version: <text>": the grammar of the
// front end's own versions (at most 128 characters, no leading zeros), worded for packages.
Version parseVersion(const QString &text);

// -1, 0 or 1 by semantic-version precedence; build metadata never takes part. The first text that
// does not parse throws.
int compareVersions(const QString &a, const QString &b);

} // namespace orvanel::packages
