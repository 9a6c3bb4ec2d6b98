#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace orvanel {
class FrontendDocumentStore;
}

// What the program has already accepted from each publisher, so that an old but correctly signed
// feed (a replay by a mirror or an attacker) is refused: per channel the newest revision, per notice
// and game entry the newest content revision, per core release its signed identity and status.
// The merges are pure: they take a parsed, signature-checked feed and a state and return the new
// state or throw packages::Error.
namespace orvanel::feed {

// The new channel state ({"feedId", "channel", "revision", "updatedAt", "digest", "entries"}) after
// accepting the feed on top of the previous one (empty when there is none).
QJsonObject mergeRevisionHistory(const QJsonObject &feed, const QJsonObject &previous);

// The release history with the feed's core releases merged in.
QJsonObject mergeReleaseHistory(const QJsonObject &feed, const QJsonObject &history);

// The digest of what a published core release may never change: package, version, kind, system,
// core, target, artifact size and hash, protocol, capabilities, data schemas, host requirements.
QByteArray releaseIdentity(const QJsonObject &release);

// The trust document {"channels", "releases"} after accepting the feed on top of the stored one.
QJsonObject mergePublisherState(const QJsonObject &feed, const QJsonObject &stored);

// "updates/feed-publisher-v1/<feed id>": the key of a publisher's trust document.
QString publisherStateKey(const QString &feedId);

// Merges the feed into its publisher's stored trust document inside one store transaction (the
// merge runs on the document read there, so no concurrent writer's history is lost). Throws
// packages::Error with the merge's refusal or the store's failure; nothing is stored then.
void storePublisherState(const FrontendDocumentStore &store, const QJsonObject &feed);

} // namespace orvanel::feed
