#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The small, strict validators the manifest parser, the archive reader, the library and the AOT code
// are built from. Each either returns or throws with the whole user-facing message.
namespace orvanel::packages {

// A semantic version 2.0.0 with its numbers kept as digit strings, so any length compares correctly.
struct Version
{
    QStringList core;       // major, minor, patch
    QStringList prerelease; // dot-separated identifiers; empty for a release
    friend bool operator==(const Version &, const Version &) = default;
};

enum class VersionSyntax { Valid, Invalid, InvalidPrerelease };

// The grammar check shared by package versions and frontend versions (which word their failures
// differently): at most 128 characters, three numbers without leading zeros, optional pre-release
// and build metadata; a numeric pre-release identifier must not start with 0 unless it is 0.
VersionSyntax checkVersionSyntax(const QString &text, Version *version = nullptr);

// -1, 0 or 1 by semantic-version precedence; build metadata never takes part.
int compareParsedVersions(const Version &a, const Version &b);

// "Invalid package identifier: <id>" unless the identifier matches ^[a-z0-9][a-z0-9._-]{0,127}$
// and contains no "..". Returns it unchanged.
QString requirePackageId(const QString &identifier);
bool isPackageId(const QString &identifier);

// "Invalid package version: <text>" or "Invalid prerelease version: <text>".
Version parseVersion(const QString &text);
int compareVersions(const QString &a, const QString &b);

// "Invalid package path: <path>" unless the path is a safe, NFC, relative package path (no empty,
// "." or ".." segment, no reserved device name, no control or forbidden character). Returns it unchanged.
QString normalizePackagePath(const QString &path);
bool isPackagePath(const QString &path);

// True when the text is exactly `length` lower-case hexadecimal digits.
bool isLowerHex(QStringView text, qsizetype length);
bool isLowerHex(const QByteArray &text, qsizetype length);

// std::invalid_argument "Invalid <name>" unless the value is a string of exactly `length`
// lower-case hexadecimal digits.
QString requireHexString(const QJsonValue &value, unsigned length, const QString &name);

// std::invalid_argument "Invalid <name> fields" unless the object's keys are exactly the names.
void requireExactFields(const QJsonObject &object, const QStringList &names, const QString &name);

// "Invalid <name>", "Too many <name>", the identifier error of a key or "Invalid version in <name>"
// unless the value is an object of at most 64 identifier keys with integral versions 1..65535.
void requireVersionMap(const QJsonValue &value, const QString &name);

// A JSON number with an integral value that fits 64 bits, else the fallback (the lenient reading of
// "formatVersion", "protocol"."major" and the like).
qint64 jsonInteger(const QJsonValue &value, qint64 fallback = 0);

// True when the value is a JSON number equal to n (a string holding n or a missing value is not).
bool jsonNumberEquals(const QJsonValue &value, double n);

} // namespace orvanel::packages
