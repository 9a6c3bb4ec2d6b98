#pragma once

#include <sqlite3.h>

#include <memory>

// Owning handles of the SQLite C interface: a connection is closed and a statement finalized on
// every path out of the scope that holds it.
namespace orvanel::sqlite {

struct ConnectionCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace orvanel::sqlite
