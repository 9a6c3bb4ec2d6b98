#pragma once

#include "feed/releasefeed.h"
#include "feedpublisher.h"
#include "transporttestsupport.h"

#include <QDir>
#include <QTemporaryDir>

// The storage a release feed object of one test case works in: temporary configuration and cache
// roots and the feed source, all through the environment the program reads.
namespace feedtest {

class FeedEnvironment
{
public:
    explicit FeedEnvironment(const QString &source = QString())
    {
        qputenv("ORVANEL_CONFIG_ROOT", m_dir.filePath("config").toUtf8());
        qputenv("ORVANEL_CACHE_ROOT", m_dir.filePath("cache").toUtf8());
        qputenv("ORVANEL_LIBRARY_ROOT", m_dir.filePath("library").toUtf8());
        for (const char *name : {"ORVANEL_CORE_ARTIFACT_SOURCE", "ORVANEL_BACKUP_RELEASE_SOURCE",
                                 "ORVANEL_BACKUP_CORE_ARTIFACT_SOURCE", "ORVANEL_APP_UPDATE_SOURCE",
                                 "ORVANEL_BACKUP_APP_UPDATE_SOURCE"})
            qunsetenv(name);
        setSource(source);
    }

    ~FeedEnvironment()
    {
        for (const char *name : {"ORVANEL_CONFIG_ROOT", "ORVANEL_CACHE_ROOT", "ORVANEL_LIBRARY_ROOT",
                                 "ORVANEL_RELEASE_SOURCE", "ORVANEL_BACKUP_RELEASE_SOURCE", "ORVANEL_CORE_ARTIFACT_SOURCE"})
            qunsetenv(name);
    }

    FeedEnvironment(const FeedEnvironment &) = delete;
    FeedEnvironment &operator=(const FeedEnvironment &) = delete;

    // The feed source the preferences give (an empty text leaves none).
    static void setSource(const QString &source)
    {
        if (source.isEmpty())
            qunsetenv("ORVANEL_RELEASE_SOURCE");
        else
            qputenv("ORVANEL_RELEASE_SOURCE", source.toUtf8());
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString cacheFolder(const QString &scope = QStringLiteral("primary/stable")) const
    {
        return m_dir.filePath("cache/feeds/production-v1/" + scope);
    }
    QString downloads() const { return m_dir.filePath("cache/downloads"); }

private:
    QTemporaryDir m_dir;
};

// The object's settings in tests: the publisher's test keys and plain HTTP to 127.0.0.1.
inline orvanel::ReleaseFeed::Settings testSettings(const FeedPublisher &publisher)
{
    orvanel::ReleaseFeed::Settings settings;
    settings.publisherKeys = publisher.keys();
    settings.transport = loopbackTransport();
    return settings;
}

} // namespace feedtest
