/*
 * Reads and merges the shared state file, whose top-level members belong to different modes.
 */
#include "mockstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace orvanel::mockcore {

namespace {
// Cards of a few thousand fields with their previous versions fit with room to spare.
constexpr qint64 kMaxStateBytes = 64 * 1024 * 1024;
} // namespace

QJsonObject readMockState(const QString &stateFile)
{
    QFile file(stateFile);
    // A missing path, a missing file or a failed open all read as an empty object, so callers see
    // no difference between them.
    if (stateFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not a JSON object also yields an empty object.
    return QJsonDocument::fromJson(file.read(kMaxStateBytes)).object();
}

void writeMockState(const QString &stateFile, const QJsonObject &changes)
{
    if (stateFile.isEmpty())
        return;
    // The merge is shallow: each changed top-level member replaces the stored one entirely, and
    // every other member is written back unchanged.
    QJsonObject state = readMockState(stateFile);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        state.insert(it.key(), it.value());
    // The folder is created first because QSaveFile writes a temporary file beside the target and
    // cannot do that in a folder that does not exist.
    QDir().mkpath(QFileInfo(stateFile).absolutePath());
    QSaveFile file(stateFile);
    // When the file cannot be opened, nothing is written and no error is reported.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
        // Only commit replaces the target, so a process that stops before this point leaves the
        // previous file intact.
        file.commit();
    }
}

} // namespace orvanel::mockcore
