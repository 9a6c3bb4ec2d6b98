#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>


// The small, strict validators the manifest parser, the archive reader, the library and the AOT code
// are built from. Each either returns or throws with the whole user-facing message.
namespace orvanel::packages {

// "Invalid package identifier: <id>" unless the identifier matches ^[a-z0-9][a-z0-9._-]{0,127}$
// and contains no "..". Returns it unchanged.
QString requirePackageId(const QString &identifier);
bool isPackageId(const QString &identifier);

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
