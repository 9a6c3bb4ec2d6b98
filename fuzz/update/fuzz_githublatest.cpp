// GitHub's latest-release answer and the platform index it names, as the adapter reads them. The
// input is the answer, a line holding only "--", and the index. A release list the adapter builds
// holds exactly one full entry of the release's version.
#include "githublatestclient.h"

#include "packages/packageerror.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype separator = input.indexOf("\n--\n");
    const QByteArray answer = separator < 0 ? input : input.left(separator);
    const QByteArray index = separator < 0 ? QByteArray() : input.mid(separator + 4);
    const QJsonObject latest = QJsonDocument::fromJson(answer).object();
    const QString indexName = QStringLiteral("releases.linux-x64-stable.json");
    const orvanel::GitHubLatestClient client(QStringLiteral("https://github.com/owner/repository"),
                                             orvanel::feed::Transport(), {});
    QByteArray list;
    try {
        client.selectPlatformIndex(latest, indexName);
        list = client.parseLatest(latest, indexName, index);
    } catch (const orvanel::packages::Error &) {
        return 0;
    }
    const QJsonArray assets = QJsonDocument::fromJson(list).object().value(QLatin1String("Assets")).toArray();
    if (assets.size() != 1 || assets.at(0).toObject().value(QLatin1String("Type")).toString() != QLatin1String("Full")
        || assets.at(0).toObject().value(QLatin1String("Version")).toString()
               != latest.value(QLatin1String("tag_name")).toString().mid(1))
        std::abort();
    return 0;
}
