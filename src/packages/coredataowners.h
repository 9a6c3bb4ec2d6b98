#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanel::packages {

// Guards who may use a core's user data (<root>/cores/<coreId>) with one small ownership record,
// ".orvanel-data-owner.json", naming the core, its system and the user-data schema versions of its
// manifest. No data is ever migrated or deleted here; an incompatible core is refused.
class CoreDataOwners
{
public:
    explicit CoreDataOwners(const QString &root);

    QString root; // absolute, links not resolved

    QString ownerRecordPath(const QString &coreId) const;

    // Returns when the core the manifest describes may use the existing user data; previousManifest
    // is the manifest of the core installed so far under that id, or an empty object.
    void requireCompatible(const QJsonObject &manifest, const QJsonObject &previousManifest) const;

    // requireCompatible, then writes the record when none exists; true when it wrote one.
    bool claim(const QJsonObject &manifest, const QJsonObject &previousManifest) const;

    // Removes the core's record when it is the only entry of its folder and equals the manifest's.
    void releaseUnused(const QJsonObject &manifest) const;
};

// {"formatVersion": 1, "coreId", "systemId", "dataSchemas"} of a core manifest object.
QJsonObject makeDataOwnerRecord(const QJsonObject &manifest);

// A stored record: a regular file (not a link) of at most 64 KiB holding a JSON object.
QJsonObject readDataOwnerRecord(const QString &path);

} // namespace orvanel::packages
