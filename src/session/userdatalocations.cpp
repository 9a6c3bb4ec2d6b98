#include "userdatalocations.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace orvanel {

namespace {

QString absoluteClean(const QString &path)
{
    // A relative path is the front end's current folder's, as the probe inherits it.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

QVariantList userDataLocationsFromAnswer(const QJsonObject &answer, const QString &stateDirectory)
{
    // The number 1 (1.0 alike), never the text "1".
    const QJsonValue format = answer.value(QLatin1String("formatVersion"));
    if (!format.isDouble() || format.toDouble() != 1.0 || stateDirectory.isEmpty())
        return {};
    const QString root = absoluteClean(stateDirectory);

    QVariantList locations;
    for (const QJsonValue element : answer.value(QLatin1String("locations")).toArray()) {
        const QJsonObject location = element.toObject();
        const QString given = location.value(QLatin1String("path")).toString();
        if (given.isEmpty())
            continue; // no folder named: not the state folder or the current one by accident
        const QString path = absoluteClean(given);
        // Exact and case-sensitive on every platform: a folder the comparison is unsure of stays out.
        if (path != root && !path.startsWith(root + QLatin1Char('/')))
            continue;
        const QString name = location.value(QLatin1String("name")).toString();
        if (name.isEmpty())
            continue;
        locations.append(QVariantMap{{QStringLiteral("kind"), location.value(QLatin1String("kind")).toString()},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("path"), path},
                                     {QStringLiteral("url"), QUrl::fromLocalFile(path).toString()},
                                     {QStringLiteral("available"), QFileInfo(path).isDir()}});
    }
    return locations;
}

QVariantList userDataLocationsFromOutput(const QByteArray &output, const QString &stateDirectory)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return userDataLocationsFromAnswer(document.object(), stateDirectory);
}

} // namespace orvanel
