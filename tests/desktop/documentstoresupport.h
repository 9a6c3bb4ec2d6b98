#pragma once

#include "app/frontenddocumentstore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// Runs SQL on a document database with the sqlite3 command line, which shows the stored shape
// exactly as another tool would see it.
inline QString sqliteAt(const QString &database, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {database, sql});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qWarning() << "sqlite3 failed:" << process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline QJsonObject storedDocumentAt(const QString &database, const QString &key)
{
    QString quoted = key;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QJsonDocument::fromJson(
               sqliteAt(database, QStringLiteral("SELECT payload FROM documents WHERE key='%1';").arg(quoted)).toUtf8())
        .object();
}

// Puts a document into the database through the store itself, creating the database as needed.
inline void seedDocument(const QString &database, const QString &key, const QJsonObject &document)
{
    QString error;
    QVERIFY2(orvanel::FrontendDocumentStore(database).update(key, [&](QJsonObject &stored) { stored = document; }, &error),
             qPrintable(error));
}

// Makes every later write to the database fail with the given message while reads go on working,
// as a full or write-protected disk would.
inline void refuseWrites(const QString &database, const QString &message = QStringLiteral("disk refuses writes"))
{
    seedDocument(database, QStringLiteral("test/refusal"), {});
    const QString raise = QStringLiteral("BEGIN SELECT RAISE(ABORT, '%1'); END;").arg(message);
    sqliteAt(database, QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON documents ") + raise
                           + QStringLiteral(" CREATE TRIGGER refuse_update BEFORE UPDATE ON documents ") + raise);
}

inline void allowWrites(const QString &database)
{
    sqliteAt(database, QStringLiteral("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
}
