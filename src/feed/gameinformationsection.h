#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

namespace orvanel::feed {

// The "presentation" section of a feed document: game information entries checked one by one in
// array order, then the total size of the banners they name. Each check throws packages::Error
// with the first rule broken.
class GameInformationSection
{
public:
    void check(const QJsonValue &element);
    void finish() const; // distinct banners total at most 256 MiB

private:
    void checkClearFields(const QJsonObject &entry);
    void checkBanner(const QJsonValue &value);

    QSet<QString> m_gameIds;
    QHash<QString, QJsonObject> m_banners; // path -> its artifact record
};

} // namespace orvanel::feed
