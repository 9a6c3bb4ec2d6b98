/*
 * Splits a core's catalogue request into games whose earlier answers can be reused and games the
 * core must still be asked about, and saves the combined answers for later runs. prepare reads
 * installed-games.json, fingerprints each eligible game and keeps the cached rows that still
 * match; merge then adds the core's validated entries to those rows and writes them back, unless
 * invalidate has raised the stored epoch in the meantime. complete and isCurrent report whether
 * nothing is left for the core and whether the cache changed since prepare. An empty key means
 * prepare gave up, and every method then acts as if there were no cache.
 */
#include "catalogreuse.h"

#include "catalogfingerprint.h"
#include "coremanifestreader.h"
#include "frontenddocumentstore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace orvanel {
namespace {

Q_LOGGING_CATEGORY(lcReuse, "orvanel.cores")

constexpr qint64 kMaxCatalogFileBytes = 8 * 1024 * 1024;
// Size limits passed to readFileBytes: the catalogue and settings files share the 8 MiB one, and
// manifests get 32 MiB.
constexpr qint64 kMaxGameManifestBytes = 32 * 1024 * 1024;
// A SHA-256 digest written in hex is 64 characters long; any other length means there is no usable
// core digest.
constexpr qsizetype kDigestLength = 64;

QString documentKey(const QString &system)
{
    // Each system has its own stored document, so invalidating one system leaves the others'
    // entries alone.
    return QStringLiteral("library/catalog-reuse/") + system;
}

qint64 epochOf(const QJsonObject &document)
{
    // A document without an epoch counts as epoch 0.
    return document.value(QLatin1StringView("epoch")).toInteger(0);
}

QJsonObject readObject(const QString &path, qint64 limit)
{
    const std::optional<QByteArray> bytes = cores::readFileBytes(path, limit);
    // An unreadable or oversized file and invalid JSON all give an empty object.
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

// Only an error-free entry of the expected shape, for exactly this game, may stand in for the core.
bool isReusableCatalogEntry(const QJsonObject &entry, const QString &gameId, const QString &nativeGameId)
{
    // The error member must exist and be an empty string; a missing error member fails isString
    // and rejects the entry.
    const QJsonValue error = entry.value(QLatin1StringView("error"));
    return entry.value(QLatin1StringView("id")) == QJsonValue(gameId)
        && entry.value(QLatin1StringView("nativeGameId")) == QJsonValue(nativeGameId)
        && error.isString() && error.toString().isEmpty()
        && entry.value(QLatin1StringView("title")).isString()
        && entry.value(QLatin1StringView("browser")).isObject()
        && entry.value(QLatin1StringView("gallery")).isObject()
        && entry.value(QLatin1StringView("inputSupported")).isBool();
}

} // namespace

// Resets the object first, so every early return leaves key, cached, fingerprints and request
// empty, which the other methods read as no reuse.
void CatalogReuse::prepare(const QString &system, const QString &coreExecutable, const QString &packageDirectory,
                           const QString &workDirectory, const QString &stateDirectory,
                           const QString &captureDirectory, const QString &coreDigest)
{
    *this = CatalogReuse();

    const QJsonObject catalog =
        readObject(QDir(workDirectory).filePath(QStringLiteral("installed-games.json")), kMaxCatalogFileBytes);
    const QJsonValue games = catalog.value(QLatin1StringView("games"));
    // Reuse needs catalogue format 1, a games array and a 64-character core digest equal to the
    // one the catalogue was made with.
    if (coreDigest.size() != kDigestLength || catalog.value(QLatin1StringView("formatVersion")) != QJsonValue(1)
        || !games.isArray()
        || catalog.value(QLatin1StringView("core")).toObject().value(QLatin1StringView("manifestDigest"))
               != QJsonValue(coreDigest))
        return;

    // A settings file that exists but cannot be read would make every fingerprint lie.
    const QString settingsPath = QDir(stateDirectory).filePath(QStringLiteral("settings.json"));
    QByteArray settingsBytes;
    // A missing settings file is allowed and hashes as empty bytes, but an existing one that reads
    // back empty, such as a zero-byte file, stops reuse.
    if (QFileInfo::exists(settingsPath)) {
        const std::optional<QByteArray> bytes = cores::readFileBytes(settingsPath, kMaxCatalogFileBytes);
        if (!bytes || bytes->isEmpty())
            return;
        settingsBytes = *bytes;
    }

    const QJsonObject rules = catalogfingerprint::rulesObject(
        {coreExecutable, packageDirectory, stateDirectory, captureDirectory, coreDigest, settingsBytes});
    // key is set only after every check has passed; from here on the object is in reuse mode.
    key = documentKey(system);
    const QJsonObject document = FrontendDocumentStore().read(key);
    // The epoch is remembered so that merge and isCurrent can tell whether invalidate has run
    // since.
    epoch = epochOf(document);
    const QJsonObject entries = document.value(QLatin1StringView("entries")).toObject();

    QJsonArray pending;
    for (const QJsonValue &element : games.toArray()) {
        const QJsonObject game = element.toObject();
        const QString gameId = game.value(QLatin1StringView("gameId")).toString();
        const QString root = game.value(QLatin1StringView("packageRoot")).toString();
        // External content and games whose files cannot be read always go to the core.
        if (game.value(QLatin1StringView("source")) == QJsonValue(QStringLiteral("external")) || gameId.isEmpty()
            || root.isEmpty()) {
            pending.append(game);
            continue;
        }
        // The manifest is read in full so that its digest can be compared with the one the
        // catalogue row carries.
        const std::optional<QByteArray> manifest =
            cores::readFileBytes(QDir(root).filePath(QStringLiteral("manifest.json")), kMaxGameManifestBytes);
        if (!manifest || manifest->isEmpty()) {
            pending.append(game);
            continue;
        }
        // A manifest changed on disk since the catalogue was written no longer matches its
        // recorded digest and goes to the core.
        if (game.value(QLatin1StringView("manifestDigest")).toString()
            != QString::fromLatin1(catalogfingerprint::sha256Hex(*manifest))) {
            pending.append(game);
            continue;
        }
        const QString fingerprint = catalogfingerprint::gameFingerprint(rules, game);
        // The fingerprint is recorded even when the stored row does not match, so merge can save
        // the core's fresh answer under it.
        fingerprints.insert(gameId, fingerprint);
        const QJsonObject stored = entries.value(gameId).toObject();
        const QJsonObject row = stored.value(QLatin1StringView("row")).toObject();
        // Both the stored key and the row's shape must match: a row saved under an earlier
        // kEntryRulesVersion has a different key and is asked again.
        if (stored.value(QLatin1StringView("key")) != QJsonValue(fingerprint)
            || !isReusableCatalogEntry(row, gameId, game.value(QLatin1StringView("nativeGameId")).toString())) {
            pending.append(game);
            continue;
        }
        cached.insert(gameId, row);
    }
    // request is the original catalogue with only the pending games, so its other members, such as
    // core and formatVersion, go to the core unchanged.
    request = catalog;
    request.insert(QStringLiteral("games"), pending);
}

bool CatalogReuse::complete() const
{
    // True only in reuse mode with every game served from the cache.
    return !key.isEmpty() && request.value(QLatin1StringView("games")).toArray().isEmpty();
}

bool CatalogReuse::isCurrent() const
{
    // Outside reuse mode nothing can go stale, so the answer is true.
    return key.isEmpty() || epochOf(FrontendDocumentStore().read(key)) == epoch;
}

QVariantList CatalogReuse::merge(const QVariantList &validated) const
{
    // Without a key the core's answer passes through unchanged and nothing is saved.
    if (key.isEmpty())
        return validated;

    QJsonObject combined = cached;
    for (const QVariant &entry : validated) {
        const QJsonObject object = QJsonObject::fromVariantMap(entry.toMap());
        // A fresh entry replaces a cached one with the same id; entries without an id string all
        // go under the empty key, and the last one wins.
        combined.insert(object.value(QLatin1StringView("id")).toString(), object);
    }

    // QJsonObject walks its members in key order: the catalogue comes out ordered by game id.
    QVariantList result;
    QJsonObject entries;
    for (auto it = combined.constBegin(); it != combined.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        result.append(entry.toVariantMap());
        // Only games fingerprinted in prepare, with a reusable entry, are saved; external games
        // and entries with an error are returned but not saved. Saved entries of games no longer
        // in the catalogue disappear, because the whole entries member is replaced.
        if (fingerprints.contains(it.key())
            && isReusableCatalogEntry(entry, it.key(), entry.value(QLatin1StringView("nativeGameId")).toString())) {
            entries.insert(it.key(), QJsonObject{{QStringLiteral("key"), fingerprints.value(it.key())},
                                                 {QStringLiteral("row"), entry}});
        }
    }

    QString error;
    // Copied so that the callback compares against the epoch as it was at prepare.
    const qint64 preparedEpoch = epoch;
    // The epoch check runs inside the update callback, against the document as the store reads it
    // there, so an invalidate after prepare keeps this merge from writing.
    const bool saved = FrontendDocumentStore().update(
        key,
        [&](QJsonObject &document) {
            // An invalidation since prepare wins: the older result is not stored.
            if (epochOf(document) == preparedEpoch)
                document.insert(QStringLiteral("entries"), entries);
        },
        &error);
    // A failed save is only logged; the merged result is still returned.
    if (!saved)
        qCWarning(lcReuse).noquote() << "Could not save catalog reuse:" << error;
    return result;
}

void CatalogReuse::invalidate(const QString &system, const QString &game)
{
    QString error;
    const bool saved = FrontendDocumentStore().update(
        documentKey(system),
        [&](QJsonObject &document) {
            QJsonObject entries = document.value(QLatin1StringView("entries")).toObject();
            // An empty game id clears the whole system's entries.
            if (game.isEmpty())
                entries = QJsonObject();
            else
                entries.remove(game);
            document.insert(QStringLiteral("entries"), entries);
            // Raising the epoch makes every object prepared earlier for this system no longer
            // current and stops its merge from saving.
            document.insert(QStringLiteral("epoch"), epochOf(document) + 1);
        },
        &error);
    if (!saved)
        qCWarning(lcReuse).noquote() << "Could not invalidate catalog reuse:" << error;
}

} // namespace orvanel
