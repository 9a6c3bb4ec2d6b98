/*
 * Validates the identity object a core returns for external game media and reads the content path
 * and the registered games out of such objects. checkContentIdentity is the only gate that throws;
 * the other functions just read fields and yield empty results when those are missing or of the
 * wrong type.
 */
#include "contentidentity.h"

#include "packageerror.h"
#include "validation.h"

#include <QJsonDocument>

namespace orvanel::packages {
namespace {

bool isFilledString(const QJsonValue &value)
{
    return value.isString() && !value.toString().isEmpty();
}

} // namespace

QJsonObject checkContentIdentity(const QByteArray &answer, const QString &systemId)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    // A document that is not an object gives an empty object here, so the lookups below stay
    // harmless until the combined check rejects it.
    const QJsonObject identity = document.object();
    // A parse error, a non-object document and any wrong field all end in the same single message.
    require(error.error == QJsonParseError::NoError && document.isObject()
                && jsonNumberEquals(identity.value(QLatin1String("formatVersion")), 1)
                && identity.value(QLatin1String("source")) == QJsonValue(QStringLiteral("external"))
                && identity.value(QLatin1String("systemId")) == QJsonValue(systemId)
                && isFilledString(identity.value(QLatin1String("gameId")))
                && isFilledString(identity.value(QLatin1String("nativeGameId")))
                && isFilledString(identity.value(QLatin1String("mediaKey"))),
            QStringLiteral("Core returned an invalid content identity"));
    return identity;
}

QString contentPathFor(const QJsonObject &identity, const QString &systemId)
{
    // For "igspc" the path is the "workDirectory" value; every other system reads "media".
    return identity.value(systemId == u"igspc" ? QLatin1String("workDirectory") : QLatin1String("media")).toString();
}

QString contentPath(const QJsonObject &identity)
{
    return contentPathFor(identity, identity.value(QLatin1String("systemId")).toString());
}

QJsonObject externalGames(const QJsonObject &document)
{
    return document.value(QLatin1String("games")).toObject();
}

} // namespace orvanel::packages
