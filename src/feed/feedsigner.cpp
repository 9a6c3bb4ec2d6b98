/*
 * Accepts a signer only when its feed id is both the document's feedId and the release feed's
 * publisher, so a valid key of another pinned feed is refused.
 */
#include "feedsigner.h"

#include "packages/packageerror.h"

namespace orvanel::feed {

void requireAuthorizedSigner(const QJsonObject &feed, const QString &signerFeedId)
{
    packages::require(feed.value(QLatin1String("feedId")) == QJsonValue(signerFeedId)
                          && signerFeedId == QStringView(kReleaseFeedPublisher),
                      QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Signing key is not authorized for this feed")));
}

} // namespace orvanel::feed
