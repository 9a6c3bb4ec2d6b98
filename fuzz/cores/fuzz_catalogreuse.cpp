// "installed-games.json" sits in a folder the core itself can write, and the reuse document in a
// store other programs can reach. Whatever they hold, prepare and merge give a catalogue and never
// throw or crash; merge returns each entry once, ordered by game id, and a game that was not
// fingerprinted is never stored.
//
// The input is split at its first NUL byte: "installed-games.json" before it, the stored reuse
// document after it. The core digest is fixed, so a seed that names it passes the gates, and
// "@ROOT@" in the catalogue names a game folder whose manifest is "{}", so seeds reach the
// fingerprints.
#include "catalogreuse.h"
#include "frontenddocumentstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kDigest = QString(64, u'c');

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const bool rooted = [] {
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(folder.filePath("config")));
        QDir().mkpath(folder.filePath("game"));
        QFile manifest(folder.filePath("game/manifest.json"));
        return manifest.open(QIODevice::WriteOnly) && manifest.write("{}") == 2;
    }();
    Q_UNUSED(rooted)

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    QByteArray catalogue = split < 0 ? input : input.left(split);
    catalogue.replace("@ROOT@", QFile::encodeName(folder.filePath("game")));
    const QByteArray document = split < 0 ? QByteArray() : input.mid(split + 1);

    QFile file(folder.filePath("installed-games.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(catalogue);
    file.close();
    const QJsonObject stored = QJsonDocument::fromJson(document).object();
    orvanel::FrontendDocumentStore().update(QStringLiteral("library/catalog-reuse/igspc"),
                                            [&](QJsonObject &current) { current = stored; });

    orvanel::CatalogReuse reuse;
    reuse.prepare("igspc", folder.filePath("core"), folder.path(), folder.path(), folder.filePath("state"), {}, kDigest);
    // The core answers for every game it was asked about.
    QVariantList validated;
    for (const QJsonValue &game : reuse.request.value(QLatin1String("games")).toArray()) {
        const QJsonObject object = game.toObject();
        validated.append(QVariantMap{{"id", object.value("gameId").toString()},
                                     {"nativeGameId", object.value("nativeGameId").toString()},
                                     {"title", "T"}, {"error", ""}, {"browser", QVariantMap()},
                                     {"gallery", QVariantMap()}, {"inputSupported", false}});
    }
    const QVariantList catalogueOut = reuse.merge(validated);
    if (!reuse.key.isEmpty()) {
        QString previous;
        for (qsizetype i = 0; i < catalogueOut.size(); ++i) {
            const QString id = catalogueOut[i].toMap().value("id").toString();
            if (i > 0 && !(previous < id))
                std::abort();
            previous = id;
        }
        const QJsonObject entries =
            orvanel::FrontendDocumentStore().read(reuse.key).value(QLatin1String("entries")).toObject();
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            if (!reuse.fingerprints.contains(it.key()))
                std::abort();
        }
    }
    return 0;
}
