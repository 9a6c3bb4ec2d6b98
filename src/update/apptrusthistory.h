#pragma once

#include "storage/frontenddocumentstore.h"

#include <QJsonObject>
#include <QString>

// What the updater has already accepted from the application's publisher, kept in the document
// "updates/app-publisher": per update channel the highest version seen and the signed identity of
// every full package, per platform the same identities shared by its channels. A valid signature
// alone does not stop a replayed older index or a published version whose bytes were swapped;
// this history does. The merges are pure and throw packages::Error with the refusal.
namespace orvanel {

inline constexpr int kMaxAppHistoryVersions = 4096;
inline const QString kAppTrustHistoryDocument = QStringLiteral("updates/app-publisher");

// The channel record ({"latestVersion", "versions"}) after merging the index's full entries into it;
// a record holding only "versions" merges the same way without the older-index test.
QJsonObject mergeAppVersionHistory(const QJsonObject &index, const QJsonObject &record);

// The whole document ({"channels", "platforms"}, nothing else) after merging the index for the
// channel; the platform is the channel without its last "-" part.
QJsonObject mergeAppTrustHistory(const QJsonObject &index, const QString &channel, const QJsonObject &document);

// Merges the index into the stored document in one store transaction and returns the merged
// document; on a refusal or a store failure nothing is stored and the message is thrown.
QJsonObject trustHistory(const QJsonObject &index, const QString &channel,
                         const FrontendDocumentStore &store = FrontendDocumentStore());

} // namespace orvanel
