/*
 * Guards a failure message and a discovered package with one mutex, so the framework's threads and
 * the updater can read and write them in turn.
 */
#include "sourceresult.h"

#include "packages/packageerror.h"

namespace orvanel {

void SourceResult::fail(const std::exception &failure)
{
    // The message is built before the lock is taken.
    const QString message = packages::errorText(failure);
    const std::lock_guard lock(mutex);
    error = message;
}

QString SourceResult::failure() const
{
    const std::lock_guard lock(mutex);
    return error;
}

void SourceResult::setDiscovered(const QJsonObject &asset)
{
    const std::lock_guard lock(mutex);
    m_discovered = asset;
}

QJsonObject SourceResult::discovered() const
{
    const std::lock_guard lock(mutex);
    return m_discovered;
}

} // namespace orvanel
