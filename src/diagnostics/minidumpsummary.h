#pragma once

#include <QString>
#include <QVariantMap>

namespace orvanel {

// Reads the summary of one crash dump written by the crash reporter: a minidump carrying the
// crash reporter's information stream with its annotations. The record holds "timestamp" (the
// dump's time, seconds since 1970), "product" (always "Orvanel"), "version" and "role" when the
// dump has them, and "session" (the front-end run or diagnostic session id the dump was tagged
// with, or ""). Dumps come from crashed processes and are not trusted: the reader checks every
// offset against the file, stops at fixed limits and returns an empty record for anything that is
// not a readable dump of this product. It never throws and keeps no state between calls.
QVariantMap readMinidumpSummary(const QString &path);

} // namespace orvanel
