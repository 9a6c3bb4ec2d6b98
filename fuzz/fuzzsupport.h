#pragma once

// Small pieces the fuzz targets share.

#include <QtGlobal>
#include <QString>

#include <cstdlib>

namespace fuzzsupport {

// Rejected input makes the code under test warn; printing every warning would slow a run down.
inline void quietMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// A broken invariant ends the run the way libFuzzer reports a crash.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzzsupport
