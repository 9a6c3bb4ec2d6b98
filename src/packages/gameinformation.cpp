/*
 * Validates the information files a game package declares before they are used. Each path is
 * resolved through requireDeclaredReference and held to a size ceiling. The definition and input
 * defaults are opened without following a final link and measured. The fallback information is
 * also parsed, while the banner is only measured. Any failure throws through require with a
 * message naming the kind of file.
 */
#include "gameinformation.h"

#include "manifest.h"
#include "packageerror.h"
#include "platform/safeopen.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace orvanel::packages {

namespace {

constexpr qint64 kMaxDefinition = 1048576;
constexpr qint64 kMaxFallbackInformation = 1048576;
constexpr qint64 kMaxBanner = 20971520;
constexpr qint64 kMaxInputDefaults = 8388608;

// Opens the file for reading and checks its size; a file that cannot be opened (a link, a FIFO or
// a folder in its place included) fails the same way.
void requireReadableWithin(QFile &file, const QString &path, qint64 limit, const QString &message)
{
    require(platform::openFileForReading(file, path, platform::FinalLink::Refuse) && file.size() <= limit, message);
}

} // namespace

void readGameInformation(const Manifest &manifest, const QString &packageRoot)
{
    const QJsonObject &json = manifest.json;
    {
        // Scoped so that the definition file is closed before the other files are checked.
        const QString path = requireDeclaredReference(manifest, packageRoot, json.value(QLatin1String("definition")).toString());
        QFile definition;
        requireReadableWithin(definition, path, kMaxDefinition, QStringLiteral("Invalid game definition"));
    }

    const QJsonObject presentation = json.value(QLatin1String("presentation")).toObject();
    // Both presentation references are resolved first, so an undeclared banner fails before the
    // fallback is read.
    for (const char *member : {"fallback", "banner"}) {
        if (presentation.contains(QLatin1String(member)))
            requireDeclaredReference(manifest, packageRoot, presentation.value(QLatin1String(member)).toString());
    }

    if (presentation.contains(QLatin1String("fallback"))) {
        const QString path = requireDeclaredReference(manifest, packageRoot,
                                                      presentation.value(QLatin1String("fallback")).toString());
        QFile fallback;
        requireReadableWithin(fallback, path, kMaxFallbackInformation, QStringLiteral("Game information exceeds the supported size"));
        QJsonParseError error;
        // The size limit checked above bounds this readAll; only a top-level JSON object is
        // accepted.
        const QJsonDocument document = QJsonDocument::fromJson(fallback.readAll(), &error);
        require(error.error == QJsonParseError::NoError && document.isObject(),
                QStringLiteral("Invalid packaged game information"));
    }

    if (presentation.contains(QLatin1String("banner"))) {
        const QString banner = requireDeclaredReference(manifest, packageRoot,
                                                        presentation.value(QLatin1String("banner")).toString());
        // The banner is measured through QFileInfo without being opened, so only its size is
        // enforced here.
        require(QFileInfo(banner).size() <= kMaxBanner, QStringLiteral("Game banner exceeds the supported size"));
    }

    if (json.contains(QLatin1String("inputDefaults"))) {
        const QString path = requireDeclaredReference(manifest, packageRoot, json.value(QLatin1String("inputDefaults")).toString());
        QFile defaults;
        requireReadableWithin(defaults, path, kMaxInputDefaults, QStringLiteral("Input defaults exceed the supported size"));
    }
}

} // namespace orvanel::packages
