/*
 * Classifies update source texts and supplies the GitHub hosts they are judged against. Paths,
 * scheme-less texts and file URLs are local. Any other source must be a valid HTTPS URL without
 * user info, query or fragment. On the GitHub web host it must also name exactly an owner and a
 * repository made of letters, digits, '_', '.' and '-'. Test builds can redirect both hosts, under
 * a mutex, to a literal loopback address.
 */
#include "updatesourcerules.h"

#include "packages/packageerror.h"

#include <QDir>
#include <QRegularExpression>

#include <mutex>

namespace orvanel {

using packages::require;

namespace {

const QString kNotARepository = QStringLiteral("GitHub update source must be an owner/repository URL");

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
struct HostOverride
{
    std::mutex mutex;
    QString webHost;
    QUrl apiRoot;
};

HostOverride &hostOverride()
{
    // The function-local static is built on first use, and the mutex guards the reads and writes
    // that follow.
    static HostOverride instance;
    return instance;
}
#endif

} // namespace

QString gitHubWebHost()
{
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    HostOverride &override = hostOverride();
    const std::lock_guard lock(override.mutex);
    // An empty override means none is set, so the real host is returned.
    if (!override.webHost.isEmpty())
        return override.webHost;
#endif
    return QStringLiteral("github.com");
}

QUrl gitHubApiRoot()
{
#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
    HostOverride &override = hostOverride();
    const std::lock_guard lock(override.mutex);
    if (!override.apiRoot.isEmpty())
        return override.apiRoot;
#endif
    return QUrl(QStringLiteral("https://api.github.com"));
}

#if defined(ORVANEL_TEST_BUILD) && ORVANEL_TEST_BUILD
bool setGitHubHostsForTesting(const QString &webHost, const QUrl &apiRoot)
{
    // Only the literal addresses count, so a name such as "localhost" is refused.
    const auto loopback = [](const QString &host) { return host == u"127.0.0.1" || host == u"::1"; };
    if (!webHost.isEmpty() && !loopback(webHost))
        return false;
    // The API override must also keep HTTPS. An empty URL clears the override instead.
    if (!apiRoot.isEmpty() && (apiRoot.scheme() != u"https" || !loopback(apiRoot.host())))
        return false;
    HostOverride &override = hostOverride();
    const std::lock_guard lock(override.mutex);
    override.webHost = webHost;
    override.apiRoot = apiRoot;
    return true;
}
#endif

bool isGitHubRepositoryUrl(const QString &source)
{
    const QString host = QUrl(source, QUrl::TolerantMode).host(QUrl::FullyDecoded);
    return !host.isEmpty() && host.compare(gitHubWebHost(), Qt::CaseInsensitive) == 0;
}

QStringList gitHubRepositoryParts(const QString &source)
{
    const QStringList parts =
        QUrl(source, QUrl::TolerantMode).path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    require(parts.size() == 2, kNotARepository);
    return parts;
}

QString gitHubRepositoryBase(const QString &source)
{
    QString base = source;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

int checkUpdateSourceUrl(const QString &source)
{
    const QUrl url(source, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Absolute paths are tested first, so a path such as "C:/x" counts as local rather than as a
    // URL with scheme "c".
    if (QDir::isAbsolutePath(source) || scheme.isEmpty() || url.isLocalFile())
        return LocalUpdateSource;

    require(url.isValid() && url.userInfo().isEmpty() && !url.hasFragment() && !url.hasQuery(),
            QStringLiteral("Invalid application update source"));
    require(scheme == u"https", QStringLiteral("Application updates require HTTPS"));
    const QString host = url.host(QUrl::FullyDecoded);
    require(!host.isEmpty(), QStringLiteral("Invalid application update host"));
    // Hosts other than GitHub's web host get no path checks.
    if (host.compare(gitHubWebHost(), Qt::CaseInsensitive) != 0)
        return HttpsUpdateSource;

    // \A and \z anchor the whole name. For example, "repo.git" passes, while "re po" and "re%2Fpo"
    // after decoding do not.
    static const QRegularExpression part(QStringLiteral("\\A[A-Za-z0-9_.-]+\\z"));
    for (const QString &name : gitHubRepositoryParts(source))
        require(part.match(name).hasMatch(), kNotARepository);
    return GitHubUpdateSource;
}

} // namespace orvanel
