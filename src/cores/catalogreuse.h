#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>

namespace orvanel {

// What earlier catalogue runs of one system's core found, so that a run asks the core only about
// games whose inputs changed. One document per system, "library/catalog-reuse/<system>", keeps
// each game's last reported entry with the fingerprint of its inputs and an epoch that every
// invalidation raises; a run prepared before an invalidation stores nothing and is not current.
//
// A plain value that a game core client holds; no thread or signal of its own. Every input file
// is outside input: a missing, unreadable or oversized one turns reuse off or sends that game to
// the core, never an error.
class CatalogReuse
{
public:
    QString key;              // the document key while reuse applies to this run, else empty
    QJsonObject fingerprints; // game id -> fingerprint, for every game that may be stored
    QJsonObject cached;       // game id -> stored entry reused in this run
    QJsonObject request;      // "installed-games.json" with only the games the core must check
    qint64 epoch = 0;         // the document's epoch as prepare read it

    // Splits the games of the work folder's "installed-games.json" into reused entries and the
    // request for the core. The folders are the ones the core process gets.
    void prepare(const QString &system, const QString &coreExecutable, const QString &packageDirectory,
                 const QString &workDirectory, const QString &stateDirectory, const QString &captureDirectory,
                 const QString &coreDigest);

    // Reuse applies and the core has nothing left to check.
    bool complete() const;
    // No invalidation happened since prepare (always true without reuse).
    bool isCurrent() const;
    // The reused entries and the core's, by game id; stores what may be reused next time, unless
    // the document was invalidated meanwhile. Without reuse, the core's list as it came.
    QVariantList merge(const QVariantList &validated) const;

    // Forgets the system's stored entry of the game, or every entry for an empty game, and raises
    // the epoch.
    static void invalidate(const QString &system, const QString &game);
};

} // namespace orvanel
