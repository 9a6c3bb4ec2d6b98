#pragma once

#include "platform/storageroots.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Every test function gets a fresh configuration root, so the settings model's default document
// database starts empty and is removed afterwards.
class FreshConfigRoot
{
public:
    FreshConfigRoot()
        : m_folder(std::make_unique<QTemporaryDir>())
    {
        qputenv("ORVANEL_CONFIG_ROOT", m_folder->path().toUtf8());
    }
    ~FreshConfigRoot() { qunsetenv("ORVANEL_CONFIG_ROOT"); }

    QString databasePath() const { return orvanel::platform::frontendDatabasePath(); }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Runs SQL on the default database with the sqlite3 command line, which shows the stored shape
// exactly as another tool would see it.
inline QString sqlite(const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {orvanel::platform::frontendDatabasePath(), sql});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qWarning() << "sqlite3 failed:" << process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline QJsonObject storedDocument(const QString &key)
{
    QString quoted = key;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QJsonDocument::fromJson(sqlite(QStringLiteral("SELECT payload FROM documents WHERE key='%1';").arg(quoted)).toUtf8())
        .object();
}
