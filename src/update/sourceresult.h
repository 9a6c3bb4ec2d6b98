#pragma once

#include <QJsonObject>
#include <QString>

#include <exception>
#include <mutex>

namespace orvanel {

// What happened inside the updater framework's calls to the update source. The framework's
// callbacks cannot carry an exception, so the source keeps the failure here and the updater raises
// it once the framework call has returned; for a GitHub repository the source also keeps the one
// package that the latest release announced. Shared by the updater and the source, which the
// framework may call on threads of its own.
class SourceResult
{
public:
    // Keeps the message of the failure; a later failure replaces an earlier one.
    void fail(const std::exception &error);
    // The last failure's message; empty when none.
    QString failure() const;

    void setDiscovered(const QJsonObject &asset);
    // The package that GitHub Latest selected; empty until a GitHub release list was read.
    QJsonObject discovered() const;

private:
    mutable std::mutex mutex;
    QString error;
    QJsonObject m_discovered;
};

} // namespace orvanel
