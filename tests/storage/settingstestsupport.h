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

// Runs a sqlite3 process that holds a document database's write lock (BEGIN IMMEDIATE), the
// default one unless told otherwise, until release() or destruction. Readers still get through,
// unless `exclusive` asks for BEGIN EXCLUSIVE, which keeps them out as well.
class WriteLockHolder
{
public:
    bool acquire(const QString &database = orvanel::platform::frontendDatabasePath(), bool exclusive = false)
    {
        m_process.start(QStringLiteral("sqlite3"), {database});
        if (!m_process.waitForStarted(10000))
            return false;
        // The answer comes only once the lock is held.
        m_process.write(exclusive ? "BEGIN EXCLUSIVE;\nSELECT 'locked';\n" : "BEGIN IMMEDIATE;\nSELECT 'locked';\n");
        QByteArray output;
        for (int i = 0; i < 200 && !output.contains("locked"); ++i) {
            m_process.waitForReadyRead(100);
            output += m_process.readAllStandardOutput();
        }
        return output.contains("locked");
    }

    void release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("ROLLBACK;\n.quit\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }

    ~WriteLockHolder() { release(); }

private:
    QProcess m_process;
};
