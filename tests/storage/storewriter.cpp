// A second process for the document store tests: it writes to the same database as the test,
// so that locking and crash recovery are exercised between real processes.
//
//   storewriter <db> increment <key> <count> <padding bytes>
//       increments "count" in the document <count> times; after each commit prints the new value
//       on its own line. An update refused because the other writer kept the lock past the busy
//       timeout prints "busy" and is tried again, as a caller would; any other failure prints
//       "error: <message>" and ends with exit code 1.
//   storewriter <db> spill <key> <bytes>
//       rewrites the document with a payload of <bytes> inside a transaction whose page cache is
//       too small to hold it, so SQLite writes into the database file before the commit; prints
//       "ready" and waits to be killed. Killing it leaves a hot journal behind.
#include "frontenddocumentstore.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

namespace {

int increment(const QString &db, const QString &key, int count, int padding)
{
    const orvanel::FrontendDocumentStore store(db);
    const QString filler(padding, QLatin1Char('p'));
    for (int i = 0; i < count;) {
        int value = 0;
        QString error;
        const bool stored = store.update(key, [&](QJsonObject &document) {
            value = document.value(QLatin1String("count")).toInt() + 1;
            document.insert(QLatin1String("count"), value);
            document.insert(QLatin1String("padding"), filler);
        }, &error);
        if (!stored && error == QLatin1String("database is locked")) {
            std::printf("busy\n");
            std::fflush(stdout);
            continue;
        }
        if (!stored) {
            std::printf("error: %s\n", qPrintable(error));
            std::fflush(stdout);
            return 1;
        }
        std::printf("%d\n", value);
        std::fflush(stdout);
        ++i;
    }
    return 0;
}

int spill(const QString &db, const QString &key, int bytes)
{
    sqlite3 *connection = nullptr;
    if (sqlite3_open_v2(db.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 2;
    const QByteArray payload = "{\"spilled\":\"" + QByteArray(bytes, 's') + "\"}";
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_exec(connection, "PRAGMA cache_size=2; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(connection, "UPDATE documents SET payload=?2 WHERE key=?1;", -1, &statement, nullptr) != SQLITE_OK)
        return 3;
    const QByteArray utf8Key = key.toUtf8();
    sqlite3_bind_text(statement, 1, utf8Key.constData(), int(utf8Key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, payload.constData(), int(payload.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) != SQLITE_DONE)
        return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[2] == QLatin1String("increment"))
        return increment(args[1], args[3], args[4].toInt(), args[5].toInt());
    if (args.size() == 5 && args[2] == QLatin1String("spill"))
        return spill(args[1], args[3], args[4].toInt());
    std::fprintf(stderr, "usage: storewriter <db> increment <key> <count> <padding> | spill <key> <bytes>\n");
    return 64;
}
