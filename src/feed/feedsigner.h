#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanel::feed {

// The publisher whose keys sign the release feed of cores. The pinned key set holds keys of other
// feeds too (the application's releases): such a key must never pass for the core feed's, even
// when a document names that other feed as its own.
inline constexpr char16_t kReleaseFeedPublisher[] = u"orvanel";

// Returns when the feed id of the signing key is the feed's own "feedId" and the release feed's
// publisher; otherwise throws packages::Error "Signing key is not authorized for this feed".
void requireAuthorizedSigner(const QJsonObject &feed, const QString &signerFeedId);

} // namespace orvanel::feed
