#pragma once

// Shared by the core manager tests: a runtime that stands in for a game core client, folder cores
// written on the spot, and short ways to read what the manager lists.

#include "coremanager.h"
#include "coreruntime.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace coretest {

// A runtime whose catalogue results the test emits itself.
class FakeRuntime : public orvanel::CoreRuntime
{
    Q_OBJECT

public:
    explicit FakeRuntime(const QString &system, QObject *parent = nullptr)
        : CoreRuntime(parent)
        , system(system)
    {
        diagnostics.setObjectName(QStringLiteral("diagnostics:") + system);
    }

    QString systemId() const override { return system; }
    QString catalogErrorText() const override { return error; }
    void refreshCatalog() override { ++refreshes; }
    QObject *launchDiagnostics() override { return &diagnostics; }

    // Ends a validation the way the client does: the error first, then the state signal.
    void finish(const QString &failure)
    {
        error = failure;
        emit catalogStateChanged();
    }

    void deliver(const QVariantList &games)
    {
        error.clear();
        emit catalogStateChanged();
        emit catalogReceived(games);
    }

    QString system;
    QString error;
    int refreshes = 0;
    QObject diagnostics;
};

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A folder core "<folder>/core.json" with one game per title given.
inline void writeFolderCore(const QString &folder, const QString &id, const QString &system,
                            const QStringList &gameIds = {}, const QJsonObject &extra = {})
{
    QJsonObject manifest{{"formatVersion", 1}, {"id", id}, {"name", "Core " + id}, {"version", "9.9"},
                         {"executable", "bin/core"}, {"games", "games.json"},
                         {"system", QJsonObject{{"id", system}, {"name", "System " + system}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        manifest.insert(it.key(), it.value());
    QJsonArray games;
    for (const QString &game : gameIds)
        games.append(QJsonObject{{"id", game}, {"title", "Title of " + game}});
    writeFile(QDir(folder).filePath("core.json"), json(manifest));
    writeFile(QDir(folder).filePath("games.json"), json({{"games", games}}));
}

inline QStringList coreIds(const orvanel::CoreManager &manager)
{
    QStringList ids;
    for (const orvanel::CoreDescriptor &core : manager.cores())
        ids << core.id;
    return ids;
}

inline QStringList gameIds(const orvanel::CoreDescriptor &core)
{
    QStringList ids;
    for (const orvanel::GameDescriptor &game : core.games)
        ids << game.id;
    return ids;
}

// One entry of a core's native catalogue.
inline QVariantMap entry(const QString &id, const QVariantMap &more = {})
{
    QVariantMap map{{"id", id}, {"title", "Catalogue " + id}};
    for (auto it = more.begin(); it != more.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace coretest
