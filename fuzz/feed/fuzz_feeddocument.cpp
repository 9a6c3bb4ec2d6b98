// The feed document parser over arbitrary bytes. A document it accepts must also merge into an
// empty trust state, and serving it again must be accepted and change nothing: a replay of the same
// signed feed is never an error.
#include "feed/feeddocument.h"
#include "feed/publishertrust.h"

#include "packages/packageerror.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonObject feed;
    try {
        feed = orvanel::feed::parseFeed(document);
    } catch (const orvanel::packages::Error &) {
        return 0;
    }
    const QJsonObject state = orvanel::feed::mergePublisherState(feed, QJsonObject());
    if (orvanel::feed::mergePublisherState(feed, state) != state)
        std::abort();
    return 0;
}
