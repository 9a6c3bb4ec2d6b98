#pragma once

// Shared by the game library's tests: a fresh configuration root and program folder per test,
// folder cores written on the spot (the two sample cores replaced by empty ones of the same ids,
// so that every row comes from the test), and short ways to write native catalogue entries.

#include "coremanager.h"
#include "documentstoresupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace librarytest {

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A stored document as the sqlite3 command line reads it; empty while there is no database.
inline QJsonObject storedOrNone(const QString &key)
{
    if (!QFile::exists(orvanel::platform::frontendDatabasePath()))
        return QJsonObject();
    return storedDocument(key);
}

// The storage of one test: the document database, the core data root and the program folder
// whose "cores" the manager scans.
class LibraryEnvironment
{
public:
    LibraryEnvironment()
    {
        qputenv("ORVANEL_CORE_DATA_ROOT", m_folder.filePath("core-data").toUtf8());
        qunsetenv("ORVANEL_CORE_PATH");
    }
    ~LibraryEnvironment() { qunsetenv("ORVANEL_CORE_DATA_ROOT"); }

    LibraryEnvironment(const LibraryEnvironment &) = delete;
    LibraryEnvironment &operator=(const LibraryEnvironment &) = delete;

    QString path(const QString &relative) const { return m_folder.filePath(relative); }
    QString programDirectory() const { return path("program"); }

    // A folder core "<program>/cores/<folder>" with the games (objects of a games file).
    void writeCore(const QString &folder, const QString &coreId, const QString &system,
                   const QJsonArray &games = {}, const QString &systemName = QString()) const
    {
        const QString root = QDir(programDirectory()).filePath("cores/" + folder);
        const QJsonObject manifest{
            {"formatVersion", 1}, {"id", coreId}, {"name", "Core " + coreId}, {"version", "9.9"},
            {"executable", "bin/core"}, {"games", "games.json"},
            {"system", QJsonObject{{"id", system}, {"name", systemName.isEmpty() ? "System " + system : systemName}}}};
        QVERIFY(writeFile(root + "/core.json", QJsonDocument(manifest).toJson()));
        QVERIFY(writeFile(root + "/games.json", QJsonDocument(QJsonObject{{"games", games}}).toJson()));
    }

    // The two sample cores replaced by empty folder cores of their ids: "igspc", then
    // "konami-viper" (named "Konami Viper").
    void replaceSampleCores() const
    {
        writeCore("igspc", "orvanel.igspc", "igspc", {}, "IGS PC");
        writeCore("viper", "orvanel.viper", "konami-viper", {}, "Konami Viper");
    }

    // A manager over this program folder.
    std::unique_ptr<orvanel::CoreManager> manager() const
    {
        return std::make_unique<orvanel::CoreManager>(programDirectory(), nullptr);
    }

private:
    FreshConfigRoot m_config;
    QTemporaryDir m_folder;
};

// One entry of a native catalogue; "browser" and the other keys as given.
inline QVariantMap entry(const QString &id, const QString &title, const QVariantMap &more = {})
{
    QVariantMap map{{"id", id}, {"title", title}};
    for (auto it = more.begin(); it != more.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// A variant choice of a browser map.
inline QVariantMap choice(const QString &region, const QString &configuration, const QVariantMap &more = {})
{
    QVariantMap map{{"region", region}, {"configuration", configuration}};
    for (auto it = more.begin(); it != more.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// A boot file of a games file.
inline QJsonObject bootFile(const QString &id, bool required, bool available)
{
    return QJsonObject{{"id", id}, {"name", "File " + id}, {"role", "Program"}, {"required", required},
                       {"mockAvailable", available}, {"validation", QJsonObject{{"mode", "sha256"}}}};
}

// The lock holder lives with the other document-store helpers.
using ::WriteLockHolder;

} // namespace librarytest
