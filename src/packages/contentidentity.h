#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>

// The content identity a core returns for game media outside the library, and the document
// "library/external" of the front end's document store that keeps one per registered game.
namespace orvanel::packages {

// The document store key of the external game registrations.
inline constexpr QLatin1String kExternalContentKey("library/external");

// Checks what a core answered for content of the system: one JSON object with "formatVersion" 1,
// "source" "external", that "systemId" and non-empty "gameId", "nativeGameId" and "mediaKey"
// strings. Returns the object as it came; throws Error "Core returned an invalid content identity"
// for anything else.
QJsonObject checkContentIdentity(const QByteArray &answer, const QString &systemId);

// The content path of an identity or registration of the system: "workDirectory" for "igspc",
// "media" for any other system; empty when it has none.
QString contentPathFor(const QJsonObject &identity, const QString &systemId);

// The same, for the system the object names in its own "systemId".
QString contentPath(const QJsonObject &identity);

// The registrations of a "library/external" document by game identifier; a document whose "games"
// is not an object has none.
QJsonObject externalGames(const QJsonObject &document);

} // namespace orvanel::packages
