/*
 * Validates an update channel's release list and turns it into assets. The byte limit, the JSON
 * shape and each element's member types are all checked before assetFromJson converts an object.
 * Any failure throws the same runtime_error through require, so a caller gets either the whole
 * list or nothing.
 */
#include "releaselist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace orvanel::platform {
namespace {

void require(bool condition)
{
    if (!condition)
        throw std::runtime_error("Invalid release list");
}

bool isWholeSize(const QJsonValue &value)
{
    const double size = value.toDouble(-1);
    // Size must be a JSON number that is whole and lies from 0 to 2^53, the range where a double
    // holds every integer exactly; 12.5, -1 or a string are rejected.
    return value.isDouble() && size >= 0 && size <= 9007199254740992.0 && std::floor(size) == size;
}

} // namespace

QList<UpdaterAsset> parseReleaseList(const QByteArray &bytes)
{
    require(bytes.size() <= kMaxReleaseListBytes);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    require(parseError.error == QJsonParseError::NoError && document.isObject());
    const QJsonValue assets = document.object().value(QLatin1String("Assets"));
    require(assets.isArray());

    // Members that must be text when present; an absent member passes, so only a wrong type
    // throws.
    static const QLatin1String texts[] = {
        QLatin1String("PackageId"), QLatin1String("Version"), QLatin1String("Type"),
        QLatin1String("FileName"), QLatin1String("SHA1"), QLatin1String("SHA256"),
        QLatin1String("NotesMarkdown"), QLatin1String("NotesHtml"),
    };
    QList<UpdaterAsset> list;
    const QJsonArray array = assets.toArray();
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        require(element.isObject());
        const QJsonObject object = element.toObject();
        for (const QLatin1String &name : texts) {
            const QJsonValue value = object.value(name);
            require(value.isUndefined() || value.isString());
        }
        const QJsonValue size = object.value(QLatin1String("Size"));
        require(size.isUndefined() || isWholeSize(size));

        UpdaterAsset asset = assetFromJson(object);
        for (QString *text : {&asset.packageId, &asset.version, &asset.type, &asset.fileName, &asset.sha1,
                              &asset.sha256, &asset.notesMarkdown, &asset.notesHtml}) {
            // A text member still null after assetFromJson becomes an empty, non-null string, so
            // absent and empty members read alike.
            if (text->isNull())
                *text = QStringLiteral("");
        }
        list.append(asset);
    }
    return list;
}

} // namespace orvanel::platform
