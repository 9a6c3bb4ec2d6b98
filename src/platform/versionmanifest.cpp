/*
 * Reads, validates and writes the installation's version manifest. readVersionManifest checks that
 * the path is a regular file within kMaxVersionManifestBytes, reads it and hands the bytes to
 * parseVersionManifest. The parser accepts only a JSON object of format 1 with three plain text
 * members. Every rejection throws std::runtime_error. versionManifestBytes writes the four members
 * back as indented JSON without checking them.
 */
#include "versionmanifest.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace orvanel::platform {
namespace {

void require(bool condition)
{
    if (!condition)
        throw std::runtime_error("Invalid version manifest");
}

// Accepts 1 to maxLength UTF-16 code units with no C0 control character and no DEL. For example,
// "0.1.4" passes, while an empty text or one holding a tab fails.
bool isPlainText(const QString &text, qsizetype maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString textMember(const QJsonObject &object, QLatin1String name)
{
    const QJsonValue value = object.value(name);
    require(value.isString());
    return value.toString();
}

} // namespace

VersionManifest parseVersionManifest(const QByteArray &bytes)
{
    require(bytes.size() <= kMaxVersionManifestBytes);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    require(parseError.error == QJsonParseError::NoError && document.isObject());
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QLatin1String("formatVersion"));
    // Only the JSON number 1 passes; the string "1" or the number 2 fails.
    require(format.isDouble() && format.toDouble() == 1);

    VersionManifest manifest;
    manifest.packageId = textMember(object, QLatin1String("packageId"));
    manifest.version = textMember(object, QLatin1String("version"));
    manifest.mainProgram = textMember(object, QLatin1String("mainProgram"));
    require(isPlainText(manifest.packageId, 128) && isPlainText(manifest.version, 128));
    // mainProgram must stay a single name inside the application folder: it may hold neither kind
    // of separator and may not be "." or "..".
    require(isPlainText(manifest.mainProgram, 255) && !manifest.mainProgram.contains(u'/')
            && !manifest.mainProgram.contains(u'\\') && manifest.mainProgram != u"." && manifest.mainProgram != u"..");
    return manifest;
}

VersionManifest readVersionManifest(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxVersionManifestBytes)
        throw std::runtime_error("Cannot read version manifest");
    // Reads one byte past the limit, so a file that grew after the size check still reaches
    // parseVersionManifest over the limit and is rejected there.
    const QByteArray bytes = file.read(kMaxVersionManifestBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read version manifest");
    return parseVersionManifest(bytes);
}

QByteArray versionManifestBytes(const VersionManifest &manifest)
{
    const QJsonObject object{
        {QStringLiteral("formatVersion"), 1},
        {QStringLiteral("packageId"), manifest.packageId},
        {QStringLiteral("version"), manifest.version},
        {QStringLiteral("mainProgram"), manifest.mainProgram},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace orvanel::platform
