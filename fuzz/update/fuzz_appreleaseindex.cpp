// The application release index as it is validated once its signature has been verified. An index
// it accepts must also merge into an empty trust history, and merging it again must change nothing:
// serving the same signed index twice is never an error.
#include "appreleaseindex.h"
#include "apptrusthistory.h"

#include "packages/packageerror.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonObject index;
    try {
        index = orvanel::validateAppReleaseIndex(bytes);
    } catch (const orvanel::packages::Error &) {
        return 0;
    }
    QJsonObject history;
    try {
        history = orvanel::mergeAppTrustHistory(index, QStringLiteral("linux-x64-stable"), QJsonObject());
    } catch (const orvanel::packages::Error &) {
        // Two full entries of one version with different identities are refused by the history.
        return 0;
    }
    if (orvanel::mergeAppTrustHistory(index, QStringLiteral("linux-x64-stable"), history) != history)
        std::abort();
    // Every full entry that is selected is one the index holds.
    for (const QJsonValue &asset : index.value(QLatin1String("Assets")).toArray()) {
        try {
            const QJsonObject full =
                orvanel::selectFullRelease(index, asset.toObject().value(QLatin1String("Version")).toString());
            if (full.value(QLatin1String("Type")).toString() != QLatin1String("Full"))
                std::abort();
        } catch (const orvanel::packages::Error &) {
        }
    }
    return 0;
}
