#pragma once

#include "aotbundle.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanel::packages {

// The worker ABI an add-on was compiled for, bound to one core build.
struct AotAbi
{
    QString name;    // always "viper-native-worker" after parsing
    QString binding; // 64 lower-case hex digits
    int version = 0; // 1 or 2; only 2 allows compressed workers

    // std::invalid_argument "Invalid AOT ABI fields", "Unsupported AOT worker ABI" or "Invalid AOT ABI binding".
    static AotAbi parse(const QJsonObject &object);
    friend bool operator==(const AotAbi &, const AotAbi &) = default;
};

// One platform's worker: a plain executable file, or a member of a compressed bundle.
struct AotPlatformPayload
{
    QString os;   // "linux" or "windows"
    QString arch; // "x86_64"
    QString worker;
    QString buildId;
    QJsonObject source; // code provenance, exactly as declared
    std::optional<AotBundle> bundle;
    friend bool operator==(const AotPlatformPayload &, const AotPlatformPayload &) = default;
};

// The parsed "aot" contract of an AOT add-on manifest.
struct AotAddon
{
    AotAbi abi;
    QString mediaId;
    QString programSha256;
    QString directorySha256;
    QString bootSha256;
    quint32 bootLoad = 0;
    quint32 bootEntry = 0;
    QStringList gameIds;
    QList<AotPlatformPayload> payloads; // at most one per os

    // The first payload for exactly this platform and architecture, or null.
    const AotPlatformPayload *payloadFor(const QString &platform, const QString &arch) const;

    // Why the add-on cannot run with a core of that worker ABI on that platform; empty when it can.
    QString abiMismatch(const AotAbi &coreAbi, const QString &platform, const QString &arch) const;

    // programSha256 + ":" + directorySha256.
    QString mediaHashPair() const;

    friend bool operator==(const AotAddon &, const AotAddon &) = default;
};

// Parses and validates the AOT contract of a whole manifest object; every refusal is
// std::invalid_argument with its message.
AotAddon parseAotAddon(const QJsonObject &manifest);

// The value as text when it is a string matching ^[a-z0-9][a-z0-9._-]{0,127}$ without "..";
// else std::invalid_argument "Invalid <name>".
QString requireAotIdentifier(const QJsonValue &value, const QString &name);

} // namespace orvanel::packages
