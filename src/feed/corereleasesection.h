#pragma once

#include <QJsonValue>
#include <QSet>
#include <QString>

namespace orvanel::feed {

// The "releases" section of a feed document: core release entries checked one by one in array
// order, then their count. Each check throws packages::Error with the first rule broken.
class CoreReleaseSection
{
public:
    void check(const QJsonValue &element);
    void finish() const; // at most 256 entries

private:
    QSet<QString> m_releaseKeys;
};

} // namespace orvanel::feed
