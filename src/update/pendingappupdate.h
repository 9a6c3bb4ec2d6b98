#pragma once

#include "platform/updaterasset.h"

#include <QJsonObject>
#include <QString>

// The downloaded update that waits for a restart, as the document "updates/app" records it
// ("pendingScope", "pendingSource", "pendingVersion", "pendingIndexHash"), and the proof, repeated
// at start-up and right before the restart, that the waiting package is the one the cached signed
// index describes.
namespace orvanel {

inline const QString kAppUpdatesDocument = QStringLiteral("updates/app");

struct PendingAppUpdate
{
    QString scope;
    QString source;
    QString version;
    QString indexHash; // the digest naming the authenticated cache folder
};

// Writes the record's members into the document; the other members stay.
void writePendingAppUpdate(QJsonObject &document, const PendingAppUpdate &pending);

// True when the document records a pending update of this scope and source: both members are JSON
// strings equal to them.
bool recordsPendingUpdateOf(const QJsonObject &document, const QString &scope, const QString &source);

// The signed full entry of the recorded version, once the cached index of the recorded digest
// verifies, the entry suits the channel, the framework's pending package is that entry and its file
// in the packages folder still hashes to it. The digest is tested before any path is built from
// it. Throws packages::Error with the first refusal.
QJsonObject verifyPendingAppUpdate(const QJsonObject &document, const QString &scope, const QString &channel,
                                   const platform::UpdaterAsset &pendingAsset, const QString &packagesDirectory,
                                   const QJsonObject &keys);

} // namespace orvanel
