#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvanel::platform {

// One package of an application release as the updater framework sees it: a full package of a
// version, or a delta between two. The text members mirror the release list's members of the same
// name; a null text (as opposed to an empty one) is a record that lacks the member.
struct UpdaterAsset
{
    QString packageId;     // "PackageId"
    QString version;       // "Version"
    QString type;          // "Type": "Full" or "Delta"
    QString fileName;      // "FileName"
    QString sha1;          // "SHA1"
    QString sha256;        // "SHA256"
    quint64 size = 0;      // "Size", in bytes
    QString notesMarkdown; // "NotesMarkdown"
    QString notesHtml;     // "NotesHtml"

    friend bool operator==(const UpdaterAsset &, const UpdaterAsset &) = default;
};

// What a check found: the full package to install, the installed version's own full package when
// the list has it, the deltas between them (none here: every update uses the full package) and
// whether the target is older than the installed version.
struct UpdateInfo
{
    UpdaterAsset targetFullRelease;
    std::optional<UpdaterAsset> baseRelease;
    QList<UpdaterAsset> deltasToTarget;
    bool isDowngrade = false;
};

// The asset of a JSON record; a member that is absent or not a string leaves its text null, a
// "Size" that is not a whole non-negative number leaves the size 0.
UpdaterAsset assetFromJson(const QJsonObject &object);

// The record of an asset, with every member.
QJsonObject assetToJson(const UpdaterAsset &asset);

// Throws std::runtime_error "Required property <Name> was null" for the first null text, in the
// order PackageId, Version, Type, FileName, SHA1, SHA256, NotesMarkdown, NotesHtml: a record
// handed to the framework must be complete.
void requireCompleteAsset(const UpdaterAsset &asset);

} // namespace orvanel::platform
