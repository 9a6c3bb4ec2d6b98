/*
 * Checks a feed's artifact record in one of two shapes. parseArtifact chooses the allowed members
 * by the banner flag. It then validates either a banner's package path or a core's mirror list,
 * then the size against that shape's limit and the lowercase SHA-256, and for banners the file
 * suffix. Each rule throws packages::Error at the first break, and nothing is returned.
 */
#include "feedartifact.h"

#include "feedvalues.h"

#include "packages/packageerror.h"
#include "packages/validation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace orvanel::feed {

using packages::require;

namespace {

// Held as doubles to match isIntegralNumber's bound. 256 GiB is 2^38 bytes, which a double holds
// exactly.
constexpr double kMaxCoreArtifactBytes = 274877906944.0; // 256 GiB
constexpr double kMaxBannerBytes = 20971520.0;           // 20 MiB

// Absolute locations must use https, name a host, and carry no user info or fragment. The scheme
// is compared after lowercasing, so "HTTPS" passes.
void checkLocationUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // An empty fragment ("...#") counts as a fragment too.
    require(url.isValid() && !url.hasFragment() && url.userInfo().isEmpty(), QStringLiteral("Invalid artifact URL"));
    if (url.scheme().isEmpty()) {
        // Relative URLs are resolved against the artifact base later; as package paths they can
        // neither climb out of it nor carry a query.
        packages::normalizePackagePath(text);
        return;
    }
    require(url.scheme().toLower() == u"https" && !url.host().isEmpty(), QStringLiteral("Artifact URL requires HTTPS"));
}

void parseLocations(const QJsonValue &value)
{
    require(value.isArray(), QStringLiteral("Missing artifact locations"));
    const QJsonArray locations = value.toArray();
    require(!locations.isEmpty() && locations.size() <= 8, QStringLiteral("Expected one to eight artifact locations"));
    // Names and URLs must each be unique within one record. URLs compare as raw text, so two
    // spellings of the same address both pass.
    QSet<QString> names;
    QSet<QString> urls;
    for (const QJsonValue element : locations) {
        require(element.isObject(), QStringLiteral("Invalid artifact location"));
        const QJsonObject location = element.toObject();
        rejectUnknownFields(location, {QStringLiteral("name"), QStringLiteral("url")});
        // A location name must have the package id form.
        const QString name = packages::requirePackageId(textOf(location.value(QLatin1String("name"))));
        const QJsonValue url = location.value(QLatin1String("url"));
        requireText(url, 4096);
        checkLocationUrl(url.toString());
        require(!names.contains(name) && !urls.contains(url.toString()), QStringLiteral("Duplicate artifact location"));
        names.insert(name);
        urls.insert(url.toString());
    }
}

} // namespace

void parseArtifact(const QJsonValue &value, bool banner)
{
    require(value.isObject(), QStringLiteral("Invalid feed artifact"));
    const QJsonObject artifact = value.toObject();
    QString path;
    if (banner) {
        rejectUnknownFields(artifact, {QStringLiteral("path"), QStringLiteral("size"), QStringLiteral("sha256")});
        path = packages::normalizePackagePath(textOf(artifact.value(QLatin1String("path"))));
    } else {
        rejectUnknownFields(artifact, {QStringLiteral("locations"), QStringLiteral("size"), QStringLiteral("sha256")});
        parseLocations(artifact.value(QLatin1String("locations")));
    }
    // Every size is at least 1 byte, so an empty artifact is rejected in both shapes.
    require(isIntegralNumber(artifact.value(QLatin1String("size")), 1, banner ? kMaxBannerBytes : kMaxCoreArtifactBytes),
            QStringLiteral("Invalid artifact size"));
    const QJsonValue sha256 = artifact.value(QLatin1String("sha256"));
    require(sha256.isString() && packages::isLowerHex(sha256.toString(), 64), QStringLiteral("Invalid artifact hash"));
    if (banner) {
        // Takes the last path part and only its final suffix, compared in lowercase. "logo.PNG"
        // passes, while "a.png.txt" and a name without a dot fail.
        const QString fileName = path.section(u'/', -1);
        const qsizetype dot = fileName.lastIndexOf(u'.');
        const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
        require(suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg" || suffix == u"webp",
                QStringLiteral("Unsupported banner format"));
    }
}

} // namespace orvanel::feed
