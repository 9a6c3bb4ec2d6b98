#pragma once

// FreshConfigRoot, sqlite() and storedDocument() on the default document database.
#include "../storage/settingstestsupport.h"

#include "storage/frontenddocumentstore.h"

#include <QJsonObject>
#include <QTest>

// Puts a document into the default database through the store itself, creating it as needed.
inline void seedDocument(const QString &key, const QJsonObject &document)
{
    QString error;
    QVERIFY2(orvanel::FrontendDocumentStore().update(key, [&](QJsonObject &stored) { stored = document; }, &error),
             qPrintable(error));
}

// Makes every later write to the default database fail with the given message while reads go on
// working, as a full or write-protected disk would.
inline void refuseWrites(const QString &message = QStringLiteral("disk refuses writes"))
{
    seedDocument(QStringLiteral("test/refusal"), {});
    const QString raise = QStringLiteral("BEGIN SELECT RAISE(ABORT, '%1'); END;").arg(message);
    sqlite(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON documents ") + raise
           + QStringLiteral(" CREATE TRIGGER refuse_update BEFORE UPDATE ON documents ") + raise);
}

inline void allowWrites()
{
    sqlite(QStringLiteral("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;"));
}
