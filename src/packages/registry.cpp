/*
 * Turns the registry document read by the library into GUI-facing rows. reload keeps the last good
 * document and records failures as error text. installed, packagesForSystem and installedCore read
 * only that cached "packages" object, so they show what the last successful reload saw.
 */
#include "registry.h"

#include "packageerror.h"
#include "platform/storageroots.h"

#include <QUrl>
#include <QVariantMap>

namespace orvanel::packages {

Registry::Registry(const QString &rootPath, QObject *parent)
    : QObject(parent)
    , library(rootPath.isEmpty() ? platform::libraryRoot() : rootPath)
{
    // Reading here means the properties hold rows or an error before the object is first used.
    reload();
}

void Registry::reload()
{
    QJsonObject read;
    try {
        read = library.readRegistry();
    } catch (const std::exception &failure) {
        // Every reading failure is a package error; anything else that slipped through must not end
        // the program either, so it is shown the same way.
        errorText = packages::errorText(failure);
        // The document is left untouched, so installed() keeps returning the last good rows while
        // error() shows why the reread failed.
        emit changed();
        return;
    }
    // An unchanged document after a good read emits nothing, so repeated reloads don't refresh
    // bound views.
    if (read == document && errorText.isEmpty())
        return;
    document = read;
    errorText.clear();
    emit changed();
}

QVariantList Registry::installed() const
{
    QVariantList rows;
    const QJsonObject active = packages();
    for (auto it = active.begin(); it != active.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QJsonObject manifest = record.value(QLatin1String("manifest")).toObject();
        const QString kind = manifest.value(QLatin1String("kind")).toString();

        QVariantMap row = manifest.toVariantMap();
        row.insert(QStringLiteral("id"), it.key());
        // Only core packages get a version, taken from "packageVersion". For a game that member is
        // also removed from the row, while other kinds keep it from the manifest.
        row.insert(QStringLiteral("version"),
                   kind == u"core" ? manifest.value(QLatin1String("packageVersion")).toString() : QString());
        if (kind == u"game")
            row.remove(QStringLiteral("packageVersion"));
        try {
            const QString directory = library.packageDirectory(record);
            row.insert(QStringLiteral("directory"), directory);
            row.insert(QStringLiteral("directoryUrl"), QUrl::fromLocalFile(directory));
        } catch (const Error &failure) {
            row.insert(QStringLiteral("error"), packages::errorText(failure));
        }
        row.insert(QStringLiteral("installedAt"), record.value(QLatin1String("installedAt")).toString());
        rows.append(row);
    }
    return rows;
}

QVariantList Registry::packagesForSystem(const QString &system) const
{
    QVariantList rows;
    // Rebuilds every row on each call and keeps those whose "systemId" matches exactly.
    for (const QVariant &row : installed()) {
        if (row.toMap().value(QStringLiteral("systemId")).toString() == system)
            rows.append(row);
    }
    return rows;
}

QVariantList Registry::reviewItems() const
{
    return library.reviewItems();
}

QJsonObject Registry::installedCore(const QString &system) const
{
    const QJsonObject active = packages();
    for (auto it = active.begin(); it != active.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        const QJsonObject manifest = record.value(QLatin1String("manifest")).toObject();
        if (manifest.value(QLatin1String("kind")) == QJsonValue(QStringLiteral("core"))
            && manifest.value(QLatin1String("systemId")) == QJsonValue(system))
            return record;
    }
    return {};
}

QJsonObject Registry::packages() const
{
    return document.value(QLatin1String("packages")).toObject();
}

} // namespace orvanel::packages
