#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The fingerprint of one game's catalogue inputs: a SHA-256 digest over every input that could
// change what the core reports about the game. Equal inputs always give equal fingerprints, since
// Qt writes compact JSON with every object's members in key order.
namespace orvanel::catalogfingerprint {

// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
QByteArray sha256Hex(const QByteArray &bytes);

// What describes one file or folder as it is now: "path" (absolute), "target" (canonical, empty
// when missing), "size", and the times "modified", "created" and "metadata" (the last status
// change) in milliseconds since 1970. A time the file system cannot give, and every time of a
// path that does not exist, is null.
QJsonObject fileFingerprint(const QString &path);

// The version of the rule that turns a core's answer about a game into the catalogue entry the
// reuse cache stores (GameCoreClient::catalogEntry, and the reusable shape of catalogreuse.cpp).
// Raise it with every change to that rule: it is part of every fingerprint, so the entries cached
// under an earlier rule are asked of the core again instead of keeping what the old rule made.
constexpr int kEntryRulesVersion = 2;

// The part of every fingerprint that one catalogue run shares.
struct RunInputs
{
    QString coreExecutable;
    QString packageDirectory;
    QString stateDirectory;
    QString captureDirectory;
    QString coreDigest;
    QByteArray settingsBytes; // "settings.json" of the state folder; empty when it does not exist
};
QJsonObject rulesObject(const RunInputs &inputs);

// The fingerprint of one game of "installed-games.json", given the run's rules object.
QString gameFingerprint(const QJsonObject &rules, const QJsonObject &game);

} // namespace orvanel::catalogfingerprint
