/*
 * Describes a catalogue run's inputs and a game's files as JSON and hashes the result into a
 * fingerprint. rulesObject is built once per run; gameFingerprint copies it, adds the game's row
 * and the current status of its package root and manifest, and hashes the compact serialisation. A
 * change to any path, size, file time, settings byte or core digest therefore gives a different
 * fingerprint.
 */
#include "catalogfingerprint.h"

#include "ipc/compatibility.h"
#include "packages/sha256.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace orvanel::catalogfingerprint {
namespace {

QJsonValue milliseconds(const QDateTime &time)
{
    // An invalid time, for example that of a missing file or a birth time the file system does not
    // keep, becomes null instead of a number, so it still compares equal from one run to the next.
    return time.isValid() ? QJsonValue(time.toMSecsSinceEpoch()) : QJsonValue(QJsonValue::Null);
}

} // namespace

QByteArray sha256Hex(const QByteArray &bytes)
{
    return packages::Sha256::hex(bytes);
}

QJsonObject fileFingerprint(const QString &path)
{
    // One status read serves every member.
    const QFileInfo info(path);
    // Keys may be listed in any order here, since QJsonObject keeps its members sorted.
    return QJsonObject{
        {QStringLiteral("path"), info.absoluteFilePath()},
        {QStringLiteral("target"), info.canonicalFilePath()},
        {QStringLiteral("size"), info.size()},
        {QStringLiteral("modified"), milliseconds(info.lastModified())},
        {QStringLiteral("created"), milliseconds(info.birthTime())},
        {QStringLiteral("metadata"), milliseconds(info.metadataChangeTime())},
    };
}

QJsonObject rulesObject(const RunInputs &inputs)
{
    // Only the digest of the settings bytes goes into the object; a run without a settings file
    // hashes the empty byte array.
    return QJsonObject{
        {QStringLiteral("rules"), kEntryRulesVersion},
        {QStringLiteral("core"), inputs.coreDigest},
        {QStringLiteral("executable"), fileFingerprint(inputs.coreExecutable)},
        {QStringLiteral("package"), QFileInfo(inputs.packageDirectory).absoluteFilePath()},
        {QStringLiteral("state"), QFileInfo(inputs.stateDirectory).absoluteFilePath()},
        {QStringLiteral("capture"), inputs.captureDirectory},
        {QStringLiteral("settings"), QString::fromLatin1(sha256Hex(inputs.settingsBytes))},
        {QStringLiteral("hostCapabilities"), compat::frontendCapabilities()},
    };
}

QString gameFingerprint(const QJsonObject &rules, const QJsonObject &game)
{
    const QString root = game.value(QLatin1StringView("packageRoot")).toString();
    QJsonObject document = rules;
    document.insert(QStringLiteral("game"), game);
    // Root and manifest are measured when this is called, so touching either one, even without
    // changing its content, changes the fingerprint.
    document.insert(QStringLiteral("root"), fileFingerprint(root));
    document.insert(QStringLiteral("manifest"), fileFingerprint(QDir(root).filePath(QStringLiteral("manifest.json"))));
    // fromLatin1 suffices because the digest is plain hexadecimal ASCII.
    return QString::fromLatin1(sha256Hex(QJsonDocument(document).toJson(QJsonDocument::Compact)));
}

} // namespace orvanel::catalogfingerprint
