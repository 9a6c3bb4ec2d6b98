/*
 * Reads the backend check's add-on resource fixture within a size bound and turns its JSON array
 * into AOT_ADDON service resources.
 */
#include "addonresources.h"

#include "platform/safeopen.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanel::selftest {

std::optional<QList<protocol::ServiceResource>> readAddonResources(const QString &path)
{
    QFile file;
    // An empty path fails before any open, and the size check refuses large files without reading
    // them.
    if (path.isEmpty() || !platform::openFileForReading(file, path) || file.size() > kAddonResourcesMaxBytes)
        return std::nullopt;
    // The size may change between the look and the read.
    const QByteArray bytes = file.read(kAddonResourcesMaxBytes + 1);
    // Reading one byte past the limit tells a file that grew after the check from one exactly at
    // the limit.
    if (bytes.size() > kAddonResourcesMaxBytes)
        return std::nullopt;
    return parseAddonResources(bytes);
}

QList<protocol::ServiceResource> parseAddonResources(const QByteArray &bytes)
{
    QList<protocol::ServiceResource> resources;
    // Invalid JSON or a non-array document gives an empty array, and so an empty list rather than
    // nothing.
    const QJsonArray elements = QJsonDocument::fromJson(bytes).array();
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        protocol::ServiceResource resource;
        // A missing or non-string field becomes an empty string, and the element is still kept.
        resource.set_id(object.value(QLatin1String("id")).toString().toStdString());
        resource.set_kind(protocol::ServiceResource::AOT_ADDON);
        resource.set_path_utf8(object.value(QLatin1String("path")).toString().toStdString());
        resource.set_manifest_sha256(object.value(QLatin1String("manifestDigest")).toString().toStdString());
        resources.append(resource);
    }
    return resources;
}

} // namespace orvanel::selftest
